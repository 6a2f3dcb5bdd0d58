#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "corvandel-fgbridge/TFgInbox.h"
#include "corvandel-fgbridge/TFgTrafficMapper.h"
#include "simlink/TModuleEmulator.h"
#include "simlink/TModuleSource.h"
#include "simlink/TSimEventLog.h"
#include "simlink/TSimulatorModule.h"

namespace corvandel {

// What the bridge asks of FlightGear; the reader carries it out on its own thread, so the calls
// return at once.
class TFgCommands {
 public:
  virtual ~TFgCommands() = default;
  // remove-aiobject for the aircraft with this id (node aircraft[nodeIndex]), then a confirmation by
  // reading the node; the result arrives in the inbox.
  virtual void RemoveAiObject(std::int32_t fgId, int nodeIndex) = 0;
  // Shows the text as FlightGear's ATC message (/sim/messages/atc); failures arrive in the inbox.
  virtual void ShowAtcText(std::string text) = 0;
  // Looks the airport up in FlightGear's navigation data; it comes with a later read.
  virtual void LookUpAirport(std::string icao) = 0;
};

// The FlightGear bridge: the source behind the module side (TSimulatorModule) that serves a running
// FlightGear to the console. Every read the reader delivers is mapped (TFgTrafficMapper) and published
// at once, so that an exchange never waits for FlightGear; remove requests, texts and the pilot's
// answer keys go the other way. When no fresh read came for kStaleAfter the tables empty and one
// line says why; the traffic returns with the next read. Everything here runs on the thread that
// executes the exchanges. Events are logged one line each (see the program's --help).
class TFgBridge : private TModuleSource {
 public:
  using TClock = std::chrono::steady_clock;
  static constexpr auto kStaleAfter = std::chrono::seconds(3);
  // A removal FlightGear has not confirmed by then failed, and the aircraft comes back.
  static constexpr auto kRemovalTimeout = std::chrono::seconds(5);
  // Key codes the console registers for the pilot's answers.
  static constexpr std::uint8_t kSayAgainKey = 48;  // "0"
  static constexpr std::uint8_t kRogerKey = 57;     // "9"

  TFgBridge(TModuleEmulator& emulator, TSimEventLog& log, TFgCommands& commands);
  ~TFgBridge() override;
  TFgBridge(const TFgBridge&) = delete;
  TFgBridge& operator=(const TFgBridge&) = delete;

  // Takes what the reader delivered.
  void Take(TFgDelivery delivery, TClock::time_point now);
  // Called a few times a second: ages the data and the removals on their way.
  void Tick(TClock::time_point now);
  // The main loop reports how many clients are connected; changes are logged.
  void NoteClientCount(std::size_t count);

  bool IsUp() const { return Phase == TPhase::Up; }
  const TFgTrafficMapper& Mapper() const { return Traffic; }
  const std::optional<TFgWorldState>& LatestState() const { return Latest; }

 private:
  enum class TPhase { Waiting, Up, Lost };
  struct TPendingRemoval {
    std::int32_t SlotId = 0;
    std::string Callsign;
    std::uint8_t State = 0;
    TClock::time_point Asked;
  };

  void RemoveRequested(std::int32_t id) override;
  void TextShown(std::string_view text, std::int16_t control) override;
  std::optional<wire::TWeatherReply> WeatherRequested(std::string_view station) override;

  void TakeState(TFgWorldState state, TClock::time_point now);
  void TakeRemoval(const TFgRemovalResult& result);
  void PublishTraffic();
  void PublishWorld(const TFgWorldState& state);
  void PressPilotKeys(const TFgPilotKeys& keys);
  void LoseFlightGear();
  // Logs a problem line unless one of its kind was logged within the last minute.
  void Problem(const std::string& text, TClock::time_point now);

  TSimEventLog& Log;
  TFgCommands& Commands;
  TFgTrafficMapper Traffic;
  TPhase Phase = TPhase::Waiting;
  std::optional<TFgWorldState> Latest;
  TClock::time_point LastFresh;
  std::string LastFailure;
  bool WaitingLogged = false;
  std::optional<TFgPilotKeys> KeyBaseline;
  bool KeysMissingLogged = false;
  std::map<std::int32_t, TPendingRemoval> PendingRemovals;  // by FlightGear id
  std::set<std::int32_t> UnknownRemovals;                  // slot ids reported unknown once
  std::set<std::string> AirportsAsked;
  std::string LastWeatherStation;
  std::map<std::string, TClock::time_point> ProblemsLogged;
  std::size_t Clients = 0;
  // Last: it calls back into the bridge from the emulator's hooks.
  TSimulatorModule Module;
};

}  // namespace corvandel
