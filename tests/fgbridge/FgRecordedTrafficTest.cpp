// The mapping on FlightGear's recorded replies, read the way the bridge reads the real FlightGear:
// the reader against a local HTTP server serving the recordings, the mapper on what it delivers.
// The recordings were taken at PHNL with FlightGear's default weather (wind 150/03).

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "FgTestSupport.h"
#include "corvandel-fgbridge/TFgTrafficMapper.h"
#include "simlink/TrafficState.h"
#include "simlink/WireFormat.h"

namespace corvandel {
namespace {

using namespace trafficstate;
using ::testing::Contains;
using ::testing::HasSubstr;

// What the tables list for one callsign.
struct TListed {
  TTrafficListing Listing;
  bool Ground = false;
};

class RecordedTrafficTest : public ::testing::Test {
 protected:
  // Reads the recording (the reader's first state after it was served) and maps it.
  void ReadAndMap(const std::string& file) {
    FlightGear.SetAiModels(file);
    TFgInbox inbox;
    TFgReader reader(FlightGear.ReaderSettings(), inbox);
    reader.Start();
    std::optional<TFgWorldState> state = WaitForState(inbox);
    reader.Stop();
    ASSERT_TRUE(state) << "no read within 10 s";
    State = std::move(*state);
    Mapper.Update(State, Now);
    Now += std::chrono::seconds(5);
    Listed.clear();
    ListedCount = 0;
    std::set<std::int32_t> ids;
    for (const auto* table : {&Mapper.Ground(), &Mapper.Airborne()}) {
      for (const TTrafficListing& listing : *table) {
        if (listing.Entry.Id == 0) continue;
        ++ListedCount;
        EXPECT_LT(listing.Entry.Id, 0) << listing.Entry.ATCId;
        EXPECT_TRUE(ids.insert(listing.Entry.Id).second) << listing.Entry.ATCId;
        // Callsigns are not unique in FlightGear ("Japan Air 785" twice): the first one is kept here.
        Listed.emplace(listing.Entry.ATCId, TListed{listing, table == &Mapper.Ground()});
      }
    }
  }

  const TListed& Find(const std::string& callsign) {
    static const TListed kNone;
    const auto found = Listed.find(callsign);
    EXPECT_NE(found, Listed.end()) << callsign << " is not listed";
    return found == Listed.end() ? kNone : found->second;
  }

  std::vector<std::string> Events(const std::string& event) const {
    std::vector<std::string> found;
    for (const std::string& line : Lines) {
      if (line.compare(9, event.size() + 1, event + " ") == 0) found.push_back(line.substr(9));
    }
    return found;
  }

  TRecordedFlightGear FlightGear;
  std::vector<std::string> Lines;
  TSimEventLog Log{[this](const std::string& line) { Lines.push_back(line); }};
  TFgTrafficMapper Mapper{Log};
  TFgWorldState State;
  TFgTrafficMapper::TClock::time_point Now = TFgTrafficMapper::TClock::now();
  std::map<std::string, TListed> Listed;
  std::size_t ListedCount = 0;
};

struct TExpected {
  const char* Callsign;
  std::uint8_t State;
  const char* Runway;  // as a label shows it, "" for none
};

void ExpectListed(const TListed& listed, const TExpected& expected) {
  const std::uint8_t state = listed.Listing.Entry.State;
  EXPECT_EQ(StateName(state), std::string(StateName(expected.State))) << expected.Callsign;
  EXPECT_EQ(listed.Ground, IsGroundState(expected.State)) << expected.Callsign;
  const TTrafficSupplementData& supplement = listed.Listing.Supplement;
  EXPECT_EQ(supplement.RunwayNumber == 0 ? std::string()
                                         : wire::RunwayText(supplement.RunwayNumber, supplement.RunwayDesignator),
            expected.Runway)
      << expected.Callsign;
}

TEST_F(RecordedTrafficTest, EveryValidAircraftIsListedWithItsValues) {
  ReadAndMap("ai-models-phnl.json");
  // 43 aircraft; the two carriers are ships.
  EXPECT_EQ(ListedCount, 43u);
  EXPECT_EQ(Events("aircraft-added").size(), 43u);
  const TListed& first = Find("HA451");
  EXPECT_LT(first.Listing.Entry.Id, 0);
  EXPECT_FLOAT_EQ(first.Listing.Entry.LatitudeDeg, 21.330641f);
  EXPECT_FLOAT_EQ(first.Listing.Entry.LongitudeDeg, -157.920768f);
  EXPECT_FLOAT_EQ(first.Listing.Entry.AltitudeFt, 25.661707f);
  EXPECT_EQ(first.Listing.Entry.Heading, wire::EncodeHeading(99.565632));
  EXPECT_EQ(first.Listing.Supplement.Departure, "PHNL");
  EXPECT_EQ(first.Listing.Supplement.Destination, "YSSY");
  // Callsigns with a space are kept whole.
  EXPECT_EQ(Find("UNITED 1231").Listing.Supplement.Destination, "KLAX");
}

TEST_F(RecordedTrafficTest, StatesTablesAndRunwaysOfTheFirstRecording) {
  ReadAndMap("ai-models-phnl.json");
  // HA166 is climbing out over 08R: FlightGear's departures use 08R, so that is the runway in use
  // there, although the wind alone would give 08L. PHOG and PHKO have no traffic showing theirs: the
  // wind decides.
  const std::vector<TExpected> expected = {
      {"HA451", kParked, "8R"},        {"UNITED 1231", kParked, "8R"}, {"ALOHA 46", kParked, "8R"},
      {"HA182", kTaxiOut, "8R"},       {"HA165", kTaxiOut, "20"},      {"HA357", kTaxiOut, "17"},
      {"HA046", kParked, "20"},        {"HA137", kParked, "17"},       {"HA166", kClimb, "8R"},
      {"HA133", kClimb, ""},           {"HA280", kClimb, ""},          {"HA023", kDescent, ""},
      {"AMERICAN 684", kDescent, ""},  {"HA186", kDescent, ""},
  };
  for (const TExpected& aircraft : expected)
    ExpectListed(Find(aircraft.Callsign), aircraft);
  EXPECT_THAT(Events("runways-in-use"),
              Contains(HasSubstr("airport=PHNL departures=08R arrivals=08R source=observed")));
  EXPECT_THAT(Events("runways-in-use"), Contains(HasSubstr("airport=PHOG departures=20 arrivals=20 source=wind")));
}

TEST_F(RecordedTrafficTest, SlotIdsStayWithTheirAircraftAcrossReads) {
  ReadAndMap("ai-models-phnl.json");
  std::map<std::string, std::int32_t> first;
  std::int32_t lowest = 0;
  for (const auto& [callsign, listed] : Listed) {
    first[callsign] = listed.Listing.Entry.Id;
    lowest = std::min(lowest, listed.Listing.Entry.Id);
  }
  // A few minutes later; one aircraft was removed in between (its node has valid false).
  ReadAndMap("ai-models-phnl-one-removed.json");
  EXPECT_EQ(ListedCount, 53u);
  EXPECT_EQ(Listed.count("KE002"), 0u);
  for (const char* same : {"HA451", "HA165", "HA357", "UNITED 1231"})
    EXPECT_EQ(Find(same).Listing.Entry.Id, first[same]) << same;
  // New aircraft get ids never given before.
  EXPECT_LT(Find("UNITED 410").Listing.Entry.Id, lowest);
  EXPECT_LT(Find("PR101").Listing.Entry.Id, lowest);
  // What they do now; HA451 never moved.
  const std::vector<TExpected> expected = {
      {"HA451", kParked, "8R"}, {"HA165", kClimb, ""}, {"HA357", kClimb, ""}, {"HA182", kClimb, ""},
      {"HA133", kDescent, ""},
  };
  for (const TExpected& aircraft : expected)
    ExpectListed(Find(aircraft.Callsign), aircraft);
  // HA166 and the other aircraft gone since are no longer listed.
  EXPECT_EQ(Listed.count("HA166"), 0u);
  EXPECT_THAT(Events("aircraft-left"), Contains(HasSubstr("callsign=HA166")));
}

TEST_F(RecordedTrafficTest, PushbackAndApproach) {
  ReadAndMap("ai-models-phnl-pushback.json");
  // HA148 is pushed back (FlightGear reports a negative speed); HA226 descends towards PHOG, 20 NM out.
  ExpectListed(Find("HA148"), {"HA148", kPushbackBack, "8L"});
  ExpectListed(Find("HA153"), {"HA153", kTaxiOut, "8L"});
  ExpectListed(Find("HA226"), {"HA226", kInitialApproach, "20"});
  // A node FlightGear marked invalid is not listed.
  EXPECT_EQ(Listed.count("UNITED 200"), 0u);
}

TEST_F(RecordedTrafficTest, LandingAndFinalShowTheRunwaysArrivalsUse) {
  ReadAndMap("ai-models-phnl-landing.json");
  // HA560 rolls out on 08L at PHNL (FlightGear's arrivals use 08L); HA226 is on final for 20 at PHOG.
  ExpectListed(Find("HA560"), {"HA560", kLandingRoll, "8L"});
  ExpectListed(Find("HA226"), {"HA226", kFinal, "20"});
  EXPECT_THAT(Events("runways-in-use"),
              Contains(HasSubstr("airport=PHNL departures=08L arrivals=08L source=observed")));
}

TEST_F(RecordedTrafficTest, ForgettingGivesNewIdsToTheSameAircraft) {
  ReadAndMap("ai-models-phnl.json");
  const std::int32_t before = Find("HA451").Listing.Entry.Id;
  Mapper.Forget();
  for (const TTrafficListing& listing : Mapper.Ground())
    EXPECT_EQ(listing.Entry.Id, 0);
  ReadAndMap("ai-models-phnl.json");
  EXPECT_LT(Find("HA451").Listing.Entry.Id, before);
}

}  // namespace
}  // namespace corvandel
