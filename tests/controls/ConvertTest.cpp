/*
 * Checks the text and number conversions that the controls build on. It covers integer parsing
 * with range and hex handling, pattern-based float formatting with locale separators, and the
 * day-count date value with its own date/time pattern letters.
 */
#include "controls/moxConvert.h"

#include <gtest/gtest.h>

namespace corvandel {
namespace {

// Passed to FormatFloat explicitly, so the expected texts hold whatever the default locale is.
const QLocale kGerman(QLocale::German, QLocale::Germany);

// Leading blanks and a plus sign are accepted. A "$" prefix reads hex into 32 bits, so $FFFFFFFF
// wraps to -1, while nine hex digits no longer fit and fail. A sign in front of "$" fails, and
// decimal input outside the int32 range fails on both sides.
TEST(Convert, IntegerText) {
  EXPECT_EQ(TextToInt("42"), 42);
  EXPECT_EQ(TextToInt("  +7"), 7);
  EXPECT_EQ(TextToInt("$FFFFFFFF"), -1);
  EXPECT_FALSE(TextToInt("$100000000"));
  EXPECT_FALSE(TextToInt("-"));
  EXPECT_FALSE(TextToInt(""));
  EXPECT_FALSE(TextToInt("1 2"));
  EXPECT_FALSE(TextToInt("-$1"));
  EXPECT_EQ(TextToInt("-2147483648"), INT32_MIN);
  EXPECT_FALSE(TextToInt("-2147483649"));
  EXPECT_FALSE(TextToInt("99999999999999999999"));
}

// The cases show half-up rounding (…,125 → ,13), a tiny negative that rounds to zero losing its
// minus, optional "#" digits, a missing leading zero, and a ";" section that formats negatives as
// their absolute value in parentheses.
TEST(Convert, FloatFormatsWithTheLocaleSeparators) {
  struct Case {
    const char* Pattern;
    double Value;
    const char* German;
  } cases[] = {{"#,##0.00", 1234567.125, "1.234.567,13"},
               {"#,##0.00", -0.001, "0,00"},
               {"0.00##", 0.5, "0,50"},
               {"0.00##", 1.23456, "1,2346"},
               {"#.##", 0.5, ",5"},
               {"0.00 %", 12.5, "12,50 %"},
               {"#,##0.00", -1234.5, "-1.234,50"},
               {"0.00;(0.00)", -2, "(2,00)"}};
  for (const Case& c : cases) {
    EXPECT_EQ(FormatFloat(c.Pattern, c.Value, kGerman), QString::fromUtf8(c.German)) << c.Pattern;
  }
  EXPECT_EQ(FormatFloat("#,##0.00", 1234.5, QLocale::c()), "1,234.50");
}

// The value counts days from 1899-12-30: 2024-03-05 is day 45356, and 07:08:09 is 25689 s / 86400
// ≈ 0.297326. After an hour, "mm" means minutes; elsewhere it means the month, and "nn" also means
// minutes.
TEST(Convert, DateTimeValuesAndPatterns) {
  const QDateTime moment(QDate(2024, 3, 5), QTime(7, 8, 9));
  const double value = ToDateTimeValue(moment);
  EXPECT_NEAR(value, 45356.297326, 1e-6);
  EXPECT_EQ(FromDateTimeValue(value), moment);
  EXPECT_EQ(FormatDateTime("dd.mm.yyyy hh:mm:ss", value), "05.03.2024 07:08:09");
  EXPECT_EQ(FormatDateTime("d.m.yy h:nn", value), "5.3.24 7:08");
  EXPECT_EQ(FromDateTimeValue(0).date(), QDate(1899, 12, 30));
}

}  // namespace
}  // namespace corvandel
