#include "multiplayer/TMpSession.h"

#include <cmath>

#include "multiplayer/MpCodec.h"
#include "multiplayer/MpText.h"

namespace corvandel::multiplayer {

namespace {

// Big enough for any UDP datagram, so that an overlong one is seen whole and refused.
constexpr std::size_t kReceiveBytes = 65536;

// `text` in pieces of at most `limit` bytes, split after a space where there is one and never
// inside a UTF-8 sequence.
std::vector<std::string> SplitChat(const std::string& text, std::size_t limit) {
  std::vector<std::string> pieces;
  std::size_t at = 0;
  while (text.size() - at > limit) {
    std::size_t cut = text.rfind(' ', at + limit);
    if (cut == std::string::npos || cut <= at) {
      cut = at + limit;
      while (cut > at && (static_cast<unsigned char>(text[cut]) & 0xc0) == 0x80)
        --cut;
    }
    std::string piece = ShowableText(text.substr(at, cut - at));
    if (!piece.empty()) pieces.push_back(std::move(piece));
    at = cut;
  }
  std::string rest = ShowableText(text.substr(at));
  if (!rest.empty()) pieces.push_back(std::move(rest));
  return pieces;
}

TMpProperty TextProperty(std::uint32_t id, std::string text) {
  TMpProperty property;
  property.Id = id;
  property.Kind = TMpValueKind::String;
  property.Text = std::move(text);
  return property;
}

}  // namespace

bool CheckStationSettings(const TMpStationSettings& settings, std::string& error,
                          std::vector<std::string>& warnings) {
  const std::string& callsign = settings.Callsign;
  if (callsign.empty() || callsign.size() > kMaxCallsignChars) {
    error = "the station's callsign must have 1 to " + std::to_string(kMaxCallsignChars) + " characters";
    return false;
  }
  for (char c : callsign) {
    if (c <= ' ' || c > '~') {
      error = "the station's callsign \"" + ShowableText(callsign) + "\" has characters other than letters, digits and signs";
      return false;
    }
  }
  if (!(std::abs(settings.LatitudeDeg) <= 90.0) || !(std::abs(settings.LongitudeDeg) <= 180.0) ||
      !(std::abs(settings.ElevationFt) <= 30000.0)) {
    error = "the station's position is not on the earth";
    return false;
  }
  if (!(settings.FrequencyMhz >= 0.0 && settings.FrequencyMhz < 1000.0)) {
    error = "the station's frequency must be given in MHz";
    return false;
  }
  if (settings.Model.empty() || settings.Model.size() >= kModelBytes) {
    error = "the station's model name must have 1 to " + std::to_string(kModelBytes - 1) + " characters";
    return false;
  }
  if (settings.Destinations.empty() && !settings.AnswerPilots)
    warnings.push_back("no server or pilot to send the station's presence to: pilots will not see it");
  if (callsign.compare(0, 3, "obs") == 0)
    warnings.push_back("multiplayer servers do not pass on callsigns starting with \"obs\": pilots will not see " +
                       callsign);
  if (!IsControllerModel(settings.Model))
    warnings.push_back("multiplayer servers take the station for an aircraft: its model \"" + settings.Model +
                       "\" has no \"ATC\" in it");
  return true;
}

TMpSession::TMpSession(TMpStationSettings settings, TLog log)
    : StationSettings(std::move(settings)), Log(std::move(log)), Buffer(kReceiveBytes) {}

bool TMpSession::Open(std::string& error) {
  Close();
  std::vector<std::string> warnings;
  if (!CheckStationSettings(StationSettings, error, warnings)) return false;
  for (const std::string& warning : warnings)
    if (Log) Log("multiplayer: " + warning);
  for (const TMpDestination& destination : StationSettings.Destinations) {
    TUdpAddress address;
    if (!ResolveUdpAddress(destination.Host, destination.Port, address, error)) return false;
    Destinations.push_back(address);
  }
  if (!Socket.Open(StationSettings.ListenAddress, StationSettings.ListenPort, error)) {
    Destinations.clear();
    return false;
  }

  // The presence: an ATC model standing level at the station, facing north.
  Presence = TMpPositionMessage{};
  Presence.Callsign = StationSettings.Callsign;
  Presence.Model = StationSettings.Model;
  Presence.RangeNm = StationSettings.RangeNm;
  const TGeodetic station{StationSettings.LatitudeDeg, StationSettings.LongitudeDeg,
                          StationSettings.ElevationFt * kMetresPerFoot};
  Presence.PositionM = GeodeticToEcef(station);
  Presence.Orientation =
      AngleAxisFromQuaternion(BodyOrientation(station.LatitudeDeg, station.LongitudeDeg, 0.0, 0.0, 0.0));
  Presence.LagS = std::chrono::duration<double>(kPresenceInterval).count();

  // The sender's clock runs from the time of day, as FlightGear's does, and never steps back.
  const auto wall = std::chrono::system_clock::now().time_since_epoch();
  OpenedTimeOfDayS = std::fmod(std::chrono::duration<double>(wall).count(), 86400.0);
  Opened = TMpClock::now();
  NextPresence = {};
  return true;
}

void TMpSession::Close() {
  Socket.Close();
  Destinations.clear();
  PilotAddresses.clear();
}

void TMpSession::Wait(int timeoutMs, const TUdpWaker* waker) const {
  Socket.Wait(timeoutMs, waker != nullptr ? &waker->WaitSocket() : nullptr);
}

void TMpSession::Pump(TMpClock::time_point now) {
  if (!Socket.IsOpen()) return;
  ReceiveAll(now);
  std::vector<std::string> gone;
  PilotTable.Expire(now, gone);
  for (std::string& callsign : gone) {
    PilotAddresses.erase(callsign);
    Events.push_back({TMpEventKind::PilotLeft, std::move(callsign), {}, now, std::chrono::system_clock::now()});
  }
  MoveChatOn(now);
  if (NextPresence == TMpClock::time_point{} || now >= NextPresence) {
    SendPresence(now);
    NextPresence += kPresenceInterval;
    if (NextPresence <= now) NextPresence = now + kPresenceInterval;
  }
}

void TMpSession::ReceiveAll(TMpClock::time_point now) {
  for (std::size_t taken = 0; taken < kMaxDatagramsPerPump; ++taken) {
    std::size_t size = 0;
    TUdpAddress from;
    std::string error;
    const auto received = Socket.ReceiveFrom(Buffer.data(), Buffer.size(), size, from, error);
    if (received == TUdpSocket::TReceived::Nothing) return;
    if (received == TUdpSocket::TReceived::Failed) {
      if (Log) Log("multiplayer: receiving failed: " + error);
      return;
    }
    ++Statistics.Received;
    Handle(from, size, now);
  }
}

void TMpSession::Handle(const TUdpAddress& from, std::size_t size, TMpClock::time_point now) {
  std::string reason;
  if (size > Buffer.size() || !DecodeMpDatagram(Buffer.data(), size, Incoming, reason)) {
    if (size > Buffer.size()) reason = "a datagram longer than " + std::to_string(Buffer.size()) + " bytes";
    if (Incoming.Unplaced && size <= Buffer.size()) {
      ++Statistics.Unplaced;
      return;
    }
    ++Statistics.Dropped;
    LogDrop(from, reason, now);
    return;
  }
  // Our own presence, sent back by a peer that relays everything.
  if (Incoming.Callsign == StationSettings.Callsign) return;
  ++Statistics.Positions;
  TMpChatLine line;
  const TMpPilotTable::TTaken taken = PilotTable.Take(Incoming, now, line);
  if (taken.Stale) {
    ++Statistics.Stale;
    return;
  }
  if (taken.Full) {
    ++Statistics.Dropped;
    LogDrop(from, "from " + Incoming.Callsign + ": already " + std::to_string(TMpPilotTable::kMaxPilots) +
                      " pilots, no room for another",
            now);
    return;
  }
  if (StationSettings.AnswerPilots) PilotAddresses[Incoming.Callsign] = from;
  const auto wall = std::chrono::system_clock::now();
  if (taken.Joined) Events.push_back({TMpEventKind::PilotJoined, Incoming.Callsign, {}, now, wall});
  if (taken.HasChatLine) Events.push_back({TMpEventKind::Chat, line.Callsign, std::move(line.Text), now, wall});
}

void TMpSession::LogDrop(const TUdpAddress& from, const std::string& reason, TMpClock::time_point now) {
  if (!Log) return;
  if (now - DropWindowStart >= std::chrono::minutes(1)) {
    if (DropsUnlogged > 0)
      Log("multiplayer: " + std::to_string(DropsUnlogged) + " more malformed datagrams dropped in the last minute");
    DropWindowStart = now;
    DropLinesInWindow = 0;
    DropsUnlogged = 0;
  }
  if (DropLinesInWindow >= kDropLinesPerMinute) {
    ++DropsUnlogged;
    return;
  }
  ++DropLinesInWindow;
  Log("multiplayer: dropped a datagram from " + from.Text() + ": " + ShowableText(reason));
}

void TMpSession::Say(const std::string& text) {
  for (std::string& piece : SplitChat(text, kMaxChatBytes))
    ChatQueue.push_back(std::move(piece));
}

void TMpSession::MoveChatOn(TMpClock::time_point now) {
  const bool holding = !ChatNow.empty();
  const auto held = now - ChatSince;
  if (holding && held < kChatMinimumHold) return;
  if (holding && ChatQueue.empty() && held < kChatHold) return;
  if (ChatQueue.empty()) {
    ChatNow.clear();
    return;
  }
  ChatNow = std::move(ChatQueue.front());
  ChatQueue.pop_front();
  // FlightGear shows a station's line only when it differs from the station's last one: the same
  // words again get a trailing space, which its chat window trims away.
  if (ChatNow == LastChatSent) ChatNow += ' ';
  LastChatSent = ChatNow;
  ChatSince = now;
  NextPresence = now;  // out at once
}

void TMpSession::SendPresence(TMpClock::time_point now) {
  Presence.TimeS = OpenedTimeOfDayS + std::chrono::duration<double>(now - Opened).count();
  Presence.Properties.clear();
  TMpProperty version;
  version.Id = property::kProtocolVersion;
  version.Int = 2;
  Presence.Properties.push_back(version);
  if (StationSettings.FrequencyMhz > 0.0) {
    // Whole kHz: a channel such as 118.305 stays 118305000.
    const auto kHz = std::llround(StationSettings.FrequencyMhz * 1000.0);
    Presence.Properties.push_back(TextProperty(property::kAtcFrequency, std::to_string(kHz * 1000)));
  }
  Presence.Properties.push_back(TextProperty(property::kChat, ChatNow));
  EncodeMpDatagram(Presence, StationSettings.Encoding, Outgoing);

  for (const TUdpAddress& destination : Destinations)
    SendTo(destination);
  for (const auto& [callsign, address] : PilotAddresses) {
    bool named = false;
    for (const TUdpAddress& destination : Destinations)
      named = named || destination == address;
    if (!named) SendTo(address);
  }
}

void TMpSession::SendTo(const TUdpAddress& to) {
  std::string error;
  if (Socket.SendTo(to, Outgoing.data(), Outgoing.size(), error)) {
    ++Statistics.Sent;
    Failing.erase(to);
    return;
  }
  ++Statistics.SendFailures;
  if (Failing.emplace(to, true).second && Log) Log("multiplayer: sending failed: " + error);
}

std::vector<TMpEvent> TMpSession::TakeEvents() {
  std::vector<TMpEvent> taken;
  taken.swap(Events);
  return taken;
}

}  // namespace corvandel::multiplayer
