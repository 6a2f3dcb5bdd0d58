#pragma once

class QKeyEvent;
class QPushButton;
class QWidget;

namespace corvandel {

// The enabled, visible default button of the dialog a widget sits in, or null. A dialog offers a
// plain Enter to that button before the focused control acts on it.
QPushButton* DialogDefaultButton(const QWidget* widget);

// Enter or Return without Shift, Ctrl or Alt (the keypad flag allowed): the Enter a dialog's
// default button takes.
bool IsPlainEnter(const QKeyEvent* event);

// Enter or Return, with any modifiers.
bool IsEnterKey(const QKeyEvent* event);

// Tab or Backtab, with any modifiers.
bool IsTabKey(const QKeyEvent* event);

// Whether the key asks for the previous control (Shift held, or Backtab).
bool IsBackwards(const QKeyEvent* event);

// Moves the focus to the next (or previous) control outside the given one, in focus order.
// Returns false when there is none.
bool FocusNextOutside(QWidget* widget, bool forward);

}  // namespace corvandel
