#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace corvandel {

class TDatLineReader;

// One row of a data file cut into its fields at blanks and tabs, with readers for the fields that
// fail through the line reader with the row's name, the field's number (counted from 1, the row
// code being field 1) and what the field should hold. Fields after the last one asked for stay
// together as the rest of the row (names contain blanks).
class TDatRow {
 public:
  static constexpr std::size_t kMaxFields = 32;

  // Cuts line into at most fieldCount fields; the last one takes the rest of the line. what names
  // the row in messages, for example "land runway (row 100)".
  TDatRow(const TDatLineReader& reader, std::string_view line, std::size_t fieldCount, const char* what);

  std::size_t Count() const { return FieldCount; }
  // Fails unless the row holds at least count fields; purpose tells what they are.
  void Require(std::size_t count, const char* purpose) const;

  std::string_view Text(std::size_t index) const { return Fields[index]; }
  // A decimal number (an optional sign, digits with at most one point, an optional exponent).
  double Number(std::size_t index, const char* meaning) const;
  // A whole number.
  std::int64_t Integer(std::size_t index, const char* meaning) const;
  // A latitude (-90 to 90) or longitude (-180 to 180) in decimal degrees.
  // A decimal number of 0 or more, such as a length.
  double Measure(std::size_t index, const char* meaning) const;
  double Latitude(std::size_t index, const char* meaning) const;
  double Longitude(std::size_t index, const char* meaning) const;

  [[noreturn]] void Fail(std::size_t index, const char* meaning, const char* expected) const;

 private:
  const TDatLineReader& Reader;
  const char* What;
  std::array<std::string_view, kMaxFields> Fields{};
  std::size_t FieldCount = 0;
};

// The row code at the start of a line without cutting the rest: true with the code for a line that
// begins (after blanks) with digits followed by a blank or the end; false for a blank line. Fails
// through the reader for any other start.
bool DatRowCode(const TDatLineReader& reader, std::string_view line, int& code);

// A bad value as messages show it: at most 40 bytes, control bytes as "?".
std::string ShownDatText(std::string_view text);

// Reads a decimal number in the form TDatRow::Number takes; false when text is not one.
bool ParseDatNumber(std::string_view text, double& value);

}  // namespace corvandel
