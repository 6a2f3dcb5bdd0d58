// The multiplayer codec against FlightGear's own datagrams (captured from the real FlightGear, and
// their original-encoding rewrites made by the rules of its sources), a table of malformed ones, and
// round trips through the encoder in both encodings.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "common/CaseName.h"
#include "multiplayer/MpCodec.h"
#include "multiplayer/TMpPilotTable.h"
#include "multiplayer/MpMalformedCases.h"
#include "multiplayer/MpTestSupport.h"

namespace corvandel::multiplayer {
namespace {

using test::MalformedCase;
using test::TBytes;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

constexpr double kMetresPerDegree = 111320.0;

bool Decode(const TBytes& bytes, TMpPositionMessage& message, std::string& reason, bool keep = false) {
  return DecodeMpDatagram(bytes.data(), bytes.size(), message, reason, keep);
}

// --- Captured from FlightGear ---------------------------------------------------------------------

TEST(CapturedDatagrams, PositionsCallsignModelAndHeadingAsFlightGearReported) {
  int decoded = 0;
  for (const std::string folder : {"parked-chat", "squawk-7700"}) {
    const std::vector<TBytes> datagrams = test::Captured(folder);
    ASSERT_FALSE(datagrams.empty()) << folder;
    for (std::size_t i = 0; i < datagrams.size(); ++i) {
      SCOPED_TRACE(folder + " #" + std::to_string(i));
      TMpPositionMessage message;
      std::string reason;
      const bool sound = Decode(datagrams[i], message, reason);
      if (folder == "parked-chat" && i < static_cast<std::size_t>(test::kUnsettledDatagrams)) {
        // -9999 ft until the scenery had loaded.
        EXPECT_FALSE(sound);
        EXPECT_TRUE(message.Unplaced);
        EXPECT_EQ(reason, "from N815CV: not placed yet (-9999 ft while its scenery loads)");
        continue;
      }
      ASSERT_TRUE(sound) << reason;
      ++decoded;
      EXPECT_EQ(message.Callsign, test::kCapturedCallsign);
      EXPECT_EQ(message.Model, test::kCapturedModel);
      EXPECT_EQ(message.Encoding, TMpEncoding::Packed);
      EXPECT_EQ(message.RangeNm, 100);
      EXPECT_NEAR(message.Place.LatitudeDeg, test::kCapturedLatitudeDeg, 1.0 / kMetresPerDegree);
      EXPECT_NEAR(message.Place.LongitudeDeg, test::kCapturedLongitudeDeg, 1.0 / kMetresPerDegree);
      EXPECT_NEAR(message.Place.AltitudeM / kMetresPerFoot, test::kCapturedAltitudeFt, 1.0);
      const TGroundMotion motion = GroundMotionOf(message.Place, message.Orientation, message.LinearVelocity);
      EXPECT_NEAR(motion.HeadingDeg, test::kCapturedHeadingDeg, 0.1);
      EXPECT_LT(motion.GroundSpeedKt, 0.1);
      EXPECT_EQ(message.UnknownPropertyId, 0u);
    }
  }
  EXPECT_EQ(decoded, 80 + 33 - test::kUnsettledDatagrams);
}

TEST(CapturedDatagrams, TransponderOffThenSquawking7700WithModeC) {
  TMpPositionMessage message;
  std::string reason;
  // Unpowered: code and altitude -9999, so no reply at all.
  ASSERT_TRUE(Decode(test::Captured("parked-chat").back(), message, reason)) << reason;
  EXPECT_TRUE(message.Transponder.Sent);
  EXPECT_EQ(message.Transponder.Code, kTransponderNone);
  EXPECT_FALSE(message.Transponder.Replies());
  EXPECT_FALSE(message.Transponder.HasAltitude());
  // Powered: 7700 with Mode C altitude 0, Mode C selected, no ident.
  ASSERT_TRUE(Decode(test::Captured("squawk-7700").back(), message, reason)) << reason;
  EXPECT_TRUE(message.Transponder.Replies());
  EXPECT_EQ(message.Transponder.Code, 7700);
  EXPECT_TRUE(message.Transponder.HasAltitude());
  EXPECT_EQ(message.Transponder.AltitudeFt, 0);
  EXPECT_EQ(message.Transponder.Mode, 1);
  EXPECT_FALSE(message.Transponder.Ident);
  EXPECT_EQ(message.Transponder.AirspeedKt, kTransponderNone);
}

// Every datagram of a capture through the pilots' table: each chat line once, however often
// FlightGear repeated it.
std::vector<std::string> ChatLines(const std::string& folder) {
  TMpPilotTable pilots;
  std::vector<std::string> lines;
  auto now = TMpClock::time_point{} + std::chrono::hours(1);
  for (const TBytes& datagram : test::Captured(folder)) {
    TMpPositionMessage message;
    std::string reason;
    now += std::chrono::milliseconds(500);
    if (!Decode(datagram, message, reason)) continue;
    TMpChatLine line;
    if (pilots.Take(message, now, line).HasChatLine) {
      EXPECT_EQ(line.Callsign, test::kCapturedCallsign);
      lines.push_back(line.Text);
    }
  }
  return lines;
}

TEST(CapturedDatagrams, EachChatLineOnce) {
  EXPECT_THAT(ChatLines("parked-chat"), ElementsAre("Hello", "Honolulu Tower, N815CV ready for departure runway 8L"));
  EXPECT_THAT(ChatLines("squawk-7700"), ElementsAre("N815CV squawking 7700"));
}

// The original-encoding rewrites hold the same list as the packed datagram they came from (in id
// order, without the packed-only protocol version, cut where FlightGear's sender would cut it).
TEST(OriginalEncoding, SameValuesAsThePackedDatagram) {
  const struct {
    const char* File;
    const char* Packed;
    const char* Chat;
  } cases[] = {{"original/parked-chat.bin", "parked-chat/0060.bin", "Honolulu Tower, N815CV ready for departure runway 8L"},
               {"original/squawk-7700.bin", "squawk-7700/0030.bin", "N815CV squawking 7700"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.File);
    TMpPositionMessage packed;
    TMpPositionMessage original;
    std::string reason;
    ASSERT_TRUE(Decode(test::ReadBytes(test::DataFolder() / c.Packed), packed, reason, true)) << reason;
    ASSERT_TRUE(Decode(test::ReadBytes(test::DataFolder() / c.File), original, reason, true)) << reason;
    EXPECT_EQ(original.Encoding, TMpEncoding::Original);
    EXPECT_EQ(original.Callsign, packed.Callsign);
    EXPECT_EQ(original.PositionM, packed.PositionM);
    EXPECT_EQ(original.Chat, c.Chat);
    EXPECT_EQ(original.Transponder.Code, packed.Transponder.Code);
    EXPECT_EQ(original.Transponder.AltitudeFt, packed.Transponder.AltitudeFt);

    std::vector<TMpProperty> expected = packed.Properties;
    std::erase_if(expected, [](const TMpProperty& p) { return p.Id == property::kProtocolVersion; });
    std::stable_sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) { return a.Id < b.Id; });
    ASSERT_GT(original.Properties.size(), 60u);
    ASSERT_LE(original.Properties.size(), expected.size());
    expected.resize(original.Properties.size());
    EXPECT_EQ(original.Properties, expected);

    // An old 32-bit client's layout, the list starting at the pad word.
    TMpPositionMessage legacy;
    const std::string legacyFile = std::string(c.File).replace(std::string(c.File).size() - 4, 4, "-32bit.bin");
    ASSERT_TRUE(Decode(test::ReadBytes(test::DataFolder() / legacyFile), legacy, reason, true)) << reason;
    EXPECT_EQ(legacy.Encoding, TMpEncoding::Legacy32);
    EXPECT_EQ(legacy.Properties, original.Properties);
  }
}

TEST(CapturedDatagrams, WrittenAgainByteForByte) {
  for (const std::string folder : {"parked-chat", "squawk-7700"}) {
    for (const TBytes& datagram : test::Captured(folder)) {
      TMpPositionMessage message;
      std::string reason;
      if (!Decode(datagram, message, reason, true)) continue;
      TBytes again;
      EXPECT_EQ(EncodeMpDatagram(message, TMpEncoding::Packed, again), 0u);
      ASSERT_EQ(again, datagram) << folder;
    }
  }
}

// --- Unknown properties ---------------------------------------------------------------------------

TEST(UnknownProperties, OneWordFormsAreSkippedOthersEndTheListKeepingWhatCameBefore) {
  TBytes bytes = test::BarePosition();
  test::AppendU32(bytes, (property::kTransponderCode << 16) | 7000);
  test::AppendU32(bytes, (9999u << 16) | 5);  // unknown, one word
  test::AppendU32(bytes, (property::kChat << 16) | 4);
  for (char c : std::string("ABCD"))
    bytes.push_back(static_cast<std::uint8_t>(c));
  test::AppendU32(bytes, 9998);  // unknown, its value's length cannot be known
  test::AppendU32(bytes, 0x12345678);
  test::AppendU32(bytes, (property::kTransponderAltitude << 16) | 100);
  test::FixLength(bytes);
  TMpPositionMessage message;
  std::string reason;
  ASSERT_TRUE(Decode(bytes, message, reason, true)) << reason;
  EXPECT_EQ(message.Transponder.Code, 7000);
  EXPECT_EQ(message.Chat, "ABCD");
  EXPECT_EQ(message.UnknownPropertyId, 9998u);
  EXPECT_EQ(message.Transponder.AltitudeFt, kTransponderNone);
  EXPECT_EQ(message.Properties.size(), 2u);
}

// --- Malformed datagrams --------------------------------------------------------------------------

class MalformedDatagram : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedDatagram, IsRefusedWithItsReason) {
  const TBytes bytes = GetParam().Make();
  TMpPositionMessage message;
  std::string reason;
  EXPECT_FALSE(Decode(bytes, message, reason, true));
  EXPECT_FALSE(message.Unplaced);
  EXPECT_THAT(reason, HasSubstr(GetParam().Reason));
  EXPECT_EQ(reason.find('\n'), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Cases, MalformedDatagram, ::testing::ValuesIn(test::kMalformed), corvandel::test::CaseName());

// --- Round trips ----------------------------------------------------------------------------------

TMpProperty Int(std::uint32_t id, std::int32_t value, TMpValueKind kind = TMpValueKind::Int) {
  TMpProperty property;
  property.Id = id;
  property.Kind = kind;
  property.Int = value;
  return property;
}

TMpProperty Float(std::uint32_t id, float value) {
  TMpProperty property;
  property.Id = id;
  property.Kind = TMpValueKind::Float;
  property.Float = value;
  return property;
}

TMpProperty Text(std::uint32_t id, std::string value) {
  TMpProperty property;
  property.Id = id;
  property.Kind = TMpValueKind::String;
  property.Text = std::move(value);
  return property;
}

TMpPositionMessage Sample() {
  TMpPositionMessage message;
  message.Callsign = "EDDN_TW";
  message.Model = "Aircraft/777/Models/777-300ER.xml";
  message.RangeNm = 250;
  message.TimeS = 43868.183333;
  message.LagS = 0.1;
  message.PositionM = GeodeticToEcef({49.4987, 11.0781, 1046 * kMetresPerFoot});
  message.Orientation = AngleAxisFromQuaternion(BodyOrientation(49.4987, 11.0781, 278.0, 2.5, -1.0));
  message.LinearVelocity = {72.0f, -0.5f, 1.25f};
  message.AngularVelocity = {0.01f, -0.02f, 0.03f};
  message.LinearAcceleration = {0.5f, 0.0f, -0.25f};
  message.AngularAcceleration = {0.0f, 0.001f, 0.0f};
  message.Properties = {
      Int(property::kProtocolVersion, 2),
      Float(100, -0.25f),             // short, -1 .. 1
      Float(302, 2391.7f),            // short, tenths
      Float(810, 12.345f),            // short, thousandths
      Float(1001, 0.5f),              // short, ten-thousandths
      Float(10200, 1234.5678f),       // as is
      Int(1100, -123456),             // as is
      Int(property::kTransponderCode, 7700),
      Int(property::kTransponderAltitude, 35000),
      Int(property::kTransponderIdent, 1, TMpValueKind::Bool),
      Int(904, 1, TMpValueKind::Bool),
      Int(11000, 0x5555, TMpValueKind::Bool),  // a block of packed flags
      Text(1101, "livery"),
      Text(property::kChat, "EDDN_TW: DLH4TK, descend FL100 \xc3\xa4"),
      Text(10100, ""),
      Text(10101, "abc"),
      Int(10500, -32000),
  };
  return message;
}

class RoundTrip : public ::testing::TestWithParam<TMpEncoding> {};

TEST_P(RoundTrip, EverythingComesBack) {
  const TMpPositionMessage sent = Sample();
  TBytes bytes;
  const bool packed = GetParam() == TMpEncoding::Packed;
  // The protocol version goes in packed packets only.
  EXPECT_EQ(EncodeMpDatagram(sent, GetParam(), bytes), packed ? 0u : 1u);
  EXPECT_LE(bytes.size(), kMaxDatagramBytes);
  TMpPositionMessage got;
  std::string reason;
  ASSERT_TRUE(Decode(bytes, got, reason, true)) << reason;
  EXPECT_EQ(got.Encoding, GetParam());
  EXPECT_EQ(got.Callsign, sent.Callsign);
  EXPECT_EQ(got.Model, sent.Model);
  EXPECT_EQ(got.RangeNm, sent.RangeNm);
  EXPECT_EQ(got.TimeS, sent.TimeS);
  EXPECT_EQ(got.LagS, sent.LagS);
  EXPECT_EQ(got.PositionM, sent.PositionM);
  EXPECT_EQ(got.Orientation, sent.Orientation);
  EXPECT_EQ(got.LinearVelocity, sent.LinearVelocity);
  EXPECT_EQ(got.AngularVelocity, sent.AngularVelocity);
  EXPECT_EQ(got.LinearAcceleration, sent.LinearAcceleration);
  EXPECT_EQ(got.AngularAcceleration, sent.AngularAcceleration);
  EXPECT_EQ(got.Transponder.Code, 7700);
  EXPECT_EQ(got.Transponder.AltitudeFt, 35000);
  EXPECT_TRUE(got.Transponder.Ident);
  EXPECT_EQ(got.Chat, "EDDN_TW: DLH4TK, descend FL100 \xc3\xa4");

  std::vector<TMpProperty> expected = sent.Properties;
  if (!packed) expected.erase(expected.begin());
  ASSERT_EQ(got.Properties.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].Id);
    const TMpPropertyType* type = FindMpProperty(expected[i].Id);
    if (packed && type->Packed == TMpPackedForm::ShortFloat) {
      // Sent as a 16-bit step of 1/Scale.
      EXPECT_NEAR(got.Properties[i].Float, expected[i].Float, 1.0 / type->Scale);
      got.Properties[i].Float = expected[i].Float;
    }
    EXPECT_EQ(got.Properties[i], expected[i]);
  }
}

INSTANTIATE_TEST_SUITE_P(Encodings, RoundTrip, ::testing::Values(TMpEncoding::Original, TMpEncoding::Packed),
                         [](const auto& encoding) { return encoding.param == TMpEncoding::Packed ? "Packed" : "Original"; });

TEST(Encoder, StaysWithinTheDatagramLimitLeavingOutWhatDoesNotFit) {
  for (TMpEncoding encoding : {TMpEncoding::Original, TMpEncoding::Packed}) {
    TMpPositionMessage message = Sample();
    message.Properties.clear();
    for (std::uint32_t id = 10100; id < 10120; ++id)
      message.Properties.push_back(Text(id, std::string(100, 'x')));
    TBytes bytes;
    const std::size_t leftOut = EncodeMpDatagram(message, encoding, bytes);
    EXPECT_GT(leftOut, 0u);
    EXPECT_LE(bytes.size(), kMaxDatagramBytes);
    TMpPositionMessage got;
    std::string reason;
    ASSERT_TRUE(Decode(bytes, got, reason, true)) << reason;
    EXPECT_EQ(got.Properties.size() + leftOut, message.Properties.size());
  }
}

TEST(Encoder, ShortFormsClampAtTheirRange) {
  TMpPositionMessage message = Sample();
  message.Properties = {Float(100, 3.0f), Int(property::kTransponderCode, 99999), Int(10500, -70000)};
  TBytes bytes;
  EncodeMpDatagram(message, TMpEncoding::Packed, bytes);
  TMpPositionMessage got;
  std::string reason;
  ASSERT_TRUE(Decode(bytes, got, reason, true)) << reason;
  ASSERT_EQ(got.Properties.size(), 3u);
  EXPECT_FLOAT_EQ(got.Properties[0].Float, 1.0f);
  EXPECT_EQ(got.Properties[1].Int, 32767);
  EXPECT_EQ(got.Properties[2].Int, -32767);
}

}  // namespace
}  // namespace corvandel::multiplayer
