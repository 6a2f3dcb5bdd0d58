// The wire format on its own: the byte positions of a traffic entry and supplement pinned to the
// simulator's layout, value round trips over edge cases (positions, altitudes, texts of exactly the
// field's length, COM frequencies at the band's edges), the state classifications and the
// designator codes.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "simlink/FSOffsets.h"
#include "simlink/TrafficEntry.h"
#include "simlink/TrafficState.h"
#include "simlink/TrafficSupplement.h"
#include "simlink/WireBytes.h"
#include "simlink/WireFormat.h"

namespace corvandel {
namespace {

using ::testing::ElementsAreArray;

// Names each parameterised instance after its case's Name field, so every Name in a suite must be
// unique and made only of letters, digits and underscores, as googletest requires.
struct CaseName {
  template <typename T>
  std::string operator()(const ::testing::TestParamInfo<T>& info) const {
    return info.param.Name;
  }
};

// --- Traffic entry and supplement ----------------------------------------------------------------

TEST(TrafficRecordBytes, EncodeToTheSimulatorsLayout) {
  // Pins the 40-byte entry: id at 0, latitude, longitude and altitude as floats at 4, 8 and 12,
  // the heading at 16, four zero bytes, the identification in 15 bytes from 22, the state at 37
  // and COM1 at 38, all little-endian.
  TTrafficEntryData entry;
  entry.Id = -5000;            // 0xFFFFEC78
  entry.LatitudeDeg = 1.0f;    // 0x3F800000
  entry.LongitudeDeg = -2.0f;  // 0xC0000000
  entry.AltitudeFt = 0.5f;     // 0x3F000000
  entry.Heading = 0xBEEF;
  entry.ATCId = "DLH4TK";
  entry.State = trafficstate::kCruise;
  entry.COM1 = 0x1825;
  const std::vector<std::uint8_t> expectedEntry = {
      0x78, 0xEC, 0xFF, 0xFF, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00,
      0x00, 0x3F, 0xEF, 0xBE, 0x00, 0x00, 0x00, 0x00, 'D',  'L',  'H',  '4',  'T',  'K',
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 140,  0x25, 0x18};
  EXPECT_THAT(entry.Encode().Bytes, ElementsAreArray(expectedEntry));

  // The 20-byte supplement has eight zero bytes, then two four-byte station codes at 8 and 12, the
  // runway number at 16, the designator at 17 and two zero bytes.
  TTrafficSupplementData supplement{"EDDN", "LOW", 25, wire::kDesignatorLeft};
  const std::vector<std::uint8_t> expectedSupplement = {0,   0,   0,   0,   0,   0, 0,  0, 'E', 'D',
                                                        'D', 'N', 'L', 'O', 'W', 0, 25, 1, 0,   0};
  EXPECT_THAT(supplement.Encode().Bytes, ElementsAreArray(expectedSupplement));
}

struct EntryCase {
  const char* Name;
  TTrafficEntryData Sent;
  std::string ReadATCId;  // what the reader finds of the identification
};

class TrafficEntryRoundTrip : public ::testing::TestWithParam<EntryCase> {};

TEST_P(TrafficEntryRoundTrip, ReadsBackWhatWasListed) {
  const EntryCase& c = GetParam();
  const TrafficEntry raw = c.Sent.Encode();
  // The field's last byte must always be zero, so at most 14 characters survive; a 17-character
  // identification is cut to 14.
  EXPECT_EQ(raw.Bytes[fsoffset::kEntryAtcId + fsoffset::kEntryAtcIdSize - 1], 0)
      << "the identification ends inside its field";
  TTrafficEntryData expected = c.Sent;
  expected.ATCId = c.ReadATCId;
  // Only the identification may differ from what was sent: positions, altitude, heading, state and
  // COM1 come back exactly.
  EXPECT_EQ(TTrafficEntryData::Decode(raw), expected);
  // Encoding what was read gives the same bytes again.
  EXPECT_EQ(TTrafficEntryData::Decode(raw).Encode().Bytes, raw.Bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TrafficEntryRoundTrip,
    ::testing::Values(
        EntryCase{"Ordinary", {-5000, 49.5f, 11.0f, 5000.0f, 0x4000, "DLH123", 140, 0x1825}, "DLH123"},
        EntryCase{"SouthWest", {-1, -33.95f, -70.8125f, 3500.0f, 0xFFFF, "LAN800", 142, 0x1947}, "LAN800"},
        EntryCase{"Antimeridian", {-2, -16.5f, 180.0f, 120.0f, 0, "FJI911", 137, 0x1800}, "FJI911"},
        EntryCase{"AntimeridianWest", {-3, 64.8f, -179.99999f, 0.0f, 0, "A", 145, 0x3699}, "A"},
        EntryCase{"BelowSeaLevel", {-4, 31.5f, 35.4f, -1365.0f, 0x8000, "4XABC", 144, 0x2175}, "4XABC"},
        EntryCase{
            "LongestIdentification",
            {std::numeric_limits<std::int32_t>::min(), 0.0f, 0.0f, 45000.0f, 1, "ABCDEFGHIJKLMN", 129, 0},
            "ABCDEFGHIJKLMN"},
        EntryCase{"IdentificationCut",
                  {std::numeric_limits<std::int32_t>::max(), 90.0f, 0.0f, 0.0f, 2, "ABCDEFGHIJKLMNOPQ", 255,
                   0xFFFF},
                  "ABCDEFGHIJKLMN"},
        EntryCase{"NoIdentification", {-7, -90.0f, -180.0f, 1e9f, 3, "", 0, 0x9999}, ""}),
    CaseName{});

struct SupplementCase {
  const char* Name;
  TTrafficSupplementData Sent;
  TTrafficSupplementData Read;
};

class TrafficSupplementRoundTrip : public ::testing::TestWithParam<SupplementCase> {};

TEST_P(TrafficSupplementRoundTrip, ReadsBackWhatWasListed) {
  const SupplementCase& c = GetParam();
  // Codes longer than four characters are cut to four, and shorter or empty ones come back as they
  // were sent.
  EXPECT_EQ(TTrafficSupplementData::Decode(c.Sent.Encode()), c.Read);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TrafficSupplementRoundTrip,
    ::testing::Values(SupplementCase{"FourLetterCodes", {"EDDN", "EDDF", 28, 0}, {"EDDN", "EDDF", 28, 0}},
                      SupplementCase{"ShortCodes", {"K1G", "", 7, 3}, {"K1G", "", 7, 3}},
                      SupplementCase{"LongCodesCut", {"EDDNX", "LOWWY", 36, 2}, {"EDDN", "LOWW", 36, 2}},
                      SupplementCase{"NoRunway", {"EGLL", "KJFK", 0, 0}, {"EGLL", "KJFK", 0, 0}}),
    CaseName{});

// --- Own aircraft position -------------------------------------------------------------------------

struct PositionCase {
  const char* Name;
  double LatitudeDeg;
  double LongitudeDeg;
  double AltitudeM;
};

class PositionRoundTrip : public ::testing::TestWithParam<PositionCase> {};

// The simulator's halves read back through the console's conversions.
TEST_P(PositionRoundTrip, HalvesReadBackThroughTheConsolesConversions) {
  const PositionCase& c = GetParam();
  const wire::TSplit64 latitude = wire::EncodeLatitude(c.LatitudeDeg);
  const wire::TSplit64 longitude = wire::EncodeLongitude(c.LongitudeDeg);
  // Latitude must come back within 1e-7 degrees.
  EXPECT_NEAR(wire::DecodeLatitude(latitude), c.LatitudeDeg, 1e-7);
  // 180 east and 180 west are one meridian.
  const double difference = std::remainder(wire::DecodeLongitude(longitude) - c.LongitudeDeg, 360.0);
  EXPECT_NEAR(difference, 0.0, 1e-7);
  EXPECT_GE(wire::DecodeLongitude(longitude), -180.0);
  EXPECT_LT(wire::DecodeLongitude(longitude), 180.0);
  // Worked examples: 318.5 m gives 318, -430.5 m gives -430, and -0.4 m gives -0.0, which compares
  // equal to 0.
  EXPECT_EQ(wire::DecodeAltitude(wire::EncodeAltitude(c.AltitudeM)), std::trunc(c.AltitudeM))
      << "whole metres in the high half";
  // A zero high half already decodes as negative (see PositionHalves), so a southern latitude must
  // never produce a positive high half.
  if (c.LatitudeDeg < 0.0) {
    EXPECT_LE(latitude.High, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, PositionRoundTrip,
                         ::testing::Values(PositionCase{"Nuremberg", 49.49867, 11.0775, 318.5},
                                           PositionCase{"SouthWest", -33.95, -70.8125, 474.0},
                                           PositionCase{"Equator", 0.0, 0.0, 0.0},
                                           PositionCase{"JustSouth", -0.0000001, -0.0000001, -0.4},
                                           PositionCase{"NearPole", 89.9, 179.999, 2800.0},
                                           PositionCase{"SouthPole", -90.0, -180.0, 2835.0},
                                           PositionCase{"AntimeridianEast", -16.5, 180.0, 10.0},
                                           PositionCase{"AntimeridianWrapped", 52.0, 190.0, 10.0},
                                           PositionCase{"DeadSea", 31.5, 35.4, -430.5}),
                         CaseName{});

TEST(PositionHalves, DecodeAsTheSimulatorDefinesThem) {
  // Degrees per unit of the latitude high half.
  const double unit = 90.0 / 10001750.0;
  // The low half adds a fraction: a high half of 49 with half a unit decodes to 49.5 units, while
  // -1 gives -1.5 and 0 gives -0.5.
  EXPECT_DOUBLE_EQ(wire::DecodeLatitude({0x80000000u, 49}), 49.5 * unit);
  EXPECT_DOUBLE_EQ(wire::DecodeLatitude({0x80000000u, -1}), -1.5 * unit);
  EXPECT_DOUBLE_EQ(wire::DecodeLatitude({0x80000000u, 0}), -0.5 * unit);
  // 1 << 30 is a quarter of 2^32 and decodes to 90 degrees, so the 32-bit longitude high half
  // spans the whole circle.
  EXPECT_DOUBLE_EQ(wire::DecodeLongitude({0, 1 << 30}), 90.0);
  // For altitude the low half is ignored and the high half is whole metres.
  EXPECT_DOUBLE_EQ(wire::DecodeAltitude({0xFFFFFFFFu, -12}), -12.0);
  EXPECT_EQ(wire::EncodeLongitude(-180.0), (wire::TSplit64{0, std::numeric_limits<std::int32_t>::min()}));
  // A NaN latitude encodes to two zero halves.
  EXPECT_EQ(wire::EncodeLatitude(std::nan("")), wire::TSplit64{});
}

// --- Headings, time ------------------------------------------------------------------------------

TEST(Headings, TurnIntoSixteenBitAnglesAndBack) {
  // A full circle is 65536 units: 90 degrees is 16384, and -90 wraps to 49152.
  EXPECT_EQ(wire::EncodeHeading(0.0), 0);
  EXPECT_EQ(wire::EncodeHeading(90.0), 16384);
  EXPECT_EQ(wire::EncodeHeading(-90.0), 49152);
  // 359.999 degrees is 65535.8 units, which rounds to 65536 and wraps to 0.
  EXPECT_EQ(wire::EncodeHeading(359.999), 0) << "rounds to a full circle";
  EXPECT_EQ(wire::EncodeHeading(720.0 + 180.0), 32768);
  // A non-finite heading encodes as 0.
  EXPECT_EQ(wire::EncodeHeading(std::numeric_limits<double>::infinity()), 0);
  EXPECT_DOUBLE_EQ(wire::DecodeHeading(32768), 180.0);
}

TEST(TimeOfDay, ThreeBytesOfTheDay) {
  // Seconds of the day are taken modulo 86400: 86461 gives 0:01:01, and -1 gives 23:59:59.
  EXPECT_EQ(wire::EncodeTimeOfDay(14 * 3600 + 5 * 60 + 30), (wire::TTimeOfDay{14, 5, 30}));
  EXPECT_EQ(wire::EncodeTimeOfDay(86399), (wire::TTimeOfDay{23, 59, 59}));
  EXPECT_EQ(wire::EncodeTimeOfDay(86400 + 61), (wire::TTimeOfDay{0, 1, 1}));
  EXPECT_EQ(wire::EncodeTimeOfDay(-1), (wire::TTimeOfDay{23, 59, 59}));
  // Decoding yields the fraction of the day, so noon is 0.5.
  EXPECT_DOUBLE_EQ(wire::DecodeTimeOfDay({12, 0, 0}), 0.5);
  EXPECT_DOUBLE_EQ(wire::DecodeTimeOfDay({23, 59, 59}), 86399.0 / 86400.0);
}

// --- COM1 ------------------------------------------------------------------------------------------

struct ComCase {
  const char* Name;
  const char* Text;
  bool Valid;
  std::uint16_t Bcd;
  const char* Formatted;
  const char* Digits;
};

class Com1Text : public ::testing::TestWithParam<ComCase> {};

TEST_P(Com1Text, ParsesFormatsAndMatchesTheConsolesDigits) {
  const ComCase& c = GetParam();
  // The 0xBEEF sentinel shows whether a failed parse touched the output.
  std::uint16_t bcd = 0xBEEF;
  ASSERT_EQ(wire::ParseCom1(c.Text, bcd), c.Valid);
  if (!c.Valid) {
    EXPECT_EQ(bcd, 0xBEEF) << "nothing changed";
    return;
  }
  // The BCD holds the four digits after the leading 1: 118.25 becomes 0x1825, and any third
  // decimal is dropped, so 121.755 becomes 0x2175.
  EXPECT_EQ(bcd, c.Bcd);
  EXPECT_EQ(wire::FormatCom1(bcd), c.Formatted);
  EXPECT_EQ(wire::Com1Digits(bcd), c.Digits);
  EXPECT_EQ(wire::EncodeCom1MHz(wire::DecodeCom1MHz(bcd)), bcd);
  // Parsing the text and converting it as a number in MHz must agree.
  EXPECT_EQ(wire::EncodeCom1MHz(std::stod(c.Text)), bcd) << "from a frequency in MHz";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Com1Text,
    ::testing::Values(ComCase{"Ordinary", "118.25", true, 0x1825, "118.25", "11825"},
                      ComCase{"LowestInBand", "118.000", true, 0x1800, "118.00", "11800"},
                      ComCase{"HighestInBand", "136.999", true, 0x3699, "136.99", "13699"},
                      ComCase{"ThirdDecimalDropped", "121.755", true, 0x2175, "121.75", "12175"},
                      ComCase{"WholeMegahertz", "120", true, 0x2000, "120.00", "12000"},
                      ComCase{"OneDecimal", "119.1", true, 0x1910, "119.10", "11910"},
                      ComCase{"BelowBand", "117.99", false, 0, "", ""},
                      ComCase{"AboveBand", "137.00", false, 0, "", ""},
                      ComCase{"PointWithoutDecimals", "118.", false, 0, "", ""},
                      ComCase{"Comma", "118,25", false, 0, "", ""},
                      ComCase{"FourDecimals", "118.2555", false, 0, "", ""},
                      ComCase{"Empty", "", false, 0, "", ""}),
    CaseName{});

TEST(Com1Megahertz, OutsideTheBandIsRefused) {
  // 117.995 is refused rather than rounded up into the band.
  EXPECT_EQ(wire::EncodeCom1MHz(117.995), std::nullopt);
  EXPECT_EQ(wire::EncodeCom1MHz(137.0), std::nullopt);
  EXPECT_EQ(wire::EncodeCom1MHz(std::nan("")), std::nullopt);
  // The third decimal is truncated: 121.725 becomes 0x2172.
  EXPECT_EQ(wire::EncodeCom1MHz(121.725), 0x2172);
  // The nibbles are printed as hex digits after a leading 1, without checking that they are
  // decimal.
  EXPECT_EQ(wire::Com1Digits(0xFFFF), "1FFFF");
}

// --- Designators and states ------------------------------------------------------------------------

TEST(RunwayDesignators, CodesAndTexts) {
  std::uint8_t code = 99;
  for (const auto& [text, expected] :
       std::vector<std::pair<std::string, std::uint8_t>>{{"", 0}, {"L", 1}, {"R", 2}, {"C", 3}}) {
    // "", L, R and C map to 0 through 3, and each code turns back into its letter.
    ASSERT_TRUE(wire::ParseDesignator(text, code)) << text;
    EXPECT_EQ(code, expected);
    EXPECT_EQ(wire::DesignatorText(code), text);
  }
  code = 2;
  // Lowercase and multi-letter texts are refused, and the previous code is left unchanged.
  EXPECT_FALSE(wire::ParseDesignator("l", code));
  EXPECT_FALSE(wire::ParseDesignator("LR", code));
  EXPECT_EQ(code, 2) << "kept";
  EXPECT_EQ(wire::RunwayText(25, 1), "25L");
  EXPECT_EQ(wire::RunwayText(7, 0), "7");
  // Only codes 1 to 3 add a letter.
  EXPECT_EQ(wire::RunwayText(9, 7), "9") << "a code that names no side adds nothing";
}

TEST(RunwayDesignators, RunwayEndNamesOfTheAirportFile) {
  struct TCase {
    const char* Name;
    bool Valid;
    std::uint8_t Number;
    std::uint8_t Designator;
  };
  // Valid names have one or two digits in 1..36 and at most one L, R or C; "00", "37", "123",
  // "07X" and a letter alone all fail.
  for (const TCase& c : {TCase{"10", true, 10, 0}, TCase{"07L", true, 7, 1}, TCase{"25R", true, 25, 2},
                         TCase{"36C", true, 36, 3}, TCase{"9", true, 9, 0}, TCase{"", false, 0, 0},
                         TCase{"00", false, 0, 0}, TCase{"37", false, 0, 0}, TCase{"07X", false, 0, 0},
                         TCase{"L", false, 0, 0}, TCase{"123", false, 0, 0}}) {
    std::uint8_t number = 99;
    std::uint8_t designator = 99;
    EXPECT_EQ(wire::ParseRunwayName(c.Name, number, designator), c.Valid) << c.Name;
    // On failure both outputs keep their 99 sentinels.
    EXPECT_EQ(number, c.Valid ? c.Number : 99) << c.Name;
    EXPECT_EQ(designator, c.Valid ? c.Designator : 99) << c.Name;
  }
}

TEST(TrafficStates, ClassificationsTheProgramUses) {
  // Checks every one of the 256 codes against plain ranges: before taxi-out is below 136, taxiing
  // is exactly 136 or 145, always drawn is 137 to 144, on scope is 136 to 145, and altitude shown
  // is 139 to 142.
  for (int code = 0; code < 256; ++code) {
    const auto state = static_cast<std::uint8_t>(code);
    SCOPED_TRACE(code);
    EXPECT_EQ(trafficstate::BeforeTaxiOut(state), code < 136);
    EXPECT_EQ(trafficstate::IsTaxiing(state), code == 136 || code == 145);
    EXPECT_EQ(trafficstate::IsAlwaysDrawn(state), code >= 137 && code <= 144);
    EXPECT_EQ(trafficstate::IsOnScope(state), code >= 136 && code <= 145);
    EXPECT_EQ(trafficstate::ShowsAltitude(state), code >= 139 && code <= 142);
  }
  for (std::uint8_t state = trafficstate::kParked; state <= trafficstate::kTaxiIn; ++state) {
    // Ground states are those up to the take-off roll, plus the landing roll and taxi-in; every
    // other state in the range belongs to the airborne table.
    const bool ground = state <= trafficstate::kTakeOffRoll || state == trafficstate::kLandingRoll ||
                        state == trafficstate::kTaxiIn;
    EXPECT_EQ(trafficstate::TableOf(state),
              ground ? trafficstate::TTable::Ground : trafficstate::TTable::Airborne)
        << trafficstate::StateName(state);
  }
  EXPECT_STREQ(trafficstate::StateName(trafficstate::kTaxiOut), "taxi-out");
  // Codes without a name read as "unknown".
  EXPECT_STREQ(trafficstate::StateName(7), "unknown");
}

// --- Weather block and hot-key slots ---------------------------------------------------------------

TEST(WeatherBlock, RequestAndReplyFieldsAtTheirPlaces) {
  std::vector<std::uint8_t> block(fsoffset::kWeatherSize, 0xAB);
  // The request stores a zero word at 4 and the station with its terminating zero at 8, leaving
  // byte 12 and everything after it untouched.
  wire::EncodeWeatherRequest(block.data(), "K1G");
  EXPECT_EQ(wire::LoadU32(block.data() + 4), 0u);
  EXPECT_THAT(std::vector<std::uint8_t>(block.begin() + 8, block.begin() + 12),
              ElementsAreArray(std::vector<std::uint8_t>{'K', '1', 'G', 0}));
  EXPECT_EQ(block[12], 0xAB) << "bytes after the station are kept";
  EXPECT_EQ(wire::WeatherStation(block.data()), "K1G");

  wire::TStationWeather weather;
  weather.PressureHpa = 1013.0;
  weather.VisibilitySm = 10.0;
  weather.TemperatureC = -5;
  weather.WindDirectionDeg = 180;
  weather.WindSpeedKt = 12;
  const wire::TWeatherReply reply = wire::TWeatherReply::FromWeather("EDDNX", weather);
  reply.Encode(block.data());
  // Pressure is stored in sixteenths of a hectopascal: 1013 × 16 = 16208. Visibility at 48 is in
  // hundredths: 10 becomes 1000.
  EXPECT_EQ(wire::LoadU16(block.data() + 40), 16208);
  EXPECT_EQ(wire::LoadU16(block.data() + 48), 1000);
  EXPECT_EQ(wire::LoadI16(block.data() + 58), -5);
  EXPECT_EQ(wire::LoadU16(block.data() + 254), 12);
  // The wind direction uses 16-bit angles, so 180 degrees becomes 32768.
  EXPECT_EQ(wire::LoadU16(block.data() + 258), 32768);
  EXPECT_EQ(block[12], 0xAB) << "a long station code is cut to its field";
  EXPECT_EQ(block[100], 0xAB) << "bytes the reply does not hold pass through";

  const wire::TWeatherReply read = wire::TWeatherReply::Decode(block.data());
  EXPECT_EQ(read.Station, "EDDN");
  EXPECT_EQ(wire::TWeatherReply::PressureValue(read.Pressure), 1013);
  EXPECT_EQ(wire::TWeatherReply::VisibilityValue(read.Visibility), 10);
  EXPECT_EQ(wire::TWeatherReply::WindDirectionDeg(read.WindDirection), 180);
  EXPECT_EQ(read.Temperature, -5);
  EXPECT_EQ(wire::WeatherVisibility(block.data()), 1000);

  // Clearing empties only the station and keeps the reply's other fields.
  wire::ClearWeatherStation(block.data());
  EXPECT_EQ(wire::WeatherStation(block.data()), "");
  EXPECT_EQ(wire::LoadU16(block.data() + 40), 16208) << "a reply without station keeps the rest";
}

TEST(WeatherBlock, ValuesOutsideTheFieldsAreHeld) {
  wire::TStationWeather extreme;
  // 5000 hPa is 80000 sixteenths, which is clamped to 65535.
  extreme.PressureHpa = 5000.0;  // 80000 sixteenths
  extreme.VisibilitySm = -3.0;
  extreme.TemperatureC = -40000;
  extreme.WindDirectionDeg = -90;
  extreme.WindSpeedKt = 70000;
  const wire::TWeatherReply reply = wire::TWeatherReply::FromWeather("ZZZZ", extreme);
  EXPECT_EQ(reply.Pressure, 65535);
  EXPECT_EQ(reply.Visibility, 0);
  EXPECT_EQ(reply.Temperature, -32768);
  // Direction is not clamped but wraps like a heading: -90 becomes 49152.
  EXPECT_EQ(reply.WindDirection, 49152);
  // 70000 kt is clamped to the 16-bit maximum.
  EXPECT_EQ(reply.WindSpeed, 65535);
}

TEST(HotKeySlots, FourBytesInOrder) {
  std::uint8_t slot[4] = {};
  wire::THotKeySlot::Registration(57).Encode(slot);
  // A registration encodes the key code, a zero byte, the client flags and another zero byte.
  EXPECT_THAT(slot, ElementsAreArray(std::vector<std::uint8_t>{57, 0, fsoffset::kHotKeyFlagsClient, 0}));
  const std::uint8_t pressed[4] = {48, 1, 2, 1};
  // Decoding reads the four bytes back into the fields in the same order.
  EXPECT_EQ(wire::THotKeySlot::Decode(pressed), (wire::THotKeySlot{48, 1, 2, 1}));
}

// --- Bytes and texts ---------------------------------------------------------------------------------

TEST(WireBytes, LittleEndianWhateverTheHost) {
  std::uint8_t bytes[8];
  // Stores are little-endian whatever the host's byte order: 0x12345678 is stored as 78 56 34 12.
  wire::StoreU32(bytes, 0x12345678u);
  EXPECT_THAT(std::vector<std::uint8_t>(bytes, bytes + 4),
              ElementsAreArray(std::vector<std::uint8_t>{0x78, 0x56, 0x34, 0x12}));
  wire::StoreI16(bytes, -2);
  EXPECT_EQ(wire::LoadU16(bytes), 0xFFFE);
  wire::StoreF64(bytes, -70.8125);
  EXPECT_EQ(wire::LoadF64(bytes), -70.8125);
  wire::StoreI32(bytes, std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(wire::LoadI32(bytes), std::numeric_limits<std::int32_t>::min());

  std::uint8_t field[6];
  // Text is cut to the field size minus one and always ends in a zero: six bytes hold "ABCDE".
  wire::StoreText(field, sizeof field, "ABCDEFGH");
  EXPECT_THAT(field, ElementsAreArray(std::vector<std::uint8_t>{'A', 'B', 'C', 'D', 'E', 0}));
  EXPECT_EQ(wire::Text(field, sizeof field), "ABCDE");
  // A code uses every byte of its field and gets no terminating zero.
  wire::StoreCode(field, 4, "ABCDEFGH");
  EXPECT_EQ(wire::Text(field, 4), "ABCD") << "a code fills its field";
}

}  // namespace
}  // namespace corvandel
