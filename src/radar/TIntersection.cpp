#include "radar/TIntersection.h"

#include "radar/TDisplaySettings.h"
#include "radar/TRadarScreen.h"

namespace corvandel {

void TIntersection::Draw(TRadarScreen* screen) {
  TFSObject::Draw(screen);
  if (screen == nullptr) return;
  const TColorPair& colors = screen->GetDisplaySettings().Intersection;
  TCanvas* canvas = BeginSymbol(screen, colors);
  if (canvas == nullptr) return;
  const int x = ScreenX;
  const int y = ScreenY;
  canvas->Polygon({QPoint(x - 3, y + 3), QPoint(x, y - 3), QPoint(x + 3, y + 3)});
  EndSymbol(*canvas, colors);
}

}  // namespace corvandel
