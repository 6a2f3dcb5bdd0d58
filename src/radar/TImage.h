#pragma once

#include "platform/TCanvas.h"

#include <QWidget>

namespace corvandel {

// An image control of the display frame: never shown; its bitmap (through Canvas) serves the radar
// as an off-screen layer or receives the airport picture.
class TImage : public QWidget {
  Q_OBJECT

 public:
  explicit TImage(QWidget* parent = nullptr);

  TCanvas Canvas;
};

}  // namespace corvandel
