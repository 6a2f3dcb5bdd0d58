/*
 * Turns the XML airport document into TAirport objects. Open or Parse loads the document, and
 * TakeGroups takes its first four top-level elements by position, the last three becoming beacon
 * groups. BuildAirports then walks the first group, reading each value through TReader, which
 * turns missing or unreadable text into a TAirportFileError naming the file, element path and
 * property. Beacons reach each airport through AddNavaids, either by rescanning the group or
 * through a per-group index that ReadGroup builds on first use. Groups, beacon points and element
 * paths all point into the document, so they hold only until the next Open, Parse or Close.
 */
#include "navdata/TAirportFile.h"

#include "navdata/CoordinateText.h"
#include "xml/TXMLObject.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <istream>
#include <streambuf>
#include <utility>

namespace corvandel {

namespace {

constexpr int kAirportGroup = 0;
constexpr int kGroupCount = 4;

// A read-only stream over bytes already in memory.
class TMemoryBuffer : public std::streambuf {
 public:
  explicit TMemoryBuffer(std::string_view bytes) {
    // setg needs char*; no put area is set and nothing here writes, so the bytes are only read,
    // and they must outlive the stream.
    char* begin = const_cast<char*>(bytes.data());
    setg(begin, begin, begin + bytes.size());
  }
};

// Where a value stands in the file, spelled out only when it is wrong: "EDDN/RUNWAY/28".
struct TElementPath {
  // Each part points at a name inside the document; null parts are left out, so a beacon's path
  // has two parts: its group's name and its own.
  const TXMLName* Outer = nullptr;
  const TXMLName* Middle = nullptr;
  const TXMLName* Inner = nullptr;

  std::string Text() const {
    std::string text;
    for (const TXMLName* part : {Outer, Middle, Inner}) {
      if (part == nullptr) continue;
      if (!text.empty()) text += '/';
      text += *part;
    }
    return text;
  }
};

// Holds the file name by reference, so a reader must not outlive the TAirportFile that made it.
// Each accessor reports an empty or missing property and unreadable text in the same message form;
// Fail never returns, so the catch blocks need no return.
class TReader {
 public:
  explicit TReader(const std::string& fileName) : FileName(fileName) {}

  // A coordinate property that must be present.
  double Coordinate(const TXMLObject& element, const char* property, const TElementPath& path) const {
    const std::string_view text = element.PropByName(property);
    // A missing property and an empty one both come back as empty text and give the same message.
    if (text.empty()) Fail(path, property, "is empty or missing");
    try {
      return ParseCoordinate(text);
    } catch (const TConversionError&) {
      Fail(path, property, "\"" + std::string(text) + "\" is not a valid coordinate");
    }
  }

  // A coordinate-form number that falls back to a default when empty or missing.
  double OptionalNumber(const TXMLObject& element, const char* property, double fallback,
                        const TElementPath& path) const {
    const std::string_view text = element.PropByName(property);
    if (text.empty()) return fallback;
    try {
      // ParseCoordinate also reads plain decimals such as "1.25", so scales and offsets may be
      // written in either form.
      return ParseCoordinate(text);
    } catch (const TConversionError&) {
      Fail(path, property, "\"" + std::string(text) + "\" is not a valid number");
    }
  }

  std::int32_t Integer(const TXMLObject& element, const char* property, const TElementPath& path) const {
    const std::string_view text = element.PropByName(property);
    if (text.empty()) Fail(path, property, "is empty or missing");
    try {
      return ParseDecimalInteger(text);
    } catch (const TConversionError&) {
      Fail(path, property, "\"" + std::string(text) + "\" is not a valid integer");
    }
  }

 private:
  [[noreturn]] void Fail(const TElementPath& path, const char* property, const std::string& problem) const {
    // Example message: "Airport.xml: EDDN/RUNWAY/28 LENGTH is empty or missing".
    throw TAirportFileError(FileName + ": " + path.Text() + " " + property + " " + problem);
  }

  const std::string& FileName;
};

}  // namespace

// One radio beacon group, read once for all airports when they search by index.
struct TAirportFile::TNavaidGroup {
  struct TPoint {
    // Points at the element's name in the document; the text is copied only when a beacon goes
    // into an airport's list.
    const TXMLName* Name;
    double Latitude;
    double Longitude;
  };

  TXMLObject* Element = nullptr;
  // Set before reading, so a group that fails is read once and later calls replay its Failure
  // instead of reading again.
  bool Read = false;
  std::vector<TPoint> Points;  // in file order, up to the first bad one
  std::exception_ptr Failure;  // the first bad value, if any
  // The beacons by latitude band (whole degrees, clamped to +-kBandLimit), and by longitude within
  // a band: an airport's box covers at most three bands and one longitude stretch in each.
  struct TIndexEntry {
    std::int32_t Band;
    double Longitude;
    // Latitude and longitude are copied in so the search need not touch Points; the bounds in
    // AddNavaids rely on Index being sorted by Band, then Longitude.
    double Latitude;
    std::uint32_t Index;  // into Points
  };
  std::vector<TIndexEntry> Index;
};

namespace {

// Latitudes beyond any real position share the outermost bands.
constexpr double kBandLimit = 1000.0;

// The whole-degree band of a latitude, so that a latitude inside (a, b) has a band from
// LatitudeBand(a) to LatitudeBand(b).
std::int32_t LatitudeBand(double latitude) {
  // floor puts negative latitudes in the band below: 48.7 gives 48, -0.3 gives -1. The clamp keeps
  // the value within what the int32 cast can hold.
  return static_cast<std::int32_t>(std::clamp(std::floor(latitude), -kBandLimit, kBandLimit));
}

// A beacon object of the list's class from a beacon read once.
template <class TNavaid, class TPoint>
std::unique_ptr<TNavaid> MakeNavaid(const TPoint& point) {
  // Each call makes a fresh object with its own copy of the name, so airports sharing a beacon
  // hold separate objects.
  auto navaid = std::make_unique<TNavaid>();
  navaid->Name = *point.Name;
  navaid->Latitude = point.Latitude;
  navaid->Longitude = point.Longitude;
  return navaid;
}

}  // namespace

TAirportFile::TAirportFile(std::string fileName) : FileName(std::move(fileName)) {}

TAirportFile::~TAirportFile() = default;

void TAirportFile::Open(const std::string& path) {
  // A new document replaces any earlier one before loading; TakeGroups then drops the old groups
  // and beacon state that pointed into it.
  Document = std::make_unique<TXMLObject>();
  const TXMLFileResult read = Document->LoadFromFile(path);
  if (!read) {
    // read.Opened tells apart a file that could not be opened from one that failed while being
    // read.
    throw TAirportFileError((read.Opened ? "Cannot read file \"" : "Cannot open file \"") + path +
                            "\": " + read.Reason);
  }
  TakeGroups();
}

void TAirportFile::Parse(std::string_view document) {
  TMemoryBuffer buffer(document);
  std::istream stream(&buffer);
  Document = std::make_unique<TXMLObject>();
  // The load result is not checked: a syntax error shows only through ParseErrorCode, as for Open.
  Document->LoadFromStream(stream, static_cast<std::int64_t>(document.size()));
  TakeGroups();
}

void TAirportFile::TakeGroups() {
  // Old state is cleared first so that a throw below leaves no group pointing into an earlier
  // document.
  Navaids.clear();
  Groups.fill(nullptr);
  const int count = Document->GetChildCount();
  // Groups beyond the fourth are ignored. A syntax error can cut the document short, so its
  // description is added to explain a low count.
  if (count < kGroupCount) {
    std::string message = FileName + " holds " + std::to_string(count) +
                          (count == 1 ? " top-level group" : " top-level groups") +
                          "; it needs four: airports, VORs, DMEs and NDBs";
    if (ParseErrorCode() != 0) message += " (the reader stopped early: " + ParseErrorDescription() + ")";
    throw TAirportFileError(message);
  }
  for (int i = 0; i < kGroupCount; ++i)
    Groups[static_cast<std::size_t>(i)] = Document->GetChilds(i);
  // Navaids[0], [1] and [2] take the VOR, DME and NDB groups, the order BuildAirports uses them
  // in.
  Navaids.resize(3);
  for (int i = 0; i < 3; ++i)
    Navaids[static_cast<std::size_t>(i)].Element = Groups[static_cast<std::size_t>(i + 1)];
}

int TAirportFile::ParseErrorCode() const {
  // 0 before any Open or Parse.
  return Document ? Document->ErrorCode : 0;
}

std::string TAirportFile::ParseErrorDescription() const {
  if (ParseErrorCode() == 0) return {};
  return XMLErrorDescription(Document->ErrorCode, Document->ErrorPos);
}

int TAirportFile::AirportCount() const {
  return Groups[kAirportGroup] != nullptr ? Groups[kAirportGroup]->GetChildCount() : 0;
}

void TAirportFile::BuildAirports(std::vector<std::unique_ptr<TAirport>>& airports,
                                 const TAirportFileHooks& hooks, TNavaidSearch search) {
  // Nothing is built before a successful Open or Parse, or after Close.
  if (Groups[kAirportGroup] == nullptr) return;
  const TReader read(FileName);
  const TXMLObject& airportGroup = *Groups[kAirportGroup];
  const int airportCount = airportGroup.GetChildCount();
  for (int i = 0; i < airportCount; ++i) {
    const TXMLObject& element = *airportGroup.GetChilds(i);
    // An airport-level path is just the airport's name, as in "EDDN LAT is empty or missing".
    const TElementPath path{&element.Name};
    auto created = std::make_unique<TAirport>();
    created->ICAO = element.Name;
    // Position and scale are read before the airport is appended, so a bad value here leaves no
    // airport for this element.
    created->Latitude = read.Coordinate(element, "LAT", path);
    created->Longitude = read.Coordinate(element, "LON", path);
    created->SetScaleX(read.OptionalNumber(element, "SCALEX", 1.0, path));
    created->SetScaleY(read.OptionalNumber(element, "SCALEY", 1.0, path));
    created->SetOffsetX(read.OptionalNumber(element, "OFFSETX", 0.0, path));
    created->SetOffsetY(read.OptionalNumber(element, "OFFSETY", 0.0, path));
    airports.push_back(std::move(created));
    // From here the airport stays in the list even when a later step throws; the reference into
    // the list is used because created has been moved from.
    TAirport& airport = *airports.back();

    if (hooks.BeforeVORs) hooks.BeforeVORs(airport);
    AddNavaids(airport, Navaids[0], airport.VORs, search);
    if (hooks.BeforeDMEs) hooks.BeforeDMEs(airport);
    AddNavaids(airport, Navaids[1], airport.DMEs, search);
    if (hooks.BeforeNDBs) hooks.BeforeNDBs(airport);
    AddNavaids(airport, Navaids[2], airport.NDBs, search);

    if (hooks.BeforeIntersections) hooks.BeforeIntersections(airport);
    // Without a FIX child the airport has no intersections; intersections are not filtered by
    // distance.
    if (const TXMLObject* fixes = element.FindChild("FIX", "", nullptr)) {
      const int count = fixes->GetChildCount();
      airport.Intersections.reserve(static_cast<std::size_t>(count));
      for (int k = 0; k < count; ++k) {
        const TXMLObject& fix = *fixes->GetChilds(k);
        const TElementPath fixPath{&element.Name, &fixes->Name, &fix.Name};
        auto intersection = std::make_unique<TIntersection>();
        intersection->Name = fix.Name;
        intersection->Latitude = read.Coordinate(fix, "LAT", fixPath);
        intersection->Longitude = read.Coordinate(fix, "LON", fixPath);
        airport.Intersections.push_back(std::move(intersection));
      }
    }

    if (hooks.BeforeRunways) hooks.BeforeRunways(airport);
    if (const TXMLObject* runways = element.FindChild("RUNWAY", "", nullptr)) {
      const int count = runways->GetChildCount();
      airport.Runways.reserve(static_cast<std::size_t>(count));
      for (int k = 0; k < count; ++k) {
        const TXMLObject& end = *runways->GetChilds(k);
        const TElementPath runwayPath{&element.Name, &runways->Name, &end.Name};
        auto runway = std::make_unique<TRunway>();
        runway->Name = end.Name;
        runway->Latitude = read.Coordinate(end, "LAT", runwayPath);
        runway->Longitude = read.Coordinate(end, "LON", runwayPath);
        // LENGTH, WIDTH and DIRECTION must be whole decimal numbers; a decimal point makes the
        // load fail.
        runway->Length = read.Integer(end, "LENGTH", runwayPath);
        runway->Width = read.Integer(end, "WIDTH", runwayPath);
        runway->Direction = read.Integer(end, "DIRECTION", runwayPath);
        airport.Runways.push_back(std::move(runway));
      }
    }
  }
}

template <class TNavaid>
void TAirportFile::AddNavaids(TAirport& airport, TNavaidGroup& group,
                              std::vector<std::unique_ptr<TNavaid>>& list, TNavaidSearch search) {
  // The box is strict on all four sides: a beacon exactly one degree away is not kept.
  const double south = airport.Latitude - 1;
  const double north = airport.Latitude + 1;
  const double west = airport.Longitude - 1;
  const double east = airport.Longitude + 1;
  const auto inside = [&](double latitude, double longitude) {
    return south < latitude && latitude < north && west < longitude && longitude < east;
  };

  // The reference search: each beacon is read and checked anew, and a bad value throws straight
  // from the reader with the beacons before it already in the list.
  if (search == TNavaidSearch::EveryAirport) {
    const TReader read(FileName);
    const int count = group.Element->GetChildCount();
    for (int k = 0; k < count; ++k) {
      const TXMLObject& element = *group.Element->GetChilds(k);
      const TElementPath path{&group.Element->Name, &element.Name};
      auto navaid = std::make_unique<TNavaid>();
      navaid->Name = element.Name;
      navaid->Latitude = read.Coordinate(element, "LAT", path);
      navaid->Longitude = read.Coordinate(element, "LON", path);
      if (inside(navaid->Latitude, navaid->Longitude)) list.push_back(std::move(navaid));
    }
    return;
  }

  // The group is read when the first airport needs it. A bad value then stops that airport with the
  // beacons before it in its list, at the same moment between the hooks, as reading the group for
  // that airport would.
  if (!group.Read) ReadGroup(group);
  // Beacons read before the bad one are replayed in file order through the same box test, then the
  // stored exception is thrown again, giving the list and error the rescan would give.
  if (group.Failure) {
    for (const TNavaidGroup::TPoint& point : group.Points) {
      if (inside(point.Latitude, point.Longitude)) list.push_back(MakeNavaid<TNavaid>(point));
    }
    std::rethrow_exception(group.Failure);
  }
  std::vector<std::uint32_t> found;
  // The bands from south to north cover every latitude inside the box: for 48.5 to 50.5 that is
  // bands 48, 49 and 50. Entries of these bands whose latitude lies outside the box are dropped by
  // inside.
  for (std::int32_t band = LatitudeBand(south); band <= LatitudeBand(north); ++band) {
    using TEntry = TNavaidGroup::TIndexEntry;
    // upper_bound with west finds the first entry above (band, west), so entries of lower bands
    // and longitudes equal to west are skipped, as the strict box requires.
    const auto first = std::upper_bound(
        group.Index.begin(), group.Index.end(), west, [band](double longitude, const TEntry& entry) {
          return band < entry.Band || (band == entry.Band && longitude < entry.Longitude);
        });
    // lower_bound with east stops at the first entry of this band at or past east, or at the next
    // band, so the range holds this band's longitudes strictly between west and east.
    const auto last =
        std::lower_bound(first, group.Index.end(), east, [band](const TEntry& entry, double longitude) {
          return entry.Band < band || (entry.Band == band && entry.Longitude < longitude);
        });
    for (auto it = first; it != last; ++it) {
      if (inside(it->Latitude, it->Longitude)) found.push_back(it->Index);
    }
  }
  // Index order is by band and longitude; sorting the indices restores file order. Each point has
  // one entry, so no index repeats.
  std::sort(found.begin(), found.end());
  list.reserve(list.size() + found.size());
  for (const std::uint32_t index : found)
    list.push_back(MakeNavaid<TNavaid>(group.Points[index]));
}

void TAirportFile::ReadGroup(TNavaidGroup& group) {
  const TReader read(FileName);
  const int count = group.Element->GetChildCount();
  group.Points.reserve(static_cast<std::size_t>(count));
  group.Read = true;
  try {
    for (int k = 0; k < count; ++k) {
      const TXMLObject& element = *group.Element->GetChilds(k);
      const TElementPath path{&group.Element->Name, &element.Name};
      const double latitude = read.Coordinate(element, "LAT", path);
      const double longitude = read.Coordinate(element, "LON", path);
      group.Points.push_back({&element.Name, latitude, longitude});
    }
  } catch (const TAirportFileError&) {
    group.Failure = std::current_exception();
    return;
  }
  group.Index.reserve(group.Points.size());
  // Index refers back to Points by position, so Points must not change once the index exists.
  for (std::uint32_t k = 0; k < group.Points.size(); ++k) {
    const TNavaidGroup::TPoint& point = group.Points[k];
    group.Index.push_back({LatitudeBand(point.Latitude), point.Longitude, point.Latitude, k});
  }
  // This ordering must match the comparisons in the upper_bound and lower_bound calls of
  // AddNavaids, or the searches miss entries. Ties need no stable order because the found indices
  // are sorted afterwards.
  std::sort(group.Index.begin(), group.Index.end(), [](const auto& a, const auto& b) {
    return a.Band < b.Band || (a.Band == b.Band && a.Longitude < b.Longitude);
  });
}

void TAirportFile::Close() {
  // Groups and beacon state point into the document and are cleared with it; afterwards
  // BuildAirports finds no airport group and returns at once.
  Navaids.clear();
  Groups.fill(nullptr);
  Document.reset();
}

std::vector<std::unique_ptr<TAirport>> LoadAirportFile(const std::string& path,
                                                       const TAirportFileHooks& hooks,
                                                       std::string* parseError) {
  // The path also names the file in messages. If Open or BuildAirports throws, the exception
  // passes to the caller and the airports built so far go with the local list.
  TAirportFile file(path);
  file.Open(path);
  if (parseError != nullptr) *parseError = file.ParseErrorDescription();
  std::vector<std::unique_ptr<TAirport>> airports;
  file.BuildAirports(airports, hooks);
  file.Close();
  return airports;
}

}  // namespace corvandel
