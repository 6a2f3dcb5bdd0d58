#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "corvandel-sim/SimGeometry.h"
#include "corvandel-sim/TSimCommand.h"
#include "corvandel-sim/TSimWeather.h"
#include "corvandel-sim/TTrafficModel.h"
#include "simlink/TModuleEmulator.h"
#include "simlink/TModuleSource.h"
#include "simlink/TSimEventLog.h"
#include "simlink/TSimulatorModule.h"

namespace corvandel {

// What a run of the simulator starts from.
struct TSimSettings {
  std::uint64_t Seed = 1;
  int AircraftCount = 150;
  int StartSecondsOfDay = 12 * 3600;
  // Seconds the traffic runs before the first client can look, so that it shows every phase.
  int WarmUpSeconds = 1800;
};

// The own aircraft, which the simulator's pilot flies (and the operator moves with "own").
struct TSimOwnAircraft {
  simgeo::TPosition Position;
  double AltitudeFt = 0.0;
  bool OnGround = true;
  std::uint16_t Com1 = 0x1825;  // 118.25, the frequency the console's message window starts with
  std::string Airline = "Corvandel Air";
  std::string FlightNumber = "CVA101";
};

// The stand-in simulator: the source behind the module side (TSimulatorModule) that publishes the
// traffic model, the own aircraft and the clock, answers weather requests from its stations, carries
// out remove requests, and has its pilot press hot keys; every event is logged. It knows nothing of
// the transport; the program's main loop calls Tick once a second and hands it operator input.
class TSimulator : private TModuleSource {
 public:
  // The world, the busy airport (one of the world's) and the log must outlive the simulator; the
  // simulator installs its hooks on the emulator and removes them when destroyed.
  TSimulator(TModuleEmulator& emulator, const TSimWorld& world, const TSimAirport& busy,
             const TSimSettings& settings, TSimEventLog& log);
  ~TSimulator() override;
  TSimulator(const TSimulator&) = delete;
  TSimulator& operator=(const TSimulator&) = delete;

  // Fills the picture (with its warm-up) and publishes everything.
  void Start();
  // One second: traffic and clock advance unless paused; the tables are published again.
  void Tick();

  // One line of operator input: parsed and carried out, or refused with an "error" line. False when
  // the line asked the simulator to quit.
  bool HandleInputLine(std::string_view line);
  bool Execute(const TSimCommand& command);

  // Logs the busy airport's runways in use (the program does so once it is ready).
  void LogRunwaysInUse();

  // The main loop reports how many clients are connected; changes are logged.
  void NoteClientCount(std::size_t count);

  TTrafficModel& Model() { return Traffic; }
  const TTrafficModel& Model() const { return Traffic; }
  TSimWeather& Weather() { return Stations; }
  const TSimOwnAircraft& OwnAircraft() const { return Own; }
  int GetClock() const { return Clock; }
  bool IsPaused() const { return Paused; }

 private:
  // What the clients ask through the module side.
  void RemoveRequested(std::int32_t id) override;
  void TextShown(std::string_view text, std::int16_t control) override;
  std::optional<wire::TWeatherReply> WeatherRequested(std::string_view station) override;

  void PublishTables();
  void PublishOwnAircraft();
  void PublishClock();
  void RemoveAircraft(std::int32_t id, std::string_view by);
  // Lets the busy airport's wind choose its runways; logs the runways in use when they changed.
  void ApplyBusyWind();

  void PressKey(std::uint8_t code);
  void ChangeWeather(const TSimCommand& command);
  void AddTraffic(const TSimCommand& command);
  void ListTraffic();
  void LogStatus();

  const TSimWorld& World;
  const TSimAirport& Busy;
  TSimEventLog& Log;
  TSimRandom WeatherRandom;
  TTrafficModel Traffic;
  TSimWeather Stations;
  TSimOwnAircraft Own;
  int WarmUpSeconds;
  int Clock;
  bool Paused = false;
  std::size_t Clients = 0;
  std::set<std::int32_t> RemovedIds;  // removed or reported unknown: repeats stay quiet
  // Last: it calls back into the simulator from the emulator's hooks.
  TSimulatorModule Module;
};

}  // namespace corvandel
