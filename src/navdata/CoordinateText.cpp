#include "navdata/CoordinateText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <system_error>

namespace corvandel {

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

bool IsCompassLetter(char c) {
  return c == 'N' || c == 'S' || c == 'E' || c == 'W';
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ')
    text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ')
    text.remove_suffix(1);
  return text;
}

// "'<text>' <problem>", the classic conversion message.
[[noreturn]] void ThrowInvalid(std::string_view text, const char* problem) {
  std::string message = "'";
  message.append(text);
  message += "' ";
  message += problem;
  throw TConversionError(message);
}

[[noreturn]] void ThrowNotAFloat(std::string_view text) {
  ThrowInvalid(text, "is not a valid floating point value");
}

// The part of a text that a 1-based position and a count select, as the classic Copy does: a start
// before the text counts from its beginning, and nothing lies past its end.
std::string_view Copy(std::string_view text, long long first, long long count) {
  if (first < 1) first = 1;
  if (count <= 0 || first > static_cast<long long>(text.size())) return {};
  const auto start = static_cast<std::size_t>(first - 1);
  return text.substr(start, static_cast<std::size_t>(count));
}

}  // namespace

double ParseFloat(std::string_view text) {
  const std::string_view number = TrimBlanks(text);
  std::size_t i = 0;
  if (i < number.size() && (number[i] == '+' || number[i] == '-')) ++i;
  const std::size_t mantissaStart = i;
  bool digits = false;
  bool point = false;
  for (; i < number.size(); ++i) {
    if (IsDigit(number[i])) {
      digits = true;
    } else if (number[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (!digits) ThrowNotAFloat(text);
  if (i < number.size() && (number[i] == 'E' || number[i] == 'e')) {
    ++i;
    if (i < number.size() && (number[i] == '+' || number[i] == '-')) ++i;
    const std::size_t exponentStart = i;
    while (i < number.size() && IsDigit(number[i]))
      ++i;
    if (i == exponentStart) ThrowNotAFloat(text);
  }
  if (i != number.size()) ThrowNotAFloat(text);

  // from_chars takes no "+" and no mantissa that starts with the point alone; both read as usual.
  const std::string_view mantissa = number.substr(mantissaStart);
  std::string digitsOnly = mantissa.front() == '.' ? "0" : "";
  digitsOnly.append(mantissa);
  double value = 0.0;
  const auto [end, error] = std::from_chars(digitsOnly.data(), digitsOnly.data() + digitsOnly.size(), value);
  if (error != std::errc() || end != digitsOnly.data() + digitsOnly.size() || !std::isfinite(value)) {
    ThrowNotAFloat(text);
  }
  return number.front() == '-' ? -value : value;
}

std::int32_t ParseDecimalInteger(std::string_view text) {
  const std::string_view number = TrimBlanks(text);
  std::size_t i = 0;
  const bool negative = !number.empty() && number.front() == '-';
  if (!number.empty() && (number.front() == '+' || number.front() == '-')) ++i;
  long long value = 0;
  const std::size_t digitsStart = i;
  for (; i < number.size() && IsDigit(number[i]); ++i) {
    value = value * 10 + (number[i] - '0');
    if (value > 2147483648LL) break;
  }
  const long long limit = negative ? 2147483648LL : 2147483647LL;
  if (i == digitsStart || i != number.size() || value > limit) {
    ThrowInvalid(text, "is not a valid integer value");
  }
  return static_cast<std::int32_t>(negative ? -value : value);
}

double ParseCoordinate(std::string_view text) {
  if (text.empty()) throw TConversionError("the coordinate text is empty");
  if (IsCompassLetter(text.front())) return ParseDegreesMinutes(text);
  return ParseFloat(text);
}

double ParseDegreesMinutes(std::string_view text) {
  // Positions count from 1, so that 0 can mean "none".
  long long lastLetter = 0;
  long long lastBlank = 0;
  bool star = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (IsCompassLetter(text[i])) lastLetter = static_cast<long long>(i) + 1;
    if (text[i] == ' ') lastBlank = static_cast<long long>(i) + 1;
    if (text[i] == '*') star = true;
  }
  if (lastLetter != 1 && !star) return 0.0;
  const bool negative = !text.empty() && (text.front() == 'W' || text.front() == 'S');
  const double degrees = ParseFloat(Copy(text, lastLetter + 1, lastBlank - lastLetter - 1));
  const double minutes = ParseFloat(Copy(text, lastBlank + 1, std::numeric_limits<long long>::max()));
  const double value = degrees + minutes / 60.0;
  return negative ? -value : value;
}

std::string FormatCoordinate(bool isLatitude, double degrees) {
  const char hemisphere = isLatitude ? (degrees >= 0 ? 'N' : 'S') : (degrees >= 0 ? 'E' : 'W');
  std::string text(1, hemisphere);
  const double whole = std::trunc(degrees);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.0f", std::fabs(whole));
  text += buffer;
  text += "* ";
  // Minutes with the pattern "###.00": rounded to hundredths, half away from zero, and no digit
  // before the point when the minutes are below one.
  const double hundredths = std::round(std::fabs(degrees - whole) * 60.0 * 100.0);
  if (!std::isfinite(hundredths)) return text + ".00";
  const auto rounded = static_cast<long long>(hundredths);
  if (rounded >= 100) text += std::to_string(rounded / 100);
  std::snprintf(buffer, sizeof buffer, ".%02lld", rounded % 100);
  return text + buffer;
}

std::string FormatFileCoordinate(bool isLatitude, double degrees) {
  // Positions lie within +-180 degrees; the bounds only keep the rounding below defined.
  if (!std::isfinite(degrees)) degrees = 0.0;
  degrees = std::clamp(degrees, -1e6, 1e6);
  // Whole hundredths of a minute, so that carrying into the degrees needs no care.
  const long long hundredths = std::llround(std::fabs(degrees) * 6000.0);
  const bool negative = degrees < 0 && hundredths != 0;
  // Written digit by digit: the importer writes hundreds of thousands of these.
  char text[40];
  std::size_t length = 0;
  text[length++] = isLatitude ? (negative ? 'S' : 'N') : (negative ? 'W' : 'E');
  const long long whole = hundredths / 6000;
  const long long minutes = hundredths % 6000;
  if (whole >= (isLatitude ? 100 : 1000)) {
    std::snprintf(text + length, sizeof text - length, "%lld", whole);
    length += std::strlen(text + length);
  } else {
    if (!isLatitude) text[length++] = static_cast<char>('0' + whole / 100);
    text[length++] = static_cast<char>('0' + whole / 10 % 10);
    text[length++] = static_cast<char>('0' + whole % 10);
  }
  text[length++] = ' ';
  text[length++] = static_cast<char>('0' + minutes / 1000);
  text[length++] = static_cast<char>('0' + minutes / 100 % 10);
  text[length++] = '.';
  text[length++] = static_cast<char>('0' + minutes / 10 % 10);
  text[length++] = static_cast<char>('0' + minutes % 10);
  return std::string(text, length);
}

}  // namespace corvandel
