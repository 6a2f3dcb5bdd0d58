#include "navdata/CoordinateText.h"

#include <gtest/gtest.h>

#include <string>

namespace corvandel {
namespace {

struct TReadCase {
  const char* Text;
  double Degrees;
};

TEST(ParseCoordinate, ReadsBothForms) {
  const TReadCase cases[] = {
      {"N49 29.87", 49 + 29.87 / 60},
      {"E011 04.68", 11 + 4.68 / 60},
      {"S23 12.85", -(23 + 12.85 / 60)},
      {"W051 11.15", -(51 + 11.15 / 60)},
      {"N0 30", 0.5},
      {"N49  29.87", 49 + 29.87 / 60},  // the degrees end at the last blank
      {"49.4978", 49.4978},
      {"-9.25", -9.25},
      {"+1.5", 1.5},
      {".5", 0.5},
      {"5.", 5.0},
      {"1e2", 100.0},
      {" 7.25 ", 7.25},
      {"0", 0.0},
  };
  for (const TReadCase& c : cases)
    EXPECT_DOUBLE_EQ(ParseCoordinate(c.Text), c.Degrees) << c.Text;
}

TEST(ParseCoordinate, RejectsWhatIsNoNumber) {
  const char* bad[] = {"",       "abc",     "49,5",       "1.2.3",     "N49",  "N4x 29.87",
                       "N49 2x", "N 29.87", "N49* 29.87", "nan",       "inf",  "1e999",
                       "--1",    "1e",      "0x10",       "n49 29.87", "12 34"};
  for (const char* text : bad) {
    EXPECT_THROW(ParseCoordinate(text), TConversionError) << '"' << text << '"';
  }
  try {
    ParseCoordinate("abc");
  } catch (const TConversionError& error) {
    EXPECT_STREQ(error.what(), "'abc' is not a valid floating point value");
  }
}

struct TFileCase {
  bool IsLatitude;
  double Degrees;
  const char* Text;
};

TEST(FormatFileCoordinate, WritesTheFileFormThatReadsBackWithinAHundredthOfAMinute) {
  const TFileCase cases[] = {
      {true, 49 + 29.92 / 60, "N49 29.92"},
      {false, 11 + 4.65 / 60, "E011 04.65"},
      {true, -(23 + 12.85 / 60), "S23 12.85"},
      {false, -(51 + 11.15 / 60), "W051 11.15"},
      {true, 0.0, "N00 00.00"},
      {false, -0.00001, "E000 00.00"},  // rounds to zero: no "W"
      {true, 49.99999, "N50 00.00"},    // the minutes carry into the degrees
      {false, 180.0, "E180 00.00"},
      {false, -179.999999, "W180 00.00"},
      {true, -90.0, "S90 00.00"},
      {true, 21.325247, "N21 19.51"},
      {true, 123.5, "N123 30.00"},  // no position, but written whole
  };
  for (const TFileCase& c : cases) {
    const std::string text = FormatFileCoordinate(c.IsLatitude, c.Degrees);
    EXPECT_EQ(text, c.Text) << c.Degrees;
    EXPECT_NEAR(ParseCoordinate(text), c.Degrees, 0.005 / 60 + 1e-12) << text;
  }
}

TEST(ParseDegreesMinutes, ReadsZeroWhenTheLastCompassLetterIsNotFirstAndThereIsNoStar) {
  EXPECT_EQ(ParseDegreesMinutes("NE49 29.87"), 0.0);
  EXPECT_EQ(ParseDegreesMinutes("N49 29.87E"), 0.0);
  EXPECT_EQ(ParseDegreesMinutes("49 29.87"), 0.0);
  // With a star the letter may stand anywhere; the degrees follow the last letter.
  EXPECT_DOUBLE_EQ(ParseDegreesMinutes("*N49 30"), 49.5);
  EXPECT_DOUBLE_EQ(ParseDegreesMinutes("S*N49 30"), -49.5);
  // A text as the labels show it does not read back: its degrees hold the star.
  EXPECT_THROW(ParseDegreesMinutes("N49* 29.87"), TConversionError);
}

TEST(FormatCoordinate, GivesTheLabelTexts) {
  EXPECT_EQ(FormatCoordinate(true, 49.4978), "N49* 29.87");
  EXPECT_EQ(FormatCoordinate(false, -9.25), "W9* 15.00");
  EXPECT_EQ(FormatCoordinate(true, 49.004), "N49* .24");
  EXPECT_EQ(FormatCoordinate(true, 0.5), "N0* 30.00");
  EXPECT_EQ(FormatCoordinate(true, -0.5), "S0* 30.00");
  EXPECT_EQ(FormatCoordinate(false, 11.078), "E11* 4.68");
  EXPECT_EQ(FormatCoordinate(false, 0.0), "E0* .00");
  EXPECT_EQ(FormatCoordinate(false, -179.99999), "W179* 60.00");  // rounding stops at the minutes
  EXPECT_EQ(FormatCoordinate(true, 49 + 29.87 / 60), "N49* 29.87");
}

TEST(ParseDecimalInteger, ReadsThirtyTwoBitDecimals) {
  EXPECT_EQ(ParseDecimalInteger("11134"), 11134);
  EXPECT_EQ(ParseDecimalInteger("-5"), -5);
  EXPECT_EQ(ParseDecimalInteger("+5"), 5);
  EXPECT_EQ(ParseDecimalInteger(" 42 "), 42);
  EXPECT_EQ(ParseDecimalInteger("2147483647"), 2147483647);
  EXPECT_EQ(ParseDecimalInteger("-2147483648"), -2147483647 - 1);
  for (const char* text :
       {"", " ", "12a", "1.5", "2147483648", "-2147483649", "99999999999999999999", "$1F", "-"}) {
    EXPECT_THROW(ParseDecimalInteger(text), TConversionError) << '"' << text << '"';
  }
}

}  // namespace
}  // namespace corvandel
