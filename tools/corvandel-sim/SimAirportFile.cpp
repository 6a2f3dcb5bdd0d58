/*
 * Reads an XML airport file into a TSimWorld: the first top-level group yields airports with their
 * runways, the next three the VORs, DMEs and NDBs in that order. Each property goes through the
 * simcoord parsers; a failure leaves a short `problem` text, which LoadSimWorld prefixes with the
 * file and element names before stopping at the first bad element.
 */
#include "corvandel-sim/SimAirportFile.h"

#include <string>
#include <string_view>

#include "corvandel-sim/SimCoordinates.h"
#include "xml/TXMLObject.h"

namespace corvandel {

namespace {

constexpr int kAirportGroup = 0;
// The navaid groups are taken by position after the airports, so the order of the file's top-level
// elements decides which list each lands in; groups after the fourth are not read.
constexpr int kNavaidGroups = 3;  // VORs, DMEs, NDBs follow the airports

bool ReadPosition(const TXMLObject& element, simgeo::TPosition& position, std::string& problem) {
  const std::string_view lat = element.PropByName("LAT");
  const std::string_view lon = element.PropByName("LON");
  if (!simcoord::ParseCoordinate(lat, position.LatitudeDeg)) {
    problem = "LAT \"" + std::string(lat) + "\" is not a coordinate";
    return false;
  }
  if (!simcoord::ParseCoordinate(lon, position.LongitudeDeg)) {
    problem = "LON \"" + std::string(lon) + "\" is not a coordinate";
    return false;
  }
  return true;
}

bool ReadInteger(const TXMLObject& element, std::string_view name, int& value, std::string& problem) {
  const std::string_view text = element.PropByName(name);
  if (simcoord::ParseInteger(text, value)) return true;
  problem = std::string(name) + " \"" + std::string(text) + "\" is not a whole number";
  return false;
}

// The element's name is the designator, set first so that an error message can name the runway;
// the reads stop at the first failing property, so `problem` names that one.
bool ReadRunway(const TXMLObject& element, TSimRunway& runway, std::string& problem) {
  runway.Designator = element.Name;
  ParseRunwayDesignator(runway.Designator, runway.Number, runway.DesignatorCode);
  return ReadPosition(element, runway.Threshold, problem) &&
         ReadInteger(element, "LENGTH", runway.LengthFt, problem) &&
         ReadInteger(element, "WIDTH", runway.WidthFt, problem) &&
         ReadInteger(element, "DIRECTION", runway.DirectionDeg, problem);
}

}  // namespace

bool LoadSimWorld(const std::string& path, TSimWorld& world, std::string& error) {
  // Reset first, so nothing of an earlier load remains; after a failure the world holds what was
  // read before the bad element.
  world = TSimWorld{};
  TXMLObject document;
  const TXMLFileResult read = document.LoadFromFile(path);
  if (!read) {
    // Opened tells a file that could not be opened from one that failed during reading.
    error = path + (read.Opened ? ": cannot be read (" : ": cannot be opened (") + read.Reason + ")";
    return false;
  }
  if (document.ErrorCode != kXMLOk) {
    error = path + ": not well-formed XML (error " + std::to_string(document.ErrorCode) + " at byte " +
            std::to_string(document.ErrorPos) + ")";
    return false;
  }
  if (document.GetChildCount() < 1 + kNavaidGroups) {
    error = path + ": needs four groups (airports, VORs, DMEs, NDBs), has " +
            std::to_string(document.GetChildCount());
    return false;
  }

  std::string problem;
  const TXMLObject& airports = *document.GetChilds(kAirportGroup);
  for (int i = 0; i < airports.GetChildCount(); ++i) {
    const TXMLObject& element = *airports.GetChilds(i);
    TSimAirport airport;
    airport.ICAO = element.Name;
    if (!ReadPosition(element, airport.Position, problem)) {
      error = path + ": airport " + airport.ICAO + ": " + problem;
      return false;
    }
    // An airport without a RUNWAY element keeps an empty runway list.
    if (const TXMLObject* runways = element.FindChild("RUNWAY")) {
      for (int r = 0; r < runways->GetChildCount(); ++r) {
        TSimRunway runway;
        if (!ReadRunway(*runways->GetChilds(r), runway, problem)) {
          error = path + ": airport " + airport.ICAO + ", runway " + runway.Designator + ": " + problem;
          return false;
        }
        airport.Runways.push_back(std::move(runway));
      }
    }
    world.Airports.push_back(std::move(airport));
  }

  // Indexed by group: group 0 is the first element after the airports and fills the VORs.
  std::vector<TSimNavaid>* lists[kNavaidGroups] = {&world.VORs, &world.DMEs, &world.NDBs};
  for (int group = 0; group < kNavaidGroups; ++group) {
    const TXMLObject& navaids = *document.GetChilds(kAirportGroup + 1 + group);
    for (int i = 0; i < navaids.GetChildCount(); ++i) {
      const TXMLObject& element = *navaids.GetChilds(i);
      TSimNavaid navaid;
      navaid.Name = element.Name;
      if (!ReadPosition(element, navaid.Position, problem)) {
        error = path + ": " + std::string(navaids.Name) + " " + navaid.Name + ": " + problem;
        return false;
      }
      lists[group]->push_back(std::move(navaid));
    }
  }
  return true;
}

}  // namespace corvandel
