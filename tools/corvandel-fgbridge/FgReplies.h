#pragma once

// FlightGear's HTTP property server: the requests of one read and the parsing of their JSON replies
// (Qt's JSON classes underneath; the results are plain values). Nothing here trusts the replies:
// whatever they hold, a parser returns either values in their sound ranges or a message.

#include <array>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "corvandel-fgbridge/TFgWorldState.h"

namespace corvandel {

// The requests of one read, all sent at once.
enum class TFgRequest {
  AiModels,     // the whole AI tree in one bulk read
  Position,     // own aircraft
  NoseGear,     // weight on wheels of the first three gears
  LeftGear,
  RightGear,
  Com1,         // the first COM radio's frequencies
  Callsign,
  Time,
  Environment,  // weather at the own aircraft
  Metar,        // the METAR in use
  PilotKeys,    // the counters the answer keys raise (see flightgear-keys.xml)
};
inline constexpr std::size_t kFgRequestCount = 11;

// The path and query of a request ("/json/ai/models?d=3").
const char* FgRequestPath(TFgRequest request);
// A read without this reply is no read (the others fall back to defaults and say so).
bool FgRequestRequired(TFgRequest request);

// The bodies of one read, by request; empty where a request failed.
using TFgReplyBodies = std::array<std::optional<std::string>, kFgRequestCount>;

// Parses a reply of GET /json/ai/models?d=3 (or deeper): the valid aircraft with sound values;
// aircraft nodes with missing or absurd values are left out, one problem line each. False, with the
// reason, when the reply is not such a tree.
bool ParseAiModels(std::string_view reply, TFgAiModels& models, std::string& error);

// One property value of a reply.
using TFgValue = std::variant<double, bool, std::string>;
// A property node's values by path relative to the node ("latitude-deg", "utc/hour", "gear[1]/wow";
// "" for the node's own value).
using TFgValues = std::map<std::string, TFgValue>;

// Parses a reply of GET /json/<path>[?d=N]. False, with the reason, when it is not a property node.
bool ParsePropertyValues(std::string_view reply, TFgValues& values, std::string& error);
// A value of the map as a finite number, a flag or a text; nothing when missing or of another type.
std::optional<double> NumberValue(const TFgValues& values, const std::string& path);
std::optional<bool> FlagValue(const TFgValues& values, const std::string& path);
std::optional<std::string> TextValue(const TFgValues& values, const std::string& path);

// Parses a reply of GET /navdb?q=airport&id=ICAO: the airport with its elevation, reference point,
// runways and (where the runway outlines agree with the runway list) their thresholds; `Known` stays
// false for an empty reply (FlightGear does not know the code). False, with the reason, when the
// reply is not such a collection.
bool ParseNavdbAirport(std::string_view reply, std::string_view icao, TFgAirport& airport, std::string& error);

// Builds the state of one read from its replies (Airports is left alone). False, with the reason,
// when a required reply is missing or unsound; the optional ones fall back to defaults with a
// problem line each.
bool BuildWorldState(const TFgReplyBodies& bodies, TFgWorldState& state, std::string& error);

// "HH:MM:SS" as seconds of the day.
std::optional<int> ParseClockText(std::string_view text);

}  // namespace corvandel
