/*
 * Moves recording work off the caller's thread. Each Record call stamps an item with Clock and
 * pushes it onto Queue under Lock; the Worker thread runs Run, which opens the TRecordingWriter
 * and writes the items one at a time. Busy and the Drained condition let Flush wait until queued
 * items are in the file. Any failure goes through Stop, which sets Stopped and clears the queue,
 * so later Record calls return at once. The destructor sets Closing, and Run writes what is still
 * queued before closing the writer.
 */
#include "record/TSessionRecorder.h"

#include <chrono>
#include <utility>

namespace corvandel {

std::int64_t TSessionRecorder::SystemClockMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Members are built in declaration order and Worker is declared last, so Run starts only after
// Options, Clock and the queue exist.
TSessionRecorder::TSessionRecorder(TRecordingOptions options, TStopHandler onStop, TClock clock)
    : Options(std::move(options)),
      OnStop(std::move(onStop)),
      Clock(std::move(clock)),
      Worker([this] { Run(); }) {}

TSessionRecorder::~TSessionRecorder() {
  {
    // Closing is set under Lock so that Run cannot check its wait predicate and then miss the
    // notification.
    std::lock_guard<std::mutex> guard(Lock);
    Closing = true;
  }
  Wake.notify_all();
  Worker.join();
}

void TSessionRecorder::RecordPoll(TRecordedPoll poll) {
  if (Stopped.load()) return;
  // The poll is stamped when it is handed over, not when it is written, so a backlog does not
  // shift the recorded times.
  poll.TimeMs = Clock();
  Enqueue(std::move(poll));
}

void TSessionRecorder::RecordRemoval(std::int32_t simId, std::string callsign) {
  TRecordedCommand command;
  command.Kind = TCommandKind::Removal;
  command.SimId = simId;
  command.Callsign = std::move(callsign);
  RecordCommand(std::move(command));
}

void TSessionRecorder::RecordRunwayClosure(int runway, int designator) {
  TRecordedCommand command;
  command.Kind = TCommandKind::RunwayClosure;
  command.Runway = runway;
  command.Designator = designator;
  RecordCommand(std::move(command));
}

void TSessionRecorder::RecordMessage(std::string typed, std::string sent) {
  TRecordedCommand command;
  command.Kind = TCommandKind::Message;
  command.Typed = std::move(typed);
  command.Text = std::move(sent);
  RecordCommand(std::move(command));
}

void TSessionRecorder::RecordAnswer(std::uint8_t key, std::string text) {
  TRecordedCommand command;
  command.Kind = TCommandKind::Answer;
  command.Key = key;
  command.Text = std::move(text);
  RecordCommand(std::move(command));
}

void TSessionRecorder::RecordCommand(TRecordedCommand command) {
  if (Stopped.load()) return;
  command.TimeMs = Clock();
  Enqueue(std::move(command));
}

void TSessionRecorder::Enqueue(TItem item) {
  {
    std::lock_guard<std::mutex> guard(Lock);
    if (std::holds_alternative<TRecordedPoll>(item)) {
      // The recorder's thread stops the recording when it next wakes.
      if (QueuedPolls >= kBacklogLimit) Overflowed = true;
      ++QueuedPolls;
    }
    // Once Overflowed is set, every later item is dropped, commands too; with 600 polls waiting,
    // the 601st sets it and is not queued.
    if (!Overflowed) Queue.push_back(std::move(item));
  }
  Wake.notify_one();
}

void TSessionRecorder::Flush() {
  std::unique_lock<std::mutex> guard(Lock);
  // Busy covers an item that has been taken off the queue but not yet written; Stopped also ends
  // the wait, since a stopped recording writes nothing more.
  Drained.wait(guard, [this] { return (Queue.empty() && !Busy) || Stopped.load(); });
}

std::string TSessionRecorder::GetStopMessage() const {
  std::lock_guard<std::mutex> guard(Lock);
  return StopMessage;
}

std::string TSessionRecorder::GetSetAsidePath() const {
  std::lock_guard<std::mutex> guard(Lock);
  return SetAside;
}

void TSessionRecorder::Stop(const std::string& reason) {
  if (Stopped.load()) return;
  const std::string message = "Recording stopped: " + reason + ". The console goes on without recording.";
  {
    // StopMessage is set before OnStop runs, and OnStop is called without Lock held, so a handler
    // may call GetStopMessage without blocking on the same mutex.
    std::lock_guard<std::mutex> guard(Lock);
    StopMessage = message;
  }
  // The operator hears of it before anyone sees the recording stopped.
  if (OnStop) OnStop(message);
  {
    std::lock_guard<std::mutex> guard(Lock);
    // Stopped is set under Lock so that Flush's predicate, which is checked under Lock, sees it
    // together with the cleared queue.
    Stopped.store(true);
    Queue.clear();
    QueuedPolls = 0;
  }
  Wake.notify_all();
  Drained.notify_all();
}

void TSessionRecorder::Run() {
  std::string error;
  if (!Writer.Open(Options, Clock(), error)) {
    Stop(error);
  } else if (!Writer.SetAsidePath().empty()) {
    std::lock_guard<std::mutex> guard(Lock);
    SetAside = Writer.SetAsidePath();
  }
  for (;;) {
    TItem item;
    {
      std::unique_lock<std::mutex> guard(Lock);
      // Each pass first reports that the previous item is finished, so that a Flush waiting on
      // Drained can return.
      Busy = false;
      Drained.notify_all();
      Wake.wait(guard, [this] { return Closing || Overflowed || !Queue.empty(); });
      // After an overflow, Stop empties the queue, so the next pass ends the loop and closes the
      // file.
      if (Overflowed && !Stopped.load()) {
        guard.unlock();
        Stop("the disk does not keep up with the polls (" + Options.Path + ")");
        continue;
      }
      if (Queue.empty()) break;
      item = std::move(Queue.front());
      Queue.pop_front();
      Busy = true;
      if (std::holds_alternative<TRecordedPoll>(item)) --QueuedPolls;
    }
    // Items taken after a stop are discarded unwritten.
    if (Stopped.load()) continue;
    const bool written = std::holds_alternative<TRecordedPoll>(item)
                             ? Writer.WritePoll(std::get<TRecordedPoll>(item), error)
                             : Writer.WriteCommand(std::get<TRecordedCommand>(item), error);
    if (!written) Stop(error);
  }
  Writer.Close();
  std::lock_guard<std::mutex> guard(Lock);
  // Lets a Flush that is still waiting at shutdown return.
  Busy = false;
  Drained.notify_all();
}

}  // namespace corvandel
