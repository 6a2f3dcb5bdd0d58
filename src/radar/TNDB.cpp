/*
 * Draws an NDB on the static layer as a 10-pixel circle around its point, with its name below in
 * the NDB colours.
 */
#include "radar/TNDB.h"

#include "radar/TDisplaySettings.h"
#include "radar/TRadarScreen.h"

namespace corvandel {

void TNDB::Draw(TRadarScreen* screen) {
  TFSObject::Draw(screen);
  if (screen == nullptr) return;
  const TColorPair& colors = screen->GetDisplaySettings().NDB;
  TCanvas* canvas = BeginSymbol(screen, colors);
  if (canvas == nullptr) return;
  const int x = ScreenX;
  const int y = ScreenY;
  canvas->Ellipse(x - 5, y - 5, x + 5, y + 5);
  EndSymbol(*canvas, colors);
}

}  // namespace corvandel
