/*
 * Names every hold "Hold" and marks it with a green "H" label on the static layer.
 */
#include "radar/THold.h"

namespace corvandel {

THold::THold() {
  Name = "Hold";
}

void THold::Draw(TRadarScreen* screen) {
  TFSObject::Draw(screen);
  if (screen != nullptr) DrawStaticLabel(screen, kHoldColor, "H", "", "");
}

}  // namespace corvandel
