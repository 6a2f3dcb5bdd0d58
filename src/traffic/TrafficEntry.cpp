/*
 * Reads each field of a traffic entry from its fixed offset in Bytes with little-endian loads, so
 * the values do not depend on the host's byte order. SetId writes the id back the same way.
 */
#include "traffic/TrafficEntry.h"

#include "traffic/TrafficBytes.h"

namespace corvandel {

using namespace trafficbytes;

std::int32_t TrafficEntry::Id() const {
  return LoadI32(&Bytes[fsoffset::kEntryId]);
}

void TrafficEntry::SetId(std::int32_t id) {
  // The id is stored as two's-complement bits, so Id() returns the same signed value; for example,
  // -5 is stored as FB FF FF FF.
  StoreU32(&Bytes[fsoffset::kEntryId], static_cast<std::uint32_t>(id));
}

float TrafficEntry::Latitude() const {
  return LoadF32(&Bytes[fsoffset::kEntryLatitude]);
}

float TrafficEntry::Longitude() const {
  return LoadF32(&Bytes[fsoffset::kEntryLongitude]);
}

float TrafficEntry::Altitude() const {
  return LoadF32(&Bytes[fsoffset::kEntryAltitude]);
}

std::uint16_t TrafficEntry::Heading() const {
  return LoadU16(&Bytes[fsoffset::kEntryHeading]);
}

std::string TrafficEntry::ATCId() const {
  // The text stops at the first zero byte, or after kEntryAtcIdSize characters if there is none.
  return Text(&Bytes[fsoffset::kEntryAtcId], fsoffset::kEntryAtcIdSize);
}

std::uint8_t TrafficEntry::State() const {
  // A single byte needs no byte-order handling.
  return Bytes[fsoffset::kEntryState];
}

std::uint16_t TrafficEntry::COM1() const {
  return LoadU16(&Bytes[fsoffset::kEntryCom1]);
}

}  // namespace corvandel
