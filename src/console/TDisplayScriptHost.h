#pragma once

#include "radar/TDisplaySettings.h"
#include "scripting/TScriptValue.h"

#include <array>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace corvandel {

class TDCScripter;

// The host variables of the display script ("script.txt"): the 31 names a script may assign but
// never read, and where each assignment lands. The names live in one table, in the order an
// assignment is compared with them (objectcolor first, fsversion last); each entry knows its
// type (integer or text) and its destination, which gives both the setter the engine calls and a
// getter for whoever needs a value by name. Font and range colour values go straight into the
// display settings the drawing code reads; the rest stays here for the main window.
class TDisplayScriptHost {
 public:
  // The simulator version asked for when a script sets none (Flight Simulator 2004).
  static constexpr std::int32_t kDefaultFSVersion = 7;
  // Both colours of a pair before every colour handler (blue).
  static constexpr std::int32_t kDefaultColor = 0xFF0000;
  // Range ring buttons, numbered 1 to 6.
  static constexpr int kRangeIndicatorCount = 6;
  // The id the engine is given for every host variable.
  static constexpr int kHostVariableId = 1;

  // `settings` is kept (not owned) and receives fontname, smallfontsize, normalfontsize and
  // rangecolor.
  explicit TDisplayScriptHost(TDisplaySettings& settings);
  TDisplayScriptHost(const TDisplayScriptHost&) = delete;
  TDisplayScriptHost& operator=(const TDisplayScriptHost&) = delete;

  // Binds the engine's three variable events to this host.
  void Attach(TDCScripter& engine);

  // The engine's events. An id of 1 claims the name (any letter case) as a host variable, -1
  // leaves it. Reading any name throws EScriptError "Unbekannte Variable in Script:<name>";
  // assigning one that is no host variable throws "Schreibgeschützte Variable in Script:<name>"
  // and stores nothing. A value that does not convert throws the engine's conversion error.
  void GetUserVarID(const std::string& name, int& id) const;
  [[noreturn]] void GetUserVar(const std::string& name, int id, TScriptValue& value) const;
  void SetUserVar(const std::string& name, int id, const TScriptValue& value);

  // The value a host variable holds now; Empty for a name that is none.
  TScriptValue Value(const std::string& name) const;
  // Every host variable name, in the order of comparison.
  std::vector<std::string> Names() const;

  // Both colours back to blue (before each colour handler), and the pair the handler left.
  void ResetColorPair();
  TColorPair ColorPair() const;

  // The start airport's ICAO code; the main window sets "EDDN" before the script may change it.
  const std::string& GetAirportCode() const { return AirportCode; }
  void SetAirportCode(std::string code) { AirportCode = std::move(code); }
  std::int32_t GetRangeMin() const { return RangeMin; }
  std::int32_t GetRangeMax() const { return RangeMax; }
  std::int32_t GetRangeValue() const { return RangeValue; }
  // Ring distance in nautical miles and start state of ring button n (1 to 6).
  std::int32_t GetRangeIndicatorValue(int n) const {
    return RangeIndicatorValue.at(static_cast<std::size_t>(n));
  }
  bool GetRangeIndicatorActive(int n) const {
    return RangeIndicatorActive.at(static_cast<std::size_t>(n)) != 0;
  }
  // The simulator version number the link insists on when connecting; 0 accepts any.
  std::int32_t GetRequestedFSVersion() const { return RequestedFSVersion; }

  // The display options a script may switch on at start (non-zero: on); the console's buttons and
  // keys take them over. Intersections are shown unless a script sets showintersections to 0.
  struct TDisplayOptions {
    std::int32_t ShowRunways = 0;
    std::int32_t LabelAllAircraft = 0;
    std::int32_t ShowTrails = 0;
    std::int32_t ShowSpeedVectors = 0;
    std::int32_t PlaceLabels = 0;
    std::int32_t ShowIntersections = 1;
    std::int32_t IntersectionRadius = 0;  // nautical miles; 0: all
    std::int32_t ShowFlightLists = 0;     // when no saved state of the panel says otherwise
  };
  const TDisplayOptions& GetDisplayOptions() const { return Options; }

 private:
  using TTarget = std::variant<std::int32_t*, TColor*, std::string*>;
  struct TVariable {
    std::string Name;  // lower case
    TTarget Target;
  };

  const TVariable* Find(const std::string& name) const;

  TDisplaySettings& Settings;
  std::int32_t ObjectColor = kDefaultColor;
  std::int32_t TextColor = kDefaultColor;
  std::string AirportCode;
  std::int32_t RangeMin = 0;
  std::int32_t RangeMax = 0;
  std::int32_t RangeValue = 0;
  std::array<std::int32_t, kRangeIndicatorCount + 1> RangeIndicatorValue{};   // [1..6]
  std::array<std::int32_t, kRangeIndicatorCount + 1> RangeIndicatorActive{};  // [1..6]
  std::int32_t RequestedFSVersion = kDefaultFSVersion;
  TDisplayOptions Options;
  // The host variables in the order of comparison.
  std::vector<TVariable> Variables;
};

}  // namespace corvandel
