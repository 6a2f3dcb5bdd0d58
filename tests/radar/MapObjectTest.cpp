/*
 * Tests how the radar screen draws navigation objects on its static layer and labels on its
 * traffic image, checking each shape by the colour it was given. The MapObjects fixture builds on
 * test::ScopeTest, which supplies Screen, Airport, Settings, kWidth, kHeight and Static(). AddAt
 * makes a named object, places it at a pixel and appends it to one of the airport's lists. Show
 * then hands the airport to the screen and rebuilds the static layer, so objects and settings must
 * be in place before Show, and a later change needs another Show or rebuild. ColorBounds and
 * CountColor measure where each colour landed. AirportPicture runs picture loading in a temporary
 * folder with work and img beside each other.
 */
#include "radar/ScopeFixture.h"
#include "radar/TAirport.h"
#include "radar/TDME.h"
#include "radar/THold.h"
#include "radar/TIntersection.h"
#include "radar/TNDB.h"
#include "radar/TRunway.h"
#include "radar/TVOR.h"

#include <QDir>
#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>

namespace corvandel {
namespace {

using test::ColorBounds;
using test::CountColor;
using test::kBlue;
using test::kCyan;
using test::kGreen;
using test::kGrey;
using test::kMagenta;
using test::kOrange;
using test::kRed;
using test::kWhiteColor;
using test::kYellow;
using test::Picture;

class MapObjects : public test::ScopeTest {
 protected:
  // Returns a reference into the list. It stays valid as the vector grows, because the vector
  // moves only the owning pointers, not the objects.
  template <class T>
  T& AddAt(std::vector<std::unique_ptr<T>>& list, const char* name, int x, int y) {
    auto object = std::make_unique<T>();
    object->Name = name;
    PlaceAtPixel(*object, x, y);
    list.push_back(std::move(object));
    return *list.back();
  }

  // The airport must be set before the rebuild, which draws from the airport's lists. Tests call
  // Show again after changing Settings to redraw.
  void Show() {
    Screen.SetAirport(&Airport);
    Screen.RebuildStaticLayer();
  }
};

TEST_F(MapObjects, VorIsASquareWithACircleAndACentreDotAndItsNameBelow) {
  Settings.VOR = {kRed, kGreen};
  TVOR& vor = AddAt(Airport.VORs, "NUB", 100, 100);
  Show();
  EXPECT_EQ(vor.ScreenX, 100);
  EXPECT_EQ(vor.ScreenY, 100);
  // A 20 by 20 window around the VOR at (100, 100), used to limit searches and failure pictures.
  const QRect around(90, 90, 20, 20);
  // The square's outline spans 94..105, twelve pixels. With an even size, its middle falls between
  // pixels 99 and 100.
  EXPECT_EQ(ColorBounds(Static(), kRed, around), QRect(QPoint(94, 94), QPoint(105, 105)))
      << Picture(Static(), around, kRed);
  // The circle touches its box (95..104) on the left, the dot fills 99..100.
  EXPECT_EQ(CountColor(Static(), kRed, QRect(95, 96, 1, 8)), 4) << Picture(Static(), around, kRed);
  for (const QPoint dot : {QPoint(99, 99), QPoint(100, 99), QPoint(99, 100), QPoint(100, 100)}) {
    EXPECT_EQ(Static().Pixel(dot.x(), dot.y()), kRed);
  }
  // Between circle and square the black fill.
  EXPECT_EQ(Static().Pixel(95, 95), kBlack);
  EXPECT_EQ(Static().Pixel(97, 100), kBlack);
  const QRect label = ColorBounds(Static(), kGreen);
  ASSERT_FALSE(label.isEmpty());
  // The name's ink starts at least 12 pixels below the point.
  EXPECT_GE(label.top(), 112);
  // The left edge may sit up to two pixels right of the point to allow for the glyph's side
  // bearing.
  EXPECT_GE(label.left(), 100);
  EXPECT_LE(label.left(), 102);
}

TEST_F(MapObjects, DmeIsASquareWithADotNdbACircleIntersectionATriangle) {
  Settings.DME = {kRed, kGreen};
  Settings.NDB = {kCyan, kGreen};
  Settings.Intersection = {kMagenta, kGreen};
  AddAt(Airport.DMEs, "DME", 100, 100);
  AddAt(Airport.NDBs, "NDB", 200, 100);
  AddAt(Airport.Intersections, "FIX", 300, 100);
  Show();

  EXPECT_EQ(ColorBounds(Static(), kRed), QRect(QPoint(94, 94), QPoint(105, 105)));
  // Inside the DME square only the 2 by 2 centre dot is red: 4 pixels.
  EXPECT_EQ(CountColor(Static(), kRed, QRect(95, 95, 10, 10)), 4);  // only the dot inside

  EXPECT_EQ(ColorBounds(Static(), kCyan), QRect(QPoint(195, 95), QPoint(204, 104)));
  // The NDB circle is hollow, so its centre stays black.
  EXPECT_EQ(Static().Pixel(200, 100), kBlack);

  // The triangle spans 297..303, seven pixels, centred on x = 300.
  EXPECT_EQ(ColorBounds(Static(), kMagenta), QRect(QPoint(297, 97), QPoint(303, 103)))
      << Picture(Static(), QRect(290, 90, 20, 20), kMagenta);
  EXPECT_EQ(Static().Pixel(300, 97), kMagenta);  // the tip points up
  // The base row at y = 103 is red-free magenta across all seven pixels.
  EXPECT_EQ(CountColor(Static(), kMagenta, QRect(297, 103, 7, 1)), 7);
  // The intersection's name starts 12 pixels below the point, its left edge on the point's x.
  const QRect name = ColorBounds(Static(), kGreen, QRect(290, 100, 60, 40));
  ASSERT_FALSE(name.isEmpty());
  EXPECT_GE(name.top(), 112);
  EXPECT_LE(name.top(), 112 + Static().TextHeight("FIX") / 2);
  EXPECT_GE(name.left(), 300);
  EXPECT_LE(name.left(), 302);
}

TEST_F(MapObjects, WithoutScriptColoursEverySymbolAndLabelIsBlue) {
  TDisplaySettings defaults;
  // The screen now reads this default-constructed TDisplaySettings rather than the fixture's
  // Settings.
  Screen.SetDisplaySettings(&defaults);
  Settings.RangeColor = kRed;  // not in force: the screen reads the defaults now
  AddAt(Airport.VORs, "NUB", 100, 100);
  AddAt(Airport.Intersections, "FIX", 300, 100);
  Show();
  EXPECT_EQ(Static().Pixel(94, 94), kBlue);
  EXPECT_EQ(Static().Pixel(300, 97), kBlue);
  // (394, 194) is the airport square's top-left corner, since the airport lands at (400, 200).
  EXPECT_EQ(Static().Pixel(394, 194), kBlue);                          // the airport's square
  EXPECT_GT(CountColor(Static(), kBlue, QRect(300, 110, 60, 30)), 5);  // a label
  // Everything drawn is blue on black.
  EXPECT_EQ(CountColor(Static(), kBlue) + CountColor(Static(), kBlack), kWidth * kHeight);
}

TEST_F(MapObjects, ObjectOutsideTheRangeIsNotDrawnAndStaysOffScreen) {
  Settings.VOR = {kRed, kGreen};
  auto& vor = AddAt(Airport.VORs, "FAR", 100, 100);
  // Dividing 60 NM by the NM per degree of longitude at the airport's latitude gives the longitude
  // offset for 60 NM east.
  vor.Longitude = Airport.Longitude + 60.0 / NmPerDegreeLongitudeAt(Airport.Latitude);  // 60 NM east at range 50
  Show();
  // -1 in both screen coordinates marks an object that lies outside the range and was not placed.
  EXPECT_EQ(vor.ScreenX, -1);
  EXPECT_EQ(vor.ScreenY, -1);
  EXPECT_EQ(CountColor(Static(), kRed), 0);
  EXPECT_EQ(CountColor(Static(), kGreen), 0);
}

TEST_F(MapObjects, AirportIsASquareWithItsCodeBelowOnBlack) {
  Settings.Airport = {kRed, kGreen};
  Show();
  // The airport itself projects to (400, 200), the point the other tests' offsets are measured
  // from.
  EXPECT_EQ(Airport.ScreenX, 400);
  EXPECT_EQ(Airport.ScreenY, 200);
  EXPECT_EQ(ColorBounds(Static(), kRed), QRect(QPoint(394, 194), QPoint(405, 205)));
  const QRect code = ColorBounds(Static(), kGreen);
  ASSERT_FALSE(code.isEmpty());
  EXPECT_GE(code.top(), 212);
  EXPECT_GE(code.left(), 400);
  EXPECT_LE(code.left(), 402);
  // Every pixel is one of exactly three colours, so nothing else is drawn and the background is
  // black.
  EXPECT_EQ(CountColor(Static(), kRed) + CountColor(Static(), kGreen) + CountColor(Static(), kBlack),
            kWidth * kHeight);
}

TEST_F(MapObjects, VorHidesTheRangeRingUnderItsSquare) {
  Settings.RangeColor = kYellow;
  Settings.VOR = {kRed, kGreen};
  // At range 50 one NM is 8 pixels, so the 10 NM ring's left edge is at 400 - 80 = 320.
  Screen.ShowRangeRing(10);  // 80 pixels: its left edge passes (320, 200)
  Show();
  const QRect inside(315, 195, 10, 10);  // the VOR square's inside at (320, 200)
  // This is a precondition: without a VOR, the ring does cross the box.
  ASSERT_GT(CountColor(Static(), kYellow, inside), 0) << Picture(Static(), inside, kYellow);

  AddAt(Airport.VORs, "NUB", 320, 200);
  // Rebuilding after the add makes the square's black fill cover the ring, which the layer draws
  // first.
  Screen.RebuildStaticLayer();
  EXPECT_EQ(CountColor(Static(), kYellow, inside), 0) << Picture(Static(), inside, kYellow);
  EXPECT_GT(CountColor(Static(), kYellow), 100);  // the rest of the ring stays
}

TEST_F(MapObjects, RangeRingLabelTexts) {
  // Distances are padded to three digits. Wider numbers are kept whole, and the minus sign comes
  // before the padding: -5 gives "-005NM".
  EXPECT_EQ(RangeRingText(5), "005NM");
  EXPECT_EQ(RangeRingText(100), "100NM");
  EXPECT_EQ(RangeRingText(0), "000NM");
  EXPECT_EQ(RangeRingText(1250), "1250NM");
  EXPECT_EQ(RangeRingText(-5), "-005NM");
}

TEST_F(MapObjects, RangeRingIsACircleOfItsDistanceWithFourLabelsInside) {
  Settings.RangeColor = kYellow;
  Settings.Airport = {kRed, kGreen};
  // 20 NM at 8 pixels per NM is a radius of 160 pixels.
  Screen.ShowRangeRing(20);  // 160 pixels
  Show();

  // The same circle alone, drawn on a plain canvas.
  TCanvas ring(kWidth, kHeight);
  ring.SetPenColor(kYellow);
  ring.SetBrushStyle(TBrushStyle::Clear);
  std::int32_t x1, y1, x2, y2;
  // Points 20 NM north-east and south-west of the centre (49.5, 11.0) give the ring's box corners.
  // For example, 400 + 160 = 560 and 200 - 160 = 40, then 400 - 160 = 240 and 200 + 160 = 360.
  TFSObject::ProjectToScreen(49.5 + 20 / kNmPerDegreeLatitude, 11.0 + 20 / NmPerDegreeLongitudeAt(49.5), 49.5, 11.0,
                             kWidth, kHeight, 50, false, x1, y1);
  TFSObject::ProjectToScreen(49.5 - 20 / kNmPerDegreeLatitude, 11.0 - 20 / NmPerDegreeLongitudeAt(49.5), 49.5, 11.0,
                             kWidth, kHeight, 50, false, x2, y2);
  EXPECT_NEAR(x1, 560, 1);
  EXPECT_NEAR(y1, 40, 1);
  EXPECT_NEAR(x2, 240, 1);
  EXPECT_NEAR(y2, 360, 1);
  ring.Ellipse(x1, y1, x2, y2);
  // Ellipse leaves out its right and bottom edges, so the drawn bounds end one pixel before x1 and
  // y2.
  EXPECT_EQ(ColorBounds(ring, kYellow), QRect(QPoint(x2, y1), QPoint(x1 - 1, y2 - 1)));

  // The labels are what the layer has beyond the circle; they stand where the four places say.
  TCanvas metrics(1, 1);
  // A 1 by 1 canvas is enough for measuring text in the layer's font at the label size 7.
  metrics.SetFontName(Static().GetFontName());
  metrics.SetFontSize(7);
  const int tw = metrics.TextWidth("020NM");
  const int th = metrics.TextHeight("020NM");
  // The label places are: top and bottom centred on x = 400, two pixels inside the ring; right and
  // left centred on y = 200, two pixels inside the ring.
  const QRect places[] = {QRect(400 - tw / 2, y1 + 2, tw, th), QRect(400 - tw / 2, y2 - 2 - th, tw, th),
                          QRect(x1 - 2 - tw, 200 - th / 2, tw, th), QRect(x2 + 2, 200 - th / 2, tw, th)};
  int labelPixels[4] = {0, 0, 0, 0};
  int strays = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      // Only pixels that are yellow on the layer but not on the reference ring count. These are
      // the label ink.
      if (Static().Pixel(x, y) != kYellow || ring.Pixel(x, y) == kYellow) continue;
      bool placed = false;
      for (int i = 0; i < 4; ++i) {
        if (places[i].contains(x, y)) {
          ++labelPixels[i];
          placed = true;
        }
      }
      // A label pixel outside all four places counts as a stray.
      strays += placed ? 0 : 1;
    }
  }
  EXPECT_EQ(strays, 0);
  for (int i = 0; i < 4; ++i)
    EXPECT_GT(labelPixels[i], 10) << "label " << i;
  // Every ring pixel is on the layer.
  EXPECT_EQ(CountColor(ring, kYellow), CountColor(Static(), kYellow) - labelPixels[0] - labelPixels[1] -
                                           labelPixels[2] - labelPixels[3]);
  // The layer's font size is back to what it was.
  EXPECT_EQ(Static().GetFontSize(), 8);
}

TEST_F(MapObjects, RingsFollowShowAndHideInAscendingOrder) {
  Settings.RangeColor = kYellow;
  Screen.ShowRangeRing(20);
  Screen.ShowRangeRing(10);
  // Showing the same distance twice adds no second ring.
  Screen.ShowRangeRing(10);
  Screen.HideRangeRing(10);
  // Hiding a distance that was never shown still records it, as false.
  Screen.HideRangeRing(40);
  // The map keeps the distances in ascending order, each with whether it is shown.
  EXPECT_EQ(Screen.GetRangeRings(), (std::map<std::int32_t, bool>{{10, false}, {20, true}, {40, false}}));
  Show();
  EXPECT_EQ(Static().Pixel(400 - 160, 200), kYellow);                   // 20 NM to the west, drawn
  // At 10 NM west (x = 320), rows 190..209 stay free of yellow while that ring is hidden.
  EXPECT_EQ(CountColor(Static(), kYellow, QRect(320, 190, 1, 20)), 0);  // 10 NM, hidden
  Screen.ShowRangeRing(10);
  Screen.RebuildStaticLayer();
  EXPECT_GT(CountColor(Static(), kYellow, QRect(320, 190, 1, 20)), 0);
}

// Every kind of object at one point: each later list draws over the earlier ones.
TEST_F(MapObjects, StaticLayerDrawsTheListsInTheirOrder) {
  Settings.RangeColor = kYellow;
  Settings.VOR = {kRed, kGrey};
  Settings.DME = {kCyan, kGrey};
  Settings.NDB = {kMagenta, kGrey};
  Settings.Intersection = {kOrange, kGrey};
  Screen.ShowRangeRing(10);
  const int x = 320;
  const int y = 200;
  // All six objects share one pixel. The draw order comes from the lists, not from the order of
  // these adds.
  AddAt(Airport.Holds, "Hold", x, y);
  AddAt(Airport.Intersections, "FIX", x, y);
  AddAt(Airport.NDBs, "NDB", x, y);
  AddAt(Airport.DMEs, "DME", x, y);
  AddAt(Airport.VORs, "VOR", x, y);
  AddAt(Airport.Runways, "28", x, y);
  Show();
  const QRect area(x - 10, y - 10, 20, 20);
  // Ring under everything; the DME's square over the VOR's; the NDB's circle over both; the
  // intersection's triangle over that; the hold's "H" last of all.
  EXPECT_EQ(CountColor(Static(), kYellow, QRect(x - 5, y - 5, 10, 10)), 0) << Picture(Static(), area, kRed);
  // Six pixels left of and above the point is the DME square's corner, the same place as the
  // VOR's.
  EXPECT_EQ(Static().Pixel(x - 6, y - 6), kCyan);
  // The DME square has the same size as the VOR square, so it hides the VOR entirely.
  EXPECT_EQ(CountColor(Static(), kRed, area), 0);
  // Either pixel is accepted, since the circle's left edge can fall on either row next to the
  // centre line.
  EXPECT_EQ(Static().Pixel(x - 5, y - 1) == kMagenta || Static().Pixel(x - 5, y) == kMagenta, true);
  EXPECT_EQ(Static().Pixel(x - 3, y + 3), kOrange);
  EXPECT_GT(CountColor(Static(), kHoldColor, QRect(x, y, 12, 16)), 5);
  // The hold's "H" starts on the point, over the centre of the symbols.
  EXPECT_EQ(ColorBounds(Static(), kHoldColor).top() >= y, true);
}

// Draws one hold directly with Draw, without a rebuild, to see its mark alone.
TEST_F(MapObjects, HoldIsABoldGreenHAtItsVor) {
  THold hold;
  EXPECT_EQ(hold.Name, "Hold");
  PlaceAtPixel(hold, 500, 100);
  Screen.SetAirport(&Airport);
  hold.Draw(&Screen);
  const QRect mark = ColorBounds(Static(), kHoldColor);
  ASSERT_FALSE(mark.isEmpty());
  EXPECT_GE(mark.left(), 500);
  EXPECT_LE(mark.left(), 502);
  EXPECT_GE(mark.top(), 100);
  // The mark fits within one line of text below the point.
  EXPECT_LT(mark.bottom(), 100 + Static().TextHeight("H"));
  // Bold: wider strokes than the same letter plain.
  TCanvas plain(40, 40);
  plain.SetFontName(Static().GetFontName());
  plain.SetFontColor(kHoldColor);
  plain.SetBackgroundMode(TBackgroundMode::Transparent);
  plain.TextOut(0, 0, "H");
  // A bold "H" inks more pixels than the plain one drawn on the separate canvas.
  EXPECT_GT(CountColor(Static(), kHoldColor), CountColor(plain, kHoldColor));
  // After drawing bold, the layer's font is back to plain.
  EXPECT_FALSE(Static().GetFontBold());

  // Two holds on one spot draw the same mark; outside the range nothing.
  const int single = CountColor(Static(), kHoldColor);
  THold second;
  PlaceAtPixel(second, 500, 100);
  second.Draw(&Screen);
  // A second hold on the same spot inks the same pixels, so the count does not change.
  EXPECT_EQ(CountColor(Static(), kHoldColor), single);
  THold far;
  // One degree of latitude north lies beyond range 50, so the hold is not placed and not drawn.
  far.Latitude = Airport.Latitude + 1;
  far.Longitude = Airport.Longitude;
  far.Draw(&Screen);
  EXPECT_EQ(far.ScreenX, -1);
  EXPECT_EQ(CountColor(Static(), kHoldColor), single);
  // A null screen must be ignored without failing.
  hold.Draw(nullptr);  // no screen: nothing happens
}

TEST_F(MapObjects, LabelLinesStandTwelvePixelsApartFirstBold) {
  TFSObject own;
  PlaceAtPixel(own, 300, 100);
  Screen.SetAirport(&Airport);
  own.Draw(&Screen);
  // Transparent background, so only the glyphs turn cyan and the line bounds measure ink alone.
  TrafficImage().SetBackgroundMode(TBackgroundMode::Transparent);
  own.DrawLabel(&Screen, kCyan, "WWW", "WWW", "");
  // Line one is searched in rows 100..111 and line two in rows 112..123.
  const QRect line1 = ColorBounds(TrafficImage(), kCyan, QRect(290, 100, 100, 12));
  const QRect line2 = ColorBounds(TrafficImage(), kCyan, QRect(290, 112, 100, 12));
  ASSERT_FALSE(line1.isEmpty());
  ASSERT_FALSE(line2.isEmpty());
  EXPECT_EQ(line2.top() - line1.top(), 12);
  // The same text "WWW" is wider on the first line because that line is bold.
  EXPECT_GT(line1.width(), line2.width());                                    // bold
  EXPECT_EQ(CountColor(TrafficImage(), kCyan, QRect(290, 124, 100, 20)), 0);  // empty third line
  EXPECT_FALSE(TrafficImage().GetFontBold());
  EXPECT_EQ(CountColor(Static(), kCyan), 0);  // DrawLabel writes on the traffic image only

  own.DrawLabel(&Screen, kRed, "A", "", "WWW");
  EXPECT_GT(CountColor(TrafficImage(), kRed, QRect(290, 124, 100, 14)), 0);

  // With ScreenX at -1 the object counts as off screen, so neither label call draws anything.
  own.ScreenX = -1;
  own.DrawLabel(&Screen, kWhiteColor, "X", "Y", "Z");
  own.DrawStaticLabel(&Screen, kWhiteColor, "X", "Y", "Z");
  EXPECT_EQ(CountColor(TrafficImage(), kWhiteColor) + CountColor(Static(), kWhiteColor), 0);
  own.DrawLabel(nullptr, kWhiteColor, "X", "Y", "Z");
}

// Runs a test body in a scratch folder laid out as <root>/work with <root>/img beside it.
class AirportPicture : public ::testing::Test {
 protected:
  // Each ASSERT stops setup if the temporary folder or its two subfolders cannot be made.
  void SetUp() override {
    ASSERT_TRUE(Root.isValid());
    ASSERT_TRUE(QDir(Root.path()).mkpath("work"));
    ASSERT_TRUE(QDir(Root.path()).mkpath("img"));
    Saved = std::filesystem::current_path();
    // Switching into work makes the relative path ../img resolve to Root/img. TearDown restores
    // the saved folder so later tests are unaffected.
    std::filesystem::current_path(Root.filePath("work").toStdString());
  }
  void TearDown() override { std::filesystem::current_path(Saved); }

  // QTemporaryDir removes the folder when the fixture is destroyed, which happens after TearDown
  // has left it.
  QTemporaryDir Root;
  std::filesystem::path Saved;
  TImage Background;
};

TEST_F(AirportPicture, IsLookedForInTheImgFolderBesideTheWorkingFolder) {
  QImage picture(30, 20, QImage::Format_RGB32);
  picture.fill(Qt::red);
  ASSERT_TRUE(picture.save(Root.filePath("img/EDDN.bmp"), "BMP"));
  TAirport airport;
  airport.ICAO = "EDDN";
  // The path is relative to the working folder, not absolute.
  EXPECT_EQ(airport.PicturePath(), "../img/EDDN.bmp");
  airport.SetPictureImage(&Background);
  airport.LoadPicture();
  EXPECT_TRUE(airport.GetHasPicture());
  // Loading resizes the canvas to the picture's 30 by 20.
  EXPECT_EQ(Background.Canvas.Width(), 30);
  EXPECT_EQ(Background.Canvas.Pixel(5, 5), kRed);

  // Another airport without a picture leaves the image as it is.
  TAirport other;
  other.ICAO = "EDDM";
  other.SetPictureImage(&Background);
  other.LoadPicture();
  EXPECT_FALSE(other.GetHasPicture());
  // The width is still 30: a missing picture does not clear or resize the image.
  EXPECT_EQ(Background.Canvas.Width(), 30);
}

TEST_F(AirportPicture, AFileThatIsNoBitmapStopsWithItsName) {
  // A temporary ofstream writes text that cannot be read as a bitmap.
  std::ofstream(Root.filePath("img/EDDF.bmp").toStdString()) << "not a bitmap";
  TAirport airport;
  airport.ICAO = "EDDF";
  airport.SetPictureImage(&Background);
  try {
    airport.LoadPicture();
    FAIL() << "no error";
  } catch (const std::runtime_error& error) {
    // The error text must name the file's relative path.
    EXPECT_NE(std::string(error.what()).find("../img/EDDF.bmp"), std::string::npos) << error.what();
  }
}

TEST_F(AirportPicture, CodesThatAreNoPlainNameAreNotLookedUp) {
  QImage picture(4, 4, QImage::Format_RGB32);
  picture.fill(Qt::red);
  ASSERT_TRUE(picture.save(Root.filePath("secret.bmp"), "BMP"));
  TAirport airport;
  airport.ICAO = "../secret";
  // A code holding a path part gives an empty path, so a file outside img is never reached.
  EXPECT_EQ(airport.PicturePath(), "");
  airport.SetPictureImage(&Background);
  airport.LoadPicture();
  EXPECT_FALSE(airport.GetHasPicture());
  // A default-constructed airport also yields an empty path.
  EXPECT_EQ(TAirport().PicturePath(), "");  // "<none>"
}

// --- Display options ---------------------------------------------------------------------------

TEST_F(MapObjects, RunwaysAreDrawnOnlyWithTheirOptionAlongTheirDirection) {
  Settings.Runway = {kRed, kGreen};
  // 10 NM long (80 pixels) to the east, 1 NM wide (8 pixels).
  TRunway& runway = AddAt(Airport.Runways, "09", 200, 300);
  runway.Direction = 90;
  // Length and width are given in feet: 10 NM long and 1 NM wide.
  runway.Length = static_cast<std::int32_t>(10 * kFeetPerNm);
  runway.Width = static_cast<std::int32_t>(kFeetPerNm);
  Show();
  EXPECT_EQ(CountColor(Static(), kRed), 0) << "off: the runways are not drawn, as always";
  EXPECT_EQ(runway.ScreenX, 200);

  Settings.ShowRunways = true;
  Show();
  const QRect bounds = ColorBounds(Static(), kRed);
  EXPECT_NEAR(bounds.left(), 200, 1);
  EXPECT_NEAR(bounds.right(), 280, 1);
  // One NM at 8 pixels per NM gives a height of about 8.
  EXPECT_NEAR(bounds.height(), 8, 1) << Picture(Static(), QRect(195, 290, 90, 20), kRed);
  // The name beyond the threshold, on the approach side.
  EXPECT_GT(CountColor(Static(), kGreen, QRect(170, 290, 30, 20)), 5);
  // Nothing green lies east of the threshold, so the name is only on the approach side.
  EXPECT_EQ(CountColor(Static(), kGreen, QRect(200, 280, 200, 40)), 0);
}

TEST_F(MapObjects, IntersectionsCanBeHiddenOrLimitedToARadius) {
  Settings.Intersection = {kRed, kGreen};
  AddAt(Airport.Intersections, "NEAR", 440, 200);  // 5 NM east
  AddAt(Airport.Intersections, "FAR", 600, 200);   // 25 NM east
  Show();
  EXPECT_GT(CountColor(Static(), kRed, QRect(430, 190, 20, 20)), 0);
  EXPECT_GT(CountColor(Static(), kRed, QRect(590, 190, 20, 20)), 0);
  // 440 is 5 NM and 600 is 25 NM east of 400, so a 10 NM radius keeps NEAR and drops FAR.
  Settings.IntersectionRadiusNm = 10;
  Show();
  EXPECT_GT(CountColor(Static(), kRed, QRect(430, 190, 20, 20)), 0);
  EXPECT_EQ(CountColor(Static(), kRed, QRect(590, 190, 20, 20)), 0);
  // The dropped intersection loses its name as well as its symbol.
  EXPECT_EQ(CountColor(Static(), kGreen, QRect(580, 200, 60, 30)), 0);
  // Hiding intersections removes them all, even those within the radius.
  Settings.ShowIntersections = false;
  Show();
  EXPECT_EQ(CountColor(Static(), kRed), 0);
  EXPECT_EQ(CountColor(Static(), kGreen), 0);
}

}  // namespace
}  // namespace corvandel
