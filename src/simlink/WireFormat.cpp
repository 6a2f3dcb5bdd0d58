/*
 * Converts between the values the program works with and the encodings in the module's bytes:
 * 64-bit fixed-point positions split into a signed whole half and an unsigned fraction, 16-bit
 * headings, hour-minute-second times, BCD COM1 frequencies, runway names, the weather block and
 * hot-key slots. It also queues the writes a client sends to remove an aircraft or show a text.
 * Encoders clamp or normalise bad input instead of failing, except EncodeCom1MHz, which gives no
 * value. Parsers return false and leave their outputs untouched.
 */
#include "simlink/WireFormat.h"

#include "simlink/FSOffsets.h"
#include "simlink/TFSUIPC.h"
#include "simlink/WireBytes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace corvandel::wire {

using namespace fsoffset;

namespace {

constexpr double kTwoTo32 = 4294967296.0;
constexpr double kLatitudeUnitsPerDegree = 10001750.0 / 90.0;
// 360 degrees span 2^32 units, so -180 becomes -2^31, which still fits the signed whole half.
constexpr double kLongitudeUnitsPerDegree = kTwoTo32 / 360.0;
// 90 degrees become 16384 units.
constexpr double kHeadingUnitsPerDegree = 65536.0 / 360.0;
constexpr double kSecondsPerDay = 86400.0;
// The console's wind direction factor, 360 / 65536 as 1 / 182.04.
constexpr double kDegreesPerWindUnit = 0.0054932981762250;
constexpr int kLowestCom1MHz = 118;
constexpr int kHighestCom1MHz = 136;

TSplit64 Split(double value) {
  TSplit64 split;
  // NaN gives a default split.
  if (std::isnan(value)) return split;
  const double whole = std::trunc(value);
  // The clamp keeps the conversion defined for values beyond the int32 range.
  split.High = static_cast<std::int32_t>(std::clamp(whole, -2147483648.0, 2147483647.0));
  // The reader subtracts the fraction whenever the high half is not positive, so a value between 0
  // and 1 keeps no fraction rather than turning negative.
  if (split.High == 0 && value > 0.0) return split;
  // The fraction is kept in 2^32 units and capped one below 2^32 so that rounding cannot overflow
  // Low. For example, 2.5 gives High 2 and Low 2^31; -2.5 gives High -2 and Low 2^31, which
  // DecodeFixedPoint reads back as -2 - 0.5.
  const double fraction = std::min(std::round(std::abs(value - whole) * kTwoTo32), kTwoTo32 - 1.0);
  split.Low = static_cast<std::uint32_t>(fraction);
  return split;
}

std::uint16_t Clamp16(double value) {
  if (std::isnan(value)) return 0;
  // Rounds, then clamps to 0..65535: -3 gives 0 and 70000 gives 65535.
  return static_cast<std::uint16_t>(std::clamp(std::round(value), 0.0, 65535.0));
}

std::uint16_t BcdDigits(int d1, int d2, int d3, int d4) {
  // Packs the digits as nibbles with d1 highest: (1, 8, 2, 5) gives 0x1825. Values above 9 are not
  // checked here.
  return static_cast<std::uint16_t>(d1 << 12 | d2 << 8 | d3 << 4 | d4);
}

}  // namespace

// --- Own aircraft position -------------------------------------------------------------------------

TSplit64 EncodeLatitude(double degrees) {
  return Split(degrees * kLatitudeUnitsPerDegree);
}

TSplit64 EncodeLongitude(double degrees) {
  // Brings any longitude into [-180, 180): 190 becomes -170, -190 becomes 170 and 180 becomes
  // -180, so the scaled value stays within the whole half's range.
  double normal = std::fmod(degrees + 180.0, 360.0);
  if (normal < 0.0) normal += 360.0;
  return Split((normal - 180.0) * kLongitudeUnitsPerDegree);
}

TSplit64 EncodeAltitude(double metres) {
  // Metres pass through unscaled; DecodeAltitude keeps only the whole half.
  return Split(metres);
}

double DecodeFixedPoint(TSplit64 value) {
  const double fraction = value.Low / kTwoTo32;
  // The sign of High decides whether the fraction is added or subtracted. High 0 counts as
  // negative, which is why Split drops the fraction of values between 0 and 1.
  return value.High > 0 ? value.High + fraction : value.High - fraction;
}

double DecodeLatitude(TSplit64 value) {
  return DecodeFixedPoint(value) * 90.0 / 10001750.0;
}

double DecodeLongitude(TSplit64 value) {
  return DecodeFixedPoint(value) * 360.0 / kTwoTo32;
}

double DecodeAltitude(TSplit64 value) {
  return value.High;
}

// --- Headings ------------------------------------------------------------------------------------

std::uint16_t EncodeHeading(double degrees) {
  if (!std::isfinite(degrees)) return 0;
  double normal = std::fmod(degrees, 360.0);
  if (normal < 0.0) normal += 360.0;
  // The mask turns a value that rounds up to 65536 into 0: 359.999 gives 0, and -90 becomes 270,
  // which gives 49152.
  return static_cast<std::uint16_t>(std::lround(normal * kHeadingUnitsPerDegree) & 0xFFFF);
}

double DecodeHeading(std::uint16_t heading) {
  // 16384 gives 90.0.
  return heading / kHeadingUnitsPerDegree;
}

// --- Time of day ---------------------------------------------------------------------------------

TTimeOfDay EncodeTimeOfDay(int secondsOfDay) {
  // The double modulo also folds negative input: -1 gives 86399, which is 23:59:59, and 90000
  // gives 01:00:00.
  const int seconds = ((secondsOfDay % 86400) + 86400) % 86400;
  return {static_cast<std::uint8_t>(seconds / 3600), static_cast<std::uint8_t>(seconds / 60 % 60),
          static_cast<std::uint8_t>(seconds % 60)};
}

double DecodeTimeOfDay(TTimeOfDay time) {
  // Returns the fraction of the day: 12:00:00 gives 0.5.
  return (time.Hour * 3600.0 + time.Minute * 60.0 + time.Second) / kSecondsPerDay;
}

// --- COM1 ------------------------------------------------------------------------------------------

bool ParseCom1(std::string_view text, std::uint16_t& bcd) {
  // Three digits of MHz, optionally a point and one to three digits of kHz.
  if (text.size() < 3 || text.size() > 7) return false;
  // Slots 0 to 2 hold the MHz digits, 3 and 4 the first two kHz digits. A third kHz digit is
  // checked but not stored.
  int digits[5] = {0, 0, 0, 0, 0};
  for (std::size_t i = 0; i < 3; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    digits[i] = text[i] - '0';
  }
  if (text.size() > 3) {
    // "118." is rejected; "118" alone keeps kHz digits of zero.
    if (text[3] != '.' || text.size() == 4) return false;
    for (std::size_t i = 4; i < text.size(); ++i) {
      if (text[i] < '0' || text[i] > '9') return false;
      if (i < 6) digits[i - 1] = text[i] - '0';
    }
  }
  const int megahertz = digits[0] * 100 + digits[1] * 10 + digits[2];
  if (megahertz < kLowestCom1MHz || megahertz > kHighestCom1MHz) return false;
  // The leading "1" of the MHz is not stored: "118.25" gives 0x1825.
  bcd = BcdDigits(digits[1], digits[2], digits[3], digits[4]);
  return true;
}

std::string FormatCom1(std::uint16_t bcd) {
  std::string text = "1";
  // The "% 10" keeps each character a digit even for nibbles A to F.
  text += static_cast<char>('0' + ((bcd >> 12) & 0xF) % 10);
  text += static_cast<char>('0' + ((bcd >> 8) & 0xF) % 10);
  text += '.';
  text += static_cast<char>('0' + ((bcd >> 4) & 0xF) % 10);
  text += static_cast<char>('0' + (bcd & 0xF) % 10);
  return text;
}

std::string Com1Digits(std::uint16_t bcd) {
  char digits[8];
  // Prints the nibbles unchanged, with no point: 0x1825 gives "11825".
  std::snprintf(digits, sizeof digits, "%04X", static_cast<unsigned>(bcd));
  return std::string("1") + digits;
}

std::optional<std::uint16_t> EncodeCom1MHz(double megahertz) {
  if (!std::isfinite(megahertz)) return std::nullopt;
  // Whole kilohertz first, so that 118.25 stays 118.25 whatever its binary rounding.
  const double kilohertz = std::round(megahertz * 1000.0);
  // The range in kHz is 118000 up to but not including 137000, so 136.999 passes and 137.0 does
  // not.
  if (kilohertz < kLowestCom1MHz * 1000.0 || kilohertz >= (kHighestCom1MHz + 1) * 1000.0) return std::nullopt;
  // The integer division drops the third kHz digit: 136.975 gives 136975, then 3697, then 0x3697.
  const int tens = static_cast<int>(kilohertz) / 10 % 10000;  // 11825 -> 1825
  return BcdDigits(tens / 1000, tens / 100 % 10, tens / 10 % 10, tens % 10);
}

double DecodeCom1MHz(std::uint16_t bcd) {
  const int hundredths = ((bcd >> 12) & 0xF) % 10 * 1000 + ((bcd >> 8) & 0xF) % 10 * 100 +
                         ((bcd >> 4) & 0xF) % 10 * 10 + (bcd & 0xF) % 10;
  // 0x1825 gives 1825 hundredths, and adding 100 gives 118.25.
  return 100.0 + hundredths / 100.0;
}

// --- Runway designators --------------------------------------------------------------------------

std::string_view DesignatorText(std::uint8_t code) {
  switch (code) {
    case kDesignatorLeft:
      return "L";
    case kDesignatorRight:
      return "R";
    case kDesignatorCenter:
      return "C";
    default:
      // Covers kDesignatorNone as well as unknown codes.
      return "";
  }
}

bool ParseDesignator(std::string_view text, std::uint8_t& code) {
  // An empty text matches kDesignatorNone; lower case such as "l" matches nothing.
  for (const std::uint8_t candidate :
       {kDesignatorNone, kDesignatorLeft, kDesignatorRight, kDesignatorCenter}) {
    if (text == DesignatorText(candidate)) {
      code = candidate;
      return true;
    }
  }
  return false;
}

std::string RunwayText(std::uint8_t number, std::uint8_t designator) {
  // No leading zero is added: (9, Left) gives "9L".
  return std::to_string(number) + std::string(DesignatorText(designator));
}

bool ParseRunwayName(std::string_view name, std::uint8_t& number, std::uint8_t& designator) {
  std::size_t digits = 0;
  int value = 0;
  // At most two digits are read: "09L" gives 9 and "L", while "123" leaves "3", which fails as a
  // designator.
  while (digits < name.size() && digits < 2 && name[digits] >= '0' && name[digits] <= '9') {
    value = value * 10 + (name[digits] - '0');
    ++digits;
  }
  // Only 1 to 36 pass, so "00" and "37" are refused.
  if (digits == 0 || value < 1 || value > 36) return false;
  std::uint8_t code = kDesignatorNone;
  if (!ParseDesignator(name.substr(digits), code)) return false;
  number = static_cast<std::uint8_t>(value);
  designator = code;
  return true;
}

// --- Weather block ---------------------------------------------------------------------------------

TWeatherReply TWeatherReply::FromWeather(std::string station, const TStationWeather& weather) {
  TWeatherReply reply;
  reply.Station = std::move(station);
  // hPa are stored times 16 (1013.25 gives 16212) and visibility times 100 (10 gives 1000).
  reply.Pressure = Clamp16(weather.PressureHpa * 16.0);
  reply.Visibility = Clamp16(weather.VisibilitySm * 100.0);
  reply.Temperature = static_cast<std::int16_t>(std::clamp(weather.TemperatureC, -32768, 32767));
  reply.WindSpeed = Clamp16(weather.WindSpeedKt);
  // Wind direction uses the heading encoding, 65536 to the circle.
  reply.WindDirection = EncodeHeading(weather.WindDirectionDeg);
  return reply;
}

void TWeatherReply::Encode(std::uint8_t* block) const {
  StoreCode(block + kWeatherStation, kWeatherStationSize, Station);
  StoreU16(block + kWeatherPressure, Pressure);
  StoreU16(block + kWeatherVisibility, Visibility);
  StoreI16(block + kWeatherTemperature, Temperature);
  StoreU16(block + kWeatherWindSpeed, WindSpeed);
  StoreU16(block + kWeatherWindDirection, WindDirection);
}

TWeatherReply TWeatherReply::Decode(const std::uint8_t* block) {
  TWeatherReply reply;
  // The fields come back as raw stored units, not converted back to hPa or miles.
  reply.Station = WeatherStation(block);
  reply.Pressure = LoadU16(block + kWeatherPressure);
  reply.Visibility = WeatherVisibility(block);
  reply.Temperature = LoadI16(block + kWeatherTemperature);
  reply.WindSpeed = LoadU16(block + kWeatherWindSpeed);
  reply.WindDirection = LoadU16(block + kWeatherWindDirection);
  return reply;
}

std::int32_t TWeatherReply::WindDirectionDeg(std::int32_t direction) {
  // Truncates: 16384 gives 90.002, then 90.
  return static_cast<std::int32_t>(std::trunc(direction * kDegreesPerWindUnit));
}

void EncodeWeatherRequest(std::uint8_t* block, std::string_view station) {
  // The request word is zeroed before the station code is written.
  StoreU32(block + kWeatherRequestWord, 0);
  StoreCode(block + kWeatherStation, kWeatherStationSize, station);
}

std::string WeatherStation(const std::uint8_t* block) {
  return Text(block + kWeatherStation, kWeatherStationSize);
}

void ClearWeatherStation(std::uint8_t* block) {
  // An empty text makes StoreCode zero the whole field.
  StoreCode(block + kWeatherStation, kWeatherStationSize, {});
}

std::uint16_t WeatherVisibility(const std::uint8_t* block) {
  return LoadU16(block + kWeatherVisibility);
}

// --- Hot-key slots ------------------------------------------------------------------------------

THotKeySlot THotKeySlot::Registration(std::uint8_t keyCode) {
  // Only the key code and the client flags are set. The brace order is the one Decode uses.
  return {keyCode, 0, kHotKeyFlagsClient, 0};
}

void THotKeySlot::Encode(std::uint8_t* slot) const {
  // Only these four bytes of the slot are written.
  slot[kHotKeyCodeByte] = KeyCode;
  slot[kHotKeyShiftByte] = Shift;
  slot[kHotKeyFlagsByte] = Flags;
  slot[kHotKeyPressedByte] = Pressed;
}

THotKeySlot THotKeySlot::Decode(const std::uint8_t* slot) {
  return {slot[kHotKeyCodeByte], slot[kHotKeyShiftByte], slot[kHotKeyFlagsByte], slot[kHotKeyPressedByte]};
}

// --- Requests a client sends -----------------------------------------------------------------------

void QueueRemoveRequest(TFSUIPC& link, std::int32_t id) {
  std::uint8_t idWord[kRemoveAircraftFieldSize];
  std::uint8_t parameter[kRemoveAircraftFieldSize];
  StoreI32(idWord, id);
  StoreU32(parameter, kRemoveAircraftParamValue);
  // Three writes are queued: the id, then the same parameter word into both parameter fields;
  // IsRemoveParameter recognises that word.
  link.Write(kRemoveAircraftId, kRemoveAircraftFieldSize, idWord);
  link.Write(kRemoveAircraftParam1, kRemoveAircraftFieldSize, parameter);
  link.Write(kRemoveAircraftParam2, kRemoveAircraftFieldSize, parameter);
}

bool IsRemoveParameter(std::uint32_t word) {
  return word == kRemoveAircraftParamValue;
}

void QueueTextDisplay(TFSUIPC& link, std::string_view text) {
  // The copy supplies a terminating zero through c_str, and the length written counts it: "HELLO"
  // writes 6 bytes.
  const std::string withZero(text);
  std::uint8_t show[kMessageControlSize];
  StoreU16(show, kMessageControlShow);
  link.Write(kMessageText, static_cast<std::uint32_t>(withZero.size() + 1), withZero.c_str());
  // Queued after the text.
  link.Write(kMessageControl, kMessageControlSize, show);
}

}  // namespace corvandel::wire
