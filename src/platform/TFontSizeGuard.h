#pragma once

#include "platform/TCanvas.h"

namespace corvandel {

// Remembers a canvas's font size for the lifetime of the guard and puts it back afterwards.
class TFontSizeGuard {
 public:
  explicit TFontSizeGuard(TCanvas& canvas) : Canvas(canvas), SavedSizePt(canvas.GetFontSize()) {}
  ~TFontSizeGuard() { Canvas.SetFontSize(SavedSizePt); }
  TFontSizeGuard(const TFontSizeGuard&) = delete;
  TFontSizeGuard& operator=(const TFontSizeGuard&) = delete;

 private:
  TCanvas& Canvas;
  int SavedSizePt;
};

}  // namespace corvandel
