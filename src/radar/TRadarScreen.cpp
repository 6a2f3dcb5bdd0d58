/*
 * Drives the radar picture through two layers kept in the display frame's images: the static
 * layer, drawn by the centre airport, and the traffic image, which starts each cycle as a copy of
 * the static layer. Changing the range, the airport or the frame size rebuilds the static layer
 * and presents it. Refresh counts ticks down and, while connected, asks the traffic source to
 * poll. The poll's callback composes the layers, draws the traffic and hands the result to the
 * paint box.
 */
#include "radar/TRadarScreen.h"

#include "radar/TAirport.h"
#include "radar/TDisplayFrame.h"
#include "radar/TDisplaySettings.h"
#include "radar/TImage.h"
#include "radar/TPaintBox.h"
#include "radar/TTrafficSource.h"

#include <QPalette>

namespace corvandel {

TRadarScreen::TRadarScreen(const TDisplaySettings* settings) : Settings(settings) {}

TRadarScreen::~TRadarScreen() {
  // The frame outlives the screen in the main window; it must not call back into a freed screen.
  if (DisplayFrame != nullptr && DisplayFrame->GetRadarScreen() == this)
    DisplayFrame->SetRadarScreen(nullptr);
}

void TRadarScreen::Refresh() {
  TCanvas* canvas = GetCanvas();
  if (ATC == nullptr || canvas == nullptr) return;
  // The previous picture is presented on every tick, so the paint box keeps it until a poll's
  // cycle replaces it.
  Present();
  // Once the countdown is reset to a refresh rate of 3, the next ticks bring it to 2, 1, 0 and -1,
  // so every fourth tick polls; while disconnected the countdown stays where it is.
  if (Connected) --Countdown;
  if (Countdown >= 0 || !Connected) return;
  Countdown = ATC->GetRefreshRate();
  canvas->SetBackgroundMode(TBackgroundMode::Transparent);
  ATC->Poll([this] { DrawTrafficCycle(); });
}

void TRadarScreen::DrawTrafficCycle() {
  TCanvas* canvas = GetCanvas();
  // A poll that comes back after the link was closed draws nothing: the picture shows no traffic.
  if (canvas == nullptr || !Connected) return;
  canvas->SetBackgroundMode(TBackgroundMode::Transparent);
  // The operator tools see each poll's results as soon as they are taken over.
  if (OnPolled) OnPolled();
  // The static layer is copied first, which gives each cycle a fresh background under the traffic
  // drawn next.
  ComposeLayers();
  DrawTraffic();
  Present();
  if (TrafficDrawn) TrafficDrawn();
}

void TRadarScreen::Clear() {
  TCanvas* canvas = GetCanvas();
  if (canvas == nullptr) return;
  // The fill takes the panel's window colour, and the brush's colour and style are put back
  // afterwards.
  const QColor panel = DisplayFrame->DisplayPanel->palette().color(QPalette::Window);
  const TColor savedColor = canvas->GetBrushColor();
  const TBrushStyle savedStyle = canvas->GetBrushStyle();
  canvas->SetBrushColor(RGBColor(panel.red(), panel.green(), panel.blue()));
  canvas->FillRect(0, 0, canvas->Width(), canvas->Height());
  canvas->SetBrushColor(savedColor);
  canvas->SetBrushStyle(savedStyle);
  Present();
}

void TRadarScreen::SetDisplayFrame(TDisplayFrame* frame) {
  if (frame == DisplayFrame) return;
  // The old frame is detached only if it still points here, so a frame already handed to another
  // screen keeps that screen.
  if (DisplayFrame != nullptr && DisplayFrame->GetRadarScreen() == this)
    DisplayFrame->SetRadarScreen(nullptr);
  DisplayFrame = frame;
  if (frame == nullptr) return;
  frame->SetRadarScreen(this);
  // Clear paints the new frame's traffic image in the panel colour and shows it.
  Clear();
}

TDisplayFrame* TRadarScreen::GetDisplayFrame() const {
  return DisplayFrame;
}

std::int32_t TRadarScreen::GetWidth() const {
  return DisplayFrame != nullptr ? DisplayFrame->Image->width() : DefaultWidth;
}

std::int32_t TRadarScreen::GetHeight() const {
  return DisplayFrame != nullptr ? DisplayFrame->Image->height() : DefaultHeight;
}

void TRadarScreen::SetRange(double rangeNm) {
  // An unchanged range returns early and skips a full static rebuild.
  if (rangeNm == Range) return;
  Range = rangeNm;
  RebuildStaticLayer();
}

void TRadarScreen::SetAirport(TAirport* airport) {
  if (airport == Airport) return;
  Airport = airport;
  RebuildStaticLayer();
}

void TRadarScreen::SetDisplaySettings(const TDisplaySettings* settings) {
  Settings = settings;
}

const TDisplaySettings& TRadarScreen::GetDisplaySettings() const {
  return Settings != nullptr ? *Settings : DefaultDisplaySettings();
}

TCanvas* TRadarScreen::GetCanvas() const {
  return DisplayFrame != nullptr ? &DisplayFrame->Image->Canvas : nullptr;
}

TCanvas* TRadarScreen::GetStaticCanvas() const {
  return DisplayFrame != nullptr ? &DisplayFrame->StaticLayerImage->Canvas : nullptr;
}

double TRadarScreen::GetCenterLatitude() const {
  return Airport != nullptr ? Airport->Latitude : 0.0;
}

double TRadarScreen::GetCenterLongitude() const {
  return Airport != nullptr ? Airport->Longitude : 0.0;
}

void TRadarScreen::ShowRangeRing(std::int32_t distanceNm) {
  RangeRings[distanceNm] = true;
}

void TRadarScreen::HideRangeRing(std::int32_t distanceNm) {
  RangeRings[distanceNm] = false;
}

void TRadarScreen::DrawStaticLayer() {
  if (Airport != nullptr) Airport->DrawStatic(this);
}

void TRadarScreen::ComposeLayers() {
  TCanvas* canvas = GetCanvas();
  TCanvas* staticCanvas = GetStaticCanvas();
  if (canvas != nullptr && staticCanvas != nullptr) canvas->CopyFrom(*staticCanvas);
}

void TRadarScreen::DrawTraffic() {
  if (ATC != nullptr) ATC->Draw(this);
}

void TRadarScreen::Present() {
  if (DisplayFrame == nullptr || DisplayFrame->Image == nullptr || DisplayFrame->PaintBox == nullptr) return;
  DisplayFrame->PaintBox->ShowPicture(DisplayFrame->Image->Canvas.Bitmap());
}

void TRadarScreen::RebuildStaticLayer() {
  DrawStaticLayer();
  ComposeLayers();
  Present();
}

}  // namespace corvandel
