/*
 * Fills itself with its Window colour and a black outline, and keeps each TmoxPopupMenuItem child
 * at the panel's full width, both on every resize and when a child is polished. The colour is
 * stored in the palette, so GetColor reads back what SetColor stored.
 */
#include "controls/TmoxPopupMenu.h"

#include "controls/TmoxPopupMenuItem.h"

#include <QApplication>
#include <QChildEvent>
#include <QMenu>
#include <QPainter>

namespace corvandel {

TmoxPopupMenu::TmoxPopupMenu(QWidget* parent) : QWidget(parent) {
  resize(kDefaultWidth, kDefaultHeight);
  // A new panel starts with the application's QMenu window colour.
  SetColor(QApplication::palette("QMenu").color(QPalette::Window));
}

void TmoxPopupMenu::SetColor(const QColor& color) {
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, color);
  setPalette(palette);
  update();
}

QColor TmoxPopupMenu::GetColor() const {
  return palette().color(QPalette::Window);
}

void TmoxPopupMenu::StretchItems() {
  for (QObject* child : children()) {
    if (auto* item = qobject_cast<TmoxPopupMenuItem*>(child))
      item->setGeometry(0, item->y(), width(), item->height());
  }
}

void TmoxPopupMenu::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  StretchItems();
}

void TmoxPopupMenu::childEvent(QChildEvent* event) {
  QWidget::childEvent(event);
  // ChildPolished arrives when a child has been polished, so an item added after construction is
  // stretched without waiting for a resize.
  if (event->type() == QEvent::ChildPolished) StretchItems();
}

void TmoxPopupMenu::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), GetColor());
  painter.setPen(Qt::black);
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

}  // namespace corvandel
