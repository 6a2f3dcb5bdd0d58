/*
 * A menu line widget that draws its caption in its parent panel's colours. It tracks hovering for
 * menu items and runs its bound QAction when a left click is released over it. The action is held
 * through a QPointer, so a deleted action reads as null and the item then counts as enabled. The
 * action's changed signal repaints the item.
 */
#include "controls/TmoxPopupMenuItem.h"

#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

namespace corvandel {
namespace {

constexpr int kTextLeft = 5;
constexpr int kTextTop = 2;

}  // namespace

TmoxPopupMenuItem::TmoxPopupMenuItem(QWidget* parent) : QWidget(parent) {
  // The item starts at its parent's width, or 100 without a parent.
  resize(parent ? parent->width() : 100, kDefaultHeight);
}

void TmoxPopupMenuItem::SetCaption(const QString& caption) {
  // An unchanged caption skips the repaint.
  if (caption == FCaption) return;
  FCaption = caption;
  update();
}

void TmoxPopupMenuItem::SetAction(QAction* action) {
  // Only the connections from the old action to this item are dropped.
  if (FAction) disconnect(FAction, nullptr, this, nullptr);
  FAction = action;
  if (action) {
    // Only the text at binding time is copied. The changed signal repaints the item but does not
    // re-read the caption.
    SetCaption(action->text());
    connect(action, &QAction::changed, this, qOverload<>(&QWidget::update));
  }
  update();
}

void TmoxPopupMenuItem::SetBar(bool bar) {
  FBar = bar;
  update();
}

void TmoxPopupMenuItem::SetIsMenuItem(bool isMenuItem) {
  FIsMenuItem = isMenuItem;
  update();
}

bool TmoxPopupMenuItem::GetItemEnabled() const {
  return !FAction || FAction->isEnabled();
}

void TmoxPopupMenuItem::enterEvent(QEnterEvent* event) {
  // Headings never become hot.
  if (FIsMenuItem) {
    FHot = true;
    update();
  }
  QWidget::enterEvent(event);
}

void TmoxPopupMenuItem::leaveEvent(QEvent* event) {
  if (FIsMenuItem) {
    FHot = false;
    update();
  }
  QWidget::leaveEvent(event);
}

void TmoxPopupMenuItem::mouseReleaseEvent(QMouseEvent* event) {
  // The release must land inside the item, so dragging off it before letting go runs nothing.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    event->accept();
    Click();
    return;
  }
  QWidget::mouseReleaseEvent(event);
}

void TmoxPopupMenuItem::Click() {
  if (!FIsMenuItem || !GetItemEnabled()) return;
  // The menu's parent is the window that shows the menus.
  QWidget* menu = parentWidget();
  // The panel's parent is hidden, not the panel itself.
  if (menu && menu->parentWidget()) menu->parentWidget()->hide();
  // The hide is processed before the action runs.
  QApplication::processEvents();
  if (FAction) FAction->trigger();
}

void TmoxPopupMenuItem::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The colours come from the panel, so items follow the panel's SetColor.
  const QPalette& colors = parentWidget() ? parentWidget()->palette() : palette();
  const bool enabled = GetItemEnabled();
  QColor back = colors.color(QPalette::Window);
  QColor text = colors.color(QPalette::WindowText);
  // A hot enabled item is white on grey. A hot disabled item is grey on grey.
  if (FIsMenuItem && FHot) {
    back = Qt::gray;
    text = enabled ? QColor(Qt::white) : QColor(Qt::gray);
  } else if (FIsMenuItem && !enabled) {
    text = Qt::gray;
  }
  painter.fillRect(rect(), back);
  const QRect inner = rect().adjusted(1, 1, -1, -1);
  painter.setPen(text);
  painter.setFont(font());
  painter.drawText(inner.left() + kTextLeft, inner.top() + kTextTop + fontMetrics().ascent(), FCaption);
  if (FBar) {
    painter.setPen(Qt::black);
    // The separator is the item's bottom pixel row, across the full width.
    painter.drawLine(0, height() - 1, width() - 1, height() - 1);
  }
}

}  // namespace corvandel
