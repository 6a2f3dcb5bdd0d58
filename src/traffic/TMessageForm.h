#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

#include <cstdint>

class QKeyEvent;
class QLabel;
class QPlainTextEdit;
class QShowEvent;
class QTimer;

namespace corvandel {

class TATC;
class TLinkThread;
class TShape;
class TmoxEdit;

// The "Messages" window: the operator types ATC messages, which go through the controller's ATC
// script to the simulator and into the log (marked "[not sent]" when the link is closed or the
// simulator does not answer); the COM indicator turns lime while the pilot's COM1 matches the
// controller's frequency, and then the pilot's answer keys (0 and 9) come back as "Say Again,
// please!" and "Roger!". A stay-on-top tool window that previews every key of its controls: Enter
// sends whatever control has the focus, F5 hides the window. The exchanges run on the link's
// thread; their outcomes come back into the log when they are in.
//
//   auto* form = new TMessageForm(mainWindow);
//   form->SetLink(&link);
//   form->SetController(&atc);
//   form->show();
class TMessageForm : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kKeyEnter = 13;
  static constexpr int kKeyF5 = 116;
  // The simulator hot keys the pilot answers with (the digits 0 and 9).
  static constexpr int kSayAgainKey = 48;
  static constexpr int kRogerKey = 57;
  static constexpr int kCOMTimerPeriodMs = 1000;
  // What the log shows before a message the simulator did not get.
  static constexpr const char* kNotSentMark = "[not sent] ";

  explicit TMessageForm(QWidget* owner = nullptr);
  ~TMessageForm() override;

  // The link is not owned; setting it turns the indicator yellow, clearing it black.
  void SetLink(TLinkThread* link);
  TLinkThread* GetLink() const { return Link; }
  // The controller is not owned.
  void SetController(TATC* controller) { Controller = controller; }
  TATC* GetController() const { return Controller; }

  // Focuses the message field.
  void FormShow();
  // Key preview with window-system key codes: Enter (13) sends and clears the key, F5 (116) hides.
  void FormKeyDown(int& key, Qt::KeyboardModifiers shift);
  // Once a second: compares COMEdit with the pilot's COM1 and asks the link for the answer keys
  // (not while the last question is unanswered or the simulator does not answer).
  void COMTimerTimer();

  TShape* COMShape = nullptr;
  QLabel* Label11 = nullptr;
  QPlainTextEdit* Memo = nullptr;
  TmoxEdit* COMEdit = nullptr;
  TmoxEdit* MessageEdit = nullptr;
  QTimer* COMTimer = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Runs the key through FormKeyDown; true when the form took it.
  bool PreviewKey(QKeyEvent* event);
  void AddLine(const QString& line);

  TLinkThread* Link = nullptr;
  TATC* Controller = nullptr;
  bool Placed = false;
  // The key question out on the link, if any: it counts only while the link has not abandoned it.
  bool KeysAsked = false;
  std::uint64_t KeysGeneration = 0;
};

// Where a window of the given outer size goes beside its owner's outer frame on the screen's
// available area: to the right of the owner, else below it, else to the left, else above, each
// aligned with the owner's top or left edge and moved into the screen. When the owner leaves no
// room on any side, the window goes into the screen corner where it covers least of the owner and
// not the owner's centre (the centre of the scope, where the airport is), a bottom corner on a tie.
QPoint PlaceBesideOwner(const QRect& owner, const QSize& size, const QRect& screen);

// The COM frequency as the simulator reports it ("1" and four digits, "12175") from what the
// operator typed: "121.75" (also "121.7" or "121.755", the last digit dropped as the radio does)
// gives "12175"; any other text stays as it is.
QString COMFrequencyText(const QString& typed);

// The live message window, or null (set by whoever creates it).
extern TMessageForm* MessageForm;

}  // namespace corvandel
