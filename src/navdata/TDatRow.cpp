/*
 * Cuts data-file rows into fields and turns field text into checked values, with every failure
 * sent through the line reader's Fail so messages carry the file and line. DatRowCode reads only
 * the leading code, so a caller can decide whether a row is wanted before TDatRow cuts it. TDatRow
 * keeps views into the line, so the line must outlive it. ParseDatNumber holds the number form
 * that Number, Measure, Latitude and Longitude share; those differ only in the range they allow.
 */
#include "navdata/TDatRow.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "navdata/TDatLineReader.h"

namespace corvandel {

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

std::string ShownDatText(std::string_view text) {
  std::string shown;
  for (const char c : text.substr(0, 40))
    shown += static_cast<unsigned char>(c) < 0x20 ? '?' : c;
  if (text.size() > 40) shown += "...";
  return shown;
}

bool ParseDatNumber(std::string_view text, double& value) {
  std::size_t i = 0;
  // The sign is taken here, not by from_chars, which rejects a leading "+"; the magnitude is
  // parsed from start and negated at the end, so "-.5" gives -0.5.
  const bool negative = i < text.size() && text[i] == '-';
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  const std::size_t start = i;
  bool digits = false;
  bool point = false;
  // Digits and at most one point in any order; a second point ends the scan and, not being the end
  // of text, makes the text fail below.
  for (; i < text.size(); ++i) {
    if (IsDigit(text[i])) {
      digits = true;
    } else if (text[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (!digits) return false;
  // An exponent needs at least one digit after its optional sign, so "1e" and "1e+" fail.
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    const std::size_t exponent = i;
    while (i < text.size() && IsDigit(text[i]))
      ++i;
    if (i == exponent) return false;
  }
  if (i != text.size()) return false;
  double magnitude = 0.0;
  const auto [stop, error] = std::from_chars(text.data() + start, text.data() + text.size(), magnitude);
  // A value too large for a double, such as "1e999", fails here, because from_chars reports it out
  // of range or isfinite rejects it.
  if (error != std::errc() || stop != text.data() + text.size() || !std::isfinite(magnitude)) return false;
  value = negative ? -magnitude : magnitude;
  return true;
}

bool DatRowCode(const TDatLineReader& reader, std::string_view line, int& code) {
  std::size_t i = 0;
  while (i < line.size() && IsBlank(line[i]))
    ++i;
  if (i == line.size()) return false;
  const std::size_t start = i;
  int value = 0;
  // At most six digits are read, so the value stays below 1000000 and cannot overflow int; a
  // seventh digit is then not a blank, and the row fails.
  while (i < line.size() && IsDigit(line[i]) && i - start < 6) {
    value = value * 10 + (line[i] - '0');
    ++i;
  }
  // A row starting with a letter, or digits run into other text such as "100x", is refused; the
  // message shows the whole first word.
  if (i == start || (i < line.size() && !IsBlank(line[i]))) {
    const std::size_t end = line.find_first_of(" \t", start);
    reader.Fail("expected a row code (a whole number) at the start of the row, found \"" +
                ShownDatText(line.substr(
                    start, end == std::string_view::npos ? std::string_view::npos : end - start)) +
                "\"");
  }
  code = value;
  return true;
}

TDatRow::TDatRow(const TDatLineReader& reader, std::string_view line, std::size_t fieldCount,
                 const char* what)
    : Reader(reader), What(what) {
  // Requests above kMaxFields are cut down to it, so the last stored field then takes the rest of
  // the line.
  if (fieldCount > kMaxFields) fieldCount = kMaxFields;
  std::size_t i = 0;
  while (FieldCount < fieldCount) {
    while (i < line.size() && IsBlank(line[i]))
      ++i;
    // A short line leaves FieldCount below the request; Require and the field readers report that
    // later.
    if (i == line.size()) break;
    std::size_t end = i;
    // The last requested field runs to the end of the line, inner blanks included, trimmed only at
    // its end: with fieldCount 3, "1 0 0 KXYZ Some Name" gives "1", "0" and "0 KXYZ Some Name".
    if (FieldCount + 1 == fieldCount) {
      end = line.size();
      while (end > i && IsBlank(line[end - 1]))
        --end;
    } else {
      while (end < line.size() && !IsBlank(line[end]))
        ++end;
    }
    Fields[FieldCount++] = line.substr(i, end - i);
    i = end;
  }
}

void TDatRow::Require(std::size_t count, const char* purpose) const {
  if (FieldCount >= count) return;
  Reader.Fail(std::string(What) + " has " + std::to_string(FieldCount) +
              (FieldCount == 1 ? " field" : " fields") + "; expected at least " + std::to_string(count) +
              " (" + purpose + ")");
}

double TDatRow::Number(std::size_t index, const char* meaning) const {
  double value = 0.0;
  if (index >= FieldCount || !ParseDatNumber(Fields[index], value)) Fail(index, meaning, "a number");
  return value;
}

std::int64_t TDatRow::Integer(std::size_t index, const char* meaning) const {
  std::int64_t value = 0;
  if (index >= FieldCount) Fail(index, meaning, "a whole number");
  std::string_view text = Fields[index];
  // from_chars rejects a leading "+", so one is dropped first; a "-" is left for from_chars to
  // read.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Empty text, a value outside int64_t, or trailing characters as in "12.5" all fail.
  if (text.empty() || error != std::errc() || stop != text.data() + text.size())
    Fail(index, meaning, "a whole number");
  return value;
}

double TDatRow::Measure(std::size_t index, const char* meaning) const {
  double value = 0.0;
  // "-0" passes, since -0.0 is not below 0.0.
  if (index >= FieldCount || !ParseDatNumber(Fields[index], value) || value < 0.0) {
    Fail(index, meaning, "a number of 0 or more");
  }
  return value;
}

double TDatRow::Latitude(std::size_t index, const char* meaning) const {
  double value = 0.0;
  if (index >= FieldCount || !ParseDatNumber(Fields[index], value) || value < -90.0 || value > 90.0) {
    Fail(index, meaning, "a latitude in degrees (-90 to 90)");
  }
  return value;
}

double TDatRow::Longitude(std::size_t index, const char* meaning) const {
  double value = 0.0;
  if (index >= FieldCount || !ParseDatNumber(Fields[index], value) || value < -180.0 || value > 180.0) {
    Fail(index, meaning, "a longitude in degrees (-180 to 180)");
  }
  return value;
}

// index counts from 0 while messages count from 1, so index 9 is shown as field 10; a missing
// field is told apart from a malformed one.
void TDatRow::Fail(std::size_t index, const char* meaning, const char* expected) const {
  std::string problem =
      std::string(What) + ": field " + std::to_string(index + 1) + " should be " + meaning + ", " + expected;
  problem +=
      index < FieldCount ? ", found \"" + ShownDatText(Fields[index]) + "\"" : ", but the row ends before it";
  Reader.Fail(problem);
}

}  // namespace corvandel
