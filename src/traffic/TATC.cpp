#include "traffic/TATC.h"

#include "platform/TMessageSeam.h"
#include "radar/TAirport.h"
#include "scripting/ScriptDateTime.h"
#include "scripting/TDCScripter.h"
#include "simlink/TFSUIPC.h"
#include "simlink/TLinkThread.h"
#include "simlink/TrafficState.h"
#include "simlink/WireBytes.h"
#include "traffic/TSessionLog.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <limits>
#include <system_error>

namespace corvandel {

using namespace wire;

namespace {

constexpr char kHostVariable[] = "atcmessage";
constexpr int kHostVariableId = 1;
constexpr char kSendRoutine[] = "OnATCSend";
constexpr char kUnknownVariable[] = "Unbekannte Variable in Script:";
constexpr char kReadOnlyVariable[] = "Schreibgeschützte Variable in Script:";

constexpr double kMillisecondsPerDay = 86400000.0;

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Feet truncated toward zero; a value that is no number counts as 0 and the rest is held to the
// 32-bit range.
std::int32_t WholeFeet(float feet) {
  if (std::isnan(feet)) return 0;
  const double truncated = std::trunc(static_cast<double>(feet));
  if (truncated >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
    return std::numeric_limits<std::int32_t>::max();
  if (truncated <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
    return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(truncated);
}

// The text cut so that it fits into the simulator's message area with its zero byte: at most
// `area` - 1 bytes, never inside a UTF-8 character, and never past a zero byte of its own (the
// simulator would show only what comes before it).
std::string FitMessageArea(const std::string& text, std::size_t area) {
  std::size_t length = std::min(text.find('\0'), text.size());
  if (length > area - 1) {
    length = area - 1;
    // Step back over continuation bytes to the start of the character that was cut.
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
      --length;
  }
  return text.substr(0, length);
}

}  // namespace

TATC::TATC(TLinkThread* link, const std::string& atcScriptPath)
    : Scripter(std::make_unique<TDCScripter>()), Link(link) {
  Scripter->Language = "DelphiScript";
  Scripter->ScriptName = atcScriptPath;
  Scripter->ModalRun = true;
  Scripter->MaxSteps = kScriptStepLimit;
  Scripter->OnGetUserVarID = [this](const std::string& name, int& id) { ScriptGetUserVarID(name, id); };
  Scripter->OnGetUserVar = [this](const std::string& name, int id, TScriptValue& value) {
    ScriptGetUserVar(name, id, value);
  };
  Scripter->OnSetUserVar = [this](const std::string& name, int id, const TScriptValue& value) {
    ScriptSetUserVar(name, id, value);
  };
  Scripter->Clock = [this] { return Now(); };

  std::error_code error;
  if (!std::filesystem::exists(atcScriptPath, error)) return;
  if (!Scripter->Script.LoadFromFile(atcScriptPath)) {
    PendingScriptError = atcScriptPath + ": the file cannot be read; messages are sent unchanged.";
    return;
  }
  // A script that does not compile is reported once, at the first message, and then left out.
  try {
    Scripter->Compile();
  } catch (const EScriptError& e) {
    PendingScriptError = e.what();
    Scripter->Script.Clear();
  }
}

TATC::~TATC() {
  AircraftList.clear();
  Scripter.reset();
}

// ---------------------------------------------------------------------------------------------
// Script variable and message

void TATC::ScriptGetUserVarID(const std::string& name, int& id) {
  id = Lower(name) == kHostVariable ? kHostVariableId : -1;
}

void TATC::ScriptGetUserVar(const std::string& name, int /*id*/, TScriptValue& value) {
  if (Lower(name) != kHostVariable) throw EScriptError(kUnknownVariable + name);
  value = TScriptValue::String(ATCMessage);
}

void TATC::ScriptSetUserVar(const std::string& name, int /*id*/, const TScriptValue& value) {
  if (Lower(name) != kHostVariable) throw EScriptError(kReadOnlyVariable + name);
  ATCMessage = value.AsString();
}

void TATC::ReportPendingScriptError() {
  if (PendingScriptError.empty()) return;
  const std::string text = std::move(PendingScriptError);
  PendingScriptError.clear();
  Messages().ShowError(text);
}

std::string TATC::SendATCMessage(const std::string& text, TMessageOutcome outcome) {
  ATCMessage = text;
  ReportPendingScriptError();
  try {
    TScriptValue ignored;
    Scripter->CallNoParamsMethod(kSendRoutine, ignored);
  } catch (const EScriptError& e) {
    // One box for the operator; the message goes out as the script left it.
    Messages().ShowError(e.what());
  }
  const std::string sent = FitMessageArea(ATCMessage, kMessageAreaSize);
  // A module known not to answer gets no message: it would be shown late, long after it was said.
  if (Link == nullptr || Link->Health().Failing) {
    if (outcome) outcome(sent, false);
    return sent;
  }
  auto delivered = std::make_shared<bool>(false);
  Link->Submit(
      [link = Link, sent, delivered](TFSUIPC& client) {
        if (link->Health().Failing) return;
        QueueTextDisplay(client, sent);
        *delivered = client.Process();
      },
      [sent, delivered, outcome = std::move(outcome)] {
        if (outcome) outcome(sent, *delivered);
      },
      TLinkThread::TDelivery::Always);
  return sent;
}

// ---------------------------------------------------------------------------------------------
// Poll

void TATC::SetClock(TClock clock) {
  Clock = std::move(clock);
}

double TATC::Now() const {
  return Clock ? Clock() : SystemNow();
}

TAircraft* TATC::FindAircraft(std::int32_t id) {
  if (id == std::numeric_limits<std::int32_t>::min()) return nullptr;
  const auto found = ByKey.find(id < 0 ? -id : id);
  return found != ByKey.end() ? found->second : nullptr;
}

void TATC::Poll(std::function<void()> polled) {
  if (Link == nullptr) return;
  // While the last poll is out, or the module it went to is gone, no new one starts; the records
  // age as they would after a poll that saw nothing, and the picture shows it.
  if (PollOut() || Link->Health().ModuleGone) {
    AgeAircraft(Now());
    if (polled) polled();
    return;
  }
  auto cycle = std::make_shared<TPollCycle>(BuildPoll());
  PollPending = true;
  PollGeneration = Link->Generation();
  Link->Submit([cycle](TFSUIPC& client) { cycle->Run(client); },
               [this, cycle, polled = std::move(polled)] {
                 PollPending = false;
                 ApplyPoll(*cycle);
                 // The poll's results are all in: the one place a session recording hears of them.
                 if (cycle->Complete() && SessionLog != nullptr) SessionLog->PollApplied(*this);
                 if (polled) polled();
               });
}

bool TATC::PollOut() const {
  return PollPending && Link != nullptr && PollGeneration == Link->Generation();
}

TPollCycle TATC::BuildPoll() {
  TPollCycle cycle;
  cycle.WeatherRequest = WeatherBlock;
  WeatherRequestSent = WeatherRequestRevision;
  cycle.ClosedRunway = ClosedRunway;
  cycle.ClosedDesignator = ClosedDesignator;
  if (ClosedRunway >= 0) {
    cycle.Records.reserve(AircraftList.size());
    for (const auto& aircraft : AircraftList) {
      cycle.Records.push_back(TPollCycle::TRecord{aircraft->Key, aircraft->SimId, aircraft->State,
                                                  aircraft->RunwayNumber, aircraft->RunwayDesignator});
    }
  }
  return cycle;
}

void TATC::ApplyPoll(const TPollCycle& cycle) {
  const double now = Now();
  TakeOwnAircraft(cycle);
  TakeTraffic(cycle, now);
  AgeAircraft(now);
  TakeWeather(cycle);
}

void TATC::TakeOwnAircraft(const TPollCycle& cycle) {
  using namespace fsoffset;
  // A failed exchange filled nothing: the own aircraft keeps what the last good one gave.
  if (!cycle.OwnAircraftRead) return;
  const double gpsLatitudeDeg = LoadF64(cycle.GpsLatitude);
  if (gpsLatitudeDeg != 0.0) {
    Latitude = gpsLatitudeDeg;
  } else if (cycle.LatitudeRead) {
    Latitude = LatitudeFromSim(LoadI32(cycle.LatitudeHigh), LoadU32(cycle.LatitudeLow));
  }
  const double gpsLongitudeDeg = LoadF64(cycle.GpsLongitude);
  Longitude = gpsLongitudeDeg != 0.0
                  ? gpsLongitudeDeg
                  : LongitudeFromSim(LoadI32(cycle.LongitudeHigh), LoadU32(cycle.LongitudeLow));
  const double gpsAltitudeM = LoadF64(cycle.GpsAltitude);
  Altitude = gpsAltitudeM != 0.0 ? gpsAltitudeM * wire::kFeetPerMetre
                                 : AltitudeFromSim(LoadI32(cycle.AltitudeHigh), LoadU32(cycle.AltitudeLow));
  Airline = Text(cycle.Airline, kAirlineSize);
  FlightNumber = Text(cycle.FlightNumber, kFlightNumberSize);
  Name = Airline + " " + FlightNumber;
  LocalTime = DecodeTimeOfDay({cycle.Hour, cycle.Minute, cycle.Second});
  OnGround = LoadI16(cycle.OnGround);
  COM1 = LoadI16(cycle.Com1);
}

void TATC::TakeTraffic(const TPollCycle& cycle, double now) {
  // The slots hold this poll's tables; without them, nothing (every id 0).
  Slots = cycle.Slots;
  Supplements = cycle.Supplements;
  if (!cycle.TablesRead) return;

  for (std::size_t s = 0; s < Slots.size(); ++s) {
    const std::int32_t id = Slots[s].Id();
    // No magnitude of the most negative id fits a key; no real aircraft carries it.
    if (id == 0 || id == std::numeric_limits<std::int32_t>::min()) continue;
    const TTrafficEntryData entry = TTrafficEntryData::Decode(Slots[s]);
    const TTrafficSupplementData supplement = TTrafficSupplementData::Decode(Supplements[s]);
    if (TAircraft* aircraft = FindAircraft(id)) {
      UpdateAircraft(*aircraft, entry, supplement, now);
      continue;
    }
    auto aircraft = std::make_unique<TAircraft>();
    aircraft->Key = id < 0 ? -id : id;
    aircraft->ATCId = entry.ATCId;
    aircraft->Departure = supplement.Departure;
    aircraft->Destination = supplement.Destination;
    UpdateAircraft(*aircraft, entry, supplement, now);
    ByKey.emplace(aircraft->Key, aircraft.get());
    AircraftList.push_back(std::move(aircraft));
  }
  // Aircraft that went out of sight only because the simulator did not answer come back when it
  // lists them again; those it no longer lists stay gone.
  for (const auto& aircraft : AircraftList) {
    if (!aircraft->LostWithLink) continue;
    aircraft->LostWithLink = false;
    if (aircraft->LastSeen == now) aircraft->Gone = false;
  }
  LastTablesRead = now;
}

void TATC::UpdateAircraft(TAircraft& aircraft, const TTrafficEntryData& entry,
                          const TTrafficSupplementData& supplement, double now) const {
  aircraft.SimId = entry.Id;
  aircraft.Heading = entry.Heading;
  aircraft.State = entry.State;
  aircraft.TrackLongitude = entry.LongitudeDeg;
  aircraft.TrackLatitude = entry.LatitudeDeg;
  aircraft.TrackAltitude = WholeFeet(entry.AltitudeFt);
  aircraft.RunwayNumber = supplement.RunwayNumber;
  aircraft.RunwayDesignator = supplement.RunwayDesignator;
  aircraft.COM1 = entry.COM1;
  aircraft.LastSeen = now;
  aircraft.Remember(entry.LatitudeDeg, entry.LongitudeDeg, now);
}

void TATC::AgeAircraft(double now) {
  for (const auto& aircraft : AircraftList) {
    if (aircraft->Gone) continue;
    // Whole seconds, counted on milliseconds so that rounding of the day fraction cannot lose one.
    const double elapsedMs = std::round((now - aircraft->LastSeen) * kMillisecondsPerDay);
    if (std::trunc(elapsedMs / 1000.0) <= static_cast<double>(kGoneAfterSeconds)) continue;
    aircraft->Gone = true;
    // The simulator listed it the last time it answered: it is out of sight for lack of news.
    aircraft->LostWithLink = LastTablesRead != 0.0 && aircraft->LastSeen == LastTablesRead;
  }
}

void TATC::RemoveAircraft(std::int32_t simId) {
  if (Link == nullptr) return;
  Link->Submit([link = Link, simId](TFSUIPC& client) {
    // A module that does not answer would hold up everything behind the request for nothing.
    if (link->Health().Failing) return;
    QueueRemoveRequest(client, simId);
    client.Process();
  });
}

std::int32_t TATC::SimIdOfKey(std::int32_t key) {
  return static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(key));
}

void TATC::TakeWeather(const TPollCycle& cycle) {
  // A failed read brought no reply to take values from; the request stays in the block.
  if (!cycle.WeatherRead) return;
  // Choosing another airport while the poll was out primed the block for it: that request stays
  // for the next poll, and a reply for the old station brings no values.
  if (WeatherRequestSent == WeatherRequestRevision) WeatherBlock = cycle.WeatherReply;
  if (Airport == nullptr) return;
  const TWeatherReply reply = TWeatherReply::Decode(cycle.WeatherReply.data());
  if (reply.Station != Airport->ICAO) return;
  Pressure = reply.Pressure;
  Visibility = reply.Visibility;
  Temperature = reply.Temperature;
  WindSpeed = reply.WindSpeed;
  WindDirection = reply.WindDirection;
}

// ---------------------------------------------------------------------------------------------
// Setters and getters

void TATC::SetAirport(TAirport* airport) {
  Airport = airport;
  ++WeatherRequestRevision;
  EncodeWeatherRequest(WeatherBlock.data(), airport != nullptr ? airport->ICAO : std::string());
}

bool TATC::CloseRunway(std::int32_t number, const std::string& designator) {
  std::uint8_t code = kDesignatorNone;
  if (!ParseDesignator(designator, code)) return false;
  SetClosedRunway(number);
  SetClosedDesignator(code);
  return true;
}

void TATC::ReopenRunway() {
  ClosedRunway = -1;
  ClosedDesignator = -1;
}

bool TATC::IsRunwayClosed(std::int32_t number, std::int32_t designator) const {
  return ClosedRunway >= 0 && number == ClosedRunway && designator == ClosedDesignator;
}

int TATC::ClosureQueueLength(std::int32_t number, std::int32_t designator) const {
  int count = 0;
  for (const auto& aircraft : AircraftList) {
    if (!aircraft->Gone && trafficstate::BeforeTaxiOut(aircraft->State) && aircraft->RunwayNumber == number &&
        aircraft->RunwayDesignator == designator)
      ++count;
  }
  return count;
}

std::string TATC::ClosedRunwayText() const {
  if (ClosedRunway < 0 || ClosedRunway > 255) return std::string();
  std::uint8_t designator = kDesignatorNone;
  if (ClosedDesignator >= 0 && ClosedDesignator <= 255) designator = static_cast<std::uint8_t>(ClosedDesignator);
  return "RWY " + RunwayText(static_cast<std::uint8_t>(ClosedRunway), designator) + " CLOSED";
}

std::int32_t TATC::GetWindDirection() const {
  return TWeatherReply::WindDirectionDeg(WindDirection);
}

std::int32_t TATC::GetReplyVisibility() const {
  return WeatherVisibility(WeatherBlock.data());
}

std::string TATC::GetCOMFrequency() const {
  return Com1Digits(static_cast<std::uint16_t>(COM1));
}

}  // namespace corvandel
