#pragma once

#include "record/SqliteStatement.h"
#include "record/TRecordedPoll.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>

struct sqlite3;

namespace corvandel {

// How a recording is made.
struct TRecordingOptions {
  std::string Path;
  // Stored with the recording: the operator's name for it.
  std::string Name;
  // 0: the recording is kept whole and the file must not exist yet. Otherwise it is a ring: polls
  // older than this are dropped, and an existing ring file is continued.
  std::int64_t RingSeconds = 0;
  // What made it, stored with the recording.
  std::string Program = "corvandel";
  // Tests: the most pages the file may grow to, so that a full disk can be had anywhere.
  std::int64_t MaxPageCountForTesting = 0;
};

// Writes a recording file, one transaction per poll in write-ahead-log mode, so that a recording
// survives the program being killed at any moment. Not thread-safe: one thread writes (the session
// recorder's). Every failure leaves the file as it was after the last complete poll.
class TRecordingWriter {
 public:
  TRecordingWriter() = default;
  ~TRecordingWriter();
  TRecordingWriter(const TRecordingWriter&) = delete;
  TRecordingWriter& operator=(const TRecordingWriter&) = delete;

  // Creates the file and its folder, or continues a ring; false with the reason ("the disk is full",
  // "cannot write ...: Permission denied"). A ring file that is not a recording this program can
  // continue is set aside under a new name (SetAsidePath), never overwritten.
  bool Open(const TRecordingOptions& options, std::int64_t nowMs, std::string& error);
  // One poll in one transaction, with the ring's old polls dropped in the same one.
  bool WritePoll(const TRecordedPoll& poll, std::string& error);
  bool WriteCommand(const TRecordedCommand& command, std::string& error);
  // Ends the file: folds the write-ahead log into it, so that a finished recording is one file.
  void Close();

  bool IsOpen() const { return Db != nullptr; }
  const std::string& GetPath() const { return Options.Path; }
  const std::string& SetAsidePath() const { return SetAside; }
  std::int64_t PollCount() const { return Polls; }

 private:
  // An aircraft as the aircraft table identifies it.
  struct TIdentity {
    std::int32_t SimId = 0;
    std::string Callsign;
    std::string Departure;
    std::string Destination;
    std::uint16_t Com1 = 0;
    bool operator==(const TIdentity&) const = default;
  };
  struct TIdentityHash {
    std::size_t operator()(const TIdentity& identity) const;
  };
  struct TIdentityRow {
    std::int64_t Row = 0;
    std::int64_t LastPoll = 0;  // 0 while listed
  };

  enum class TRingState { Continued, SetAside, Failed };

  bool OpenDatabase(bool create, std::string& error);
  // Continues an existing ring file when it is one this program writes.
  TRingState ContinueRing(std::string& error);
  bool Prepare(std::string& error);
  bool WriteTables(std::int64_t pollId, const TWorldSnapshot& world, std::string& error);
  bool TrimRing(std::int64_t nowMs, std::string& error);
  // The reason for the database's last failure, for the operator.
  std::string Failure(int code) const;
  void Abandon();

  TRecordingOptions Options;
  std::string SetAside;
  sqlite3* Db = nullptr;
  int FailedOpenCode = 0;  // why OpenDatabase failed
  TSqliteStatement InsertPoll;
  TSqliteStatement InsertAircraft;
  TSqliteStatement InsertTraffic;
  TSqliteStatement MarkListed;
  TSqliteStatement MarkGone;
  TSqliteStatement InsertRemoval;
  TSqliteStatement InsertClosure;
  TSqliteStatement InsertMessage;
  TSqliteStatement InsertAnswer;
  std::unordered_map<TIdentity, TIdentityRow, TIdentityHash> Identities;
  std::unordered_set<std::int64_t> Listed;  // aircraft rows the last poll listed
  std::int64_t LastPollId = 0;
  std::int64_t LastTimeMs = 0;
  int LastSecondsOfDay = 0;
  std::int64_t OldestTimeMs = 0;
  std::int64_t Polls = 0;
};

}  // namespace corvandel
