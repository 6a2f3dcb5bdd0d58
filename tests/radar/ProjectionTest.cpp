#include "radar/TFSObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace corvandel {
namespace {

constexpr double kCenterLatitude = 49.5;
constexpr double kCenterLongitude = 11.0;

// A point so many nautical miles east and north of the centre.
struct TOffset {
  double EastNm;
  double NorthNm;
};

struct TProjectionCase {
  const char* Name;
  std::int32_t Width;
  std::int32_t Height;
  double RangeNm;
  bool Clip;
  TOffset Offset;
  std::int32_t X;
  std::int32_t Y;
};

class Projection : public ::testing::TestWithParam<TProjectionCase> {};

TEST_P(Projection, LandsOnThePixel) {
  const TProjectionCase& c = GetParam();
  std::int32_t x = 0;
  std::int32_t y = 0;
  TFSObject::ProjectToScreen(kCenterLatitude + c.Offset.NorthNm / kNmPerDegreeLatitude,
                             kCenterLongitude + c.Offset.EastNm / NmPerDegreeLongitudeAt(kCenterLatitude), kCenterLatitude,
                             kCenterLongitude, c.Width, c.Height, c.RangeNm, c.Clip, x, y);
  EXPECT_EQ(x, c.X) << c.Name;
  EXPECT_EQ(y, c.Y) << c.Name;
}

// 800 x 400 at 50 NM: 8 pixels per nautical mile both ways, 50 NM to the left and right edges and
// 25 NM to the top and bottom ones.
INSTANTIATE_TEST_SUITE_P(
    Table, Projection,
    ::testing::Values(TProjectionCase{"centre", 800, 400, 50, true, {0, 0}, 400, 200},
                      TProjectionCase{"centre of an odd width", 799, 400, 50, true, {0, 0}, 400, 200},
                      TProjectionCase{"centre of an odd height", 800, 401, 50, true, {0, 0}, 400, 200},
                      TProjectionCase{"10.05 NM east", 800, 400, 50, true, {10.05, 0}, 480, 200},
                      TProjectionCase{"10.05 NM west", 800, 400, 50, true, {-10.05, 0}, 319, 200},
                      TProjectionCase{"10.05 NM north", 800, 400, 50, true, {0, 10.05}, 400, 119},
                      TProjectionCase{"10.05 NM south", 800, 400, 50, true, {0, -10.05}, 400, 280},
                      TProjectionCase{
                          "50.9 NM east truncates to 50", 800, 400, 50, true, {50.9, 0}, 807, 200},
                      TProjectionCase{"51 NM east is clipped", 800, 400, 50, true, {51, 0}, -1, -1},
                      TProjectionCase{"51 NM west is clipped", 800, 400, 50, true, {-51, 0}, -1, -1},
                      TProjectionCase{"25.3 NM north is drawn", 800, 400, 50, true, {0, 25.3}, 400, -2},
                      TProjectionCase{"26 NM north is clipped", 800, 400, 50, true, {0, 26}, -1, -1},
                      TProjectionCase{"51.05 NM east unclipped", 800, 400, 50, false, {51.05, 0}, 808, 200},
                      TProjectionCase{"range 0 is drawn as 50", 800, 400, 0, true, {10.05, 10.05}, 480, 119},
                      TProjectionCase{"range 0 clips as 50", 800, 400, 0, true, {51, 0}, -1, -1},
                      TProjectionCase{"range 25 doubles the scale", 800, 400, 25, true, {10.05, 0}, 560, 200},
                      // Taller than wide: the range reaches the top and bottom edges.
                      TProjectionCase{"tall: 10.05 NM north", 400, 800, 50, true, {0, 10.05}, 200, 319},
                      TProjectionCase{"tall: 26.5 NM east is clipped", 400, 800, 50, true, {26.5, 0}, -1, -1},
                      TProjectionCase{"tall: 49.05 NM south", 400, 800, 50, true, {0, -49.05}, 200, 792},
                      TProjectionCase{"empty area", 0, 400, 50, true, {0, 0}, -1, -1},
                      TProjectionCase{"empty area unclipped", 800, 0, 50, false, {0, 0}, -1, -1}),
    [](const ::testing::TestParamInfo<TProjectionCase>& param) {
      return "Case" + std::to_string(param.index);
    });

// A degree of longitude is as long as the centre's latitude makes it: the picture is not stretched
// east-west.
TEST(Projection, LongitudeIsScaledToTheCentreLatitude) {
  EXPECT_DOUBLE_EQ(NmPerDegreeLongitudeAt(0.0), kNmPerDegreeLongitude);
  EXPECT_NEAR(NmPerDegreeLongitudeAt(60.0), kNmPerDegreeLongitude / 2, 1e-9);
  EXPECT_NEAR(NmPerDegreeLongitudeAt(-60.0), kNmPerDegreeLongitude / 2, 1e-9);
  EXPECT_NEAR(NmPerDegreeLongitudeAt(49.5), 39.03, 0.001);
  EXPECT_GT(NmPerDegreeLongitudeAt(90.0), 0.0);

  std::int32_t x = 0;
  std::int32_t y = 0;
  // Half a degree east at 49.5 N is 19.5 NM, 156 pixels at 8 pixels per nautical mile (not 240).
  TFSObject::ProjectToScreen(49.5, 11.5, 49.5, 11.0, 800, 400, 50, true, x, y);
  EXPECT_EQ(x, 400 + 156);
  EXPECT_EQ(y, 200);
  // The same half degree at 60 N is 15 NM.
  TFSObject::ProjectToScreen(60.0, 11.5, 60.0, 11.0, 800, 400, 50, true, x, y);
  EXPECT_EQ(x, 400 + 120);
  // The centre's latitude decides the scale, not the object's: 1 degree east at 49.5 N is 39.03 NM,
  // inside the 50 NM range, where the unscaled 60.1 NM was clipped.
  TFSObject::ProjectToScreen(49.6, 12.0, 49.5, 11.0, 800, 400, 50, true, x, y);
  EXPECT_EQ(x, 400 + 312);
  // The pole keeps finite numbers.
  TFSObject::ProjectToScreen(90.0, 12.0, 90.0, 11.0, 800, 400, 50, true, x, y);
  EXPECT_EQ(x, 400);
}

TEST(Projection, FarPointsWithoutClippingStayWithinSafePixelNumbers) {
  std::int32_t x = 0;
  std::int32_t y = 0;
  TFSObject::ProjectToScreen(89, 179, -1, -179, 1920, 1080, 0.001, false, x, y);
  EXPECT_GT(x, 1'000'000'000);
  EXPECT_LT(y, -1'000'000'000);
  EXPECT_LT(x, INT32_MAX - 1'000'000);
}

TEST(SimulatorPosition, ConvertsTheFixedPointHalves) {
  const double unitLatitude = 90.0 / 10001750.0;
  EXPECT_DOUBLE_EQ(TFSObject::LatitudeFromSim(49, 0x80000000u), 49.5 * unitLatitude);
  // Zero and negative high halves take the fraction away.
  EXPECT_DOUBLE_EQ(TFSObject::LatitudeFromSim(-1, 0x80000000u), -1.5 * unitLatitude);
  EXPECT_DOUBLE_EQ(TFSObject::LatitudeFromSim(0, 0x80000000u), -0.5 * unitLatitude);
  EXPECT_DOUBLE_EQ(TFSObject::LatitudeFromSim(0, 0), 0.0);
  // 49.5 degrees north as the simulator encodes it.
  EXPECT_NEAR(TFSObject::LatitudeFromSim(5500962, 0), 49.5, 1e-4);

  EXPECT_DOUBLE_EQ(TFSObject::LongitudeFromSim(1 << 30, 0), 90.0);
  EXPECT_DOUBLE_EQ(TFSObject::LongitudeFromSim(-(1 << 30), 0), -90.0);
  EXPECT_DOUBLE_EQ(TFSObject::LongitudeFromSim(1, 0x80000000u), 1.5 * 360.0 / 4294967296.0);

  EXPECT_DOUBLE_EQ(TFSObject::AltitudeFromSim(1234, 0xFFFFFFFFu), 1234.0);
  EXPECT_DOUBLE_EQ(TFSObject::AltitudeFromSim(-20, 7), -20.0);
}

}  // namespace
}  // namespace corvandel
