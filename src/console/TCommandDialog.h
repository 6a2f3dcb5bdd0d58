#pragma once

#include <QDialog>

class QKeyEvent;
class QLabel;
class QPushButton;

namespace corvandel {

class TKeyPreview;

// Modal results of the console's dialogs.
inline constexpr int mrOK = QDialog::Accepted;
inline constexpr int mrCancel = QDialog::Rejected;

// What the console's small modal dialogs share: created per command with the main window as owner,
// centred over it, the dark background and the form font, key preview, and one function key that
// closes the dialog with a fixed result (F2 F2, F3 F3 and F4 F4 act without touching the mouse).
class TCommandDialog : public QDialog {
  Q_OBJECT

 public:
  // `functionKey` is a Qt key code (Qt::Key_F2, ...); `clientWidth` x `clientHeight` the client area.
  TCommandDialog(QWidget* owner, const QString& caption, int clientWidth, int clientHeight, int functionKey,
                 int functionKeyResult, bool toolWindow = true);
  ~TCommandDialog() override;

  // The form's key handler: the dialog's function key sets the modal result; other keys do nothing.
  // True when the key was taken.
  virtual bool FormKeyDown(int key);

 protected:
  // An "OK" default button (Enter) and a "Cancel" cancel button (Esc) at the given places.
  QPushButton* MakeOKButton(int left, int top, int width, int height);
  QPushButton* MakeCancelButton(int left, int top, int width, int height);
  // The label of an entry field, in the caption-text colour; its Alt key ("&" in the text) moves
  // the focus to the field.
  QLabel* MakeFieldLabel(const QString& text, QWidget* field, int left, int top, int width);

 private:
  int FunctionKey;
  int FunctionKeyResult;
  TKeyPreview* Preview;
};

}  // namespace corvandel
