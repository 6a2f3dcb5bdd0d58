#pragma once

#include "platform/TCanvas.h"

#include <QWidget>

namespace corvandel {

// A filled circle in the middle of its area, outlined black: the message window's COM indicator.
class TShape : public QWidget {
  Q_OBJECT

 public:
  explicit TShape(QWidget* parent = nullptr);

  // Fill colour (0x00BBGGRR); repaints when it changes.
  void SetBrushColor(TColor color);
  TColor GetBrushColor() const { return BrushColor; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TColor BrushColor = kWhite;
};

}  // namespace corvandel
