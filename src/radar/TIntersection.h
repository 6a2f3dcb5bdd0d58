#pragma once

#include "radar/TFSObject.h"

namespace corvandel {

// An intersection (fix): a triangle pointing up.
class TIntersection : public TFSObject {
 public:
  void Draw(TRadarScreen* screen) override;
};

}  // namespace corvandel
