/*
 * A caption bar that places up to four menu panels around itself, widens to fit them, and clips
 * its top-level window to the union of the bar and the panels. SetMenu keeps each panel in one
 * slot and pushes a replaced panel past the window's right edge. CalculateWidth moves the panels
 * using the bar's x() and y() and records the region. Activate makes the window frameless before
 * calling CalculateWidth and applying the mask.
 */
#include "controls/TmoxPopupMenuGroup.h"

#include "controls/TmoxPopupMenu.h"

#include <QPainter>

namespace corvandel {
namespace {

constexpr int kTextLeft = 5;
constexpr int kTextTop = 2;

}  // namespace

TmoxPopupMenuGroup::TmoxPopupMenuGroup(QWidget* parent) : QWidget(parent) {
  resize(kDefaultWidth, kDefaultHeight);
  // The bar's Window colour becomes the palette's Highlight colour, which paintEvent fills with.
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, palette.color(QPalette::Highlight));
  setPalette(palette);
}

void TmoxPopupMenuGroup::SetMenu(TSlot slot, TmoxPopupMenu* menu) {
  TmoxPopupMenu* previous = FMenus[slot];
  // The replaced panel keeps its y but moves to x = window width, outside the masked area.
  if (previous && previous != menu) previous->move(window()->width(), previous->y());
  FMenus[slot] = menu;
  for (int other = 0; other < SlotCount; ++other) {
    // A panel is removed from every other slot, so CalculateWidth never places it twice. A null
    // menu removes nothing.
    if (other != slot && menu && FMenus[other] == menu) FMenus[other] = nullptr;
  }
}

void TmoxPopupMenuGroup::SetCaption(const QString& caption) {
  FCaption = caption;
  update();
}

void TmoxPopupMenuGroup::CalculateWidth() {
  int width = kDefaultWidth;
  TmoxPopupMenu* topLeft = FMenus[TopLeft];
  TmoxPopupMenu* topRight = FMenus[TopRight];
  TmoxPopupMenu* bottomLeft = FMenus[BottomLeft];
  TmoxPopupMenu* bottomRight = FMenus[BottomRight];
  if (topLeft) {
    topLeft->move(x(), y() - topLeft->height());
    width = topLeft->width();
  }
  if (topRight) {
    // Without a left-hand menu the right-hand one starts at the bar's left edge.
    topRight->move(topLeft ? topLeft->x() + topLeft->width() : x(), y() - topRight->height());
    // Example: top-left 80 wide and top-right 60 wide give 140; a top-right of 60 alone gives 60.
    width = (topLeft ? width : 0) + topRight->width();
  }
  if (bottomLeft) {
    bottomLeft->move(x(), y() + height());
    // The bottom-left panel widens the bar only when it is wider than the top row.
    if (width < bottomLeft->width()) width = bottomLeft->width();
  }
  if (bottomRight) {
    bottomRight->move(bottomLeft ? bottomLeft->x() + bottomLeft->width() : x(), y() + height());
    // The width grows only when this panel alone is wider than the width so far, and then by the
    // panel's full width. For example, 140 with a 60-wide panel stays 140; 100 with a 120-wide
    // panel becomes 220.
    if (width < bottomRight->width()) width = bottomRight->width() + width;
  }
  // A zero-width top-right panel with no top-left one leaves width 0, and the default then
  // applies.
  if (width == 0) width = kDefaultWidth;
  resize(width, height());

  FRegion = QRegion(geometry());
  for (TmoxPopupMenu* menu : {topLeft, topRight, bottomLeft, bottomRight}) {
    if (menu) FRegion += menu->geometry();
  }
}

void TmoxPopupMenuGroup::Activate() {
  QWidget* host = window();
  // Only a bar inside another window changes that window's flags. A bar that is itself the window
  // is masked to its own rect.
  if (host != this && !(host->windowFlags() & Qt::FramelessWindowHint)) {
    const bool visible = host->isVisible();
    host->setWindowFlags(host->windowFlags() | Qt::FramelessWindowHint);
    if (visible) host->show();  // changing the flags hides the window
  }
  CalculateWidth();
  host->setMask(host == this ? QRegion(rect()) : FRegion);
}

void TmoxPopupMenuGroup::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::Window));
  painter.setPen(Qt::black);
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
  const QRect inner = rect().adjusted(1, 1, -1, -1);
  painter.setPen(Qt::white);
  // The baseline sits 1 pixel of border plus 2 pixels of margin below the top, plus the font
  // ascent.
  painter.drawText(inner.left() + kTextLeft, inner.top() + kTextTop + fontMetrics().ascent(), FCaption);
}

}  // namespace corvandel
