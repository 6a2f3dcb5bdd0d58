#include "multiplayer/TMpStationThread.h"

#include <algorithm>

namespace corvandel::multiplayer {

namespace {

// The thread takes the waiting datagrams in batches this far apart rather than waking for each:
// a hundred pilots at 10 Hz would wake it a thousand times a second. The positions wait at most
// this long; chat lines handed in and the presence go out on time.
constexpr std::chrono::milliseconds kBatchInterval{50};

}  // namespace

TMpStationThread::TMpStationThread(TMpStationSettings settings, TMpSession::TLog log)
    : Session(std::move(settings), std::move(log)) {}

TMpStationThread::~TMpStationThread() {
  Stop();
}

void TMpStationThread::Start() {
  if (Thread.joinable()) return;
  Stopping = false;
  Thread = std::thread([this] { Run(); });
}

void TMpStationThread::Stop() {
  if (!Thread.joinable()) return;
  Stopping = true;
  Waker.Wake();
  Thread.join();
  Session.Close();
}

void TMpStationThread::Say(std::string text) {
  {
    std::lock_guard lock(Guard);
    ToSay.push_back(std::move(text));
  }
  Waker.Wake();
}

TMpStationThread::TUpdate TMpStationThread::TakeUpdate() {
  std::lock_guard lock(Guard);
  TUpdate update;
  update.Opened = Opened;
  update.Error = Error;
  update.LocalPort = LocalPort;
  update.Pilots = Pilots;
  update.PublishedAt = PublishedAt;
  update.Events.swap(Events);
  update.Stats = Stats;
  return update;
}

void TMpStationThread::Run() {
  std::string error;
  const bool opened = Session.Open(error);
  {
    std::lock_guard lock(Guard);
    Opened = opened;
    Error = error;
    LocalPort = opened ? Session.LocalPort() : 0;
  }
  if (!opened) return;
  TMpClock::time_point lastPublished{};
  while (!Stopping) {
    std::vector<std::string> lines;
    {
      std::lock_guard lock(Guard);
      lines.swap(ToSay);
    }
    for (const std::string& line : lines)
      Session.Say(line);
    const auto stepped = TMpClock::now();
    Session.Pump(stepped);
    std::vector<TMpEvent> events = Session.TakeEvents();
    const bool publish = !events.empty() || stepped - lastPublished >= kPublishInterval;
    if (publish) lastPublished = stepped;
    {
      std::lock_guard lock(Guard);
      for (TMpEvent& event : events)
        Events.push_back(std::move(event));
      if (publish) Publish(stepped);
    }
    // Until the next batch or presence, or until woken for a chat line or the end.
    const auto next = std::min(stepped + kBatchInterval, Session.NextPresenceDue());
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - TMpClock::now());
    const auto waitMs = std::max<std::int64_t>(0, wait.count());
    if (Waker.IsValid()) {
      Waker.WaitSocket().Wait(static_cast<int>(waitMs));
      Waker.Drain();
    } else {
      // No loopback socket to be woken by: chat lines wait for the next batch.
      std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
    }
  }
}

// Under Guard.
void TMpStationThread::Publish(TMpClock::time_point now) {
  auto pilots = std::make_shared<std::vector<TMpPilot>>();
  pilots->reserve(Session.Pilots().Size());
  for (const auto& [callsign, pilot] : Session.Pilots().All())
    pilots->push_back(pilot);
  Pilots = std::move(pilots);
  PublishedAt = now;
  Stats = Session.Stats();
}

}  // namespace corvandel::multiplayer
