/*
 * Writes one recording file. Open either continues an existing ring file, sets aside one it cannot
 * continue, or creates the schema and the description row, then prepares every insert and update
 * statement once. WritePoll stores a poll and its traffic in one transaction. It gives each
 * distinct aircraft identity one aircraft row and remembers which rows the previous poll listed,
 * so a row's last_poll can be set when it disappears; in ring mode it then deletes what has fallen
 * out of the span. WriteCommand adds a single row outside any explicit transaction. Any failed
 * write calls Abandon, so later writes report a closed recording until Open runs again.
 */
#include "record/TRecordingWriter.h"

#include "record/RecordingSchema.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

namespace corvandel {

namespace fs = std::filesystem;

namespace {

// How long a write waits for another connection's lock on the same file before it gives up with a
// busy error.
constexpr int kBusyTimeoutMs = 2000;

// Where a ring file that cannot be continued is set aside: "last-hour.sqlite" becomes
// "last-hour.set-aside-<ms>.sqlite".
fs::path SetAsideName(const fs::path& path, std::int64_t nowMs) {
  fs::path renamed = path;
  renamed.replace_filename(path.stem().string() + ".set-aside-" + std::to_string(nowMs) +
                           path.extension().string());
  return renamed;
}

}  // namespace

// Combines the five identity fields, multiplying by 31 between each, so identities that differ in
// any field, e.g. the same sim id with a new callsign, usually hash apart; TIdentity equality
// still decides a match.
std::size_t TRecordingWriter::TIdentityHash::operator()(const TIdentity& identity) const {
  std::size_t hash = std::hash<std::string>()(identity.Callsign);
  hash = hash * 31 + std::hash<std::int32_t>()(identity.SimId);
  hash = hash * 31 + std::hash<std::string>()(identity.Departure);
  hash = hash * 31 + std::hash<std::string>()(identity.Destination);
  return hash * 31 + identity.Com1;
}

TRecordingWriter::~TRecordingWriter() {
  Close();
}

// A named recording (RingSeconds 0) never overwrites an existing file. A ring file is continued
// when ContinueRing accepts it; otherwise it is renamed and a new file is made. The new schema and
// description row are written in one transaction, and a failure deletes the new file.
bool TRecordingWriter::Open(const TRecordingOptions& options, std::int64_t nowMs, std::string& error) {
  Close();
  Options = options;
  SetAside.clear();
  const fs::path path(Options.Path);
  std::error_code failed;
  // Missing folders are created, e.g. for the first recording into a new folder.
  if (path.has_parent_path()) {
    fs::create_directories(path.parent_path(), failed);
    if (failed) {
      error = "cannot create the folder " + path.parent_path().string() + ": " + failed.message();
      return false;
    }
  }
  const bool exists = fs::exists(path, failed);
  if (exists && Options.RingSeconds == 0) {
    error = Options.Path + " already exists";
    return false;
  }
  if (exists) {
    // ContinueRing either leaves the database open and prepared, returns a fatal error, or asks
    // for the file to be set aside.
    const TRingState ring = ContinueRing(error);
    if (ring == TRingState::Continued) return true;
    if (ring == TRingState::Failed) return false;
    // Not a ring this program can continue: keep it under another name and start afresh.
    const fs::path aside = SetAsideName(path, nowMs);
    fs::rename(path, aside, failed);
    if (failed) {
      error = "cannot set aside " + Options.Path + ": " + failed.message();
      return false;
    }
    // The log and shared-memory files move with the set-aside database, so the new file does not
    // start next to the old one's log; failures here are ignored, as the main file has already
    // moved.
    for (const char* suffix : {"-wal", "-shm"}) {
      std::error_code ignored;
      if (fs::exists(Options.Path + suffix, ignored))
        fs::rename(Options.Path + suffix, aside.string() + suffix, ignored);
    }
    // Records where the old ring went; it is cleared at each Open.
    SetAside = aside.string();
  }
  if (!OpenDatabase(true, error)) return false;
  TSqliteStatement insert;
  std::string sqlError;
  // Failure text is built first, while Db still holds the cause; then the transaction is rolled
  // back, the writer closed and the half-made file deleted.
  const auto fail = [&](int code) {
    error = Failure(code);
    ExecuteSql(Db, "ROLLBACK", sqlError);
    Abandon();
    std::error_code ignored;
    fs::remove(path, ignored);
    return false;
  };
  // BEGIN IMMEDIATE takes the write lock at once, so the schema and the description row commit as
  // one unit.
  if (!ExecuteSql(Db, "BEGIN IMMEDIATE", sqlError) || !recording::CreateSchema(Db, sqlError)) {
    return fail(sqlite3_extended_errcode(Db));
  }
  insert = TSqliteStatement(
      Db, "INSERT INTO recording (created_ms, program, name, ring_seconds) VALUES (?, ?, ?, ?)");
  insert.Bind(1, nowMs);
  insert.Bind(2, std::string_view(Options.Program));
  insert.Bind(3, std::string_view(Options.Name));
  // A named recording stores NULL ring_seconds, which the reader turns into 0.
  if (Options.RingSeconds > 0) {
    insert.Bind(4, Options.RingSeconds);
  } else {
    insert.BindNull(4);
  }
  if (!insert.Valid() || insert.Step() != SQLITE_DONE) return fail(sqlite3_extended_errcode(Db));
  // Released before COMMIT; the statement is not used again.
  insert = TSqliteStatement();
  if (!ExecuteSql(Db, "COMMIT", sqlError)) return fail(sqlite3_extended_errcode(Db));
  // Every statement used later is prepared once here; if one fails, the new file stays on disk but
  // the writer is closed.
  if (!Prepare(error)) {
    Abandon();
    return false;
  }
  return true;
}

// Opens Options.Path and creates it only when create is set. The failing code goes into
// FailedOpenCode so ContinueRing can tell damage from other failures.
bool TRecordingWriter::OpenDatabase(bool create, std::string& error) {
  FailedOpenCode = SQLITE_OK;
  const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
  const int opened = sqlite3_open_v2(Options.Path.c_str(), &Db, flags, nullptr);
  if (opened != SQLITE_OK) {
    // A handle may come back even on failure and carry the extended code; without one, the plain
    // open result is used.
    FailedOpenCode = Db != nullptr ? sqlite3_extended_errcode(Db) : opened;
    error = Failure(FailedOpenCode);
    Abandon();
    return false;
  }
  sqlite3_extended_result_codes(Db, 1);
  sqlite3_busy_timeout(Db, kBusyTimeoutMs);
  // A file that can only be opened read-only, e.g. because of its permissions, is refused with the
  // system's permission-denied text.
  if (sqlite3_db_readonly(Db, "main") == 1) {
    error = "cannot write " + Options.Path + ": " + std::generic_category().message(EACCES);
    Abandon();
    return false;
  }
  std::string ignored;
  ExecuteSql(Db, "PRAGMA trusted_schema = OFF", ignored);
  // The write-ahead log keeps every committed poll through a kill of the program without a sync per
  // poll; where the file system cannot have one, the rollback journal with full syncs does the same.
  const std::string mode = QueryText(Db, "PRAGMA journal_mode = WAL");
  // journal_mode answers with the mode now in force, e.g. "wal", or another mode when WAL cannot
  // be used; an empty answer means the query itself failed.
  if (mode.empty()) {
    FailedOpenCode = sqlite3_extended_errcode(Db);
    error = Failure(FailedOpenCode);
    Abandon();
    return false;
  }
  ExecuteSql(Db, mode == "wal" ? "PRAGMA synchronous = NORMAL" : "PRAGMA synchronous = FULL", ignored);
  // Caps the file's size in pages, so a test can make writes fail with SQLITE_FULL at a known
  // size.
  if (Options.MaxPageCountForTesting > 0) {
    const std::string limit = "PRAGMA max_page_count = " + std::to_string(Options.MaxPageCountForTesting);
    ExecuteSql(Db, limit.c_str(), ignored);
  }
  return true;
}

// Decides whether an existing ring file can take more polls. SetAside: SQLite calls the file
// corrupt or not a database, its header is not this schema version, or the statements do not
// prepare. Failed: any other error, e.g. permissions, and the file is left where it is.
TRecordingWriter::TRingState TRecordingWriter::ContinueRing(std::string& error) {
  if (!OpenDatabase(false, error)) {
    const int code = FailedOpenCode & 0xFF;
    return code == SQLITE_NOTADB || code == SQLITE_CORRUPT ? TRingState::SetAside : TRingState::Failed;
  }
  int version = 0;
  std::string detail;
  const recording::THeaderVerdict verdict = recording::CheckHeader(Db, version, detail);
  // A damaged verdict caused by an error other than corruption, such as an I/O failure, is
  // reported as a failure instead of setting the file aside.
  if (verdict == recording::THeaderVerdict::Damaged && sqlite3_extended_errcode(Db) != SQLITE_OK &&
      (sqlite3_extended_errcode(Db) & 0xFF) != SQLITE_CORRUPT &&
      (sqlite3_extended_errcode(Db) & 0xFF) != SQLITE_NOTADB) {
    error = Failure(sqlite3_extended_errcode(Db));
    Abandon();
    return TRingState::Failed;
  }
  // Only this exact schema version is continued; an older or newer file is set aside rather than
  // mixed with it.
  if (verdict != recording::THeaderVerdict::Recording || version != recording::kSchemaVersion ||
      !Prepare(detail)) {
    Abandon();
    return TRingState::SetAside;
  }
  // The continuation state is rebuilt from the file: last poll id, latest time, the newest poll's
  // second of day for commands, and the oldest time TrimRing compares with. Identities and Listed
  // start empty, so each aircraft in the next poll gets a new aircraft row.
  LastPollId = QueryInt(Db, "SELECT coalesce(max(id), 0) FROM poll");
  LastTimeMs = QueryInt(Db, "SELECT coalesce(max(time_ms), 0) FROM poll");
  LastSecondsOfDay = static_cast<int>(QueryInt(Db, "SELECT sim_time FROM poll ORDER BY id DESC LIMIT 1"));
  OldestTimeMs = QueryInt(Db, "SELECT coalesce(min(time_ms), 0) FROM poll");
  // The aircraft listed when the ring was left are listed no more.
  if (!ExecuteSql(Db,
                  "UPDATE aircraft SET last_poll = (SELECT coalesce(max(id), 0) FROM poll) "
                  "WHERE last_poll IS NULL",
                  detail)) {
    error = Failure(sqlite3_extended_errcode(Db));
    Abandon();
    return TRingState::Failed;
  }
  return TRingState::Continued;
}

// Prepares the nine statements that WritePoll, WriteTables and WriteCommand use; a failure means
// the file's tables lack the columns this program writes.
bool TRecordingWriter::Prepare(std::string& error) {
  struct TStatementText {
    TSqliteStatement* Statement;
    const char* Sql;
  };
  const TStatementText statements[] = {
      {&InsertPoll,
       "INSERT INTO poll (time_ms, sim_time, own_latitude, own_longitude, own_altitude_ft, own_on_ground, "
       "own_airline, own_flight_number, own_com1, weather_station, weather_pressure, weather_visibility, "
       "weather_temperature, weather_wind_speed, weather_wind_direction) "
       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"},
      {&InsertAircraft,
       "INSERT INTO aircraft (sim_id, callsign, departure, destination, com1, first_poll) "
       "VALUES (?, ?, ?, ?, ?, ?)"},
      {&InsertTraffic,
       "INSERT INTO traffic (poll, slot, aircraft, latitude_f32, longitude_f32, altitude_f32, heading, "
       "state, "
       "runway, designator) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"},
      {&MarkListed, "UPDATE aircraft SET last_poll = NULL WHERE id = ?"},
      {&MarkGone, "UPDATE aircraft SET last_poll = ? WHERE id = ?"},
      {&InsertRemoval, "INSERT INTO removal (time_ms, sim_time, sim_id, callsign) VALUES (?, ?, ?, ?)"},
      {&InsertClosure,
       "INSERT INTO runway_closure (time_ms, sim_time, runway, designator) VALUES (?, ?, ?, ?)"},
      {&InsertMessage, "INSERT INTO message (time_ms, sim_time, typed, sent) VALUES (?, ?, ?, ?)"},
      {&InsertAnswer, "INSERT INTO answer (time_ms, sim_time, key, text) VALUES (?, ?, ?, ?)"},
  };
  for (const TStatementText& text : statements) {
    *text.Statement = TSqliteStatement(Db, text.Sql);
    if (!text.Statement->Valid()) {
      error = Options.Path + " is not a recording this program can write (" + sqlite3_errmsg(Db) + ")";
      return false;
    }
  }
  return true;
}

bool TRecordingWriter::WritePoll(const TRecordedPoll& poll, std::string& error) {
  if (Db == nullptr) {
    error = "the recording is closed";
    return false;
  }
  std::string ignored;
  const auto fail = [&] {
    error = Failure(sqlite3_extended_errcode(Db));
    ExecuteSql(Db, "ROLLBACK", ignored);
    Abandon();
    return false;
  };
  // Times never go backwards in the file: a poll stamped 1000 after one stamped 1500 is stored at
  // 1500. TrimRing relies on this when it deletes by poll id below the first poll inside the span.
  const std::int64_t timeMs = std::max(poll.TimeMs, LastTimeMs);
  // Poll, traffic, aircraft updates and trimming form one transaction, so a killed program leaves
  // either the whole poll or none of it.
  if (!ExecuteSql(Db, "BEGIN IMMEDIATE", ignored)) return fail();

  const TOwnAircraftData& own = poll.World.Own;
  InsertPoll.Reset();
  InsertPoll.Bind(1, timeMs);
  InsertPoll.Bind(2, static_cast<std::int64_t>(poll.World.SecondsOfDay));
  InsertPoll.Bind(3, own.LatitudeDeg);
  InsertPoll.Bind(4, own.LongitudeDeg);
  InsertPoll.Bind(5, own.AltitudeFt);
  InsertPoll.Bind(6, std::int64_t{own.OnGround ? 1 : 0});
  InsertPoll.Bind(7, std::string_view(own.Airline));
  InsertPoll.Bind(8, std::string_view(own.FlightNumber));
  InsertPoll.Bind(9, std::int64_t{own.Com1});
  // Without weather, all six weather columns are NULL; the reader takes a NULL station to mean no
  // weather.
  if (poll.Weather) {
    const wire::TWeatherReply& weather = *poll.Weather;
    InsertPoll.Bind(10, std::string_view(weather.Station));
    InsertPoll.Bind(11, std::int64_t{weather.Pressure});
    InsertPoll.Bind(12, std::int64_t{weather.Visibility});
    InsertPoll.Bind(13, std::int64_t{weather.Temperature});
    InsertPoll.Bind(14, std::int64_t{weather.WindSpeed});
    InsertPoll.Bind(15, std::int64_t{weather.WindDirection});
  } else {
    for (int column = 10; column <= 15; ++column)
      InsertPoll.BindNull(column);
  }
  if (InsertPoll.Step() != SQLITE_DONE) return fail();
  // The new poll's id links its traffic rows and becomes LastPollId once committed.
  const std::int64_t pollId = sqlite3_last_insert_rowid(Db);
  if (!WriteTables(pollId, poll.World, error)) return fail();
  if (Options.RingSeconds > 0 && !TrimRing(timeMs, error)) return fail();
  if (!ExecuteSql(Db, "COMMIT", ignored)) return fail();

  // The first poll of a new file sets the oldest time TrimRing measures from; members change only
  // after the commit.
  if (OldestTimeMs == 0) OldestTimeMs = timeMs;
  LastPollId = pollId;
  LastTimeMs = timeMs;
  LastSecondsOfDay = poll.World.SecondsOfDay;
  ++Polls;
  return true;
}

// Writes one traffic row per occupied slot. A new identity gets an aircraft row with first_poll
// set to this poll and last_poll NULL while it is listed; an identity that reappears after being
// gone has last_poll set back to NULL. Rows the previous poll listed and this one does not get
// last_poll set to that previous poll.
bool TRecordingWriter::WriteTables(std::int64_t pollId, const TWorldSnapshot& world, std::string& /*error*/) {
  std::unordered_set<std::int64_t> listedNow;
  const std::pair<const TTrafficTable*, int> tables[] = {{&world.Ground, 0},
                                                         {&world.Airborne, recording::kAirborneSlotBase}};
  for (const auto& [table, slotBase] : tables) {
    for (std::size_t i = 0; i < table->size(); ++i) {
      const TTrafficListing& listing = (*table)[i];
      const TTrafficEntryData& entry = listing.Entry;
      // A slot with Id 0 holds no aircraft and gets no row.
      if (entry.Id == 0) continue;
      const TIdentity identity{entry.Id, entry.ATCId, listing.Supplement.Departure,
                               listing.Supplement.Destination, entry.COM1};
      auto found = Identities.find(identity);
      if (found == Identities.end()) {
        InsertAircraft.Reset();
        InsertAircraft.Bind(1, std::int64_t{entry.Id});
        InsertAircraft.Bind(2, std::string_view(entry.ATCId));
        InsertAircraft.Bind(3, std::string_view(listing.Supplement.Departure));
        InsertAircraft.Bind(4, std::string_view(listing.Supplement.Destination));
        InsertAircraft.Bind(5, std::int64_t{entry.COM1});
        InsertAircraft.Bind(6, pollId);
        if (InsertAircraft.Step() != SQLITE_DONE) return false;
        // In memory, LastPoll 0 means listed now, and a nonzero value mirrors the row's last_poll.
        found = Identities.emplace(identity, TIdentityRow{sqlite3_last_insert_rowid(Db), 0}).first;
      } else if (found->second.LastPoll != 0) {
        MarkListed.Reset();
        MarkListed.Bind(1, found->second.Row);
        if (MarkListed.Step() != SQLITE_DONE) return false;
        found->second.LastPoll = 0;
      }
      listedNow.insert(found->second.Row);

      InsertTraffic.Reset();
      InsertTraffic.Bind(1, pollId);
      // Airborne slots are offset by recording::kAirborneSlotBase, so both tables share one slot
      // column; airborne slot 3 is stored as base+3.
      InsertTraffic.Bind(2, static_cast<std::int64_t>(slotBase + static_cast<int>(i)));
      InsertTraffic.Bind(3, found->second.Row);
      // Positions are stored as the integers recording::FloatBits makes, which the reader turns
      // back with recording::BitsFloat.
      InsertTraffic.Bind(4, std::int64_t{recording::FloatBits(entry.LatitudeDeg)});
      InsertTraffic.Bind(5, std::int64_t{recording::FloatBits(entry.LongitudeDeg)});
      InsertTraffic.Bind(6, std::int64_t{recording::FloatBits(entry.AltitudeFt)});
      InsertTraffic.Bind(7, std::int64_t{entry.Heading});
      InsertTraffic.Bind(8, std::int64_t{entry.State});
      InsertTraffic.Bind(9, std::int64_t{listing.Supplement.RunwayNumber});
      InsertTraffic.Bind(10, std::int64_t{listing.Supplement.RunwayDesignator});
      if (InsertTraffic.Step() != SQLITE_DONE) return false;
    }
  }
  // Aircraft the last poll listed and this one does not.
  for (const std::int64_t row : Listed) {
    if (listedNow.count(row) != 0) continue;
    MarkGone.Reset();
    // LastPollId still names the previous poll here, since WritePoll updates it only after the
    // commit.
    MarkGone.Bind(1, LastPollId);
    MarkGone.Bind(2, row);
    if (MarkGone.Step() != SQLITE_DONE) return false;
    // The map is keyed by identity, not by row, so finding every identity with this row takes a
    // full scan.
    for (auto& [identity, known] : Identities) {
      if (known.Row == row) known.LastPoll = LastPollId;
    }
  }
  // What this poll listed becomes the set the next poll compares against.
  Listed = std::move(listedNow);
  return true;
}

// Deletes what lies before the first poll at or after nowMs minus the span. For example,
// RingSeconds 3600 and nowMs 10,000,000 give a cutoff of 6,400,000. If that first poll has id 42
// and time 6,400,500, then traffic and polls below id 42, aircraft gone before poll 42, and
// commands before 6,400,500 are removed.
bool TRecordingWriter::TrimRing(std::int64_t nowMs, std::string& /*error*/) {
  const std::int64_t cutoffMs = nowMs - Options.RingSeconds * 1000;
  // Nothing is older than the span yet, so no query runs; most polls stop at this comparison.
  if (OldestTimeMs >= cutoffMs) return true;
  TSqliteStatement first(Db, "SELECT id, time_ms FROM poll WHERE time_ms >= ? ORDER BY time_ms, id LIMIT 1");
  first.Bind(1, cutoffMs);
  // A row must exist, because the poll just inserted has time nowMs, which is after the cutoff
  // when RingSeconds is positive.
  if (!first.Valid() || first.Step() != SQLITE_ROW) return false;
  const std::int64_t firstKept = first.Int(0);
  const std::int64_t firstKeptMs = first.Int(1);
  // Traffic goes before polls, and aircraft still listed (last_poll NULL) are never deleted.
  static const char* const kByPoll[] = {
      "DELETE FROM traffic WHERE poll < ?",
      "DELETE FROM poll WHERE id < ?",
      "DELETE FROM aircraft WHERE last_poll IS NOT NULL AND last_poll < ?",
  };
  static const char* const kByTime[] = {
      "DELETE FROM removal WHERE time_ms < ?",
      "DELETE FROM runway_closure WHERE time_ms < ?",
      "DELETE FROM message WHERE time_ms < ?",
      "DELETE FROM answer WHERE time_ms < ?",
  };
  for (const char* sql : kByPoll) {
    TSqliteStatement trim(Db, sql);
    trim.Bind(1, firstKept);
    if (!trim.Valid() || trim.Step() != SQLITE_DONE) return false;
  }
  for (const char* sql : kByTime) {
    TSqliteStatement trim(Db, sql);
    trim.Bind(1, firstKeptMs);
    if (!trim.Valid() || trim.Step() != SQLITE_DONE) return false;
  }
  // The identities of deleted aircraft rows are dropped too, so a returning aircraft gets a new
  // row instead of pointing at a deleted one.
  std::erase_if(Identities, [firstKept](const auto& item) {
    return item.second.LastPoll != 0 && item.second.LastPoll < firstKept;
  });
  OldestTimeMs = firstKeptMs;
  return true;
}

// Adds one command row, committed on its own. Its sim_time is the second of day of the last poll
// written, not anything the command carries.
bool TRecordingWriter::WriteCommand(const TRecordedCommand& command, std::string& error) {
  if (Db == nullptr) {
    error = "the recording is closed";
    return false;
  }
  TSqliteStatement* insert = nullptr;
  switch (command.Kind) {
    case TCommandKind::Removal:
      insert = &InsertRemoval;
      insert->Reset();
      insert->Bind(3, std::int64_t{command.SimId});
      insert->Bind(4, std::string_view(command.Callsign));
      break;
    case TCommandKind::RunwayClosure:
      insert = &InsertClosure;
      insert->Reset();
      insert->Bind(3, std::int64_t{command.Runway});
      insert->Bind(4, std::int64_t{command.Designator});
      break;
    case TCommandKind::Message:
      insert = &InsertMessage;
      insert->Reset();
      insert->Bind(3, std::string_view(command.Typed));
      insert->Bind(4, std::string_view(command.Text));
      break;
    case TCommandKind::Answer:
      insert = &InsertAnswer;
      insert->Reset();
      insert->Bind(3, std::int64_t{command.Key});
      insert->Bind(4, std::string_view(command.Text));
      break;
  }
  // Time and second of day are bound after the switch, because each case resets its statement
  // first.
  insert->Bind(1, command.TimeMs);
  insert->Bind(2, std::int64_t{LastSecondsOfDay});
  // A failed command write closes the recording, just as a failed poll does.
  if (insert->Step() != SQLITE_DONE) {
    error = Failure(sqlite3_extended_errcode(Db));
    Abandon();
    return false;
  }
  return true;
}

// Builds the user's message from an extended code; code & 0xFF gives the primary code, e.g.
// SQLITE_IOERR_WRITE gives SQLITE_IOERR. A full disk is recognised from SQLite's code or from the
// system errno. Otherwise the system's reason is used, except for corruption or a file that is not
// a database, where SQLite's message is used.
std::string TRecordingWriter::Failure(int code) const {
  const int system = Db != nullptr ? sqlite3_system_errno(Db) : 0;
  if ((code & 0xFF) == SQLITE_FULL || system == static_cast<int>(std::errc::no_space_on_device)) {
    return "the disk is full (" + Options.Path + ")";
  }
  std::string reason;
  if (system != 0 && (code & 0xFF) != SQLITE_CORRUPT && (code & 0xFF) != SQLITE_NOTADB) {
    reason = std::generic_category().message(system);
  } else {
    reason = Db != nullptr ? sqlite3_errmsg(Db) : sqlite3_errstr(code);
  }
  return "cannot write " + Options.Path + ": " + reason;
}

// Closes without a checkpoint and resets every member that WritePoll and TrimRing depend on; only
// Options and SetAside remain. Statements go first, since sqlite3_close does not close a
// connection with unfinalized statements.
void TRecordingWriter::Abandon() {
  for (TSqliteStatement* statement : {&InsertPoll, &InsertAircraft, &InsertTraffic, &MarkListed, &MarkGone,
                                      &InsertRemoval, &InsertClosure, &InsertMessage, &InsertAnswer}) {
    *statement = TSqliteStatement();
  }
  sqlite3_close(Db);
  Db = nullptr;
  Identities.clear();
  Listed.clear();
  LastPollId = 0;
  LastTimeMs = 0;
  LastSecondsOfDay = 0;
  OldestTimeMs = 0;
}

// Ends a recording normally: checkpoint, release the statements, switch the file out of WAL so its
// log can go, then close.
void TRecordingWriter::Close() {
  if (Db == nullptr) return;
  std::string ignored;
  // A finished recording is one self-contained file; while a reader holds it open the log stays.
  ExecuteSql(Db, "PRAGMA wal_checkpoint(TRUNCATE)", ignored);
  for (TSqliteStatement* statement : {&InsertPoll, &InsertAircraft, &InsertTraffic, &MarkListed, &MarkGone,
                                      &InsertRemoval, &InsertClosure, &InsertMessage, &InsertAnswer}) {
    *statement = TSqliteStatement();
  }
  QueryText(Db, "PRAGMA journal_mode = DELETE");
  Abandon();
}

}  // namespace corvandel
