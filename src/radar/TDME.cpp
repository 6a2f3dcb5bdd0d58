/*
 * Draws a DME on the static layer as a 12-pixel square with a centre dot, with its name below in
 * the DME colours.
 */
#include "radar/TDME.h"

#include "radar/TDisplaySettings.h"
#include "radar/TRadarScreen.h"

namespace corvandel {

void TDME::Draw(TRadarScreen* screen) {
  TFSObject::Draw(screen);
  if (screen == nullptr) return;
  const TColorPair& colors = screen->GetDisplaySettings().DME;
  TCanvas* canvas = BeginSymbol(screen, colors);
  // Null when the projection put the DME off the screen.
  if (canvas == nullptr) return;
  const int x = ScreenX;
  const int y = ScreenY;
  canvas->Rectangle(x - 6, y - 6, x + 6, y + 6);
  canvas->Ellipse(x - 1, y - 1, x + 1, y + 1);
  EndSymbol(*canvas, colors);
}

}  // namespace corvandel
