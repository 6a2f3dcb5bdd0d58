#pragma once

#include <cstdint>
#include <string>

namespace corvandel {

class TATC;

// Hears what makes up a session, for a recording of it: each poll once its results are in the
// controller, and the operator's commands and the pilot's answers as they happen. Called on the
// user-interface thread; an implementation returns quickly (it hands the work elsewhere).
class TSessionLog {
 public:
  virtual ~TSessionLog() = default;

  // A poll whose exchanges all succeeded, its results applied to `atc`.
  virtual void PollApplied(const TATC& atc) = 0;
  // The operator asked the simulator to remove this aircraft; `callsign` is empty when the
  // console had no record of it.
  virtual void AircraftRemoved(std::int32_t simId, const std::string& callsign) = 0;
  // The operator closed a runway: its number and designator code (-1 none).
  virtual void RunwayClosed(std::int32_t runway, std::int32_t designator) = 0;
  // A message as the operator typed it and as it went out after the ATC script.
  virtual void MessageSent(const std::string& typed, const std::string& sent) = 0;
  // The pilot's answer (the simulator hot key pressed) as the message window showed it.
  virtual void AnswerShown(std::int32_t key, const std::string& text) = 0;
};

}  // namespace corvandel
