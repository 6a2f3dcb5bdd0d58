#include "corvandel-sim/TSimulator.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "corvandel-sim/SimEncoding.h"

namespace corvandel {

using namespace simencoding;

namespace {

// The longest message text taken from the message area; longer ones are cut there.
constexpr std::size_t kMessageTextLimit = 1024;
// A different seed for the weather, so that traffic and weather do not share one sequence.
constexpr std::uint64_t kWeatherSeedSalt = 0x5EA7E7;

constexpr unsigned kRemoveIdWord = 1;
constexpr unsigned kRemoveParam1Word = 2;
constexpr unsigned kRemoveParam2Word = 4;
constexpr unsigned kRemoveAllWords = kRemoveIdWord | kRemoveParam1Word | kRemoveParam2Word;

bool Overlaps(std::uint32_t offset, std::uint32_t size, std::uint32_t begin, std::uint32_t end) {
  return size > 0 && offset < end && begin < static_cast<std::uint64_t>(offset) + size;
}

bool Covers(std::uint32_t offset, std::uint32_t size, std::uint32_t begin, std::uint32_t end) {
  return offset <= begin && static_cast<std::uint64_t>(offset) + size >= end;
}

template <typename T>
void Store(std::uint8_t* at, std::uint32_t field, T value) {
  std::memcpy(at + field, &value, sizeof value);
}

// Copies a text into a fixed field of `size` bytes, keeping room for its terminating zero.
void StoreText(std::uint8_t* at, std::uint32_t field, std::uint32_t size, std::string_view text) {
  std::memset(at + field, 0, size);
  std::memcpy(at + field, text.data(), std::min<std::size_t>(text.size(), size - 1));
}

std::string KeyName(std::uint8_t code) {
  if (std::isalnum(code)) return std::string(1, static_cast<char>(code));
  std::string name(1, '#');
  return name += std::to_string(code);
}

std::string Fixed(double value, int decimals) {
  char text[48];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

}  // namespace

TSimulator::TSimulator(TModuleEmulator& emulator, const TSimWorld& world, const TSimAirport& busy,
                       const TSimSettings& settings, TSimEventLog& log)
    : Emulator(emulator),
      World(world),
      Busy(busy),
      Log(log),
      WeatherRandom(settings.Seed ^ kWeatherSeedSalt),
      Traffic(world, busy, settings.Seed),
      WarmUpSeconds(settings.WarmUpSeconds),
      Clock(((settings.StartSecondsOfDay % 86400) + 86400) % 86400) {
  Traffic.SetTargetCount(settings.AircraftCount);
  Stations.Generate(World, WeatherRandom);
  Stations.SetFallbackStation(Busy.ICAO);
  if (Stations.Find(Busy.ICAO) == nullptr) Stations.Set(Busy.ICAO, TSimStationWeather{});
  Own.Position = Busy.Position;
  Log.SetClock(Clock);
  Emulator.SetAfterWrite([this](std::uint32_t offset, std::uint32_t size) { AfterWrite(offset, size); });
  Emulator.SetAfterExecute([this](std::uint8_t*, std::size_t) { AfterBatch(); });
}

TSimulator::~TSimulator() {
  Emulator.SetAfterWrite(nullptr);
  Emulator.SetAfterExecute(nullptr);
}

void TSimulator::Start() {
  Traffic.SetWind(Stations.Find(Busy.ICAO)->WindDirectionDeg, Stations.Find(Busy.ICAO)->WindSpeedKt);
  Traffic.Populate(WarmUpSeconds);
  PublishTables();
  PublishOwnAircraft();
  PublishClock();
  Emulator.Peek(fsoffset::kHotKeySlots, HotKeyShadow.data(), HotKeyShadow.size());
}

void TSimulator::Tick() {
  if (Paused) return;
  Traffic.Step();
  Clock = (Clock + 1) % 86400;
  Log.SetClock(Clock);
  PublishTables();
  PublishClock();
}

// --- Publishing --------------------------------------------------------------------------------

void TSimulator::PublishTables() {
  for (const bool ground : {true, false}) {
    for (int i = 0; i < fsoffset::kTrafficTableLength; ++i) {
      std::uint8_t entry[fsoffset::kTrafficEntrySize] = {};
      std::uint8_t supplement[fsoffset::kTrafficSupplementSize] = {};
      if (const TSimAircraft* aircraft = Traffic.InSlot(ground, i)) {
        Store<std::int32_t>(entry, fsoffset::kEntryId, aircraft->Id);
        Store<float>(entry, fsoffset::kEntryLatitude, static_cast<float>(aircraft->Position.LatitudeDeg));
        Store<float>(entry, fsoffset::kEntryLongitude, static_cast<float>(aircraft->Position.LongitudeDeg));
        Store<float>(entry, fsoffset::kEntryAltitude, static_cast<float>(aircraft->AltitudeFt));
        Store<std::uint16_t>(entry, fsoffset::kEntryHeading, EncodeHeading(aircraft->HeadingDeg));
        StoreText(entry, fsoffset::kEntryAtcId, fsoffset::kEntryAtcIdSize, aircraft->AtcId);
        entry[fsoffset::kEntryState] = aircraft->State;
        Store<std::uint16_t>(entry, fsoffset::kEntryCom1, aircraft->Com1);
        // Codes fill their four bytes; a shorter one ends with a zero byte.
        std::memcpy(supplement + fsoffset::kSupplementDeparture, aircraft->Departure.data(),
                    std::min<std::size_t>(aircraft->Departure.size(), fsoffset::kSupplementAirportCodeSize));
        std::memcpy(
            supplement + fsoffset::kSupplementDestination, aircraft->Destination.data(),
            std::min<std::size_t>(aircraft->Destination.size(), fsoffset::kSupplementAirportCodeSize));
        supplement[fsoffset::kSupplementRunwayNumber] = aircraft->RunwayNumber;
        supplement[fsoffset::kSupplementRunwayDesignator] = aircraft->RunwayDesignator;
      }
      Emulator.Poke(ground ? fsoffset::GroundTrafficEntry(i) : fsoffset::AirborneTrafficEntry(i), entry,
                    sizeof entry);
      Emulator.Poke(ground ? fsoffset::GroundTrafficSupplement(i) : fsoffset::AirborneTrafficSupplement(i),
                    supplement, sizeof supplement);
    }
  }
}

void TSimulator::PublishOwnAircraft() {
  const TSplit64 latitude = EncodeLatitude(Own.Position.LatitudeDeg);
  const TSplit64 longitude = EncodeLongitude(Own.Position.LongitudeDeg);
  const double metres = Own.AltitudeFt / simgeo::kFeetPerMetre;
  const TSplit64 altitude = EncodeAltitude(metres);
  Emulator.Set<std::uint32_t>(fsoffset::kLatitude, latitude.Low);
  Emulator.Set<std::int32_t>(fsoffset::kLatitudeHigh, latitude.High);
  Emulator.Set<std::uint32_t>(fsoffset::kLongitude, longitude.Low);
  Emulator.Set<std::int32_t>(fsoffset::kLongitudeHigh, longitude.High);
  Emulator.Set<std::uint32_t>(fsoffset::kAltitude, altitude.Low);
  Emulator.Set<std::int32_t>(fsoffset::kAltitudeHigh, altitude.High);
  Emulator.Set<double>(fsoffset::kGpsLatitude, Own.Position.LatitudeDeg);
  Emulator.Set<double>(fsoffset::kGpsLongitude, Own.Position.LongitudeDeg);
  Emulator.Set<double>(fsoffset::kGpsAltitude, metres);
  std::uint8_t airline[fsoffset::kAirlineSize];
  StoreText(airline, 0, sizeof airline, Own.Airline);
  Emulator.Poke(fsoffset::kAirline, airline, sizeof airline);
  std::uint8_t flight[fsoffset::kFlightNumberSize];
  StoreText(flight, 0, sizeof flight, Own.FlightNumber);
  Emulator.Poke(fsoffset::kFlightNumber, flight, sizeof flight);
  Emulator.Set<std::uint16_t>(fsoffset::kOnGround, Own.OnGround ? 1 : 0);
  Emulator.Set<std::uint16_t>(fsoffset::kCom1, Own.Com1);
}

void TSimulator::PublishClock() {
  Emulator.Set<std::uint8_t>(fsoffset::kLocalHour, static_cast<std::uint8_t>(Clock / 3600));
  Emulator.Set<std::uint8_t>(fsoffset::kLocalMinute, static_cast<std::uint8_t>(Clock / 60 % 60));
  Emulator.Set<std::uint8_t>(fsoffset::kLocalSecond, static_cast<std::uint8_t>(Clock % 60));
}

// --- Requests of the clients -------------------------------------------------------------------

void TSimulator::AfterWrite(std::uint32_t offset, std::uint32_t size) {
  using namespace fsoffset;
  if (Overlaps(offset, size, kClientVersion, kClientVersion + kClientVersionSize)) {
    const std::uint32_t word = Emulator.GetSimulatorVersionWord();
    char fields[160];
    std::snprintf(fields, sizeof fields, "client=%u module=0x%08X simulator=0x%08X window=%s",
                  static_cast<unsigned>(Emulator.GetClientVersion()), Emulator.GetModuleVersion(), word,
                  Emulator.GetWindowClass().c_str());
    Log.Event("version-check", fields);
  }
  if (Overlaps(offset, size, kWeather + kWeatherStation, kWeather + kWeatherStation + kWeatherStationSize)) {
    AnswerWeatherRequest();
  }
  if (Covers(offset, size, kRemoveAircraftId, kRemoveAircraftId + kRemoveAircraftFieldSize))
    RemoveWords |= kRemoveIdWord;
  if (Covers(offset, size, kRemoveAircraftParam1, kRemoveAircraftParam1 + kRemoveAircraftFieldSize))
    RemoveWords |= kRemoveParam1Word;
  if (Covers(offset, size, kRemoveAircraftParam2, kRemoveAircraftParam2 + kRemoveAircraftFieldSize))
    RemoveWords |= kRemoveParam2Word;
  if (Overlaps(offset, size, kMessageControl, kMessageControl + kMessageControlSize)) ShowMessage();
  if (Overlaps(offset, size, kHotKeySlots, HotKeySlot(kHotKeySlotLimit))) CompareHotKeySlots();
}

void TSimulator::AfterBatch() {
  if (RemoveWords != 0) CarryOutRemoveRequest();
  RemoveWords = 0;
}

void TSimulator::AnswerWeatherRequest() {
  std::uint8_t* block = Emulator.Space() + fsoffset::kWeather;
  const std::string asked = TSimWeather::RequestedStation(block);
  const std::string answered = Stations.Answer(block);
  // A client repeats its request every poll: only a change of station is news.
  if (asked == LastWeatherStation) return;
  LastWeatherStation = asked;
  Log.Event("weather-request", "station=" + TSimEventLog::Escape(asked) + " reply=" + answered +
                                   (asked == answered ? "" : " (unknown station)"));
}

void TSimulator::CarryOutRemoveRequest() {
  const auto id = Emulator.Get<std::int32_t>(fsoffset::kRemoveAircraftId);
  if (RemoveWords != kRemoveAllWords) {
    Log.Event("remove-ignored", "id=" + std::to_string(id) + " reason=not-all-three-words-in-one-batch");
    return;
  }
  const auto param1 = Emulator.Get<std::uint32_t>(fsoffset::kRemoveAircraftParam1);
  const auto param2 = Emulator.Get<std::uint32_t>(fsoffset::kRemoveAircraftParam2);
  if (param1 != fsoffset::kRemoveAircraftParamValue || param2 != fsoffset::kRemoveAircraftParamValue) {
    char fields[96];
    std::snprintf(fields, sizeof fields, "id=%d param1=0x%08X param2=0x%08X reason=bad-parameters",
                  static_cast<int>(id), param1, param2);
    Log.Event("remove-ignored", fields);
    return;
  }
  RemoveAircraft(id, "client");
}

void TSimulator::RemoveAircraft(std::int32_t id, std::string_view by) {
  if (const auto removed = Traffic.Remove(id)) {
    RemovedIds.insert(id);
    PublishTables();
    Log.Event("removed", "id=" + std::to_string(id) + " callsign=" + TSimEventLog::Escape(removed->AtcId) +
                             " state=" + std::to_string(removed->State) + " by=" + std::string(by));
    return;
  }
  // The console keeps asking for aircraft at a closed runway every poll: say it once.
  if (!RemovedIds.insert(id).second) return;
  Log.Event("remove-unknown", "id=" + std::to_string(id) + " by=" + std::string(by));
}

void TSimulator::ShowMessage() {
  const auto control = Emulator.Get<std::int16_t>(fsoffset::kMessageControl);
  const std::size_t room = std::min(kMessageTextLimit, TModuleEmulator::kSpaceSize - fsoffset::kMessageText);
  const char* text = reinterpret_cast<const char*>(Emulator.Space() + fsoffset::kMessageText);
  const std::size_t length = strnlen(text, room);
  Log.Event("message", "control=" + std::to_string(control) +
                           " text=" + TSimEventLog::Escape(std::string_view(text, length)));
}

void TSimulator::CompareHotKeySlots() {
  using namespace fsoffset;
  const std::int32_t active = std::clamp(Emulator.GetHotKeySlotCount(), 0, kHotKeySlotLimit);
  for (std::int32_t i = 0; i < active; ++i) {
    std::uint8_t now[kHotKeySlotSize];
    Emulator.Peek(HotKeySlot(i), now, sizeof now);
    std::uint8_t* before = HotKeyShadow.data() + i * kHotKeySlotSize;
    const std::string slot = "slot=" + std::to_string(i);
    if (before[kHotKeyCodeByte] == 0 && now[kHotKeyCodeByte] != 0) {
      Log.Event("hotkey-registered", slot + " code=" + std::to_string(now[kHotKeyCodeByte]) +
                                         " key=" + KeyName(now[kHotKeyCodeByte]));
    } else if (before[kHotKeyCodeByte] != 0 && now[kHotKeyCodeByte] == 0) {
      Log.Event("hotkey-freed", slot + " code=" + std::to_string(before[kHotKeyCodeByte]));
    } else if (now[kHotKeyCodeByte] != 0 && before[kHotKeyPressedByte] != 0 && now[kHotKeyPressedByte] == 0) {
      Log.Event("hotkey-consumed", slot + " code=" + std::to_string(now[kHotKeyCodeByte]) +
                                       " key=" + KeyName(now[kHotKeyCodeByte]));
    }
    std::memcpy(before, now, sizeof now);
  }
}

// --- Operator commands -------------------------------------------------------------------------

void TSimulator::NoteClientCount(std::size_t count) {
  if (count == Clients) return;
  Log.Event(count > Clients ? "client-connected" : "client-disconnected", "clients=" + std::to_string(count));
  Clients = count;
}

bool TSimulator::HandleInputLine(std::string_view line) {
  TSimCommand command;
  std::string error;
  if (!ParseSimCommand(line, command, error)) {
    Log.Event("error", "text=" + TSimEventLog::Escape(error));
    return true;
  }
  return Execute(command);
}

bool TSimulator::Execute(const TSimCommand& command) {
  switch (command.Kind) {
    case TSimCommandKind::None:
      break;
    case TSimCommandKind::Help: {
      std::istringstream lines(SimCommandHelp());
      for (std::string line; std::getline(lines, line);)
        Log.Event("help", line);
      break;
    }
    case TSimCommandKind::Key:
      PressKey(command.KeyCode);
      break;
    case TSimCommandKind::Com1:
      Own.Com1 = command.Com1;
      PublishOwnAircraft();
      Log.Event("com1", "freq=" + FormatComFrequency(Own.Com1));
      break;
    case TSimCommandKind::Weather:
      ChangeWeather(command);
      break;
    case TSimCommandKind::Add:
      AddTraffic(command);
      break;
    case TSimCommandKind::Remove:
      if (command.RemoveId != 0) {
        RemoveAircraft(command.RemoveId, "operator");
      } else if (const TSimAircraft* aircraft = Traffic.FindByAtcId(command.RemoveAtcId)) {
        RemoveAircraft(aircraft->Id, "operator");
      } else {
        Log.Event("remove-unknown", "callsign=" + command.RemoveAtcId + " by=operator");
      }
      break;
    case TSimCommandKind::List:
      ListTraffic();
      break;
    case TSimCommandKind::Status:
      LogStatus();
      break;
    case TSimCommandKind::Own:
      Own.Position = {command.LatitudeDeg, command.LongitudeDeg};
      Own.AltitudeFt = command.AltitudeFt;
      Own.OnGround = command.OnGround;
      PublishOwnAircraft();
      Log.Event("own", "lat=" + Fixed(Own.Position.LatitudeDeg, 5) +
                           " lon=" + Fixed(Own.Position.LongitudeDeg, 5) +
                           " alt=" + Fixed(Own.AltitudeFt, 0) + " ground=" + (Own.OnGround ? "yes" : "no"));
      break;
    case TSimCommandKind::Time:
      Clock = command.TimeSeconds;
      Log.SetClock(Clock);
      PublishClock();
      Log.Event("time", "set=" + TSimEventLog::ClockText(Clock));
      break;
    case TSimCommandKind::Pause:
      Paused = true;
      Log.Event("paused");
      break;
    case TSimCommandKind::Resume:
      Paused = false;
      Log.Event("resumed");
      break;
    case TSimCommandKind::Quit:
      Log.Event("quit");
      return false;
  }
  return true;
}

void TSimulator::PressKey(std::uint8_t code) {
  const std::string fields = "key=" + KeyName(code) + " code=" + std::to_string(code);
  if (!Emulator.PressHotKey(code)) {
    Log.Event("key-ignored", fields + " reason=not-registered");
    return;
  }
  const std::int32_t active = std::clamp(Emulator.GetHotKeySlotCount(), 0, fsoffset::kHotKeySlotLimit);
  std::int32_t slot = 0;
  while (slot < active && Emulator.HotKeySlotKey(slot) != code)
    ++slot;
  Emulator.Peek(fsoffset::kHotKeySlots, HotKeyShadow.data(), HotKeyShadow.size());
  Log.Event("key-pressed", fields + " slot=" + std::to_string(slot));
}

void TSimulator::ChangeWeather(const TSimCommand& command) {
  const bool changing = command.PressureHpa || command.VisibilitySm || command.TemperatureC ||
                        command.WindDirectionDeg || command.WindSpeedKt;
  const TSimStationWeather* known = Stations.Find(command.Station);
  if (!changing) {
    if (known == nullptr) {
      Log.Event("weather-unknown", "station=" + command.Station);
    } else {
      Log.Event("weather", "station=" + command.Station + " " + TSimWeather::Describe(*known));
    }
    return;
  }
  TSimStationWeather weather = known != nullptr ? *known : TSimStationWeather{};
  if (command.PressureHpa) weather.PressureHpa = *command.PressureHpa;
  if (command.VisibilitySm) weather.VisibilitySm = *command.VisibilitySm;
  if (command.TemperatureC) weather.TemperatureC = *command.TemperatureC;
  if (command.WindDirectionDeg) weather.WindDirectionDeg = *command.WindDirectionDeg;
  if (command.WindSpeedKt) weather.WindSpeedKt = *command.WindSpeedKt;
  Stations.Set(command.Station, weather);
  Log.Event("weather-set", "station=" + command.Station + " " + TSimWeather::Describe(weather));
  if (command.Station == Busy.ICAO) ApplyBusyWind();
}

void TSimulator::ApplyBusyWind() {
  const TSimStationWeather* weather = Stations.Find(Busy.ICAO);
  if (weather == nullptr) return;
  const std::vector<int> before = Traffic.GetActiveRunways();
  Traffic.SetWind(weather->WindDirectionDeg, weather->WindSpeedKt);
  if (Traffic.GetActiveRunways() == before) return;
  LogRunwaysInUse();
  PublishTables();
}

void TSimulator::LogRunwaysInUse() {
  Log.Event("runways-in-use",
            "airport=" + TSimEventLog::Escape(Busy.ICAO) + " runways=" + Traffic.ActiveRunwaysText());
}

void TSimulator::AddTraffic(const TSimCommand& command) {
  for (int i = 0; i < command.Count; ++i) {
    const std::int32_t id = Traffic.Spawn(command.AddKind);
    if (id == 0) {
      Log.Event("add-refused", std::string("kind=") + FlightKindName(command.AddKind) + " reason=table-full");
      break;
    }
    const TSimAircraft& aircraft = *Traffic.Find(id);
    Log.Event("added", "id=" + std::to_string(id) + " callsign=" + aircraft.AtcId +
                           " kind=" + FlightKindName(aircraft.Kind) +
                           " from=" + TSimEventLog::Escape(aircraft.Departure) +
                           " to=" + TSimEventLog::Escape(aircraft.Destination));
  }
  PublishTables();
}

void TSimulator::ListTraffic() {
  for (const TSimAircraft& aircraft : Traffic.Aircraft()) {
    std::string fields =
        "id=" + std::to_string(aircraft.Id) + " callsign=" + aircraft.AtcId +
        " kind=" + FlightKindName(aircraft.Kind) + " state=" + std::to_string(aircraft.State) +
        " table=" + (aircraft.InGroundTable ? "ground" : "airborne") +
        " slot=" + std::to_string(aircraft.Slot) + " from=" + TSimEventLog::Escape(aircraft.Departure) +
        " to=" + TSimEventLog::Escape(aircraft.Destination) +
        " runway=" + FormatRunway(aircraft.RunwayNumber, aircraft.RunwayDesignator) +
        " alt=" + Fixed(aircraft.AltitudeFt, 0) + " lat=" + Fixed(aircraft.Position.LatitudeDeg, 5) +
        " lon=" + Fixed(aircraft.Position.LongitudeDeg, 5) + " heading=" + Fixed(aircraft.HeadingDeg, 0) +
        " com1=" + FormatComFrequency(aircraft.Com1);
    Log.Event("aircraft", fields);
  }
  Log.Event("list-end", "count=" + std::to_string(Traffic.Aircraft().size()));
}

void TSimulator::LogStatus() {
  Log.Event("status", "aircraft=" + std::to_string(Traffic.Aircraft().size()) +
                          " ground=" + std::to_string(Traffic.CountInTable(true)) +
                          " airborne=" + std::to_string(Traffic.CountInTable(false)) + " target=" +
                          std::to_string(Traffic.GetTargetCount()) + " clients=" + std::to_string(Clients) +
                          " paused=" + (Paused ? "yes" : "no") + " com1=" + FormatComFrequency(Own.Com1));
}

}  // namespace corvandel
