/*
 * Draws a runway on the radar's static layer as a line from its threshold to its far end, with its
 * name set out on the approach side. The geometry helpers move a point over a flat earth, turning
 * nautical miles into degrees at the starting latitude. Draw projects both ends onto the screen
 * and gives up when the threshold is off the scope. It sizes the pen from the runway's width in
 * feet at the screen's current scale.
 */
#include "radar/TRunway.h"

#include "radar/TDisplaySettings.h"
#include "radar/TRadarScreen.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace corvandel {

namespace {

// The point `distanceNm` from (latitude, longitude) on a bearing, in the radar's flat geometry.
void Offset(double latitude, double longitude, double bearingDeg, double distanceNm, double& toLatitude,
            double& toLongitude) {
  // The bearing is measured clockwise from north, so cos gives the northward part and sin the
  // eastward part. At a bearing of 90° the latitude stays unchanged.
  const double bearing = bearingDeg * std::numbers::pi / 180.0;
  toLatitude = latitude + distanceNm * std::cos(bearing) / kNmPerDegreeLatitude;
  // A degree of longitude shrinks with latitude, so the start point's latitude sets the scale for
  // the whole offset.
  toLongitude = longitude + distanceNm * std::sin(bearing) / NmPerDegreeLongitudeAt(latitude);
}

// The name stands this many pixels beyond the threshold.
constexpr double kNameDistancePx = 10.0;

}  // namespace

void TRunway::FarEnd(double& latitude, double& longitude) const {
  // A negative length is clamped to 0, which puts the far end on the threshold. The default 1000
  // ft is about 0.165 nm.
  Offset(Latitude, Longitude, Direction, std::max(Length, 0) / kFeetPerNm, latitude, longitude);
}

void TRunway::ApproachPoint(double distanceNm, double& latitude, double& longitude) const {
  // Adding 180 reverses the runway's direction. A sum above 360 is harmless, because only its sine
  // and cosine are used.
  Offset(Latitude, Longitude, Direction + 180.0, distanceNm, latitude, longitude);
}

void TRunway::Draw(TRadarScreen* screen) {
  TFSObject::Draw(screen);
  if (screen == nullptr) return;
  const TDisplaySettings& settings = screen->GetDisplaySettings();
  TCanvas* canvas = screen->GetStaticCanvas();
  // The base Draw has already run. The runway itself is drawn only with the runways option on and
  // a static layer to draw on.
  if (!settings.ShowRunways || canvas == nullptr) return;
  const std::int32_t width = screen->GetWidth();
  const std::int32_t height = screen->GetHeight();
  const double range = screen->GetRange();
  const double centerLatitude = screen->GetCenterLatitude();
  const double centerLongitude = screen->GetCenterLongitude();
  std::int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  ProjectToScreen(Latitude, Longitude, centerLatitude, centerLongitude, width, height, range, false, x1, y1);
  double farLatitude = 0.0;
  double farLongitude = 0.0;
  FarEnd(farLatitude, farLongitude);
  ProjectToScreen(farLatitude, farLongitude, centerLatitude, centerLongitude, width, height, range, false, x2,
                  y2);
  // Only runways whose threshold is on the scope.
  if (ScreenX < 0) return;
  const double pixelsPerNm = PixelsPerNm(width, height, range);
  // The runway's width in feet is converted to pixels and floored at one pixel. For example, 100
  // ft at 4 px/nm gives 0.066 px, which rounds to 0 and becomes 1.
  const int penWidth = std::max(1, static_cast<int>(std::lround(std::max(Width, 0) / kFeetPerNm * pixelsPerNm)));
  canvas->SetPenColor(settings.Runway.ObjectColor);
  canvas->Line(x1, y1, x2, y2, penWidth);

  // The name beyond the threshold, centred on the runway's line.
  const double approach = (Direction + 180.0) * std::numbers::pi / 180.0;
  const int textWidth = canvas->TextWidth(Name);
  const int textHeight = canvas->TextHeight(Name);
  // The screen's y grows downward, hence the minus on the cosine. The centre lies 10 px plus half
  // the text's extent out, so the near edge of the text keeps roughly 10 px clear. For Direction 0
  // the approach is 180°, so the name sits straight below the threshold.
  const int nameX = x1 + static_cast<int>(std::lround(std::sin(approach) * (kNameDistancePx + textWidth / 2)));
  const int nameY = y1 - static_cast<int>(std::lround(std::cos(approach) * (kNameDistancePx + textHeight / 2)));
  canvas->SetBackgroundMode(TBackgroundMode::Transparent);
  canvas->SetFontBold(false);
  canvas->SetFontColor(settings.Runway.TextColor);
  // TextOut takes the top-left corner, so half the text's size is subtracted to centre the name on
  // (nameX, nameY).
  canvas->TextOut(nameX - textWidth / 2, nameY - textHeight / 2, Name);
}

}  // namespace corvandel
