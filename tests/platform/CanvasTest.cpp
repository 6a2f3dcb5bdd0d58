#include "platform/TCanvas.h"

#include "common/CaseName.h"
#include "platform/PixelProbe.h"
#include "platform/TFontSizeGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

namespace corvandel {
namespace {

using test::ColorBounds;
using test::CountColor;
using test::Picture;

constexpr TColor kRed = RGBColor(255, 0, 0);
constexpr TColor kGreen = RGBColor(0, 255, 0);
constexpr TColor kBlue = RGBColor(0, 0, 255);

TEST(Canvas, ColoursAreWindowsValuesWithRedInTheLowByte) {
  TCanvas canvas(4, 4);
  canvas.SetBrushColor(0x0000FF);  // red in 0x00BBGGRR
  canvas.FillRect(0, 0, 4, 4);
  EXPECT_EQ(canvas.Bitmap().pixel(1, 1), qRgb(255, 0, 0));
  EXPECT_EQ(canvas.Pixel(1, 1), 0x0000FFu);
  EXPECT_EQ(RGBColor(0, 128, 0), 0x008000u);
  // The top byte is not part of the colour.
  canvas.SetPenColor(0xFF00FF00);
  EXPECT_EQ(canvas.GetPenColor(), 0x00FF00u);
}

TEST(Canvas, NewBitmapsAreBlackAndKeepTheirContentWhenTheSizeStays) {
  TCanvas canvas(10, 5);
  EXPECT_EQ(CountColor(canvas, kBlack), 50);
  canvas.SetBrushColor(kRed);
  canvas.FillRect(0, 0, 2, 2);
  canvas.SetSize(10, 5);
  EXPECT_EQ(canvas.Pixel(0, 0), kRed);
  canvas.SetSize(12, 6);
  EXPECT_EQ(canvas.Pixel(0, 0), kBlack);
  canvas.SetSize(-3, 4);
  EXPECT_EQ(canvas.Width(), 0);
  canvas.FillRect(0, 0, 5, 5);  // nothing to draw on, and no failure
}

TEST(Canvas, RectangleLeavesOutTheRightAndBottomEdges) {
  TCanvas canvas(16, 16);
  canvas.SetPenColor(kRed);
  canvas.SetBrushColor(kGreen);
  canvas.Rectangle(2, 3, 10, 8);
  EXPECT_EQ(ColorBounds(canvas, kRed), QRect(QPoint(2, 3), QPoint(9, 7)))
      << Picture(canvas, QRect(0, 0, 16, 16), kRed);
  EXPECT_EQ(ColorBounds(canvas, kGreen), QRect(QPoint(3, 4), QPoint(8, 6)));
  // The outline is one pixel wide, all round.
  EXPECT_EQ(CountColor(canvas, kRed), 2 * 8 + 2 * 3);
}

TEST(Canvas, CornersInAnyOrderGiveTheSameShapes) {
  TCanvas first(16, 16);
  TCanvas second(16, 16);
  for (TCanvas* canvas : {&first, &second}) {
    canvas->SetPenColor(kRed);
    canvas->SetBrushColor(kGreen);
  }
  first.Rectangle(2, 3, 10, 8);
  second.Rectangle(10, 8, 2, 3);
  first.Ellipse(1, 9, 12, 15);
  second.Ellipse(12, 9, 1, 15);
  EXPECT_EQ(first.Bitmap(), second.Bitmap());
}

TEST(Canvas, EllipseFitsInsideTheBoxWithoutItsRightAndBottomEdges) {
  struct TCase {
    QRect Corners;  // left, top, right, bottom as given to Ellipse
    QRect Expected;
  };
  const TCase cases[] = {
      {QRect(QPoint(2, 2), QPoint(14, 14)), QRect(QPoint(2, 2), QPoint(13, 13))},
      {QRect(QPoint(3, 3), QPoint(13, 13)), QRect(QPoint(3, 3), QPoint(12, 12))},
      {QRect(QPoint(6, 6), QPoint(8, 8)), QRect(QPoint(6, 6), QPoint(7, 7))},
      {QRect(QPoint(1, 1), QPoint(12, 6)), QRect(QPoint(1, 1), QPoint(11, 5))},
  };
  for (const TCase& c : cases) {
    TCanvas canvas(16, 16);
    canvas.SetPenColor(kRed);
    canvas.SetBrushColor(kGreen);
    canvas.Ellipse(c.Corners.left(), c.Corners.top(), c.Corners.right(), c.Corners.bottom());
    QRect drawn = ColorBounds(canvas, kRed).united(ColorBounds(canvas, kGreen));
    EXPECT_EQ(drawn, c.Expected) << Picture(canvas, QRect(0, 0, 16, 16), kRed);
    // The outline touches all four sides of the box.
    EXPECT_EQ(ColorBounds(canvas, kRed), c.Expected);
  }
}

TEST(Canvas, ClearBrushDrawsOnlyTheOutlineAndSettingTheBrushColourMakesItSolidAgain) {
  TCanvas canvas(16, 16);
  canvas.SetBrushColor(kGreen);
  canvas.FillRect(0, 0, 16, 16);
  canvas.SetPenColor(kRed);
  canvas.SetBrushStyle(TBrushStyle::Clear);
  canvas.Ellipse(2, 2, 14, 14);
  EXPECT_EQ(canvas.Pixel(8, 8), kGreen);
  canvas.FillRect(0, 0, 16, 16);  // a clear brush fills nothing
  EXPECT_EQ(canvas.Pixel(0, 0), kGreen);

  canvas.SetBrushColor(kBlack);
  EXPECT_EQ(canvas.GetBrushStyle(), TBrushStyle::Solid);
  canvas.Rectangle(2, 2, 14, 14);
  EXPECT_EQ(canvas.Pixel(8, 8), kBlack);
}

TEST(Canvas, PolygonIsClosedAndFilled) {
  TCanvas canvas(16, 16);
  canvas.SetPenColor(kRed);
  canvas.SetBrushColor(kGreen);
  canvas.Polygon({QPoint(5, 11), QPoint(8, 5), QPoint(11, 11)});
  for (const QPoint corner : {QPoint(5, 11), QPoint(8, 5), QPoint(11, 11)}) {
    EXPECT_EQ(canvas.Pixel(corner.x(), corner.y()), kRed) << corner.x() << "," << corner.y();
  }
  EXPECT_EQ(ColorBounds(canvas, kRed), QRect(QPoint(5, 5), QPoint(11, 11)));
  EXPECT_EQ(canvas.Pixel(8, 9), kGreen);
  // The base is one closed line.
  EXPECT_EQ(CountColor(canvas, kRed, QRect(QPoint(5, 11), QPoint(11, 11))), 7);
}

TEST(Canvas, TextStandsWithItsTopLeftCornerOnThePoint) {
  TCanvas canvas(120, 40);
  canvas.SetFontColor(kRed);
  canvas.SetBackgroundMode(TBackgroundMode::Transparent);
  canvas.TextOut(20, 10, "EDDN");
  const QRect ink = ColorBounds(canvas, kRed);
  ASSERT_FALSE(ink.isEmpty());
  const int width = canvas.TextWidth("EDDN");
  const int height = canvas.TextHeight("EDDN");
  EXPECT_TRUE(QRect(20, 10, width, height).contains(ink)) << Picture(canvas, QRect(0, 0, 120, 40), kRed);
  // The glyphs start at the point, not above or far right of it.
  EXPECT_LE(ink.left(), 22);
  EXPECT_LE(ink.top(), 10 + height / 2);
  // Transparent text leaves the background alone.
  EXPECT_EQ(CountColor(canvas, kBlack) + CountColor(canvas, kRed), 120 * 40);
}

TEST(Canvas, OpaqueTextFillsItsCellWithTheBrushColour) {
  TCanvas canvas(120, 40);
  canvas.SetFontColor(kRed);
  canvas.SetBrushColor(kBlue);
  canvas.SetBackgroundMode(TBackgroundMode::Opaque);
  canvas.TextOut(5, 6, "005NM");
  const QRect cell(5, 6, canvas.TextWidth("005NM"), canvas.TextHeight("005NM"));
  EXPECT_EQ(ColorBounds(canvas, kBlue).united(ColorBounds(canvas, kRed)), cell);
  EXPECT_EQ(CountColor(canvas, kBlue) + CountColor(canvas, kRed), cell.width() * cell.height());
}

TEST(Canvas, TextIsDrawnWithoutAntialiasing) {
  TCanvas canvas(200, 40);
  canvas.SetFontColor(kRed);
  canvas.SetBackgroundMode(TBackgroundMode::Transparent);
  canvas.SetFontSize(12);
  canvas.SetFontBold(true);
  canvas.TextOut(0, 0, "Antialias@&%");
  EXPECT_GT(CountColor(canvas, kRed), 20);
  EXPECT_EQ(CountColor(canvas, kRed) + CountColor(canvas, kBlack), 200 * 40);
}

TEST(Canvas, FontSizeIsInPointsAndBoldWidensTheText) {
  TCanvas canvas(10, 10);
  canvas.SetFontSize(7);
  const int small = canvas.TextHeight("X");
  canvas.SetFontSize(16);
  const int large = canvas.TextHeight("X");
  EXPECT_GT(large, small);
  EXPECT_GE(large, 16 * 96 / 72);  // the em height alone is 21 pixels
  const int plain = canvas.TextWidth("WWWWWW");
  canvas.SetFontBold(true);
  EXPECT_GT(canvas.TextWidth("WWWWWW"), plain);
  EXPECT_EQ(canvas.TextWidth(""), 0);
}

TEST(Canvas, FontSizeGuardPutsTheSizeBack) {
  TCanvas canvas(10, 10);
  canvas.SetFontSize(9);
  {
    TFontSizeGuard guard(canvas);
    canvas.SetFontSize(7);
    EXPECT_EQ(canvas.GetFontSize(), 7);
  }
  EXPECT_EQ(canvas.GetFontSize(), 9);
}

TEST(Canvas, EightBitTextsDrawAsUtf8WhenValidElseLatin1) {
  EXPECT_EQ(TCanvas::ToQString("EDDN"), QStringLiteral("EDDN"));
  EXPECT_EQ(TCanvas::ToQString("M\xc3\xbcnchen"), QString::fromUtf8("M\xc3\xbcnchen"));
  EXPECT_EQ(TCanvas::ToQString("M\xfcnchen"), QString::fromLatin1("M\xfcnchen"));
}

TEST(Canvas, WholeBitmapCopyIsIndependentOfLaterDrawing) {
  TCanvas source(20, 10);
  TCanvas target(20, 10);
  source.SetBrushColor(kGreen);
  source.FillRect(0, 0, 20, 10);
  target.CopyFrom(source);
  EXPECT_EQ(CountColor(target, kGreen), 200);
  // Drawing on either side afterwards does not show on the other.
  target.SetPenColor(kRed);
  target.Rectangle(0, 0, 5, 5);
  source.SetBrushColor(kBlue);
  source.FillRect(0, 0, 20, 10);
  EXPECT_EQ(target.Pixel(0, 0), kRed);
  EXPECT_EQ(target.Pixel(19, 9), kGreen);
  EXPECT_EQ(source.Pixel(0, 0), kBlue);

  // A source of another size is copied onto the top-left corner.
  TCanvas small(4, 4);
  small.SetBrushColor(kRed);
  small.FillRect(0, 0, 4, 4);
  target.CopyFrom(small);
  EXPECT_EQ(target.Pixel(3, 3), kRed);
  EXPECT_EQ(target.Pixel(4, 4), kRed);  // the rectangle's outline, beyond the copy
  EXPECT_EQ(target.Pixel(19, 9), kGreen);
}

TEST(Canvas, AnEllipseAroundTheWholeBitmapLeavesNoOutlineOnIt) {
  TCanvas canvas(100, 50);
  canvas.SetPenColor(kRed);
  canvas.SetBrushStyle(TBrushStyle::Clear);
  canvas.Ellipse(-100000, -100000, 100000, 100000);
  EXPECT_EQ(CountColor(canvas, kRed), 0);
  // A large ellipse crossing the bitmap still draws its outline there.
  canvas.Ellipse(-2000, 20, 2000, 4000);
  EXPECT_GT(CountColor(canvas, kRed), 50);
}

// Labels of the traffic at the label size: with the default font and with "DejaVu Sans" as a script
// sets it, the letters stand evenly apart. The words are callsigns where a gap of three pixels
// opened after "W" and "Y" while other letters touched.
struct TextSpacingCase {
  const char* Name;
  const char* Font;
  const char* Word;
};

void PrintTo(const TextSpacingCase& c, std::ostream* out) {
  *out << c.Name;
}

class TextSpacing : public ::testing::TestWithParam<TextSpacingCase> {};

TEST_P(TextSpacing, LettersStandEvenlyApart) {
  const TextSpacingCase& c = GetParam();
  TCanvas canvas(120, 20);
  canvas.SetFontName(c.Font);
  canvas.SetFontSize(7);
  canvas.SetFontColor(kRed);
  canvas.SetBackgroundMode(TBackgroundMode::Transparent);
  const std::string word = c.Word;

  // Each letter advances the pen by a whole number of pixels, with no kerning between them.
  int sum = 0;
  for (const char letter : word) sum += canvas.TextWidth(std::string(1, letter));
  EXPECT_EQ(canvas.TextWidth(word), sum);

  // No blank run of more than two columns between the first and the last ink column.
  canvas.TextOut(2, 2, word);
  const QRect ink = ColorBounds(canvas, kRed);
  ASSERT_FALSE(ink.isEmpty());
  int longestGap = 0;
  int gap = 0;
  for (int x = ink.left(); x <= ink.right(); ++x) {
    const bool blank = CountColor(canvas, kRed, QRect(x, 0, 1, canvas.Height())) == 0;
    gap = blank ? gap + 1 : 0;
    longestGap = std::max(longestGap, gap);
  }
  EXPECT_LE(longestGap, 2) << Picture(canvas, ink.adjusted(-1, -1, 1, 1), kRed);
}

INSTANTIATE_TEST_SUITE_P(Labels, TextSpacing,
                         ::testing::Values(TextSpacingCase{"DefaultFontEWG34F", "", "EWG34F"},
                                           TextSpacingCase{"DefaultFontSWR9640", "", "SWR9640"},
                                           TextSpacingCase{"DejaVuSansEWG34F", "DejaVu Sans", "EWG34F"},
                                           TextSpacingCase{"DejaVuSansRYR1008", "DejaVu Sans", "RYR1008"},
                                           TextSpacingCase{"DejaVuSansSWR9640", "DejaVu Sans", "SWR9640"}),
                         test::CaseName());

}  // namespace
}  // namespace corvandel
