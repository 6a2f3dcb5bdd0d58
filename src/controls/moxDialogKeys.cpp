/*
 * Key and focus helpers for controls placed in dialogs. They find the dialog's usable default
 * button, classify Enter and Tab key events, and move tab focus past a composite control to the
 * next or previous widget outside it.
 */
#include "controls/moxDialogKeys.h"

#include <QDialog>
#include <QKeyEvent>
#include <QPushButton>

namespace corvandel {

// Gives null when the top-level window is not a QDialog. Otherwise gives the first default button
// among all descendants that is also visible and enabled.
QPushButton* DialogDefaultButton(const QWidget* widget) {
  const auto* dialog = qobject_cast<const QDialog*>(widget->window());
  if (!dialog) return nullptr;
  const QList<QPushButton*> buttons = dialog->findChildren<QPushButton*>();
  for (QPushButton* button : buttons) {
    if (button->isDefault() && button->isVisible() && button->isEnabled()) return button;
  }
  return nullptr;
}

bool IsEnterKey(const QKeyEvent* event) {
  return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

bool IsPlainEnter(const QKeyEvent* event) {
  // The keypad flag is masked out, so keypad Enter counts as plain. Shift, Ctrl or Alt makes it
  // not plain.
  return IsEnterKey(event) && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

bool IsTabKey(const QKeyEvent* event) {
  return event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab;
}

bool IsBackwards(const QKeyEvent* event) {
  return (event->modifiers() & Qt::ShiftModifier) || event->key() == Qt::Key_Backtab;
}

// Candidates outside the widget and its descendants must also be visible, enabled and
// tab-focusable in the same window. The walk stops at the widget itself and returns false when a
// full circuit finds nothing.
bool FocusNextOutside(QWidget* widget, bool forward) {
  const auto takesTab = [widget](QWidget* candidate) {
    return candidate != widget && !widget->isAncestorOf(candidate) &&
           candidate->window() == widget->window() && candidate->isVisible() && candidate->isEnabled() &&
           (candidate->focusPolicy() & Qt::TabFocus);
  };
  if (forward) {
    // Start after the last widget of the control in the focus chain.
    QWidget* candidate = widget->nextInFocusChain();
    // The control's own children follow it in the chain, so they are skipped before the search
    // begins.
    while (candidate != widget && widget->isAncestorOf(candidate))
      candidate = candidate->nextInFocusChain();
    for (; candidate != widget; candidate = candidate->nextInFocusChain()) {
      if (takesTab(candidate)) {
        candidate->setFocus(Qt::TabFocusReason);
        return true;
      }
    }
  } else {
    for (QWidget* candidate = widget->previousInFocusChain(); candidate != widget;
         candidate = candidate->previousInFocusChain()) {
      if (takesTab(candidate)) {
        candidate->setFocus(Qt::BacktabFocusReason);
        return true;
      }
    }
  }
  return false;
}

}  // namespace corvandel
