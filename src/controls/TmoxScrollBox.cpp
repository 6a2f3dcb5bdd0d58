/*
 * Connects to both scroll bars of a scroll area and turns each slider action into a window-system
 * scroll code with a position. The report goes to the horizontal or vertical handler, chosen by
 * the bar's orientation. Positions are clamped to fit the 16-bit parameter.
 */
#include "controls/TmoxScrollBox.h"

#include <QScrollBar>

#include <algorithm>

namespace corvandel {

TmoxScrollBox::TmoxScrollBox(QWidget* parent) : QScrollArea(parent) {
  Watch(horizontalScrollBar());
  Watch(verticalScrollBar());
}

void TmoxScrollBox::Watch(QScrollBar* bar) {
  connect(bar, &QAbstractSlider::actionTriggered, this, [this, bar](int action) {
    // actionTriggered comes before the action moves the bar.
    switch (action) {
      case QAbstractSlider::SliderSingleStepSub:
        // value() is still the position before the step, so a line-down at 40 reports 40, not the
        // new value.
        Report(bar, SB_LINEUP, bar->value());
        break;
      case QAbstractSlider::SliderSingleStepAdd:
        Report(bar, SB_LINEDOWN, bar->value());
        break;
      case QAbstractSlider::SliderPageStepSub:
        Report(bar, SB_PAGEUP, bar->value());
        break;
      case QAbstractSlider::SliderPageStepAdd:
        Report(bar, SB_PAGEDOWN, bar->value());
        break;
      case QAbstractSlider::SliderMove:
        // sliderPosition follows the thumb even when tracking is off and value() has not moved
        // yet.
        Report(bar, SB_THUMBTRACK, bar->sliderPosition());
        break;
      case QAbstractSlider::SliderToMinimum:
        Report(bar, SB_TOP, bar->value());
        break;
      case QAbstractSlider::SliderToMaximum:
        Report(bar, SB_BOTTOM, bar->value());
        break;
      default:
        break;
    }
  });
  connect(bar, &QAbstractSlider::sliderReleased, this,
          [this, bar] { Report(bar, SB_THUMBPOSITION, bar->sliderPosition()); });
}

void TmoxScrollBox::Report(QScrollBar* bar, std::uint16_t code, int position) {
  // For example, -5 becomes 0 and 70000 becomes 65535.
  const auto pos = static_cast<std::uint16_t>(std::clamp(position, 0, 0xFFFF));
  if (bar->orientation() == Qt::Horizontal) {
    // A missing handler drops the report.
    if (FOnHScroll) FOnHScroll(this, code, pos, bar);
  } else if (FOnVScroll) {
    FOnVScroll(this, code, pos, bar);
  }
}

}  // namespace corvandel
