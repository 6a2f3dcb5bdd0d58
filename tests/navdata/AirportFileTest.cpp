#include "navdata/AirportSelection.h"
#include "navdata/TAirportFile.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace corvandel {
namespace {

const std::string kFixture = std::string(CORVANDEL_TEST_DATA) + "/airports.xml";

using TAirports = std::vector<std::unique_ptr<TAirport>>;

template <class T>
std::vector<std::string> Names(const std::vector<std::unique_ptr<T>>& list) {
  std::vector<std::string> names;
  for (const auto& object : list)
    names.push_back(object->Name);
  return names;
}

TAirport& Find(const TAirports& airports, const std::string& code) {
  TAirport* airport = SelectAirportByCode(airports, code);
  if (airport == nullptr) throw std::runtime_error("no airport " + code);
  return *airport;
}

class AirportFile : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string parseError = "unset";
    Airports = LoadAirportFile(kFixture, {}, &parseError);
    EXPECT_EQ(parseError, "");
  }
  TAirports Airports;
};

TEST_F(AirportFile, BuildsEveryAirportInFileOrder) {
  std::vector<std::string> codes;
  for (const auto& airport : Airports)
    codes.push_back(airport->ICAO);
  EXPECT_EQ(codes, (std::vector<std::string>{"EDDN", "AAAA", "BBBB", "BOXA", "ATTR", "CHLD", "SCAL", "DUPE",
                                             "DUPE"}));
  const TAirport& eddn = Find(Airports, "EDDN");
  EXPECT_NEAR(eddn.Latitude, 49.49783, 1e-5);
  EXPECT_NEAR(eddn.Longitude, 11.078, 1e-9);
  EXPECT_EQ(eddn.Name, "");
  EXPECT_EQ(eddn.Altitude, 0.0);
  EXPECT_EQ(Names(eddn.VORs), std::vector<std::string>{"NUB"});
  EXPECT_EQ(Names(eddn.DMEs), std::vector<std::string>{"NUB"});
  EXPECT_EQ(Names(eddn.NDBs), std::vector<std::string>{"NDB3"});
  // Only the first "FIX" group counts.
  EXPECT_EQ(Names(eddn.Intersections), (std::vector<std::string>{"DN410", "BOLSI"}));
  EXPECT_NEAR(eddn.Intersections[1]->Latitude, 49 + 24.5 / 60, 1e-12);
  EXPECT_NEAR(eddn.Intersections[1]->Longitude, 11 + 12.25 / 60, 1e-12);
  ASSERT_EQ(Names(eddn.Runways), (std::vector<std::string>{"10", "28"}));
  const TRunway& runway = *eddn.Runways[1];
  EXPECT_DOUBLE_EQ(runway.Latitude, 49.494317);
  EXPECT_DOUBLE_EQ(runway.Longitude, 11.098525);
  EXPECT_EQ(runway.Length, 8858);
  EXPECT_EQ(runway.Width, 148);
  EXPECT_EQ(runway.Direction, 280);
  EXPECT_TRUE(eddn.Holds.empty());
}

TEST_F(AirportFile, KeepsBeaconsStrictlyInsideTheOneDegreeBox) {
  const TAirport& box = Find(Airports, "BOXA");
  EXPECT_EQ(Names(box.VORs), (std::vector<std::string>{"NORTHIN", "SOUTHIN", "EASTIN", "WESTIN", "CORNER"}));
  EXPECT_EQ(Names(box.DMEs), std::vector<std::string>{"BOXD"});
  EXPECT_TRUE(box.NDBs.empty());
  // No distance filter for the airport's own intersections and runways; none at all here.
  EXPECT_TRUE(box.Intersections.empty());
  EXPECT_TRUE(box.Runways.empty());
}

TEST_F(AirportFile, NearbyAirportsEachHoldTheirOwnCopies) {
  const TAirport& first = Find(Airports, "AAAA");
  const TAirport& second = Find(Airports, "BBBB");
  ASSERT_EQ(Names(first.VORs), std::vector<std::string>{"MID"});
  ASSERT_EQ(Names(second.VORs), std::vector<std::string>{"MID"});
  EXPECT_NE(first.VORs[0].get(), second.VORs[0].get());
  EXPECT_DOUBLE_EQ(first.VORs[0]->Latitude, 10.25);
  EXPECT_DOUBLE_EQ(second.VORs[0]->Latitude, 10.25);
  EXPECT_EQ(first.VORs[0]->ScreenX, -1);
  // File order, not distance order.
  EXPECT_EQ(Names(first.NDBs), (std::vector<std::string>{"NDB1", "NDB2"}));
  EXPECT_EQ(Names(second.NDBs), (std::vector<std::string>{"NDB1", "NDB2"}));
}

TEST_F(AirportFile, ReadsPropertiesAsAttributesOrChildElementsTheAttributeWinning) {
  EXPECT_NEAR(Find(Airports, "ATTR").Latitude, 49.49783, 1e-5);
  const TAirport& child = Find(Airports, "CHLD");
  EXPECT_NEAR(child.Latitude, 49.49783, 1e-5);
  EXPECT_EQ(child.GetScaleX(), 2.5);

  // Names of properties and groups in any letter case.
  const TAirport& scaled = Find(Airports, "SCAL");
  EXPECT_EQ(scaled.Latitude, -33.5);
  EXPECT_EQ(scaled.Longitude, -70.5);
  EXPECT_EQ(Names(scaled.Intersections), std::vector<std::string>{"LOWER"});
  ASSERT_EQ(Names(scaled.Runways), std::vector<std::string>{"36"});
  EXPECT_EQ(scaled.Runways[0]->Length, 9000);
  EXPECT_EQ(scaled.Runways[0]->Width, 150);
  EXPECT_EQ(scaled.Runways[0]->Direction, 360);
}

TEST_F(AirportFile, ScaleAndOffsetTakeCoordinateTextsOrTheirDefaults) {
  const TAirport& scaled = Find(Airports, "SCAL");
  EXPECT_EQ(scaled.GetScaleX(), 2.5);
  EXPECT_EQ(scaled.GetScaleY(), 1.5);
  EXPECT_EQ(scaled.GetOffsetX(), -3.0);
  EXPECT_EQ(scaled.GetOffsetY(), -0.5);
  const TAirport& plain = Find(Airports, "EDDN");
  EXPECT_EQ(plain.GetScaleX(), 1.0);
  EXPECT_EQ(plain.GetScaleY(), 1.0);
  EXPECT_EQ(plain.GetOffsetX(), 0.0);
  EXPECT_EQ(plain.GetOffsetY(), 0.0);
}

TEST_F(AirportFile, SelectionMatchesTheExactCodeAndTakesTheLastMatch) {
  EXPECT_EQ(SelectAirportByCode(Airports, "EDDN"), Airports[0].get());
  EXPECT_EQ(SelectAirportByCode(Airports, "eddn"), nullptr);
  EXPECT_EQ(SelectAirportByCode(Airports, "EDDN "), nullptr);
  EXPECT_EQ(SelectAirportByCode(Airports, ""), nullptr);
  EXPECT_EQ(SelectAirportByCode(Airports, "DUPE"), Airports[8].get());
  EXPECT_EQ(SelectAirportByCode({}, "EDDN"), nullptr);
}

// The order in which the hooks and the building steps meet.
struct THookLog {
  TAirportFileHooks Hooks(TAirports& airports) {
    const auto note = [this, &airports](const char* step) {
      return [this, &airports, step](TAirport& airport) {
        // The airport is in the list before its beacons are built, and nothing of the step is yet.
        std::string entry = airport.ICAO + ":" + step;
        if (airports.empty() || airports.back().get() != &airport) entry += "(not appended)";
        Steps.push_back(entry + "/" +
                        std::to_string(airport.VORs.size() + airport.DMEs.size() + airport.NDBs.size() +
                                       airport.Intersections.size() + airport.Runways.size()));
      };
    };
    return {note("VOR"), note("DME"), note("NDB"), note("FIX"), note("RWY")};
  }
  std::vector<std::string> Steps;
};

TEST(AirportFileHooks, RunBeforeEachBuildingStepOfEachAirport) {
  TAirportFile file;
  file.Open(kFixture);
  EXPECT_EQ(file.AirportCount(), 9);
  TAirports airports;
  THookLog log;
  file.BuildAirports(airports, log.Hooks(airports));
  file.Close();
  ASSERT_EQ(log.Steps.size(), 9u * 5u);
  EXPECT_EQ(std::vector<std::string>(log.Steps.begin(), log.Steps.begin() + 6),
            (std::vector<std::string>{"EDDN:VOR/0", "EDDN:DME/1", "EDDN:NDB/2", "EDDN:FIX/3", "EDDN:RWY/5",
                                      "AAAA:VOR/0"}));
  EXPECT_EQ(airports.size(), 9u);
}

// A small document around one airport; the pieces replace parts of it.
std::string Document(const std::string& airport,
                     const std::string& vors = "<NUB LAT=\"N49 30.07\" LON=\"E011 02.06\"/>",
                     const std::string& dmes = "", const std::string& ndbs = "") {
  return "<AIRPORTS>" + airport + "</AIRPORTS>\n<VORS>" + vors + "</VORS>\n<DMES>" + dmes +
         "</DMES>\n<NDBS>" + ndbs + "</NDBS>\n";
}

const std::string kGoodAirport =
    "<EDDN LAT=\"N49 29.87\" LON=\"E011 04.68\"><RUNWAY><28 LAT=\"49.49\" LON=\"11.09\" LENGTH=\"8858\" "
    "WIDTH=\"148\" DIRECTION=\"280\"/></RUNWAY></EDDN>";

struct TBadCase {
  const char* Name;
  std::string Text;
  std::string Message;
};

// Loads the document with one way of searching and gives the error and the hook steps on the way.
struct TOutcome {
  std::string Error;
  std::vector<std::string> Steps;
  std::size_t Airports = 0;
  std::string Lists;  // every airport's beacons, also of an airport that stopped half-built
};

TOutcome Load(const std::string& text, TNavaidSearch search) {
  TOutcome outcome;
  TAirports airports;
  THookLog log;
  try {
    TAirportFile file;
    file.Parse(text);
    file.BuildAirports(airports, log.Hooks(airports), search);
  } catch (const TAirportFileError& error) {
    outcome.Error = error.what();
  }
  outcome.Steps = log.Steps;
  outcome.Airports = airports.size();
  for (const auto& airport : airports) {
    for (const auto& vor : airport->VORs)
      outcome.Lists += vor->Name + " ";
    for (const auto& dme : airport->DMEs)
      outcome.Lists += dme->Name + " ";
    for (const auto& ndb : airport->NDBs)
      outcome.Lists += ndb->Name + " ";
    outcome.Lists += "| ";
  }
  return outcome;
}

TEST(AirportFileErrors, NameTheElementThePropertyAndTheText) {
  const TBadCase cases[] = {
      {"missing LAT", Document("<EDDN LON=\"E011 04.68\"/>"), "Airport.xml: EDDN LAT is empty or missing"},
      {"empty LON", Document("<EDDN LAT=\"N49 29.87\" LON=\"\"/>"),
       "Airport.xml: EDDN LON is empty or missing"},
      {"bad LAT", Document("<EDDN LAT=\"N49 2x.87\" LON=\"E011 04.68\"/>"),
       "Airport.xml: EDDN LAT \"N49 2x.87\" is not a valid coordinate"},
      {"bad SCALEX", Document("<EDDN LAT=\"1\" LON=\"1\" SCALEX=\"big\"/>"),
       "Airport.xml: EDDN SCALEX \"big\" is not a valid number"},
      {"bad LENGTH",
       Document("<EDDN LAT=\"1\" LON=\"1\"><RUNWAY><28 LAT=\"1\" LON=\"1\" LENGTH=\"12a\" WIDTH=\"1\" "
                "DIRECTION=\"1\"/></RUNWAY></EDDN>"),
       "Airport.xml: EDDN/RUNWAY/28 LENGTH \"12a\" is not a valid integer"},
      {"missing WIDTH",
       Document("<EDDN LAT=\"1\" LON=\"1\"><RUNWAY><28 LAT=\"1\" LON=\"1\" LENGTH=\"1\" "
                "DIRECTION=\"1\"/></RUNWAY></EDDN>"),
       "Airport.xml: EDDN/RUNWAY/28 WIDTH is empty or missing"},
      {"bad DIRECTION",
       Document("<EDDN LAT=\"1\" LON=\"1\"><Runway><10 LAT=\"1\" LON=\"1\" LENGTH=\"1\" WIDTH=\"1\" "
                "DIRECTION=\"1.5\"/></Runway></EDDN>"),
       "Airport.xml: EDDN/Runway/10 DIRECTION \"1.5\" is not a valid integer"},
      {"bad fix", Document("<EDDN LAT=\"1\" LON=\"1\"><FIX><ABC LAT=\"1\" LON=\"x\"/></FIX></EDDN>"),
       "Airport.xml: EDDN/FIX/ABC LON \"x\" is not a valid coordinate"},
      {"bad VOR", Document(kGoodAirport, "<NUB LAT=\"1\" LON=\"1\"/><BAD LAT=\"N\" LON=\"1\"/>"),
       "Airport.xml: VORS/BAD LAT \"N\" is not a valid coordinate"},
      {"bad NDB far away", Document(kGoodAirport, "", "", "<FAR LAT=\"80\"/>"),
       "Airport.xml: NDBS/FAR LON is empty or missing"},
  };
  for (const TBadCase& c : cases) {
    EXPECT_EQ(Load(c.Text, TNavaidSearch::Indexed).Error, c.Message) << c.Name;
  }
}

TEST(AirportFileErrors, BothSearchesStopAtTheSameFirstErrorAtTheSameStep) {
  const std::string second = "<EDDM LAT=\"N48 21.23\" LON=\"E011 47.17\"/>";
  const std::string documents[] = {
      Document(kGoodAirport + second,
               "<NUB LAT=\"1\" LON=\"1\"/><NEAR LAT=\"49.5\" LON=\"11\"/><BAD LAT=\"?\" "
               "LON=\"1\"/><AFTER LAT=\"49.5\" LON=\"11\"/>"),
      Document(kGoodAirport + second, "", "<A LAT=\"1\"/>", "<B LAT=\"x\"/>"),
      Document(kGoodAirport + "<BROKEN LAT=\"1\"/>", "", "<A LAT=\"1\"/>"),
      Document(second + "<EDDN LAT=\"1\" LON=\"1\"><FIX><F LAT=\"1\" LON=\"\"/></FIX></EDDN>", "<BAD/>"),
      // Beacons are never read when there is no airport.
      Document("", "<BAD/>", "<BAD/>", "<BAD/>"),
  };
  for (const std::string& text : documents) {
    const TOutcome indexed = Load(text, TNavaidSearch::Indexed);
    const TOutcome every = Load(text, TNavaidSearch::EveryAirport);
    EXPECT_EQ(indexed.Error, every.Error) << text;
    EXPECT_EQ(indexed.Steps, every.Steps) << text;
    EXPECT_EQ(indexed.Airports, every.Airports) << text;
    EXPECT_EQ(indexed.Lists, every.Lists) << text;
  }
  // The VOR error surfaces after the first airport's VOR hook and before its DME hook, with the
  // good beacons before the bad one in that airport's list.
  const TOutcome first = Load(documents[0], TNavaidSearch::Indexed);
  EXPECT_EQ(first.Steps, std::vector<std::string>{"EDDN:VOR/0"});
  EXPECT_EQ(first.Airports, 1u);
  EXPECT_EQ(first.Lists, "NEAR | ");
  EXPECT_EQ(Load(documents[4], TNavaidSearch::Indexed).Error, "");
}

TEST(AirportFileErrors, MissingFileNamesIt) {
  try {
    LoadAirportFile("/nonexistent/folder/Airport.xml");
    FAIL() << "no error";
  } catch (const TAirportFileError& error) {
    EXPECT_NE(std::string(error.what()).find("Cannot open file \"/nonexistent/folder/Airport.xml\""),
              std::string::npos)
        << error.what();
  }
  EXPECT_THROW(LoadAirportFile(CORVANDEL_TEST_DATA), TAirportFileError);  // a folder
}

TEST(AirportFileErrors, FewerThanFourGroupsIsAnError) {
  TAirportFile file;
  try {
    file.Parse("<AIRPORTS><EDDN LAT=\"1\" LON=\"1\"/></AIRPORTS><VORS/><DMES/>");
    FAIL() << "no error";
  } catch (const TAirportFileError& error) {
    EXPECT_STREQ(error.what(),
                 "Airport.xml holds 3 top-level groups; it needs four: airports, VORs, DMEs and NDBs");
  }
  EXPECT_THROW(file.Parse(""), TAirportFileError);
}

TEST(AirportFileErrors, ParseErrorIsHandedOnAndWhatWasReadIsBuilt) {
  // The fifth group never closes: the reader stops there with the four groups read.
  const std::string text = Document(kGoodAirport) + "<EXTRA><X/>";
  TAirportFile file;
  file.Parse(text);
  EXPECT_EQ(file.ParseErrorCode(), 3);
  EXPECT_EQ(file.ParseErrorDescription(), "End tag missing at position " + std::to_string(text.size()));
  TAirports airports;
  file.BuildAirports(airports);
  ASSERT_EQ(airports.size(), 1u);
  EXPECT_EQ(Names(airports[0]->VORs), std::vector<std::string>{"NUB"});

  // When the error cuts the groups short, the message says both (the unclosed group counts).
  TAirportFile cut;
  try {
    cut.Parse("<AIRPORTS><EDDN LAT=\"1\" LON=\"1\"/></AIRPORTS><VORS>");
    FAIL() << "no error";
  } catch (const TAirportFileError& error) {
    EXPECT_NE(std::string(error.what()).find("holds 2 top-level groups;"), std::string::npos) << error.what();
    EXPECT_NE(std::string(error.what()).find("End tag missing at position"), std::string::npos)
        << error.what();
  }
}

// Many airports and beacons scattered over a small area, many on the edges of each other's boxes:
// both searches build the same lists.
TEST(AirportFileSearch, IndexedAndEveryAirportBuildTheSameLists) {
  std::mt19937 random(20240613);
  std::uniform_int_distribution<int> tenths(0, 60);
  const auto coordinate = [&](bool latitude) {
    const int value = tenths(random);
    // Whole tenths as decimal or as degrees and minutes, so that many land exactly on box edges.
    if (random() % 2 == 0) return std::to_string(value / 10) + "." + std::to_string(value % 10);
    return std::string(latitude ? "N" : "E") + std::to_string(value / 10) + " " +
           std::to_string((value % 10) * 6) + ".00";
  };
  std::string airports, groups[3];
  for (int i = 0; i < 150; ++i) {
    airports +=
        "<A" + std::to_string(i) + " LAT=\"" + coordinate(true) + "\" LON=\"" + coordinate(false) + "\"/>";
  }
  for (int g = 0; g < 3; ++g) {
    for (int i = 0; i < 200; ++i) {
      groups[g] +=
          "<N" + std::to_string(i) + " LAT=\"" + coordinate(true) + "\" LON=\"" + coordinate(false) + "\"/>";
    }
  }
  const std::string text = Document(airports, groups[0], groups[1], groups[2]);
  TAirports indexed, every;
  TAirportFile first, second;
  first.Parse(text);
  first.BuildAirports(indexed, {}, TNavaidSearch::Indexed);
  second.Parse(text);
  second.BuildAirports(every, {}, TNavaidSearch::EveryAirport);
  ASSERT_EQ(indexed.size(), every.size());
  std::size_t copies = 0;
  for (std::size_t i = 0; i < indexed.size(); ++i) {
    const auto same = [&](const auto& a, const auto& b) {
      ASSERT_EQ(a.size(), b.size()) << indexed[i]->ICAO;
      for (std::size_t k = 0; k < a.size(); ++k) {
        EXPECT_EQ(a[k]->Name, b[k]->Name);
        EXPECT_EQ(a[k]->Latitude, b[k]->Latitude);
        EXPECT_EQ(a[k]->Longitude, b[k]->Longitude);
      }
      copies += a.size();
    };
    same(indexed[i]->VORs, every[i]->VORs);
    same(indexed[i]->DMEs, every[i]->DMEs);
    same(indexed[i]->NDBs, every[i]->NDBs);
  }
  EXPECT_GT(copies, 1000u);
}

}  // namespace
}  // namespace corvandel
