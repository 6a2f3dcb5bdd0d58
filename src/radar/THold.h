#pragma once

#include "radar/TFSObject.h"

#include <cstdint>

namespace corvandel {

// A holding pattern marked by the operator at a VOR, drawn as a green "H" at the VOR's position.
// Radial, distance and leg are recorded only.
class THold : public TFSObject {
 public:
  THold();
  void Draw(TRadarScreen* screen) override;

  std::int32_t Radial = 0;
  std::int32_t Distance = 0;
  std::int32_t Leg = 0;
};

// The colour of the hold mark.
constexpr TColor kHoldColor = RGBColor(0, 128, 0);

}  // namespace corvandel
