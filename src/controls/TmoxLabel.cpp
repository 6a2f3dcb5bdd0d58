/*
 * Displays a value formatted by its data type and draws the label itself. SetVariantValue keeps
 * the raw value and sends it on by type to the string, date-time, integer or float setter. Each of
 * these builds the caption, and the number setters also choose the font colour. paintEvent draws
 * the background, an optional grey border and the caption. The caption's colour comes from
 * PaintColor, or from the link style when a link type is set. A left click released inside a link
 * label passes the caption to the message seam's shell open, prefixed for mail.
 */
#include "controls/TmoxLabel.h"

#include "controls/moxConvert.h"
#include "controls/moxLook.h"
#include "platform/TMessageSeam.h"

#include <QDateTime>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>

namespace corvandel {
namespace {

// The caption's offset from the inner edge of the border, used by paintEvent.
constexpr int kTextLeft = 5;
constexpr int kTextTop = 2;
// Currency, percent and discount captions all use this pattern, whatever the Format property
// holds.
const QString kMoneyPattern = QStringLiteral("#,##0.00");
const QString kDatePattern = QStringLiteral("dd.mm.yyyy");
const QString kDateTimePattern = QStringLiteral("dd.mm.yyyy hh:mm:ss");
const QString kPercentSuffix = QStringLiteral(" %");

bool IsEmptyValue(const QVariant& value) {
  return !value.isValid() || value.isNull();
}

// A date-time value as days since 1899-12-30 from a date, a date-time or a number.
double DateTimeOf(const QVariant& value) {
  // Dates count from their start of day. Any other type is read as a number of days.
  if (value.typeId() == QMetaType::QDateTime) return ToDateTimeValue(value.toDateTime());
  if (value.typeId() == QMetaType::QDate) return ToDateTimeValue(value.toDate().startOfDay());
  return value.toDouble();
}

}  // namespace

TmoxLabel::TmoxLabel(QWidget* parent) : QLabel(parent) {}

void TmoxLabel::SetCaption(const QString& caption) {
  if (caption == text()) return;
  setText(caption);
  if (FAutoSize) adjustSize();
}

void TmoxLabel::SetFontColor(const QColor& color) {
  QPalette palette = this->palette();
  palette.setColor(QPalette::WindowText, color);
  setPalette(palette);
}

void TmoxLabel::SetVariantValue(const QVariant& value) {
  FValue = value;
  // An empty value clears the caption and the cached numbers, so PaintColor falls back to black.
  if (IsEmptyValue(value)) {
    SetCaption(QString());
    FStringValue.clear();
    FIntValue = 0;
    FFloatValue = 0;
    update();
    return;
  }
  switch (FDataType) {
    case moxNone:
      SetStringValue(value.toString());
      break;
    case moxDate:
    case moxDateTime:
      SetDateTimeValue(DateTimeOf(value));
      break;
    case moxInteger:
      SetIntValue(value.toLongLong());
      break;
    // Encrypted values leave the caption as it was.
    case moxEncrypted:
      break;
    // Any other type goes through SetFloatValue. That setter fills a caption only for float,
    // currency, percent and discount, and leaves it empty for the rest.
    default:
      SetFloatValue(value.toDouble());
      break;
  }
  update();
}

void TmoxLabel::SetStringValue(const QString& value) {
  // The setter returns early only when both the cached and the shown text match. A caption set
  // directly through SetCaption is therefore still replaced.
  if (value == FStringValue && value == text()) return;
  FStringValue = value;
  SetCaption(value);
}

void TmoxLabel::SetIntValue(std::int64_t value) {
  FIntValue = value;
  SetFontColor(value < 0 ? FNegativeColor : QColor(Qt::black));
  // With a format set, the integer is formatted as a float, so the float pattern rules apply to
  // it.
  SetCaption(FFormat.isEmpty() ? QString::number(value) : FormatFloat(FFormat, static_cast<double>(value)));
}

void TmoxLabel::SetFloatValue(double value) {
  FFloatValue = value;
  SetFontColor(value < 0 ? FNegativeColor : QColor(Qt::black));
  QString caption;
  switch (FDataType) {
    case moxFloat:
      // Without a format, a float is shown as the shortest text that reads back to the same value,
      // using the locale's separators.
      caption = FFormat.isEmpty() ? QLocale().toString(value, 'g', QLocale::FloatingPointShortest)
                                  : FormatFloat(FFormat, value);
      break;
    case moxCurrency:
      caption = FormatFloat(kMoneyPattern, value);
      break;
    case moxPercent:
      // A percent is stored as a fraction, so 0.125 is formatted as 12.5 and then gets the suffix.
      caption = FormatFloat(kMoneyPattern, value * 100) + kPercentSuffix;
      break;
    case moxDiscount:
      // A discount is stored as the factor left to pay, so 0.85 is shown as 15.
      caption = FormatFloat(kMoneyPattern, (1 - value) * 100) + kPercentSuffix;
      break;
    default:
      break;
  }
  SetCaption(caption);
}

void TmoxLabel::SetDateTimeValue(double value) {
  // The Format property overrides the pattern. Otherwise a date shows without a time and a
  // date-time shows with one.
  const QString pattern = !FFormat.isEmpty()     ? FFormat
                          : FDataType == moxDate ? kDatePattern
                                                 : kDateTimePattern;
  SetCaption(FormatDateTime(pattern, value));
}

void TmoxLabel::SetBorderStyle(TBorderStyle style) {
  FBorderStyle = style;
  update();
}

void TmoxLabel::SetLinkType(TmoxLinkType linkType) {
  if (linkType == FLinkType) return;
  FLinkType = linkType;
  if (linkType == moxLinkNone) {
    unsetCursor();
  } else {
    setCursor(Qt::PointingHandCursor);
  }
  update();
}

void TmoxLabel::SetAutoSize(bool autoSize) {
  FAutoSize = autoSize;
  if (autoSize) adjustSize();
}

QColor TmoxLabel::PaintColor() const {
  // Only float and integer values paint negatives in the negative colour. Every other type paints
  // black, whatever font colour its setter chose.
  if (IsEmptyValue(FValue) || (FDataType != moxFloat && FDataType != moxInteger)) return Qt::black;
  const bool negative = FDataType == moxFloat ? FFloatValue < 0 : FIntValue < 0;
  return negative ? FNegativeColor : palette().color(QPalette::WindowText);
}

void TmoxLabel::Click() {
  if (FLinkType == moxLinkAuto) {
    Messages().ShellOpen(text().toStdString());
  } else if (FLinkType == moxLinkMail) {
    Messages().ShellOpen("mailto:" + text().toStdString());
  }
}

void TmoxLabel::mouseReleaseEvent(QMouseEvent* event) {
  // The click counts only when the button is released over the label, so dragging off the label
  // cancels it.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    Click();
    event->accept();
    return;
  }
  QLabel::mouseReleaseEvent(event);
}

void TmoxLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The label draws its background itself, because the base class painting is not called.
  painter.fillRect(rect(), palette().color(QPalette::Window));
  if (FBorderStyle == bsSingle) {
    painter.setPen(Qt::gray);
    // The rectangle is shrunk by one so that its right and bottom edges fall inside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
  }
  const QRect inner = rect().adjusted(1, 1, -1, -1);
  QFont font = this->font();
  QColor color = PaintColor();
  if (FLinkType != moxLinkNone) {
    color = Qt::blue;
    font.setUnderline(true);
  }
  painter.setFont(font);
  painter.setPen(color);
  const QFontMetrics metrics(font);
  const int textWidth = metrics.horizontalAdvance(text());
  int x = inner.left() + kTextLeft;
  if (alignment() & Qt::AlignRight) {
    // Right alignment measures from the inner width, not from the left edge. For a width of 100
    // and a text 40 wide, x is 98 − 40 = 58.
    x = inner.width() - textWidth;
  } else if (alignment() & Qt::AlignHCenter) {
    // For a width of 100 (inner left 1, right 98) and a text 40 wide, x is 1 + (98 − 40) / 2 = 30.
    x = inner.left() + (inner.right() - textWidth) / 2;
  }
  // The baseline sits the text offset plus the font ascent below the inner top.
  painter.drawText(x, inner.top() + kTextTop + metrics.ascent(), text());
}

}  // namespace corvandel
