#pragma once

// The simulator's data layout at the offsets of simlink/FSOffsets.h, encoded and decoded in one
// place for the console and for every simulator that serves it: the own aircraft's split 64-bit
// position, the time of day, COM1 in BCD, runway designators, headings, the weather block, the
// remove-aircraft request and the text display. The traffic entries and supplements live in
// simlink/TrafficEntry.h and simlink/TrafficSupplement.h, the state codes in simlink/TrafficState.h.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvandel {

class TFSUIPC;

namespace wire {

inline constexpr double kFeetPerMetre = 3.2808399;

// --- Own aircraft position -------------------------------------------------------------------------

// A 64-bit fixed-point value as the simulator splits it: unsigned low half, signed high half. The
// value is high + low / 2^32 for a positive high half and high - low / 2^32 otherwise.
struct TSplit64 {
  std::uint32_t Low = 0;
  std::int32_t High = 0;
  bool operator==(const TSplit64&) const = default;
};

// Degrees of latitude in units of 90 / 10001750 degree.
TSplit64 EncodeLatitude(double degrees);
// Degrees of longitude in units of 360 / 2^32 degree; 180 east is written as 180 west.
TSplit64 EncodeLongitude(double degrees);
// Metres, whole metres in the high half.
TSplit64 EncodeAltitude(double metres);

// The fixed-point value of the halves.
double DecodeFixedPoint(TSplit64 value);
double DecodeLatitude(TSplit64 value);   // degrees
double DecodeLongitude(TSplit64 value);  // degrees
// The high half as a number, unscaled and without the fraction, as the console takes it.
double DecodeAltitude(TSplit64 value);

// --- Headings ------------------------------------------------------------------------------------

// A heading in degrees as a 16-bit angle (65536 to the circle), and back.
std::uint16_t EncodeHeading(double degrees);
double DecodeHeading(std::uint16_t heading);

// --- Time of day ---------------------------------------------------------------------------------

struct TTimeOfDay {
  std::uint8_t Hour = 0;
  std::uint8_t Minute = 0;
  std::uint8_t Second = 0;
  bool operator==(const TTimeOfDay&) const = default;
};

// Seconds of the day (any whole number, taken modulo a day) as the three bytes.
TTimeOfDay EncodeTimeOfDay(int secondsOfDay);
// The time of day as a fraction of a day (hour:minute:second.000), the bytes used as read.
double DecodeTimeOfDay(TTimeOfDay time);

// --- COM1 ------------------------------------------------------------------------------------------

// COM frequency text such as "118.25" (MHz, 118.000 to 136.999, at most three decimals) as four BCD
// digits without the leading 1 (0x1825); a third decimal is dropped, as the radio's display does.
bool ParseCom1(std::string_view text, std::uint16_t& bcd);
// The frequency of four BCD digits, "118.25".
std::string FormatCom1(std::uint16_t bcd);
// "1" followed by the value as four upper-case hexadecimal digits: 0x1825 gives "11825", the form
// the console's message window compares.
std::string Com1Digits(std::uint16_t bcd);
// A frequency in MHz (118.000 to 136.999; a third decimal is dropped); nothing outside the band.
std::optional<std::uint16_t> EncodeCom1MHz(double megahertz);
// The frequency in MHz of four BCD digits.
double DecodeCom1MHz(std::uint16_t bcd);

// --- Runway designators --------------------------------------------------------------------------

// The designator codes of a traffic supplement.
enum TDesignator : std::uint8_t {
  kDesignatorNone = 0,
  kDesignatorLeft = 1,
  kDesignatorRight = 2,
  kDesignatorCenter = 3
};

// "L", "R" or "C"; "" for none and for any code that is not a designator.
std::string_view DesignatorText(std::uint8_t code);
// "L", "R", "C" or "" (none); false, and nothing changed, for any other text.
bool ParseDesignator(std::string_view text, std::uint8_t& code);
// The runway as a label names it: "25L" for 25 and 1, "7" for 7 and 0.
std::string RunwayText(std::uint8_t number, std::uint8_t designator);
// A runway end's name as the airport file writes it ("10", "07L", "25C"): its number (1 to 36) and
// designator code; false, and nothing changed, for any other text.
bool ParseRunwayName(std::string_view name, std::uint8_t& number, std::uint8_t& designator);

// --- Weather block ---------------------------------------------------------------------------------

// A station's weather in the units the console shows.
struct TStationWeather {
  double PressureHpa = 1013.0;
  double VisibilitySm = 10.0;  // statute miles
  int TemperatureC = 15;
  int WindDirectionDeg = 270;
  int WindSpeedKt = 5;
};

// The fields of a weather reply as the block holds them.
struct TWeatherReply {
  std::string Station;           // up to four characters
  std::uint16_t Pressure = 0;    // sixteenths of the displayed unit
  std::uint16_t Visibility = 0;  // hundredths of the displayed unit
  std::int16_t Temperature = 0;
  std::uint16_t WindSpeed = 0;
  std::uint16_t WindDirection = 0;  // 65536 to the circle

  // The values of a station's weather, rounded and held to their fields' ranges.
  static TWeatherReply FromWeather(std::string station, const TStationWeather& weather);
  // Writes the station and the five values into a 1024-byte block; every other byte is left as it is.
  void Encode(std::uint8_t* block) const;
  static TWeatherReply Decode(const std::uint8_t* block);

  // The displayed values: whole hundredths and sixteenths, and the direction in whole degrees
  // (truncated toward zero).
  static std::int32_t PressureValue(std::int32_t pressure) { return pressure / 16; }
  static std::int32_t VisibilityValue(std::int32_t visibility) { return visibility / 100; }
  static std::int32_t WindDirectionDeg(std::int32_t direction);
  bool operator==(const TWeatherReply&) const = default;
};

// Primes a 1024-byte block as the request for a station: the request word 0 and at most four
// characters of the code, zero-padded. Every other byte is left as it is.
void EncodeWeatherRequest(std::uint8_t* block, std::string_view station);
// The station a block names (up to its zero byte, four characters at most).
std::string WeatherStation(const std::uint8_t* block);
// Clears the station of a block: a reply that names no station, so that the console keeps its
// values.
void ClearWeatherStation(std::uint8_t* block);
// The visibility field of a block as it stands, whatever its station.
std::uint16_t WeatherVisibility(const std::uint8_t* block);

// --- Hot-key slots ------------------------------------------------------------------------------

// One hot-key slot: key code (0 = free), shift state, flags, pressed marker.
struct THotKeySlot {
  std::uint8_t KeyCode = 0;
  std::uint8_t Shift = 0;
  std::uint8_t Flags = 0;
  std::uint8_t Pressed = 0;

  // What a client writes to register a key: the key code with the client's flags.
  static THotKeySlot Registration(std::uint8_t keyCode);
  void Encode(std::uint8_t* slot) const;
  static THotKeySlot Decode(const std::uint8_t* slot);
  bool operator==(const THotKeySlot&) const = default;
};

// --- Requests a client sends -----------------------------------------------------------------------

// The simulator's remove-aircraft request: the id and the two parameter words, queued as three
// writes for one batch (the caller processes).
void QueueRemoveRequest(TFSUIPC& link, std::int32_t id);
// The parameter value both words of a remove request carry.
bool IsRemoveParameter(std::uint32_t word);

// The text display: the text with its zero byte, then the control word that shows it, queued for one
// batch. The text must hold no zero byte and fit the simulator's message area.
void QueueTextDisplay(TFSUIPC& link, std::string_view text);

}  // namespace wire
}  // namespace corvandel
