#pragma once

// The layout of a recording file: an SQLite database with one table per kind of row.
//
//   recording       one row: when and by what it was made, its name, the ring's length
//   poll            one row per poll: its time (wall clock and simulator), the own aircraft, the
//                   weather reply; indexed on the wall-clock time
//   aircraft        one row per aircraft identity seen (simulator id, identification, route, COM1),
//                   with the first and the last poll that listed it
//   traffic         one row per occupied slot per poll: position, altitude, heading, state, runway.
//                   Latitude, longitude and altitude are the simulator's 32-bit floats, kept exactly
//                   as their IEEE-754 bits in a signed 32-bit integer; the view traffic_view shows
//                   them in degrees and feet
//   removal, runway_closure, message, answer
//                   the operator's commands and the pilot's answers, each with its time
//
// The file says what it is in its header: application_id is kApplicationId and user_version the
// schema version.

#include <cstdint>
#include <string>

struct sqlite3;

namespace corvandel::recording {

// "CvRc" in the database header.
inline constexpr std::int32_t kApplicationId = 0x43765263;
// The schema this program writes and the newest it reads.
inline constexpr int kSchemaVersion = 1;

// Slots of the two traffic tables, numbered as the console numbers them: the ground table's from 0,
// the airborne table's from kAirborneSlotBase.
inline constexpr int kAirborneSlotBase = 100;

// Creates every table, index and view of an empty database and marks it as a recording; false with
// SQLite's message.
bool CreateSchema(sqlite3* db, std::string& error);

// What the header of an open database says.
enum class THeaderVerdict { Recording, NotARecording, NewerSchema, Damaged };
THeaderVerdict CheckHeader(sqlite3* db, int& schemaVersion, std::string& detail);

// Floats as the traffic table keeps them.
std::int32_t FloatBits(float value);
float BitsFloat(std::int64_t bits);

}  // namespace corvandel::recording
