#pragma once

// The sample airport file and a captured event log for the simulator tests.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "corvandel-sim/SimAirportFile.h"
#include "simlink/TSimEventLog.h"
#include "corvandel-sim/TSimWorld.h"

namespace corvandel {

inline TSimWorld SampleAirports() {
  TSimWorld world;
  std::string error;
  EXPECT_TRUE(LoadSimWorld(CORVANDEL_SAMPLE_AIRPORTS, world, error)) << error;
  return world;
}

// Keeps every line the simulator logs.
class TLogCapture {
 public:
  TSimEventLog Log{[this](const std::string& line) { Lines.push_back(line); }};
  std::vector<std::string> Lines;

  // Lines whose event (the word after the time) is `event`, and that contain `part`.
  std::vector<std::string> Find(std::string_view event, std::string_view part = {}) const {
    std::vector<std::string> found;
    for (const std::string& line : Lines) {
      const std::size_t space = line.find(' ');
      if (space == std::string::npos) continue;
      const std::string_view rest = std::string_view(line).substr(space + 1);
      if (rest.substr(0, event.size()) == event &&
          (rest.size() == event.size() || rest[event.size()] == ' ') &&
          line.find(part) != std::string::npos) {
        found.push_back(line);
      }
    }
    return found;
  }
};

}  // namespace corvandel
