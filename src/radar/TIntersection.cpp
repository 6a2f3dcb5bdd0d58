/*
 * Draws an intersection as a small upward triangle on the static layer, unless the settings hide
 * intersections or limit them to a radius around the radar's centre.
 */
#include "radar/TIntersection.h"

#include "radar/TDisplaySettings.h"
#include "radar/TRadarScreen.h"

namespace corvandel {

void TIntersection::Draw(TRadarScreen* screen) {
  TFSObject::Draw(screen);
  if (screen == nullptr) return;
  const TDisplaySettings& settings = screen->GetDisplaySettings();
  if (!settings.ShowIntersections) return;
  // With a 20 NM radius, a fix 25 NM from the centre is skipped; a radius of 0 turns this test
  // off.
  if (settings.IntersectionRadiusNm > 0 &&
      DistanceNm(Latitude, Longitude, screen->GetCenterLatitude(), screen->GetCenterLongitude()) >
          settings.IntersectionRadiusNm)
    return;
  const TColorPair& colors = settings.Intersection;
  TCanvas* canvas = BeginSymbol(screen, colors);
  if (canvas == nullptr) return;
  const int x = ScreenX;
  const int y = ScreenY;
  canvas->Polygon({QPoint(x - 3, y + 3), QPoint(x, y - 3), QPoint(x + 3, y + 3)});
  EndSymbol(*canvas, colors);
}

}  // namespace corvandel
