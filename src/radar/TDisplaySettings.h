#pragma once

#include "platform/TCanvas.h"

#include <cstdint>
#include <string>

namespace corvandel {

// The object colour (symbol pen) and text colour (label font) of one drawn class.
struct TColorPair {
  TColor ObjectColor = 0xFF0000;
  TColor TextColor = 0xFF0000;
};

// The program-wide display settings, filled by the display configuration script at start-up and
// read by every drawing routine through the radar screen. Colours are 0x00BBGGRR; every pair
// starts blue.
struct TDisplaySettings {
  // Font of the radar's drawing surfaces; empty means the window system's default font.
  std::string FontName;
  // Stored for the script; nothing draws with them.
  std::int32_t SmallFontSize = 0;
  std::int32_t NormalFontSize = 0;
  // Range rings and their distance labels.
  TColor RangeColor = 0x000000;
  TColorPair Aircraft;
  TColorPair Airport;
  TColorPair Runway;
  TColorPair VOR;
  TColorPair DME;
  TColorPair NDB;
  TColorPair Intersection;

  // The operator's display options (a button, a key and a script variable each). All off, with
  // the intersections on, is the classic picture.
  // Runways from the airport file, with extended centrelines for the runways in use.
  bool ShowRunways = false;
  // A label for every drawn aircraft, whatever its state.
  bool LabelAllAircraft = false;
  // The last positions of each aircraft as small dots.
  bool ShowTrails = false;
  // A line to where each aircraft will be in a minute.
  bool ShowSpeedVectors = false;
  // Labels moved around their dots so that they do not cover each other.
  bool PlaceLabels = false;
  bool ShowIntersections = true;
  // Intersections only this close to the centre (nautical miles); 0: all within the range.
  std::int32_t IntersectionRadiusNm = 0;
};

// The settings a radar screen or display frame uses until it is handed the program's own.
const TDisplaySettings& DefaultDisplaySettings();

}  // namespace corvandel
