#pragma once

#include "record/TRecordedPoll.h"
#include "record/TRecordingWriter.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <variant>

namespace corvandel {

// Records a session on a thread of its own, so that the thread that hands it the polls (the
// console's user-interface thread) only pays for a copy. The file is opened on that thread too.
// When the recording cannot go on (a full disk, a folder that cannot be written, a disk too slow to
// keep up) it stops for good and says why, once; what was recorded until then stays in the file.
class TSessionRecorder {
 public:
  // Milliseconds since 1970-01-01 UTC.
  using TClock = std::function<std::int64_t()>;
  // Called once, on the recorder's thread, with a message for the operator.
  using TStopHandler = std::function<void(const std::string& message)>;

  // Polls waiting to be written beyond which the disk is taken not to keep up.
  static constexpr std::size_t kBacklogLimit = 600;

  static std::int64_t SystemClockMs();

  TSessionRecorder(TRecordingOptions options, TStopHandler onStop, TClock clock = SystemClockMs);
  // Writes what is still waiting and closes the file.
  ~TSessionRecorder();
  TSessionRecorder(const TSessionRecorder&) = delete;
  TSessionRecorder& operator=(const TSessionRecorder&) = delete;

  // Each is stamped with the clock now and queued; nothing happens once the recording stopped.
  void RecordPoll(TRecordedPoll poll);
  void RecordRemoval(std::int32_t simId, std::string callsign);
  void RecordRunwayClosure(int runway, int designator);
  void RecordMessage(std::string typed, std::string sent);
  void RecordAnswer(std::uint8_t key, std::string text);

  // False once the recording stopped on a failure.
  bool IsRecording() const { return !Stopped.load(); }
  // Waits until everything queued so far is in the file (or the recording stopped).
  void Flush();

  const std::string& GetPath() const { return Options.Path; }
  // The message the recording stopped with; empty while it runs.
  std::string GetStopMessage() const;
  // Where an unusable ring file was put (empty when none was).
  std::string GetSetAsidePath() const;

 private:
  using TItem = std::variant<TRecordedPoll, TRecordedCommand>;

  void Enqueue(TItem item);
  void RecordCommand(TRecordedCommand command);
  void Run();
  // On the recorder's thread only.
  void Stop(const std::string& reason);

  const TRecordingOptions Options;
  const TStopHandler OnStop;
  const TClock Clock;
  TRecordingWriter Writer;  // used on the recorder's thread only

  mutable std::mutex Lock;
  std::condition_variable Wake;
  std::condition_variable Drained;
  std::deque<TItem> Queue;
  bool Closing = false;
  bool Busy = false;  // an item taken off the queue is being written
  bool Overflowed = false;
  std::size_t QueuedPolls = 0;
  std::string StopMessage;
  std::string SetAside;
  std::atomic<bool> Stopped{false};

  std::thread Worker;  // last: starts when everything else is ready
};

}  // namespace corvandel
