#pragma once

#include "corvandel-sim/TSimWorld.h"

namespace corvandel {

// A few airports around Nuremberg held in code, for runs without an airport file.
TSimWorld SampleWorld();

}  // namespace corvandel
