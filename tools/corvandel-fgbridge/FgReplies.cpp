/*
 * Turns the simulator's JSON replies into plain C++ state. Every reply first passes ParseDocument
 * (size cap, valid JSON, object root). Property-tree replies are flattened by Flatten into a
 * path-to-value map, read by type with NumberValue, FlagValue and TextValue. The AI model tree is
 * read aircraft by aircraft, with range checks, by ReadAircraft. The airport reply gives runways,
 * whose thresholds are taken from matching outlines. BuildWorldState combines the replies listed
 * in kRequests: a bad required reply fails the whole build, while a bad optional one only adds a
 * problem text and leaves its fields unset.
 */
#include "corvandel-fgbridge/FgReplies.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QString>

#include <cmath>
#include <cstdio>
#include <limits>
#include <set>
#include <utility>
#include <vector>

#include "corvandel-fgbridge/FgGeometry.h"

namespace corvandel {

namespace {

// Replies beyond this are not FlightGear's (the whole AI tree of 50 aircraft is about 350 KB).
constexpr std::size_t kLargestReply = 16 * 1024 * 1024;
// Property trees deeper than this are not walked (a reply of /json/...?d=2 is two levels deep).
constexpr int kDeepestNode = 8;
// Identifications and airport codes longer than this are not FlightGear's.
constexpr std::size_t kLongestCallsign = 64;
constexpr std::size_t kLongestAirportCode = 8;

// The sound ranges of the values an AI aircraft gives.
constexpr double kLowestAltitudeFt = -1500.0;
constexpr double kHighestAltitudeFt = 100000.0;
constexpr double kHighestSpeedKt = 2000.0;
constexpr double kLowestSpeedKt = -200.0;
constexpr double kHighestVerticalSpeedFps = 1000.0;

// Runway outlines that differ more than this from the runway list are not taken for thresholds.
constexpr double kOutlineHeadingToleranceDeg = 5.0;
// A fraction of the runway's listed length: for a 3000 m runway the outline may differ by up to
// 300 m.
constexpr double kOutlineLengthTolerance = 0.1;

struct TRequestInfo {
  const char* Path;
  bool Required;
};

// Indexed by the value of TFgRequest, so the rows must follow that enum's order. %5B and %5D stand
// for the brackets of indexed nodes, and d=N sets how many levels the reply holds. The three rows
// marked true are the three replies BuildWorldState refuses to do without.
constexpr std::array<TRequestInfo, kFgRequestCount> kRequests = {{
    {"/json/ai/models?d=3", true},
    {"/json/position?d=1", true},
    {"/json/gear/gear/wow", false},
    {"/json/gear/gear%5B1%5D/wow", false},
    {"/json/gear/gear%5B2%5D/wow", false},
    {"/json/instrumentation/comm/frequencies?d=1", false},
    {"/json/sim/multiplay/callsign", false},
    {"/json/sim/time?d=1", true},
    {"/json/environment?d=1", false},
    {"/json/environment/metar?d=1", false},
    {"/json/corvandel/pilot-keys?d=1", false},
}};

// The size is checked before any parsing. The error carries the parser's byte offset, and arrays
// or bare values at the top level are refused.
bool ParseDocument(std::string_view reply, QJsonObject& root, std::string& error) {
  if (reply.size() > kLargestReply) {
    error = "reply of " + std::to_string(reply.size()) + " bytes is too large";
    return false;
  }
  QJsonParseError parseError{};
  const QJsonDocument document = QJsonDocument::fromJson(
      QByteArray::fromRawData(reply.data(), static_cast<qsizetype>(reply.size())), &parseError);
  if (parseError.error != QJsonParseError::NoError) {
    error = "not JSON (" + parseError.errorString().toStdString() + " at byte " +
            std::to_string(parseError.offset) + ")";
    return false;
  }
  if (!document.isObject()) {
    error = "not a JSON object";
    return false;
  }
  root = document.object();
  return true;
}

// A text from outside as printable ASCII: anything else becomes '?'.
std::string Shown(const QString& text) {
  std::string shown;
  for (const QChar c : text) {
    const char16_t unit = c.unicode();
    shown += unit >= 0x20 && unit < 0x7F && unit != '\\' ? static_cast<char>(unit) : '?';
  }
  return shown;
}

// Six significant digits, so 123456789 appears as "1.23457e+08". The buffer is well above the
// longest %.6g text.
std::string Number(double value) {
  char text[48];
  std::snprintf(text, sizeof text, "%.6g", value);
  return text;
}

// A printable ASCII text of at most `limit` characters, or nothing.
std::optional<std::string> PlainText(const QJsonValue& value, std::size_t limit) {
  if (!value.isString()) return std::nullopt;
  const QString text = value.toString();
  if (static_cast<std::size_t>(text.size()) > limit) return std::nullopt;
  std::string plain;
  for (const QChar c : text) {
    const char16_t unit = c.unicode();
    if (unit < 0x20 || unit >= 0x7F) return std::nullopt;
    plain += static_cast<char>(unit);
  }
  return plain;
}

// The children of a property node by name, index 0 only (FlightGear's own, without duplicates),
// gathered in one pass.
class TNode {
 public:
  // A child without an index counts as index 0 through toInt's default. A node whose "children" is
  // not an array yields no children.
  explicit TNode(const QJsonObject& node) {
    const QJsonValue children = node.value(QLatin1StringView("children"));
    if (!children.isArray()) return;
    const QJsonArray array = children.toArray();
    Children.reserve(static_cast<std::size_t>(array.size()));
    for (const QJsonValue child : array) {
      if (!child.isObject()) continue;
      QJsonObject object = child.toObject();
      if (object.value(QLatin1StringView("index")).toInt(0) != 0) continue;
      Children.emplace_back(object.value(QLatin1StringView("name")).toString(), std::move(object));
    }
  }

  // Returns the first match, or an empty object when none exists. Chained lookups such as
  // Child("position") followed by Value(...) then give an undefined value instead of failing.
  QJsonObject Child(const char* name) const {
    const QLatin1StringView wanted(name);
    for (const auto& [childName, child] : Children) {
      if (childName == wanted) return child;
    }
    return {};
  }
  QJsonValue Value(const char* name) const { return Child(name).value(QLatin1StringView("value")); }

 private:
  std::vector<std::pair<QString, QJsonObject>> Children;
};

// Only JSON numbers count; a number written as text is refused.
std::optional<double> FiniteNumber(const QJsonValue& value) {
  if (!value.isDouble()) return std::nullopt;
  const double number = value.toDouble();
  if (!std::isfinite(number)) return std::nullopt;
  return number;
}

// Reads one aircraft node; false with the problem when it is left out.
bool ReadAircraft(const QJsonObject& node, int nodeIndex, TFgAiAircraft& aircraft, bool& valid,
                  std::string& problem) {
  // Three outcomes. False with `problem` set means the aircraft is left out. True with `valid`
  // false is an inactive slot. True with `valid` true means `aircraft` is filled.
  const TNode tree(node);
  const std::string where = "aircraft[" + std::to_string(nodeIndex) + "]";
  const QJsonValue validValue = tree.Value("valid");
  if (!validValue.isBool()) {
    problem = where + ": no valid flag";
    return false;
  }
  valid = validValue.toBool();
  // An inactive slot returns before any other field is read, so its contents are never checked.
  if (!valid) return true;

  const std::optional<double> id = FiniteNumber(tree.Value("id"));
  // The id must be a whole number from 1 to the largest std::int32_t. 0, 3.5 and 3e9 are all
  // refused.
  if (!id || *id != std::trunc(*id) || *id < 1.0 || *id > std::numeric_limits<std::int32_t>::max()) {
    problem = where + ": no sound id";
    return false;
  }
  aircraft.Id = static_cast<std::int32_t>(*id);
  aircraft.NodeIndex = nodeIndex;
  const std::string named = where + " id=" + std::to_string(aircraft.Id);

  const TNode position(tree.Child("position"));
  const TNode orientation(tree.Child("orientation"));
  const TNode velocities(tree.Child("velocities"));
  // Each row checks one value and writes it through Target. Values written before a failing row
  // stay in `aircraft`, but the caller drops that aircraft.
  struct TField {
    const TNode& Node;
    const char* Name;
    double Low;
    double High;
    double* Target;
  };
  const TField fields[] = {
      {position, "latitude-deg", -90.0, 90.0, &aircraft.LatitudeDeg},
      {position, "longitude-deg", -180.0, 180.0, &aircraft.LongitudeDeg},
      {position, "altitude-ft", kLowestAltitudeFt, kHighestAltitudeFt, &aircraft.AltitudeFt},
      {orientation, "true-heading-deg", -360.0, 720.0, &aircraft.HeadingDeg},
      {velocities, "true-airspeed-kt", kLowestSpeedKt, kHighestSpeedKt, &aircraft.SpeedKt},
      {velocities, "vertical-speed-fps", -kHighestVerticalSpeedFps, kHighestVerticalSpeedFps,
       &aircraft.VerticalSpeedFps},
  };
  for (const TField& field : fields) {
    const QJsonValue value = field.Node.Value(field.Name);
    const std::optional<double> number = FiniteNumber(value);
    if (!number) {
      problem = named + ": no " + field.Name;
      return false;
    }
    // The bounds are inclusive. Headings from -360 to 720 are accepted here and folded just below.
    if (*number < field.Low || *number > field.High) {
      problem = named + ": " + field.Name + " " + Number(*number) + " out of range";
      return false;
    }
    *field.Target = *number;
  }
  // Brings any accepted heading into 0 to 360: -90 becomes 270, 700 becomes 340, and both -360 and
  // 720 become 0.
  aircraft.HeadingDeg = std::fmod(aircraft.HeadingDeg + 360.0, 360.0);

  const QJsonValue callsign = tree.Value("callsign");
  // A missing callsign is allowed and leaves the field as it was. A null or a number is not
  // undefined, so either one fails the aircraft.
  if (callsign.isString()) {
    // Cut to 64 units first, then reduced to printable ASCII.
    aircraft.Callsign = Shown(callsign.toString().left(static_cast<qsizetype>(kLongestCallsign)));
  } else if (!callsign.isUndefined()) {
    problem = named + ": the callsign is not a text";
    return false;
  }
  // Airport codes are optional: FlightGear's AI aircraft without a schedule have none.
  for (const auto& [name, target] : {std::pair{"departure-airport-id", &aircraft.Departure},
                                     std::pair{"arrival-airport-id", &aircraft.Arrival}}) {
    const QJsonValue code = tree.Value(name);
    // A code that is present but too long, or not printable ASCII, fails the whole aircraft rather
    // than only that field.
    if (code.isUndefined()) continue;
    const std::optional<std::string> text = PlainText(code, kLongestAirportCode);
    if (!text) {
      problem = named + ": " + name + " \"" + Shown(code.toString().left(40)) + "\" is not an airport code";
      return false;
    }
    *target = *text;
  }
  return true;
}

// Keys are child names joined by '/', and the root's own name is left out. A root named
// environment with a child wind-speed-kt gives the key "wind-speed-kt". A root that holds a value
// itself stores it under "", which is how a gear reply's wow flag is read. Unnamed children are
// skipped along with their subtrees, nulls and arrays are not stored, and descent stops after 8
// levels.
void Flatten(const QJsonObject& node, const std::string& prefix, int depth, TFgValues& values) {
  const QJsonValue value = node.value(QStringLiteral("value"));
  if (value.isDouble() && std::isfinite(value.toDouble())) {
    values[prefix] = value.toDouble();
  } else if (value.isBool()) {
    values[prefix] = value.toBool();
  } else if (value.isString()) {
    values[prefix] = value.toString().toStdString();
  }
  if (depth >= kDeepestNode) return;
  const QJsonValue children = node.value(QStringLiteral("children"));
  if (!children.isArray()) return;
  for (const QJsonValue child : children.toArray()) {
    if (!child.isObject()) continue;
    const QJsonObject object = child.toObject();
    const QString name = object.value(QStringLiteral("name")).toString();
    if (name.isEmpty()) continue;
    std::string path = prefix.empty() ? std::string() : prefix + "/";
    path += name.toStdString();
    const int index = object.value(QStringLiteral("index")).toInt(0);
    // A second "gear" child becomes "gear[1]"; index 0 adds nothing.
    if (index != 0) path += "[" + std::to_string(index) + "]";
    Flatten(object, path, depth + 1, values);
  }
}

// The two-point middle of a polygon's corners i and j ([longitude, latitude, ...] pairs).
bool Middle(const QJsonArray& ring, int i, int j, double& latitudeDeg, double& longitudeDeg) {
  const QJsonArray a = ring.at(i).toArray();
  const QJsonArray b = ring.at(j).toArray();
  if (a.size() < 2 || b.size() < 2) return false;
  const std::optional<double> lonA = FiniteNumber(a.at(0));
  const std::optional<double> latA = FiniteNumber(a.at(1));
  const std::optional<double> lonB = FiniteNumber(b.at(0));
  const std::optional<double> latB = FiniteNumber(b.at(1));
  if (!lonA || !latA || !lonB || !latB) return false;
  if (std::abs(*latA) > 90.0 || std::abs(*latB) > 90.0 || std::abs(*lonA) > 180.0 || std::abs(*lonB) > 180.0)
    return false;
  latitudeDeg = (*latA + *latB) / 2.0;
  longitudeDeg = (*lonA + *lonB) / 2.0;
  return true;
}

// FlightGear lists the runway outlines after the airport's point, one rectangle per runway and its
// reciprocal, in the order of the runway list, starting at the first one's threshold. Thresholds are
// taken only where an outline agrees with its runways' heading and length.
void ReadThresholds(const QJsonArray& geometries, std::vector<TFgRunway>& runways) {
  // Runway pair k is matched with geometry 1 + k, because geometry 0 is the airport's point. For
  // runways 09, 27, 14, 32, pair (09, 27) uses geometry 1 and pair (14, 32) uses geometry 2. A
  // runway left without a partner is skipped. The first mismatch ends the whole loop, so earlier
  // pairs keep their thresholds and later ones get none. An index past the end yields an empty
  // object, which fails the Polygon test.
  for (std::size_t pair = 0; pair + 1 < runways.size(); pair += 2) {
    const QJsonObject polygon = geometries.at(static_cast<qsizetype>(1 + pair / 2)).toObject();
    if (polygon.value(QStringLiteral("type")).toString() != QStringLiteral("Polygon")) return;
    const QJsonArray ring = polygon.value(QStringLiteral("coordinates")).toArray().at(0).toArray();
    if (ring.size() < 4) return;
    TFgRunway& first = runways[pair];
    TFgRunway& second = runways[pair + 1];
    double lat1 = 0;
    double lon1 = 0;
    double lat2 = 0;
    double lon2 = 0;
    // Corners 0 and 1 form the edge at the first runway's end, corners 2 and 3 the opposite end.
    // Their midpoints become the two thresholds.
    if (!Middle(ring, 0, 1, lat1, lon1) || !Middle(ring, 2, 3, lat2, lon2)) return;
    const double course = fggeo::BearingDeg(lat1, lon1, lat2, lon2);
    const double lengthM = fggeo::DistanceNm(lat1, lon1, lat2, lon2) * fggeo::kMetresPerNm;
    // The edge-to-edge course must match the first heading within 5°, its reciprocal must match
    // the second heading, and the length must match the first runway's within 10%. A course of 89
    // against a heading of 92 passes with a turn of 3.
    if (std::abs(fggeo::TurnDeg(course, first.HeadingDeg)) > kOutlineHeadingToleranceDeg ||
        std::abs(fggeo::TurnDeg(course + 180.0, second.HeadingDeg)) > kOutlineHeadingToleranceDeg ||
        std::abs(lengthM - first.LengthM) > kOutlineLengthTolerance * first.LengthM) {
      return;
    }
    first.HasThreshold = second.HasThreshold = true;
    first.ThresholdLatitudeDeg = lat1;
    first.ThresholdLongitudeDeg = lon1;
    second.ThresholdLatitudeDeg = lat2;
    second.ThresholdLongitudeDeg = lon2;
  }
}

// When the reply is missing, `values` is left untouched. Only a present reply is parsed, which
// clears the map first.
bool ParseBody(const TFgReplyBodies& bodies, TFgRequest request, TFgValues& values, std::string& error) {
  const std::optional<std::string>& body = bodies[static_cast<std::size_t>(request)];
  if (!body) {
    error = std::string("no reply for ") + FgRequestPath(request);
    return false;
  }
  if (!ParsePropertyValues(*body, values, error)) {
    error = std::string(FgRequestPath(request)) + ": " + error;
    return false;
  }
  return true;
}

}  // namespace

// `request` must be below kFgRequestCount, since it indexes the table directly.
const char* FgRequestPath(TFgRequest request) {
  return kRequests[static_cast<std::size_t>(request)].Path;
}

bool FgRequestRequired(TFgRequest request) {
  return kRequests[static_cast<std::size_t>(request)].Required;
}

// `models` is reset first, so it is empty after a document-level failure. A faulty aircraft node
// only adds to Problems, and reading continues with the next node.
bool ParseAiModels(std::string_view reply, TFgAiModels& models, std::string& error) {
  models = TFgAiModels{};
  QJsonObject root;
  if (!ParseDocument(reply, root, error)) return false;
  if (root.value(QStringLiteral("name")).toString() != QStringLiteral("models")) {
    error = "not the /ai/models node";
    return false;
  }
  const QJsonValue children = root.value(QStringLiteral("children"));
  if (!children.isArray()) {
    // FlightGear without AI models answers the node without children.
    return true;
  }
  std::set<std::int32_t> ids;
  for (const QJsonValue child : children.toArray()) {
    if (!child.isObject()) continue;
    const QJsonObject node = child.toObject();
    // Only nodes with children are models; count, model-added and the like are values.
    if (!node.value(QStringLiteral("children")).isArray()) continue;
    if (node.value(QStringLiteral("name")).toString() != QStringLiteral("aircraft")) {
      ++models.OtherCount;
      continue;
    }
    const QJsonValue indexValue = node.value(QStringLiteral("index"));
    // An index that is missing or not a number gives -1, and the node is recorded as a problem.
    const int index = indexValue.isDouble() ? indexValue.toInt(-1) : -1;
    if (index < 0) {
      models.Problems.push_back("aircraft node without a sound index");
      continue;
    }
    TFgAiAircraft aircraft;
    bool valid = false;
    std::string problem;
    if (!ReadAircraft(node, index, aircraft, valid, problem)) {
      models.Problems.push_back(problem);
      continue;
    }
    if (!valid) {
      ++models.InvalidCount;
      continue;
    }
    // When an id repeats, the first aircraft with it is kept and each later one is reported.
    if (!ids.insert(aircraft.Id).second) {
      models.Problems.push_back("aircraft[" + std::to_string(index) + "] id=" + std::to_string(aircraft.Id) +
                                ": the id is listed twice");
      continue;
    }
    models.Aircraft.push_back(std::move(aircraft));
  }
  return true;
}

// Requires the root to have a text name, but that name is not part of any key.
bool ParsePropertyValues(std::string_view reply, TFgValues& values, std::string& error) {
  values.clear();
  QJsonObject root;
  if (!ParseDocument(reply, root, error)) return false;
  if (!root.value(QStringLiteral("name")).isString()) {
    error = "not a property node";
    return false;
  }
  Flatten(root, std::string(), 0, values);
  return true;
}

// These readers return nothing both when a path is missing and when it holds another type. A "1"
// stored as text is not a number.
std::optional<double> NumberValue(const TFgValues& values, const std::string& path) {
  const auto found = values.find(path);
  if (found == values.end()) return std::nullopt;
  if (const double* number = std::get_if<double>(&found->second)) return *number;
  return std::nullopt;
}

std::optional<bool> FlagValue(const TFgValues& values, const std::string& path) {
  const auto found = values.find(path);
  if (found == values.end()) return std::nullopt;
  if (const bool* flag = std::get_if<bool>(&found->second)) return *flag;
  return std::nullopt;
}

std::optional<std::string> TextValue(const TFgValues& values, const std::string& path) {
  const auto found = values.find(path);
  if (found == values.end()) return std::nullopt;
  if (const std::string* text = std::get_if<std::string>(&found->second)) return *text;
  return std::nullopt;
}

// Only the first feature whose id equals `icao` is used. With no such feature the result is true
// with Known false. A matching airport without a sound position or elevation is an error.
bool ParseNavdbAirport(std::string_view reply, std::string_view icao, TFgAirport& airport, std::string& error) {
  airport = TFgAirport{};
  airport.ICAO = std::string(icao);
  QJsonObject root;
  if (!ParseDocument(reply, root, error)) return false;
  const QJsonValue features = root.value(QStringLiteral("features"));
  if (root.value(QStringLiteral("type")).toString() != QStringLiteral("FeatureCollection") ||
      !features.isArray()) {
    error = "not a feature collection";
    return false;
  }
  for (const QJsonValue featureValue : features.toArray()) {
    const QJsonObject feature = featureValue.toObject();
    const QJsonObject properties = feature.value(QStringLiteral("properties")).toObject();
    if (properties.value(QStringLiteral("id")).toString().toStdString() != icao) continue;
    const std::optional<double> elevationM = FiniteNumber(properties.value(QStringLiteral("elevation-m")));
    const QJsonArray geometries =
        feature.value(QStringLiteral("geometry")).toObject().value(QStringLiteral("geometries")).toArray();
    const QJsonArray point = geometries.at(0).toObject().value(QStringLiteral("coordinates")).toArray();
    const std::optional<double> longitude = FiniteNumber(point.at(0));
    const std::optional<double> latitude = FiniteNumber(point.at(1));
    if (!elevationM || !longitude || !latitude || std::abs(*latitude) > 90.0 || std::abs(*longitude) > 180.0 ||
        *elevationM < kLowestAltitudeFt / fggeo::kFeetPerMetre || *elevationM > 10000.0) {
      error = "airport " + airport.ICAO + " without a sound position or elevation";
      return false;
    }
    airport.Known = true;
    airport.LatitudeDeg = *latitude;
    airport.LongitudeDeg = *longitude;
    airport.ElevationFt = *elevationM * fggeo::kFeetPerMetre;
    airport.HasMetar = properties.value(QStringLiteral("metar")).toBool(false);
    for (const QJsonValue runwayValue : properties.value(QStringLiteral("runways")).toArray()) {
      const QJsonObject object = runwayValue.toObject();
      const std::optional<std::string> ident = PlainText(object.value(QStringLiteral("id")), 4);
      const std::optional<double> heading = FiniteNumber(object.value(QStringLiteral("heading_deg")));
      const std::optional<double> length = FiniteNumber(object.value(QStringLiteral("length_m")));
      const std::optional<double> width = FiniteNumber(object.value(QStringLiteral("width_m")));
      // A single unsound runway clears the list and stops reading. The airport is kept without
      // runways, and ReadThresholds then has nothing to match.
      if (!ident || ident->empty() || !heading || !length || !width || *heading < -360.0 || *heading > 720.0 ||
          *length <= 0.0 || *length > 20000.0 || *width < 0.0 || *width > 1000.0) {
        // A runway list with a hole cannot be matched with the outlines: keep the sound ones only.
        airport.Runways.clear();
        break;
      }
      TFgRunway runway;
      runway.Ident = *ident;
      runway.HeadingDeg = std::fmod(*heading + 360.0, 360.0);
      runway.LengthM = *length;
      runway.WidthM = *width;
      // The surface is optional: a missing value or one that is not plain text becomes "".
      runway.Surface = PlainText(object.value(QStringLiteral("surface")), 32).value_or("");
      airport.Runways.push_back(std::move(runway));
    }
    // Thresholds are looked for only when outlines follow the airport's point.
    if (geometries.size() > 1) ReadThresholds(geometries, airport.Runways);
    return true;
  }
  return true;
}

// Needs exactly "HH:MM:SS". A seconds value of 60 is accepted and counted as 59, so "13:05:60"
// gives 46800 + 300 + 59 = 47159.
std::optional<int> ParseClockText(std::string_view text) {
  if (text.size() != 8 || text[2] != ':' || text[5] != ':') return std::nullopt;
  int parts[3] = {0, 0, 0};
  for (int i = 0; i < 3; ++i) {
    const char high = text[static_cast<std::size_t>(i * 3)];
    const char low = text[static_cast<std::size_t>(i * 3 + 1)];
    if (high < '0' || high > '9' || low < '0' || low > '9') return std::nullopt;
    parts[i] = (high - '0') * 10 + (low - '0');
  }
  if (parts[0] > 23 || parts[1] > 59 || parts[2] > 60) return std::nullopt;
  return parts[0] * 3600 + parts[1] * 60 + std::min(parts[2], 59);
}

// Keeps the shared airport table through the reset and rebuilds everything else. The required
// replies are read in order: AI models, position, then time. The first failure returns false and
// leaves `state` partly filled.
bool BuildWorldState(const TFgReplyBodies& bodies, TFgWorldState& state, std::string& error) {
  const std::shared_ptr<const TFgAirports> airports = state.Airports;
  state = TFgWorldState{};
  state.Airports = airports;

  const std::optional<std::string>& models = bodies[static_cast<std::size_t>(TFgRequest::AiModels)];
  if (!models) {
    error = std::string("no reply for ") + FgRequestPath(TFgRequest::AiModels);
    return false;
  }
  if (!ParseAiModels(*models, state.Ai, error)) {
    error = std::string(FgRequestPath(TFgRequest::AiModels)) + ": " + error;
    return false;
  }

  TFgValues values;
  if (!ParseBody(bodies, TFgRequest::Position, values, error)) return false;
  const std::optional<double> latitude = NumberValue(values, "latitude-deg");
  const std::optional<double> longitude = NumberValue(values, "longitude-deg");
  const std::optional<double> altitude = NumberValue(values, "altitude-ft");
  if (!latitude || !longitude || !altitude || std::abs(*latitude) > 90.0 || std::abs(*longitude) > 180.0 ||
      *altitude < -20000.0 || *altitude > kHighestAltitudeFt) {
    error = std::string(FgRequestPath(TFgRequest::Position)) + ": no sound own position";
    return false;
  }
  state.Own.LatitudeDeg = *latitude;
  state.Own.LongitudeDeg = *longitude;
  // FlightGear reports -9999 ft until the terrain under the aircraft has loaded.
  state.Own.AltitudeFt = std::max(*altitude, kLowestAltitudeFt);

  if (!ParseBody(bodies, TFgRequest::Time, values, error)) return false;
  if (const std::optional<std::string> clock = TextValue(values, "local-time-string")) {
    if (const std::optional<int> seconds = ParseClockText(*clock)) state.LocalSecondsOfDay = *seconds;
  }
  // Checks again so that a missing or malformed clock fails the build. The step above left
  // LocalSecondsOfDay unset in that case.
  if (!TextValue(values, "local-time-string") || !ParseClockText(*TextValue(values, "local-time-string"))) {
    error = std::string(FgRequestPath(TFgRequest::Time)) + ": no sound local-time-string";
    return false;
  }

  // The optional ones.
  std::string optionalError;
  // On failure the problem is recorded, except for the pilot-key reply, and `values` is cleared.
  // ParseBody does not clear the map for a missing reply, so without the clear the previous
  // request's values would be read here.
  const auto optional = [&](TFgRequest request) {
    if (ParseBody(bodies, request, values, optionalError)) return true;
    if (request != TFgRequest::PilotKeys) state.Problems.push_back(optionalError);
    values.clear();
    return false;
  };
  bool anyGear = false;
  bool onGround = false;
  // The aircraft is on the ground if any gear reports weight on wheels: nose false and left true
  // means on ground. If no gear gives a flag at all, it counts as on ground.
  for (const TFgRequest gear : {TFgRequest::NoseGear, TFgRequest::LeftGear, TFgRequest::RightGear}) {
    if (!optional(gear)) continue;
    if (const std::optional<bool> wow = FlagValue(values, "")) {
      anyGear = true;
      onGround = onGround || *wow;
    }
  }
  state.Own.OnGround = anyGear ? onGround : true;
  if (optional(TFgRequest::Com1)) {
    // Zero, negative and values of 1000 MHz or more leave Com1MHz unset.
    if (const std::optional<double> mhz = NumberValue(values, "selected-mhz"); mhz && *mhz > 0.0 && *mhz < 1000.0)
      state.Own.Com1MHz = *mhz;
  }
  if (optional(TFgRequest::Callsign)) {
    const std::optional<std::string> callsign = TextValue(values, "");
    // A callsign over 64 characters is dropped, not cut. Each byte outside printable ASCII becomes
    // '?', so a multibyte character gives several '?'.
    if (callsign && callsign->size() <= kLongestCallsign) {
      for (const char c : *callsign)
        state.Own.Callsign += c >= 0x20 && c < 0x7F ? c : '?';
    }
  }
  if (optional(TFgRequest::Environment)) {
    TFgEnvironment& environment = state.Environment;
    struct TRanged {
      const char* Path;
      double Low;
      double High;
      std::optional<double>* Target;
    };
    // Each value is taken only within its bounds, inclusive; one outside them stays unset.
    const TRanged ranged[] = {
        {"wind-from-heading-deg", -360.0, 720.0, &environment.WindFromDeg},
        {"wind-speed-kt", 0.0, 500.0, &environment.WindSpeedKt},
        {"pressure-sea-level-inhg", 20.0, 35.0, &environment.PressureSeaLevelInHg},
        {"visibility-m", 0.0, 1.0e7, &environment.VisibilityM},
        {"temperature-degc", -100.0, 100.0, &environment.TemperatureC},
    };
    for (const TRanged& value : ranged) {
      const std::optional<double> number = NumberValue(values, value.Path);
      if (number && *number >= value.Low && *number <= value.High) *value.Target = *number;
    }
    // Folds an accepted wind direction from -360 to 720 into 0 to 360.
    if (environment.WindFromDeg) environment.WindFromDeg = std::fmod(*environment.WindFromDeg + 360.0, 360.0);
  }
  if (optional(TFgRequest::Metar)) {
    const std::optional<std::string> station = TextValue(values, "station-id");
    const std::optional<std::string> data = TextValue(values, "data");
    // A station code or report that is too long is dropped, not cut.
    if (station && station->size() <= kLongestAirportCode) state.Environment.MetarStation = *station;
    if (data && data->size() <= 4096) state.Environment.Metar = *data;
  }
  if (optional(TFgRequest::PilotKeys)) {
    const std::optional<double> sayAgain = NumberValue(values, "say-again");
    const std::optional<double> roger = NumberValue(values, "roger");
    // Both counters are needed. The bound of 1e15 keeps the conversion to std::int64_t defined,
    // and any fraction is cut off.
    if (sayAgain && roger && std::abs(*sayAgain) < 1e15 && std::abs(*roger) < 1e15) {
      state.PilotKeys.Known = true;
      state.PilotKeys.SayAgain = static_cast<std::int64_t>(*sayAgain);
      state.PilotKeys.Roger = static_cast<std::int64_t>(*roger);
    }
  }
  return true;
}

}  // namespace corvandel
