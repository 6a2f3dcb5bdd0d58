#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Date-time values are Delphi's TDateTime: days since 1899-12-30 as a double, the time of day in
// the fraction. The texts follow fixed settings, whatever the process locale: dates
// "yyyy-mm-dd", times "hh:nn:ss", English day and month names.
namespace corvandel {

struct TDateParts {
  int Year = 1899;
  int Month = 12;
  int Day = 30;
  int Hour = 0;
  int Minute = 0;
  int Second = 0;
  int Millisecond = 0;
  int DayOfWeek = 7;  // 1 = Sunday
};

// False when the value lies outside the years 1 to 9999.
bool DecodeDateValue(double dateTime, TDateParts& parts);
// False for an invalid date or time.
bool EncodeDateValue(int year, int month, int day, double& dateTime);
bool EncodeTimeValue(int hour, int minute, int second, int millisecond, double& time);

// FormatDateTime's format language (c d dd ddd dddd ddddd dddddd m mm mmm mmmm yy yyyy h hh n nn
// s ss z zzz t tt am/pm a/p ampm / : and quoted literals). Throws EScriptError for a value
// outside the years 1 to 9999 and for a result longer than `maxLength`.
std::u32string FormatDateTimeText(std::u32string_view format, double dateTime, size_t maxLength = SIZE_MAX);
// DateTimeToStr, DateToStr, TimeToStr.
std::u32string DateTimeText(double dateTime);
std::u32string DateText(double dateTime);
std::u32string TimeText(double dateTime);
// Reads "yyyy-mm-dd", "yyyy-mm-dd hh:nn[:ss[.zzz]]" or "hh:nn[:ss[.zzz]]".
bool TryParseDateTime(std::u32string_view text, double& dateTime);

// The local time of the machine as a TDateTime.
double SystemNow();

}  // namespace corvandel
