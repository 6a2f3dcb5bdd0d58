/*
 * Builds and runs the Messages window. The constructor lays out the indicator, frequency field,
 * log and message field, and routes every key of those controls through the form. It also starts a
 * one-second COM timer and records the form in the global MessageForm. Enter passes the typed text
 * to the controller, whose callback writes the outcome to the log and the session log. The timer
 * compares frequencies and, when they match, submits a hot-key query to the link; its completion
 * writes the answers. Two free helpers give the window's first position and normalise a typed COM
 * frequency.
 */
#include "traffic/TMessageForm.h"

#include "controls/TmoxEdit.h"
#include "simlink/TFSUIPC.h"
#include "simlink/TLinkThread.h"
#include "traffic/TATC.h"
#include "traffic/TSessionLog.h"
#include "traffic/TShape.h"

#include <QBoxLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <array>
#include <memory>
#include <utility>

namespace corvandel {

TMessageForm* MessageForm = nullptr;

namespace {

const QColor kFormColor(0, 0, 0);
const QColor kFieldColor(0, 0, 128);  // navy
const QColor kFieldTextColor(255, 255, 0);
constexpr TColor kIndicatorIdle = RGBColor(0, 0, 0);
constexpr TColor kIndicatorLinked = RGBColor(255, 255, 0);
constexpr TColor kIndicatorTuned = RGBColor(0, 255, 0);    // lime
constexpr TColor kIndicatorDetuned = RGBColor(255, 0, 0);  // red
constexpr int kSelectAllLength = 255;
constexpr char kSayAgain[] = "Say Again, please!";
constexpr char kRoger[] = "Roger!";

// The window-system key code of the keys the form acts on; 0 for any other key.
int VirtualKey(const QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return TMessageForm::kKeyEnter;
    case Qt::Key_F5:
      return TMessageForm::kKeyF5;
    default:
      return 0;
  }
}

void Colour(QWidget* widget, QPalette::ColorRole back, const QColor& backColor, QPalette::ColorRole text,
            const QColor& textColor) {
  QPalette palette = widget->palette();
  palette.setColor(back, backColor);
  palette.setColor(text, textColor);
  widget->setPalette(palette);
  // Without auto-fill, the palette's background role is not painted behind the widget.
  widget->setAutoFillBackground(true);
}

}  // namespace

TMessageForm::TMessageForm(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setWindowTitle("Messages");
  setObjectName("MessageForm");
  resize(420, 260);
  Colour(this, QPalette::Window, kFormColor, QPalette::WindowText, kFieldTextColor);

  COMShape = new TShape(this);
  COMShape->setObjectName("COMShape");
  COMShape->setFixedSize(17, 17);
  COMShape->SetBrushColor(kIndicatorIdle);

  Label11 = new QLabel("COM:", this);
  Label11->setObjectName("Label11");
  QFont bold = Label11->font();
  bold.setBold(true);
  Label11->setFont(bold);
  Colour(Label11, QPalette::Window, kFormColor, QPalette::WindowText, kFieldTextColor);

  COMEdit = new TmoxEdit(this);
  COMEdit->setObjectName("COMEdit");
  COMEdit->SetColor(kFieldColor);
  COMEdit->SetFontColor(kFieldTextColor);
  // This text has no dot, so COMFrequencyText passes it to the comparison unchanged.
  COMEdit->SetValue("11825");
  COMEdit->setFixedWidth(70);

  Memo = new QPlainTextEdit(this);
  Memo->setObjectName("Memo");
  Memo->setReadOnly(true);
  Memo->setTabChangesFocus(true);
  Colour(Memo, QPalette::Base, kFieldColor, QPalette::Text, kFieldTextColor);

  MessageEdit = new TmoxEdit(this);
  MessageEdit->setObjectName("MessageEdit");
  MessageEdit->SetColor(kFieldColor);
  MessageEdit->SetFontColor(kFieldTextColor);
  QFont messageFont = MessageEdit->font();
  messageFont.setBold(true);
  MessageEdit->setFont(messageFont);

  auto* top = new QHBoxLayout;
  top->addWidget(COMShape);
  top->addWidget(Label11);
  top->addWidget(COMEdit);
  top->addStretch(1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->addLayout(top);
  layout->addWidget(Memo, 1);
  layout->addWidget(MessageEdit);

  // The window sees every key of its controls first.
  for (QWidget* control :
       {static_cast<QWidget*>(COMEdit), static_cast<QWidget*>(MessageEdit), static_cast<QWidget*>(Memo)})
    control->installEventFilter(this);

  // Parented to the form, the timer is deleted with it and cannot fire into a destroyed form.
  COMTimer = new QTimer(this);
  COMTimer->setObjectName("COMTimer");
  COMTimer->setInterval(kCOMTimerPeriodMs);
  connect(COMTimer, &QTimer::timeout, this, [this] { COMTimerTimer(); });
  COMTimer->start();

  MessageForm = this;
}

TMessageForm::~TMessageForm() {
  // Cleared only while it still points here, so destroying an older form leaves a newer
  // registration in place.
  if (MessageForm == this) MessageForm = nullptr;
}

void TMessageForm::SetLink(TLinkThread* link) {
  Link = link;
  COMShape->SetBrushColor(link != nullptr ? kIndicatorLinked : kIndicatorIdle);
}

void TMessageForm::FormShow() {
  MessageEdit->setFocus(Qt::OtherFocusReason);
}

void TMessageForm::FormKeyDown(int& key, Qt::KeyboardModifiers /*shift*/) {
  if (key == kKeyEnter) {
    if (Controller != nullptr) {
      // The callback may come after the form is gone; the guarded pointer is then null and the
      // callback does nothing.
      QPointer<TMessageForm> form(this);
      // Copied now, since the field stays editable while the message is out; the session log pairs
      // this typed text with the text the controller reports.
      const std::string typed = MessageEdit->text().toStdString();
      Controller->SendATCMessage(typed, [form, typed](const std::string& text, bool sent) {
        if (!form) return;
        const QString line = QString::fromStdString(text);
        form->AddLine(sent ? line : QString::fromLatin1(kNotSentMark) + line);
        // Only a message the module took is part of the session.
        if (!sent || form->Controller == nullptr) return;
        if (TSessionLog* log = form->Controller->GetSessionLog()) log->MessageSent(typed, text);
      });
    }
    MessageEdit->setFocus(Qt::OtherFocusReason);
    // Selecting up to 255 characters lets the next message replace this one by typing, with or
    // without a controller.
    MessageEdit->setSelection(0,
                              std::min<int>(kSelectAllLength, static_cast<int>(MessageEdit->text().size())));
    key = 0;
  }
  if (key == kKeyF5) hide();
}

void TMessageForm::COMTimerTimer() {
  // Without a link or controller, the indicator keeps its last colour and no keys are asked.
  if (Link == nullptr || Controller == nullptr) return;
  // The typed text is normalised first, so "121.75" compares as "12175".
  if (COMFrequencyText(COMEdit->text()).toStdString() != Controller->GetCOMFrequency()) {
    // The presses wait in the simulator until the pilot is on our frequency.
    COMShape->SetBrushColor(kIndicatorDetuned);
    return;
  }
  COMShape->SetBrushColor(kIndicatorTuned);
  // An unanswered question blocks a new one only while the link's generation is unchanged; once
  // the generation differs, a new question goes out.
  const bool asking = KeysAsked && KeysGeneration == Link->Generation();
  if (asking || Link->Health().Failing) return;
  // Both keys in one job, "Say Again" first; the presses come back into the log in that order.
  auto pressed = std::make_shared<std::array<bool, 2>>();
  KeysAsked = true;
  KeysGeneration = Link->Generation();
  QPointer<TMessageForm> form(this);
  Link->Submit(
      [pressed](TFSUIPC& client) {
        (*pressed)[0] = client.HotKeyPressed(kSayAgainKey);
        (*pressed)[1] = client.HotKeyPressed(kRogerKey);
      },
      [form, pressed] {
        // If the form is gone, no answer is shown or logged; otherwise clearing KeysAsked lets the
        // next tick ask again.
        if (!form) return;
        form->KeysAsked = false;
        const std::array<std::pair<int, const char*>, 2> answers{
            {{kSayAgainKey, kSayAgain}, {kRogerKey, kRoger}}};
        for (std::size_t i = 0; i < answers.size(); ++i) {
          if (!(*pressed)[i]) continue;
          const auto& [key, answer] = answers[i];
          form->AddLine(answer);
          if (form->Controller == nullptr) continue;
          if (TSessionLog* log = form->Controller->GetSessionLog()) log->AnswerShown(key, answer);
        }
      });
}

void TMessageForm::AddLine(const QString& line) {
  Memo->appendPlainText(line);
}

QPoint PlaceBesideOwner(const QRect& owner, const QSize& size, const QRect& screen) {
  // Inside the screen as far as the window fits; a window larger than the screen keeps its top left.
  const auto clamp = [&](QPoint at) {
    // right() and bottom() are the last pixels inside, hence the +1. Because max is applied after
    // min, the screen's left or top wins when the window is larger than the screen.
    at.setX(std::max(std::min(at.x(), screen.right() + 1 - size.width()), screen.left()));
    at.setY(std::max(std::min(at.y(), screen.bottom() + 1 - size.height()), screen.top()));
    return at;
  };
  const QPoint candidates[] = {
      QPoint(owner.right() + 1, owner.top()),               // right
      QPoint(owner.left(), owner.bottom() + 1),             // below
      QPoint(owner.left() - size.width(), owner.top()),     // left
      QPoint(owner.left(), owner.top() - size.height()),    // above
  };
  // Clamping can push a candidate back over the owner, so each one is checked after clamping. For
  // an owner at (100,100) sized 800 by 600, a 420 by 260 window and a 1920 by 1080 screen, the
  // right candidate (900,100) stays clear of the owner and is returned.
  for (const QPoint& candidate : candidates) {
    const QPoint at = clamp(candidate);
    if (!QRect(at, size).intersects(owner)) return at;
  }
  // No room beside the owner: the screen corner that covers least of it and not its centre, the
  // bottom corners first (the owner's tool bar is at its top).
  const QPoint corners[] = {
      QPoint(screen.right() + 1 - size.width(), screen.bottom() + 1 - size.height()),
      QPoint(screen.left(), screen.bottom() + 1 - size.height()),
      QPoint(screen.right() + 1 - size.width(), screen.top()), screen.topLeft()};
  QPoint best = clamp(corners[0]);
  long long bestCovered = -1;
  for (const QPoint& corner : corners) {
    const QPoint at = clamp(corner);
    const QRect covered = QRect(at, size).intersected(owner);
    const long long area = static_cast<long long>(covered.width()) * covered.height();
    const bool overCentre = QRect(at, size).contains(owner.center());
    // Corners over the owner's centre are never chosen, and strict comparison keeps the earlier
    // corner on a tie. If every corner covers the centre, the clamped bottom-right corner stays.
    if (!overCentre && (bestCovered < 0 || area < bestCovered)) {
      bestCovered = area;
      best = at;
    }
  }
  return best;
}

QString COMFrequencyText(const QString& typed) {
  const QString text = typed.trimmed();
  const qsizetype dot = text.indexOf(QLatin1Char('.'));
  // The dot must be the fourth character of the trimmed text, and the text must start with 1.
  // Otherwise, as with every rejection below, the untrimmed input is returned.
  if (dot != 3 || !text.startsWith(QLatin1Char('1'))) return typed;
  const QString whole = text.left(3);
  const QString fraction = text.mid(4);
  const auto digits = [](const QString& part) {
    return std::all_of(part.begin(), part.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
  };
  if (!digits(whole) || fraction.isEmpty() || fraction.size() > 3 || !digits(fraction)) return typed;
  // Padding with two zeros and keeping two digits turns "121.7" into "12170" and "121.755" into
  // "12175".
  return whole + (fraction + QStringLiteral("00")).left(2);
}

void TMessageForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Only the first show positions the window; later shows leave it where the operator moved it.
  if (!Placed) {
    Placed = true;
    // Beside the main window rather than over the scope. The outer frame is not known before the
    // window manager has framed the window; the owner's frame margins stand in for it.
    const QWidget* owner = parentWidget();
    // A hidden owner, or one without a screen, leaves the window where the window system puts it.
    if (owner != nullptr && owner->isVisible()) {
      const QRect ownerFrame = owner->frameGeometry();
      // The owner's frame margins are added to this window's client size to estimate its outer
      // size.
      const QSize margins = ownerFrame.size() - owner->geometry().size();
      const QScreen* screen = owner->screen();
      if (screen != nullptr)
        move(PlaceBesideOwner(ownerFrame, size() + margins, screen->availableGeometry()));
    }
  }
  FormShow();
}

bool TMessageForm::PreviewKey(QKeyEvent* event) {
  int key = VirtualKey(event);
  // Keys other than Enter and F5 are not taken and go on to their normal handling.
  if (key == 0) return false;
  FormKeyDown(key, event->modifiers());
  // Enter comes back cleared; F5 has hidden the window, so no control needs it either.
  event->accept();
  return true;
}

void TMessageForm::keyPressEvent(QKeyEvent* event) {
  if (PreviewKey(event)) return;
  QWidget::keyPressEvent(event);
}

bool TMessageForm::eventFilter(QObject* watched, QEvent* event) {
  // Returning true keeps Enter and F5 from the control itself, so Enter in the COM field also
  // sends the message field's text.
  if (event->type() == QEvent::KeyPress && PreviewKey(static_cast<QKeyEvent*>(event))) return true;
  return QWidget::eventFilter(watched, event);
}

}  // namespace corvandel
