#pragma once

#include "platform/TCanvas.h"

#include <QPointer>

#include <cstdint>
#include <functional>
#include <map>
#include <utility>

namespace corvandel {

class TAirport;
class TDisplayFrame;
class TTrafficSource;
struct TDisplaySettings;

// The radar scope: centre airport, range, range rings, the traffic controller it polls and draws,
// and the two off-screen layers of the display frame (the static layer with the airport and its
// beacons, and the traffic image composed from it) that it keeps in step and presents.
class TRadarScreen {
 public:
  explicit TRadarScreen(const TDisplaySettings* settings = nullptr);
  virtual ~TRadarScreen();
  TRadarScreen(const TRadarScreen&) = delete;
  TRadarScreen& operator=(const TRadarScreen&) = delete;

  // The per-tick cycle: present the picture, and while connected start a poll whenever the
  // countdown runs out; its answers, when they are in, are drawn by DrawTrafficCycle.
  virtual void Refresh();
  // The picture after a poll: the static layer copied onto the traffic image, the traffic drawn
  // on it, presented. Nothing while not connected.
  void DrawTrafficCycle();
  // Called after every traffic cycle drawn (the window shows the poll's other values then).
  void SetTrafficDrawnHandler(std::function<void()> handler) { TrafficDrawn = std::move(handler); }
  // Fills the traffic image with the display panel's colour and presents it.
  virtual void Clear();

  void SetDisplayFrame(TDisplayFrame* frame);
  TDisplayFrame* GetDisplayFrame() const;
  // Size of the drawing area in pixels (the frame's traffic image; 200 x 200 without a frame).
  std::int32_t GetWidth() const;
  std::int32_t GetHeight() const;
  void SetRange(double rangeNm);
  double GetRange() const { return Range; }
  void SetAirport(TAirport* airport);
  TAirport* GetAirport() const { return Airport; }
  void SetATC(TTrafficSource* atc) { ATC = atc; }
  TTrafficSource* GetATC() const { return ATC; }
  void SetConnected(bool connected) { Connected = connected; }
  bool GetConnected() const { return Connected; }
  // The settings every drawing routine reads (null: the defaults). Not owned.
  void SetDisplaySettings(const TDisplaySettings* settings);
  const TDisplaySettings& GetDisplaySettings() const;

  // The traffic image's and the static layer's canvases; null without a frame.
  TCanvas* GetCanvas() const;
  TCanvas* GetStaticCanvas() const;
  // The centre airport's position; 0 without an airport.
  double GetCenterLatitude() const;
  double GetCenterLongitude() const;

  void ShowRangeRing(std::int32_t distanceNm);
  void HideRangeRing(std::int32_t distanceNm);
  // Every ring distance known to the screen, in ascending order, with its shown flag.
  const std::map<std::int32_t, bool>& GetRangeRings() const { return RangeRings; }
  // Called in every traffic cycle right after the poll, before the traffic is drawn: where the
  // console applies a poll's results beyond the picture.
  void SetOnPolled(std::function<void()> handler) { OnPolled = std::move(handler); }
  // Timer ticks left before the next traffic cycle.
  std::int32_t GetCountdown() const { return Countdown; }

  void DrawStaticLayer();
  void ComposeLayers();
  void DrawTraffic();
  void Present();
  void RebuildStaticLayer();

 private:
  QPointer<TDisplayFrame> DisplayFrame;
  std::function<void()> TrafficDrawn;
  std::int32_t DefaultWidth = 200;
  std::int32_t DefaultHeight = 200;
  double Range = 50.0;
  TAirport* Airport = nullptr;
  TTrafficSource* ATC = nullptr;
  std::int32_t Countdown = 1;
  bool Connected = false;
  std::map<std::int32_t, bool> RangeRings;
  const TDisplaySettings* Settings = nullptr;
  std::function<void()> OnPolled;
};

}  // namespace corvandel
