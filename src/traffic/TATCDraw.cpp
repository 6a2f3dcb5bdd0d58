// The traffic on the radar: which aircraft are drawn, their dot and labels, and the own aircraft.

#include "platform/TCanvas.h"
#include "platform/TFontSizeGuard.h"
#include "radar/TAirport.h"
#include "radar/TDisplaySettings.h"
#include "radar/TRadarScreen.h"
#include "simlink/TrafficState.h"
#include "simlink/WireFormat.h"
#include "traffic/TATC.h"

#include <cmath>
#include <cstdio>

namespace corvandel {

namespace {

constexpr TColor kDotColor = RGBColor(255, 255, 0);        // yellow
constexpr TColor kOwnMarkerColor = RGBColor(0, 255, 255);  // aqua
constexpr int kLabelFontSizePt = 7;
constexpr int kDotRadius = 2;
constexpr int kFirstLineDy = 8;
constexpr int kAltitudeLineDy = 20;
constexpr double kMinimumRangeNm = 1e-8;

// From this altitude on the label is a flight level.
constexpr std::int32_t kFlightLevelFromFt = 18000;

bool Labelled(const TAircraft& aircraft) {
  return trafficstate::ShowsAltitude(aircraft.State);
}

std::string RunwayText(const TAircraft& aircraft) {
  return "RWY " + wire::RunwayText(aircraft.RunwayNumber, aircraft.RunwayDesignator);
}

std::string FirstLine(const TAircraft& aircraft, TLabelMode labelMode) {
  switch (labelMode) {
    case TLabelMode::ATC:
      return aircraft.ATCId;
    case TLabelMode::Route:
      return TATC::RouteText(aircraft);
    case TLabelMode::ID:
      return std::to_string(aircraft.Key);
    case TLabelMode::RWY:
      return aircraft.RunwayNumber == 0 ? TATC::RouteText(aircraft) : RunwayText(aircraft);
    default:
      return std::string();
  }
}

// Feet below the flight-level altitude, else "FL" and hundreds of feet with at least three digits.
std::string AltitudeText(std::int32_t altitudeFt) {
  if (altitudeFt < kFlightLevelFromFt) return std::to_string(altitudeFt);
  char text[16];
  std::snprintf(text, sizeof text, "FL%03ld", std::lround(altitudeFt / 100.0));
  return text;
}

// The own altitude as whole feet without leading zeros; nothing when it rounds to 0.
std::string OwnAltitudeText(double altitudeFt) {
  if (!std::isfinite(altitudeFt)) return std::string();
  const long long feet = std::llround(altitudeFt);
  return feet == 0 ? std::string() : std::to_string(feet);
}

}  // namespace

std::string TATC::RouteText(const TAircraft& aircraft) {
  return aircraft.Departure + "-" + aircraft.Destination;
}

void TATC::Draw(TRadarScreen* screen) {
  TFSObject::Draw(screen);
  if (screen == nullptr) return;
  ProjectTraffic(screen->GetWidth(), screen->GetHeight(), screen->GetRange(), screen->GetCenterLatitude(),
                 screen->GetCenterLongitude());
  TCanvas* canvas = screen->GetCanvas();
  if (canvas == nullptr) return;
  canvas->SetBackgroundMode(TBackgroundMode::Transparent);
  {
    // Every aircraft sets the label size and puts the previous one back; holding it for the whole
    // list spares the canvas a new font per aircraft and leaves the same picture.
    TFontSizeGuard size(*canvas);
    canvas->SetFontSize(kLabelFontSizePt);
    for (const auto& aircraft : AircraftList) {
      if (!Hidden(*aircraft)) DrawAircraft(*aircraft, screen, LabelMode);
    }
  }
  // The own aircraft on top, at most once: on the ground only with the Taxi filter.
  if (OnGround != 0) {
    if (ShowTaxi) DrawOwnMarker(screen);
    return;
  }
  DrawOwnMarker(screen);
}

bool TATC::Hidden(const TAircraft& aircraft) const {
  if (DepArrFilter) {
    // Without a centre airport no aircraft departs from or arrives at it.
    if (Airport == nullptr) return true;
    if (aircraft.Departure != Airport->ICAO && aircraft.Destination != Airport->ICAO) return true;
  }
  if (UpperLimit > 0 && aircraft.TrackAltitude > UpperLimit) return true;
  if (LowerLimit > 0 && aircraft.TrackAltitude < LowerLimit) return true;
  if (!trafficstate::IsOnScope(aircraft.State)) return true;
  if (!ShowTaxi && trafficstate::IsTaxiing(aircraft.State)) return true;
  return false;
}

void TATC::ProjectTraffic(std::int32_t width, std::int32_t height, double rangeNm, double centerLatitude,
                          double centerLongitude) {
  if (rangeNm < kMinimumRangeNm) return;
  for (const auto& aircraft : AircraftList) {
    ProjectToScreen(aircraft->TrackLatitude, aircraft->TrackLongitude, centerLatitude, centerLongitude, width,
                    height, rangeNm, true, aircraft->TrackX, aircraft->TrackY);
  }
  ProjectToScreen(Latitude, Longitude, centerLatitude, centerLongitude, width, height, rangeNm, true, ScreenX,
                  ScreenY);
}

void TATC::DrawAircraft(TAircraft& aircraft, TRadarScreen* screen, TLabelMode labelMode) {
  if (aircraft.Gone || aircraft.TrackX == -1 || screen == nullptr) return;
  TCanvas* canvas = screen->GetCanvas();
  if (canvas == nullptr) return;
  TFontSizeGuard size(*canvas);
  canvas->SetFontSize(kLabelFontSizePt);

  const int x = aircraft.TrackX;
  const int y = aircraft.TrackY;
  canvas->SetBrushColor(kDotColor);
  canvas->SetBrushStyle(TBrushStyle::Solid);
  canvas->Ellipse(x - kDotRadius, y - kDotRadius, x + kDotRadius, y + kDotRadius);
  canvas->SetFontBold(false);

  const std::string firstLine = FirstLine(aircraft, labelMode);
  canvas->SetFontColor(screen->GetDisplaySettings().Aircraft.TextColor);
  if (labelMode == TLabelMode::ID || labelMode == TLabelMode::RWY || Labelled(aircraft))
    canvas->TextOut(x, y + kFirstLineDy, firstLine);
  if (Labelled(aircraft)) canvas->TextOut(x, y + kAltitudeLineDy, AltitudeText(aircraft.TrackAltitude));
}

void TATC::DrawOwnMarker(TRadarScreen* screen) {
  DrawLabel(screen, kOwnMarkerColor, "*", Name, OwnAltitudeText(Altitude));
}

}  // namespace corvandel
