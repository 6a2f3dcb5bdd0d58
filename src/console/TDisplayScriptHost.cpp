/*
 * Connects the display script's engine to a table of 31 host variables: each lower-case name
 * points at the field it writes, a member here or a field of the display settings. Attach routes
 * the engine's id, read and write events here; lookups lower the name and scan the table in order.
 * Writes convert the script value by the target's type, every read throws, and Value and Names
 * give the main window access by name.
 */
#include "console/TDisplayScriptHost.h"

#include "scripting/EScriptError.h"
#include "scripting/TDCScripter.h"

#include <type_traits>

namespace corvandel {

namespace {

constexpr char kUnknownVariable[] = "Unbekannte Variable in Script:";
constexpr char kReadOnlyVariable[] = "Schreibgeschützte Variable in Script:";

std::string LowerAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

}  // namespace

TDisplayScriptHost::TDisplayScriptHost(TDisplaySettings& settings) : Settings(settings) {
  // Ten fixed names, then twelve ring names, fsversion and eight display options make 31 entries;
  // Find returns the first match.
  Variables = {{"objectcolor", &ObjectColor},
               {"textcolor", &TextColor},
               {"airport", &AirportCode},
               {"fontname", &Settings.FontName},
               {"smallfontsize", &Settings.SmallFontSize},
               {"normalfontsize", &Settings.NormalFontSize},
               {"rangemin", &RangeMin},
               {"rangemax", &RangeMax},
               {"rangevalue", &RangeValue},
               {"rangecolor", &Settings.RangeColor}};
  // n runs from 1 to 6, so index 0 of both ring arrays never gets a name; n = 2 adds
  // "rangeindicator2value" and "rangeindicator2active".
  for (int n = 1; n <= kRangeIndicatorCount; ++n) {
    const std::string ring = "rangeindicator" + std::to_string(n);
    Variables.push_back({ring + "value", &RangeIndicatorValue[static_cast<std::size_t>(n)]});
    Variables.push_back({ring + "active", &RangeIndicatorActive[static_cast<std::size_t>(n)]});
  }
  Variables.push_back({"fsversion", &RequestedFSVersion});
  Variables.push_back({"showrunways", &Options.ShowRunways});
  Variables.push_back({"labelallaircraft", &Options.LabelAllAircraft});
  Variables.push_back({"showtrails", &Options.ShowTrails});
  Variables.push_back({"showspeedvectors", &Options.ShowSpeedVectors});
  Variables.push_back({"placelabels", &Options.PlaceLabels});
  Variables.push_back({"showintersections", &Options.ShowIntersections});
  Variables.push_back({"intersectionradius", &Options.IntersectionRadius});
  Variables.push_back({"showflightlists", &Options.ShowFlightLists});
}

void TDisplayScriptHost::Attach(TDCScripter& engine) {
  // The lambdas hold this, so the host must stay alive while the engine can raise these events.
  engine.OnGetUserVarID = [this](const std::string& name, int& id) { GetUserVarID(name, id); };
  engine.OnGetUserVar = [this](const std::string& name, int id, TScriptValue& value) {
    GetUserVar(name, id, value);
  };
  engine.OnSetUserVar = [this](const std::string& name, int id, const TScriptValue& value) {
    SetUserVar(name, id, value);
  };
}

const TDisplayScriptHost::TVariable* TDisplayScriptHost::Find(const std::string& name) const {
  // Only A to Z are lowered, so "RangeMin" matches "rangemin" while other bytes must match
  // exactly.
  const std::string lower = LowerAscii(name);
  for (const TVariable& variable : Variables) {
    if (variable.Name == lower) return &variable;
  }
  return nullptr;
}

void TDisplayScriptHost::GetUserVarID(const std::string& name, int& id) const {
  id = Find(name) != nullptr ? kHostVariableId : -1;
}

// Any read throws, host variable or not; the message is the constant followed directly by the
// name.
void TDisplayScriptHost::GetUserVar(const std::string& name, int /*id*/, TScriptValue& /*value*/) const {
  throw EScriptError(kUnknownVariable + name);
}

void TDisplayScriptHost::SetUserVar(const std::string& name, int /*id*/, const TScriptValue& value) {
  const TVariable* variable = Find(name);
  // The lookup fails before the visit, so an unknown name stores nothing.
  if (variable == nullptr) throw EScriptError(kReadOnlyVariable + name);
  std::visit(
      [&value](auto* target) {
        using TValue = std::remove_pointer_t<decltype(target)>;
        // A text target takes the value as text; integer and colour targets take AsInteger cast to
        // their own type.
        if constexpr (std::is_same_v<TValue, std::string>) {
          *target = value.AsString();
        } else {
          // Colours arrive as the script's signed integers and keep their bits.
          *target = static_cast<TValue>(value.AsInteger());
        }
      },
      variable->Target);
}

TScriptValue TDisplayScriptHost::Value(const std::string& name) const {
  const TVariable* variable = Find(name);
  // A name that is no host variable gives an empty value here instead of an error.
  if (variable == nullptr) return TScriptValue();
  return std::visit(
      [](const auto* target) {
        using TValue = std::remove_cv_t<std::remove_pointer_t<decltype(target)>>;
        if constexpr (std::is_same_v<TValue, std::string>) {
          return TScriptValue::String(*target);
        } else {
          // Integer and colour targets both come back as 32-bit integers.
          return TScriptValue::Integer(static_cast<std::int32_t>(*target));
        }
      },
      variable->Target);
}

std::vector<std::string> TDisplayScriptHost::Names() const {
  std::vector<std::string> names;
  names.reserve(Variables.size());
  for (const TVariable& variable : Variables)
    names.push_back(variable.Name);
  return names;
}

void TDisplayScriptHost::ResetColorPair() {
  ObjectColor = kDefaultColor;
  TextColor = kDefaultColor;
}

TColorPair TDisplayScriptHost::ColorPair() const {
  return TColorPair{static_cast<TColor>(ObjectColor), static_cast<TColor>(TextColor)};
}

}  // namespace corvandel
