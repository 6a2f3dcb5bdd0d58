/*
 * Converts between script date-time values and calendar parts, text and the system clock; a value
 * is a double counting days from the epoch day, with the fraction as the time of day.
 * DecodeDateValue splits a value into TDateParts, which AppendFormatted renders by walking a
 * format string. Quoted text, separators and am/pm markers are handled there, and every other
 * character goes to AppendSpecifier, which may recurse into the built-in short and long formats. A
 * flag passed between specifiers lets an m right after an hour mean minutes. Formatting an
 * out-of-range value throws EScriptError, while parsing and encoding return false.
 */
#include "scripting/ScriptDateTime.h"

#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <ctime>

#include "scripting/EScriptError.h"
#include "scripting/ScriptConvert.h"

namespace corvandel {
namespace {

// DecodeDateValue accepts only values in [kMinDateTime, kMaxDateTime), so every decoded year lies
// in 1..9999.
constexpr double kMinDateTime = -693593.0;  // 0001-01-01
constexpr double kMaxDateTime = 2958466.0;  // 10000-01-01, exclusive
constexpr int64_t kMsPerDay = 86400000;
// 1899-12-30 counted from 1970-01-01.
constexpr int64_t kDelphiEpochDays = -25569;

// Indexed by Month - 1 and by DayOfWeek - 1 with Sunday as 1; the parts come from DecodeDateValue,
// which keeps both indexes in range.
const std::array<const char*, 12> kShortMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const std::array<const char*, 12> kLongMonths = {"January",   "February", "March",    "April",
                                                 "May",       "June",     "July",     "August",
                                                 "September", "October",  "November", "December"};
const std::array<const char*, 7> kShortDays = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const std::array<const char*, 7> kLongDays = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                              "Thursday", "Friday", "Saturday"};

// Templates expanded by the c, ddddd, dddddd, t and tt specifiers and by DateText and TimeText;
// their / and : are replaced by kDateSeparator and kTimeSeparator, so the short date prints its
// fields joined by '-'.
constexpr std::u32string_view kShortDateFormat = U"yyyy/mm/dd";
constexpr std::u32string_view kLongDateFormat = U"dddd, d mmmm yyyy";
constexpr std::u32string_view kShortTimeFormat = U"hh:nn";
constexpr std::u32string_view kLongTimeFormat = U"hh:nn:ss";
constexpr char32_t kDateSeparator = U'-';
constexpr char32_t kTimeSeparator = U':';

// Days since 1970-01-01 from a civil date (proleptic Gregorian), after H. Hinnant.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  // Counting March as the first month puts the leap day at the end of the year, so January and
  // February belong to the year before; eras of 400 years repeat exactly every 146097 days.
  y -= m <= 2 ? 1 : 0;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// Inverse of DaysFromCivil; z counts days the same way DaysFromCivil returns them.
void CivilFromDays(int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

bool IsLeap(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// month must be 1..12, which EncodeDateValue checks before calling.
int DaysInMonth(int year, int month) {
  static constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeap(year) ? 29 : kDays[static_cast<size_t>(month - 1)];
}

// Zero-pads to width but never cuts digits, so 7 at width 2 gives 07 and 123 at width 2 stays 123.
void AppendNumber(std::u32string& out, int value, int width) {
  std::string digits = std::to_string(value);
  if (static_cast<int>(digits.size()) < width) {
    digits.insert(0, static_cast<size_t>(width) - digits.size(), '0');
  }
  out += AsciiToText(digits);
}

// Scans the whole format once, so an am/pm marker anywhere puts every h of that format on the
// 12-hour clock.
bool HasAmPm(std::u32string_view format) {
  const std::u32string lower = LowerCaseAscii(std::u32string(format));
  return lower.find(U"am/pm") != std::u32string::npos || lower.find(U"a/p") != std::u32string::npos ||
         lower.find(U"ampm") != std::u32string::npos;
}

// word must be lower case, since only the slice of text is lowered before comparing.
bool StartsWithNoCase(std::u32string_view text, size_t at, std::u32string_view word) {
  if (at + word.size() > text.size()) return false;
  return LowerCaseAscii(std::u32string(text.substr(at, word.size()))) == word;
}

void AppendFormatted(std::u32string& out, std::u32string_view format, const TDateParts& p, int depth,
                     size_t maxLength = SIZE_MAX);

// Reads a run of the same letter in either case starting at i, moves i past what it uses and
// appends the field. afterHour is true only right after an h run; ':' and quoted text are handled
// by AppendFormatted and leave it set, so hh:mm prints minutes, while a letter or another
// specifier clears it.
void AppendSpecifier(std::u32string& out, std::u32string_view format, size_t& i, const TDateParts& p,
                     bool twelveHour, bool& afterHour, int depth) {
  const char32_t c = format[i];
  const char32_t lower = c >= U'A' && c <= U'Z' ? c + 32 : c;
  size_t count = 1;
  while (i + count < format.size() &&
         (format[i + count] == c || format[i + count] == (c >= U'a' && c <= U'z' ? c - 32 : c + 32))) {
    ++count;
  }
  auto consume = [&](size_t n) { i += n; };
  switch (lower) {
    // Only one c is consumed per call, so cc prints the value twice; the time part is left out
    // when the time of day is exactly zero.
    case U'c':
      consume(1);
      AppendFormatted(out, kShortDateFormat, p, depth + 1);
      if (p.Hour != 0 || p.Minute != 0 || p.Second != 0 || p.Millisecond != 0) {
        out.push_back(U' ');
        AppendFormatted(out, kLongTimeFormat, p, depth + 1);
      }
      afterHour = false;
      return;
    case U'd':
      // d and dd give the day number, ddd and dddd weekday names, ddddd the short date, and six or
      // more the long date.
      consume(count);
      if (count == 1) AppendNumber(out, p.Day, 1);
      if (count == 2) AppendNumber(out, p.Day, 2);
      if (count == 3) out += AsciiToText(kShortDays[static_cast<size_t>(p.DayOfWeek - 1)]);
      if (count == 4) out += AsciiToText(kLongDays[static_cast<size_t>(p.DayOfWeek - 1)]);
      if (count == 5) AppendFormatted(out, kShortDateFormat, p, depth + 1);
      if (count >= 6) AppendFormatted(out, kLongDateFormat, p, depth + 1);
      afterHour = false;
      return;
    case U'm':
      // After an hour, m and mm are minutes; mmm and longer remain month names.
      if (afterHour && count <= 2) {
        consume(count);
        AppendNumber(out, p.Minute, static_cast<int>(count));
        afterHour = false;
        return;
      }
      consume(count);
      if (count == 1) AppendNumber(out, p.Month, 1);
      if (count == 2) AppendNumber(out, p.Month, 2);
      if (count == 3) out += AsciiToText(kShortMonths[static_cast<size_t>(p.Month - 1)]);
      if (count >= 4) out += AsciiToText(kLongMonths[static_cast<size_t>(p.Month - 1)]);
      afterHour = false;
      return;
    case U'y':
      consume(count);
      // y and yy give the year modulo 100 in two digits; three or more give four digits.
      if (count <= 2) {
        AppendNumber(out, p.Year % 100, 2);
      } else {
        AppendNumber(out, p.Year, 4);
      }
      afterHour = false;
      return;
    case U'h': {
      consume(count);
      int hour = p.Hour;
      // Hours 0 and 12 both print as 12 on the 12-hour clock, and 13 prints as 1.
      if (twelveHour) {
        hour %= 12;
        if (hour == 0) hour = 12;
      }
      AppendNumber(out, hour, count >= 2 ? 2 : 1);
      afterHour = true;
      return;
    }
    case U'n':
      consume(count);
      AppendNumber(out, p.Minute, count >= 2 ? 2 : 1);
      afterHour = false;
      return;
    case U's':
      consume(count);
      AppendNumber(out, p.Second, count >= 2 ? 2 : 1);
      afterHour = false;
      return;
    case U'z':
      consume(count);
      // z and zz print the milliseconds unpadded; zzz and longer pad them to three digits.
      AppendNumber(out, p.Millisecond, count >= 3 ? 3 : 1);
      afterHour = false;
      return;
    case U't':
      consume(count);
      AppendFormatted(out, count >= 2 ? kLongTimeFormat : kShortTimeFormat, p, depth + 1);
      afterHour = false;
      return;
    default:
      break;
  }
  // Not a repeated letter specifier: the single character stands for itself.
  out.push_back(c);
  consume(1);
  // Punctuation and digits keep afterHour, so only letters break an hour-minute pair.
  if ((lower >= U'a' && lower <= U'z')) afterHour = false;
}

void AppendFormatted(std::u32string& out, std::u32string_view format, const TDateParts& p, int depth,
                     size_t maxLength) {
  // Guards the recursion through c, ddddd, dddddd, t and tt; nested calls keep the default
  // maxLength, so the length limit is applied by the top-level call, which checks the accumulated
  // output.
  if (depth > 2) return;  // the built-in formats nest at most twice
  const bool twelveHour = HasAmPm(format);
  bool afterHour = false;
  size_t i = 0;
  // The limit is checked before each element is appended, so the throw comes only once out already
  // exceeds maxLength.
  while (i < format.size()) {
    // One specifier adds at most a few dozen characters.
    if (out.size() > maxLength) {
      throw EScriptError("String too long (more than " + std::to_string(maxLength) + " characters)");
    }
    const char32_t c = format[i];
    // Text between matching quotes is copied without interpretation; an unclosed quote copies the
    // rest of the format.
    if (c == U'"' || c == U'\'') {
      const size_t close = format.find(c, i + 1);
      const size_t end = close == std::u32string_view::npos ? format.size() : close;
      out.append(format.substr(i + 1, end - i - 1));
      i = close == std::u32string_view::npos ? format.size() : close + 1;
      continue;
    }
    if (c == U'/') {
      out.push_back(kDateSeparator);
      ++i;
      continue;
    }
    if (c == U':') {
      out.push_back(kTimeSeparator);
      ++i;
      continue;
    }
    // am/pm and a/p take their case from the first letter, while ampm always prints upper case;
    // any other a is copied literally.
    if (c == U'a' || c == U'A') {
      const bool pm = p.Hour >= 12;
      if (StartsWithNoCase(format, i, U"am/pm")) {
        const bool upper = format[i] == U'A';
        out += upper ? (pm ? U"PM" : U"AM") : (pm ? U"pm" : U"am");
        i += 5;
        continue;
      }
      if (StartsWithNoCase(format, i, U"a/p")) {
        const bool upper = format[i] == U'A';
        out += upper ? (pm ? U"P" : U"A") : (pm ? U"p" : U"a");
        i += 3;
        continue;
      }
      if (StartsWithNoCase(format, i, U"ampm")) {
        out += pm ? U"PM" : U"AM";
        i += 4;
        continue;
      }
      out.push_back(c);
      ++i;
      continue;
    }
    AppendSpecifier(out, format, i, p, twelveHour, afterHour, depth);
  }
}

// Raises the EConvertError class so that scripts can catch the failure.
TDateParts CheckedParts(double dateTime) {
  TDateParts parts;
  if (!DecodeDateValue(dateTime, parts)) {
    throw EScriptError("Invalid date-time value " + FloatText(dateTime), "EConvertError");
  }
  return parts;
}

// At most maxDigits digits are taken, leaving a further digit for the caller to reject; value
// keeps what was read, and the result is false only when no digit was found.
bool ReadNumber(std::u32string_view text, size_t& i, int maxDigits, int& value) {
  int digits = 0;
  value = 0;
  while (i < text.size() && digits < maxDigits && text[i] >= U'0' && text[i] <= U'9') {
    value = value * 10 + static_cast<int>(text[i] - U'0');
    ++i;
    ++digits;
  }
  return digits > 0;
}

// Accepts h:m, h:m:s and h:m:s.z, with one or two digits per field and up to three for the
// milliseconds, read as a count; EncodeTimeValue does the range checks.
bool ParseTime(std::u32string_view text, size_t& i, double& time) {
  int hour = 0;
  int minute = 0;
  int second = 0;
  int ms = 0;
  if (!ReadNumber(text, i, 2, hour) || i >= text.size() || text[i] != U':') return false;
  ++i;
  if (!ReadNumber(text, i, 2, minute)) return false;
  if (i < text.size() && text[i] == U':') {
    ++i;
    if (!ReadNumber(text, i, 2, second)) return false;
    if (i < text.size() && text[i] == U'.') {
      ++i;
      if (!ReadNumber(text, i, 3, ms)) return false;
    }
  }
  return EncodeTimeValue(hour, minute, second, ms, time);
}

}  // namespace

bool DecodeDateValue(double dateTime, TDateParts& parts) {
  // Written as a negated range test so that NaN also fails.
  if (!(dateTime >= kMinDateTime && dateTime < kMaxDateTime)) return false;
  const double days = std::trunc(dateTime);
  // The fraction is taken as a magnitude, so -1.25 is day -1 at 06:00; rounding to the millisecond
  // can reach a full day, which is clamped to 23:59:59.999.
  int64_t ms = std::llround(std::fabs(dateTime - days) * static_cast<double>(kMsPerDay));
  if (ms >= kMsPerDay) ms = kMsPerDay - 1;
  const auto dayNumber = static_cast<int64_t>(days);
  CivilFromDays(dayNumber + kDelphiEpochDays, parts.Year, parts.Month, parts.Day);
  // 1899-12-30 was a Saturday.
  parts.DayOfWeek = static_cast<int>(((dayNumber % 7) + 7 + 6) % 7) + 1;
  // Example: 0.5 gives 43200000 ms, hence hour 12 and zero minutes, seconds and milliseconds; day
  // 0 gives DayOfWeek (0 + 13) % 7 + 1 = 7, Saturday.
  parts.Hour = static_cast<int>(ms / 3600000);
  parts.Minute = static_cast<int>(ms / 60000 % 60);
  parts.Second = static_cast<int>(ms / 1000 % 60);
  parts.Millisecond = static_cast<int>(ms % 1000);
  return true;
}

// Rejects impossible days such as February 29 in a non-leap year; the result is a whole number,
// with 0 at the epoch day.
bool EncodeDateValue(int year, int month, int day, double& dateTime) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) {
    return false;
  }
  dateTime = static_cast<double>(DaysFromCivil(year, month, day) - kDelphiEpochDays);
  return true;
}

bool EncodeTimeValue(int hour, int minute, int second, int millisecond, double& time) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || millisecond < 0 ||
      millisecond > 999) {
    return false;
  }
  const int64_t ms = ((static_cast<int64_t>(hour) * 60 + minute) * 60 + second) * 1000 + millisecond;
  // As a fraction of a day: 12:00:00.000 gives 0.5 and 06:00 gives 0.25.
  time = static_cast<double>(ms) / static_cast<double>(kMsPerDay);
  return true;
}

std::u32string FormatDateTimeText(std::u32string_view format, double dateTime, size_t maxLength) {
  const TDateParts parts = CheckedParts(dateTime);
  std::u32string out;
  // An empty format behaves as c.
  AppendFormatted(out, format.empty() ? std::u32string_view(U"c") : format, parts, 0, maxLength);
  return out;
}

std::u32string DateTimeText(double dateTime) {
  return FormatDateTimeText(U"c", dateTime);
}
std::u32string DateText(double dateTime) {
  return FormatDateTimeText(kShortDateFormat, dateTime);
}
std::u32string TimeText(double dateTime) {
  return FormatDateTimeText(kLongTimeFormat, dateTime);
}

bool TryParseDateTime(std::u32string_view text, double& dateTime) {
  text = TrimText(text);
  size_t i = 0;
  double time = 0;
  // Text with a ':' and no '-' is a time alone, with a date part of zero.
  if (text.size() >= 3 && text.find(U':') != std::u32string_view::npos &&
      text.find(U'-') == std::u32string_view::npos) {
    if (!ParseTime(text, i, time) || i != text.size()) return false;
    dateTime = time;
    return true;
  }
  int year = 0;
  int month = 0;
  int day = 0;
  // The date must be year-month-day joined by '-', with up to four digits for the year and up to
  // two for the month and day.
  if (!ReadNumber(text, i, 4, year) || i >= text.size() || text[i] != U'-') return false;
  ++i;
  if (!ReadNumber(text, i, 2, month) || i >= text.size() || text[i] != U'-') return false;
  ++i;
  if (!ReadNumber(text, i, 2, day)) return false;
  double date = 0;
  if (!EncodeDateValue(year, month, day, date)) return false;
  if (i < text.size()) {
    // Date and time are separated by one space or a 'T', and nothing else may follow the date.
    if (text[i] != U' ' && text[i] != U'T') return false;
    ++i;
    if (!ParseTime(text, i, time) || i != text.size()) return false;
  }
  dateTime = date + time;
  return true;
}

double SystemNow() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  // Local calendar time from the C library; a leap second reported as 60 is clamped to 59 so that
  // EncodeTimeValue accepts it.
  const std::tm local = *std::localtime(&seconds);
  // The milliseconds come from the same clock reading, taken modulo 1000.
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  double date = 0;
  double time = 0;
  EncodeDateValue(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, date);
  EncodeTimeValue(local.tm_hour, local.tm_min, local.tm_sec > 59 ? 59 : local.tm_sec, static_cast<int>(ms),
                  time);
  return date + time;
}

}  // namespace corvandel
