#pragma once

#include "radar/TTrafficSource.h"
#include "simlink/FSOffsets.h"
#include "simlink/TrafficEntry.h"
#include "simlink/TrafficSupplement.h"
#include "simlink/WireFormat.h"
#include "traffic/TAircraft.h"
#include "traffic/TLabelMode.h"
#include "traffic/TLabelPlacer.h"
#include "traffic/TPollCycle.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace corvandel {

class TAirport;
class TCanvas;
class TDCScripter;
class TFSUIPC;
class TLinkThread;
class TRadarScreen;
class TScriptValue;
class TSessionLog;

// The traffic and ATC controller. Once per traffic cycle it reads the own aircraft, both AI
// traffic tables and the weather of the centre airport from the simulator in fixed batches, keeps
// one record per AI aircraft ever seen, asks the simulator to remove aircraft waiting for a closed
// runway, and draws the traffic through the console's filters and label mode. It owns the ATC
// script engine ("ATC.txt") through which every outgoing ATC message passes.
//
// Every exchange runs on the simulator link's thread: a poll hands the link a TPollCycle and takes
// its answers over in one step when they come back, on the controller's own thread. Until then,
// and while the module that the link was opened to is gone, the records age as after a poll that
// saw nothing.
//
// The base position fields (Name, Altitude, Latitude, Longitude, ScreenX, ScreenY) describe the own
// aircraft.
class TATC : public TTrafficSource {
 public:
  // The clock of "now" as a date-time (days since 1899-12-30, local time).
  using TClock = std::function<double()>;

  static constexpr int kSlotCount = TPollCycle::kSlotCount;
  // Airborne slots start here; slots 96-99 and 196-199 are never filled.
  static constexpr int kAirborneSlotBase = TPollCycle::kAirborneSlotBase;
  static constexpr std::int32_t kRefreshRate = 10;
  // A record unseen for more whole seconds than this is gone.
  static constexpr std::int64_t kGoneAfterSeconds = 2;
  // The simulator's message text area, its terminating zero byte included.
  static constexpr std::size_t kMessageAreaSize = 128;
  // Statements the ATC script may run for one message.
  static constexpr std::uint64_t kScriptStepLimit = 1000000;

  // `link` is kept, not owned; null: Poll does nothing. The ATC script is read from
  // `atcScriptPath` (relative to the current directory) when that file exists.
  explicit TATC(TLinkThread* link, const std::string& atcScriptPath = "ATC.txt");
  ~TATC() override;
  TATC(const TATC&) = delete;
  TATC& operator=(const TATC&) = delete;

  // Traffic drawing: the aircraft through the filters, then the own aircraft (at most once).
  void Draw(TRadarScreen* screen) override;

  // Script engine callbacks: the one host variable "atcmessage" (any letter case). The value
  // handlers throw EScriptError with the German texts for any other name.
  virtual void ScriptGetUserVarID(const std::string& name, int& id);
  virtual void ScriptGetUserVar(const std::string& name, int id, TScriptValue& value);
  virtual void ScriptSetUserVar(const std::string& name, int id, const TScriptValue& value);

  // Starts one read cycle over the link (weather request, own aircraft, traffic tables, runway
  // closure requests, weather reply); when its answers are taken over and the records aged,
  // `polled` runs; a complete poll (every exchange answered) is told to the session log
  // first. With a poll still out, or the module gone, the records only age.
  void Poll(std::function<void()> polled) override;
  // What a poll asks for, as the controller stands now.
  TPollCycle BuildPoll();
  // Takes a poll's answers over: own aircraft, records, aging, weather.
  void ApplyPoll(const TPollCycle& cycle);
  std::int32_t GetRefreshRate() override { return RefreshRate; }

  // The record of a simulator id (matched by its magnitude); null when there is none.
  TAircraft* FindAircraft(std::int32_t id);

  // Asks the simulator to remove the aircraft with this simulator id: the remove request in one
  // batch, unless the module does not answer. The delete command goes through here; the runway
  // closure sends the same request within its poll (TPollCycle).
  void RemoveAircraft(std::int32_t simId);
  // The simulator id of the aircraft the operator knows by its key: the key negated (without
  // overflow for any key).
  static std::int32_t SimIdOfKey(std::int32_t key);

  // Projects every record's track position and the own position onto a drawing area of that size.
  void ProjectTraffic(std::int32_t width, std::int32_t height, double rangeNm, double centerLatitude,
                      double centerLongitude);
  // Dot and labels of one aircraft in a label mode.
  void DrawAircraft(TAircraft& aircraft, TRadarScreen* screen, TLabelMode labelMode);
  // Departure + "-" + destination.
  static std::string RouteText(const TAircraft& aircraft);
  // Feet below 18000 ft, else "FL" and hundreds of feet with at least three digits (FL180).
  static std::string AltitudeText(std::int32_t altitudeFt);
  // The aircraft drawn at the last Draw: not gone, on the scope and through the filters.
  bool IsDrawn(const TAircraft& aircraft) const;

  // The selected aircraft (by key; 0: none): drawn with a ring, kept until another is chosen or it
  // is gone.
  void SetSelectedKey(std::int32_t key) { SelectedKey = key; }
  std::int32_t GetSelectedKey() const { return SelectedKey; }
  // The selected aircraft's record, or null.
  TAircraft* GetSelected();
  // The key of the drawn aircraft whose dot is nearest to the point, within `radius` pixels; 0
  // when there is none.
  std::int32_t AircraftAt(int x, int y, int radius = 10) const;
  // Label overlaps at the last Draw with label placement on: pairs of labels overlapping at their
  // usual places, and after placement.
  int GetUsualOverlaps() const { return UsualOverlaps; }
  int GetPlacedOverlaps() const { return PlacedOverlaps; }

  // Hands the text to the ATC script ("OnATCSend" may rewrite "atcmessage"), writes the result to
  // the simulator's message area and returns what is written (cut to the area's size). A script
  // error is shown in one message box; the message still goes out. `outcome` learns the text and
  // whether the module took it: never when the link is closed or the module does not answer (then
  // it is not even tried, and `outcome` runs before this returns).
  using TMessageOutcome = std::function<void(const std::string& text, bool sent)>;
  std::string SendATCMessage(const std::string& text, TMessageOutcome outcome = {});

  // Filters, label mode, centre airport and closed runway (the console's setters).
  void SetUpperLimit(std::int32_t feet) { UpperLimit = feet; }
  void SetLowerLimit(std::int32_t feet) { LowerLimit = feet; }
  void SetDepArrFilter(bool on) { DepArrFilter = on; }
  void SetShowTaxi(bool on) { ShowTaxi = on; }
  void SetLabelMode(TLabelMode mode) { LabelMode = mode; }
  // Stores the airport and primes the weather request with its code (bytes 4-11).
  void SetAirport(TAirport* airport);
  TAirport* GetAirport() const { return Airport; }
  void SetClosedRunway(std::int32_t number) { ClosedRunway = number; }
  void SetClosedDesignator(std::int32_t designator) { ClosedDesignator = designator; }
  // The close-runway command: the runway number and its designator, "L", "R", "C" or "" for a
  // runway without a letter. Any other text closes nothing and gives false.
  bool CloseRunway(std::int32_t number, const std::string& designator);
  // No runway is closed any more.
  void ReopenRunway();
  // The runway with this number and designator code is the closed one.
  bool IsRunwayClosed(std::int32_t number, std::int32_t designator) const;
  // How many aircraft, seen and not gone, still wait at their stand for this runway: those a
  // closure of it removes.
  int ClosureQueueLength(std::int32_t number, std::int32_t designator) const;
  // "RWY 10 CLOSED" while a runway is closed, else empty.
  std::string ClosedRunwayText() const;

  // Simulator local time of day as a date-time fraction (hour:minute:second).
  double GetLocalTime() const { return LocalTime; }
  std::int32_t GetVisibility() const { return wire::TWeatherReply::VisibilityValue(Visibility); }
  std::int32_t GetPressure() const { return wire::TWeatherReply::PressureValue(Pressure); }
  std::int32_t GetWindSpeed() const { return WindSpeed; }
  std::int32_t GetWindDirection() const;
  std::int32_t GetTemperature() const { return Temperature; }
  // The visibility field of the weather block as it stands, undivided: the last reply's, whatever
  // its station (what the console shows right after choosing an airport).
  std::int32_t GetReplyVisibility() const;
  // "1" followed by COM1 as four upper-case hexadecimal digits (0x1825 gives "11825").
  std::string GetCOMFrequency() const;

  // Where polls, commands and answers are told for a recording; not owned; null: nowhere.
  void SetSessionLog(TSessionLog* log) { SessionLog = log; }
  TSessionLog* GetSessionLog() const { return SessionLog; }

  // The clock of LastSeen and aging (default: the machine's local time).
  void SetClock(TClock clock);
  double Now() const;

  std::int32_t GetUpperLimit() const { return UpperLimit; }
  std::int32_t GetLowerLimit() const { return LowerLimit; }
  bool GetDepArrFilter() const { return DepArrFilter; }
  bool GetShowTaxi() const { return ShowTaxi; }
  TLabelMode GetLabelMode() const { return LabelMode; }
  std::int32_t GetClosedRunway() const { return ClosedRunway; }
  std::int32_t GetClosedDesignator() const { return ClosedDesignator; }
  std::int32_t GetOnGround() const { return OnGround; }
  std::int16_t GetCOM1() const { return COM1; }
  // The own aircraft's airline and flight number as the simulator gave them (Name joins them).
  const std::string& GetAirline() const { return Airline; }
  const std::string& GetFlightNumber() const { return FlightNumber; }
  const std::string& GetATCMessage() const { return ATCMessage; }
  TLinkThread* GetLink() const { return Link; }
  // A poll is out on the link and not yet answered.
  bool PollOut() const;
  TDCScripter& GetScripter() { return *Scripter; }
  const std::vector<std::unique_ptr<TAircraft>>& GetAircraftList() const { return AircraftList; }
  const std::array<std::uint8_t, fsoffset::kWeatherSize>& GetWeatherBlock() const { return WeatherBlock; }
  const TrafficEntry& GetSlot(int index) const { return Slots[static_cast<std::size_t>(index)]; }
  const TrafficSupplement& GetSupplement(int index) const {
    return Supplements[static_cast<std::size_t>(index)];
  }

 private:
  void TakeOwnAircraft(const TPollCycle& cycle);
  void TakeTraffic(const TPollCycle& cycle, double now);
  void UpdateAircraft(TAircraft& aircraft, const TTrafficEntryData& entry,
                      const TTrafficSupplementData& supplement, double now) const;
  void AgeAircraft(double now);
  void TakeWeather(const TPollCycle& cycle);
  bool Hidden(const TAircraft& aircraft) const;
  void DrawOwnMarker(TRadarScreen* screen);
  void DrawClosedRunway(TRadarScreen* screen, TCanvas& canvas) const;
  void DrawCentrelines(TRadarScreen* screen, TCanvas& canvas) const;
  void DrawTrackHistory(const TAircraft& aircraft, TRadarScreen* screen, TCanvas& canvas) const;
  void PlaceLabels(TRadarScreen* screen, TCanvas& canvas);
  // The label lines an aircraft shows in a label mode (empty when not shown).
  void LabelLines(const TAircraft& aircraft, TLabelMode labelMode, bool labelAll, std::string& first,
                  std::string& second) const;
  void ReportPendingScriptError();

  std::unique_ptr<TDCScripter> Scripter;
  TLinkThread* Link;  // not owned
  std::array<TrafficEntry, kSlotCount> Slots{};
  std::array<TrafficSupplement, kSlotCount> Supplements{};
  std::array<std::uint8_t, fsoffset::kWeatherSize> WeatherBlock{};
  std::int32_t ClosedRunway = -1;
  std::int32_t ClosedDesignator = -1;
  double LocalTime = 0.0;
  std::int32_t OnGround = 0;
  std::int32_t UpperLimit = 0;
  std::int32_t LowerLimit = 0;
  std::int32_t RefreshRate = kRefreshRate;
  bool DepArrFilter = false;
  TLabelMode LabelMode = TLabelMode::ATC;
  TAirport* Airport = nullptr;  // not owned
  std::int32_t Visibility = 0;
  std::int32_t WindSpeed = 0;
  std::int32_t WindDirection = 0;
  std::int32_t Pressure = 0;
  std::int32_t Temperature = 0;
  bool ShowTaxi = false;
  std::vector<std::unique_ptr<TAircraft>> AircraftList;
  std::int16_t COM1 = 0;
  std::string Airline;
  std::string FlightNumber;
  std::string ATCMessage;
  TSessionLog* SessionLog = nullptr;

  std::int32_t SelectedKey = 0;
  TLabelPlacer Placer;
  std::vector<TLabelRequest> LabelRequests;
  std::vector<TAircraft*> LabelOwners;
  std::vector<TLabelPlacement> LabelPlacements;
  int UsualOverlaps = 0;
  int PlacedOverlaps = 0;

  // The poll out on the link, if any: it counts only while the link has not abandoned it.
  bool PollPending = false;
  std::uint64_t PollGeneration = 0;
  // Counts the weather requests SetAirport primed; the one the poll out carries.
  std::uint64_t WeatherRequestRevision = 0;
  std::uint64_t WeatherRequestSent = 0;
  // "Now" of the last poll that read the traffic tables (0: none yet).
  double LastTablesRead = 0.0;

  // Key -> first record with that key, so that a poll does not scan the whole list per slot.
  std::unordered_map<std::int32_t, TAircraft*> ByKey;
  TClock Clock;
  // A script that could not be read or compiled; shown once, at the first message.
  std::string PendingScriptError;
};

}  // namespace corvandel
