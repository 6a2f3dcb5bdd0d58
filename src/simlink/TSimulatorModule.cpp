/*
 * Joins the module emulator to a simulator: Publish writes a world snapshot into the emulator's
 * space, and two hooks set in the constructor react to what clients write. AfterWrite runs after
 * each write and sees which fields it touched; AfterBatch runs after a whole request block, which
 * is when an aircraft removal is carried out. Hot-key slots are kept in a shadow copy, so a write
 * to them is compared with the slots as they were to log registrations, frees and consumed
 * presses. Each reaction logs an event and may tell the source.
 */
#include "simlink/TSimulatorModule.h"

#include "simlink/WireBytes.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace corvandel {

using namespace fsoffset;

namespace {

// The longest display text taken from the message area; longer ones are cut there.
constexpr std::size_t kDisplayTextLimit = 1024;

// Bits recording which of the removal request's three words a batch wrote whole.
constexpr unsigned kRemoveIdWord = 1;
constexpr unsigned kRemoveParam1Word = 2;
constexpr unsigned kRemoveParam2Word = 4;
constexpr unsigned kRemoveAllWords = kRemoveIdWord | kRemoveParam1Word | kRemoveParam2Word;

// Half-open ranges; the 64-bit sum keeps offset + size from wrapping. Example: a write of 4 bytes
// at 10 covers [10,14), overlapping [13,15) but not [14,16).
bool Overlaps(std::uint32_t offset, std::uint32_t size, std::uint32_t begin, std::uint32_t end) {
  return size > 0 && offset < end && begin < static_cast<std::uint64_t>(offset) + size;
}

// True only when the write contains the whole field, so a removal word counts only when written
// entirely.
bool Covers(std::uint32_t offset, std::uint32_t size, std::uint32_t begin, std::uint32_t end) {
  return offset <= begin && static_cast<std::uint64_t>(offset) + size >= end;
}

// Example: 65 gives "A", 13 gives "#13".
std::string KeyName(std::uint8_t code) {
  if (std::isalnum(code)) return std::string(1, static_cast<char>(code));
  std::string name(1, '#');
  return name += std::to_string(code);
}

// Clamped to the shadow's slot count, so a slot count out of range cannot index past it.
std::int32_t ActiveHotKeySlots(const TModuleEmulator& module) {
  return std::clamp(module.GetHotKeySlotCount(), 0, kHotKeySlotLimit);
}

}  // namespace

TSimulatorModule::TSimulatorModule(TModuleEmulator& emulator, TModuleSource& source, TSimEventLog& log)
    : Module(emulator), Source(source), Log(log) {
  // The shadow starts as the slots are now, so comparisons report only changes made after
  // construction.
  Module.Peek(kHotKeySlots, HotKeyShadow.data(), HotKeyShadow.size());
  Module.SetAfterWrite([this](std::uint32_t offset, std::uint32_t size) { AfterWrite(offset, size); });
  Module.SetAfterExecute([this](std::uint8_t*, std::size_t) { AfterBatch(); });
}

TSimulatorModule::~TSimulatorModule() {
  // The hooks capture this object, so they are cleared before it goes.
  Module.SetAfterWrite(nullptr);
  Module.SetAfterExecute(nullptr);
}

// --- Publishing --------------------------------------------------------------------------------

void TSimulatorModule::Publish(const TWorldSnapshot& snapshot) {
  PublishTraffic(snapshot.Ground, snapshot.Airborne);
  PublishOwnAircraft(snapshot.Own);
  PublishTime(snapshot.SecondsOfDay);
}

void TSimulatorModule::PublishOwnAircraft(const TOwnAircraftData& own) {
  std::uint8_t* space = Module.Space();
  // Altitude arrives in feet and is stored in metres, both in the split form and as a double.
  const double metres = own.AltitudeFt / wire::kFeetPerMetre;
  const std::pair<wire::TSplit64, std::uint32_t> halves[] = {
      {wire::EncodeLatitude(own.LatitudeDeg), kLatitude},
      {wire::EncodeLongitude(own.LongitudeDeg), kLongitude},
      {wire::EncodeAltitude(metres), kAltitude},
  };
  // Each position is stored as an unsigned low half at its offset and a signed high half right
  // after it.
  for (const auto& [split, low] : halves) {
    wire::StoreU32(space + low, split.Low);
    wire::StoreI32(space + low + kPositionHalfSize, split.High);
  }
  wire::StoreF64(space + kGpsLatitude, own.LatitudeDeg);
  wire::StoreF64(space + kGpsLongitude, own.LongitudeDeg);
  wire::StoreF64(space + kGpsAltitude, metres);
  wire::StoreText(space + kAirline, kAirlineSize, own.Airline);
  wire::StoreText(space + kFlightNumber, kFlightNumberSize, own.FlightNumber);
  wire::StoreU16(space + kOnGround, own.OnGround ? 1 : 0);
  wire::StoreU16(space + kCom1, own.Com1);
}

void TSimulatorModule::PublishTime(int secondsOfDay) {
  const wire::TTimeOfDay time = wire::EncodeTimeOfDay(secondsOfDay);
  std::uint8_t* space = Module.Space();
  space[kLocalHour] = time.Hour;
  space[kLocalMinute] = time.Minute;
  space[kLocalSecond] = time.Second;
}

void TSimulatorModule::PublishTraffic(const TTrafficTable& ground, const TTrafficTable& airborne) {
  PublishTable(ground, true);
  PublishTable(airborne, false);
}

void TSimulatorModule::PublishTable(const TTrafficTable& table, bool ground) {
  for (int i = 0; i < kTrafficTableLength; ++i) {
    const TTrafficListing& listing = table[static_cast<std::size_t>(i)];
    TrafficEntry entry;
    TrafficSupplement supplement;
    // A listing with id 0 is empty: the default entry and supplement are written over the slot, so
    // every slot is rewritten each time.
    if (listing.Entry.Id != 0) {
      entry = listing.Entry.Encode();
      supplement = listing.Supplement.Encode();
    }
    Module.Poke(ground ? GroundTrafficEntry(i) : AirborneTrafficEntry(i), entry.Bytes.data(), entry.kSize);
    Module.Poke(ground ? GroundTrafficSupplement(i) : AirborneTrafficSupplement(i), supplement.Bytes.data(),
                supplement.kSize);
  }
}

// --- Requests of the clients -------------------------------------------------------------------

void TSimulatorModule::AfterWrite(std::uint32_t offset, std::uint32_t size) {
  // Fields any written byte touches react at once; the removal words only note that they were
  // written whole.
  if (Overlaps(offset, size, kClientVersion, kClientVersion + kClientVersionSize)) LogVersionCheck();
  if (Overlaps(offset, size, kWeather + kWeatherStation, kWeather + kWeatherStation + kWeatherStationSize)) {
    AnswerWeatherRequest();
  }
  if (Covers(offset, size, kRemoveAircraftId, kRemoveAircraftId + kRemoveAircraftFieldSize))
    RemoveWords |= kRemoveIdWord;
  if (Covers(offset, size, kRemoveAircraftParam1, kRemoveAircraftParam1 + kRemoveAircraftFieldSize))
    RemoveWords |= kRemoveParam1Word;
  if (Covers(offset, size, kRemoveAircraftParam2, kRemoveAircraftParam2 + kRemoveAircraftFieldSize))
    RemoveWords |= kRemoveParam2Word;
  if (Overlaps(offset, size, kMessageControl, kMessageControl + kMessageControlSize)) ShowText();
  // Any write into the slot range, up to the slot past the last one, triggers a comparison.
  if (Overlaps(offset, size, kHotKeySlots, HotKeySlot(kHotKeySlotLimit))) CompareHotKeySlots();
}

void TSimulatorModule::AfterBatch() {
  // A removal is judged on the words written in this batch only; the bits reset after each batch.
  if (RemoveWords != 0) CarryOutRemoveRequest();
  RemoveWords = 0;
}

void TSimulatorModule::LogVersionCheck() {
  char fields[160];
  std::snprintf(fields, sizeof fields, "client=%u module=0x%08X simulator=0x%08X window=%s",
                static_cast<unsigned>(Module.GetClientVersion()), Module.GetModuleVersion(),
                Module.GetSimulatorVersionWord(), Module.GetWindowClass().c_str());
  Log.Event("version-check", fields);
}

void TSimulatorModule::AnswerWeatherRequest() {
  std::uint8_t* block = Module.Space() + kWeather;
  // The station asked is read before the reply is written over the same block.
  const std::string asked = wire::WeatherStation(block);
  std::string answered = "none";
  if (const std::optional<wire::TWeatherReply> reply = Source.WeatherRequested(asked)) {
    reply->Encode(block);
    // The station read back from the reply may differ from the one asked, which the log marks as
    // unknown.
    answered = wire::WeatherStation(block);
  } else {
    wire::ClearWeatherStation(block);
  }
  // A client repeats its request every poll: only a change of station is news.
  if (asked == LastWeatherStation) return;
  LastWeatherStation = asked;
  Log.Event("weather-request", "station=" + TSimEventLog::Escape(asked) +
                                   " reply=" + TSimEventLog::Escape(answered) +
                                   (asked == answered ? "" : " (unknown station)"));
}

void TSimulatorModule::CarryOutRemoveRequest() {
  const std::uint8_t* space = Module.Space();
  const std::int32_t id = wire::LoadI32(space + kRemoveAircraftId);
  // All three words must have been written whole within one batch.
  if (RemoveWords != kRemoveAllWords) {
    Log.Event("remove-ignored", "id=" + std::to_string(id) + " reason=not-all-three-words-in-one-batch");
    return;
  }
  const std::uint32_t param1 = wire::LoadU32(space + kRemoveAircraftParam1);
  const std::uint32_t param2 = wire::LoadU32(space + kRemoveAircraftParam2);
  if (!wire::IsRemoveParameter(param1) || !wire::IsRemoveParameter(param2)) {
    char fields[96];
    std::snprintf(fields, sizeof fields, "id=%d param1=0x%08X param2=0x%08X reason=bad-parameters",
                  static_cast<int>(id), param1, param2);
    Log.Event("remove-ignored", fields);
    return;
  }
  Source.RemoveRequested(id);
}

void TSimulatorModule::ShowText() {
  const std::uint8_t* space = Module.Space();
  const std::int16_t control = wire::LoadI16(space + kMessageControl);
  // The text read is bounded by the display limit and by the end of the space, whichever comes
  // first.
  const std::string text = wire::Text(
      space + kMessageText, std::min(kDisplayTextLimit, TModuleEmulator::kSpaceSize - kMessageText));
  Log.Event("message", "control=" + std::to_string(control) + " text=" + TSimEventLog::Escape(text));
  Source.TextShown(text, control);
}

void TSimulatorModule::CompareHotKeySlots() {
  const std::int32_t active = ActiveHotKeySlots(Module);
  for (std::int32_t i = 0; i < active; ++i) {
    std::uint8_t* shadow = HotKeyShadow.data() + i * kHotKeySlotSize;
    const wire::THotKeySlot before = wire::THotKeySlot::Decode(shadow);
    const wire::THotKeySlot now = wire::THotKeySlot::Decode(Module.Space() + HotKeySlot(i));
    const std::string slot = "slot=" + std::to_string(i);
    // A key code going from 0 to set is a registration, from set to 0 a freeing, and a pressed
    // flag dropping while the key stays is a consumed press; other changes log nothing.
    if (before.KeyCode == 0 && now.KeyCode != 0) {
      Log.Event("hotkey-registered",
                slot + " code=" + std::to_string(now.KeyCode) + " key=" + KeyName(now.KeyCode));
    } else if (before.KeyCode != 0 && now.KeyCode == 0) {
      Log.Event("hotkey-freed", slot + " code=" + std::to_string(before.KeyCode));
    } else if (now.KeyCode != 0 && before.Pressed != 0 && now.Pressed == 0) {
      Log.Event("hotkey-consumed",
                slot + " code=" + std::to_string(now.KeyCode) + " key=" + KeyName(now.KeyCode));
    }
    // The shadow takes the slot as it is now, so each change is reported once.
    now.Encode(shadow);
  }
}

bool TSimulatorModule::PressKey(std::uint8_t keyCode) {
  const std::string fields = "key=" + KeyName(keyCode) + " code=" + std::to_string(keyCode);
  if (!Module.PressHotKey(keyCode)) {
    Log.Event("key-ignored", fields + " reason=not-registered");
    return false;
  }
  const std::int32_t active = ActiveHotKeySlots(Module);
  std::int32_t slot = 0;
  // Finds the slot holding the key; when no active slot has it, slot ends equal to the active
  // count and that is logged.
  while (slot < active && Module.HotKeySlotKey(slot) != keyCode)
    ++slot;
  // The shadow takes the slots as the press left them, so a client clearing the pressed flag later
  // is compared against the pressed state and logged as consumed.
  Module.Peek(kHotKeySlots, HotKeyShadow.data(), HotKeyShadow.size());
  Log.Event("key-pressed", fields + " slot=" + std::to_string(slot));
  return true;
}

}  // namespace corvandel
