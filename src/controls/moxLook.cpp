/*
 * Keeps a widget's background and text colour in its palette. Each setter writes one colour to
 * three roles in every colour group, and each reader takes one of those roles back from the Active
 * group, so a colour set here reads back unchanged. PaintValidity applies the valid or invalid
 * pair from the header.
 */
#include "controls/moxLook.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>

namespace corvandel {

void SetBackColor(QWidget* widget, const QColor& color) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Base, color);
  palette.setColor(QPalette::Button, color);
  palette.setColor(QPalette::Window, color);
  widget->setPalette(palette);
}

QColor BackColor(const QWidget* widget) {
  return widget->palette().color(QPalette::Active, QPalette::Base);
}

void SetTextColor(QWidget* widget, const QColor& color) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Text, color);
  palette.setColor(QPalette::ButtonText, color);
  palette.setColor(QPalette::WindowText, color);
  widget->setPalette(palette);
}

QColor TextColor(const QWidget* widget) {
  return widget->palette().color(QPalette::Active, QPalette::Text);
}

QColor ButtonFaceColor() {
  return QApplication::palette().color(QPalette::Active, QPalette::Button);
}

void PaintValidity(QWidget* widget, bool valid) {
  SetBackColor(widget, valid ? kValidBack : kInvalidBack);
  SetTextColor(widget, valid ? kValidText : kInvalidText);
}

}  // namespace corvandel
