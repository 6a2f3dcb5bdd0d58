#pragma once

#include "platform/PixelProbe.h"
#include "radar/TAirport.h"
#include "radar/TDisplayFrame.h"
#include "radar/TDisplaySettings.h"
#include "radar/TImage.h"
#include "radar/TPaintBox.h"
#include "radar/TRadarScreen.h"

#include <gtest/gtest.h>

namespace corvandel::test {

constexpr TColor kRed = RGBColor(255, 0, 0);
constexpr TColor kGreen = RGBColor(0, 255, 0);
constexpr TColor kBlue = RGBColor(0, 0, 255);
constexpr TColor kYellow = RGBColor(255, 255, 0);
constexpr TColor kCyan = RGBColor(0, 255, 255);
constexpr TColor kMagenta = RGBColor(255, 0, 255);
constexpr TColor kOrange = RGBColor(255, 128, 0);
constexpr TColor kGrey = RGBColor(128, 128, 128);
constexpr TColor kWhiteColor = RGBColor(255, 255, 255);

// A radar screen over a display frame whose drawing area is 800 x 400 pixels (the frame is two
// pixels larger), centred on an airport at 49.5 N 11.0 E, at the default range of 50 NM: one
// nautical mile is 8 pixels and the centre is (400, 200).
class ScopeTest : public ::testing::Test {
 protected:
  static constexpr int kWidth = 800;
  static constexpr int kHeight = 400;

  ScopeTest() : Frame(nullptr, &Settings), Screen(&Settings) {
    Frame.resize(kWidth + 2, kHeight + 2);
    Frame.FrameResize(nullptr);
    Screen.SetDisplayFrame(&Frame);
    Airport.ICAO = "EDDN";
    Airport.Latitude = 49.5;
    Airport.Longitude = 11.0;
  }

  // Puts an object where the projection lands it on the pixel (x, y) (at range 50 on 800 x 400).
  void PlaceAtPixel(TFSObject& object, int x, int y) const {
    object.Longitude = Airport.Longitude + (x - 400 + 0.5) / 8.0 / NmPerDegreeLongitudeAt(Airport.Latitude);
    object.Latitude = Airport.Latitude + (200 - y - 0.5) / 8.0 / kNmPerDegreeLatitude;
  }

  TCanvas& Static() { return *Screen.GetStaticCanvas(); }
  TCanvas& TrafficImage() { return *Screen.GetCanvas(); }

  TDisplaySettings Settings;
  TDisplayFrame Frame;
  TRadarScreen Screen;
  TAirport Airport;
};

}  // namespace corvandel::test
