#pragma once

#include "radar/TFSObject.h"

namespace corvandel {

// A VOR: a square with a circle and a centre dot.
class TVOR : public TFSObject {
 public:
  void Draw(TRadarScreen* screen) override;
};

}  // namespace corvandel
