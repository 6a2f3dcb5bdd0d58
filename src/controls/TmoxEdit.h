#pragma once

#include "controls/moxDataType.h"

#include <QColor>
#include <QLineEdit>
#include <QString>

#include <functional>

namespace corvandel {

// The typed single-line entry field of the control library. In number fields it lets a typed
// character through only when the text it leaves still reads as a number; it validates its text
// on every change and when the focus leaves it (German error texts), can be mandatory, supplies a
// default value for an empty optional field, has a soft read-only mode with its own look, moves
// the focus on with Enter and Tab, and tells its owner when the focus leaves with a changed text.
//
// Inside a QDialog with an enabled default button, Enter (without Shift, Ctrl or Alt) is left to
// the dialog, which presses that button; everywhere else Enter moves to the next control.
class TmoxEdit : public QLineEdit {
  Q_OBJECT

 public:
  using TNotifyEvent = std::function<void(TmoxEdit* sender)>;
  using TValidateEvent = std::function<void(TmoxEdit* sender, bool& isValid, QString& errorText)>;

  explicit TmoxEdit(QWidget* parent = nullptr);

  void SetDataType(moxDataType dataType) { FDataType = dataType; }
  moxDataType GetDataType() const { return FDataType; }

  // Reading IsValid validates again and paints the result (white/black or red/white).
  bool GetIsValid();
  void SetIsValid(bool isValid) { FIsValid = isValid; }
  QString GetErrorText() const { return FErrorText; }

  void SetMandatory(bool mandatory) { FMandatory = mandatory; }
  bool GetMandatory() const { return FMandatory; }

  // Soft read-only: keys cannot change the text, the field takes the button face and leaves the
  // tab sequence; switching off restores the look captured when it was switched on.
  void SetReadOnly(bool readOnly);
  bool GetReadOnly() const { return FReadOnly; }

  void SetDefaultValue(const QString& value) { FDefaultValue = value; }
  QString GetDefaultValue() const { return FDefaultValue; }
  // The text, or DefaultValue for an empty optional field.
  QString GetValue() const;
  void SetValue(const QString& value);

  // Stored for the component panel; the edit itself never reads it.
  void SetAllowMulti(bool allowMulti) { FAllowMulti = allowMulti; }
  bool GetAllowMulti() const { return FAllowMulti; }

  // The text when the field last received the focus.
  void SetOldText(const QString& text) { FOldText = text; }
  QString GetOldText() const { return FOldText; }

  void SetOnExitChange(TNotifyEvent handler) { FOnExitChange = std::move(handler); }
  const TNotifyEvent& GetOnExitChange() const { return FOnExitChange; }
  void SetOnValidate(TValidateEvent handler) { FOnValidate = std::move(handler); }
  const TValidateEvent& GetOnValidate() const { return FOnValidate; }

  // Background and text colour.
  void SetColor(const QColor& color);
  QColor GetColor() const;
  void SetFontColor(const QColor& color);
  QColor GetFontColor() const;

  // The text the field would hold if the character were typed now: it replaces the selection.
  QString AddKey(QChar key) const;

  // Validates the text; with show set paints the result. Returns IsValid.
  virtual bool DoValidate(bool show);

  // Empties the text and OldText and paints white with black text (kept under the read-only look).
  void Reset();

 protected:
  virtual void DoEnter();
  virtual void DoExit();
  // Navigation keys; true when the key has been dealt with (taken or left to the parents).
  virtual bool KeyDown(QKeyEvent* event);
  // The character filter; returns the character, or a null character when it is discarded.
  virtual QChar KeyPress(QChar key);

  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;

 private:
  void Change();
  // The text with the typed text in place of the selection.
  QString ProspectiveText(const QString& typed) const;
  // Whether the number filter lets the typed text through.
  bool PassesFilter(const QString& typed) const;

  bool FReadOnly = false;
  QString FDefaultValue;
  bool FAllowMulti = false;
  QString FOldText;
  TNotifyEvent FOnExitChange;
  moxDataType FDataType = moxNone;
  bool FIsValid = false;
  TValidateEvent FOnValidate;
  QString FErrorText;
  bool FMandatory = false;
  // Between focus entry and exit (a change of window or a popup does not end a visit).
  bool FVisiting = false;
  // The look captured when read-only was switched on.
  QColor FSavedColor;
  QColor FSavedFontColor;
  Qt::FocusPolicy FSavedFocusPolicy = Qt::StrongFocus;
};

}  // namespace corvandel
