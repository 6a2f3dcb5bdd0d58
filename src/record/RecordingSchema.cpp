#include "record/RecordingSchema.h"

#include "record/SqliteStatement.h"

#include <sqlite3.h>

#include <bit>
#include <string>

namespace corvandel::recording {

namespace {

// The whole script runs as one multi-statement text. Because traffic is keyed on (poll, slot)
// WITHOUT ROWID, each slot can appear at most once per poll.
constexpr const char* kTables = R"SQL(
CREATE TABLE recording (
  created_ms INTEGER NOT NULL,    -- milliseconds since 1970-01-01 UTC
  program TEXT NOT NULL,
  name TEXT NOT NULL,
  ring_seconds INTEGER            -- NULL: kept whole; else polls older than this are dropped
);
CREATE TABLE poll (
  id INTEGER PRIMARY KEY,
  time_ms INTEGER NOT NULL,       -- when the console applied it, milliseconds since 1970-01-01 UTC
  sim_time INTEGER NOT NULL,      -- the simulator's local time, seconds of the day
  own_latitude REAL,              -- degrees; NULL: not a number
  own_longitude REAL,             -- degrees; NULL: not a number
  own_altitude_ft REAL,           -- NULL: not a number
  own_on_ground INTEGER NOT NULL,
  own_airline TEXT NOT NULL,
  own_flight_number TEXT NOT NULL,
  own_com1 INTEGER NOT NULL,      -- four BCD digits (0x1825 = 118.25)
  weather_station TEXT,           -- NULL: the reply named no station
  weather_pressure INTEGER,       -- raw values of the reply's fields
  weather_visibility INTEGER,
  weather_temperature INTEGER,
  weather_wind_speed INTEGER,
  weather_wind_direction INTEGER
);
CREATE INDEX poll_time ON poll(time_ms);
CREATE TABLE aircraft (
  id INTEGER PRIMARY KEY,
  sim_id INTEGER NOT NULL,
  callsign TEXT NOT NULL,
  departure TEXT NOT NULL,
  destination TEXT NOT NULL,
  com1 INTEGER NOT NULL,
  first_poll INTEGER NOT NULL,
  last_poll INTEGER               -- NULL while the aircraft is listed
);
CREATE TABLE traffic (
  poll INTEGER NOT NULL,
  slot INTEGER NOT NULL,          -- ground table 0-95, airborne table 100-195
  aircraft INTEGER NOT NULL,
  latitude_f32 INTEGER NOT NULL,
  longitude_f32 INTEGER NOT NULL,
  altitude_f32 INTEGER NOT NULL,
  heading INTEGER NOT NULL,       -- 65536 to the circle
  state INTEGER NOT NULL,
  runway INTEGER NOT NULL,
  designator INTEGER NOT NULL,    -- 0 none, 1 L, 2 R, 3 C
  PRIMARY KEY (poll, slot)
) WITHOUT ROWID;
CREATE TABLE removal (
  id INTEGER PRIMARY KEY,
  time_ms INTEGER NOT NULL,
  sim_time INTEGER NOT NULL,
  sim_id INTEGER NOT NULL,
  callsign TEXT NOT NULL
);
CREATE INDEX removal_time ON removal(time_ms);
CREATE TABLE runway_closure (
  id INTEGER PRIMARY KEY,
  time_ms INTEGER NOT NULL,
  sim_time INTEGER NOT NULL,
  runway INTEGER NOT NULL,
  designator INTEGER NOT NULL     -- 1 L, 2 R, 3 C, -1 none
);
CREATE INDEX runway_closure_time ON runway_closure(time_ms);
CREATE TABLE message (
  id INTEGER PRIMARY KEY,
  time_ms INTEGER NOT NULL,
  sim_time INTEGER NOT NULL,
  typed TEXT NOT NULL,
  sent TEXT NOT NULL
);
CREATE INDEX message_time ON message(time_ms);
CREATE TABLE answer (
  id INTEGER PRIMARY KEY,
  time_ms INTEGER NOT NULL,
  sim_time INTEGER NOT NULL,
  key INTEGER NOT NULL,
  text TEXT NOT NULL
);
CREATE INDEX answer_time ON answer(time_ms);
)SQL";

// The value of a float's bits (a signed 32-bit integer) in SQL: sign, exponent and fraction taken
// apart; NULL for infinities and NaN.
std::string FloatExpression(const std::string& bits) {
  // SQLite's >> keeps the sign of a negative value, so the mask with 255 drops the sign extension
  // and leaves the eight exponent bits. 8388607 is 2^23 − 1, the fraction mask.
  const std::string exponent = "((" + bits + " >> 23) & 255)";
  const std::string fraction = "(" + bits + " & 8388607)";
  // Bit 31 is the sign bit of the signed integer, so a negative integer means a negative float.
  const std::string sign = "(CASE WHEN " + bits + " < 0 THEN -1.0 ELSE 1.0 END)";
  // 2^e for -149 <= e <= 127, in three steps of at most 2^62 each (an integer product that
  // overflows turns into a real one).
  const auto power = [](const std::string& exponentText) {
    const std::string e = "(" + exponentText + ")";
    const auto steps = [](const std::string& n) {
      // Each shift stays within 1 << 62, which fits a 64-bit integer. Three factors reach 2^186.
      // For example, e = 100 gives (1<<62)·(1<<38)·(1<<0).
      return "(1 << min(" + n + ", 62)) * (1 << min(max(" + n + " - 62, 0), 62)) * (1 << max(" + n +
             " - 124, 0))";
    };
    // A negative exponent is computed as the reciprocal of the positive power.
    return "(CASE WHEN " + e + " >= 0 THEN " + steps(e) + " ELSE 1.0 / (" + steps("-" + e) + ") END)";
  };
  // Exponent 255 (infinity or NaN) gives NULL. Exponent 0 (subnormal) gives fraction·2^-149.
  // Otherwise the value is (2^23 + fraction)·2^(exponent−150). For 1.0f the bits are 0x3F800000,
  // so the exponent is 127 and the fraction 0, giving 8388608·2^-23 = 1.
  return "(CASE WHEN " + exponent + " = 255 THEN NULL WHEN " + exponent + " = 0 THEN " + sign + " * " +
         fraction + " * " + power("-149") + " ELSE " + sign + " * (8388608 + " + fraction + ") * " +
         power(exponent + " - 150") + " END)";
}

// Inner joins, so a traffic row appears in the view only when its poll and aircraft rows exist.
std::string TrafficView() {
  return "CREATE VIEW traffic_view AS SELECT poll.id AS poll, poll.time_ms, poll.sim_time, traffic.slot, "
         "aircraft.sim_id, aircraft.callsign, aircraft.departure, aircraft.destination, aircraft.com1, " +
         FloatExpression("traffic.latitude_f32") + " AS latitude, " +
         FloatExpression("traffic.longitude_f32") + " AS longitude, " +
         FloatExpression("traffic.altitude_f32") +
         " AS altitude_ft, traffic.heading, traffic.state, traffic.runway, traffic.designator "
         "FROM traffic JOIN poll ON poll.id = traffic.poll JOIN aircraft ON aircraft.id = traffic.aircraft;";
}

}  // namespace

bool CreateSchema(sqlite3* db, std::string& error) {
  const std::string header = "PRAGMA application_id = " + std::to_string(kApplicationId) +
                             "; PRAGMA user_version = " + std::to_string(kSchemaVersion) + ";";
  return ExecuteSql(db, header.c_str(), error) && ExecuteSql(db, kTables, error) &&
         ExecuteSql(db, TrafficView().c_str(), error);
}

THeaderVerdict CheckHeader(sqlite3* db, int& schemaVersion, std::string& detail) {
  // If the statement cannot be prepared or run, SQLITE_NOTADB means the file is not a database at
  // all, and anything else counts as damage.
  TSqliteStatement application(db, "PRAGMA application_id");
  if (!application.Valid() || application.Step() != SQLITE_ROW) {
    detail = sqlite3_errmsg(db);
    return sqlite3_errcode(db) == SQLITE_NOTADB ? THeaderVerdict::NotARecording : THeaderVerdict::Damaged;
  }
  // An application id other than ours, including a plain database's 0, means the file is not a
  // recording.
  if (application.Int(0) != kApplicationId) return THeaderVerdict::NotARecording;
  // A failed query yields −1 and so falls into the Damaged case below. A version newer than ours
  // is reported without being judged.
  schemaVersion = static_cast<int>(QueryInt(db, "PRAGMA user_version", -1));
  if (schemaVersion > kSchemaVersion) return THeaderVerdict::NewerSchema;
  if (schemaVersion < 1) {
    detail = "schema version " + std::to_string(schemaVersion);
    return THeaderVerdict::Damaged;
  }
  return THeaderVerdict::Recording;
}

std::int32_t FloatBits(float value) {
  // bit_cast keeps every bit, so the value survives a round trip through the traffic table
  // exactly.
  return std::bit_cast<std::int32_t>(value);
}

float BitsFloat(std::int64_t bits) {
  // SQLite reads integers as 64-bit. Narrowing to int32 keeps the low 32 bits that FloatBits
  // stored.
  return std::bit_cast<float>(static_cast<std::int32_t>(bits));
}

}  // namespace corvandel::recording
