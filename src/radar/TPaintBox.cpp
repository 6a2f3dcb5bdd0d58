/*
 * Keeps a copy of the last picture handed to it and repaints that copy over black.
 */
#include "radar/TPaintBox.h"

#include <QPaintEvent>
#include <QPainter>

namespace corvandel {

TPaintBox::TPaintBox(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TPaintBox::ShowPicture(const QImage& picture) {
  Picture = picture;
  update();
}

void TPaintBox::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  // Opaque painting erases nothing beforehand, so the black fill covers any part of the rectangle
  // that the picture does not reach.
  painter.fillRect(event->rect(), Qt::black);
  painter.drawImage(event->rect().topLeft(), Picture, event->rect());
}

}  // namespace corvandel
