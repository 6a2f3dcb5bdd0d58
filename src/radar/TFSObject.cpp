/*
 * Implements the radar's flat projection and the drawing steps shared by every positioned object.
 * Draw projects the object's latitude and longitude around the radar screen's centre into ScreenX
 * and ScreenY. The symbol classes then call BeginSymbol, draw their shape and finish with
 * EndSymbol. Labels go through WriteLabel onto either the traffic canvas or the static canvas. A
 * ScreenX below zero marks an object that is off the screen and stops every later drawing step.
 */
#include "radar/TFSObject.h"

#include "radar/TDisplaySettings.h"
#include "radar/TRadarScreen.h"
#include "simlink/WireFormat.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace corvandel {

namespace {

// Far enough outside any drawing area, and small enough that the symbol and label arithmetic
// around it cannot overflow.
constexpr double kPixelLimit = 1 << 30;

// Truncates a pixel coordinate toward zero; a coordinate that is no number lands off the screen.
std::int32_t ToPixel(double value) {
  // A NaN gives -1, which the drawing steps read as off the screen; values beyond 2^30 either way
  // are clamped before the cast, so the conversion to int32 cannot overflow.
  if (std::isnan(value)) return -1;
  if (value > kPixelLimit) return static_cast<std::int32_t>(kPixelLimit);
  if (value < -kPixelLimit) return static_cast<std::int32_t>(-kPixelLimit);
  return static_cast<std::int32_t>(std::trunc(value));
}

// Below this cosine (within a few metres of a pole) the scale stops shrinking.
constexpr double kMinimumLongitudeScale = 1e-6;

}  // namespace

double NmPerDegreeLongitudeAt(double latitude) {
  const double scale = std::cos(latitude * std::numbers::pi / 180.0);
  // At latitude 60 the cosine is 0.5, which gives about 30.05 NM per degree; a NaN or infinite
  // latitude makes the cosine non-finite, and the equator's scale is used instead.
  return kNmPerDegreeLongitude * (std::isfinite(scale) ? std::max(scale, kMinimumLongitudeScale) : 1.0);
}

double DistanceNm(double latitude, double longitude, double fromLatitude, double fromLongitude) {
  const double north = (latitude - fromLatitude) * kNmPerDegreeLatitude;
  const double east = (longitude - fromLongitude) * NmPerDegreeLongitudeAt(fromLatitude);
  return std::hypot(north, east);
}

double PixelsPerNm(std::int32_t width, std::int32_t height, double rangeNm) {
  if (width <= 0 || height <= 0) return 0.0;
  // A zero range becomes 50 NM. An 800x600 area at 40 NM then gives (800 / 2) / 40 = 10 pixels per
  // NM, with the half side halved as an integer.
  if (rangeNm == 0.0) rangeNm = kFallbackRangeNm;
  // The longer side spans the range on each half.
  return static_cast<double>(std::max(width, height) / 2) / rangeNm;
}

void TFSObject::Draw(TRadarScreen* screen) {
  if (screen == nullptr) return;
  ProjectToScreen(Latitude, Longitude, screen->GetCenterLatitude(), screen->GetCenterLongitude(),
                  screen->GetWidth(), screen->GetHeight(), screen->GetRange(), true, ScreenX, ScreenY);
}

void TFSObject::ProjectToScreen(double latitude, double longitude, double centerLatitude,
                                double centerLongitude, std::int32_t width, std::int32_t height,
                                double rangeNm, bool clip, std::int32_t& x, std::int32_t& y) {
  // An empty drawing area has no pixels to land on (and its extents would divide by zero).
  if (width <= 0 || height <= 0) {
    x = -1;
    y = -1;
    return;
  }
  const std::int32_t halfWidth = width / 2;
  const std::int32_t halfHeight = height / 2;
  if (rangeNm == 0.0) rangeNm = kFallbackRangeNm;
  double horizontalNm = rangeNm;
  double verticalNm = rangeNm;
  // The shorter side covers a proportionally smaller distance: 800x600 at 40 NM spans 40 NM on
  // each horizontal half and 30 NM on each vertical half.
  if (width >= height) {
    verticalNm = rangeNm * height / width;
  } else {
    horizontalNm = rangeNm * width / height;
  }
  // dx and dy run from the object to the centre, so a position east of the centre gives a negative
  // dx; the x formula mirrors this so that east lies to the right and north lies up.
  const double dy = (centerLatitude - latitude) * kNmPerDegreeLatitude;
  const double dx = (centerLongitude - longitude) * NmPerDegreeLongitudeAt(centerLatitude);
  if (clip) {
    // Both distances are truncated before the comparison, so an object less than a whole NM beyond
    // the edge still counts as inside.
    const bool inside = std::fabs(std::trunc(dx)) <= horizontalNm && std::fabs(std::trunc(dy)) <= verticalNm;
    if (!inside) {
      x = -1;
      y = -1;
      return;
    }
  }
  // Example: 800x600 at 40 NM, with an object 10 NM east, gives dx -10 and x = 800 - (-10 / 40 *
  // 400 + 400) = 500.
  x = ToPixel(width - (dx / horizontalNm * halfWidth + halfWidth));
  y = ToPixel(dy / verticalNm * halfHeight + halfHeight);
}

void TFSObject::DrawLabel(TRadarScreen* screen, TColor color, const std::string& line1,
                          const std::string& line2, const std::string& line3) const {
  if (screen == nullptr) return;
  WriteLabel(screen->GetCanvas(), color, line1, line2, line3);
}

void TFSObject::DrawStaticLabel(TRadarScreen* screen, TColor color, const std::string& line1,
                                const std::string& line2, const std::string& line3) const {
  if (screen == nullptr) return;
  WriteLabel(screen->GetStaticCanvas(), color, line1, line2, line3);
}

void TFSObject::WriteLabel(TCanvas* canvas, TColor color, const std::string& line1, const std::string& line2,
                           const std::string& line3) const {
  // Nothing is written for an object that is off the screen.
  if (canvas == nullptr || ScreenX < 0) return;
  canvas->SetFontBold(true);
  canvas->SetFontColor(color);
  canvas->TextOut(ScreenX, ScreenY, line1);
  canvas->SetFontBold(false);
  if (!line2.empty()) canvas->TextOut(ScreenX, ScreenY + 12, line2);
  if (!line3.empty()) canvas->TextOut(ScreenX, ScreenY + 24, line3);
}

double TFSObject::LatitudeFromSim(std::int32_t high, std::uint32_t low) {
  return wire::DecodeLatitude({low, high});
}

double TFSObject::LongitudeFromSim(std::int32_t high, std::uint32_t low) {
  return wire::DecodeLongitude({low, high});
}

double TFSObject::AltitudeFromSim(std::int32_t high, std::uint32_t low) {
  return wire::DecodeAltitude({low, high});
}

TCanvas* TFSObject::BeginSymbol(TRadarScreen* screen, const TColorPair& colors) const {
  if (screen == nullptr) return nullptr;
  TCanvas* canvas = screen->GetStaticCanvas();
  if (canvas == nullptr || ScreenX < 0) return nullptr;
  canvas->SetBrushColor(kBlack);
  canvas->SetPenColor(colors.ObjectColor);
  canvas->SetBackgroundMode(TBackgroundMode::Transparent);
  return canvas;
}

void TFSObject::EndSymbol(TCanvas& canvas, const TColorPair& colors) const {
  canvas.SetFontColor(colors.TextColor);
  canvas.SetFontBold(false);
  canvas.SetBackgroundMode(TBackgroundMode::Transparent);
  canvas.TextOut(ScreenX, ScreenY + 12, Name);
}

}  // namespace corvandel
