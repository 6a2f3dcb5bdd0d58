#pragma once

#include <string>

#include "corvandel-sim/TSimWorld.h"

namespace corvandel {

// Reads the airport file into the simulator's world: the first top-level element holds the airports
// (tag name = ICAO code, "LAT" and "LON", runways under "RUNWAY" named by their designator with
// "LAT", "LON", "LENGTH", "WIDTH", "DIRECTION"), the second to fourth the VORs, DMEs and NDBs.
// Properties may be attributes or child elements. False with a message naming the file and the
// element at the first problem.
bool LoadSimWorld(const std::string& path, TSimWorld& world, std::string& error);

}  // namespace corvandel
