#include "corvandel-sim/SimCoordinates.h"

#include <charconv>
#include <cmath>

namespace corvandel::simcoord {

namespace {

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
    text.remove_suffix(1);
  return text;
}

bool ParseReal(std::string_view text, double& value) {
  text = Trim(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  return result.ec == std::errc() && result.ptr == text.data() + text.size() && std::isfinite(value);
}

bool IsCompassLetter(char c) {
  return c == 'N' || c == 'S' || c == 'E' || c == 'W';
}

}  // namespace

bool ParseCoordinate(std::string_view text, double& degrees) {
  if (text.empty()) return false;
  if (!IsCompassLetter(text.front())) return ParseReal(text, degrees);
  std::size_t last = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (IsCompassLetter(text[i])) last = i;
  }
  if (last != 0 && text.find('*') == std::string_view::npos) {
    degrees = 0.0;
    return true;
  }
  const std::size_t blank = text.rfind(' ');
  if (blank == std::string_view::npos || blank <= last) return false;
  double whole = 0.0;
  double minutes = 0.0;
  if (!ParseReal(text.substr(last + 1, blank - last - 1), whole) ||
      !ParseReal(text.substr(blank + 1), minutes)) {
    return false;
  }
  degrees = whole + minutes / 60.0;
  if (text.front() == 'S' || text.front() == 'W') degrees = -degrees;
  return true;
}

bool ParseInteger(std::string_view text, int& value) {
  text = Trim(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

}  // namespace corvandel::simcoord
