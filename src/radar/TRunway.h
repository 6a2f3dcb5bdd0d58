#pragma once

#include "radar/TFSObject.h"

#include <cstdint>

namespace corvandel {

// One runway end of an airport, named by its designator ("10", "07L"), at its threshold. With the
// runways display option on, it draws the runway from its threshold along its direction for its
// length, as wide as it is, and its name beyond the threshold.
class TRunway : public TFSObject {
 public:
  void Draw(TRadarScreen* screen) override;

  // The far end of the runway: the point its length away along its direction.
  void FarEnd(double& latitude, double& longitude) const;
  // The threshold's point `distanceNm` out on the approach side (against the direction).
  void ApproachPoint(double distanceNm, double& latitude, double& longitude) const;

  std::int32_t Length = 1000;  // feet
  std::int32_t Width = 100;    // feet
  std::int32_t Direction = 0;  // degrees
};

// Feet in a nautical mile.
constexpr double kFeetPerNm = 6076.12;

}  // namespace corvandel
