/*
 * Draws a black-outlined filled circle centred in the widget; SetBrushColor changes the 0x00BBGGRR
 * fill colour and asks for a repaint only when the colour changes.
 */
#include "traffic/TShape.h"

#include <QPainter>

#include <algorithm>

namespace corvandel {

TShape::TShape(QWidget* parent) : QWidget(parent) {}

void TShape::SetBrushColor(TColor color) {
  // The top byte is dropped, so colours that differ only there count as equal and cause no
  // repaint.
  color &= 0xFFFFFF;
  if (color == BrushColor) return;
  BrushColor = color;
  update();
}

void TShape::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, true);
  // The side is one pixel less than the shorter dimension, so the outline stays inside the widget.
  const int side = std::min(width(), height()) - 1;
  if (side <= 0) return;
  painter.setPen(Qt::black);
  // Red comes from the low byte and blue from the third byte.
  painter.setBrush(QColor(BrushColor & 0xFF, (BrushColor >> 8) & 0xFF, (BrushColor >> 16) & 0xFF));
  painter.drawEllipse((width() - side) / 2, (height() - side) / 2, side, side);
}

}  // namespace corvandel
