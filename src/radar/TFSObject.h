#pragma once

#include "platform/TCanvas.h"

#include <cstdint>
#include <string>

namespace corvandel {

class TRadarScreen;
struct TColorPair;

// Nautical miles per degree of latitude, and per degree of longitude on the equator, in the flat
// radar projection.
constexpr double kNmPerDegreeLatitude = 59.719;
constexpr double kNmPerDegreeLongitude = 60.097;

// Nautical miles per degree of longitude at a latitude: the equator's degree shrunk by the cosine of
// the latitude (never quite 0, so that the poles stay finite).
double NmPerDegreeLongitudeAt(double latitude);
// The distance in nautical miles between two positions as the radar's projection measures it (in
// the scale of the first position's latitude).
double DistanceNm(double latitude, double longitude, double fromLatitude, double fromLongitude);
// Pixels per nautical mile of the projection on a drawing area of that size and range.
double PixelsPerNm(std::int32_t width, std::int32_t height, double rangeNm);
// The range used when a range of exactly 0 reaches the projection.
constexpr double kFallbackRangeNm = 50.0;

// Base of everything drawn at a geographic position: map objects, holds and the traffic.
class TFSObject {
 public:
  TFSObject() = default;
  TFSObject(const TFSObject&) = default;
  TFSObject& operator=(const TFSObject&) = default;
  virtual ~TFSObject() = default;

  // Projects the position onto the screen with clipping (ScreenX and ScreenY; -1 when off the
  // screen). Derived classes call this first and then draw.
  virtual void Draw(TRadarScreen* screen);

  // Flat north-up projection: the range is the distance from the centre to the edge of the longer
  // side, and a nautical mile has the same length east-west as north-south (longitude differences
  // are scaled to the centre's latitude). With clip set, positions beyond the range give (-1, -1).
  static void ProjectToScreen(double latitude, double longitude, double centerLatitude,
                              double centerLongitude, std::int32_t width, std::int32_t height, double rangeNm,
                              bool clip, std::int32_t& x, std::int32_t& y);

  // Three-line label at the screen point: line1 bold, line2 12 and line3 24 pixels lower when not
  // empty. DrawLabel writes on the traffic image, DrawStaticLabel on the static layer.
  void DrawLabel(TRadarScreen* screen, TColor color, const std::string& line1, const std::string& line2,
                 const std::string& line3) const;
  void DrawStaticLabel(TRadarScreen* screen, TColor color, const std::string& line1, const std::string& line2,
                       const std::string& line3) const;

  // The simulator's 64-bit fixed-point positions, split in a signed high and unsigned low half.
  static double LatitudeFromSim(std::int32_t high, std::uint32_t low);
  static double LongitudeFromSim(std::int32_t high, std::uint32_t low);
  static double AltitudeFromSim(std::int32_t high, std::uint32_t low);

  std::string Name;
  double Altitude = 0.0;   // feet
  double Latitude = 0.0;   // degrees, north positive
  double Longitude = 0.0;  // degrees, east positive
  std::int32_t ScreenX = -1;
  std::int32_t ScreenY = -1;

 protected:
  // First steps of every navaid symbol: the static canvas with a black brush, the class's pen colour
  // and a transparent background, or null when nothing is to be drawn (no screen, no static canvas,
  // off the screen).
  TCanvas* BeginSymbol(TRadarScreen* screen, const TColorPair& colors) const;
  // Last step: the name in the class's text colour, not bold, 12 pixels below the point.
  void EndSymbol(TCanvas& canvas, const TColorPair& colors) const;

 private:
  void WriteLabel(TCanvas* canvas, TColor color, const std::string& line1, const std::string& line2,
                  const std::string& line3) const;
};

}  // namespace corvandel
