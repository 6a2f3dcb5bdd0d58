#pragma once

#include "radar/TFSObject.h"

namespace corvandel {

// An NDB: a circle.
class TNDB : public TFSObject {
 public:
  void Draw(TRadarScreen* screen) override;
};

}  // namespace corvandel
