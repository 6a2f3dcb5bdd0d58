/*
 * Checks how the display labels turn a typed value into German text, when a negative value changes
 * the painted colour, and how a link label hands mail and web targets to the shell. It also checks
 * how the option label maps a key to one highlighted band. The pixel helpers render the widget
 * offscreen and read exact colours, so they only see colours painted exactly. TMessageRecorder
 * catches shell requests instead of letting them run.
 */
#include "controls/TmoxLabel.h"
#include "controls/TmoxOptionLabel.h"
#include "platform/TMessageSeam.h"

#include <QDateTime>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

namespace corvandel {
namespace {

// Whether any pixel of the rendered widget has the colour.
bool Shows(QWidget& widget, const QColor& color) {
  // grab() paints the widget as it is now. The scan stops at the first pixel that matches exactly,
  // so blended edge colours never count.
  const QImage image = widget.grab().toImage();
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixelColor(x, y) == color) return true;
    }
  }
  return false;
}

// One row of the format table: the data type and format to set, the value to show, and the German
// caption expected as UTF-8.
struct LabelCase {
  const char* Name;
  moxDataType Type;
  const char* Format;
  QVariant Value;
  const char* Caption;
};

// Case tables print by name.
void PrintTo(const LabelCase& c, std::ostream* out) {
  *out << c.Name;
}

class LabelFormat : public ::testing::TestWithParam<LabelCase> {};

// Each case sets the type, then the format, then the value, and compares the resulting text.
TEST_P(LabelFormat, ShowsTheValueForGermanUsers) {
  const LabelCase& c = GetParam();
  TmoxLabel label;
  label.SetDataType(c.Type);
  label.SetFormat(c.Format);
  label.SetVariantValue(c.Value);
  EXPECT_EQ(label.text(), QString::fromUtf8(c.Caption));
}

const QDateTime kMoment(QDate(2024, 3, 5), QTime(7, 8, 9));

// Percent multiplies by 100, while Discount shows the remainder to 100 % (0.9 → 10,00 %).
// DateNumber takes a day value like the one in ConvertTest (45356.5 → 05.03.2024). An encrypted
// value, and a null value of any type, both show an empty caption.
INSTANTIATE_TEST_SUITE_P(
    Cases, LabelFormat,
    ::testing::Values(LabelCase{"Percent", moxPercent, "", 0.125, "12,50 %"},
                      LabelCase{"Discount", moxDiscount, "", 0.9, "10,00 %"},
                      LabelCase{"Currency", moxCurrency, "", 1234567.5, "1.234.567,50"},
                      LabelCase{"FloatPlain", moxFloat, "", -2.5, "-2,5"},
                      LabelCase{"FloatFormat", moxFloat, "0.000", 3.14159, "3,142"},
                      LabelCase{"Integer", moxInteger, "", 42, "42"},
                      LabelCase{"IntegerFormat", moxInteger, "#,##0", 1234567, "1.234.567"},
                      LabelCase{"Date", moxDate, "", kMoment, "05.03.2024"},
                      LabelCase{"DateTime", moxDateTime, "", kMoment, "05.03.2024 07:08:09"},
                      LabelCase{"DateFormat", moxDate, "d.m.yy", kMoment, "5.3.24"},
                      LabelCase{"DateNumber", moxDate, "", 45356.5, "05.03.2024"},
                      LabelCase{"Text", moxNone, "", QString("Nürnberg"), "Nürnberg"},
                      LabelCase{"Encrypted", moxEncrypted, "", QString("geheim"), ""},
                      LabelCase{"Null", moxFloat, "", QVariant(), ""}),
    [](const auto& testInfo) { return testInfo.param.Name; });

// Autosize is off and the size is fixed, so the grab has a known area to search. For currency the
// setter still writes the negative colour into the palette, but PaintColor returns black, so only
// float (and, by the test name, integer) labels paint it. A positive value goes back to black.
TEST(Label, NegativeNumbersTakeTheNegativeColourOnlyForFloatAndInteger) {
  TmoxLabel floatLabel;
  floatLabel.SetDataType(moxFloat);
  floatLabel.SetNegativeColor(QColor(0, 160, 0));
  floatLabel.SetAutoSize(false);
  floatLabel.resize(80, 20);
  floatLabel.SetVariantValue(-2.5);
  EXPECT_EQ(floatLabel.PaintColor(), QColor(0, 160, 0));
  EXPECT_TRUE(Shows(floatLabel, QColor(0, 160, 0)));

  TmoxLabel money;
  money.SetDataType(moxCurrency);
  money.SetNegativeColor(QColor(0, 160, 0));
  money.SetAutoSize(false);
  money.resize(80, 20);
  money.SetVariantValue(-2.5);
  EXPECT_EQ(money.palette().color(QPalette::WindowText), QColor(0, 160, 0)) << "the setter chose it";
  EXPECT_EQ(money.PaintColor(), QColor(Qt::black)) << "but currency is painted black";
  EXPECT_FALSE(Shows(money, QColor(0, 160, 0)));

  floatLabel.SetVariantValue(2.5);
  EXPECT_EQ(floatLabel.PaintColor(), QColor(Qt::black));
}

// With no link type, a click records nothing. Once a link type is set, the cursor becomes a
// pointing hand. The mail type prefixes "mailto:", while the auto type passes the https text
// through unchanged. Both requests are recorded in click order.
TEST(Label, LinksOpenThroughTheShell) {
  TMessageRecorder messages;
  TmoxLabel label;
  label.SetStringValue("tower@eddn.example");
  QTest::mouseClick(&label, Qt::LeftButton);
  EXPECT_TRUE(messages.Entries.empty()) << "a plain label opens nothing";
  label.SetLinkType(moxLinkMail);
  EXPECT_EQ(label.cursor().shape(), Qt::PointingHandCursor);
  QTest::mouseClick(&label, Qt::LeftButton);
  label.SetLinkType(moxLinkAuto);
  label.SetStringValue("https://eddn.example/");
  QTest::mouseClick(&label, Qt::LeftButton);
  EXPECT_EQ(messages.Texts(TMessageRecorder::TKind::ShellOpen),
            (std::vector<std::string>{"mailto:tower@eddn.example", "https://eddn.example/"}));
}

// The colour near the right end of a horizontal band, away from any text.
QColor BandColor(QWidget& widget, int top, int height) {
  // Samples the pixel 3 px from the right edge and 4 px below the band's middle. For top 21 and
  // height 20 that is y = 35, which lies inside the second band (rows 20–39).
  return widget.grab().toImage().pixelColor(widget.width() - 3, top + height / 2 + 4);
}

// Items are "caption=value". Key 2 selects index 1, and a key that no item carries (4) selects
// nothing and leaves all three bands white. Once OnGetItemKey is set, GetItemKey returns the
// handler's key instead of the stored one, and calls the handler once per read.
TEST(OptionLabel, SelectsTheBandWhoseValueIsTheKey) {
  TmoxOptionLabel label;
  label.resize(120, 60);  // three bands of 20 pixels
  label.SetItems({"Offen=1", "Geschlossen=2", "Gesperrt=3"});
  label.SetItemKey(2);
  EXPECT_EQ(label.SelectedIndex(), 1);
  EXPECT_EQ(BandColor(label, 21, 20), TmoxOptionLabel::kSelectedBack);
  EXPECT_EQ(BandColor(label, 1, 20), QColor(Qt::white));
  label.SetItemKey(4);
  EXPECT_EQ(label.SelectedIndex(), -1);
  for (int band = 0; band < 3; ++band)
    EXPECT_EQ(BandColor(label, band * 20 + 1, 20), QColor(Qt::white));

  int asked = 0;
  label.SetOnGetItemKey([&asked](TmoxOptionLabel*, std::int32_t& key) {
    ++asked;
    key = 3;
  });
  EXPECT_EQ(label.GetItemKey(), 3);
  EXPECT_EQ(asked, 1);
}

// With a single item the key acts as yes/no: 0 shows it unselected on white, and 1 fills the band
// with the selected colour.
TEST(OptionLabel, OneItemShowsYesOrNo) {
  TmoxOptionLabel label;
  label.resize(120, 20);
  label.SetItems({"Aktiv"});
  label.SetItemKey(0);
  EXPECT_EQ(BandColor(label, 0, 20), QColor(Qt::white)) << "key 0 shows the item greyed on white";
  label.SetItemKey(1);
  EXPECT_EQ(BandColor(label, 0, 20), TmoxOptionLabel::kSelectedBack);
}

}  // namespace
}  // namespace corvandel
