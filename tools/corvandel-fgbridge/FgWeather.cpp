/*
 * Turns FlightGear's weather into the wire weather reply for one station. ParseMetar splits a
 * METAR into whitespace-separated groups and offers each group to the file-local readers in a
 * fixed order; each field is taken from the first group that matches it. FgWeatherReply first
 * fills a wire::TStationWeather from the environment at the own aircraft, then lets the METAR
 * override it when the METAR belongs to the requested station. Otherwise it answers only for a
 * known airport near the own aircraft. Values are converted to hPa, statute miles and knots.
 */
#include "corvandel-fgbridge/FgWeather.h"

#include <charconv>
#include <cmath>
#include <vector>

#include "corvandel-fgbridge/FgGeometry.h"

namespace corvandel {

namespace {

constexpr double kHpaPerInHg = 33.8639;
constexpr double kMetresPerStatuteMile = 1609.344;
constexpr double kKtPerMps = 1.943844;
constexpr double kKtPerKmh = 0.539957;

// Splits on spaces, tabs and newlines; runs of separators give no empty groups, so a blank text
// gives no groups.
std::vector<std::string_view> Groups(std::string_view text) {
  std::vector<std::string_view> groups;
  std::size_t start = 0;
  while (start < text.size()) {
    while (start < text.size() && (text[start] == ' ' || text[start] == '\t' || text[start] == '\n'))
      ++start;
    std::size_t end = start;
    while (end < text.size() && text[end] != ' ' && text[end] != '\t' && text[end] != '\n')
      ++end;
    if (end > start) groups.push_back(text.substr(start, end - start));
    start = end;
  }
  return groups;
}

bool Digits(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// If from_chars fails, for example on overflow, the value stays 0.
int Whole(std::string_view digits) {
  int value = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return value;
}

bool EndsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// dddff[Ggg]KT, VRBffKT, also in MPS and KMH.
bool ReadWind(std::string_view group, TFgMetarWeather& weather) {
  // Example: "15003KT" gives 150 degrees at 3 kt; "24005MPS" gives 5 × 1.943844 ≈ 9.7 kt.
  double factor = 1.0;
  std::string_view unit;
  if (EndsWith(group, "KT")) {
    unit = "KT";
  } else if (EndsWith(group, "MPS")) {
    unit = "MPS";
    factor = kKtPerMps;
  } else if (EndsWith(group, "KMH")) {
    unit = "KMH";
    factor = kKtPerKmh;
  } else {
    return false;
  }
  std::string_view body = group.substr(0, group.size() - unit.size());
  // The gust part is dropped, so "27015G25KT" reads as 270 at 15 kt; what remains must be three
  // direction characters and two or three speed digits.
  if (const std::size_t gust = body.find('G'); gust != std::string_view::npos) body = body.substr(0, gust);
  if (body.size() < 5 || body.size() > 6) return false;
  const std::string_view direction = body.substr(0, 3);
  const std::string_view speed = body.substr(3);
  if (!Digits(speed) || (direction != "VRB" && !Digits(direction))) return false;
  if (direction != "VRB") {
    const int degrees = Whole(direction);
    // 360 is accepted and stored as 0; VRB leaves WindFromDeg empty but still sets the speed.
    if (degrees > 360) return false;
    weather.WindFromDeg = degrees % 360;
  }
  weather.WindSpeedKt = Whole(speed) * factor;
  return true;
}

// [M]tt/[M]dd
bool ReadTemperature(std::string_view group, TFgMetarWeather& weather) {
  // The temperature must be exactly two digits, optionally after M, so "M05/M10" gives -5. The
  // dewpoint is checked only for length, an empty one ("20/") passes, and only the temperature is
  // kept.
  const std::size_t slash = group.find('/');
  if (slash == std::string_view::npos || slash == 0) return false;
  std::string_view temperature = group.substr(0, slash);
  const bool minus = temperature[0] == 'M';
  if (minus) temperature.remove_prefix(1);
  if (temperature.size() != 2 || !Digits(temperature)) return false;
  const std::string_view dewpoint = group.substr(slash + 1);
  if (!dewpoint.empty() && dewpoint.substr(dewpoint[0] == 'M' ? 1 : 0).size() != 2) return false;
  weather.TemperatureC = minus ? -Whole(temperature) : Whole(temperature);
  return true;
}

// nnSM, n/nSM, whole number and fraction in two groups, 4-digit metres, CAVOK.
bool ReadVisibility(std::string_view group, std::string_view previous, TFgMetarWeather& weather) {
  // CAVOK and 9999 both stand for 10 km or more and give 10000 m, about 6.21 SM; other four-digit
  // groups are metres, so "0800" gives about 0.50 SM.
  if (group == "CAVOK") {
    weather.VisibilitySm = 10000.0 / kMetresPerStatuteMile;
    return true;
  }
  if (group.size() == 4 && Digits(group)) {
    weather.VisibilitySm = (group == "9999" ? 10000.0 : Whole(group)) / kMetresPerStatuteMile;
    return true;
  }
  if (!EndsWith(group, "SM")) return false;
  std::string_view value = group.substr(0, group.size() - 2);
  // The P and M prefixes are dropped, so "P6SM" reads as 6.
  if (!value.empty() && (value[0] == 'P' || value[0] == 'M')) value.remove_prefix(1);
  double miles = 0.0;
  if (const std::size_t slash = value.find('/'); slash != std::string_view::npos) {
    const std::string_view over = value.substr(0, slash);
    const std::string_view under = value.substr(slash + 1);
    // A zero denominator is refused instead of divided by.
    if (!Digits(over) || !Digits(under) || Whole(under) == 0) return false;
    miles = static_cast<double>(Whole(over)) / Whole(under);
    // A one- or two-digit whole-mile group just before the fraction is added: "1" then "1/2SM"
    // gives 1.5. The lone "1" matches no reader, so it only counts here, as `previous`.
    if (Digits(previous) && previous.size() <= 2) miles += Whole(previous);
  } else {
    if (!Digits(value) || value.size() > 3) return false;
    miles = Whole(value);
  }
  weather.VisibilitySm = miles;
  return true;
}

// Qnnnn (hPa) or Annnn (hundredths of inHg).
bool ReadPressure(std::string_view group, TFgMetarWeather& weather) {
  // Exactly one letter and four digits: "Q1015" gives 1015 hPa, "A2992" gives 29.92 × 33.8639 ≈
  // 1013.2 hPa.
  if (group.size() != 5 || (group[0] != 'Q' && group[0] != 'A') || !Digits(group.substr(1))) return false;
  const int value = Whole(group.substr(1));
  weather.PressureHpa = group[0] == 'Q' ? value : value / 100.0 * kHpaPerInHg;
  return true;
}

int RoundedInt(double value) {
  return static_cast<int>(std::lround(value));
}

}  // namespace

TFgMetarWeather ParseMetar(std::string_view metar) {
  TFgMetarWeather weather;
  const std::vector<std::string_view> groups = Groups(metar);
  std::string_view previous;
  for (const std::string_view group : groups) {
    // Remarks and everything after them are ignored.
    if (group == "RMK") break;
    // Each field is filled by its first matching group only, and a group claimed by one reader is
    // not offered to the later ones; the branches are empty because the readers write into
    // `weather` themselves. Wind is tracked by its speed, because VRB leaves the direction empty.
    if (!weather.WindSpeedKt && ReadWind(group, weather)) {
    } else if (!weather.VisibilitySm && ReadVisibility(group, previous, weather)) {
    } else if (!weather.TemperatureC && ReadTemperature(group, weather)) {
    } else if (!weather.PressureHpa) {
      ReadPressure(group, weather);
    }
    // Every group, read or not, becomes `previous`, so the fraction reader can see the whole-mile
    // group before it.
    previous = group;
  }
  return weather;
}

std::optional<wire::TWeatherReply> FgWeatherReply(std::string_view station, const TFgWorldState& state,
                                                  std::string* source) {
  if (station.empty()) return std::nullopt;
  const TFgEnvironment& environment = state.Environment;
  // The environment at the own aircraft fills what a METAR leaves out.
  wire::TStationWeather weather;
  // The environment values come first, as the fallback. The wind direction is rounded before the
  // modulo, so 359.6 becomes 0.
  if (environment.PressureSeaLevelInHg) weather.PressureHpa = *environment.PressureSeaLevelInHg * kHpaPerInHg;
  if (environment.VisibilityM) weather.VisibilitySm = *environment.VisibilityM / kMetresPerStatuteMile;
  if (environment.TemperatureC) weather.TemperatureC = RoundedInt(*environment.TemperatureC);
  if (environment.WindFromDeg) weather.WindDirectionDeg = RoundedInt(*environment.WindFromDeg) % 360;
  if (environment.WindSpeedKt) weather.WindSpeedKt = RoundedInt(*environment.WindSpeedKt);

  // A METAR for this station answers even when nothing in it parsed; its values replace the
  // environment's, and a VRB wind keeps the environment's direction.
  if (environment.MetarStation == station && !environment.Metar.empty()) {
    const TFgMetarWeather metar = ParseMetar(environment.Metar);
    if (metar.PressureHpa) weather.PressureHpa = *metar.PressureHpa;
    if (metar.VisibilitySm) weather.VisibilitySm = *metar.VisibilitySm;
    if (metar.TemperatureC) weather.TemperatureC = RoundedInt(*metar.TemperatureC);
    if (metar.WindFromDeg) weather.WindDirectionDeg = *metar.WindFromDeg;
    if (metar.WindSpeedKt) weather.WindSpeedKt = RoundedInt(*metar.WindSpeedKt);
    if (source) *source = "metar";
    return wire::TWeatherReply::FromWeather(std::string(station), weather);
  }
  // There is no reply without the airports map, or for an airport FlightGear does not know, or for
  // one farther than 20 nm from the own aircraft.
  if (!state.Airports) return std::nullopt;
  const auto airport = state.Airports->find(std::string(station));
  if (airport == state.Airports->end() || !airport->second.Known) return std::nullopt;
  if (fggeo::DistanceNm(airport->second.LatitudeDeg, airport->second.LongitudeDeg, state.Own.LatitudeDeg,
                        state.Own.LongitudeDeg) > kFgNearStationNm) {
    return std::nullopt;
  }
  // Visibility alone is not enough: the environment must give at least one of pressure, wind speed
  // or temperature.
  if (!environment.PressureSeaLevelInHg && !environment.WindSpeedKt && !environment.TemperatureC)
    return std::nullopt;
  if (source) *source = "own-aircraft";
  return wire::TWeatherReply::FromWeather(std::string(station), weather);
}

}  // namespace corvandel
