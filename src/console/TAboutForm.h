#pragma once

#include "console/TCommandDialog.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace corvandel {

// "About Corvandel": the program's title line, maker, web address, the user's data folder and the
// list of function keys (F1; F1 again closes it).
class TAboutForm : public TCommandDialog {
  Q_OBJECT

 public:
  // The product page shown in WebLabel and the maker's line.
  static const char* const kWebAddress;
  static const char* const kMakerLine;

  explicit TAboutForm(QWidget* owner);

  // Stores the main window (not owned; nothing reads it).
  void SetMainWindow(QWidget* mainWindow);
  QWidget* GetMainWindow() const { return MainWindow; }
  // The title line; the command hands in the main window's caption.
  void SetTitle(const QString& title);
  // Asks the shell to open the web address.
  void WebLabelClick();

  QLabel* TitleLabel;
  QLabel* Label1;
  QLabel* WebLabel;
  QLabel* DataFolderLabel;  // the user's data folder, where the console looks for its files
  QPlainTextEdit* Memo1;
  QPushButton* Button1;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* MainWindow = nullptr;
};

// The live about dialog, or null.
extern TAboutForm* AboutForm;

}  // namespace corvandel
