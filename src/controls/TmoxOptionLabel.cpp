/*
 * Paints a list of "name=value" lines and marks the line whose value is the decimal text of an
 * integer key. The paint pass picks bands, a single name or a yes/no box from the number of lines
 * and SingleLine. Each setter stores its value and schedules a repaint. OnGetItemKey, when set,
 * may rewrite the key before each paint and before each GetItemKey result.
 */
#include "controls/TmoxOptionLabel.h"

#include <QPainter>

namespace corvandel {

const QColor TmoxOptionLabel::kSelectedBack{224, 224, 224};

TmoxOptionLabel::TmoxOptionLabel(QWidget* parent) : QWidget(parent) {
  resize(50, 50);
}

void TmoxOptionLabel::SetItemKey(std::int32_t key) {
  FItemKey = key;
  update();
}

std::int32_t TmoxOptionLabel::GetItemKey() {
  if (FOnGetItemKey) FOnGetItemKey(this, FItemKey);
  return FItemKey;
}

void TmoxOptionLabel::SetItems(const QStringList& items) {
  FItems = items;
  update();
}

void TmoxOptionLabel::SetAlignment(Qt::Alignment alignment) {
  FAlignment = alignment;
  update();
}

void TmoxOptionLabel::SetSingleLine(bool singleLine) {
  FSingleLine = singleLine;
  update();
}

QString TmoxOptionLabel::ItemName(int index) const {
  // An index out of range gives an empty line and so an empty name. A line without '=' is its own
  // name; for example, "Ja=1" gives "Ja".
  return FItems.value(index).section(QLatin1Char('='), 0, 0);
}

int TmoxOptionLabel::SelectedIndex() const {
  const QString key = QString::number(FItemKey);
  for (int i = 0; i < FItems.size(); ++i) {
    // Only the text after the first '=' is compared, so "A=01" does not match key 1, and lines
    // without '=' never match.
    const qsizetype equals = FItems[i].indexOf(QLatin1Char('='));
    if (equals >= 0 && FItems[i].mid(equals + 1) == key) return i;
  }
  return -1;
}

void TmoxOptionLabel::paintEvent(QPaintEvent*) {
  // The handler runs before SelectedIndex, so the highlight follows the key it supplies.
  if (FOnGetItemKey) FOnGetItemKey(this, FItemKey);
  QPainter painter(this);
  const QPalette& colors = palette();
  const int selected = SelectedIndex();
  const int count = static_cast<int>(FItems.size());
  const QRect area = rect();

  if (count >= 2 && !FSingleLine) {
    // Integer division: 3 options in 50 pixels give bands of 16, starting at 1, 17 and 33. The
    // last row and the top row get no band.
    const int bandHeight = area.height() / count;
    for (int i = 0; i < count; ++i) {
      const QRect band(0, i * bandHeight + 1, area.width(), bandHeight);
      QColor back = Qt::white;
      QColor text = Qt::gray;
      // A disabled control shows no selection, only the disabled text colour on white.
      if (!isEnabled()) {
        text = colors.color(QPalette::Disabled, QPalette::Text);
      } else if (i == selected) {
        back = kSelectedBack;
        text = colors.color(QPalette::ButtonText);
      }
      painter.fillRect(band, back);
      painter.setPen(text);
      // AlignHCenter wins over any other horizontal flag. Otherwise the text goes right or left
      // with a 2-pixel inset.
      if (FAlignment & Qt::AlignHCenter) {
        painter.drawText(band, Qt::AlignHCenter | Qt::AlignTop, ItemName(i));
      } else {
        const QRect textRect = band.adjusted(2, 2, -2, 0);
        painter.drawText(textRect,
                         ((FAlignment & Qt::AlignRight) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop,
                         ItemName(i));
      }
    }
  } else if (count >= 2) {
    painter.fillRect(area, Qt::white);
    // When no line matches, or the control is disabled, only the white fill is drawn.
    if (isEnabled() && selected >= 0) {
      painter.setPen(colors.color(QPalette::ButtonText));
      painter.drawText(area.adjusted(0, 1, 0, 0), static_cast<int>(FAlignment) | Qt::AlignTop,
                       ItemName(selected));
    }
  } else if (count == 1) {
    // With one line, any nonzero key counts as set. The whole line is drawn, including any
    // "=value" part, not only its name.
    const bool set = isEnabled() && FItemKey != 0;
    painter.fillRect(area, set ? kSelectedBack : QColor(Qt::white));
    painter.setPen(set ? colors.color(QPalette::ButtonText)
                       : colors.color(QPalette::Disabled, QPalette::Text));
    painter.drawText(area.adjusted(0, 2, 0, 0), static_cast<int>(FAlignment) | Qt::AlignTop, FItems[0]);
  }
  // The outline is drawn in every case, even with no lines.
  painter.setPen(colors.color(QPalette::Dark));
  painter.drawRect(area.adjusted(0, 0, -1, -1));
}

}  // namespace corvandel
