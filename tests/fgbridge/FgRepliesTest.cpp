// Parsing FlightGear's replies: the recorded ones give their values; broken ones give a message or
// leave the broken aircraft out, never a crash and never an unsound value.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "FgTestSupport.h"
#include "corvandel-fgbridge/FgReplies.h"

namespace corvandel {
namespace {

using ::testing::HasSubstr;

// An /ai/models reply holding the given aircraft nodes.
std::string Models(const std::string& nodes) {
  // The count child is always 2, whatever nodes are passed. An empty nodes argument leaves the
  // children list holding only the count.
  return R"({"path":"/ai/models","name":"models","type":"-","index":0,"children":[)"
         R"({"path":"/ai/models/count","name":"count","value":2,"type":"int","index":0,"nChildren":0})" +
         (nodes.empty() ? std::string() : "," + nodes) + "]}";
}

// One aircraft node in FlightGear's form; `extra` replaces the position node when given.
std::string Aircraft(int index, const std::string& id, const std::string& valid, const std::string& latitude,
                     const std::string& callsign = R"("HA1")") {
  // Every node gets the same longitude, altitude and zero speeds. Its heading is -90, so each kept
  // aircraft also tests that headings come out in [0, 360).
  return R"({"name":"aircraft","index":)" + std::to_string(index) +
         R"(,"children":[{"name":"id","value":)" + id + R"(,"index":0},{"name":"valid","value":)" + valid +
         R"(,"index":0},{"name":"callsign","value":)" + callsign +
         R"(,"index":0},{"name":"departure-airport-id","value":"PHNL","index":0},)"
         R"({"name":"position","index":0,"children":[{"name":"latitude-deg","value":)" +
         latitude +
         R"(,"index":0},{"name":"longitude-deg","value":-157.9,"index":0},{"name":"altitude-ft","value":20,"index":0}]},)"
         R"({"name":"orientation","index":0,"children":[{"name":"true-heading-deg","value":-90,"index":0}]},)"
         R"({"name":"velocities","index":0,"children":[{"name":"true-airspeed-kt","value":0,"index":0},)"
         R"({"name":"vertical-speed-fps","value":0,"index":0}]}]})";
}

TEST(FgReplies, RecordedModelsGiveEveryValidAircraftAndNoShips) {
  TFgAiModels models;
  std::string error;
  ASSERT_TRUE(ParseAiModels(FgTestFile("ai-models-phnl.json"), models, error)) << error;
  EXPECT_EQ(models.Aircraft.size(), 43u);
  // The two non-aircraft models are counted in OtherCount and are not listed as aircraft.
  EXPECT_EQ(models.OtherCount, 2);  // the two carriers
  EXPECT_EQ(models.InvalidCount, 0);
  // The streamed front() is only evaluated when the check fails, and then Problems is not empty.
  EXPECT_TRUE(models.Problems.empty()) << models.Problems.front();
  const TFgAiAircraft& first = models.Aircraft.front();
  EXPECT_EQ(first.NodeIndex, 0);
  EXPECT_EQ(first.Id, 4);
  EXPECT_EQ(first.Callsign, "HA451");
  EXPECT_EQ(first.Departure, "PHNL");
  EXPECT_EQ(first.Arrival, "YSSY");
  EXPECT_DOUBLE_EQ(first.LatitudeDeg, 21.330641);
  EXPECT_DOUBLE_EQ(first.LongitudeDeg, -157.920768);
  EXPECT_DOUBLE_EQ(first.AltitudeFt, 25.661707);
  EXPECT_DOUBLE_EQ(first.HeadingDeg, 99.565632);

  // The same models object is reused, so ParseAiModels must replace the earlier 43 aircraft rather
  // than add 53 more to them.
  ASSERT_TRUE(ParseAiModels(FgTestFile("ai-models-phnl-one-removed.json"), models, error)) << error;
  EXPECT_EQ(models.Aircraft.size(), 53u);
  EXPECT_EQ(models.InvalidCount, 1);  // KE002, removed
  for (const TFgAiAircraft& aircraft : models.Aircraft)
    EXPECT_NE(aircraft.Callsign, "KE002");
}

TEST(FgReplies, RecordedPropertyNodes) {
  TFgValues values;
  std::string error;
  ASSERT_TRUE(ParsePropertyValues(FgTestFile("time.json"), values, error)) << error;
  EXPECT_EQ(TextValue(values, "local-time-string"), "14:14:48");
  // The offset is in seconds: -36000 is ten hours behind UTC.
  EXPECT_EQ(NumberValue(values, "local-offset"), -36000.0);
  ASSERT_TRUE(ParsePropertyValues(FgTestFile("gear1-wow.json"), values, error)) << error;
  // An empty name reads the node's own value. This node holds a flag, so asking for a number gives
  // nullopt.
  EXPECT_EQ(FlagValue(values, ""), true);
  EXPECT_EQ(NumberValue(values, ""), std::nullopt);
  ASSERT_TRUE(ParsePropertyValues(FgTestFile("aircraft-node.json"), values, error)) << error;
  EXPECT_EQ(NumberValue(values, "id"), 12.0);
  EXPECT_EQ(FlagValue(values, "valid"), true);
  // Gives seconds of the day: 14*3600 + 14*60 + 48 = 51288.
  EXPECT_EQ(ParseClockText("14:14:48"), 14 * 3600 + 14 * 60 + 48);
  // Values past the end of the day are rejected, as is text without two digits per field.
  EXPECT_EQ(ParseClockText("24:00:00"), std::nullopt);
  EXPECT_EQ(ParseClockText("1:2:3"), std::nullopt);
}

TEST(FgReplies, UnknownAirportIsNotKnown) {
  TFgAirport airport;
  std::string error;
  // An airport the navdb does not know still parses. Known stays false and ICAO repeats the code
  // that was asked for.
  ASSERT_TRUE(ParseNavdbAirport(FgTestFile("navdb-unknown.json"), "ZZZZ", airport, error)) << error;
  EXPECT_FALSE(airport.Known);
  EXPECT_EQ(airport.ICAO, "ZZZZ");
  // A bare Feature, or text that is not JSON, is a parse failure and not just an unknown airport.
  EXPECT_FALSE(ParseNavdbAirport("{\"type\":\"Feature\"}", "PHNL", airport, error));
  EXPECT_FALSE(ParseNavdbAirport("<html>", "PHNL", airport, error));
}

// One malformed ai-models reply and what ParseAiModels has to make of it.
struct TBrokenCase {
  const char* Name;
  std::string Reply;
  bool Parsed;              // the reply as a whole is taken
  std::size_t Kept;         // aircraft kept
  const char* Message;      // in the error, or in the one problem line
};

class BrokenModelsTest : public ::testing::TestWithParam<TBrokenCase> {};

// When Parsed is false, Message must appear in the error. When the reply parses, a non-empty
// Message must be the one problem line, and an empty one means no problems at all.
TEST_P(BrokenModelsTest, MessageNotCrash) {
  const TBrokenCase& c = GetParam();
  TFgAiModels models;
  std::string error;
  ASSERT_EQ(ParseAiModels(c.Reply, models, error), c.Parsed) << error;
  EXPECT_EQ(models.Aircraft.size(), c.Kept);
  if (!c.Parsed) {
    EXPECT_THAT(error, HasSubstr(c.Message));
  } else if (*c.Message != '\0') {
    ASSERT_EQ(models.Problems.size(), 1u);
    EXPECT_THAT(models.Problems.front(), HasSubstr(c.Message));
  } else {
    EXPECT_TRUE(models.Problems.empty());
  }
  // Whatever was kept must be sound: a positive id, a latitude within ±90 and a heading in [0,
  // 360).
  for (const TFgAiAircraft& aircraft : models.Aircraft) {
    EXPECT_GT(aircraft.Id, 0);
    EXPECT_LE(std::abs(aircraft.LatitudeDeg), 90.0);
    EXPECT_GE(aircraft.HeadingDeg, 0.0);
    EXPECT_LT(aircraft.HeadingDeg, 360.0);
  }
}

// Each case's Name becomes its test name. Cut-short text and an overflowing number fail the whole
// reply as not JSON. Faults inside one aircraft node only drop that node and add a problem line;
// an invalid node is dropped without one.
INSTANTIATE_TEST_SUITE_P(
    Replies, BrokenModelsTest,
    ::testing::Values(
        TBrokenCase{"SoundNode", Models(Aircraft(0, "7", "true", "21.3")), true, 1, ""},
        TBrokenCase{"NotJson", "<html><body>500</body></html>", false, 0, "not JSON"},
        TBrokenCase{"CutShort", Models(Aircraft(0, "7", "true", "21.3")).substr(0, 300), false, 0, "not JSON"},
        TBrokenCase{"Array", "[1,2,3]", false, 0, "not a JSON object"},
        TBrokenCase{"AnotherNode", R"({"path":"/position","name":"position","children":[]})", false, 0,
                    "not the /ai/models node"},
        TBrokenCase{"NoChildren", R"({"path":"/ai/models","name":"models"})", true, 0, ""},
        TBrokenCase{"InvalidIsSkippedQuietly", Models(Aircraft(0, "-1", "false", "21.3")), true, 0, ""},
        TBrokenCase{"NoValidFlag", Models(Aircraft(0, "7", "\"yes\"", "21.3")), true, 0, "no valid flag"},
        TBrokenCase{"LatitudeOutOfRange", Models(Aircraft(0, "7", "true", "123.4") + "," +
                                                 Aircraft(1, "8", "true", "21.3")),
                    true, 1, "latitude-deg 123.4 out of range"},
        TBrokenCase{"LatitudeAsText", Models(Aircraft(0, "7", "true", "\"21.3\"")), true, 0, "no latitude-deg"},
        TBrokenCase{"LatitudeOverflows", Models(Aircraft(0, "7", "true", "1e999")), false, 0, "not JSON"},
        TBrokenCase{"FractionalId", Models(Aircraft(0, "4.5", "true", "21.3")), true, 0, "no sound id"},
        TBrokenCase{"HugeId", Models(Aircraft(0, "3e12", "true", "21.3")), true, 0, "no sound id"},
        TBrokenCase{"IdTwice", Models(Aircraft(0, "7", "true", "21.3") + "," + Aircraft(1, "7", "true", "21.4")),
                    true, 1, "listed twice"},
        TBrokenCase{"CallsignNotText", Models(Aircraft(0, "7", "true", "21.3", "[1]")), true, 0,
                    "callsign is not a text"},
        TBrokenCase{"NegativeIndex", Models(R"({"name":"aircraft","index":-3,"children":[]})"), true, 0,
                    "without a sound index"},
        TBrokenCase{"ChildrenNotObjects", Models(R"({"name":"aircraft","index":0,"children":[1,"x",null]})"),
                    true, 0, "no valid flag"}),
    [](const ::testing::TestParamInfo<TBrokenCase>& param) { return std::string(param.param.Name); });

// Replies are kept in an array indexed by TFgRequest. Ai models and position are set, but time is
// still missing.
TEST(FgReplies, StateNeedsTheRequiredRepliesAndFallsBackForTheOthers) {
  TFgReplyBodies bodies;
  const auto set = [&](TFgRequest request, const std::string& file) {
    bodies[static_cast<std::size_t>(request)] = FgTestFile(file);
  };
  set(TFgRequest::AiModels, "ai-models-phnl.json");
  set(TFgRequest::Position, "position.json");
  TFgWorldState state;
  std::string error;
  EXPECT_FALSE(BuildWorldState(bodies, state, error));
  // The missing required reply is named by its path.
  EXPECT_THAT(error, HasSubstr("/json/sim/time"));

  set(TFgRequest::Time, "time.json");
  ASSERT_TRUE(BuildWorldState(bodies, state, error)) << error;
  EXPECT_EQ(state.LocalSecondsOfDay, 14 * 3600 + 14 * 60 + 48);
  EXPECT_NEAR(state.Own.LatitudeDeg, 21.325247, 1e-6);
  // Without any gear replies, the own aircraft counts as on the ground. Missing optional replies
  // leave COM1 and pilot keys unset and are recorded in Problems.
  EXPECT_TRUE(state.Own.OnGround);  // no gear replies: on the ground
  EXPECT_FALSE(state.Own.Com1MHz);
  EXPECT_FALSE(state.PilotKeys.Known);
  EXPECT_FALSE(state.Problems.empty());

  set(TFgRequest::NoseGear, "gear-wow.json");
  set(TFgRequest::Com1, "comm-frequencies.json");
  set(TFgRequest::Callsign, "callsign.json");
  set(TFgRequest::Environment, "environment.json");
  set(TFgRequest::Metar, "metar.json");
  ASSERT_TRUE(BuildWorldState(bodies, state, error)) << error;
  EXPECT_EQ(state.Own.Com1MHz, 123.9);
  EXPECT_EQ(state.Own.Callsign, "FG-7960");
  EXPECT_NEAR(*state.Environment.WindFromDeg, 150.04, 0.01);
  EXPECT_NEAR(*state.Environment.PressureSeaLevelInHg, 29.9727, 1e-4);
  EXPECT_EQ(state.Environment.MetarStation, "PHNL");
  EXPECT_THAT(state.Environment.Metar, HasSubstr("15003KT"));

  // A position node without its values fails the whole state, even though every other reply is
  // present.
  bodies[static_cast<std::size_t>(TFgRequest::Position)] = R"({"name":"position","children":[]})";
  EXPECT_FALSE(BuildWorldState(bodies, state, error));
  EXPECT_THAT(error, HasSubstr("no sound own position"));
  // A broken ai-models reply fails the whole state as well, with the parser's "not JSON" message.
  bodies[static_cast<std::size_t>(TFgRequest::AiModels)] = "garbage";
  EXPECT_FALSE(BuildWorldState(bodies, state, error));
  EXPECT_THAT(error, HasSubstr("not JSON"));
}

}  // namespace
}  // namespace corvandel
