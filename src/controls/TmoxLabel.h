#pragma once

#include "controls/moxDataType.h"

#include <QColor>
#include <QLabel>
#include <QString>
#include <QVariant>

#include <cstdint>

namespace corvandel {

enum TmoxLinkType : std::uint8_t { moxLinkNone = 0, moxLinkAuto = 1, moxLinkMail = 2 };

// A label that shows one typed value formatted for German users (number and date patterns with
// the user's separators), can draw a thin grey border, colours negative numbers, and can act as a
// web or mail link that the shell opens.
class TmoxLabel : public QLabel {
  Q_OBJECT

 public:
  enum TBorderStyle : std::uint8_t { bsNone, bsSingle };

  explicit TmoxLabel(QWidget* parent = nullptr);

  void SetFieldname(const QString& name) { FFieldname = name; }
  QString GetFieldname() const { return FFieldname; }

  // An invalid or null value empties the caption; otherwise the value is shown by DataType.
  void SetVariantValue(const QVariant& value);
  QVariant GetVariantValue() const { return FValue; }
  void SetStringValue(const QString& value);
  void SetIntValue(std::int64_t value);
  void SetFloatValue(double value);
  // Days since 1899-12-30, the fraction being the time of day.
  void SetDateTimeValue(double value);

  void SetDataType(moxDataType dataType) { FDataType = dataType; }
  moxDataType GetDataType() const { return FDataType; }
  // A number pattern ("#,##0.00") or a date pattern ("dd.mm.yyyy hh:mm").
  void SetFormat(const QString& format) { FFormat = format; }
  QString GetFormat() const { return FFormat; }
  void SetNegativeColor(const QColor& color) { FNegativeColor = color; }
  QColor GetNegativeColor() const { return FNegativeColor; }
  void SetBorderStyle(TBorderStyle style);
  TBorderStyle GetBorderStyle() const { return FBorderStyle; }
  void SetLinkType(TmoxLinkType linkType);
  TmoxLinkType GetLinkType() const { return FLinkType; }
  void SetAutoSize(bool autoSize);
  bool GetAutoSize() const { return FAutoSize; }

  // The colour the text is painted in: NegativeColor for a negative float or integer value, the
  // font colour for other float and integer values, black for every other type.
  QColor PaintColor() const;

  // Opens the link: the caption as it stands, or with "mailto:" in front.
  virtual void Click();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void SetCaption(const QString& caption);
  void SetFontColor(const QColor& color);

  QString FFieldname;
  QVariant FValue;
  QString FStringValue;
  std::int64_t FIntValue = 0;
  double FFloatValue = 0;
  moxDataType FDataType = moxNone;
  QString FFormat;
  QColor FNegativeColor{Qt::red};
  TBorderStyle FBorderStyle = bsNone;
  TmoxLinkType FLinkType = moxLinkNone;
  bool FAutoSize = true;
};

}  // namespace corvandel
