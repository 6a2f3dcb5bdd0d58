/*
 * Implements the byte-level helpers of the reader: case-folding comparison through kXMLChars, a
 * search that skips stretches between double quotes, error messages, and number parsing that
 * ignores the locale. FindString takes and returns positions counted from 1, so position p
 * addresses d[p - 1]. The number parsers never throw: they convert the longest leading number and
 * clamp or saturate what does not fit.
 */
#include "xml/XMLText.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <system_error>

namespace corvandel {

bool XMLSameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto ca = static_cast<unsigned char>(a[i]);
    const auto cb = static_cast<unsigned char>(b[i]);
    // Equal bytes skip the table; otherwise the bytes match only when both fold to the same
    // lower-case letter.
    if (ca != cb && kXMLChars.Fold[ca] != kXMLChars.Fold[cb]) return false;
  }
  return true;
}

TXMLPos FindString(std::string_view pattern, std::string_view text, TXMLPos first, TXMLPos last) {
  const auto n = static_cast<TXMLPos>(text.size());
  const auto m = static_cast<TXMLPos>(pattern.size());
  if (m == 0 || n == 0 || m > n) return 0;
  last = std::clamp<TXMLPos>(last, 0, n);
  // Candidates run from first to max(first, last - m + 1); none past n - m + 1 can match, and
  // candidates before 1 neither match nor flip.
  const TXMLPos hi = std::min(std::max(first, last - m + 1), n - m + 1);
  TXMLPos p = std::max<TXMLPos>(first, 1);
  if (p > hi) return 0;
  const char* d = text.data();
  const char* pat = pattern.data();
  const auto matchAt = [&](TXMLPos at) {
    return std::memcmp(d + at - 1, pat, static_cast<std::size_t>(m)) == 0;
  };
  bool inside = false;
  // The flip comes before the test, so such a pattern matches only at a quote that closes a quoted
  // stretch: in a"b"c the pattern "c is found at 4, but "b is not found at 2.
  if (pat[0] == '"') {
    // A pattern opening with a quote is compared right after the flip at that quote.
    for (; p <= hi; ++p) {
      if (d[p - 1] == '"') inside = !inside;
      if (!inside && d[p - 1] == '"' && matchAt(p)) return p;
    }
    return 0;
  }
  while (p <= hi) {
    // Only bytes up to hi are searched, so a quote past the last candidate neither flips the flag
    // nor ends the loop early.
    const auto len = static_cast<std::size_t>(hi - p + 1);
    const auto* quote = static_cast<const char*>(std::memchr(d + p - 1, '"', len));
    if (!inside) {
      // Outside quotes: look for the pattern's first byte up to the next quote.
      const TXMLPos stop = quote ? (quote - d) + 1 : hi + 1;
      TXMLPos c = p;
      while (c < stop) {
        const auto* hit =
            static_cast<const char*>(std::memchr(d + c - 1, pat[0], static_cast<std::size_t>(stop - c)));
        if (!hit) break;
        c = (hit - d) + 1;
        // Only the start must lie outside quotes; the comparison may run across the next quote.
        if (matchAt(c)) return c;
        ++c;
      }
    }
    if (!quote) return 0;
    inside = !inside;
    // Continues just after the quote; inside a quoted stretch nothing is tested and the loop jumps
    // straight to the closing quote.
    p = (quote - d) + 2;
  }
  return 0;
}

std::string XMLErrorDescription(std::int32_t code, TXMLPos pos) {
  const char* text = "Unknown error";
  switch (code) {
    case kXMLOk:
      text = "XML definition is OK";
      break;
    case kXMLTagNameCharError:
      text = "tagname character error at position %d";
      break;
    case kXMLIllegalTagName:
      text = "Illegal tag name at position %d";
      break;
    case kXMLEndTagMissing:
      text = "End tag missing at position %d";
      break;
    case kXMLCloseTagMissing:
      text = "Close tag missing at position %d";
      break;
    case kXMLOnlyOneRoot:
      text = "Only one root object allowed";
      break;
    case kXMLNestingTooDeep:
      text = "Elements nested too deep at position %d";
      break;
    default:
      break;
  }
  std::string result(text);
  const auto at = result.find("%d");
  // Only the first "%d" is replaced; messages without one ignore pos, and unknown codes give
  // "Unknown error".
  if (at != std::string::npos) result.replace(at, 2, std::to_string(pos));
  return result;
}

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

double XMLStrToFloat(std::string_view text) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n && text[i] == ' ')
    ++i;
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const std::size_t start = i;
  std::size_t digits = 0;
  std::size_t point = std::string_view::npos;
  // A second "." ends the number, so "1.2.3" gives 1.2.
  while (i < n && (IsDigit(text[i]) || (text[i] == '.' && point == std::string_view::npos))) {
    if (text[i] == '.') {
      point = i;
    } else {
      ++digits;
    }
    ++i;
  }
  // A text with no digit, such as "." or "-", gives 0 with no sign.
  if (digits == 0) return 0.0;
  const std::size_t mantissaEnd = i;
  long exponent = 0;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    bool expNegative = false;
    if (j < n && (text[j] == '+' || text[j] == '-')) expNegative = text[j++] == '-';
    // The exponent is taken only when a digit follows, so "2e" and "2e+" convert as 2.
    if (j < n && IsDigit(text[j])) {
      while (j < n && IsDigit(text[j])) {
        // Capped at 1000000, which cannot overflow a long and still puts any mantissa out of the
        // double range.
        exponent = std::min(exponent * 10 + (text[j] - '0'), 1000000L);
        ++j;
      }
      if (expNegative) exponent = -exponent;
      i = j;
    }
  }
  double value = 0.0;
  // The sign is already consumed, so from_chars sees only the unsigned mantissa and exponent.
  const auto [end, ec] = std::from_chars(text.data() + start, text.data() + i, value);
  (void)end;
  if (ec == std::errc::result_out_of_range) {
    // Tell overflow from underflow by the decimal order of the leading non-zero digit.
    const std::size_t pointAt = point == std::string_view::npos ? mantissaEnd : point;
    long order = 0;
    for (std::size_t k = start; k < mantissaEnd; ++k) {
      if (text[k] != '0' && text[k] != '.') {
        // Digits before the point give a non-negative order, after it a negative one: "123e400"
        // gives order 2, so 402 means infinity; "0.00123e-400" gives order -3, so -403 means 0.
        order = k < pointAt ? static_cast<long>(pointAt - k) - 1 : -static_cast<long>(k - pointAt);
        break;
      }
    }
    value = order + exponent >= 0 ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (ec != std::errc()) {
    value = 0.0;
  }
  // The sign is applied last, so "-1e999" gives negative infinity.
  return negative ? -value : value;
}

std::int32_t XMLStrToInt(std::string_view text) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n && text[i] == ' ')
    ++i;
  std::size_t hexStart = std::string_view::npos;
  // A sign may not precede the hexadecimal forms: "-$10" continues as decimal, finds no digit and
  // gives 0.
  if (i < n && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
    hexStart = i + 1;
  } else if (i + 1 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    hexStart = i + 2;
  }
  if (hexStart != std::string_view::npos) {
    std::uint64_t value = 0;
    for (std::size_t k = hexStart; k < n && HexDigit(text[k]) >= 0; ++k) {
      // Saturating at each step keeps value * 16 within 64 bits; "$80000000" becomes the most
      // negative 32-bit value.
      value =
          std::min<std::uint64_t>(value * 16 + static_cast<std::uint64_t>(HexDigit(text[k])), 0xFFFFFFFFu);
    }
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
  }
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::int64_t value = 0;
  // The limit is 2^31, so "-2147483648" reaches the 32-bit minimum exactly while "2147483648"
  // clamps to the maximum.
  constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  for (; i < n && IsDigit(text[i]); ++i)
    value = std::min<std::int64_t>(value * 10 + (text[i] - '0'), kLimit);
  if (negative) value = -value;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

}  // namespace corvandel
