/*
 * Converts the value at a query's current row into the typed results TField offers. Each reader
 * takes the value through the owning TQuery and switches on its stored kind. It then either
 * converts the value or throws through ConversionError, giving the field name, the value as text
 * and the query's SQL. Texts are parsed strictly, whole and trimmed. Date-times are day counts
 * whose fraction is the time of day, built from DaysFromCivil and TimeOfDay.
 */
#include "db/TField.h"

#include "db/EDatabaseError.h"
#include "db/TQuery.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>

namespace corvandel {
namespace {

// Day count of the Unix epoch, so Unix seconds s become 25569 + s / 86400; 86400 seconds read as
// 25570.
constexpr double kUnixEpochDateTime = 25569.0;          // 1970-01-01
// The Julian day number of day 0, so a Julian day J reads as J - 2415018.5; 2451544.5 reads as
// 36526.
constexpr double kJulianDayOfDateTimeZero = 2415018.5;  // 1899-12-30 00:00
constexpr double kSecondsPerDay = 86400.0;

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
    text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
    text.remove_suffix(1);
  return text;
}

template <typename T>
std::optional<T> Parse(std::string_view text) {
  text = Trimmed(text);
  // std::from_chars accepts a minus sign but no plus sign, so one leading plus is dropped here.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  T value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The text must convert in full: "12.5" and "12abc" both fail as integers, as does an empty or
  // all-blank text.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Days from 1899-12-30 to the civil date (proleptic Gregorian).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // Counting years from March puts the leap day at the end of the year. Traced for y=1970, m=1,
  // d=1: y becomes 1969, era 4, yoe 369, doy 306 and doe 135080, and 4 * 146097 + 135080 - 719468
  // + 25569 gives 25569.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468 + 25569;
}

// A fixed-width number at the front of the text.
std::optional<int> Digits(std::string_view& text, std::size_t count) {
  // Exactly count digits must be present; nothing is taken from the text unless all of them are
  // digits.
  if (text.size() < count) return std::nullopt;
  int value = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  text.remove_prefix(count);
  return value;
}

bool Take(std::string_view& text, char c) {
  if (text.empty() || text.front() != c) return false;
  text.remove_prefix(1);
  return true;
}

// "HH:MM[:SS[.fff]]" as a fraction of a day.
std::optional<double> TimeOfDay(std::string_view& text) {
  const auto hour = Digits(text, 2);
  if (!hour || !Take(text, ':')) return std::nullopt;
  const auto minute = Digits(text, 2);
  if (!minute) return std::nullopt;
  double seconds = 0;
  if (Take(text, ':')) {
    const auto whole = Digits(text, 2);
    if (!whole) return std::nullopt;
    seconds = *whole;
    if (Take(text, '.')) {
      // Any number of fraction digits is read, each one weighing a tenth of the previous one.
      double scale = 0.1;
      while (!text.empty() && std::isdigit(static_cast<unsigned char>(text.front()))) {
        seconds += (text.front() - '0') * scale;
        scale /= 10;
        text.remove_prefix(1);
      }
    }
  }
  // A seconds value of 60 is accepted. "12:30" gives (12 * 3600 + 30 * 60) / 86400 = 0.53125.
  if (*hour > 23 || *minute > 59 || seconds >= 61) return std::nullopt;
  return (*hour * 3600.0 + *minute * 60.0 + seconds) / kSecondsPerDay;
}

std::optional<double> DateTimeFromText(std::string_view text) {
  text = Trimmed(text);
  // A colon as third character marks a time without a date; the whole text must then be that time.
  if (text.size() >= 3 && text[2] == ':') {
    auto time = TimeOfDay(text);
    if (!time || !text.empty()) return std::nullopt;
    return time;
  }
  const auto year = Digits(text, 4);
  if (!year || !Take(text, '-')) return std::nullopt;
  const auto month = Digits(text, 2);
  if (!month || !Take(text, '-')) return std::nullopt;
  const auto day = Digits(text, 2);
  if (!day || *month < 1 || *month > 12 || *day < 1) return std::nullopt;
  static constexpr int kDaysInMonth[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (*year % 4 == 0 && *year % 100 != 0) || *year % 400 == 0;
  // The table allows 29 days in February, and the leap rule then refuses the 29th in other years.
  if (*day > kDaysInMonth[*month - 1] || (*month == 2 && *day == 29 && !leap)) return std::nullopt;
  const auto days =
      static_cast<double>(DaysFromCivil(*year, static_cast<unsigned>(*month), static_cast<unsigned>(*day)));
  if (text.empty()) return days;
  if (!Take(text, ' ') && !Take(text, 'T')) return std::nullopt;
  const auto time = TimeOfDay(text);
  // An optional trailing Z is taken and otherwise ignored; no other zone form is read.
  Take(text, 'Z');
  if (!time || !text.empty()) return std::nullopt;
  // Before 1899-12-30 the whole part counts back and the fraction still adds the time of day.
  return days >= 0 ? days + *time : days - *time;
}

std::string FloatText(double value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  // std::to_chars without a format writes the shortest text that reads back to the same double, so
  // 0.1 gives "0.1".
  return std::string(buffer, result.ptr);
}

std::string Upper(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::toupper(c); });
  return out;
}

}  // namespace

TField::TField(const TQuery& query, int index, std::string name, TFieldType declaredType)
    : FQuery(&query), FIndex(index), FName(std::move(name)), FDeclaredType(declaredType) {}

const TDbValue& TField::Value() const {
  return FQuery->CurrentValue(FIndex);
}

TFieldType TField::DataType() const {
  // A declared column type wins even when the row holds another kind, such as a text in an INTEGER
  // column.
  if (FDeclaredType != ftUnknown) return FDeclaredType;
  const TDbValue& value = Value();
  switch (value.Kind()) {
    case TDbValue::kInteger:
      return value.Integer() >= std::numeric_limits<std::int32_t>::min() &&
                     value.Integer() <= std::numeric_limits<std::int32_t>::max()
                 ? ftInteger
                 : ftLargeint;
    case TDbValue::kFloat:
      return ftFloat;
    case TDbValue::kText:
      return ftString;
    case TDbValue::kBlob:
      return ftBlob;
    case TDbValue::kNull:
      break;
  }
  return ftUnknown;
}

void TField::ConversionError(const std::string& wanted) const {
  // AsString never throws, so building the message cannot fail again inside the error path.
  throw EDatabaseError("Field '" + FName + "': '" + AsString() + "' is not " + wanted, FQuery->GetSQL());
}

std::string TField::AsString() const {
  const TDbValue& value = Value();
  switch (value.Kind()) {
    case TDbValue::kNull:
      return {};
    case TDbValue::kInteger:
      return std::to_string(value.Integer());
    case TDbValue::kFloat:
      return FloatText(value.Float());
    case TDbValue::kText:
      return value.Text();
    case TDbValue::kBlob:
      return std::string(value.Blob().begin(), value.Blob().end());
  }
  return {};
}

std::int64_t TField::AsLargeInt() const {
  const TDbValue& value = Value();
  switch (value.Kind()) {
    case TDbValue::kNull:
      return 0;
    case TDbValue::kInteger:
      return value.Integer();
    case TDbValue::kFloat: {
      // std::round rounds halves away from zero, 2.5 to 3 and -2.5 to -3. The bounds keep the cast
      // inside the 64-bit range, and NaN fails both comparisons and reaches the error.
      const double rounded = std::round(value.Float());
      if (rounded >= -9.2e18 && rounded <= 9.2e18) return static_cast<std::int64_t>(rounded);
      break;
    }
    case TDbValue::kText:
      if (const auto parsed = Parse<std::int64_t>(value.Text())) return *parsed;
      break;
    case TDbValue::kBlob:
      break;
  }
  ConversionError("an integer");
}

std::int32_t TField::AsInteger() const {
  const std::int64_t value = AsLargeInt();
  // AsLargeInt has already thrown for anything that is not an integer, so only the range is
  // checked here.
  if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
    ConversionError("a 32-bit integer");
  }
  return static_cast<std::int32_t>(value);
}

double TField::AsFloat() const {
  const TDbValue& value = Value();
  switch (value.Kind()) {
    case TDbValue::kNull:
      return 0;
    case TDbValue::kInteger:
      return static_cast<double>(value.Integer());
    case TDbValue::kFloat:
      return value.Float();
    case TDbValue::kText:
      // std::from_chars reads "inf" and "nan" as doubles; the finiteness check refuses them.
      if (const auto parsed = Parse<double>(value.Text()); parsed && std::isfinite(*parsed)) return *parsed;
      break;
    case TDbValue::kBlob:
      break;
  }
  ConversionError("a number");
}

bool TField::AsBoolean() const {
  const TDbValue& value = Value();
  switch (value.Kind()) {
    case TDbValue::kNull:
      return false;
    case TDbValue::kInteger:
      return value.Integer() != 0;
    case TDbValue::kFloat:
      return value.Float() != 0;
    case TDbValue::kText: {
      // Blanks around the text and letter case do not matter, so " yes " reads true; any other
      // text, such as "2", throws.
      const std::string text = Upper(Trimmed(value.Text()));
      if (text == "TRUE" || text == "1" || text == "T" || text == "YES" || text == "Y") return true;
      if (text == "FALSE" || text == "0" || text == "F" || text == "NO" || text == "N") return false;
      break;
    }
    case TDbValue::kBlob:
      break;
  }
  ConversionError("a boolean");
}

double TField::AsDateTime() const {
  const TDbValue& value = Value();
  switch (value.Kind()) {
    case TDbValue::kNull:
      return 0;
    case TDbValue::kInteger:
      return kUnixEpochDateTime + static_cast<double>(value.Integer()) / kSecondsPerDay;
    case TDbValue::kFloat:
      return value.Float() - kJulianDayOfDateTimeZero;
    case TDbValue::kText:
      if (const auto parsed = DateTimeFromText(value.Text())) return *parsed;
      break;
    case TDbValue::kBlob:
      break;
  }
  ConversionError("a date or time");
}

TDbValue::TBytes TField::AsBlob() const {
  const TDbValue& value = Value();
  if (value.Kind() == TDbValue::kBlob) return value.Blob();
  // Any other kind becomes the bytes of its text form: null gives no bytes, and the integer 42
  // gives the two bytes of "42".
  const std::string text = AsString();
  return TDbValue::TBytes(text.begin(), text.end());
}

}  // namespace corvandel
