// The same seed gives the same traffic: the simulator's "list" right after the start (with its
// warm-up) and again a while later, for two seeds on the airport file they were recorded on (the
// sample region as it was then, kept beside the recordings), line for line as the simulator printed
// them. Whatever is made faster in the traffic
// model must keep every pick (airports, callsigns, runways, levels) as it was.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "SimTestSupport.h"
#include "corvandel-sim/TSimulator.h"

namespace corvandel {
namespace {

struct RecordingCase {
  const char* Name;
  const char* File;  // in tests/sim/data
  std::uint64_t Seed;
  int AircraftCount;
  int Ticks;  // seconds between the two lists
};

std::vector<std::string> ReadLines(const std::string& path) {
  std::ifstream file(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);)
    lines.push_back(line);
  return lines;
}

class RecordedTraffic : public ::testing::TestWithParam<RecordingCase> {};

TEST_P(RecordedTraffic, RepeatsLineForLine) {
  const RecordingCase& c = GetParam();
  const std::vector<std::string> recorded = ReadLines(std::string(CORVANDEL_SIM_TEST_DATA) + "/" + c.File);
  ASSERT_GT(recorded.size(), 100u) << c.File;

  TSimWorld world;
  std::string error;
  ASSERT_TRUE(LoadSimWorld(std::string(CORVANDEL_SIM_TEST_DATA) + "/traffic-airports.xml", world, error)) << error;
  TModuleEmulator emulator;
  TLogCapture capture;
  TSimSettings settings;
  settings.Seed = c.Seed;
  settings.AircraftCount = c.AircraftCount;
  settings.StartSecondsOfDay = 12 * 3600;
  TSimulator simulator(emulator, world, *world.FindAirport("EDDN"), settings, capture.Log);
  simulator.Start();
  simulator.HandleInputLine("list");
  for (int i = 0; i < c.Ticks; ++i)
    simulator.Tick();
  simulator.HandleInputLine("list");

  std::vector<std::string> listed = capture.Find("aircraft");
  const std::vector<std::string> ends = capture.Find("list-end");
  ASSERT_EQ(ends.size(), 2u);
  // The recording holds each list followed by its end line.
  const std::size_t first = std::stoul(ends[0].substr(ends[0].find("count=") + 6));
  listed.insert(listed.begin() + static_cast<std::ptrdiff_t>(first), ends[0]);
  listed.push_back(ends[1]);
  ASSERT_EQ(listed.size(), recorded.size());
  for (std::size_t i = 0; i < recorded.size(); ++i)
    ASSERT_EQ(listed[i], recorded[i]) << "line " << i + 1 << " of " << c.File;
}

INSTANTIATE_TEST_SUITE_P(Sample, RecordedTraffic,
                         ::testing::Values(RecordingCase{"Seed1", "traffic-seed1-150.txt", 1, 150, 900},
                                           RecordingCase{"Seed7Full", "traffic-seed7-190.txt", 7, 190, 600}),
                         [](const auto& p) { return std::string(p.param.Name); });

}  // namespace
}  // namespace corvandel
