#include "multiplayer/TMpPilotTable.h"

#include "multiplayer/AircraftType.h"
#include "multiplayer/MpText.h"

namespace corvandel::multiplayer {

bool IsControllerModel(const std::string& model) {
  return model == "OpenRadar" || model.find("ATC") != std::string::npos;
}

TMpPilotTable::TTaken TMpPilotTable::Take(const TMpPositionMessage& message, TMpClock::time_point now,
                                          TMpChatLine& line) {
  TTaken taken;
  if (Pilots.size() >= kMaxPilots && Pilots.find(message.Callsign) == Pilots.end()) {
    taken.Full = true;
    return taken;
  }
  auto [found, inserted] = Pilots.try_emplace(message.Callsign);
  TMpPilot& pilot = found->second;
  if (inserted) {
    taken.Joined = true;
    pilot.Callsign = message.Callsign;
    pilot.FirstHeard = now;
  } else if (message.TimeS < pilot.SenderTimeS && message.TimeS > pilot.SenderTimeS - kReorderWindowS) {
    taken.Stale = true;
    return taken;
  }
  if (pilot.Model != message.Model) {
    pilot.Model = message.Model;
    pilot.Type = ShortAircraftType(message.Model);
    pilot.IsController = IsControllerModel(message.Model);
  }
  pilot.Place = message.Place;
  pilot.AltitudeFt = message.Place.AltitudeM / kMetresPerFoot;
  pilot.Motion = GroundMotionOf(message.Place, message.Orientation, message.LinearVelocity);
  pilot.Transponder = message.Transponder;
  if (!message.AtcFrequencyHz.empty()) pilot.AtcFrequencyHz = ShowableText(message.AtcFrequencyHz);
  pilot.LastHeard = now;
  pilot.SenderTimeS = message.TimeS;
  ++pilot.Positions;

  if (message.HasChat) {
    std::string text = ShowableText(message.Chat);
    if (text.empty()) {
      pilot.LastChat.clear();
    } else if (text != pilot.LastChat) {
      pilot.LastChat = text;
      line.Callsign = pilot.Callsign;
      line.Text = std::move(text);
      line.Heard = now;
      taken.HasChatLine = true;
    }
  }
  return taken;
}

void TMpPilotTable::Expire(TMpClock::time_point now, std::vector<std::string>& gone) {
  for (auto it = Pilots.begin(); it != Pilots.end();) {
    if (now - it->second.LastHeard >= kSilentFor) {
      gone.push_back(it->first);
      it = Pilots.erase(it);
    } else {
      ++it;
    }
  }
}

const TMpPilot* TMpPilotTable::Find(const std::string& callsign) const {
  const auto found = Pilots.find(callsign);
  return found == Pilots.end() ? nullptr : &found->second;
}

}  // namespace corvandel::multiplayer
