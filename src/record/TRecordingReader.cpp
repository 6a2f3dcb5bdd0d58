/*
 * Opens a recording file read-only and checks it step by step before any value is cast into
 * program types: first SQLite's own page check, then the presence of every table, then the
 * description row, then one range query per table. Open runs Check, LoadPolls and LoadCommands in
 * that order inside one read transaction, so the poll marks and the merged, time-sorted command
 * list come from one snapshot. Check also prepares the three statements that ReadPoll reuses for
 * every poll. FindAircraft keeps aircraft rows by id, so polls that share an aircraft read its row
 * once. Open always begins with Close, which releases everything.
 */
#include "record/TRecordingReader.h"

#include "record/RecordingSchema.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <system_error>

namespace corvandel {

namespace fs = std::filesystem;

namespace {

// The tables a recording of this schema holds.
constexpr const char* kTables[] = {"recording", "poll",           "aircraft", "traffic",
                                   "removal",   "runway_closure", "message",  "answer"};

// Checks of every row, each finding the first row that no recording of this program holds.
struct TRowCheck {
  // The reason shown to the user; Check appends the text the query selects, giving e.g. "a poll
  // row is out of range: poll 17".
  const char* What;
  // A query yielding one text column that names the first bad row, or no row at all when the table
  // passes; LIMIT 1 stops at the first find.
  const char* Sql;
};

// The bounds match the casts LoadCommands and ReadPoll apply, so a row that passes never
// truncates: com1, heading and the weather values fit 16-bit unsigned, temperature 16-bit signed,
// state, runway, designator and key a byte, sim_time a second of a day, and the *_f32 columns a
// 32-bit integer for recording::BitsFloat. Weather columns are checked only when a station is
// present, as ReadPoll reads them only then. Traffic rows must point at an existing poll and
// aircraft, and aircraft sim_id 0 is refused, since the writer skips listings with Id 0.
constexpr TRowCheck kRowChecks[] = {
    {"a poll row is out of range",
     "SELECT 'poll ' || id FROM poll WHERE typeof(time_ms) != 'integer' OR typeof(sim_time) != 'integer' "
     "OR sim_time NOT BETWEEN 0 AND 86399 "
     "OR typeof(own_latitude) NOT IN ('real', 'integer', 'null') "
     "OR typeof(own_longitude) NOT IN ('real', 'integer', 'null') "
     "OR typeof(own_altitude_ft) NOT IN ('real', 'integer', 'null') "
     "OR typeof(own_on_ground) != 'integer' OR typeof(own_airline) != 'text' "
     "OR typeof(own_flight_number) != 'text' OR length(CAST(own_airline AS BLOB)) > 24 "
     "OR length(CAST(own_flight_number AS BLOB)) > 12 "
     "OR typeof(own_com1) != 'integer' OR own_com1 NOT BETWEEN 0 AND 65535 "
     "OR (weather_station IS NOT NULL AND (typeof(weather_station) != 'text' "
     "  OR length(CAST(weather_station AS BLOB)) > 4 "
     "  OR typeof(weather_pressure) != 'integer' OR weather_pressure NOT BETWEEN 0 AND 65535 "
     "  OR typeof(weather_visibility) != 'integer' OR weather_visibility NOT BETWEEN 0 AND 65535 "
     "  OR typeof(weather_temperature) != 'integer' OR weather_temperature NOT BETWEEN -32768 AND 32767 "
     "  OR typeof(weather_wind_speed) != 'integer' OR weather_wind_speed NOT BETWEEN 0 AND 65535 "
     "  OR typeof(weather_wind_direction) != 'integer' OR weather_wind_direction NOT BETWEEN 0 AND 65535)) "
     "LIMIT 1"},
    {"an aircraft row is out of range",
     "SELECT 'aircraft ' || id FROM aircraft WHERE typeof(sim_id) != 'integer' OR sim_id = 0 "
     "OR sim_id NOT BETWEEN -2147483648 AND 2147483647 "
     "OR typeof(callsign) != 'text' OR length(CAST(callsign AS BLOB)) > 15 "
     "OR typeof(departure) != 'text' OR length(CAST(departure AS BLOB)) > 4 "
     "OR typeof(destination) != 'text' OR length(CAST(destination AS BLOB)) > 4 "
     "OR typeof(com1) != 'integer' OR com1 NOT BETWEEN 0 AND 65535 LIMIT 1"},
    {"a traffic row is out of range",
     "SELECT 'poll ' || poll || ' slot ' || slot FROM traffic WHERE typeof(slot) != 'integer' "
     "OR (slot NOT BETWEEN 0 AND 95 AND slot NOT BETWEEN 100 AND 195) "
     "OR typeof(latitude_f32) != 'integer' OR latitude_f32 NOT BETWEEN -2147483648 AND 2147483647 "
     "OR typeof(longitude_f32) != 'integer' OR longitude_f32 NOT BETWEEN -2147483648 AND 2147483647 "
     "OR typeof(altitude_f32) != 'integer' OR altitude_f32 NOT BETWEEN -2147483648 AND 2147483647 "
     "OR typeof(heading) != 'integer' OR heading NOT BETWEEN 0 AND 65535 "
     "OR typeof(state) != 'integer' OR state NOT BETWEEN 0 AND 255 "
     "OR typeof(runway) != 'integer' OR runway NOT BETWEEN 0 AND 255 "
     "OR typeof(designator) != 'integer' OR designator NOT BETWEEN 0 AND 255 "
     "OR poll NOT IN (SELECT id FROM poll) OR aircraft NOT IN (SELECT id FROM aircraft) LIMIT 1"},
    {"a removal row is out of range",
     "SELECT 'removal ' || id FROM removal WHERE typeof(time_ms) != 'integer' "
     "OR typeof(sim_time) != 'integer' OR sim_time NOT BETWEEN 0 AND 86399 "
     "OR typeof(sim_id) != 'integer' OR sim_id NOT BETWEEN -2147483648 AND 2147483647 "
     "OR typeof(callsign) != 'text' LIMIT 1"},
    {"a runway closure row is out of range",
     "SELECT 'runway_closure ' || id FROM runway_closure WHERE typeof(time_ms) != 'integer' "
     "OR typeof(sim_time) != 'integer' OR sim_time NOT BETWEEN 0 AND 86399 "
     "OR typeof(runway) != 'integer' OR runway NOT BETWEEN -2147483648 AND 2147483647 "
     "OR typeof(designator) != 'integer' OR designator NOT BETWEEN -2147483648 AND 2147483647 LIMIT 1"},
    {"a message row is out of range",
     "SELECT 'message ' || id FROM message WHERE typeof(time_ms) != 'integer' "
     "OR typeof(sim_time) != 'integer' OR sim_time NOT BETWEEN 0 AND 86399 "
     "OR typeof(typed) != 'text' OR typeof(sent) != 'text' LIMIT 1"},
    {"an answer row is out of range",
     "SELECT 'answer ' || id FROM answer WHERE typeof(time_ms) != 'integer' "
     "OR typeof(sim_time) != 'integer' OR sim_time NOT BETWEEN 0 AND 86399 "
     "OR typeof(key) != 'integer' OR key NOT BETWEEN 0 AND 255 OR typeof(text) != 'text' LIMIT 1"},
};

// A REAL column that may hold NULL for a value that is not a number.
double RealOrNaN(const TSqliteStatement& statement, int column) {
  // SQLite stores a NaN bound as a double as NULL, so NULL is read back as NaN rather than 0.
  return statement.Type(column) == SQLITE_NULL ? std::numeric_limits<double>::quiet_NaN()
                                               : statement.Real(column);
}

}  // namespace

TRecordingReader::~TRecordingReader() {
  Close();
}

// The statements are released before sqlite3_close, which will not close a connection that still
// has unfinalized statements. Closing also ends the read transaction Open began. Path is kept.
// Calling Close twice is harmless, because Db is null afterwards and sqlite3_close accepts null.
void TRecordingReader::Close() {
  SelectPoll = TSqliteStatement();
  SelectTraffic = TSqliteStatement();
  SelectAircraft = TSqliteStatement();
  sqlite3_close(Db);
  Db = nullptr;
  RecordingInfo = {};
  Marks.clear();
  RecordedCommands.clear();
  AircraftRows.clear();
}

bool TRecordingReader::Open(const std::string& path, std::string& error) {
  Close();
  Path = path;
  // With an error_code, fs::status never throws; it reports problems through failed instead.
  std::error_code failed;
  const fs::file_status status = fs::status(path, failed);
  // A missing file or a failed status both land here; the system's reason is used when there is
  // one, else a "no such file or directory" message.
  if (!fs::exists(status)) {
    error =
        "cannot open " + path + ": " +
        (failed ? failed.message() : std::make_error_code(std::errc::no_such_file_or_directory).message());
    return false;
  }
  // Folders and special files are refused before SQLite sees them, each with its own message.
  if (fs::is_directory(status)) {
    error = path + " is a folder, not a Corvandel recording";
    return false;
  }
  if (!fs::is_regular_file(status)) {
    error = path + " is not a Corvandel recording (not a regular file)";
    return false;
  }
  // Read-only: the reader never changes the file, not even a ring another console is still
  // writing. On failure a handle may still come back carrying the error text, which Close then
  // releases; a null handle means none could be allocated.
  if (sqlite3_open_v2(path.c_str(), &Db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    error = "cannot open " + path + ": " + (Db != nullptr ? sqlite3_errmsg(Db) : "out of memory");
    Close();
    return false;
  }
  // From here on SQLite returns extended result codes, which give finer causes than the primary
  // codes.
  sqlite3_extended_result_codes(Db, 1);
  // A file from outside: nothing in it may run, and damaged pages are found, not trusted.
  sqlite3_db_config(Db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  // Views, triggers and expressions stored in the file's schema may then use only the SQL
  // functions that SQLite marks innocuous.
  sqlite3_db_config(Db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  std::string ignored;
  // Each page's cell sizes are checked as the page is read, so damage gives an error instead of
  // wrong data; the result is ignored because a failure only loses this extra check.
  ExecuteSql(Db, "PRAGMA cell_size_check = ON", ignored);

  // Every refusal closes the reader, so a failed Open leaves nothing half-loaded.
  const auto refuse = [&](const std::string& message) {
    error = message;
    Close();
    return false;
  };
  int version = 0;
  std::string detail;
  // CheckHeader sorts the file into four verdicts; it fills version for the newer-schema message
  // and detail for the damaged one.
  switch (recording::CheckHeader(Db, version, detail)) {
    case recording::THeaderVerdict::Recording:
      break;
    case recording::THeaderVerdict::NotARecording:
      return refuse(path + " is not a Corvandel recording");
    case recording::THeaderVerdict::NewerSchema:
      return refuse(path + " was recorded by a newer version of Corvandel (recording schema " +
                    std::to_string(version) + "; this program reads up to " +
                    std::to_string(recording::kSchemaVersion) + ")");
    case recording::THeaderVerdict::Damaged:
      return refuse(path + " is damaged (" + detail + ")");
  }
  // One read transaction for the whole playback: the file as it is now, whatever a console still
  // recording into it does meanwhile.
  if (!ExecuteSql(Db, "BEGIN", detail)) return refuse("cannot read " + path + ": " + detail);
  std::string problem;
  // Check runs first: it bounds every value that LoadPolls and LoadCommands then cast, and it
  // prepares the statements ReadPoll needs. A failure in any of the three is reported as damage.
  if (!Check(problem) || !LoadPolls(problem) || !LoadCommands(problem)) {
    return refuse(path + " is damaged (" + problem + ")");
  }
  // A file with a valid schema but no poll has nothing to play back, so it is refused with its own
  // message.
  if (Marks.empty()) return refuse(path + " holds no polls");
  return true;
}

// Goes from the cheapest proof of sound pages to the row-level checks and stops at the first
// problem, whose text goes into problem.
bool TRecordingReader::Check(std::string& problem) {
  {
    // quick_check(1) stops after one error and returns the single row "ok" when it finds none; any
    // other text describes the error.
    TSqliteStatement check(Db, "PRAGMA quick_check(1)");
    if (!check.Valid()) {
      problem = sqlite3_errmsg(Db);
      return false;
    }
    const int step = check.Step();
    if (step != SQLITE_ROW) {
      problem = sqlite3_errmsg(Db);
      return false;
    }
    if (check.Text(0) != "ok") {
      problem = check.Text(0);
      return false;
    }
  }
  // Each name must exist exactly once with type 'table'; a view of that name counts as missing.
  for (const char* table : kTables) {
    TSqliteStatement found(Db, "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = ?");
    found.Bind(1, std::string_view(table));
    if (!found.Valid() || found.Step() != SQLITE_ROW || found.Int(0) != 1) {
      problem = std::string("no table ") + table;
      return false;
    }
  }
  // The description is the single row of recording: created_ms must be an integer and program and
  // name text, while ring_seconds may be NULL, which the writer stores for a recording kept whole.
  TSqliteStatement info(Db, "SELECT created_ms, program, name, ring_seconds FROM recording");
  if (!info.Valid()) {
    problem = sqlite3_errmsg(Db);
    return false;
  }
  if (info.Step() != SQLITE_ROW || info.Type(0) != SQLITE_INTEGER || info.Type(1) != SQLITE_TEXT ||
      info.Type(2) != SQLITE_TEXT) {
    problem = "no description of the recording";
    return false;
  }
  RecordingInfo.SchemaVersion = static_cast<int>(QueryInt(Db, "PRAGMA user_version"));
  RecordingInfo.CreatedMs = info.Int(0);
  RecordingInfo.Program = info.Text(1);
  RecordingInfo.Name = info.Text(2);
  // A NULL, non-integer or negative ring_seconds becomes 0. For example, 3600 stays 3600 and -5
  // becomes 0.
  RecordingInfo.RingSeconds = info.Type(3) == SQLITE_INTEGER ? std::max<std::int64_t>(info.Int(3), 0) : 0;

  // Only SQLITE_DONE means the table passed; a returned row names the bad row, and any other step
  // result is reported with SQLite's message.
  for (const TRowCheck& rowCheck : kRowChecks) {
    TSqliteStatement check(Db, rowCheck.Sql);
    if (!check.Valid()) {
      problem = sqlite3_errmsg(Db);
      return false;
    }
    const int step = check.Step();
    if (step == SQLITE_ROW) {
      problem = std::string(rowCheck.What) + ": " + check.Text(0);
      return false;
    }
    if (step != SQLITE_DONE) {
      problem = sqlite3_errmsg(Db);
      return false;
    }
  }
  // Prepared once here and reused by ReadPoll and FindAircraft, which Reset and Bind them on each
  // call; traffic comes back ordered by slot.
  SelectPoll = TSqliteStatement(
      Db,
      "SELECT sim_time, own_latitude, own_longitude, own_altitude_ft, own_on_ground, own_airline, "
      "own_flight_number, own_com1, weather_station, weather_pressure, weather_visibility, "
      "weather_temperature, weather_wind_speed, weather_wind_direction FROM poll WHERE id = ?");
  SelectTraffic =
      TSqliteStatement(Db,
                       "SELECT slot, aircraft, latitude_f32, longitude_f32, altitude_f32, heading, "
                       "state, runway, designator FROM traffic WHERE poll = ? ORDER BY slot");
  SelectAircraft = TSqliteStatement(
      Db, "SELECT sim_id, callsign, departure, destination, com1 FROM aircraft WHERE id = ?");
  if (!SelectPoll.Valid() || !SelectTraffic.Valid() || !SelectAircraft.Valid()) {
    problem = sqlite3_errmsg(Db);
    return false;
  }
  return true;
}

// Loads only the id, time and second of day of each poll, in id order. The index into Marks is the
// index ReadPoll takes; the rest of a poll is read only when asked for.
bool TRecordingReader::LoadPolls(std::string& problem) {
  TSqliteStatement select(Db, "SELECT id, time_ms, sim_time FROM poll ORDER BY id");
  // Starting from SQLITE_ERROR makes an invalid statement, whose loop never steps, report a
  // failure rather than an empty list.
  int step = SQLITE_ERROR;
  while (select.Valid() && (step = select.Step()) == SQLITE_ROW) {
    Marks.push_back({select.Int(0), select.Int(1), static_cast<int>(select.Int(2))});
  }
  if (step != SQLITE_DONE) {
    problem = sqlite3_errmsg(Db);
    return false;
  }
  return true;
}

// Collects the four command tables into one list. Each row fills only the fields its kind uses: a
// removal's sim id and callsign, a closure's runway and designator, a message's typed and sent
// text, and an answer's key and text.
bool TRecordingReader::LoadCommands(std::string& problem) {
  struct TSource {
    TCommandKind Kind;
    const char* Sql;
  };
  static const TSource kSources[] = {
      {TCommandKind::Removal, "SELECT time_ms, sim_time, sim_id, callsign FROM removal ORDER BY id"},
      {TCommandKind::RunwayClosure,
       "SELECT time_ms, sim_time, runway, designator FROM runway_closure ORDER BY id"},
      {TCommandKind::Message, "SELECT time_ms, sim_time, typed, sent FROM message ORDER BY id"},
      {TCommandKind::Answer, "SELECT time_ms, sim_time, key, text FROM answer ORDER BY id"},
  };
  // The sources are read in the order removal, closure, message, answer. After the stable sort
  // below, commands with equal TimeMs therefore stay in that order across tables, and in id order
  // within one table.
  for (const TSource& source : kSources) {
    TSqliteStatement select(Db, source.Sql);
    int step = SQLITE_ERROR;
    while (select.Valid() && (step = select.Step()) == SQLITE_ROW) {
      TRecordedCommand command;
      command.Kind = source.Kind;
      command.TimeMs = select.Int(0);
      command.SecondsOfDay = static_cast<int>(select.Int(1));
      switch (source.Kind) {
        case TCommandKind::Removal:
          command.SimId = static_cast<std::int32_t>(select.Int(2));
          command.Callsign = select.Text(3);
          break;
        case TCommandKind::RunwayClosure:
          command.Runway = static_cast<int>(select.Int(2));
          command.Designator = static_cast<int>(select.Int(3));
          break;
        case TCommandKind::Message:
          command.Typed = select.Text(2);
          command.Text = select.Text(3);
          break;
        case TCommandKind::Answer:
          command.Key = static_cast<std::uint8_t>(select.Int(2));
          command.Text = select.Text(3);
          break;
      }
      RecordedCommands.push_back(std::move(command));
    }
    if (step != SQLITE_DONE) {
      problem = sqlite3_errmsg(Db);
      return false;
    }
  }
  // In the order they happened; each table keeps its own order for equal times.
  std::stable_sort(RecordedCommands.begin(), RecordedCommands.end(),
                   [](const TRecordedCommand& a, const TRecordedCommand& b) { return a.TimeMs < b.TimeMs; });
  return true;
}

// Returns the aircraft row with this id: from AircraftRows if it was read before, else from the
// file, after which it is kept. The pointer stays valid as the map grows, since unordered_map does
// not move its elements, until Close clears the map. Returns false when the file has no such row.
bool TRecordingReader::FindAircraft(std::int64_t row, const TAircraftRow*& aircraft) {
  if (const auto found = AircraftRows.find(row); found != AircraftRows.end()) {
    aircraft = &found->second;
    return true;
  }
  SelectAircraft.Reset();
  SelectAircraft.Bind(1, row);
  if (SelectAircraft.Step() != SQLITE_ROW) return false;
  TAircraftRow loaded;
  loaded.SimId = static_cast<std::int32_t>(SelectAircraft.Int(0));
  loaded.Callsign = SelectAircraft.Text(1);
  loaded.Departure = SelectAircraft.Text(2);
  loaded.Destination = SelectAircraft.Text(3);
  loaded.Com1 = static_cast<std::uint16_t>(SelectAircraft.Int(4));
  aircraft = &AircraftRows.emplace(row, std::move(loaded)).first->second;
  return true;
}

bool TRecordingReader::ReadPoll(std::size_t index, TRecordedPoll& poll, std::string& error) {
  // Every error names the file, e.g. "cannot read x.sqlite: no such poll".
  const auto fail = [&](const std::string& what) {
    error = "cannot read " + Path + ": " + what;
    return false;
  };
  // Db is null after Close or a failed Open, and index must lie within Polls().
  if (Db == nullptr || index >= Marks.size()) return fail("no such poll");
  const TPollMark& mark = Marks[index];
  SelectPoll.Reset();
  SelectPoll.Bind(1, mark.Id);
  // The poll is looked up by its id from Marks, not by position; e.g. a trimmed ring's poll at
  // index 0 may have id 500.
  if (SelectPoll.Step() != SQLITE_ROW) return fail(sqlite3_errmsg(Db));
  // The time comes from the mark loaded at Open, so it matches what Polls() shows.
  poll.TimeMs = mark.TimeMs;
  poll.World.SecondsOfDay = static_cast<int>(SelectPoll.Int(0));
  TOwnAircraftData& own = poll.World.Own;
  own.LatitudeDeg = RealOrNaN(SelectPoll, 1);
  own.LongitudeDeg = RealOrNaN(SelectPoll, 2);
  own.AltitudeFt = RealOrNaN(SelectPoll, 3);
  own.OnGround = SelectPoll.Int(4) != 0;
  own.Airline = SelectPoll.Text(5);
  own.FlightNumber = SelectPoll.Text(6);
  own.Com1 = static_cast<std::uint16_t>(SelectPoll.Int(7));
  // A NULL station means no weather; otherwise the row check has already bounded the five other
  // weather columns.
  poll.Weather.reset();
  if (SelectPoll.Type(8) != SQLITE_NULL) {
    wire::TWeatherReply weather;
    weather.Station = SelectPoll.Text(8);
    weather.Pressure = static_cast<std::uint16_t>(SelectPoll.Int(9));
    weather.Visibility = static_cast<std::uint16_t>(SelectPoll.Int(10));
    weather.Temperature = static_cast<std::int16_t>(SelectPoll.Int(11));
    weather.WindSpeed = static_cast<std::uint16_t>(SelectPoll.Int(12));
    weather.WindDirection = static_cast<std::uint16_t>(SelectPoll.Int(13));
    poll.Weather = std::move(weather);
  }

  // Every slot is cleared first, since the caller may pass a poll filled by an earlier read; a
  // slot with no traffic row stays empty.
  poll.World.Ground.fill({});
  poll.World.Airborne.fill({});
  SelectTraffic.Reset();
  SelectTraffic.Bind(1, mark.Id);
  int step = SQLITE_ERROR;
  while ((step = SelectTraffic.Step()) == SQLITE_ROW) {
    const int slot = static_cast<int>(SelectTraffic.Int(0));
    // Slots below recording::kAirborneSlotBase are ground slots used as they are; the others are
    // airborne with the base subtracted, so base+3 goes to Airborne[3].
    const bool ground = slot < recording::kAirborneSlotBase;
    TTrafficListing& listing = (ground ? poll.World.Ground : poll.World.Airborne)[static_cast<std::size_t>(
        ground ? slot : slot - recording::kAirborneSlotBase)];
    const TAircraftRow* aircraft = nullptr;
    // The identity fields come from the shared aircraft row, while position, heading, state and
    // runway come from this poll's traffic row.
    if (!FindAircraft(SelectTraffic.Int(1), aircraft)) return fail("an aircraft row is missing");
    listing.Entry.Id = aircraft->SimId;
    listing.Entry.ATCId = aircraft->Callsign;
    listing.Entry.COM1 = aircraft->Com1;
    listing.Entry.LatitudeDeg = recording::BitsFloat(SelectTraffic.Int(2));
    listing.Entry.LongitudeDeg = recording::BitsFloat(SelectTraffic.Int(3));
    listing.Entry.AltitudeFt = recording::BitsFloat(SelectTraffic.Int(4));
    listing.Entry.Heading = static_cast<std::uint16_t>(SelectTraffic.Int(5));
    listing.Entry.State = static_cast<std::uint8_t>(SelectTraffic.Int(6));
    listing.Supplement.Departure = aircraft->Departure;
    listing.Supplement.Destination = aircraft->Destination;
    listing.Supplement.RunwayNumber = static_cast<std::uint8_t>(SelectTraffic.Int(7));
    listing.Supplement.RunwayDesignator = static_cast<std::uint8_t>(SelectTraffic.Int(8));
  }
  // Anything but SQLITE_DONE after the last row is a read error.
  if (step != SQLITE_DONE) return fail(sqlite3_errmsg(Db));
  return true;
}

}  // namespace corvandel
