// The traffic controller's poll against the module emulator: batches, own aircraft, records, aging,
// runway closure requests, weather.

#include "radar/TAirport.h"
#include "scripting/ScriptDateTime.h"
#include "scripting/TDCScripter.h"
#include "simlink/WireBytes.h"
#include "traffic/TrafficTestSupport.h"

#include <gmock/gmock.h>

#include <cmath>
#include <limits>
#include <map>

namespace corvandel::test {
namespace {

using ::testing::ElementsAre;

// The span runs from the first ground supplement up to 96 × 40 bytes past the first airborne
// entry; every table read of a poll has to fall inside it.
bool IsTrafficOffset(std::uint32_t offset) {
  return offset >= fsoffset::kGroundTrafficSupplements &&
         offset < fsoffset::kAirborneTrafficEntries + 96 * 40;
}

class PollTest : public ControllerTest {};

// A poll is five batches in this order: a write of the weather request with no reads, latitude low
// and high, the other own-aircraft fields, both traffic tables, and the weather read.
TEST_F(PollTest, OnePollSendsFiveBatchesInOrderWithTheTablesInOne) {
  Emulator.SetLogging(true);
  const std::uint64_t before = Emulator.BatchCount();
  Poll();
  ASSERT_EQ(Emulator.BatchCount(), before + 5);
  const std::uint64_t first = before + 1;

  const auto writes = Emulator.WritesInBatch(first);
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].Offset, fsoffset::kWeather);
  EXPECT_EQ(writes[0].Bytes.size(), fsoffset::kWeatherSize);

  std::map<std::uint64_t, std::vector<std::uint32_t>> reads;
  for (const auto& read : Emulator.ReadLog())
    reads[read.Batch].push_back(read.Offset);
  EXPECT_EQ(reads.count(first), 0u);
  EXPECT_THAT(reads[first + 1], ElementsAre(fsoffset::kLatitude, fsoffset::kLatitudeHigh));
  EXPECT_THAT(
      reads[first + 2],
      ElementsAre(fsoffset::kLongitude, fsoffset::kLongitudeHigh, fsoffset::kFlightNumber, fsoffset::kAirline,
                  fsoffset::kAltitude, fsoffset::kAltitudeHigh, fsoffset::kLocalHour, fsoffset::kLocalMinute,
                  fsoffset::kLocalSecond, fsoffset::kOnGround, fsoffset::kGpsLatitude,
                  fsoffset::kGpsLongitude, fsoffset::kGpsAltitude, fsoffset::kCom1));
  // 384 reads are one entry and one supplement for each of 96 ground and then 96 airborne slots.
  // Slot i's pair sits at 2i and 2i + 1, so ground slot 95 is at 190 and 191 and airborne slot 0
  // starts at 192.
  const std::vector<std::uint32_t>& tables = reads[first + 3];
  ASSERT_EQ(tables.size(), 384u);
  EXPECT_EQ(tables[0], fsoffset::GroundTrafficEntry(0));
  EXPECT_EQ(tables[1], fsoffset::GroundTrafficSupplement(0));
  EXPECT_EQ(tables[190], fsoffset::GroundTrafficEntry(95));
  EXPECT_EQ(tables[191], fsoffset::GroundTrafficSupplement(95));
  EXPECT_EQ(tables[192], fsoffset::AirborneTrafficEntry(0));
  EXPECT_EQ(tables[383], fsoffset::AirborneTrafficSupplement(95));
  for (std::uint32_t offset : tables)
    EXPECT_TRUE(IsTrafficOffset(offset));
  EXPECT_THAT(reads[first + 4], ElementsAre(fsoffset::kWeather));
}

TEST_F(PollTest, WithoutLinkPollDoesNothing) {
  // With no link, Poll neither calls its callback nor creates records, and the refresh rate keeps
  // its initial 10.
  TATC unlinked(nullptr, "no-such-ATC.txt");
  int polled = 0;
  unlinked.Poll([&] { ++polled; });
  EXPECT_EQ(polled, 0);
  EXPECT_TRUE(unlinked.GetAircraftList().empty());
  EXPECT_EQ(unlinked.GetRefreshRate(), 10);
}

// A slot id of -5000 gives key 5000, and SimId keeps the sign. FindAircraft finds the record by
// either 5000 or -5000, but -5001 finds nothing.
TEST_F(PollTest, SlotIdMinus5000GivesKey5000AndTheNextPollUpdatesTheSameRecord) {
  TestAircraft a;
  a.Id = -5000;
  a.Latitude = 49.25f;
  a.Longitude = 11.125f;
  a.Altitude = 12345.9f;
  a.Heading = 270;
  a.State = 139;
  a.RunwayNumber = 25;
  a.RunwayDesignator = 1;
  a.COM1 = 0x1905;
  PutAircraft(Emulator, TTable::Ground, 0, a);
  Poll();
  ASSERT_EQ(ATC.GetAircraftList().size(), 1u);
  const TAircraft& record = *ATC.GetAircraftList()[0];
  EXPECT_EQ(record.Key, 5000);
  EXPECT_EQ(record.SimId, -5000);
  EXPECT_EQ(record.ATCId, "DLH123");
  EXPECT_EQ(record.Departure, "EDDN");
  EXPECT_EQ(record.Destination, "EDDF");
  EXPECT_DOUBLE_EQ(record.TrackLatitude, 49.25);
  EXPECT_DOUBLE_EQ(record.TrackLongitude, 11.125);
  // 12345.9 ft is stored as 12345, so the fraction is dropped.
  EXPECT_EQ(record.TrackAltitude, 12345);
  EXPECT_EQ(record.Heading, 270);
  EXPECT_EQ(record.State, 139);
  EXPECT_EQ(record.RunwayNumber, 25);
  EXPECT_EQ(record.RunwayDesignator, 1);
  EXPECT_EQ(record.COM1, 0x1905);
  EXPECT_DOUBLE_EQ(record.LastSeen, kTestEpoch);
  EXPECT_FALSE(record.Gone);
  EXPECT_EQ(ATC.FindAircraft(-5000), &record);
  EXPECT_EQ(ATC.FindAircraft(5000), &record);
  EXPECT_EQ(ATC.FindAircraft(-5001), nullptr);

  // Identification, departure and destination are taken only at creation.
  a.Latitude = 49.75f;
  a.Altitude = 3000.0f;
  a.State = 141;
  a.ATCId = "OTHER";
  a.Departure = "LOWW";
  a.Destination = "EDDM";
  a.RunwayNumber = 7;
  // The aircraft moves to ground slot 4 and slot 0 is emptied; the id, not the slot, ties the new
  // data to the existing record.
  PutAircraft(Emulator, TTable::Ground, 4, a);
  PutAircraft(Emulator, TTable::Ground, 0, TestAircraft{.Id = 0});
  AdvanceSeconds(1);
  Poll();
  ASSERT_EQ(ATC.GetAircraftList().size(), 1u);
  EXPECT_DOUBLE_EQ(record.TrackLatitude, 49.75);
  EXPECT_EQ(record.TrackAltitude, 3000);
  EXPECT_EQ(record.State, 141);
  EXPECT_EQ(record.RunwayNumber, 7);
  EXPECT_EQ(record.ATCId, "DLH123");
  EXPECT_EQ(record.Departure, "EDDN");
  EXPECT_EQ(record.Destination, "EDDF");
  EXPECT_DOUBLE_EQ(record.LastSeen, NowDays);
}

// A positive id keeps its one record (its key is the id's magnitude); no poll adds another.
TEST_F(PollTest, PositiveSlotIdKeepsOneRecord) {
  // Three polls of the same positive id still leave one record, keyed 7000.
  PutAircraft(Emulator, TTable::Airborne, 2, TestAircraft{.Id = 7000});
  for (int i = 0; i < 3; ++i)
    Poll();
  ASSERT_EQ(ATC.GetAircraftList().size(), 1u);
  EXPECT_EQ(ATC.GetAircraftList()[0]->Key, 7000);
  EXPECT_EQ(ATC.GetAircraftList()[0]->SimId, 7000);
}

TEST_F(PollTest, RecordsAreKeptInOrderOfFirstSightingAcrossBothTables) {
  // Ground slots are read before airborne ones, each in slot order, so ids -1, -2, -3 and -4
  // become keys 1 to 4 no matter the order they were placed in.
  PutAircraft(Emulator, TTable::Airborne, 0, TestAircraft{.Id = -3});
  PutAircraft(Emulator, TTable::Ground, 95, TestAircraft{.Id = -2});
  PutAircraft(Emulator, TTable::Ground, 0, TestAircraft{.Id = -1});
  PutAircraft(Emulator, TTable::Airborne, 95, TestAircraft{.Id = -4});
  Poll();
  std::vector<int> keys;
  for (const auto& record : ATC.GetAircraftList())
    keys.push_back(record->Key);
  EXPECT_THAT(keys, ElementsAre(1, 2, 3, 4));
}

TEST_F(PollTest, AircraftInBothTablesIsOneRecordAndTheLaterSlotWins) {
  // The airborne table is read after the ground table, so its latitude and state overwrite the
  // ground slot's values in the same poll.
  PutAircraft(Emulator, TTable::Ground, 3, TestAircraft{.Id = -42, .Latitude = 49.0f, .State = 137});
  PutAircraft(Emulator, TTable::Airborne, 1,
              TestAircraft{.Id = -42, .Latitude = 50.0f, .ATCId = "AIRBORNE", .State = 140});
  Poll();
  ASSERT_EQ(ATC.GetAircraftList().size(), 1u);
  const TAircraft& record = *ATC.GetAircraftList()[0];
  EXPECT_DOUBLE_EQ(record.TrackLatitude, 50.0);
  EXPECT_EQ(record.State, 140);
  EXPECT_EQ(record.ATCId, "DLH123");  // created from the first slot
}

TEST_F(PollTest, FullTablesGive192Records) {
  for (int i = 0; i < 96; ++i) {
    // Fills every slot of both tables, 96 each.
    PutAircraft(Emulator, TTable::Ground, i, TestAircraft{.Id = -(1000 + i)});
    PutAircraft(Emulator, TTable::Airborne, i, TestAircraft{.Id = -(2000 + i)});
  }
  Poll();
  EXPECT_EQ(ATC.GetAircraftList().size(), 192u);
  // Slot numbers 96 to 99 and 196 to 199 still read as empty with every table slot filled.
  for (int empty : {96, 97, 98, 99, 196, 197, 198, 199})
    EXPECT_EQ(ATC.GetSlot(empty).Id(), 0) << empty;
}

TEST_F(PollTest, EmptyTablesMakeRecordsGoneAfterMoreThanTwoWholeSeconds) {
  PutAircraft(Emulator, TTable::Ground, 0, TestAircraft{.Id = -1});
  Poll();
  ClearTraffic(Emulator);
  // The record stays in the list after its aircraft disappears; only its Gone flag changes.
  const TAircraft& record = *ATC.GetAircraftList()[0];
  struct Step {
    double AtSeconds;
    bool Gone;
  };
  // The step times are absolute seconds after kTestEpoch: gone becomes true at 3.0 s and not at
  // 2.999 s.
  for (const Step step : {Step{1.0, false}, Step{2.0, false}, Step{2.999, false}, Step{3.0, true}}) {
    NowDays = kTestEpoch + step.AtSeconds / 86400.0;
    Poll();
    EXPECT_EQ(record.Gone, step.Gone) << step.AtSeconds << " s";
  }
  EXPECT_EQ(ATC.GetAircraftList().size(), 1u);
}

// Five seconds without the aircraft makes the record gone. When the simulator lists it again,
// position and LastSeen are updated but Gone stays true.
TEST_F(PollTest, RecordThatComesBackIsUpdatedButStaysGone) {
  PutAircraft(Emulator, TTable::Ground, 0, TestAircraft{.Id = -1, .Latitude = 49.0f});
  Poll();
  ClearTraffic(Emulator);
  AdvanceSeconds(5);
  Poll();
  const TAircraft& record = *ATC.GetAircraftList()[0];
  ASSERT_TRUE(record.Gone);
  PutAircraft(Emulator, TTable::Airborne, 7, TestAircraft{.Id = -1, .Latitude = 49.5f});
  AdvanceSeconds(1);
  Poll();
  ASSERT_EQ(ATC.GetAircraftList().size(), 1u);
  EXPECT_TRUE(record.Gone);
  EXPECT_DOUBLE_EQ(record.TrackLatitude, 49.5);
  EXPECT_DOUBLE_EQ(record.LastSeen, NowDays);
}

// A poll whose exchanges fail fills nothing: the own aircraft and the weather keep what the last
// good poll read. The records age all the same, gone after two seconds unseen; one the simulator
// listed the last time it answered comes back when it lists it again, one it no longer lists stays
// gone.
TEST_F(PollTest, FailedExchangesKeepTheValuesWhileTheRecordsAgeAndComeBack) {
  auto airport = std::make_unique<TAirport>();
  airport->ICAO = "EDDN";
  ATC.SetAirport(airport.get());
  // Before the failures, the accepted weather gives 1013 and both records exist.
  AnswerWeather(Emulator, TestWeather{});
  PutAircraft(Emulator, TTable::Ground, 0, TestAircraft{.Id = -1});
  PutAircraft(Emulator, TTable::Ground, 1, TestAircraft{.Id = -2});
  PutDouble(Emulator, fsoffset::kGpsLatitude, 49.5);
  PutDouble(Emulator, fsoffset::kGpsLongitude, 11.0);
  PutDouble(Emulator, fsoffset::kGpsAltitude, 100.0);
  PutLe16(Emulator, fsoffset::kCom1, 0x1825);
  Emulator.Poke(fsoffset::kAirline, "DLH", 4);
  Poll();
  ASSERT_EQ(ATC.GetPressure(), 1013);
  ASSERT_EQ(ATC.GetAircraftList().size(), 2u);
  const TAircraft& first = *ATC.GetAircraftList()[0];
  const TAircraft& second = *ATC.GetAircraftList()[1];

  // New values are placed in the simulator that the failing polls must not pick up.
  PutDouble(Emulator, fsoffset::kGpsLatitude, 10.0);
  AnswerWeather(Emulator, TestWeather{.Pressure = 0});
  // Each failure kind is followed by 10 more seconds, which is enough for both records to become
  // gone.
  for (TSendFailure failure : {TSendFailure::NotSuccess, TSendFailure::TimeOut, TSendFailure::SystemError}) {
    Emulator.FailSends(failure);
    AdvanceSeconds(10);
    Poll();
    Emulator.ClearSendFailures();
    EXPECT_TRUE(first.Gone);
    EXPECT_TRUE(second.Gone);
    EXPECT_DOUBLE_EQ(ATC.Latitude, 49.5);
    // PutDouble gave 100 m, which is 328.08399 ft. "DLH " is the airline joined to the empty
    // flight number by a space.
    EXPECT_NEAR(ATC.Altitude, 328.08399, 1e-9);
    EXPECT_EQ(ATC.Name, "DLH ");
    EXPECT_EQ(ATC.GetCOMFrequency(), "11825");
    EXPECT_EQ(ATC.GetPressure(), 1013);
  }

  // The simulator answers again and lists only the first.
  PutAircraft(Emulator, TTable::Ground, 1, TestAircraft{.Id = 0});
  Poll();
  EXPECT_FALSE(first.Gone);
  EXPECT_TRUE(second.Gone);
  EXPECT_DOUBLE_EQ(ATC.Latitude, 10.0);
  EXPECT_EQ(ATC.GetPressure(), 0);
  // Listed again later, the second is an aircraft that had vanished: it stays gone.
  PutAircraft(Emulator, TTable::Ground, 1, TestAircraft{.Id = -2});
  AdvanceSeconds(1);
  Poll();
  EXPECT_TRUE(second.Gone);
  EXPECT_DOUBLE_EQ(second.LastSeen, NowDays);
}

// A module that does not answer the first exchange gets nothing more in that cycle; one that
// answers, even with a refusal, gets all five batches.
TEST_F(PollTest, APollWhoseFirstExchangeIsUnansweredSendsNothingMore) {
  // A timeout makes the link retry the first exchange kSendAttempts times and then give up on the
  // cycle. A NotSuccess reply counts as answered, so there is one send for each of the five
  // batches.
  Emulator.FailSends(TSendFailure::TimeOut);
  std::uint64_t sends = Transport.SendAttempts();
  Poll();
  EXPECT_EQ(Transport.SendAttempts() - sends, static_cast<std::uint64_t>(fsuipc::kSendAttempts));
  Emulator.FailSends(TSendFailure::NotSuccess);
  sends = Transport.SendAttempts();
  Poll();
  EXPECT_EQ(Transport.SendAttempts() - sends, 5u);
}

// While a poll is out, the next one does not start: the records age as after a poll that saw
// nothing, and the drawing is told at once. The answers, when they come, are taken over as usual.
TEST_F(PollTest, WhileAPollIsOutTheNextOnlyAgesTheRecords) {
  // The record is seen once so that it has a LastSeen to age from.
  PutAircraft(Emulator, TTable::Ground, 0, TestAircraft{.Id = -1});
  Poll();
  const TAircraft& record = *ATC.GetAircraftList()[0];
  const std::uint64_t batches = Emulator.BatchCount();

  int polled = 0;
  // Not draining leaves this poll out.
  ATC.Poll([&] { ++polled; });
  EXPECT_TRUE(ATC.PollOut());
  AdvanceSeconds(3);
  // Three seconds later the second poll finds the first still out. It only ages the record, making
  // it gone, and calls its callback at once.
  ATC.Poll([&] { ++polled; });
  EXPECT_EQ(polled, 1) << "the second poll told the drawing at once";
  EXPECT_TRUE(record.Gone);
  // Answering the first poll runs its callback, adds that poll's five batches only, and brings the
  // record back because it was listed.
  Drain();
  EXPECT_EQ(polled, 2);
  EXPECT_FALSE(ATC.PollOut());
  EXPECT_EQ(Emulator.BatchCount(), batches + 5) << "one poll's batches";
  EXPECT_FALSE(record.Gone) << "the simulator listed it: it is back";
  EXPECT_DOUBLE_EQ(record.LastSeen, NowDays);
}

// Another airport chosen while a poll is out: the reply for the old station brings no values, and
// the next poll asks for the new airport.
TEST_F(PollTest, AnAirportChosenWhileAPollIsOutIsAskedForNext) {
  TAirport eddn;
  eddn.ICAO = "EDDN";
  TAirport eddm;
  eddm.ICAO = "EDDM";
  ATC.SetAirport(&eddn);
  AnswerWeather(Emulator, TestWeather{.Station = "EDDN"});
  ATC.Poll({});
  // The airport changes after the request for EDDN has been queued, so the EDDN reply no longer
  // matches the centre and pressure stays 0.
  ATC.SetAirport(&eddm);
  Drain();
  EXPECT_EQ(ATC.GetPressure(), 0);
  EXPECT_EQ(wire::WeatherStation(ATC.GetWeatherBlock().data()), "EDDM");

  Emulator.SetLogging(true);
  AnswerWeather(Emulator, TestWeather{.Station = "EDDM"});
  Poll();
  // BatchCount() - 4 is the first of the last poll's five batches, the one that writes the weather
  // request.
  const auto request = Emulator.WritesInBatch(Emulator.BatchCount() - 4);
  ASSERT_EQ(request.size(), 1u);
  EXPECT_EQ(wire::WeatherStation(request[0].Bytes.data()), "EDDM");
  EXPECT_EQ(ATC.GetPressure(), 1013);
}

// Own position from the GPS doubles; a double reading exactly 0.0 falls back to the 64-bit field of
// that value only.
struct OwnPositionCase {
  const char* Name;
  double GpsLatitude;
  double GpsLongitude;
  double GpsAltitudeM;
  double Latitude;
  double Longitude;
  double AltitudeFt;
};

void PrintTo(const OwnPositionCase& c, std::ostream* out) {
  *out << c.Name;
}

class OwnPositionTest : public ControllerTest, public ::testing::WithParamInterface<OwnPositionCase> {};

// 64-bit fields: latitude high 5000000 low 2^31, longitude high 0x08000000 low 0, altitude high 1200.
constexpr double kFallbackLatitude = 5000000.5 * 90.0 / 10001750.0;
constexpr double kFallbackLongitude = 134217728.0 * 360.0 / 4294967296.0;

TEST_P(OwnPositionTest, GpsValuesWithPerValueFallback) {
  const OwnPositionCase& c = GetParam();
  // The altitude low word is all ones, yet the expected fallback is exactly 1200, so only the high
  // word is used for altitude.
  PutLe32(Emulator, fsoffset::kLatitude, 0x80000000u);
  PutLe32(Emulator, fsoffset::kLatitudeHigh, 5000000);
  PutLe32(Emulator, fsoffset::kLongitude, 0);
  PutLe32(Emulator, fsoffset::kLongitudeHigh, 0x08000000);
  PutLe32(Emulator, fsoffset::kAltitude, 0xFFFFFFFFu);
  PutLe32(Emulator, fsoffset::kAltitudeHigh, 1200);
  PutDouble(Emulator, fsoffset::kGpsLatitude, c.GpsLatitude);
  PutDouble(Emulator, fsoffset::kGpsLongitude, c.GpsLongitude);
  PutDouble(Emulator, fsoffset::kGpsAltitude, c.GpsAltitudeM);
  Poll();
  EXPECT_DOUBLE_EQ(ATC.Latitude, c.Latitude);
  EXPECT_DOUBLE_EQ(ATC.Longitude, c.Longitude);
  EXPECT_DOUBLE_EQ(ATC.Altitude, c.AltitudeFt);
}

// Each GPS value falls back on its own: a zero latitude uses the 64-bit latitude but keeps the GPS
// longitude and altitude. GPS altitude is in metres, so 1000 gives 3280.8399 ft and -10 gives
// -32.808399 ft, and negative coordinates are taken unchanged.
INSTANTIATE_TEST_SUITE_P(
    Fallback, OwnPositionTest,
    ::testing::Values(OwnPositionCase{"AllGps", 49.5, 11.0, 1000.0, 49.5, 11.0, 3280.8399},
                      OwnPositionCase{"LatitudeZero", 0.0, 11.0, 1000.0, kFallbackLatitude, 11.0, 3280.8399},
                      OwnPositionCase{"LongitudeZero", 49.5, 0.0, 1000.0, 49.5, kFallbackLongitude, 3280.8399},
                      OwnPositionCase{"AltitudeZero", 49.5, 11.0, 0.0, 49.5, 11.0, 1200.0},
                      OwnPositionCase{"AllZero", 0.0, 0.0, 0.0, kFallbackLatitude, kFallbackLongitude, 1200.0},
                      OwnPositionCase{"SouthWestBelowSea", -33.9, -151.2, -10.0, -33.9, -151.2, -32.808399}),
    CaseName());

TEST_F(PollTest, CallsignTimeGroundFlagAndCOM1OfTheOwnAircraft) {
  // The airline "Lufthansa" fills 10 bytes with its zero byte; the callsign is the airline, a
  // space and the flight number.
  Emulator.Poke(fsoffset::kAirline, "Lufthansa", 10);
  Emulator.Poke(fsoffset::kFlightNumber, "123", 4);
  Emulator.Set<std::uint8_t>(fsoffset::kLocalHour, 7);
  Emulator.Set<std::uint8_t>(fsoffset::kLocalMinute, 4);
  Emulator.Set<std::uint8_t>(fsoffset::kLocalSecond, 9);
  PutLe16(Emulator, fsoffset::kOnGround, 1);
  PutLe16(Emulator, fsoffset::kCom1, 0x1825);
  Poll();
  EXPECT_EQ(ATC.Name, "Lufthansa 123");
  // Local time is a fraction of a day: 7:04:09 is 25449 seconds, divided by 86400.
  EXPECT_DOUBLE_EQ(ATC.GetLocalTime(), (7 * 3600 + 4 * 60 + 9) / 86400.0);
  TDateParts parts;
  ASSERT_TRUE(DecodeDateValue(ATC.GetLocalTime(), parts));
  EXPECT_EQ(parts.Hour * 10000 + parts.Minute * 100 + parts.Second, 70409);
  EXPECT_EQ(ATC.GetOnGround(), 1);
  EXPECT_EQ(ATC.GetCOMFrequency(), "11825");

  // Texts that fill their whole field without a zero byte end at the field.
  Emulator.Poke(fsoffset::kAirline, "ABCDEFGHIJKLMNOPQRSTUVWX", 24);
  Emulator.Poke(fsoffset::kFlightNumber, "123456789012", 12);
  Poll();
  EXPECT_EQ(ATC.Name, "ABCDEFGHIJKLMNOPQRSTUVWX 123456789012");
}

TEST_F(PollTest, SetAirportPrimesTheWeatherRequestWithThreeLetters) {
  // A reply has filled the block; bytes from 12 on stay as they are.
  Emulator.SetAfterWrite([this](std::uint32_t offset, std::uint32_t /*size*/) {
    if (offset != fsoffset::kWeather) return;
    PutLe32(Emulator, fsoffset::kWeather + fsoffset::kWeatherRequestWord, 0xDEADBEEF);
    Emulator.Poke(fsoffset::kWeather + fsoffset::kWeatherStation, "XXXX", 4);
    PutLe16(Emulator, fsoffset::kWeather + fsoffset::kWeatherPressure, 16208);
  });
  Poll();
  // The controller's block must now hold the reply's request word, which shows that the reply is
  // copied back into it.
  ASSERT_EQ(wire::LoadU32(&ATC.GetWeatherBlock()[fsoffset::kWeatherRequestWord]), 0xDEADBEEFu);
  Emulator.SetAfterWrite(nullptr);
  TAirport airport;
  airport.ICAO = "KSF";
  // Setting the airport zeroes bytes 4 to 7 and writes the code into 8 to 11. A three-letter code
  // is followed by a zero byte, and the pressure field keeps its 16208.
  ATC.SetAirport(&airport);
  EXPECT_EQ(ATC.GetAirport(), &airport);
  const auto& block = ATC.GetWeatherBlock();
  EXPECT_THAT(std::vector<std::uint8_t>(block.begin() + 4, block.begin() + 12),
              ElementsAre(0, 0, 0, 0, 'K', 'S', 'F', 0));
  EXPECT_EQ(wire::LoadU16(&block[fsoffset::kWeatherPressure]), 16208);

  Emulator.SetLogging(true);
  Poll();
  const auto writes = Emulator.WritesInBatch(Emulator.BatchCount() - 4);
  ASSERT_EQ(writes.size(), 1u);
  // The next poll's request carries the first 12 bytes of the block as SetAirport left them.
  EXPECT_TRUE(std::equal(block.begin(), block.begin() + 12, writes[0].Bytes.begin()));

  TAirport longCode;
  longCode.ICAO = "EDDNXY";
  // A code longer than four characters is cut to "EDDN", and no airport zeroes bytes 4 to 11.
  ATC.SetAirport(&longCode);
  EXPECT_THAT(std::vector<std::uint8_t>(block.begin() + 8, block.begin() + 12),
              ElementsAre('E', 'D', 'D', 'N'));
  ATC.SetAirport(nullptr);
  EXPECT_THAT(std::vector<std::uint8_t>(block.begin() + 4, block.begin() + 12),
              ElementsAre(0, 0, 0, 0, 0, 0, 0, 0));
}

// Which replies are taken: the station text (cut to four characters) must be the centre's code.
struct WeatherCase {
  const char* Name;
  // The station is cut to four characters before the comparison, so "EDDNXY" still matches EDDN.
  const char* CentreICAO;  // null: no centre airport
  const char* Station;
  bool Accepted;
};

void PrintTo(const WeatherCase& c, std::ostream* out) {
  *out << c.Name;
}

class WeatherTest : public ControllerTest, public ::testing::WithParamInterface<WeatherCase> {};

TEST_P(WeatherTest, ReplyIsTakenOnlyForTheCentreAirport) {
  const WeatherCase& c = GetParam();
  TAirport airport;
  if (c.CentreICAO != nullptr) {
    airport.ICAO = c.CentreICAO;
    ATC.SetAirport(&airport);
  }
  // Earlier values, from an accepted reply.
  TAirport previous;
  previous.ICAO = "PREV";
  ATC.SetAirport(&previous);
  // Raw 16, 200 and 1821 give 1 hPa, 2 visibility units and 10°, the values that a rejected reply
  // must leave in place.
  AnswerWeather(Emulator, TestWeather{.Station = "PREV",
                                      .Pressure = 16,
                                      .Visibility = 200,
                                      .Temperature = 3,
                                      .WindSpeed = 4,
                                      .WindDirection = 1821});
  Poll();
  ASSERT_EQ(ATC.GetPressure(), 1);
  // The previous airport is cleared again so that the second reply is judged against this case's
  // centre.
  ATC.SetAirport(c.CentreICAO != nullptr ? &airport : nullptr);

  AnswerWeather(Emulator, TestWeather{.Station = c.Station});
  Poll();
  if (c.Accepted) {
    EXPECT_EQ(ATC.GetPressure(), 1013);
    EXPECT_EQ(ATC.GetVisibility(), 10);
    EXPECT_EQ(ATC.GetTemperature(), -5);
    EXPECT_EQ(ATC.GetWindSpeed(), 12);
    EXPECT_EQ(ATC.GetWindDirection(), 180);
  } else {
    EXPECT_EQ(ATC.GetPressure(), 1);
    EXPECT_EQ(ATC.GetVisibility(), 2);
    EXPECT_EQ(ATC.GetTemperature(), 3);
    EXPECT_EQ(ATC.GetWindSpeed(), 4);
    EXPECT_EQ(ATC.GetWindDirection(), 10);
  }
}

INSTANTIATE_TEST_SUITE_P(Stations, WeatherTest,
                         ::testing::Values(WeatherCase{"Centre", "EDDN", "EDDN", true},
                                           WeatherCase{"OtherStation", "EDDN", "EDDF", false},
                                           WeatherCase{"LongStationText", "EDDN", "EDDNXY", true},
                                           WeatherCase{"ThreeLetters", "KSF", "KSF", true},
                                           WeatherCase{"NoCentre", nullptr, "EDDN", false}),
                         CaseName());

// A fresh emulator, link and controller are built for each case so no weather values carry over
// from the last one. The pairs are consistent with raw pressure divided by 16 and raw visibility
// divided by 100, both truncated (16208 gives 1013, 99 gives 0). For wind direction, 182 gives 0,
// 183 gives 1 and only 65535 reaches 360.
TEST(ConversionTest, GettersConvertTheRawValues) {
  struct Case {
    std::uint16_t Pressure, Visibility, WindDirection;
    std::int32_t PressureHpa, VisibilityUnits, WindDirectionDeg;
  };
  for (const Case& c : {Case{16208, 1000, 32768, 1013, 10, 180}, Case{15, 99, 182, 0, 0, 0},
                        Case{65535, 65535, 65535, 4095, 655, 360}, Case{65534, 0, 65534, 4095, 0, 359},
                        Case{16, 100, 183, 1, 1, 1}}) {
    TModuleEmulator emulator;
    TLoopbackTransport transport(emulator);
    TLinkPump pump;
    TLinkThread link(transport, pump.Poster());
    link.Submit([](TFSUIPC& client) { client.Open(0); });
    ASSERT_TRUE(pump.Drain(link));
    TATC atc(&link, "no-such-ATC.txt");
    TAirport airport;
    airport.ICAO = "EDDN";
    atc.SetAirport(&airport);
    AnswerWeather(
        emulator,
        TestWeather{.Pressure = c.Pressure, .Visibility = c.Visibility, .WindDirection = c.WindDirection});
    atc.Poll({});
    ASSERT_TRUE(pump.Drain(link));
    EXPECT_EQ(atc.GetPressure(), c.PressureHpa) << c.Pressure;
    EXPECT_EQ(atc.GetVisibility(), c.VisibilityUnits) << c.Visibility;
    EXPECT_EQ(atc.GetWindDirection(), c.WindDirectionDeg) << c.WindDirection;
  }
}

// The text is "1" followed by the word's four upper-case hex digits, so 0x0A0B gives "10A0B" even
// though its nibbles are not decimal.
TEST_F(PollTest, COMFrequencyIsOneAndFourUpperCaseHexDigits) {
  for (const auto& [raw, text] : std::vector<std::pair<std::uint16_t, std::string>>{
           {0x1825, "11825"}, {0x0000, "10000"}, {0x0A0B, "10A0B"}, {0x3697, "13697"}, {0xFFFF, "1FFFF"}}) {
    PutLe16(Emulator, fsoffset::kCom1, raw);
    Poll();
    EXPECT_EQ(ATC.GetCOMFrequency(), text);
  }
}

// Runway closure: one remove request (id, 0xFFFF, 0xFFFF in one batch) per matching record.
struct ClosureCase {
  const char* Name;
  std::int32_t ClosedRunway;
  std::int32_t ClosedDesignator;
  // Listing order follows the controller's record list, which is first-sighting order.
  std::vector<std::int32_t> ExpectedIds;  // the ids the requests carry, in list order
};

void PrintTo(const ClosureCase& c, std::ostream* out) {
  *out << c.Name;
}

class ClosureTest : public ControllerTest, public ::testing::WithParamInterface<ClosureCase> {};

TEST_P(ClosureTest, RemoveRequestsForExactlyTheMatchingRecords) {
  const ClosureCase& c = GetParam();
  // These six aircraft vary state, table, runway number and designator. Aircraft -13 matches 25L
  // like -11 and 15, but at state 136 it gets no request, and -14 on runway 7 with designator 1
  // does not match 7 without one.
  PutAircraft(Emulator, TTable::Ground, 0,
              {.Id = -11, .State = 130, .RunwayNumber = 25, .RunwayDesignator = 1});
  PutAircraft(Emulator, TTable::Ground, 1,
              {.Id = -12, .State = 135, .RunwayNumber = 25, .RunwayDesignator = 2});
  PutAircraft(Emulator, TTable::Ground, 2,
              {.Id = -13, .State = 136, .RunwayNumber = 25, .RunwayDesignator = 1});
  PutAircraft(Emulator, TTable::Ground, 3,
              {.Id = -14, .State = 100, .RunwayNumber = 7, .RunwayDesignator = 1});
  PutAircraft(Emulator, TTable::Airborne, 0,
              {.Id = 15, .State = 120, .RunwayNumber = 25, .RunwayDesignator = 1});
  PutAircraft(Emulator, TTable::Ground, 4,
              {.Id = -16, .State = 135, .RunwayNumber = 7, .RunwayDesignator = 0});
  ATC.SetClosedRunway(c.ClosedRunway);
  ATC.SetClosedDesignator(c.ClosedDesignator);
  Emulator.SetLogging(true);
  Poll();

  std::vector<std::int32_t> ids;
  std::uint64_t lastBatch = 0;
  // Each request must be a batch of exactly three writes: the id, then both parameters set to
  // 0x0000FFFF. Each request comes in a later batch than the one before.
  for (const auto& write : Emulator.WriteLog()) {
    if (write.Offset != fsoffset::kRemoveAircraftId) continue;
    const auto batch = Emulator.WritesInBatch(write.Batch);
    ASSERT_EQ(batch.size(), 3u);
    EXPECT_GT(write.Batch, lastBatch);
    lastBatch = write.Batch;
    EXPECT_EQ(batch[1].Offset, fsoffset::kRemoveAircraftParam1);
    EXPECT_EQ(batch[2].Offset, fsoffset::kRemoveAircraftParam2);
    EXPECT_EQ(wire::LoadU32(batch[1].Bytes.data()), 0x0000FFFFu);
    EXPECT_EQ(wire::LoadU32(batch[2].Bytes.data()), 0x0000FFFFu);
    ids.push_back(wire::LoadI32(write.Bytes.data()));
  }
  EXPECT_EQ(ids, c.ExpectedIds);
  // The queue length for the closed runway must equal the number of remove requests.
  EXPECT_EQ(ATC.ClosureQueueLength(c.ClosedRunway, c.ClosedDesignator), static_cast<int>(c.ExpectedIds.size()))
      << "the queue the console announces is the one the closure removes";
}

TEST_F(PollTest, ClosingWithoutALetterAndReopening) {
  EXPECT_EQ(ATC.ClosedRunwayText(), "");
  // An empty letter closes runway 10 with designator 0, so 10 with designator 1 is still open.
  EXPECT_TRUE(ATC.CloseRunway(10, ""));
  EXPECT_EQ(ATC.GetClosedDesignator(), 0);
  EXPECT_TRUE(ATC.IsRunwayClosed(10, 0));
  EXPECT_FALSE(ATC.IsRunwayClosed(10, 1));
  EXPECT_EQ(ATC.ClosedRunwayText(), "RWY 10 CLOSED");
  // The letter "X" is refused and the earlier closure stays; "R" is accepted and shows as "25R".
  EXPECT_FALSE(ATC.CloseRunway(28, "X"));
  EXPECT_TRUE(ATC.IsRunwayClosed(10, 0)) << "an unknown letter closes nothing";
  EXPECT_TRUE(ATC.CloseRunway(25, "R"));
  EXPECT_EQ(ATC.ClosedRunwayText(), "RWY 25R CLOSED");
  // Reopening sets the closed runway back to -1 and empties the text.
  ATC.ReopenRunway();
  EXPECT_FALSE(ATC.IsRunwayClosed(25, 2));
  EXPECT_EQ(ATC.GetClosedRunway(), -1);
  EXPECT_EQ(ATC.ClosedRunwayText(), "");
}

INSTANTIATE_TEST_SUITE_P(Closures, ClosureTest,
                         ::testing::Values(ClosureCase{"Runway25L", 25, 1, {-11, 15}},
                                           ClosureCase{"Runway25R", 25, 2, {-12}},
                                           ClosureCase{"Runway7WithoutDesignator", 7, 0, {-16}},
                                           ClosureCase{"NoneClosed", -1, 1, {}},
                                           ClosureCase{"DesignatorNotSet", 25, -1, {}},
                                           ClosureCase{"NoAircraftThere", 9, 1, {}}),
                         CaseName());

TEST_F(PollTest, ClosureRequestIsRepeatedEveryPollAlsoForGoneRecords) {
  // The record is made, then left unlisted for 10 seconds so it is gone before the closure is set.
  PutAircraft(Emulator, TTable::Ground, 0,
              {.Id = -11, .State = 130, .RunwayNumber = 25, .RunwayDesignator = 3});
  Poll();
  ClearTraffic(Emulator);
  ATC.SetClosedRunway(25);
  ATC.SetClosedDesignator(3);
  Emulator.SetLogging(true);
  AdvanceSeconds(10);
  Poll();
  Poll();
  ASSERT_TRUE(ATC.GetAircraftList()[0]->Gone);
  int requests = 0;
  for (const auto& write : Emulator.WriteLog())
    requests += write.Offset == fsoffset::kRemoveAircraftId ? 1 : 0;
  // Two polls send two requests, though the record is gone and no slot lists it.
  EXPECT_EQ(requests, 2);
}

TEST(TrafficRecordTest, FieldsAreReadFromTheirBytePositions) {
  TestAircraft a{.Id = -123456,
                 .Latitude = -33.5f,
                 .Longitude = 151.25f,
                 .Altitude = -50.75f,
                 .Heading = 0xBEEF,
                 .ATCId = "ABCDEFGHIJKLMNOPQ",  // longer than the field: no zero byte inside it
                 .State = 144,
                 .COM1 = 0x2A05,
                 .Departure = "EDDNX",
                 .Destination = "LOWWY",
                 .RunwayNumber = 36,
                 .RunwayDesignator = 3};
  TrafficEntry entry;
  const auto entryBytes = EntryBytes(a);
  std::copy(entryBytes.begin(), entryBytes.end(), entry.Bytes.begin());
  // The entry's accessors read each field from its byte position in the slot.
  EXPECT_EQ(entry.Id(), -123456);
  EXPECT_EQ(entry.Latitude(), -33.5f);
  EXPECT_EQ(entry.Longitude(), 151.25f);
  EXPECT_EQ(entry.Altitude(), -50.75f);
  EXPECT_EQ(entry.Heading(), 0xBEEF);
  // The 17-character text is cut to the 15 characters the field holds.
  EXPECT_EQ(entry.ATCId(), "ABCDEFGHIJKLMNO");
  EXPECT_EQ(entry.State(), 144);
  EXPECT_EQ(entry.COM1(), 0x2A05);
  // SetId writes the id little-endian in two's complement: -7 is F9 FF FF FF.
  entry.SetId(-7);
  EXPECT_THAT(std::vector<std::uint8_t>(entry.Bytes.begin(), entry.Bytes.begin() + 4),
              ElementsAre(0xF9, 0xFF, 0xFF, 0xFF));

  TrafficSupplement supplement;
  const auto supplementBytes = SupplementBytes(a);
  std::copy(supplementBytes.begin(), supplementBytes.end(), supplement.Bytes.begin());
  // The departure code runs into the destination field; each is cut to four characters.
  EXPECT_EQ(supplement.Departure(), "EDDN");
  EXPECT_EQ(supplement.Destination(), "LOWW");
  EXPECT_EQ(supplement.RunwayNumber(), 36);
  EXPECT_EQ(supplement.RunwayDesignator(), 3);
}

// Slot altitudes are signed; odd values from the simulator do not break the poll.
TEST_F(PollTest, SlotAltitudeIsSignedAndOddValuesAreHeld) {
  // Altitude is truncated toward zero, so -50.9 becomes -50. NaN becomes 0, and values beyond the
  // int32 range are held at its maximum or minimum.
  PutAircraft(Emulator, TTable::Ground, 0, {.Id = -1, .Altitude = -50.9f});
  PutAircraft(Emulator, TTable::Ground, 1, {.Id = -2, .Altitude = std::numeric_limits<float>::quiet_NaN()});
  PutAircraft(Emulator, TTable::Ground, 2, {.Id = -3, .Altitude = 1e20f});
  PutAircraft(Emulator, TTable::Ground, 3, {.Id = -4, .Altitude = -1e20f});
  // The most negative int32 has no positive magnitude in int32. Five slots give only four records,
  // and FindAircraft finds nothing for this id.
  PutAircraft(Emulator, TTable::Ground, 4, {.Id = std::numeric_limits<std::int32_t>::min()});
  Poll();
  ASSERT_EQ(ATC.GetAircraftList().size(), 4u);
  EXPECT_EQ(ATC.GetAircraftList()[0]->TrackAltitude, -50);
  EXPECT_EQ(ATC.GetAircraftList()[1]->TrackAltitude, 0);
  EXPECT_EQ(ATC.GetAircraftList()[2]->TrackAltitude, std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(ATC.GetAircraftList()[3]->TrackAltitude, std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(ATC.FindAircraft(std::numeric_limits<std::int32_t>::min()), nullptr);
}

TEST(ControllerStateTest, InitialValues) {
  // No link is needed to read the initial state. The all-zero weather block and COM text "10000"
  // are what the getters give before any poll.
  TATC atc(nullptr, "no-such-ATC.txt");
  EXPECT_EQ(atc.Name, "");
  EXPECT_EQ(atc.ScreenX, -1);
  EXPECT_EQ(atc.ScreenY, -1);
  EXPECT_EQ(atc.GetClosedRunway(), -1);
  EXPECT_EQ(atc.GetClosedDesignator(), -1);
  EXPECT_EQ(atc.GetUpperLimit(), 0);
  EXPECT_EQ(atc.GetLowerLimit(), 0);
  EXPECT_EQ(atc.GetLabelMode(), TLabelMode::ATC);
  EXPECT_FALSE(atc.GetDepArrFilter());
  EXPECT_FALSE(atc.GetShowTaxi());
  EXPECT_EQ(atc.GetAirport(), nullptr);
  EXPECT_EQ(atc.GetRefreshRate(), 10);
  EXPECT_EQ(atc.GetCOMFrequency(), "10000");
  for (std::uint8_t byte : atc.GetWeatherBlock())
    ASSERT_EQ(byte, 0);
  EXPECT_EQ(atc.GetScripter().Language, "DelphiScript");
  EXPECT_EQ(atc.GetScripter().ScriptName, "no-such-ATC.txt");
}

}  // namespace
}  // namespace corvandel::test
