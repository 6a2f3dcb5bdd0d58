#pragma once

// Every simulator offset the program reads or writes through the link, with its size and the
// layout of the tables and blocks found there. Values are little-endian. Code elsewhere names these
// constants instead of writing offsets.

#include <cstdint>

namespace corvandel::fsoffset {

// --- Opening the link --------------------------------------------------------------------------

// Module version, unsigned; at least fsuipc::kMinimumModuleVersion.
inline constexpr std::uint32_t kModuleVersion = 0x3304;
inline constexpr std::uint32_t kModuleVersionSize = 4;
// Simulator version word: high word 0xFADE, low word the simulator's version number.
inline constexpr std::uint32_t kSimulatorVersion = 0x3308;
inline constexpr std::uint32_t kSimulatorVersionSize = 4;
// The client's library version, written once on open (it shares its bytes with the signature
// half of the simulator version word, which the module keeps answering).
inline constexpr std::uint32_t kClientVersion = 0x330A;
inline constexpr std::uint32_t kClientVersionSize = 2;

// --- Hot keys ----------------------------------------------------------------------------------

// Number of hot-key slots the module offers (signed 32-bit as reported).
inline constexpr std::uint32_t kHotKeySlotCount = 0x320C;
inline constexpr std::uint32_t kHotKeySlotCountSize = 4;
// Slot i lives at kHotKeySlots + 4 * i: key code, shift state, flags, pressed marker.
inline constexpr std::uint32_t kHotKeySlots = 0x3210;
inline constexpr std::uint32_t kHotKeySlotSize = 4;
// Slots the client ever touches: the next one would overlap the message display control.
inline constexpr std::int32_t kHotKeySlotLimit = 58;
inline constexpr std::uint32_t kHotKeyCodeByte = 0;
inline constexpr std::uint32_t kHotKeyShiftByte = 1;
inline constexpr std::uint32_t kHotKeyFlagsByte = 2;
inline constexpr std::uint32_t kHotKeyPressedByte = 3;
inline constexpr std::uint8_t kHotKeyFlagsClient = 2;  // flags the client registers its keys with
// One byte, 0 while no hot key has been pressed. The client only reads it.
inline constexpr std::uint32_t kHotKeyPressedAny = 0x32FE;
inline constexpr std::uint32_t kHotKeyPressedAnySize = 1;

constexpr std::uint32_t HotKeySlot(std::int32_t index) {
  return kHotKeySlots + kHotKeySlotSize * static_cast<std::uint32_t>(index);
}

// --- Own aircraft ------------------------------------------------------------------------------

// 64-bit position encodings: low half unsigned, signed high half 4 bytes further on.
inline constexpr std::uint32_t kLatitude = 0x0560;
inline constexpr std::uint32_t kLatitudeHigh = 0x0564;
inline constexpr std::uint32_t kLongitude = 0x0568;
inline constexpr std::uint32_t kLongitudeHigh = 0x056C;
inline constexpr std::uint32_t kAltitude = 0x0570;
inline constexpr std::uint32_t kAltitudeHigh = 0x0574;
inline constexpr std::uint32_t kPositionHalfSize = 4;
// Doubles: latitude and longitude in degrees, altitude in metres; 0.0 means "not available".
inline constexpr std::uint32_t kGpsLatitude = 0x6010;
inline constexpr std::uint32_t kGpsLongitude = 0x6018;
inline constexpr std::uint32_t kGpsAltitude = 0x6020;
inline constexpr std::uint32_t kGpsValueSize = 8;
// Zero-terminated texts.
inline constexpr std::uint32_t kFlightNumber = 0x3130;
inline constexpr std::uint32_t kFlightNumberSize = 12;
inline constexpr std::uint32_t kAirline = 0x3148;
inline constexpr std::uint32_t kAirlineSize = 24;
// Local time, one byte each.
inline constexpr std::uint32_t kLocalHour = 0x0238;
inline constexpr std::uint32_t kLocalMinute = 0x0239;
inline constexpr std::uint32_t kLocalSecond = 0x023A;
inline constexpr std::uint32_t kLocalTimeFieldSize = 1;
// 16-bit flag, non-zero on the ground.
inline constexpr std::uint32_t kOnGround = 0x0366;
inline constexpr std::uint32_t kOnGroundSize = 2;
// COM1 frequency as four BCD digits (0x1825 = 118.25).
inline constexpr std::uint32_t kCom1 = 0x034E;
inline constexpr std::uint32_t kCom1Size = 2;

// --- AI traffic tables -------------------------------------------------------------------------

inline constexpr std::int32_t kTrafficTableLength = 96;  // entries per table
inline constexpr std::uint32_t kGroundTrafficEntries = 0xE080;
inline constexpr std::uint32_t kAirborneTrafficEntries = 0xF080;
inline constexpr std::uint32_t kTrafficEntrySize = 40;
inline constexpr std::uint32_t kGroundTrafficSupplements = 0xD040;
inline constexpr std::uint32_t kAirborneTrafficSupplements = 0xD840;
inline constexpr std::uint32_t kTrafficSupplementSize = 20;

constexpr std::uint32_t GroundTrafficEntry(std::int32_t i) {
  return kGroundTrafficEntries + kTrafficEntrySize * static_cast<std::uint32_t>(i);
}
constexpr std::uint32_t AirborneTrafficEntry(std::int32_t i) {
  return kAirborneTrafficEntries + kTrafficEntrySize * static_cast<std::uint32_t>(i);
}
constexpr std::uint32_t GroundTrafficSupplement(std::int32_t i) {
  return kGroundTrafficSupplements + kTrafficSupplementSize * static_cast<std::uint32_t>(i);
}
constexpr std::uint32_t AirborneTrafficSupplement(std::int32_t i) {
  return kAirborneTrafficSupplements + kTrafficSupplementSize * static_cast<std::uint32_t>(i);
}

// Fields of a 40-byte traffic entry (byte positions inside the entry).
inline constexpr std::uint32_t kEntryId = 0;         // signed 32-bit, 0 = empty slot
inline constexpr std::uint32_t kEntryLatitude = 4;   // float, degrees
inline constexpr std::uint32_t kEntryLongitude = 8;  // float, degrees
inline constexpr std::uint32_t kEntryAltitude = 12;  // float, feet
inline constexpr std::uint32_t kEntryHeading = 16;   // unsigned 16-bit
inline constexpr std::uint32_t kEntryAtcId = 22;     // zero-terminated text
inline constexpr std::uint32_t kEntryAtcIdSize = 15;
inline constexpr std::uint32_t kEntryState = 37;  // unsigned 8-bit state code
inline constexpr std::uint32_t kEntryCom1 = 38;   // unsigned 16-bit

// Fields of a 20-byte traffic supplement.
inline constexpr std::uint32_t kSupplementDeparture = 8;     // text, first four characters used
inline constexpr std::uint32_t kSupplementDestination = 12;  // text, first four characters used
inline constexpr std::uint32_t kSupplementAirportCodeSize = 4;
inline constexpr std::uint32_t kSupplementRunwayNumber = 16;      // unsigned 8-bit, 0 = none
inline constexpr std::uint32_t kSupplementRunwayDesignator = 17;  // 0 none, 1 L, 2 R, 3 C

// --- Weather -----------------------------------------------------------------------------------

// Written as a request for a station, read back as the reply.
inline constexpr std::uint32_t kWeather = 0xCC00;
inline constexpr std::uint32_t kWeatherSize = 1024;
// Fields (byte positions inside the block).
inline constexpr std::uint32_t kWeatherRequestWord = 4;  // unsigned 32-bit, 0 in a new request
inline constexpr std::uint32_t kWeatherStation = 8;      // four characters, ICAO code
inline constexpr std::uint32_t kWeatherStationSize = 4;
inline constexpr std::uint32_t kWeatherPressure = 40;        // unsigned 16-bit, sixteenths
inline constexpr std::uint32_t kWeatherVisibility = 48;      // unsigned 16-bit, hundredths
inline constexpr std::uint32_t kWeatherTemperature = 58;     // signed 16-bit
inline constexpr std::uint32_t kWeatherWindSpeed = 254;      // unsigned 16-bit
inline constexpr std::uint32_t kWeatherWindDirection = 258;  // unsigned 16-bit, 65536 to the circle

// --- Removing an AI aircraft -------------------------------------------------------------------

// Three 4-byte writes in one batch: the aircraft's (signed) id, then the two parameter words.
inline constexpr std::uint32_t kRemoveAircraftId = 0x2900;
inline constexpr std::uint32_t kRemoveAircraftParam1 = 0x2904;
inline constexpr std::uint32_t kRemoveAircraftParam2 = 0x2908;
inline constexpr std::uint32_t kRemoveAircraftFieldSize = 4;
inline constexpr std::uint32_t kRemoveAircraftParamValue = 0x0000FFFF;

// --- On-screen text ----------------------------------------------------------------------------

// Zero-terminated message text (length + 1 bytes), then the 16-bit display control.
inline constexpr std::uint32_t kMessageText = 0x3380;
inline constexpr std::uint32_t kMessageControl = 0x32FA;
inline constexpr std::uint32_t kMessageControlSize = 2;
inline constexpr std::uint16_t kMessageControlShow = 10;

static_assert(HotKeySlot(kHotKeySlotLimit - 1) == 0x32F4);
static_assert(HotKeySlot(kHotKeySlotLimit) + kHotKeySlotSize > kMessageControl,
              "one more slot would overlap the message display control");
static_assert(HotKeySlot(kHotKeySlotLimit - 1) + kHotKeySlotSize <= kMessageControl);

}  // namespace corvandel::fsoffset
