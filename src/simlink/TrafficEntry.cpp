/*
 * Reads and writes each field of a raw traffic entry at its fixed byte offset through the
 * little-endian helpers of WireBytes.h, and converts a whole entry to and from the plain
 * TTrafficEntryData values. Encode builds a fresh entry field by field; Decode reads every field
 * back.
 */
#include "simlink/TrafficEntry.h"

#include "simlink/WireBytes.h"

namespace corvandel {

using namespace wire;
using namespace fsoffset;

std::int32_t TrafficEntry::Id() const {
  // Four bytes, least significant first, taken as two's complement, so negative ids come back
  // unchanged.
  return LoadI32(&Bytes[kEntryId]);
}

void TrafficEntry::SetId(std::int32_t id) {
  StoreI32(&Bytes[kEntryId], id);
}

float TrafficEntry::Latitude() const {
  return LoadF32(&Bytes[kEntryLatitude]);
}

void TrafficEntry::SetLatitude(float degrees) {
  StoreF32(&Bytes[kEntryLatitude], degrees);
}

float TrafficEntry::Longitude() const {
  return LoadF32(&Bytes[kEntryLongitude]);
}

void TrafficEntry::SetLongitude(float degrees) {
  StoreF32(&Bytes[kEntryLongitude], degrees);
}

float TrafficEntry::Altitude() const {
  return LoadF32(&Bytes[kEntryAltitude]);
}

void TrafficEntry::SetAltitude(float feet) {
  StoreF32(&Bytes[kEntryAltitude], feet);
}

std::uint16_t TrafficEntry::Heading() const {
  return LoadU16(&Bytes[kEntryHeading]);
}

void TrafficEntry::SetHeading(std::uint16_t heading) {
  StoreU16(&Bytes[kEntryHeading], heading);
}

std::string TrafficEntry::ATCId() const {
  // Stops at the zero byte or after kEntryAtcIdSize characters, so a field filled without a zero
  // still yields its text.
  return Text(&Bytes[kEntryAtcId], kEntryAtcIdSize);
}

void TrafficEntry::SetATCId(std::string_view text) {
  // Always leaves a zero byte in the field: text of kEntryAtcIdSize characters or more loses its
  // tail.
  StoreText(&Bytes[kEntryAtcId], kEntryAtcIdSize, text);
}

std::uint8_t TrafficEntry::State() const {
  return Bytes[kEntryState];
}

void TrafficEntry::SetState(std::uint8_t state) {
  Bytes[kEntryState] = state;
}

std::uint16_t TrafficEntry::COM1() const {
  return LoadU16(&Bytes[kEntryCom1]);
}

void TrafficEntry::SetCOM1(std::uint16_t com1) {
  StoreU16(&Bytes[kEntryCom1], com1);
}

TrafficEntry TTrafficEntryData::Encode() const {
  // A new entry starts as all zero bytes, so the bytes no setter touches are zero in the result.
  TrafficEntry entry;
  entry.SetId(Id);
  entry.SetLatitude(LatitudeDeg);
  entry.SetLongitude(LongitudeDeg);
  entry.SetAltitude(AltitudeFt);
  entry.SetHeading(Heading);
  entry.SetATCId(ATCId);
  entry.SetState(State);
  entry.SetCOM1(COM1);
  return entry;
}

TTrafficEntryData TTrafficEntryData::Decode(const TrafficEntry& entry) {
  TTrafficEntryData data;
  data.Id = entry.Id();
  data.LatitudeDeg = entry.Latitude();
  data.LongitudeDeg = entry.Longitude();
  data.AltitudeFt = entry.Altitude();
  data.Heading = entry.Heading();
  data.ATCId = entry.ATCId();
  data.State = entry.State();
  data.COM1 = entry.COM1();
  return data;
}

}  // namespace corvandel
