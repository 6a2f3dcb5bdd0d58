#pragma once

#include "record/TRecorder.h"
#include "traffic/TSessionLog.h"

#include <QObject>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

class QWidget;

namespace corvandel {

struct TRecordedPoll;

// The console's recordings: every poll the controller applies and every command of the operator go
// to the ring of the last hour and, while one runs, to a named recording (TRecorder), written on
// threads of their own. A recording that cannot go on (a full disk, a folder that cannot be
// written) is reported in one message box, on the user-interface thread, and stops; the console
// goes on. Lives on the user-interface thread.
class TConsoleRecorder : public QObject, public TSessionLog {
 public:
  // Stops that come this close together are told in one message.
  static constexpr int kGatherStopsMs = 250;

  explicit TConsoleRecorder(std::string folder, QObject* owner = nullptr);
  ~TConsoleRecorder() override;

  // Where the console keeps its recordings: "recordings" in the user's data folder
  // ($XDG_DATA_HOME/corvandel, by default ~/.local/share/corvandel).
  static std::string DefaultFolder();
  // The name a new named recording is offered: the date and time, "2026-12-14 01.58.03".
  static std::string DefaultName();
  // What the console recorded of a poll whose results are in the controller.
  static TRecordedPoll PollOf(const TATC& atc);

  void PollApplied(const TATC& atc) override;
  void AircraftRemoved(std::int32_t simId, const std::string& callsign) override;
  void RunwayClosed(std::int32_t runway, std::int32_t designator) override;
  void MessageSent(const std::string& typed, const std::string& sent) override;
  void AnswerShown(std::int32_t key, const std::string& text) override;

  // Starts a named recording (the name made safe for a file) and returns its file, or stops the one
  // running and returns the file it was kept in.
  std::string StartNamed(const std::string& name) { return Recorder.StartNamed(name); }
  std::string StopNamed() { return Recorder.StopNamed(); }
  bool IsRecordingNamed() const { return Recorder.IsRecordingNamed(); }
  const TRecorder& GetRecorder() const { return Recorder; }
  // Tests: waits until everything handed over is written.
  void Flush() { Recorder.Flush(); }

  // Called on the user-interface thread when a named recording stopped on a failure, after its
  // message was shown; the recording is then no longer named.
  std::function<void()> OnNamedStopped;

 private:
  // On a recorder's thread.
  void Stopped(const std::string& message);
  // On the user-interface thread: one message for the stops gathered.
  void ShowStops();

  std::mutex Lock;
  std::vector<std::string> PendingStops;
  bool StopsPosted = false;
  TRecorder Recorder;  // last: its threads may call Stopped until it is gone
};

}  // namespace corvandel
