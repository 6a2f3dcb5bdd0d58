#pragma once

#include "record/TRecordedPoll.h"
#include "record/TSessionRecorder.h"

#include <cstdint>
#include <memory>
#include <string>

struct sqlite3;

namespace corvandel {

// A console's recordings in one folder: the ring of the last hour, on from the first poll, and a
// named recording the operator starts and stops, kept whole. Every poll and command goes to both.
// The ring is "last-hour.sqlite"; while another console records into it, "last-hour-2.sqlite" and
// so on. Named recordings are "<name>.sqlite", the name made safe for a file name and never
// overwriting a file. Not thread-safe: one thread (the console's user-interface thread) uses it;
// the writing happens on the recorders' own threads.
class TRecorder {
 public:
  static constexpr std::int64_t kRingSeconds = 3600;
  static constexpr const char* kRingName = "last-hour";
  static constexpr const char* kExtension = ".sqlite";
  // The longest name kept for a file.
  static constexpr std::size_t kNameLimit = 64;

  // `onStop` hears, once per recording and on that recording's thread, why it stopped.
  TRecorder(std::string folder, TSessionRecorder::TStopHandler onStop,
            TSessionRecorder::TClock clock = TSessionRecorder::SystemClockMs);
  ~TRecorder();
  TRecorder(const TRecorder&) = delete;
  TRecorder& operator=(const TRecorder&) = delete;

  // Hands the poll (and the commands) to every recording running; the ring starts with the first.
  void RecordPoll(const TRecordedPoll& poll);
  void RecordRemoval(std::int32_t simId, const std::string& callsign);
  void RecordRunwayClosure(int runway, int designator);
  void RecordMessage(const std::string& typed, const std::string& sent);
  void RecordAnswer(std::uint8_t key, const std::string& text);

  // Starts a named recording (stopping one that runs); its file's path.
  std::string StartNamed(const std::string& name);
  // Stops the named recording; the path of its file, empty when none ran.
  std::string StopNamed();
  bool IsRecordingNamed() const { return Named != nullptr; }
  // False once the named recording stopped on a failure (it stays named until StopNamed).
  bool IsNamedRunning() const { return Named != nullptr && Named->IsRecording(); }
  // Waits until everything handed over so far is in the files (or their recordings stopped).
  void Flush();

  const std::string& GetFolder() const { return Folder; }
  // The ring's file; empty until the first poll.
  std::string GetRingPath() const;
  std::string GetNamedPath() const;

  // The file name a name gives: letters, digits, space, '-', '_' and '.' kept, anything else '_', at
  // most kNameLimit characters, no leading dot; "recording" when nothing is left.
  static std::string SafeFileName(const std::string& name);

 private:
  void StartRing();

  std::string Folder;
  TSessionRecorder::TStopHandler OnStop;
  TSessionRecorder::TClock Clock;
  sqlite3* RingLock = nullptr;  // held while this console records into its ring
  bool RingTried = false;
  std::unique_ptr<TSessionRecorder> Ring;
  std::unique_ptr<TSessionRecorder> Named;
};

}  // namespace corvandel
