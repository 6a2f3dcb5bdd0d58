#pragma once

// Recordings for the tests: a temporary folder, a synthetic world that changes from poll to poll,
// recordings written through the real writer, and a comparison of worlds that compares floats by
// their bits.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <bit>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "record/SyntheticPoll.h"
#include "record/TRecordingWriter.h"

namespace corvandel {

// A fresh temporary folder, removed again at the end.
class TRecordingFolder {
 public:
  TRecordingFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "corvandel-record-XXXXXX").string();
    Path = mkdtemp(pattern.data());
  }
  ~TRecordingFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(Path, ignored);
  }
  TRecordingFolder(const TRecordingFolder&) = delete;
  TRecordingFolder& operator=(const TRecordingFolder&) = delete;

  std::string File(const std::string& name) const { return (std::filesystem::path(Path) / name).string(); }

  std::string Path;
};

// Writes polls (and nothing else) into a new kept recording; the path.
inline std::string WriteRecording(const std::string& path, int polls, int count = 150) {
  TRecordingWriter writer;
  std::string error;
  TRecordingOptions options;
  options.Path = path;
  options.Name = "test";
  EXPECT_TRUE(writer.Open(options, 1'700'000'000'000, error)) << error;
  for (int poll = 0; poll < polls; ++poll)
    EXPECT_TRUE(writer.WritePoll(SyntheticPoll(poll, count), error)) << error;
  writer.Close();
  return path;
}

// Runs SQL on a file behind the program's back.
inline void ExecuteOn(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* message = nullptr;
  const int result = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
  EXPECT_EQ(result, SQLITE_OK) << (message != nullptr ? message : "") << " in " << sql;
  sqlite3_free(message);
  sqlite3_close(db);
}

// Floats are the same when their bits are.
inline bool SameFloat(float a, float b) {
  return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

inline void ExpectSameListing(const TTrafficListing& expected, const TTrafficListing& actual,
                              const std::string& where) {
  const TTrafficEntryData& e = expected.Entry;
  const TTrafficEntryData& a = actual.Entry;
  EXPECT_EQ(e.Id, a.Id) << where;
  EXPECT_TRUE(SameFloat(e.LatitudeDeg, a.LatitudeDeg))
      << where << ": " << e.LatitudeDeg << " " << a.LatitudeDeg;
  EXPECT_TRUE(SameFloat(e.LongitudeDeg, a.LongitudeDeg)) << where;
  EXPECT_TRUE(SameFloat(e.AltitudeFt, a.AltitudeFt)) << where;
  EXPECT_EQ(e.Heading, a.Heading) << where;
  EXPECT_EQ(e.ATCId, a.ATCId) << where;
  EXPECT_EQ(e.State, a.State) << where;
  EXPECT_EQ(e.COM1, a.COM1) << where;
  EXPECT_EQ(expected.Supplement, actual.Supplement) << where;
}

inline void ExpectSameWorld(const TWorldSnapshot& expected, const TWorldSnapshot& actual,
                            const std::string& where = {}) {
  EXPECT_EQ(expected.SecondsOfDay, actual.SecondsOfDay) << where;
  EXPECT_EQ(std::bit_cast<std::uint64_t>(expected.Own.LatitudeDeg),
            std::bit_cast<std::uint64_t>(actual.Own.LatitudeDeg))
      << where;
  EXPECT_EQ(std::bit_cast<std::uint64_t>(expected.Own.LongitudeDeg),
            std::bit_cast<std::uint64_t>(actual.Own.LongitudeDeg))
      << where;
  EXPECT_EQ(expected.Own.OnGround, actual.Own.OnGround) << where;
  EXPECT_EQ(expected.Own.Airline, actual.Own.Airline) << where;
  EXPECT_EQ(expected.Own.FlightNumber, actual.Own.FlightNumber) << where;
  EXPECT_EQ(expected.Own.Com1, actual.Own.Com1) << where;
  for (std::size_t i = 0; i < expected.Ground.size(); ++i) {
    ExpectSameListing(expected.Ground[i], actual.Ground[i], where + " ground slot " + std::to_string(i));
    ExpectSameListing(expected.Airborne[i], actual.Airborne[i],
                      where + " airborne slot " + std::to_string(i));
  }
}

}  // namespace corvandel
