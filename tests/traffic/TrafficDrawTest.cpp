// The traffic on a real radar image: which aircraft are drawn through the filters, the dot, the
// label lines per mode and state, and the own aircraft. Labels are compared pixel for pixel with
// the same texts drawn alone at the expected places.

#include "radar/ScopeFixture.h"
#include "traffic/TrafficTestSupport.h"
#include "radar/TRunway.h"
#include "simlink/TrafficState.h"

#include <optional>

namespace corvandel::test {
namespace {

// Pixel checks sort pixels by exact colour: label text in green, the traffic dot in yellow, the
// own aircraft in cyan. The three must differ from one another, from the black background and from
// the magenta object colour, or one check would count another's pixels.
constexpr TColor kLabelColor = kGreen;
constexpr TColor kDotColor = kYellow;
constexpr TColor kOwnColor = kCyan;

class DrawTest : public ScopeTest {
 protected:
  // Members are built in declaration order (Emulator, Transport, Pump, Link, ATC), so each of
  // these initialisers gets an object that is already built. The controller's clock is pinned to
  // kTestEpoch so that every record's LastSeen is known; the aging tests install their own clock.
  DrawTest() : Transport(Emulator), Link(Transport, Pump.Poster()), ATC(&Link, "no-such-ATC.txt") {
    Settings.Aircraft.TextColor = kLabelColor;
    Settings.Aircraft.ObjectColor = kMagenta;  // the dot ignores it
    ATC.SetClock([] { return kTestEpoch; });
  }

  void SetUp() override {
    // Starts at 99 so the assert below also fails if the submitted task never ran. The shared
    // pointer lets the lambda's copy and this test read the same value. Open(0) must return 0
    // before any poll is made.
    auto code = std::make_shared<std::uint32_t>(99);
    Link.Submit([code](TFSUIPC& client) { *code = client.Open(0); });
    ASSERT_TRUE(Pump.Drain(Link));
    ASSERT_EQ(*code, 0u);
    // The screen and the controller share the fixture airport; the filter cases clear only the
    // controller's centre to test traffic without a centre airport.
    Screen.SetAirport(&Airport);
    ATC.SetAirport(&Airport);
  }

  // The aircraft in ground slot `index`, placed so that it projects onto the pixel (x, y).
  void Put(int index, TestAircraft a, int x, int y) {
    // PlaceAtPixel finds the coordinates that project onto (x, y). They are narrowed to float
    // because the slot stores them that way, and the tests then expect the dot at exactly (x, y).
    TFSObject place;
    PlaceAtPixel(place, x, y);
    a.Latitude = static_cast<float>(place.Latitude);
    a.Longitude = static_cast<float>(place.Longitude);
    PutAircraft(Emulator, TTable::Ground, index, a);
  }

  // The own aircraft at the pixel (x, y).
  void PutOwn(int x, int y, bool onGround) {
    // The own position goes into the GPS doubles. The 1000 m altitude becomes 3280.84 ft, which
    // the own-aircraft tests expect as "3281". Airline "DLH" and flight "123" are each written
    // with their zero byte and joined into the callsign "DLH 123".
    TFSObject place;
    PlaceAtPixel(place, x, y);
    PutDouble(Emulator, fsoffset::kGpsLatitude, place.Latitude);
    PutDouble(Emulator, fsoffset::kGpsLongitude, place.Longitude);
    PutDouble(Emulator, fsoffset::kGpsAltitude, 1000.0);
    Emulator.Poke(fsoffset::kAirline, "DLH", 4);
    Emulator.Poke(fsoffset::kFlightNumber, "123", 4);
    // The ground flag is written as a little-endian 16-bit word; on the ground the own marker is
    // drawn only with the taxi filter on.
    PutLe16(Emulator, fsoffset::kOnGround, onGround ? 1 : 0);
  }

  // Polls and draws the traffic onto a black traffic image.
  void PollAndDraw() {
    // A poll has to be answered before drawing, or the records and own point would hold the
    // previous poll's values.
    Poll();
    DrawOnBlack();
  }

  // Clearing the whole image first means any counted pixel comes from this draw alone. No poll is
  // made, so tests that change a setting can redraw the same records.
  void DrawOnBlack() {
    TrafficImage().SetBrushColor(kBlack);
    TrafficImage().FillRect(0, 0, kWidth, kHeight);
    ATC.Draw(&Screen);
  }

  // A canvas like the traffic image with only the given texts on it.
  struct Text {
    int X;
    int Y;
    std::string Line;
    bool Bold = false;
  };
  // Builds a canvas of the same size, in the traffic image's font name and the given size and
  // colour. A transparent background leaves only the glyph pixels coloured, so a match checks both
  // the text and where it was placed.
  std::unique_ptr<TCanvas> Expected(const std::vector<Text>& texts, int sizePt, TColor color) {
    auto canvas = std::make_unique<TCanvas>(kWidth, kHeight);
    canvas->SetFontName(TrafficImage().GetFontName());
    canvas->SetFontSize(sizePt);
    canvas->SetFontColor(color);
    canvas->SetBackgroundMode(TBackgroundMode::Transparent);
    for (const Text& text : texts) {
      canvas->SetFontBold(text.Bold);
      canvas->TextOut(text.X, text.Y, text.Line);
    }
    return canvas;
  }

  // Pixels of the colour that differ between the traffic image and the expected canvas in the area.
  int Differences(TCanvas& expected, TColor color, QRect area) {
    int differences = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
      for (int x = area.left(); x <= area.right(); ++x)
        differences += (TrafficImage().Pixel(x, y) == color) != (expected.Pixel(x, y) == color) ? 1 : 0;
    }
    return differences;
  }

  // QRect(x - 2, y - 2, 4, 4) spans x - 2 to x + 1 and y - 2 to y + 1. Any yellow pixel in that
  // box counts as the dot.
  bool DotAt(int x, int y) { return CountColor(TrafficImage(), kDotColor, QRect(x - 2, y - 2, 4, 4)) > 0; }
  int YellowAnywhere() { return CountColor(TrafficImage(), kDotColor); }

  // One poll, answered.
  void Poll() {
    // The empty callback means no one is told the poll is done. A failed ASSERT inside this helper
    // returns only from the helper, so callers go on with whatever state is left.
    ATC.Poll({});
    ASSERT_TRUE(Pump.Drain(Link));
  }

  // Declaration order matters: Transport, Link and ATC hold on to the members declared above them.
  TModuleEmulator Emulator;
  TLoopbackTransport Transport;
  TLinkPump Pump;
  TLinkThread Link;
  TATC ATC;
};

// The dot's yellow bounding box must fit within 198 to 201 by 98 to 101 around (200, 100), and the
// magenta object colour must appear nowhere in the image.
TEST_F(DrawTest, DotIsYellowInsideItsFourPixelBox) {
  Put(0, {.State = 140}, 200, 100);
  PollAndDraw();
  const QRect dot = ColorBounds(TrafficImage(), kDotColor);
  EXPECT_FALSE(dot.isEmpty());
  EXPECT_TRUE(QRect(198, 98, 4, 4).contains(dot))
      << Picture(TrafficImage(), QRect(195, 95, 10, 10), kDotColor);
  EXPECT_EQ(CountColor(TrafficImage(), kMagenta), 0);
}

constexpr TLabelMode kAtc = TLabelMode::ATC;
constexpr TLabelMode kRoute = TLabelMode::Route;
constexpr TLabelMode kId = TLabelMode::ID;
constexpr TLabelMode kRwy = TLabelMode::RWY;
// A value outside the four modes.
constexpr TLabelMode kNoMode = static_cast<TLabelMode>(5);

// Dot, first line at +8 and altitude line at +20 per state and label mode.
struct LabelCase {
  // An empty FirstLine or AltitudeLine means no text is expected on that line; Dot says whether
  // yellow is expected at the aircraft's pixel.
  const char* Name;
  TestAircraft Aircraft;
  TLabelMode LabelMode;
  bool ShowTaxi;
  bool Dot;
  std::optional<std::string> FirstLine;
  std::optional<std::string> AltitudeLine;
};

// GoogleTest prints a parameter through PrintTo; printing only the name keeps failure messages
// readable.
void PrintTo(const LabelCase& c, std::ostream* out) {
  *out << c.Name;
}

class LabelTest : public DrawTest, public ::testing::WithParamInterface<LabelCase> {};

// At (300, 150) the first line is expected at (300, 158) and the altitude line at (300, 170), both
// in 7-point text. The comparison covers the whole image, so a stray label pixel anywhere also
// fails.
TEST_P(LabelTest, DotAndLabelLines) {
  const LabelCase& c = GetParam();
  constexpr int x = 300;
  constexpr int y = 150;
  Put(0, c.Aircraft, x, y);
  ATC.SetLabelMode(c.LabelMode);
  ATC.SetShowTaxi(c.ShowTaxi);
  PollAndDraw();

  EXPECT_EQ(DotAt(x, y), c.Dot);
  if (!c.Dot) {
    // A hidden aircraft must leave no yellow anywhere, not merely none at its own pixel.
    EXPECT_EQ(YellowAnywhere(), 0);
  }
  std::vector<Text> texts;
  if (c.FirstLine) texts.push_back({x, y + 8, *c.FirstLine});
  if (c.AltitudeLine) texts.push_back({x, y + 20, *c.AltitudeLine});
  auto expected = Expected(texts, 7, kLabelColor);
  EXPECT_EQ(Differences(*expected, kLabelColor, QRect(0, 0, kWidth, kHeight)), 0)
      << Picture(TrafficImage(), QRect(x - 4, y - 4, 80, 40), kLabelColor)
      << Picture(*expected, QRect(x - 4, y - 4, 80, 40), kLabelColor);
}

INSTANTIATE_TEST_SUITE_P(
    StatesAndModes, LabelTest,
    ::testing::Values(
        LabelCase{"Atc140", {.Altitude = 12000, .State = 140}, kAtc, false, true, "DLH123", "12000"},
        LabelCase{"Route139", {.Altitude = 12000, .State = 139}, kRoute, false, true, "EDDN-EDDF", "12000"},
        LabelCase{"Id142", {.Altitude = 12000, .State = 142}, kId, false, true, "5000", "12000"},
        LabelCase{"Rwy25L",
                  {.State = 141, .RunwayNumber = 25, .RunwayDesignator = 1},
                  kRwy,
                  false,
                  true,
                  "RWY 25L",
                  "5000"},
        LabelCase{
            "Rwy7NoDesignator", {.State = 137, .RunwayNumber = 7}, kRwy, false, true, "RWY 7", std::nullopt},
        LabelCase{"Rwy36C",
                  {.State = 144, .RunwayNumber = 36, .RunwayDesignator = 3},
                  kRwy,
                  false,
                  true,
                  "RWY 36C",
                  std::nullopt},
        LabelCase{"Rwy9OddDesignator",
                  {.State = 138, .RunwayNumber = 9, .RunwayDesignator = 9},
                  kRwy,
                  false,
                  true,
                  "RWY 9",
                  std::nullopt},
        LabelCase{"RwyModeRunway0",
                  {.State = 143, .Departure = "EDDN", .Destination = "EDDF"},
                  kRwy,
                  false,
                  true,
                  "EDDN-EDDF",
                  std::nullopt},
        LabelCase{"Atc137DotOnly", {.State = 137}, kAtc, false, true, std::nullopt, std::nullopt},
        LabelCase{"Atc138DotOnly", {.State = 138}, kAtc, false, true, std::nullopt, std::nullopt},
        LabelCase{"Route143DotOnly", {.State = 143}, kRoute, false, true, std::nullopt, std::nullopt},
        LabelCase{"Route144DotOnly", {.State = 144}, kRoute, false, true, std::nullopt, std::nullopt},
        LabelCase{"Id138NoAltitude", {.State = 138}, kId, false, true, "5000", std::nullopt},
        LabelCase{"OtherModeOnlyAltitude", {.State = 140}, kNoMode, false, true, std::nullopt, "5000"},
        LabelCase{"FlightLevel180", {.Altitude = 18000, .State = 140}, kAtc, false, true, "DLH123", "FL180"},
        LabelCase{"Below180", {.Altitude = 17999.9f, .State = 140}, kAtc, false, true, "DLH123", "17999"},
        LabelCase{
            "FlightLevelRounded", {.Altitude = 18050, .State = 140}, kAtc, false, true, "DLH123", "FL181"},
        LabelCase{
            "FlightLevel1000", {.Altitude = 100000, .State = 140}, kAtc, false, true, "DLH123", "FL1000"},
        LabelCase{"BelowSeaLevel", {.Altitude = -50.7f, .State = 140}, kAtc, false, true, "DLH123", "-50"},
        LabelCase{"Taxi136Hidden", {.State = 136}, kAtc, false, false, std::nullopt, std::nullopt},
        LabelCase{"Taxi145Hidden", {.State = 145}, kId, false, false, std::nullopt, std::nullopt},
        LabelCase{"Taxi136Shown", {.State = 136}, kAtc, true, true, std::nullopt, std::nullopt},
        LabelCase{"Taxi145ShownWithId", {.State = 145}, kId, true, true, "5000", std::nullopt},
        LabelCase{"State135Never", {.State = 135}, kId, true, false, std::nullopt, std::nullopt},
        LabelCase{"State146Never", {.State = 146}, kId, true, false, std::nullopt, std::nullopt}),
    CaseName());

// Which aircraft the altitude band and DEP/ARR filters let through.
struct FilterCase {
  // UpperLimit 0 sets no ceiling, as the NoLimits case shows with 99999 ft still drawn. Centre
  // false removes the controller's centre airport before polling.
  const char* Name;
  std::int32_t UpperLimit;
  std::int32_t LowerLimit;
  bool DepArr;
  bool Centre;
  float Altitude;
  const char* Departure;
  const char* Destination;
  bool Drawn;
};

void PrintTo(const FilterCase& c, std::ostream* out) {
  *out << c.Name;
}

class FilterTest : public DrawTest, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(FilterTest, DrawnOrNot) {
  // Drawn means both the dot at (500, 250) and at least one label pixel; hidden means neither.
  const FilterCase& c = GetParam();
  Put(0, {.Altitude = c.Altitude, .State = 140, .Departure = c.Departure, .Destination = c.Destination}, 500,
      250);
  ATC.SetUpperLimit(c.UpperLimit);
  ATC.SetLowerLimit(c.LowerLimit);
  ATC.SetDepArrFilter(c.DepArr);
  if (!c.Centre) ATC.SetAirport(nullptr);
  PollAndDraw();
  EXPECT_EQ(DotAt(500, 250), c.Drawn);
  EXPECT_EQ(CountColor(TrafficImage(), kLabelColor) > 0, c.Drawn);
}

// Both limits are inclusive: 10000 under a 10000 ceiling is drawn and 10001 is not, 18000 over an
// 18000 floor is drawn and 17999 is not. With DEP/ARR on, the departure or destination must equal
// the centre code exactly ("eddn" fails). Without a centre, that filter hides everything, while
// with the filter off the aircraft is still drawn.
INSTANTIATE_TEST_SUITE_P(
    Filters, FilterTest,
    ::testing::Values(
        FilterCase{"AtUpperLimit", 10000, 0, false, true, 10000, "EDDN", "EDDF", true},
        FilterCase{"AboveUpperLimit", 10000, 0, false, true, 10001, "EDDN", "EDDF", false},
        FilterCase{"AtLowerLimit", 0, 18000, false, true, 18000, "EDDN", "EDDF", true},
        FilterCase{"BelowLowerLimit", 0, 18000, false, true, 17999, "EDDN", "EDDF", false},
        FilterCase{"InsideBand", 18000, 10000, false, true, 12000, "EDDN", "EDDF", true},
        FilterCase{"NoLimits", 0, -5, false, true, 99999, "EDDN", "EDDF", true},
        FilterCase{"BelowSeaLevelUnderUpperLimit", 10000, 0, false, true, -50, "EDDN", "EDDF", true},
        FilterCase{"BelowSeaLevelUnderLowerLimit", 0, 1000, false, true, -50, "EDDN", "EDDF", false},
        FilterCase{"DepartsCentre", 0, 0, true, true, 5000, "EDDN", "EDDF", true},
        FilterCase{"ArrivesCentre", 0, 0, true, true, 5000, "EDDF", "EDDN", true},
        FilterCase{"NeitherCentre", 0, 0, true, true, 5000, "EDDF", "EDDM", false},
        FilterCase{"CodeComparedExactly", 0, 0, true, true, 5000, "eddn", "EDDM", false},
        FilterCase{"DepArrWithoutCentre", 0, 0, true, false, 5000, "EDDN", "EDDF", false},
        FilterCase{"NoFilterWithoutCentre", 0, 0, false, false, 5000, "EDDN", "EDDF", true}),
    CaseName());

// After the first poll, slot 0 is emptied and slot 1 moves 52 NM east of longitude 11.0, the
// distance divided by the nautical miles per degree of longitude at 49.5°. Three seconds later
// record 0 is gone and record 1 has TrackX -1, so neither is drawn.
TEST_F(DrawTest, GoneAndOutOfRangeAircraftDrawNothing) {
  Put(0, {.Id = -1, .State = 140}, 200, 100);
  Put(1, {.Id = -2, .State = 140}, 600, 300);
  Poll();
  // The second one leaves the range (52 NM east of the centre).
  TestAircraft far{
      .Id = -2, .Longitude = static_cast<float>(11.0 + 52.0 / NmPerDegreeLongitudeAt(49.5)), .State = 140};
  PutAircraft(Emulator, TTable::Ground, 1, far);
  PutAircraft(Emulator, TTable::Ground, 0, TestAircraft{.Id = 0});
  ATC.SetClock([] { return kTestEpoch + 3.0 / 86400.0; });
  PollAndDraw();
  ASSERT_TRUE(ATC.GetAircraftList()[0]->Gone);
  EXPECT_EQ(ATC.GetAircraftList()[1]->TrackX, -1);
  EXPECT_EQ(YellowAnywhere(), 0);
  EXPECT_EQ(CountColor(TrafficImage(), kLabelColor), 0);
}

TEST_F(DrawTest, TinyRangeKeepsThePreviousPoints) {
  Put(0, {.State = 140}, 200, 100);
  PollAndDraw();
  // The list holds records by pointer, so this reference still points to the same record after
  // later polls.
  const TAircraft& record = *ATC.GetAircraftList()[0];
  ASSERT_EQ(record.TrackX, 200);
  // At a range this small the new position is not taken as the screen point; the record keeps
  // (200, 100) from the previous draw.
  Screen.SetRange(1e-9);
  Put(0, {.State = 140}, 600, 300);
  PollAndDraw();
  EXPECT_EQ(record.TrackX, 200);
  EXPECT_EQ(record.TrackY, 100);
}

TEST_F(DrawTest, LabelFontSizeIsRestoredAndBoldStaysRemoved) {
  Put(0, {.State = 140}, 200, 100);
  PutOwn(600, 300, true);
  // The labels are drawn at 7 points and the own "*" in bold. Afterwards the image must be back at
  // size 10, but with bold off rather than restored.
  TrafficImage().SetFontSize(10);
  TrafficImage().SetFontBold(true);
  PollAndDraw();
  EXPECT_EQ(TrafficImage().GetFontSize(), 10);
  EXPECT_FALSE(TrafficImage().GetFontBold());
}

// The own aircraft: "*" bold, the callsign 12 and the altitude 24 pixels lower, in aqua, in the
// canvas's own font size; on the ground only with the Taxi filter.
struct OwnCase {
  // Drawn is false only for an own aircraft on the ground with the taxi filter off.
  const char* Name;
  bool OnGround;
  bool ShowTaxi;
  bool Drawn;
};

void PrintTo(const OwnCase& c, std::ostream* out) {
  *out << c.Name;
}

class OwnAircraftTest : public DrawTest, public ::testing::WithParamInterface<OwnCase> {};

TEST_P(OwnAircraftTest, MarkerOnlyWhereItBelongs) {
  const OwnCase& c = GetParam();
  // The state-136 aircraft at (200, 100) is taxiing traffic; its dot shows whether the same taxi
  // filter is applied.
  PutOwn(600, 300, c.OnGround);
  Put(0, {.State = 136}, 200, 100);
  ATC.SetShowTaxi(c.ShowTaxi);
  PollAndDraw();
  // The own screen point is worked out even when the marker is hidden.
  ASSERT_EQ(ATC.ScreenX, 600);
  ASSERT_EQ(ATC.ScreenY, 300);
  const int size = TrafficImage().GetFontSize();
  // The altitude line "3281" is PutOwn's 1000 m in feet, rounded. When the marker is not drawn,
  // the expected canvas is empty, so any cyan pixel fails.
  auto expected =
      c.Drawn ? Expected({{600, 300, "*", true}, {600, 312, "DLH 123"}, {600, 324, "3281"}}, size, kOwnColor)
              : Expected({}, size, kOwnColor);
  EXPECT_EQ(CountColor(TrafficImage(), kOwnColor) > 0, c.Drawn);
  EXPECT_EQ(Differences(*expected, kOwnColor, QRect(0, 0, kWidth, kHeight)), 0);
  // The taxiing traffic follows the same filter.
  EXPECT_EQ(DotAt(200, 100), c.ShowTaxi);
}

INSTANTIATE_TEST_SUITE_P(Own, OwnAircraftTest,
                         ::testing::Values(OwnCase{"Airborne", false, false, true},
                                           OwnCase{"AirborneWithTaxi", false, true, true},
                                           OwnCase{"GroundWithoutTaxi", true, false, false},
                                           OwnCase{"GroundWithTaxi", true, true, true}),
                         CaseName());

TEST_F(DrawTest, LaterAircraftAreDrawnOverEarlierOnes) {
  // State 137 in ATC mode draws only the dot, whose box at (300, 150) spans 298 to 301 by 148 to
  // 151.
  Put(0, {.Id = -1, .State = 137}, 300, 150);
  // Its first label line runs over the first aircraft's dot.
  Put(1, {.Id = -2, .ATCId = "TOP", .State = 140}, 297, 140);
  PollAndDraw();
  auto expected = Expected({{297, 148, "TOP"}, {297, 160, "5000"}}, 7, kLabelColor);
  // Checks that "TOP" really covers part of the first dot's box; only then does a zero difference
  // prove that green was drawn over yellow, that is, after it.
  ASSERT_GT(CountColor(*expected, kLabelColor, QRect(298, 148, 4, 4)), 0);
  EXPECT_EQ(Differences(*expected, kLabelColor, QRect(0, 0, kWidth, kHeight)), 0)
      << Picture(TrafficImage(), QRect(294, 144, 24, 14), kLabelColor);
}

TEST_F(DrawTest, WithoutScreenOrCanvasNothingIsDrawnButTheOwnPointIsKept) {
  PutOwn(600, 300, false);
  Poll();
  // With no screen nothing is drawn and the own point stays at -1.
  ATC.Draw(nullptr);
  EXPECT_EQ(ATC.ScreenX, -1);
  TRadarScreen frameless;
  frameless.SetAirport(&Airport);
  ATC.Draw(&frameless);  // 200 x 200 without a frame, no canvas
  // With a screen but no canvas, the own point is still worked out even though nothing can be
  // drawn.
  EXPECT_GT(ATC.ScreenX, 0);
}

// --- Display options ---------------------------------------------------------------------------

constexpr TColor kTrailColor = RGBColor(150, 150, 0);

// State kLinedUp normally gets no label. Turning on LabelAllAircraft and redrawing without a poll
// shows the callsign at +8 and the altitude at +20, checked only in a box around the aircraft.
TEST_F(DrawTest, LabelForEveryAircraftLabelsAllStates) {
  Put(0, {.Id = -1, .State = trafficstate::kLinedUp}, 200, 100);
  PollAndDraw();
  EXPECT_EQ(CountColor(TrafficImage(), kLabelColor), 0) << "the classic rule: no label when lined up";
  Settings.LabelAllAircraft = true;
  DrawOnBlack();
  const auto expected = Expected({{200, 108, "DLH123"}, {200, 120, "5000"}}, 7, kLabelColor);
  EXPECT_EQ(Differences(*expected, kLabelColor, QRect(190, 104, 120, 40)), 0);
}

TEST_F(DrawTest, TrailDotsAndSpeedVectorFollowTheLastPositions) {
  double now = kTestEpoch;
  // The clock lambda captures `now` by reference, so each step below moves the clock forward by
  // one second, written as 1/86400 of a day.
  ATC.SetClock([&now] { return now; });
  // Two pixels east per second.
  for (int step = 0; step < 4; ++step) {
    // Positions 100, 102, 104 and 106 on row 300, one second apart.
    Put(0, {.Id = -1, .State = 140}, 100 + 2 * step, 300);
    Poll();
    now += 1.0 / 86400.0;
  }
  DrawOnBlack();
  // With both options off, there is no trail colour anywhere and no yellow in the strip from x =
  // 120 to 319 east of the aircraft.
  EXPECT_EQ(CountColor(TrafficImage(), kTrailColor), 0) << "off: no trail";
  EXPECT_EQ(CountColor(TrafficImage(), kDotColor, QRect(120, 295, 200, 10)), 0) << "off: no vector";

  Settings.ShowTrails = true;
  Settings.ShowSpeedVectors = true;
  DrawOnBlack();
  // The three earlier positions as small dots; the present one is the yellow dot.
  EXPECT_GT(CountColor(TrafficImage(), kTrailColor, QRect(99, 299, 2, 2)), 0);
  EXPECT_GT(CountColor(TrafficImage(), kTrailColor, QRect(101, 299, 2, 2)), 0);
  // In a minute the aircraft is 120 pixels further east: the vector ends there.
  EXPECT_GT(CountColor(TrafficImage(), kDotColor, QRect(200, 299, 1, 3)), 0);
  EXPECT_GT(CountColor(TrafficImage(), kDotColor, QRect(224, 299, 3, 3)), 0);
  EXPECT_EQ(CountColor(TrafficImage(), kDotColor, QRect(232, 290, 100, 20)), 0) << "not beyond the minute";
}

TEST_F(DrawTest, ExtendedCentrelineOnlyForTheRunwayInUse) {
  // The centreline is drawn in the runway object colour, red, which nothing else in this test
  // uses.
  Settings.Runway.ObjectColor = kRed;
  Settings.ShowRunways = true;
  auto runway = std::make_unique<TRunway>();
  runway->Name = "27";
  runway->Direction = 270;
  PlaceAtPixel(*runway, 300, 300);
  Airport.Runways.push_back(std::move(runway));
  // This aircraft uses runway 9, so runway 27 is not in use and nothing red may appear.
  Put(0, {.Id = -1, .State = 140, .Destination = "EDDF", .RunwayNumber = 9}, 100, 100);
  PollAndDraw();
  EXPECT_EQ(CountColor(TrafficImage(), kRed), 0) << "runway 27 is not in use";

  Put(0, {.Id = -1, .State = 140, .RunwayNumber = 27}, 100, 100);
  PollAndDraw();
  // 10 NM east of the threshold (80 pixels), with a tick at every nautical mile.
  EXPECT_GT(CountColor(TrafficImage(), kRed, QRect(340, 300, 1, 1)), 0);
  EXPECT_GT(CountColor(TrafficImage(), kRed, QRect(378, 300, 1, 1)), 0);
  EXPECT_EQ(CountColor(TrafficImage(), kRed, QRect(384, 290, 20, 20)), 0);
  EXPECT_GT(CountColor(TrafficImage(), kRed, QRect(308, 297, 1, 1)), 0) << "the tick at 1 NM";
  EXPECT_EQ(CountColor(TrafficImage(), kRed, QRect(304, 297, 1, 1)), 0) << "no tick between";
  EXPECT_EQ(CountColor(TrafficImage(), kRed, QRect(200, 250, 99, 100)), 0) << "nothing on the runway side";
  Settings.ShowRunways = false;
  DrawOnBlack();
  EXPECT_EQ(CountColor(TrafficImage(), kRed), 0);
}

TEST_F(DrawTest, SelectionRingUntilTheAircraftIsGone) {
  // Ids -7 and -8 give keys 7 and 8, which AircraftAt returns for points a few pixels from each
  // dot.
  Put(0, {.Id = -7, .State = 140}, 200, 100);
  Put(1, {.Id = -8, .State = 140}, 300, 100);
  PollAndDraw();
  EXPECT_EQ(ATC.AircraftAt(203, 98), 7);
  EXPECT_EQ(ATC.AircraftAt(296, 104), 8);
  EXPECT_EQ(ATC.AircraftAt(250, 100), 0) << "too far from both dots";
  ATC.SetSelectedKey(7);
  DrawOnBlack();
  // More than 10 white pixels must lie in the 17 by 17 box from 192 to 208 around the selected
  // dot, and none around the other one.
  EXPECT_GT(CountColor(TrafficImage(), kWhiteColor, QRect(192, 92, 17, 17)), 10);
  EXPECT_EQ(CountColor(TrafficImage(), kWhiteColor, QRect(292, 92, 17, 17)), 0);
  // Emptying slot 0 and moving the clock three seconds on makes key 7 gone, which also clears the
  // selection.
  PutAircraft(Emulator, TTable::Ground, 0, TestAircraft{.Id = 0});
  ATC.SetClock([] { return kTestEpoch + 3.0 / 86400.0; });
  PollAndDraw();
  EXPECT_EQ(ATC.GetSelectedKey(), 0) << "the selection goes with its aircraft";
  EXPECT_EQ(CountColor(TrafficImage(), kWhiteColor), 0);
}

TEST_F(DrawTest, ClosedRunwayIsNotedBesideTheAirport) {
  // With no runway closed, nothing is red; after reopening, nothing is red again.
  PollAndDraw();
  EXPECT_EQ(CountColor(TrafficImage(), kRed), 0);
  ATC.CloseRunway(10, "");
  DrawOnBlack();
  // Right of the airport at the centre (400, 200), above its code.
  EXPECT_GT(CountColor(TrafficImage(), kRed, QRect(410, 186, 90, 14)), 20);
  EXPECT_EQ(CountColor(TrafficImage(), kRed, QRect(0, 0, 400, kHeight)), 0);
  ATC.ReopenRunway();
  DrawOnBlack();
  EXPECT_EQ(CountColor(TrafficImage(), kRed), 0);
}

TEST_F(DrawTest, LabelPlacementSeparatesLabelsAndKeepsALeaderLine) {
  // The two dots are 2 pixels apart horizontally and 10 vertically, so in their usual places the
  // labels overlap once, and placement must clear that overlap.
  Put(0, {.Id = -1, .ATCId = "DLH1", .State = 140}, 200, 100);
  Put(1, {.Id = -2, .ATCId = "DLH2", .State = 140}, 202, 110);
  Settings.PlaceLabels = true;
  PollAndDraw();
  EXPECT_EQ(ATC.GetUsualOverlaps(), 1);
  EXPECT_EQ(ATC.GetPlacedOverlaps(), 0);
  const auto& list = ATC.GetAircraftList();
  EXPECT_FALSE(list[0]->LabelMoved && list[1]->LabelMoved) << "one of them keeps its usual place";
  // The second aircraft's offset is saved so that the next poll can be checked to keep the same
  // placement instead of moving again.
  const int dx = list[1]->LabelDx;
  const int dy = list[1]->LabelDy;
  PollAndDraw();
  EXPECT_EQ(list[1]->LabelDx, dx) << "stable from one poll to the next";
  EXPECT_EQ(list[1]->LabelDy, dy);
}

}  // namespace
}  // namespace corvandel::test
