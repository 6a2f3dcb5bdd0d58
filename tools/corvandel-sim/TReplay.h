#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "record/TRecordedPoll.h"
#include "record/TRecordingReader.h"
#include "simlink/TModuleEmulator.h"
#include "simlink/TModuleSource.h"
#include "simlink/TSimEventLog.h"
#include "simlink/TSimulatorModule.h"

namespace corvandel {

// How a recording is played.
struct TReplaySettings {
  double Speed = 1.0;  // recorded seconds per second
  // Start at the first poll at or after this simulator time (seconds of the day); empty: at once.
  std::optional<int> FromSecondsOfDay;
};

// A recorded session as the source behind the module side: it serves each recorded poll (own
// aircraft, time, both traffic tables, weather) at its recorded moment, scaled by the speed, lists
// the operator's recorded commands in the event log as they pass and presses the keys of the pilot's
// recorded answers. Removals the clients ask for act on the replayed traffic from then on. Long
// pauses in the recording (no console connected) are cut short. Portable: the program's main loop
// tells it the time and runs the transport.
class TReplay : private TModuleSource {
 public:
  static constexpr double kMinSpeed = 0.01;
  static constexpr double kMaxSpeed = 1000.0;
  // A pause between two polls longer than this (recorded milliseconds) is played as this long.
  static constexpr std::int64_t kLongestGapMs = 3000;

  // The emulator, the open recording and the log must outlive the replay.
  TReplay(TModuleEmulator& emulator, TRecordingReader& recording, const TReplaySettings& settings,
          TSimEventLog& log);
  ~TReplay() override;
  TReplay(const TReplay&) = delete;
  TReplay& operator=(const TReplay&) = delete;

  // Finds the first poll to play and serves it, `nowMs` being the start on the caller's monotonic
  // clock; false with a message when the recording does not reach the time asked for.
  bool Start(std::int64_t nowMs, std::string& error);
  // Plays what is due by `nowMs`: serves the latest poll due (polls in between are skipped, their
  // commands still listed) and logs the commands passed. False with a message when the file fails.
  bool Advance(std::int64_t nowMs, std::string& error);
  // Milliseconds from `nowMs` until something is due; -1 when nothing is (paused or at the end).
  std::int64_t MsUntilDue(std::int64_t nowMs) const;
  bool Finished() const { return EndLogged; }

  // One line of operator input: key, remove, list, status, pause, resume, help, quit. False when it
  // asked the program to quit.
  bool HandleInputLine(std::string_view line, std::int64_t nowMs);
  // The main loop reports how many clients are connected; changes are logged.
  void NoteClientCount(std::size_t count);

  // The simulator times of the first poll played and of the last one.
  int FirstSecondsOfDay() const;
  int LastSecondsOfDay() const;
  std::size_t PollsToPlay() const { return PollPositions.size(); }
  // The poll served now, as recorded.
  const TRecordedPoll& Current() const { return Served; }
  std::size_t CurrentIndex() const { return ServedIndex; }

 private:
  struct TTimedCommand {
    double Position = 0.0;  // recorded milliseconds from the first poll played
    std::size_t Index = 0;  // in the recording's commands
  };

  void RemoveRequested(std::int32_t id) override;
  void TextShown(std::string_view text, std::int16_t control) override;
  std::optional<wire::TWeatherReply> WeatherRequested(std::string_view station) override;

  bool FindStart(std::string& error);
  void PlanTimeline();
  double Position(std::int64_t nowMs) const;
  bool Serve(std::size_t index, std::string& error);
  void PublishServed();
  void LogCommand(const TRecordedCommand& command);
  void Remove(std::int32_t id, std::string_view by);
  void List();
  void LogStatus();

  TRecordingReader& Recording;
  TReplaySettings Settings;
  TSimEventLog& Log;
  std::size_t StartIndex = 0;
  std::vector<double> PollPositions;  // of the polls from StartIndex on
  std::vector<TTimedCommand> Commands;
  std::size_t NextPoll = 0;     // in PollPositions
  std::size_t NextCommand = 0;  // in Commands
  std::int64_t StartMs = 0;
  std::int64_t PausedMs = 0;                // paused time so far
  std::optional<std::int64_t> PausedSince;  // while paused
  bool EndLogged = false;

  TRecordedPoll Served;
  std::size_t ServedIndex = 0;  // in the recording's polls
  TRecordedPoll Ahead;          // read ahead of its time
  std::optional<std::size_t> AheadIndex;
  std::set<std::int32_t> Removed;
  std::set<std::int32_t> ReportedUnknown;
  std::size_t Clients = 0;
  // Last: it calls back into the replay from the emulator's hooks.
  TSimulatorModule Module;
};

}  // namespace corvandel
