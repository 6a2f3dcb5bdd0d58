// The traffic on the radar: which aircraft are drawn, their dot and labels, and the own aircraft.

#include "platform/TCanvas.h"
#include "platform/TFontSizeGuard.h"
#include "radar/TAirport.h"
#include "radar/TDisplaySettings.h"
#include "radar/TRadarScreen.h"
#include "simlink/TrafficState.h"
#include "simlink/WireFormat.h"
#include "traffic/TATC.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <utility>

namespace corvandel {

namespace {

// Also the pen of the speed vector, so each vector has its aircraft's dot colour.
constexpr TColor kDotColor = RGBColor(255, 255, 0);        // yellow
constexpr TColor kOwnMarkerColor = RGBColor(0, 255, 255);  // aqua
constexpr TColor kClosedRunwayColor = RGBColor(255, 0, 0);
// The closed runway's note stands right of the airport symbol, above its code.
constexpr int kClosedRunwayDx = 10;
constexpr int kClosedRunwayDy = -14;
constexpr int kLabelFontSizePt = 7;
// The dot's box runs from two pixels left and above the track position to two pixels right and
// below it.
constexpr int kDotRadius = 2;
constexpr int kFirstLineDy = 8;
constexpr int kAltitudeLineDy = 20;
// ProjectTraffic projects nothing for a smaller range, so every record keeps the screen position
// of the last projection.
constexpr double kMinimumRangeNm = 1e-8;
// 20 - 8 = 12: the altitude line stands 12 pixels below the first label line, both by default and
// after placement.
constexpr int kLineSpacing = kAltitudeLineDy - kFirstLineDy;
constexpr TColor kTrailColor = RGBColor(150, 150, 0);
constexpr TColor kSelectionColor = RGBColor(255, 255, 255);
// The ring's box runs from x - 7 to x + 8, one pixel further on the right and bottom edges.
constexpr int kSelectionRadius = 7;
// 2 / 2 is 1 in integer arithmetic, so each trail point fills the rectangle from px - 1 to px + 2.
constexpr int kTrailDotSize = 2;
// The speed vector shows where the aircraft is in this many seconds.
constexpr double kSpeedVectorSeconds = 60.0;
// Extended centrelines: their length and the distance between ticks, in nautical miles, and the
// ticks' half length in pixels (longer at every fifth mile).
constexpr int kCentrelineNm = 10;
// Tick half lengths: 3 pixels at most miles, 5 at every fifth mile (miles 5 and 10).
constexpr int kTickHalf = 3;
constexpr int kLongTickHalf = 5;

// From this altitude on the label is a flight level.
constexpr std::int32_t kFlightLevelFromFt = 18000;

// Whether the aircraft's state shows an altitude; without "label all aircraft", only such aircraft
// get an altitude line and, in the ATC and Route modes, a first line.
bool Labelled(const TAircraft& aircraft) {
  return trafficstate::ShowsAltitude(aircraft.State);
}

std::string RunwayText(const TAircraft& aircraft) {
  return "RWY " + wire::RunwayText(aircraft.RunwayNumber, aircraft.RunwayDesignator);
}

// In RWY mode an aircraft with no runway (number 0) shows its route instead; an unknown mode gives
// an empty first line.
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

}  // namespace

// Below 18000 ft, plain feet, negatives included. Above, hundreds are rounded half away from zero:
// 35000 gives FL350, 18049 gives FL180, 18050 gives FL181.
std::string TATC::AltitudeText(std::int32_t altitudeFt) {
  if (altitudeFt < kFlightLevelFromFt) return std::to_string(altitudeFt);
  char text[16];
  std::snprintf(text, sizeof text, "FL%03ld", std::lround(altitudeFt / 100.0));
  return text;
}

namespace {

// The own altitude as whole feet without leading zeros; nothing when it rounds to 0.
std::string OwnAltitudeText(double altitudeFt) {
  // A non-finite altitude shows no altitude line; 0.4 ft rounds to 0 and shows nothing either.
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
  // Projection comes first and runs even without a canvas: IsDrawn, AircraftAt, label placement
  // and every later drawing step read the TrackX/TrackY set here.
  ProjectTraffic(screen->GetWidth(), screen->GetHeight(), screen->GetRange(), screen->GetCenterLatitude(),
                 screen->GetCenterLongitude());
  TCanvas* canvas = screen->GetCanvas();
  if (canvas == nullptr) return;
  // Text is drawn without an opaque box behind it, so labels do not cover dots, trails or
  // centrelines.
  canvas->SetBackgroundMode(TBackgroundMode::Transparent);
  const TDisplaySettings& settings = screen->GetDisplaySettings();
  // The selection goes with its aircraft.
  if (SelectedKey != 0) {
    const TAircraft* selected = GetSelected();
    // A selected key whose record is missing or gone is dropped here, so the ring cannot move to a
    // later aircraft with the same key.
    if (selected == nullptr || selected->Gone) SelectedKey = 0;
  }
  if (settings.ShowRunways) DrawCentrelines(screen, *canvas);
  {
    // Every aircraft sets the label size and puts the previous one back; holding it for the whole
    // list spares the canvas a new font per aircraft and leaves the same picture.
    TFontSizeGuard size(*canvas);
    canvas->SetFontSize(kLabelFontSizePt);
    // Trails and speed vectors come before the dots and labels, so those are drawn over them.
    if (settings.ShowTrails || settings.ShowSpeedVectors) {
      for (const auto& aircraft : AircraftList) {
        if (IsDrawn(*aircraft)) DrawTrackHistory(*aircraft, screen, *canvas);
      }
    }
    // Placement must come before the aircraft loop: DrawAircraft reads the LabelDx, LabelDy and
    // LabelMoved it sets.
    if (settings.PlaceLabels) PlaceLabels(screen, *canvas);
    for (const auto& aircraft : AircraftList) {
      if (!Hidden(*aircraft)) DrawAircraft(*aircraft, screen, LabelMode);
    }
    DrawClosedRunway(screen, *canvas);
  }
  // The own aircraft on top, at most once: on the ground only with the Taxi filter.
  if (OnGround != 0) {
    if (ShowTaxi) DrawOwnMarker(screen);
    return;
  }
  DrawOwnMarker(screen);
}

// The altitude limits are off while 0 or below. With an upper limit of 10000, an aircraft at 12000
// ft is hidden; the departure/arrival filter passes an aircraft when either end is the centre
// airport.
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
    // A TrackX of -1 is what IsDrawn and DrawAircraft treat as not on the scope.
    ProjectToScreen(aircraft->TrackLatitude, aircraft->TrackLongitude, centerLatitude, centerLongitude, width,
                    height, rangeNm, true, aircraft->TrackX, aircraft->TrackY);
  }
  ProjectToScreen(Latitude, Longitude, centerLatitude, centerLongitude, width, height, rangeNm, true, ScreenX,
                  ScreenY);
}

void TATC::LabelLines(const TAircraft& aircraft, TLabelMode labelMode, bool labelAll, std::string& first,
                      std::string& second) const {
  first.clear();
  second.clear();
  // The ID and RWY modes give the first line to every aircraft; ATC and Route only to labelled
  // ones unless all are labelled. A taxiing aircraft in ID mode may thus show its key with no
  // altitude line.
  if (labelAll || labelMode == TLabelMode::ID || labelMode == TLabelMode::RWY || Labelled(aircraft))
    first = FirstLine(aircraft, labelMode);
  if (labelAll || Labelled(aircraft)) second = AltitudeText(aircraft.TrackAltitude);
}

void TATC::DrawAircraft(TAircraft& aircraft, TRadarScreen* screen, TLabelMode labelMode) {
  if (aircraft.Gone || aircraft.TrackX == -1 || screen == nullptr) return;
  TCanvas* canvas = screen->GetCanvas();
  if (canvas == nullptr) return;
  // The guard puts the caller's font size back, so a direct call leaves the canvas as it found it.
  TFontSizeGuard size(*canvas);
  canvas->SetFontSize(kLabelFontSizePt);
  const TDisplaySettings& settings = screen->GetDisplaySettings();

  const int x = aircraft.TrackX;
  const int y = aircraft.TrackY;
  canvas->SetBrushColor(kDotColor);
  canvas->SetBrushStyle(TBrushStyle::Solid);
  canvas->Ellipse(x - kDotRadius, y - kDotRadius, x + kDotRadius, y + kDotRadius);
  canvas->SetFontBold(false);
  // The ring is drawn with a clear brush so the dot stays visible, and the previous pen is put
  // back.
  if (SelectedKey != 0 && aircraft.Key == SelectedKey) {
    const TColor pen = canvas->GetPenColor();
    canvas->SetPenColor(kSelectionColor);
    canvas->SetBrushStyle(TBrushStyle::Clear);
    canvas->Ellipse(x - kSelectionRadius, y - kSelectionRadius, x + kSelectionRadius + 1, y + kSelectionRadius + 1);
    canvas->SetPenColor(pen);
  }

  std::string firstLine;
  std::string secondLine;
  LabelLines(aircraft, labelMode, settings.LabelAllAircraft, firstLine, secondLine);
  const TColor textColor = settings.Aircraft.TextColor;
  canvas->SetFontColor(textColor);
  // Without placement the label stands 8 pixels below the dot, the same offset PlaceLabels gives
  // labels it does not place.
  int labelX = x;
  int labelY = y + kFirstLineDy;
  if (settings.PlaceLabels) {
    labelX = x + aircraft.LabelDx;
    labelY = y + aircraft.LabelDy;
    if (aircraft.LabelMoved && (!firstLine.empty() || !secondLine.empty())) {
      // The leader line from the dot to the nearest point of the label.
      const int width = std::max(canvas->TextWidth(firstLine), canvas->TextWidth(secondLine));
      // The same height formula as PlaceLabels, so the line ends on the box the placer worked
      // with.
      const int height = secondLine.empty() ? canvas->TextHeight(firstLine) : kLineSpacing + canvas->TextHeight(secondLine);
      // The nearest point of the label box: dot (100,100), label at (120,90), 40 wide and 24 high,
      // gives (120,100), a horizontal line to its left edge.
      const int toX = std::clamp(x, labelX, labelX + width);
      const int toY = std::clamp(y, labelY, labelY + height);
      const TColor pen = canvas->GetPenColor();
      canvas->SetPenColor(textColor);
      canvas->Line(x, y, toX, toY);
      canvas->SetPenColor(pen);
    }
  }
  if (!firstLine.empty()) canvas->TextOut(labelX, labelY, firstLine);
  if (!secondLine.empty()) canvas->TextOut(labelX, labelY + kLineSpacing, secondLine);
}

bool TATC::IsDrawn(const TAircraft& aircraft) const {
  return !aircraft.Gone && aircraft.TrackX != -1 && !Hidden(aircraft);
}

TAircraft* TATC::GetSelected() {
  return SelectedKey != 0 ? FindAircraft(SelectedKey) : nullptr;
}

std::int32_t TATC::AircraftAt(int x, int y, int radius) const {
  std::int32_t best = 0;
  // Starting at radius² + 1 lets a dot exactly at the radius count: radius 10 starts at 101, and a
  // dot 6 right and 8 below gives 100. With the strict comparison, the first aircraft in the list
  // wins a tie.
  long bestDistance = static_cast<long>(radius) * radius + 1;
  for (const auto& aircraft : AircraftList) {
    if (!IsDrawn(*aircraft)) continue;
    const long dx = aircraft->TrackX - x;
    const long dy = aircraft->TrackY - y;
    const long distance = dx * dx + dy * dy;
    if (distance < bestDistance) {
      bestDistance = distance;
      best = aircraft->Key;
    }
  }
  return best;
}

void TATC::DrawTrackHistory(const TAircraft& aircraft, TRadarScreen* screen, TCanvas& canvas) const {
  const TDisplaySettings& settings = screen->GetDisplaySettings();
  const std::int32_t width = screen->GetWidth();
  const std::int32_t height = screen->GetHeight();
  const double range = screen->GetRange();
  const double centerLatitude = screen->GetCenterLatitude();
  const double centerLongitude = screen->GetCenterLongitude();
  if (settings.ShowTrails) {
    canvas.SetBrushColor(kTrailColor);
    canvas.SetBrushStyle(TBrushStyle::Solid);
    const std::size_t count = aircraft.HistoryCount();
    // The newest history point is skipped; each point is projected on its own, since the history
    // keeps latitude and longitude.
    for (std::size_t i = 0; i + 1 < count; ++i) {
      const TAircraft::TTrackPoint& point = aircraft.HistoryPoint(i);
      std::int32_t px = -1;
      std::int32_t py = -1;
      ProjectToScreen(point.Latitude, point.Longitude, centerLatitude, centerLongitude, width, height, range, true,
                      px, py);
      // Points off the scope (projected to -1) are left out.
      if (px >= 0) canvas.FillRect(px - kTrailDotSize / 2, py - kTrailDotSize / 2, px + kTrailDotSize / 2 + 1,
                                   py + kTrailDotSize / 2 + 1);
    }
  }
  double latitude = 0.0;
  double longitude = 0.0;
  // The end is where the aircraft is in 60 seconds if it keeps the motion Predict derives from its
  // history; no history span, no vector.
  if (settings.ShowSpeedVectors && aircraft.Predict(kSpeedVectorSeconds, latitude, longitude)) {
    std::int32_t px = 0;
    std::int32_t py = 0;
    // This end is used as projected, unlike the dot and trail points whose off-scope result is
    // tested against -1.
    ProjectToScreen(latitude, longitude, centerLatitude, centerLongitude, width, height, range, false, px, py);
    const TColor pen = canvas.GetPenColor();
    canvas.SetPenColor(kDotColor);
    canvas.Line(aircraft.TrackX, aircraft.TrackY, px, py);
    canvas.SetPenColor(pen);
  }
}

void TATC::PlaceLabels(TRadarScreen* screen, TCanvas& canvas) {
  const TDisplaySettings& settings = screen->GetDisplaySettings();
  LabelRequests.clear();
  LabelOwners.clear();
  std::string first;
  std::string second;
  for (const auto& aircraft : AircraftList) {
    if (!IsDrawn(*aircraft)) continue;
    LabelLines(*aircraft, LabelMode, settings.LabelAllAircraft, first, second);
    // An aircraft without label text takes no room in placement.
    if (first.empty() && second.empty()) continue;
    const int width = std::max(canvas.TextWidth(first), canvas.TextWidth(second));
    const int height = second.empty() ? canvas.TextHeight(first) : kLineSpacing + canvas.TextHeight(second);
    LabelRequests.push_back({aircraft->Key, aircraft->TrackX, aircraft->TrackY, width, height});
    LabelOwners.push_back(aircraft.get());
  }
  // LabelPlacements is read below at the same index as LabelRequests and LabelOwners.
  Placer.Place(LabelRequests, screen->GetWidth(), screen->GetHeight(), LabelPlacements);
  // Every record first gets the usual offset, so aircraft hidden or without text this time do not
  // keep an old placement.
  for (const auto& aircraft : AircraftList) {
    aircraft->LabelDx = 0;
    aircraft->LabelDy = kFirstLineDy;
    aircraft->LabelMoved = false;
  }
  std::vector<TLabelRect> usual;
  std::vector<TLabelRect> placed;
  usual.reserve(LabelRequests.size());
  placed.reserve(LabelRequests.size());
  for (std::size_t i = 0; i < LabelRequests.size(); ++i) {
    TAircraft& aircraft = *LabelOwners[i];
    const TLabelPlacement& placement = LabelPlacements[i];
    // The placed box is stored relative to the dot: a box left at 130 for a dot at 100 gives
    // LabelDx 30.
    aircraft.LabelDx = placement.Box.Left - aircraft.TrackX;
    aircraft.LabelDy = placement.Box.Top - aircraft.TrackY;
    aircraft.LabelMoved = placement.Moved;
    usual.push_back(TLabelPlacer::UsualBox(LabelRequests[i]));
    placed.push_back(placement.Box);
  }
  // Both counts are over the same labels, once in their usual boxes and once placed, which is what
  // the overlap getters report.
  UsualOverlaps = TLabelPlacer::CountOverlappingPairs(usual);
  PlacedOverlaps = TLabelPlacer::CountOverlappingPairs(placed);
}

void TATC::DrawCentrelines(TRadarScreen* screen, TCanvas& canvas) const {
  if (Airport == nullptr) return;
  // The runways in use: those the aircraft from or to the centre airport are given.
  std::set<std::pair<int, int>> inUse;
  for (const auto& aircraft : AircraftList) {
    if (aircraft->Gone || aircraft->RunwayNumber == 0) continue;
    if (aircraft->Departure != Airport->ICAO && aircraft->Destination != Airport->ICAO) continue;
    inUse.emplace(aircraft->RunwayNumber, aircraft->RunwayDesignator);
  }
  // No runway in use: nothing is drawn and the pen is left alone.
  if (inUse.empty()) return;
  const std::int32_t width = screen->GetWidth();
  const std::int32_t height = screen->GetHeight();
  const double range = screen->GetRange();
  const double centerLatitude = screen->GetCenterLatitude();
  const double centerLongitude = screen->GetCenterLongitude();
  // The dots are outlined with the pen in force; it is put back afterwards.
  const TColor pen = canvas.GetPenColor();
  canvas.SetPenColor(screen->GetDisplaySettings().Runway.ObjectColor);
  for (const auto& runway : Airport->Runways) {
    std::uint8_t number = 0;
    std::uint8_t designator = 0;
    // Runway names that do not parse to a number and designator get no centreline.
    if (!wire::ParseRunwayName(runway->Name, number, designator)) continue;
    if (inUse.count({number, designator}) == 0) continue;
    std::int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    ProjectToScreen(runway->Latitude, runway->Longitude, centerLatitude, centerLongitude, width, height, range,
                    false, x0, y0);
    double latitude = 0.0;
    double longitude = 0.0;
    runway->ApproachPoint(kCentrelineNm, latitude, longitude);
    ProjectToScreen(latitude, longitude, centerLatitude, centerLongitude, width, height, range, false, x1, y1);
    canvas.Line(x0, y0, x1, y1);
    const double length = std::hypot(static_cast<double>(x1 - x0), static_cast<double>(y1 - y0));
    // A line under one pixel has no direction to tick across, and this also keeps the division
    // below away from zero.
    if (length < 1.0) continue;
    // Ticks across the line at every nautical mile.
    const double ux = (x1 - x0) / length;
    const double uy = (y1 - y0) / length;
    for (int nm = 1; nm <= kCentrelineNm; ++nm) {
      // The tick for mile nm sits nm tenths of the way out: with x0 0 and x1 100, mile 3 is at 30.
      const double cx = x0 + (x1 - x0) * nm / static_cast<double>(kCentrelineNm);
      const double cy = y0 + (y1 - y0) * nm / static_cast<double>(kCentrelineNm);
      const int half = nm % 5 == 0 ? kLongTickHalf : kTickHalf;
      canvas.Line(static_cast<int>(std::lround(cx - uy * half)), static_cast<int>(std::lround(cy + ux * half)),
                  static_cast<int>(std::lround(cx + uy * half)), static_cast<int>(std::lround(cy - ux * half)));
    }
  }
  canvas.SetPenColor(pen);
}

void TATC::DrawClosedRunway(TRadarScreen* screen, TCanvas& canvas) const {
  const std::string text = ClosedRunwayText();
  // A closed runway without a centre airport has nowhere to be drawn.
  if (text.empty() || Airport == nullptr) return;
  std::int32_t x = -1;
  std::int32_t y = -1;
  ProjectToScreen(Airport->Latitude, Airport->Longitude, screen->GetCenterLatitude(),
                  screen->GetCenterLongitude(), screen->GetWidth(), screen->GetHeight(), screen->GetRange(), true,
                  x, y);
  // The note is left out while the airport is off the scope.
  if (x < 0) return;
  canvas.SetFontBold(true);
  canvas.SetFontColor(kClosedRunwayColor);
  canvas.TextOut(x + kClosedRunwayDx, y + kClosedRunwayDy, text);
  // Later text on the canvas is not bold.
  canvas.SetFontBold(false);
}

void TATC::DrawOwnMarker(TRadarScreen* screen) {
  // An aqua "*" with the own aircraft's name and altitude; the altitude line is empty when it
  // rounds to 0 ft.
  DrawLabel(screen, kOwnMarkerColor, "*", Name, OwnAltitudeText(Altitude));
}

}  // namespace corvandel
