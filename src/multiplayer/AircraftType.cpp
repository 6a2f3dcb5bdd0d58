#include "multiplayer/AircraftType.h"

#include <cctype>

namespace corvandel::multiplayer {

namespace {

struct TKnownModel {
  std::string_view NamePrefix;  // lower case, the model file's name starts with it
  std::string_view Designator;
};

// FlightGear's common models and their ICAO designators. The longest matching prefix wins.
constexpr TKnownModel kKnownModels[] = {
    {"c172", "C172"},        {"c182rg", "C82R"},     {"c182", "C182"},       {"c310", "C310"},
    {"cessna208", "C208"},   {"c208", "C208"},       {"citation-ii", "C550"}, {"citationx", "C750"},
    {"pa-28", "P28A"},       {"pa28", "P28A"},       {"senecaii", "PA34"},   {"j3cub", "J3"},
    {"cub", "J3"},           {"dr400", "DR40"},      {"sr22", "SR22"},       {"da40", "DA40"},
    {"dhc6", "DHC6"},        {"dhc2", "DHC2"},       {"b1900d", "B190"},     {"atr72", "AT72"},
    {"dash8-q400", "DH8D"},  {"q400", "DH8D"},       {"crj700", "CRJ7"},     {"crj900", "CRJ9"},
    {"crj1000", "CRJX"},     {"e190", "E190"},       {"e195", "E195"},       {"737-300", "B733"},
    {"737-700", "B737"},     {"737-800", "B738"},    {"737-900", "B739"},    {"747-400", "B744"},
    {"747-8", "B748"},       {"757-200", "B752"},    {"767-300", "B763"},    {"777-200lr", "B77L"},
    {"777-200", "B772"},     {"777-300er", "B77W"},  {"777-300", "B773"},    {"787-8", "B788"},
    {"787-9", "B789"},       {"a319", "A319"},       {"a320neo", "A20N"},    {"a320", "A320"},
    {"a321neo", "A21N"},     {"a321", "A321"},       {"a330-200", "A332"},   {"a330-300", "A333"},
    {"a350", "A359"},        {"a380", "A388"},       {"concorde", "CONC"},   {"ec135", "EC35"},
    {"bo105", "B105"},       {"ec130", "EC30"},      {"r22", "R22"},         {"r44", "R44"},
    {"f-16", "F16"},         {"f16", "F16"},         {"ufo", "UFO"},
};

}  // namespace

std::string ShortAircraftType(std::string_view modelPath) {
  std::string_view name = modelPath;
  if (const auto slash = name.find_last_of("/\\"); slash != std::string_view::npos) name.remove_prefix(slash + 1);
  if (const auto dot = name.rfind('.'); dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
  std::string lower;
  for (char c : name)
    lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));

  std::string_view best;
  std::size_t bestLength = 0;
  for (const TKnownModel& known : kKnownModels) {
    if (known.NamePrefix.size() > bestLength && std::string_view(lower).starts_with(known.NamePrefix)) {
      best = known.Designator;
      bestLength = known.NamePrefix.size();
    }
  }
  if (bestLength > 0) return std::string(best);

  std::string type;
  for (char c : name) {
    if (type.size() == kMaxTypeChars) break;
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) && byte < 0x80)
      type += static_cast<char>(std::toupper(byte));
    else if (c == '-' && !type.empty())
      type += '-';
  }
  while (!type.empty() && type.back() == '-')
    type.pop_back();
  return type;
}

}  // namespace corvandel::multiplayer
