// The recording file: what the writer puts in is what the reader gives back, bit for bit; the file
// is a real database with its tables, indexes, schema version and a readable view; a ring keeps the
// last stretch only and is continued by the next session.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <thread>

#include "record/RecordingSchema.h"
#include "record/RecordingTestSupport.h"
#include "record/TRecordingReader.h"
#include "record/TSessionRecorder.h"

namespace corvandel {
namespace {

namespace fs = std::filesystem;

// A clock that moves one second each time it is read (from either thread).
struct TTestClock {
  // The counter is atomic because the test thread and the recorder's thread both read it. Each
  // call adds 1000 and returns the new value, so the first read gives 1'700'000'001'000.
  std::atomic<std::int64_t> NowMs{1'700'000'000'000};
  std::int64_t operator()() { return NowMs += 1000; }
};

// Runs one query read-only and returns the first column of its first row. It returns -1 if the
// query cannot be prepared or yields no row.
std::int64_t Count(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* statement = nullptr;
  std::int64_t value = -1;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
      sqlite3_step(statement) == SQLITE_ROW) {
    value = sqlite3_column_int64(statement, 0);
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return value;
}

// Writes 25 polls and four commands, then reads the file back. Each poll's world, weather and time
// must match exactly, and each command must carry its kind, fields and times.
TEST(Recording, GivesBackEveryPollAndCommandBitForBit) {
  TRecordingFolder folder;
  const std::string path = folder.File("session.sqlite");
  std::vector<TRecordedPoll> polls;
  for (int poll = 0; poll < 25; ++poll)
    polls.push_back(SyntheticPoll(poll, poll == 3 ? 0 : 150));
  // The edges of what a simulator may list: every slot taken, the same aircraft in both tables,
  // floats of every kind, texts of full length with bytes outside ASCII, no weather station.
  TRecordedPoll& full = polls[5];
  // Every slot of both tables is filled. Ground entries get ids -(5000+i) and airborne entries
  // -(6000+i), so no two entries share an id.
  for (int i = 0; i < fsoffset::kTrafficTableLength; ++i) {
    for (TTrafficTable* table : {&full.World.Ground, &full.World.Airborne}) {
      TTrafficListing& listing = (*table)[static_cast<std::size_t>(i)];
      listing.Entry.Id = table == &full.World.Ground ? -(5000 + i) : -(6000 + i);
      listing.Entry.ATCId = "X" + std::to_string(i);
    }
  }
  // Airborne slot 7 is a copy of ground slot 7, so one aircraft is listed in both tables of the
  // same poll.
  full.World.Airborne[7] = full.World.Ground[7];
  // The list covers both signed zeros, the smallest denormal, very small and very large
  // magnitudes, infinity and NaN.
  const float floats[] = {0.0f,
                          -0.0f,
                          std::numeric_limits<float>::denorm_min(),
                          -1e-30f,
                          1e30f,
                          std::numeric_limits<float>::infinity(),
                          std::numeric_limits<float>::quiet_NaN(),
                          -179.99998f};
  // The offsets 0, 3 and 5 mix the values across the fields of each slot. For example, slot 0 gets
  // latitude 0.0, longitude -1e-30 and altitude infinity.
  for (std::size_t i = 0; i < std::size(floats); ++i) {
    full.World.Ground[i].Entry.LatitudeDeg = floats[i];
    full.World.Ground[i].Entry.LongitudeDeg = floats[(i + 3) % std::size(floats)];
    full.World.Ground[i].Entry.AltitudeFt = floats[(i + 5) % std::size(floats)];
  }
  // The callsign starts with bytes outside ASCII, which must come back unchanged.
  full.World.Ground[9].Entry.ATCId =
      "\xC3\x9C"
      "BERLANG-12345";
  full.World.Ground[9].Entry.Heading = 65535;
  full.World.Ground[9].Entry.State = 255;
  full.World.Own.Airline = std::string(23, 'A');
  // The flight number holds a control byte, the DEL byte and 0xFF.
  full.World.Own.FlightNumber = "\x01\x7F\xFFZ";
  full.World.Own.AltitudeFt = std::numeric_limits<double>::quiet_NaN();
  // The poll with every slot taken has no weather at all, so the optional must come back empty.
  full.Weather.reset();
  polls[6].Weather->Station = "ED";
  polls[6].Weather->Temperature = -32768;

  TTestClock clock;
  {
    TRecordingOptions options;
    options.Path = path;
    options.Name = "Busy hour";
    TSessionRecorder recorder(
        options, [](const std::string& message) { ADD_FAILURE() << message; }, std::ref(clock));
    for (std::size_t i = 0; i < polls.size(); ++i) {
      recorder.RecordPoll(polls[i]);
      // Commands recorded after poll 2 take that poll's simulator time, as the checks below
      // expect.
      if (i == 2) recorder.RecordRemoval(-1004, "TST104");
      if (i == 2) recorder.RecordRunwayClosure(28, 2);
      if (i == 9) recorder.RecordMessage("climb fl100", "DLH12, climb FL100");
      if (i == 9) recorder.RecordAnswer('9', "Roger!");
    }
    EXPECT_TRUE(recorder.IsRecording());
  }
  // Once the recorder is gone, no write-ahead log may remain beside the file.
  EXPECT_FALSE(fs::exists(path + "-wal")) << "a finished recording is one file";

  TRecordingReader reader;
  std::string error;
  ASSERT_TRUE(reader.Open(path, error)) << error;
  EXPECT_EQ(reader.Info().Name, "Busy hour");
  EXPECT_EQ(reader.Info().SchemaVersion, recording::kSchemaVersion);
  // No ring length was set, so the recording is kept whole and reports 0.
  EXPECT_EQ(reader.Info().RingSeconds, 0);
  ASSERT_EQ(reader.Polls().size(), polls.size());
  for (std::size_t i = 0; i < polls.size(); ++i) {
    TRecordedPoll read;
    ASSERT_TRUE(reader.ReadPoll(i, read, error)) << error;
    const std::string where = "poll " + std::to_string(i);
    ExpectSameWorld(polls[i].World, read.World, where);
    // The altitudes are compared as bit patterns because NaN never equals itself as a double.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(polls[i].World.Own.AltitudeFt),
              std::bit_cast<std::uint64_t>(read.World.Own.AltitudeFt))
        << where;
    EXPECT_EQ(polls[i].Weather, read.Weather) << where;
    // The time ReadPoll gives must match the time the poll list shows for the same index.
    EXPECT_EQ(read.TimeMs, reader.Polls()[i].TimeMs);
    EXPECT_EQ(reader.Polls()[i].SecondsOfDay, polls[i].World.SecondsOfDay);
  }
  // Commands carry their own time and the simulator time of the poll before them.
  ASSERT_EQ(reader.Commands().size(), 4u);
  const std::vector<TRecordedCommand>& commands = reader.Commands();
  EXPECT_EQ(commands[0].Kind, TCommandKind::Removal);
  EXPECT_EQ(commands[0].SimId, -1004);
  EXPECT_EQ(commands[0].Callsign, "TST104");
  EXPECT_EQ(commands[0].SecondsOfDay, polls[2].World.SecondsOfDay);
  EXPECT_EQ(commands[1].Kind, TCommandKind::RunwayClosure);
  EXPECT_EQ(commands[1].Runway, 28);
  EXPECT_EQ(commands[1].Designator, 2);
  EXPECT_EQ(commands[2].Kind, TCommandKind::Message);
  EXPECT_EQ(commands[2].Typed, "climb fl100");
  EXPECT_EQ(commands[2].Text, "DLH12, climb FL100");
  EXPECT_EQ(commands[2].SecondsOfDay, polls[9].World.SecondsOfDay);
  EXPECT_EQ(commands[3].Kind, TCommandKind::Answer);
  EXPECT_EQ(commands[3].Key, '9');
  EXPECT_EQ(commands[3].Text, "Roger!");
  // Each clock read moves one second, so the answer's own time falls strictly between polls 9 and
  // 10.
  EXPECT_GT(commands[3].TimeMs, reader.Polls()[9].TimeMs);
  EXPECT_LT(commands[3].TimeMs, reader.Polls()[10].TimeMs);
}

TEST(Recording, IsADatabaseWithTablesIndexesVersionAndAReadableView) {
  TRecordingFolder folder;
  const std::string path = WriteRecording(folder.File("schema.sqlite"), 3);
  EXPECT_EQ(Count(path, "PRAGMA application_id"), recording::kApplicationId);
  EXPECT_EQ(Count(path, "PRAGMA user_version"), recording::kSchemaVersion);
  for (const char* table :
       {"recording", "poll", "aircraft", "traffic", "removal", "runway_closure", "message", "answer"}) {
    // Each table must exist exactly once in sqlite_schema as a table.
    EXPECT_EQ(
        Count(path, std::string("SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = '") +
                        table + "'"),
        1)
        << table;
  }
  for (const char* index :
       {"poll_time", "removal_time", "runway_closure_time", "message_time", "answer_time"}) {
    EXPECT_EQ(
        Count(path, std::string("SELECT count(*) FROM sqlite_schema WHERE type = 'index' AND name = '") +
                        index + "'"),
        1)
        << index;
  }
  // There are three polls of 150 aircraft each. One aircraft row per identity means the polls
  // share rows, so the aircraft table holds 150 rows, not 450.
  EXPECT_EQ(Count(path, "SELECT count(*) FROM poll"), 3);
  EXPECT_EQ(Count(path, "SELECT count(*) FROM traffic WHERE poll = (SELECT min(id) FROM poll)"), 150);
  // One aircraft row per identity.
  EXPECT_EQ(Count(path, "SELECT count(*) FROM aircraft"), 150);

  // The view shows the floats as numbers, the same the program reads.
  const float values[] = {49.4987f, -179.99998f, 0.0f, -0.0f, 1e-40f, 38000.0f, -12.5f, 3.4e38f};
  std::string insert;
  for (std::size_t i = 0; i < std::size(values); ++i) {
    // Each float is stored as the integer of its bit pattern. Even i goes to slots 0 to 3 and odd
    // i to slots 100 to 103: i=0 gives slot 0, i=1 gives 100, i=2 gives 1, and i=7 gives 103.
    insert += "UPDATE traffic SET latitude_f32 = " + std::to_string(recording::FloatBits(values[i])) +
              " WHERE poll = 1 AND slot = " + std::to_string(i / 2 + (i % 2 == 0 ? 0 : 100)) + ";";
  }
  ExecuteOn(path, insert);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  for (std::size_t i = 0; i < std::size(values); ++i) {
    const std::string sql = "SELECT latitude, callsign FROM traffic_view WHERE poll = 1 AND slot = " +
                            std::to_string(i / 2 + (i % 2 == 0 ? 0 : 100));
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    // Widening a float to a double is exact, so strict equality holds even for -0.0 and the
    // denormal.
    EXPECT_EQ(sqlite3_column_double(statement, 0), static_cast<double>(values[i])) << values[i];
    // The callsigns come from the synthetic poll and are untouched by the updates above.
    EXPECT_EQ(reinterpret_cast<const char*>(sqlite3_column_text(statement, 1)),
              "TST" + std::to_string(100 + i));
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
}

// Two sessions write into one ring file that keeps 60 s. Only the last stretch of polls and
// commands survives, along with only the aircraft rows those polls still list.
TEST(Recording, RingKeepsTheLastStretchAndIsContinuedByTheNextSession) {
  TRecordingFolder folder;
  TRecordingOptions options;
  options.Path = folder.File("rings/last-hour.sqlite");
  options.Name = "last hour";
  options.RingSeconds = 60;
  TTestClock clock;
  int poll = 0;
  // The poll counter lives outside the lambda, so the second session goes on with poll 150. Each
  // poll lists 20 + poll % 30 aircraft, and a message follows every tenth poll.
  const auto session = [&](int polls) {
    TSessionRecorder recorder(
        options, [](const std::string& message) { ADD_FAILURE() << message; }, std::ref(clock));
    for (int i = 0; i < polls; ++i, ++poll) {
      recorder.RecordPoll(SyntheticPoll(poll, 20 + poll % 30));
      if (poll % 10 == 0) recorder.RecordMessage("m", "m" + std::to_string(poll));
    }
  };
  session(150);
  // The program was stopped and started again (or killed): the ring goes on in the same file.
  clock.NowMs += 5000;
  session(50);

  TRecordingReader reader;
  std::string error;
  ASSERT_TRUE(reader.Open(options.Path, error)) << error;
  EXPECT_EQ(reader.Info().RingSeconds, 60);
  const std::vector<TPollMark>& polls = reader.Polls();
  ASSERT_FALSE(polls.empty());
  // Polls come once a second, commands in between: the last 60 s hold 30 or so polls.
  EXPECT_GE(polls.back().TimeMs - polls.front().TimeMs, 55'000);
  EXPECT_LE(polls.back().TimeMs - polls.front().TimeMs, 60'000);
  // There are 200 polls across the two sessions, numbered 0 to 199, and the last one must be kept.
  EXPECT_EQ(polls.back().SecondsOfDay, SyntheticPoll(199).World.SecondsOfDay);
  for (const TRecordedCommand& command : reader.Commands())
    EXPECT_GE(command.TimeMs, polls.front().TimeMs);
  // 190 is the last multiple of ten below 200, so its message is the newest command.
  EXPECT_EQ(reader.Commands().back().Text, "m190");
  // No aircraft row outlives the polls that listed it.
  EXPECT_EQ(
      Count(options.Path, "SELECT count(*) FROM aircraft WHERE id NOT IN (SELECT aircraft FROM traffic)"), 0);
  TRecordedPoll last;
  ASSERT_TRUE(reader.ReadPoll(polls.size() - 1, last, error)) << error;
  // 20 + 199 % 30 is 39, the traffic count the last poll was recorded with.
  ExpectSameWorld(SyntheticPoll(199, 20 + 199 % 30).World, last.World);
}

TEST(Recording, RingFileThatIsNoRecordingIsSetAsideNotOverwritten) {
  TRecordingFolder folder;
  const std::string path = folder.File("last-hour.sqlite");
  { std::ofstream(path) << "my notes, saved under the wrong name\n"; }
  TRecordingOptions options;
  options.Path = path;
  options.RingSeconds = 3600;
  std::string setAside;
  {
    TSessionRecorder recorder(options, [](const std::string& message) { ADD_FAILURE() << message; });
    recorder.RecordPoll(SyntheticPoll(0));
    recorder.Flush();
    // The path is read while the recorder still exists. It must name the file the old contents
    // were moved to.
    setAside = recorder.GetSetAsidePath();
  }
  ASSERT_FALSE(setAside.empty());
  std::ifstream kept(setAside);
  std::string line;
  std::getline(kept, line);
  EXPECT_EQ(line, "my notes, saved under the wrong name");
  TRecordingReader reader;
  std::string error;
  // A new ring file takes the old path and holds the single poll recorded.
  ASSERT_TRUE(reader.Open(path, error)) << error;
  EXPECT_EQ(reader.Polls().size(), 1u);
}

// This is a recording with no ring length whose path already exists. It must stop with one message
// and leave the existing file's two polls as they are.
TEST(Recording, KeptRecordingNeverOverwritesAFile) {
  TRecordingFolder folder;
  const std::string path = WriteRecording(folder.File("kept.sqlite"), 2);
  TRecordingOptions options;
  options.Path = path;
  std::vector<std::string> messages;
  {
    TSessionRecorder recorder(options,
                              [&messages](const std::string& message) { messages.push_back(message); });
    recorder.RecordPoll(SyntheticPoll(5));
    recorder.Flush();
  }
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find(path + " already exists"), std::string::npos) << messages[0];
  TRecordingReader reader;
  std::string error;
  ASSERT_TRUE(reader.Open(path, error)) << error;
  EXPECT_EQ(reader.Polls().size(), 2u);
}

}  // namespace
}  // namespace corvandel
