#pragma once

#include "radar/TFSObject.h"

#include <cstdint>

namespace corvandel {

// One runway end of an airport, named by its designator. Loaded and kept, never drawn.
class TRunway : public TFSObject {
 public:
  std::int32_t Length = 1000;  // feet
  std::int32_t Width = 100;    // feet
  std::int32_t Direction = 0;  // degrees
};

}  // namespace corvandel
