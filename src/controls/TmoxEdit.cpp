#include "controls/TmoxEdit.h"

#include "controls/moxConvert.h"
#include "controls/moxDialogKeys.h"
#include "controls/moxLook.h"

#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>

namespace corvandel {
namespace {

constexpr char16_t kBackspace = 8;
constexpr char16_t kTab = 9;
constexpr char16_t kEnter = 13;
constexpr char16_t kEscape = 27;

const QString kDateError = QStringLiteral(" ist kein gültiges Datum");
const QString kIntegerError = QStringLiteral(" ist keine gültige Ganzzahl");
const QString kFloatError = QStringLiteral(" ist keine gültige Fließkommazahl");
const QString kRequired = QStringLiteral("Eingabe erforderlich");

// The character a key produces the way the window system reports typed characters: printable
// text, Backspace, Tab, Enter, Escape, and Ctrl with a letter as the control characters 1 to 26
// (so the clipboard shortcuts are characters too). Keys that type nothing give an empty text.
QString TypedText(const QKeyEvent* event) {
  const int key = event->key();
  const Qt::KeyboardModifiers modifiers = event->modifiers();
  switch (key) {
    case Qt::Key_Backspace:
      return QString(QChar(kBackspace));
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      return QString(QChar(kTab));
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return QString(QChar(kEnter));
    case Qt::Key_Escape:
      return QString(QChar(kEscape));
    default:
      break;
  }
  if ((modifiers & Qt::ControlModifier) && !(modifiers & Qt::AltModifier) && key >= Qt::Key_A &&
      key <= Qt::Key_Z) {
    return QString(QChar(static_cast<char16_t>(key - Qt::Key_A + 1)));
  }
  const QString text = event->text();
  if (text.isEmpty() || !text[0].isPrint()) return {};
  return text;
}

// Switching windows or opening a popup is not a visit to another control.
bool FocusStaysInWindow(Qt::FocusReason reason) {
  return reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
}

}  // namespace

TmoxEdit::TmoxEdit(QWidget* parent) : QLineEdit(parent) {
  connect(this, &QLineEdit::textChanged, this, &TmoxEdit::Change);
}

bool TmoxEdit::GetIsValid() {
  return DoValidate(true);
}

void TmoxEdit::SetReadOnly(bool readOnly) {
  if (readOnly == FReadOnly) return;
  FReadOnly = readOnly;
  if (readOnly) {
    FSavedColor = GetColor();
    FSavedFontColor = GetFontColor();
    FSavedFocusPolicy = focusPolicy();
    SetColor(ButtonFaceColor());
    setFocusPolicy(static_cast<Qt::FocusPolicy>(focusPolicy() & ~Qt::TabFocus));
  } else {
    SetColor(FSavedColor);
    SetFontColor(FSavedFontColor);
    setFocusPolicy(FSavedFocusPolicy);
  }
  // The edit's own read-only state keeps paste, drops and input methods out as well; the look
  // stays ours.
  QLineEdit::setReadOnly(readOnly);
}

QString TmoxEdit::GetValue() const {
  if (!FMandatory && text().isEmpty()) return FDefaultValue;
  return text();
}

void TmoxEdit::SetValue(const QString& value) {
  if (value != text()) setText(value);
}

void TmoxEdit::SetColor(const QColor& color) {
  SetBackColor(this, color);
}

QColor TmoxEdit::GetColor() const {
  return BackColor(this);
}

void TmoxEdit::SetFontColor(const QColor& color) {
  SetTextColor(this, color);
}

QColor TmoxEdit::GetFontColor() const {
  return TextColor(this);
}

QString TmoxEdit::AddKey(QChar key) const {
  return ProspectiveText(QString(key));
}

QString TmoxEdit::ProspectiveText(const QString& typed) const {
  const QString current = text();
  const qsizetype start = hasSelectedText() ? selectionStart() : cursorPosition();
  const qsizetype length = hasSelectedText() ? selectedText().size() : 0;
  return current.left(start) + typed + current.mid(start + length);
}

bool TmoxEdit::PassesFilter(const QString& typed) const {
  if (typed == QString(QChar(kBackspace)) || typed == QLatin1String(".")) return true;
  if (FDataType == moxInteger) return IsIntegerText(ProspectiveText(typed));
  if (IsFloatDataType(FDataType)) return IsFloatText(ProspectiveText(typed));
  return true;
}

QChar TmoxEdit::KeyPress(QChar key) {
  if (!PassesFilter(QString(key))) return QChar();
  if (FReadOnly && key != QChar(kEnter) && key != QChar(kTab)) return QChar();
  return key;
}

bool TmoxEdit::DoValidate(bool show) {
  FIsValid = true;
  const QString current = text();
  if (FMandatory && current.isEmpty()) {
    FIsValid = false;
    FErrorText = kRequired;
  } else {
    if (!current.isEmpty()) {
      const QString* error = nullptr;
      bool passed = true;
      if (FDataType == moxDate) {
        passed = IsDateText(current);
        error = &kDateError;
      } else if (FDataType == moxInteger) {
        passed = IsIntegerText(current);
        error = &kIntegerError;
      } else if (IsFloatDataType(FDataType)) {
        passed = IsFloatText(current);
        error = &kFloatError;
      }
      if (error) {
        FIsValid = passed;
        FErrorText = passed ? QString() : current + *error;
      }
    }
    // The owner's own check runs only for a text that passed.
    if (FIsValid && FOnValidate) FOnValidate(this, FIsValid, FErrorText);
  }
  if (show) PaintValidity(this, FIsValid);
  return FIsValid;
}

void TmoxEdit::Reset() {
  setText(QString());
  FOldText.clear();
  SetColor(kValidBack);
  SetFontColor(kValidText);
  if (FReadOnly) {
    // White and black become the colours to restore when read-only is switched off.
    FSavedColor = kValidBack;
    FSavedFontColor = kValidText;
    SetColor(ButtonFaceColor());
  }
}

void TmoxEdit::DoEnter() {
  FOldText = text();
}

void TmoxEdit::DoExit() {
  DoValidate(false);
  if (FOnExitChange && text() != FOldText) FOnExitChange(this);
}

bool TmoxEdit::KeyDown(QKeyEvent* event) {
  const bool enter = IsEnterKey(event);
  // The dialog's default button takes a plain Enter before the field sees it.
  if (IsPlainEnter(event) && DialogDefaultButton(this)) {
    event->ignore();
    return true;
  }
  if ((enter || IsTabKey(event)) && parentWidget()) {
    focusNextPrevChild(!IsBackwards(event));
    event->accept();
    return true;
  }
  if (FReadOnly) {
    // No key changes a read-only field; the parents may still act on it (Escape, function keys).
    event->ignore();
    return true;
  }
  return false;
}

void TmoxEdit::keyPressEvent(QKeyEvent* event) {
  if (KeyDown(event)) return;
  const QString typed = TypedText(event);
  if (!typed.isEmpty()) {
    const bool passes = typed.size() == 1 ? !KeyPress(typed[0]).isNull() : PassesFilter(typed);
    if (!passes) {
      // Escape still reaches the dialog, which may cancel.
      if (typed == QString(QChar(kEscape))) {
        event->ignore();
      } else {
        event->accept();
      }
      return;
    }
  }
  QLineEdit::keyPressEvent(event);
}

void TmoxEdit::inputMethodEvent(QInputMethodEvent* event) {
  // Text committed by an input method goes through the same number filter as typed text.
  if (!event->commitString().isEmpty() && !PassesFilter(event->commitString())) {
    event->accept();
    return;
  }
  QLineEdit::inputMethodEvent(event);
}

void TmoxEdit::focusInEvent(QFocusEvent* event) {
  // Coming back from another window or a popup continues the visit.
  if (!FVisiting || !FocusStaysInWindow(event->reason())) DoEnter();
  FVisiting = true;
  QLineEdit::focusInEvent(event);
}

void TmoxEdit::focusOutEvent(QFocusEvent* event) {
  if (!FocusStaysInWindow(event->reason())) {
    FVisiting = false;
    DoExit();
  }
  QLineEdit::focusOutEvent(event);
}

void TmoxEdit::Change() {
  DoValidate(false);
}

}  // namespace corvandel
