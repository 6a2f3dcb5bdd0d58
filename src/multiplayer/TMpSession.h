#pragma once

// The console's station on FlightGear's multiplayer network: one UDP socket that sends the
// station's presence (an ATC model at the station, its frequency, its chat) about once a second
// to a multiplayer server or straight to pilots (FlightGear's --multiplay=out/in), and receives
// every pilot's positions. Single-threaded and never blocking on its own; TMpStationThread runs it
// on a thread of its own.

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "multiplayer/TMpMessage.h"
#include "multiplayer/TMpPilotTable.h"
#include "multiplayer/TUdpSocket.h"

namespace corvandel::multiplayer {

// The model the station sends: multiplayer servers take a model whose name contains "ATC" for a
// controller's, and FlightGear clients that have no such model draw their default one.
inline constexpr const char* kStationModel = "ATC/corvandel";
// FlightGear's and its servers' usual port.
inline constexpr std::uint16_t kDefaultPort = 5000;

struct TMpDestination {
  std::string Host;
  std::uint16_t Port = kDefaultPort;
};

struct TMpStationSettings {
  std::string Callsign;  // 1-7 characters, e.g. "EDDN_TW"
  double LatitudeDeg = 0.0;
  double LongitudeDeg = 0.0;
  double ElevationFt = 0.0;
  double FrequencyMhz = 0.0;  // 0: none published
  std::uint16_t RangeNm = 100;  // how far around the station a server should send pilots
  std::string Model = kStationModel;
  std::string ListenAddress = "0.0.0.0";
  std::uint16_t ListenPort = kDefaultPort;  // 0: any free port
  // A multiplayer server, or pilots' FlightGear --multiplay=in addresses.
  std::vector<TMpDestination> Destinations;
  // Also send the presence back to every pilot heard (to the address its packets come from, which
  // is where FlightGear listens): peer-to-peer without naming the pilots beforehand. Only on a
  // network where nobody forges senders: each made-up sender would get the presence too.
  bool AnswerPilots = false;
  TMpEncoding Encoding = TMpEncoding::Packed;
};

// False with the first thing wrong in `settings`; `warnings` gets what works but will surprise.
bool CheckStationSettings(const TMpStationSettings& settings, std::string& error,
                          std::vector<std::string>& warnings);

enum class TMpEventKind : std::uint8_t { PilotJoined, PilotLeft, Chat };

struct TMpEvent {
  TMpEventKind Kind = TMpEventKind::Chat;
  std::string Callsign;
  std::string Text;  // the chat line
  TMpClock::time_point At{};
  std::chrono::system_clock::time_point WallTime{};
};

class TMpSession {
 public:
  // Called with a line for the log (dropped datagrams, failed sends), on the session's thread.
  using TLog = std::function<void(const std::string& line)>;

  static constexpr std::chrono::milliseconds kPresenceInterval{1000};
  // A chat line stays in the presence this long, FlightGear's own repetition: receivers that check
  // once a second and lose a packet now and then still see it.
  static constexpr std::chrono::milliseconds kChatHold{10000};
  // ... and at least this long when the next line waits.
  static constexpr std::chrono::milliseconds kChatMinimumHold{3000};
  // Longer lines go out in pieces, split between words.
  static constexpr std::size_t kMaxChatBytes = 256;
  // Datagrams taken per Pump at most; the rest wait for the next one.
  static constexpr std::size_t kMaxDatagramsPerPump = 4096;
  // At most this many lines about dropped datagrams per minute; the rest are counted.
  static constexpr int kDropLinesPerMinute = 20;

  struct TStats {
    std::uint64_t Received = 0;  // datagrams
    std::uint64_t Positions = 0;
    std::uint64_t Dropped = 0;  // malformed, or no room for another pilot
    std::uint64_t Unplaced = 0;  // from a simulator still loading its scenery
    std::uint64_t Stale = 0;    // out of order
    std::uint64_t Sent = 0;
    std::uint64_t SendFailures = 0;
  };

  TMpSession(TMpStationSettings settings, TLog log);

  // Checks the settings, looks up the destinations (the resolver may take a while for a name) and
  // binds the socket. False with a reason.
  bool Open(std::string& error);
  void Close();
  bool IsOpen() const { return Socket.IsOpen(); }
  std::uint16_t LocalPort() const { return Socket.LocalPort(); }
  const TMpStationSettings& Settings() const { return StationSettings; }

  // One step at `now`: takes the waiting datagrams, ages out silent pilots, moves the chat on and
  // sends the presence when it is due. Never waits.
  void Pump(TMpClock::time_point now);
  // Waits until a datagram arrives, `waker` (may be null) is woken, or `timeoutMs` have passed.
  void Wait(int timeoutMs, const TUdpWaker* waker = nullptr) const;
  // When the next presence is due.
  TMpClock::time_point NextPresenceDue() const { return NextPresence; }

  // Queues a chat line (split when long) to go out with the presence, from the next Pump on.
  void Say(const std::string& text);

  const TMpPilotTable& Pilots() const { return PilotTable; }
  // The events since the last call, oldest first.
  std::vector<TMpEvent> TakeEvents();
  const TStats& Stats() const { return Statistics; }

 private:
  void ReceiveAll(TMpClock::time_point now);
  void Handle(const TUdpAddress& from, std::size_t size, TMpClock::time_point now);
  void LogDrop(const TUdpAddress& from, const std::string& reason, TMpClock::time_point now);
  void MoveChatOn(TMpClock::time_point now);
  void SendPresence(TMpClock::time_point now);
  void SendTo(const TUdpAddress& to);

  TMpStationSettings StationSettings;
  TLog Log;
  TUdpSocket Socket;
  std::vector<TUdpAddress> Destinations;
  std::map<std::string, TUdpAddress> PilotAddresses;  // AnswerPilots only
  TMpPilotTable PilotTable;
  std::vector<TMpEvent> Events;
  TStats Statistics;

  std::vector<std::uint8_t> Buffer;
  TMpPositionMessage Incoming;
  TMpPositionMessage Presence;
  std::vector<std::uint8_t> Outgoing;
  TMpClock::time_point Opened{};
  double OpenedTimeOfDayS = 0.0;
  TMpClock::time_point NextPresence{};

  std::deque<std::string> ChatQueue;
  std::string ChatNow;  // as sent; "" when no line is held
  std::string LastChatSent;
  TMpClock::time_point ChatSince{};

  TMpClock::time_point DropWindowStart{};
  int DropLinesInWindow = 0;
  std::uint64_t DropsUnlogged = 0;
  std::map<TUdpAddress, bool> Failing;  // destinations whose last send failed (logged once)
};

}  // namespace corvandel::multiplayer
