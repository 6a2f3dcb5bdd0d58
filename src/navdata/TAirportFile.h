#pragma once

#include "radar/TAirport.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace corvandel {

class TXMLObject;

// Why the airport file could not be loaded; the message names the file and, for a bad value, the
// element path and property (for example "Airport.xml: EDDN/RUNWAY/28 LENGTH "12a" is not a valid
// integer").
class TAirportFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Called between the building steps of each airport, with the airport just appended: the console
// runs the display script's colour handlers here. Unset hooks are skipped.
struct TAirportFileHooks {
  std::function<void(TAirport&)> BeforeVORs;
  std::function<void(TAirport&)> BeforeDMEs;
  std::function<void(TAirport&)> BeforeNDBs;
  std::function<void(TAirport&)> BeforeIntersections;
  std::function<void(TAirport&)> BeforeRunways;
};

// How each airport finds the radio beacons within one degree of it. Both give the same airports
// with the same objects in the same order and fail on the same first bad value.
enum class TNavaidSearch {
  // Each beacon is read once, and each airport looks up its box in an index sorted by latitude band
  // and longitude.
  Indexed,
  // Each airport reads every beacon of the three groups anew (the reference; slow on large files).
  EveryAirport,
};

// The airport file "Airport.xml": four top-level groups taken by position (airports, VORs, DMEs,
// NDBs), each property written as an attribute or as a child element holding the text (the
// attribute wins). Loading runs in two steps so that the console can run its script in between:
// Open (or Parse) reads the document, BuildAirports makes the airports in file order.
class TAirportFile {
 public:
  // The name used in messages.
  explicit TAirportFile(std::string fileName = "Airport.xml");
  ~TAirportFile();
  TAirportFile(const TAirportFile&) = delete;
  TAirportFile& operator=(const TAirportFile&) = delete;

  // Reads and parses the whole file. Throws TAirportFileError when the file cannot be opened or read,
  // or when the document has fewer than four top-level groups. A syntax error in the document does
  // not throw: what was read before it stays, and ParseErrorDescription tells what went wrong.
  void Open(const std::string& path);
  // The same for a document already in memory.
  void Parse(std::string_view document);

  // The reader's error code of the parse (0: none) and its description, for example "End tag
  // missing at position 120"; empty when the document parsed cleanly.
  int ParseErrorCode() const;
  std::string ParseErrorDescription() const;
  // Number of airport elements in the first group (0 before parsing).
  int AirportCount() const;

  // Builds every airport of the first group in file order and appends each to the list as soon as
  // its position and scale are read, then its VORs, DMEs and NDBs (copies of the beacons strictly
  // within one degree of latitude and longitude, in file order), its intersections and its runways,
  // calling the hooks before each of those five steps. Stops at the first bad value with a
  // TAirportFileError; the airports appended so far stay in the list.
  void BuildAirports(std::vector<std::unique_ptr<TAirport>>& airports, const TAirportFileHooks& hooks = {},
                     TNavaidSearch search = TNavaidSearch::Indexed);

  // Frees the document; the airports built stay.
  void Close();

 private:
  struct TNavaidGroup;

  template <class TNavaid>
  void AddNavaids(TAirport& airport, TNavaidGroup& group, std::vector<std::unique_ptr<TNavaid>>& list,
                  TNavaidSearch search);
  void ReadGroup(TNavaidGroup& group);
  void TakeGroups();

  std::string FileName;
  std::unique_ptr<TXMLObject> Document;
  std::array<TXMLObject*, 4> Groups{};
  std::vector<TNavaidGroup> Navaids;
};

// Opens, parses and builds in one call. A syntax error of the document is handed back through
// parseError (the reader's description; empty when none) when given.
std::vector<std::unique_ptr<TAirport>> LoadAirportFile(const std::string& path,
                                                       const TAirportFileHooks& hooks = {},
                                                       std::string* parseError = nullptr);

}  // namespace corvandel
