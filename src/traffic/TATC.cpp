#include "traffic/TATC.h"

#include "platform/TMessageSeam.h"
#include "radar/TAirport.h"
#include "scripting/ScriptDateTime.h"
#include "scripting/TDCScripter.h"
#include "simlink/TFSUIPC.h"
#include "simlink/TrafficState.h"
#include "simlink/WireBytes.h"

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

TATC::TATC(TFSUIPC* link, const std::string& atcScriptPath)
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

std::string TATC::SendATCMessage(const std::string& text) {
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
  if (Link != nullptr) {
    QueueTextDisplay(*Link, sent);
    Link->Process();
  }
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

void TATC::Poll() {
  if (Link == nullptr) return;
  Link->Write(fsoffset::kWeather, fsoffset::kWeatherSize, WeatherBlock.data());
  Link->Process();
  ReadOwnAircraft();
  ReadTraffic(Now());
  RequestRunwayClosureRemovals();
  ReadWeather();
}

void TATC::ReadOwnAircraft() {
  using namespace fsoffset;
  std::uint8_t latitudeLow[kPositionHalfSize] = {};
  std::uint8_t latitudeHigh[kPositionHalfSize] = {};
  Link->Read(kLatitude, kPositionHalfSize, latitudeLow);
  Link->Read(kLatitudeHigh, kPositionHalfSize, latitudeHigh);
  const bool halvesRead = Link->Process();

  std::uint8_t longitudeLow[kPositionHalfSize] = {};
  std::uint8_t longitudeHigh[kPositionHalfSize] = {};
  std::uint8_t flightNumber[kFlightNumberSize] = {};
  std::uint8_t airline[kAirlineSize] = {};
  std::uint8_t altitudeLow[kPositionHalfSize] = {};
  std::uint8_t altitudeHigh[kPositionHalfSize] = {};
  std::uint8_t hour = 0;
  std::uint8_t minute = 0;
  std::uint8_t second = 0;
  std::uint8_t onGround[kOnGroundSize] = {};
  std::uint8_t gpsLatitude[kGpsValueSize] = {};
  std::uint8_t gpsLongitude[kGpsValueSize] = {};
  std::uint8_t gpsAltitude[kGpsValueSize] = {};
  std::uint8_t com1[kCom1Size] = {};
  Link->Read(kLongitude, kPositionHalfSize, longitudeLow);
  Link->Read(kLongitudeHigh, kPositionHalfSize, longitudeHigh);
  Link->Read(kFlightNumber, kFlightNumberSize, flightNumber);
  Link->Read(kAirline, kAirlineSize, airline);
  Link->Read(kAltitude, kPositionHalfSize, altitudeLow);
  Link->Read(kAltitudeHigh, kPositionHalfSize, altitudeHigh);
  Link->Read(kLocalHour, kLocalTimeFieldSize, &hour);
  Link->Read(kLocalMinute, kLocalTimeFieldSize, &minute);
  Link->Read(kLocalSecond, kLocalTimeFieldSize, &second);
  Link->Read(kOnGround, kOnGroundSize, onGround);
  Link->Read(kGpsLatitude, kGpsValueSize, gpsLatitude);
  Link->Read(kGpsLongitude, kGpsValueSize, gpsLongitude);
  Link->Read(kGpsAltitude, kGpsValueSize, gpsAltitude);
  Link->Read(kCom1, kCom1Size, com1);
  // A failed exchange filled nothing: the own aircraft keeps what the last good one gave.
  if (!Link->Process()) return;

  const double gpsLatitudeDeg = LoadF64(gpsLatitude);
  if (gpsLatitudeDeg != 0.0) {
    Latitude = gpsLatitudeDeg;
  } else if (halvesRead) {
    Latitude = LatitudeFromSim(LoadI32(latitudeHigh), LoadU32(latitudeLow));
  }
  const double gpsLongitudeDeg = LoadF64(gpsLongitude);
  Longitude = gpsLongitudeDeg != 0.0 ? gpsLongitudeDeg
                                     : LongitudeFromSim(LoadI32(longitudeHigh), LoadU32(longitudeLow));
  const double gpsAltitudeM = LoadF64(gpsAltitude);
  Altitude = gpsAltitudeM != 0.0 ? gpsAltitudeM * wire::kFeetPerMetre
                                 : AltitudeFromSim(LoadI32(altitudeHigh), LoadU32(altitudeLow));
  Name = Text(airline, kAirlineSize) + " " + Text(flightNumber, kFlightNumberSize);
  LocalTime = DecodeTimeOfDay({hour, minute, second});
  OnGround = LoadI16(onGround);
  COM1 = LoadI16(com1);
}

void TATC::ReadTraffic(double now) {
  using namespace fsoffset;
  for (TrafficEntry& slot : Slots)
    slot.SetId(0);
  for (int i = 0; i < kTrafficTableLength; ++i) {
    Link->Read(GroundTrafficEntry(i), kTrafficEntrySize, Slots[i].Bytes.data());
    Link->Read(GroundTrafficSupplement(i), kTrafficSupplementSize, Supplements[i].Bytes.data());
  }
  for (int i = 0; i < kTrafficTableLength; ++i) {
    Link->Read(AirborneTrafficEntry(i), kTrafficEntrySize, Slots[kAirborneSlotBase + i].Bytes.data());
    Link->Read(AirborneTrafficSupplement(i), kTrafficSupplementSize,
               Supplements[kAirborneSlotBase + i].Bytes.data());
  }
  // Without the tables nothing was seen, and nothing may age: a hiccup of the simulator must not
  // mark every aircraft gone.
  if (!Link->Process()) return;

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
  AgeAircraft(now);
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
}

void TATC::AgeAircraft(double now) {
  for (const auto& aircraft : AircraftList) {
    // Whole seconds, counted on milliseconds so that rounding of the day fraction cannot lose one.
    const double elapsedMs = std::round((now - aircraft->LastSeen) * kMillisecondsPerDay);
    if (std::trunc(elapsedMs / 1000.0) > static_cast<double>(kGoneAfterSeconds)) aircraft->Gone = true;
  }
}

void TATC::RemoveAircraft(std::int32_t simId) {
  if (Link == nullptr) return;
  QueueRemoveRequest(*Link, simId);
  Link->Process();
}

std::int32_t TATC::SimIdOfKey(std::int32_t key) {
  return static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(key));
}

void TATC::RequestRunwayClosureRemovals() {
  if (ClosedRunway < 0) return;
  for (const auto& aircraft : AircraftList) {
    if (!trafficstate::BeforeTaxiOut(aircraft->State) || aircraft->RunwayNumber != ClosedRunway ||
        aircraft->RunwayDesignator != ClosedDesignator)
      continue;
    RemoveAircraft(aircraft->SimId);
  }
}

void TATC::ReadWeather() {
  using namespace fsoffset;
  Link->Read(kWeather, kWeatherSize, WeatherBlock.data());
  // A failed read left the request in the block; it holds no reply to take values from.
  if (!Link->Process() || Airport == nullptr) return;
  const TWeatherReply reply = TWeatherReply::Decode(WeatherBlock.data());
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
  EncodeWeatherRequest(WeatherBlock.data(), airport != nullptr ? airport->ICAO : std::string());
}

void TATC::CloseRunway(std::int32_t number, const std::string& designator) {
  SetClosedRunway(number);
  std::uint8_t code = kDesignatorNone;
  if (!designator.empty() && ParseDesignator(designator, code)) SetClosedDesignator(code);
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
