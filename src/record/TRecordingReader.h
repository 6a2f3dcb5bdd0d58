#pragma once

#include "record/SqliteStatement.h"
#include "record/TRecordedPoll.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

struct sqlite3;

namespace corvandel {

// What a recording says about itself.
struct TRecordingInfo {
  int SchemaVersion = 0;
  std::int64_t CreatedMs = 0;
  std::string Program;
  std::string Name;
  std::int64_t RingSeconds = 0;  // 0: kept whole
};

// A poll's place in the recording.
struct TPollMark {
  std::int64_t Id = 0;
  std::int64_t TimeMs = 0;
  int SecondsOfDay = 0;
};

// Reads a recording for playback. Opening checks the whole file, so that a damaged one, one that is
// no recording, or one from a newer schema is refused at once with a message for the user; the
// reader then sees the file as it was when opened, even while a console goes on recording into it.
// Files from outside are read defensively: no code in the file runs.
class TRecordingReader {
 public:
  TRecordingReader() = default;
  ~TRecordingReader();
  TRecordingReader(const TRecordingReader&) = delete;
  TRecordingReader& operator=(const TRecordingReader&) = delete;

  // False with a message naming the file: "cannot open", "is not a Corvandel recording", "was
  // recorded by a newer version", "is damaged", "holds no polls".
  bool Open(const std::string& path, std::string& error);
  void Close();

  const TRecordingInfo& Info() const { return RecordingInfo; }
  // Every poll, in recorded order.
  const std::vector<TPollMark>& Polls() const { return Marks; }
  // Every command and answer, in recorded order.
  const std::vector<TRecordedCommand>& Commands() const { return RecordedCommands; }

  // The poll at `index` of Polls(); false with a message when the file fails to give it.
  bool ReadPoll(std::size_t index, TRecordedPoll& poll, std::string& error);

 private:
  // An aircraft row: what its traffic rows share.
  struct TAircraftRow {
    std::int32_t SimId = 0;
    std::string Callsign;
    std::string Departure;
    std::string Destination;
    std::uint16_t Com1 = 0;
  };

  bool Check(std::string& problem);
  bool LoadPolls(std::string& problem);
  bool LoadCommands(std::string& problem);
  bool FindAircraft(std::int64_t row, const TAircraftRow*& aircraft);

  std::string Path;
  sqlite3* Db = nullptr;
  TRecordingInfo RecordingInfo;
  std::vector<TPollMark> Marks;
  std::vector<TRecordedCommand> RecordedCommands;
  TSqliteStatement SelectPoll;
  TSqliteStatement SelectTraffic;
  TSqliteStatement SelectAircraft;
  std::unordered_map<std::int64_t, TAircraftRow> AircraftRows;
};

}  // namespace corvandel
