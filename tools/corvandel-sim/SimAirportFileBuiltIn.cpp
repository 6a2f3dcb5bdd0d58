#include "corvandel-sim/SimAirportFile.h"
#include "corvandel-sim/SimSampleWorld.h"

namespace corvandel {

// Builds without the XML reader fly the airports held in code.
bool LoadSimWorld(const std::string& /*path*/, TSimWorld& world, std::string& /*error*/) {
  world = SampleWorld();
  return true;
}

}  // namespace corvandel
