#pragma once

#include "radar/TFSObject.h"

#include <cstdint>
#include <functional>

namespace corvandel {

// What the radar screen needs of the traffic controller: poll the simulator, draw the traffic onto
// the traffic image, and say how many timer ticks lie between two polls. The traffic controller
// derives from this; its Draw is the traffic drawing. A poll's answers may come later: the source
// calls `polled` when they are in (at once when it polls in place), and not at all for a poll that
// was given up.
class TTrafficSource : public TFSObject {
 public:
  void Draw(TRadarScreen* screen) override = 0;
  virtual void Poll(std::function<void()> polled) = 0;
  virtual std::int32_t GetRefreshRate() = 0;
};

}  // namespace corvandel
