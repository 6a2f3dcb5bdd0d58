#pragma once

#include "radar/TFSObject.h"

namespace corvandel {

// A DME: a square with a centre dot.
class TDME : public TFSObject {
 public:
  void Draw(TRadarScreen* screen) override;
};

}  // namespace corvandel
