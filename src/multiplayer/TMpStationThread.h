#pragma once

// Runs a multiplayer session on a thread of its own, so that the console's user-interface thread
// never waits on the network: it hands in chat lines and takes what the thread last published.
//
//   TMpStationThread station(settings, [](const std::string& line) { PostToLog(line); });
//   station.Start();
//   ...each poll: TMpStationThread::TUpdate update = station.TakeUpdate(); draw update.Pilots ...
//   station.Say("N815CV, cleared for take-off runway 8L");

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "multiplayer/TMpSession.h"

namespace corvandel::multiplayer {

class TMpStationThread {
 public:
  // The pilots are published this often (and whenever events come).
  static constexpr std::chrono::milliseconds kPublishInterval{100};

  struct TUpdate {
    bool Opened = false;  // the session is open
    std::string Error;    // why it could not open
    std::uint16_t LocalPort = 0;
    // Every pilot at the last publication; shared, never changed once published.
    std::shared_ptr<const std::vector<TMpPilot>> Pilots;
    TMpClock::time_point PublishedAt{};
    // The events since the last TakeUpdate, oldest first.
    std::vector<TMpEvent> Events;
    TMpSession::TStats Stats;
  };

  // `log` is called on the station's thread.
  TMpStationThread(TMpStationSettings settings, TMpSession::TLog log);
  ~TMpStationThread();
  TMpStationThread(const TMpStationThread&) = delete;
  TMpStationThread& operator=(const TMpStationThread&) = delete;

  // Starts the thread; it opens the session there (looking names up may take a while).
  void Start();
  // Ends the thread; the station stops sending.
  void Stop();

  // Any thread; never blocks on the network.
  void Say(std::string text);
  TUpdate TakeUpdate();

 private:
  void Run();
  void Publish(TMpClock::time_point now);

  TMpSession Session;
  TUdpWaker Waker;
  std::thread Thread;
  std::atomic<bool> Stopping{false};

  std::mutex Guard;  // over what follows
  std::vector<std::string> ToSay;
  bool Opened = false;
  std::string Error;
  std::uint16_t LocalPort = 0;
  std::shared_ptr<const std::vector<TMpPilot>> Pilots = std::make_shared<const std::vector<TMpPilot>>();
  TMpClock::time_point PublishedAt{};
  std::vector<TMpEvent> Events;
  TMpSession::TStats Stats;
};

}  // namespace corvandel::multiplayer
