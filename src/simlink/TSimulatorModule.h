#pragma once

#include "simlink/FSOffsets.h"
#include "simlink/TModuleEmulator.h"
#include "simlink/TModuleSource.h"
#include "simlink/TSimEventLog.h"
#include "simlink/TWorldSnapshot.h"

#include <array>
#include <cstdint>
#include <string>

namespace corvandel {

// The module's side of the link for any simulator source: over a module emulator it serves the
// offsets the console reads from the snapshots the source publishes (own aircraft, time of day, both
// traffic tables with their supplements), and turns what clients write into calls of the source:
// remove requests, texts for the display, weather requests. It keeps track of the clients' hot keys
// and presses them for the source. Every event a client causes is logged, one line each, in the
// simulator's event log: "version-check", "weather-request", "remove-ignored", "message",
// "hotkey-registered", "hotkey-freed", "hotkey-consumed", "key-pressed" and "key-ignored".
// Portable: it knows nothing of the transport that carries the exchanges. Like the emulator it is not
// thread-safe: a source publishes on the thread that executes the exchanges (a source that gathers
// its world on a thread of its own hands the snapshot over and publishes it there).
class TSimulatorModule {
 public:
  // Emulator, source and log must outlive the module; it installs its hooks on the emulator and
  // removes them when destroyed.
  TSimulatorModule(TModuleEmulator& emulator, TModuleSource& source, TSimEventLog& log);
  ~TSimulatorModule();
  TSimulatorModule(const TSimulatorModule&) = delete;
  TSimulatorModule& operator=(const TSimulatorModule&) = delete;

  // Serves the whole snapshot from now on.
  void Publish(const TWorldSnapshot& snapshot);
  // Serves one part of it.
  void PublishOwnAircraft(const TOwnAircraftData& own);
  void PublishTime(int secondsOfDay);
  void PublishTraffic(const TTrafficTable& ground, const TTrafficTable& airborne);

  // The simulator's pilot presses a key: marks the slot a client registered it in as pressed; false
  // (logged "not-registered") when no client did.
  bool PressKey(std::uint8_t keyCode);

  TModuleEmulator& Emulator() { return Module; }

 private:
  void AfterWrite(std::uint32_t offset, std::uint32_t size);
  void AfterBatch();
  void LogVersionCheck();
  void AnswerWeatherRequest();
  void CarryOutRemoveRequest();
  void ShowText();
  void CompareHotKeySlots();
  void PublishTable(const TTrafficTable& table, bool ground);

  TModuleEmulator& Module;
  TModuleSource& Source;
  TSimEventLog& Log;
  // Remove request words written in the batch being executed (a bit per word).
  unsigned RemoveWords = 0;
  std::string LastWeatherStation;
  std::array<std::uint8_t, fsoffset::kHotKeySlotLimit * fsoffset::kHotKeySlotSize> HotKeyShadow{};
};

}  // namespace corvandel
