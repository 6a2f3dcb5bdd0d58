#include "corvandel-sim/TSimulator.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "simlink/WireFormat.h"

namespace corvandel {

using wire::FormatCom1;

namespace {

// A different seed for the weather, so that traffic and weather do not share one sequence.
constexpr std::uint64_t kWeatherSeedSalt = 0x5EA7E7;

// Fixed-point text with the given number of decimals: Fixed(50.123456, 5) gives "50.12346" and
// Fixed(3500.4, 0) gives "3500".
std::string Fixed(double value, int decimals) {
  char text[48];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// The aircraft as its table slot lists it.
TTrafficListing Listing(const TSimAircraft& aircraft) {
  // Position and altitude are narrowed to float for the table entry and the heading goes through
  // wire::EncodeHeading. Departure, destination and runway go into the supplement beside the
  // entry.
  TTrafficListing listing;
  listing.Entry.Id = aircraft.Id;
  listing.Entry.LatitudeDeg = static_cast<float>(aircraft.Position.LatitudeDeg);
  listing.Entry.LongitudeDeg = static_cast<float>(aircraft.Position.LongitudeDeg);
  listing.Entry.AltitudeFt = static_cast<float>(aircraft.AltitudeFt);
  listing.Entry.Heading = wire::EncodeHeading(aircraft.HeadingDeg);
  listing.Entry.ATCId = aircraft.AtcId;
  listing.Entry.State = aircraft.State;
  listing.Entry.COM1 = aircraft.Com1;
  listing.Supplement.Departure = aircraft.Departure;
  listing.Supplement.Destination = aircraft.Destination;
  listing.Supplement.RunwayNumber = aircraft.RunwayNumber;
  listing.Supplement.RunwayDesignator = aircraft.RunwayDesignator;
  return listing;
}

}  // namespace

// The weather has its own generator, seeded with Seed xor the salt, so drawing weather does not
// shift the traffic sequence. The starting clock is folded into 0 to 86399 even for negative
// settings: -3600 gives ((-3600 % 86400) + 86400) % 86400 = 82800.
TSimulator::TSimulator(TModuleEmulator& emulator, const TSimWorld& world, const TSimAirport& busy,
                       const TSimSettings& settings, TSimEventLog& log)
    : World(world),
      Busy(busy),
      Log(log),
      WeatherRandom(settings.Seed ^ kWeatherSeedSalt),
      Traffic(world, busy, settings.Seed),
      WarmUpSeconds(settings.WarmUpSeconds),
      Clock(((settings.StartSecondsOfDay % 86400) + 86400) % 86400),
      Module(emulator, *this, log) {
  Traffic.SetTargetCount(settings.AircraftCount);
  Stations.Generate(World, WeatherRandom);
  Stations.SetFallbackStation(Busy.ICAO);
  // Guarantees the busy airport a station even when Generate gave it none, so the unchecked Find
  // calls in Start always succeed.
  if (Stations.Find(Busy.ICAO) == nullptr) Stations.Set(Busy.ICAO, wire::TStationWeather{});
  Own.Position = Busy.Position;
  Log.SetClock(Clock);
}

TSimulator::~TSimulator() = default;

void TSimulator::Start() {
  // The wind is applied before Populate so that the warm-up traffic already uses the runways this
  // wind selects.
  Traffic.SetWind(Stations.Find(Busy.ICAO)->WindDirectionDeg, Stations.Find(Busy.ICAO)->WindSpeedKt);
  Traffic.Populate(WarmUpSeconds);
  PublishTables();
  PublishOwnAircraft();
  PublishClock();
}

void TSimulator::Tick() {
  // While paused, neither traffic nor clock moves and nothing is republished from here.
  if (Paused) return;
  Traffic.Step();
  // The clock wraps at midnight, so 86399 becomes 0.
  Clock = (Clock + 1) % 86400;
  Log.SetClock(Clock);
  PublishTables();
  PublishClock();
}

// --- Publishing --------------------------------------------------------------------------------

void TSimulator::PublishTables() {
  // Both tables are rebuilt from empty on every call. Slots the traffic model no longer fills
  // therefore go out empty, and slot i of each table lists whatever Traffic.InSlot reports for it.
  TTrafficTable ground;
  TTrafficTable airborne;
  for (int i = 0; i < fsoffset::kTrafficTableLength; ++i) {
    if (const TSimAircraft* aircraft = Traffic.InSlot(true, i)) ground[static_cast<std::size_t>(i)] = Listing(*aircraft);
    if (const TSimAircraft* aircraft = Traffic.InSlot(false, i)) airborne[static_cast<std::size_t>(i)] = Listing(*aircraft);
  }
  Module.PublishTraffic(ground, airborne);
}

void TSimulator::PublishOwnAircraft() {
  // All own-aircraft fields are sent together, so changing any one of them (COM1, position)
  // republishes them all.
  TOwnAircraftData own;
  own.LatitudeDeg = Own.Position.LatitudeDeg;
  own.LongitudeDeg = Own.Position.LongitudeDeg;
  own.AltitudeFt = Own.AltitudeFt;
  own.OnGround = Own.OnGround;
  own.Airline = Own.Airline;
  own.FlightNumber = Own.FlightNumber;
  own.Com1 = Own.Com1;
  Module.PublishOwnAircraft(own);
}

void TSimulator::PublishClock() {
  Module.PublishTime(Clock);
}

// --- Requests of the clients -------------------------------------------------------------------

void TSimulator::RemoveRequested(std::int32_t id) {
  // Client removals take the same path as the operator's, with "client" logged as the source.
  RemoveAircraft(id, "client");
}

void TSimulator::TextShown(std::string_view /*text*/, std::int16_t /*control*/) {
  // The module side logs the text; the stand-in has no screen to show it on.
}

std::optional<wire::TWeatherReply> TSimulator::WeatherRequested(std::string_view station) {
  // Always yields a reply: an unknown or empty station is answered from the fallback station,
  // which is the busy airport.
  return Stations.Reply(station);
}

void TSimulator::RemoveAircraft(std::int32_t id, std::string_view by) {
  // A successful removal also records the id in RemovedIds and republishes the tables at once, so
  // clients see the aircraft gone before the next tick.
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

// --- Operator commands -------------------------------------------------------------------------

void TSimulator::NoteClientCount(std::size_t count) {
  // Only changes are logged; whether the count grew or shrank decides between connected and
  // disconnected.
  if (count == Clients) return;
  Log.Event(count > Clients ? "client-connected" : "client-disconnected", "clients=" + std::to_string(count));
  Clients = count;
}

bool TSimulator::HandleInputLine(std::string_view line) {
  TSimCommand command;
  std::string error;
  // A parse error is logged and input goes on; only quit makes this return false, telling the
  // caller to stop.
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
      // The help text is logged as one "help" event per line.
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
      Log.Event("com1", "freq=" + FormatCom1(Own.Com1));
      break;
    case TSimCommandKind::Weather:
      ChangeWeather(command);
      break;
    case TSimCommandKind::Add:
      AddTraffic(command);
      break;
    case TSimCommandKind::Remove:
      // A nonzero RemoveId came from a numeric argument. Otherwise the identification is looked
      // up, and a match is removed by its id.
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
      // The parser already keeps TimeSeconds within one day, so the clock needs no folding here.
      // The log clock is updated first so that the "time" event carries the new time.
      Clock = command.TimeSeconds;
      Log.SetClock(Clock);
      PublishClock();
      Log.Event("time", "set=" + TSimEventLog::ClockText(Clock));
      break;
    case TSimCommandKind::Pause:
      // Pausing only stops Tick; operator commands and client requests still act and publish.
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
  Module.PressKey(code);
}

void TSimulator::ChangeWeather(const TSimCommand& command) {
  // Giving any value means a change; giving none means show the station.
  const bool changing = command.PressureHpa || command.VisibilitySm || command.TemperatureC ||
                        command.WindDirectionDeg || command.WindSpeedKt;
  const wire::TStationWeather* known = Stations.Find(command.Station);
  if (!changing) {
    if (known == nullptr) {
      Log.Event("weather-unknown", "station=" + command.Station);
    } else {
      Log.Event("weather", "station=" + command.Station + " " + TSimWeather::Describe(*known));
    }
    return;
  }
  // An unknown station starts from default weather and becomes known, so "weather XYZ1 qnh 1000"
  // creates XYZ1 with only qnh differing from the defaults.
  wire::TStationWeather weather = known != nullptr ? *known : wire::TStationWeather{};
  if (command.PressureHpa) weather.PressureHpa = *command.PressureHpa;
  if (command.VisibilitySm) weather.VisibilitySm = *command.VisibilitySm;
  if (command.TemperatureC) weather.TemperatureC = *command.TemperatureC;
  if (command.WindDirectionDeg) weather.WindDirectionDeg = *command.WindDirectionDeg;
  if (command.WindSpeedKt) weather.WindSpeedKt = *command.WindSpeedKt;
  Stations.Set(command.Station, weather);
  Log.Event("weather-set", "station=" + command.Station + " " + TSimWeather::Describe(weather));
  // Only the busy airport's wind feeds the traffic model's choice of runways.
  if (command.Station == Busy.ICAO) ApplyBusyWind();
}

void TSimulator::ApplyBusyWind() {
  const wire::TStationWeather* weather = Stations.Find(Busy.ICAO);
  if (weather == nullptr) return;
  // Active runways are compared before and after, so the runway event and the republish happen
  // only when the wind changes the choice. A speed change that keeps the same runways logs only
  // weather-set.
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
    // Spawn returns 0 when the model refuses, and the loop stops at the first refusal: "add
    // arrival 10" with room for 3 adds 3 flights and logs one add-refused.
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
  // The tables are published once after all additions, not once per aircraft.
  PublishTables();
}

void TSimulator::ListTraffic() {
  // Logs one "aircraft" event per aircraft in the model's order, then list-end with the count.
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
        " com1=" + FormatCom1(aircraft.Com1);
    Log.Event("aircraft", fields);
  }
  Log.Event("list-end", "count=" + std::to_string(Traffic.Aircraft().size()));
}

void TSimulator::LogStatus() {
  // The ground and airborne counts come from the table placement, and target is the count the
  // model is steered toward.
  Log.Event("status", "aircraft=" + std::to_string(Traffic.Aircraft().size()) +
                          " ground=" + std::to_string(Traffic.CountInTable(true)) +
                          " airborne=" + std::to_string(Traffic.CountInTable(false)) + " target=" +
                          std::to_string(Traffic.GetTargetCount()) + " clients=" + std::to_string(Clients) +
                          " paused=" + (Paused ? "yes" : "no") + " com1=" + FormatCom1(Own.Com1));
}

}  // namespace corvandel
