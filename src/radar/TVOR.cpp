/*
 * Draws a VOR at its screen position: a 12-pixel square, a 10-pixel circle and a 2-pixel centre
 * dot, between BeginSymbol and EndSymbol in the VOR colours.
 */
#include "radar/TVOR.h"

#include "radar/TDisplaySettings.h"
#include "radar/TRadarScreen.h"

namespace corvandel {

void TVOR::Draw(TRadarScreen* screen) {
  TFSObject::Draw(screen);
  if (screen == nullptr) return;
  const TColorPair& colors = screen->GetDisplaySettings().VOR;
  TCanvas* canvas = BeginSymbol(screen, colors);
  // A null canvas from BeginSymbol means there is nothing to draw on.
  if (canvas == nullptr) return;
  const int x = ScreenX;
  const int y = ScreenY;
  canvas->Rectangle(x - 6, y - 6, x + 6, y + 6);
  canvas->Ellipse(x - 5, y - 5, x + 5, y + 5);
  canvas->Ellipse(x - 1, y - 1, x + 1, y + 1);
  EndSymbol(*canvas, colors);
}

}  // namespace corvandel
