#pragma once

#include <QFrame>
#include <QLabel>
#include <QWidget>

class QEvent;
class QMouseEvent;
class QResizeEvent;

namespace corvandel {

class TImage;
class TPaintBox;
class TRadarScreen;
struct TDisplaySettings;

// The radar's visual container: a black panel holding the visible paint box and the hidden images
// whose bitmaps are the radar screen's layers. It keeps the surfaces at the size of the drawing
// area (the frame less a one-pixel border) and asks the radar screen to rebuild its static layer
// whenever that size changes. The display does not react to the mouse.
class TDisplayFrame : public QWidget {
  Q_OBJECT

 public:
  explicit TDisplayFrame(QWidget* parent = nullptr, const TDisplaySettings* settings = nullptr);
  ~TDisplayFrame() override;

  // Lays the surfaces out at (1, 1) with the frame's size less two, gives their canvases the
  // display font and rebuilds the attached radar screen's static layer. The sender is ignored.
  void FrameResize(QObject* sender);

  void SetRadarScreen(TRadarScreen* screen);
  TRadarScreen* GetRadarScreen() const { return RadarScreen; }

  // The settings whose font name the surfaces take (null: the defaults).
  void SetDisplaySettings(const TDisplaySettings* settings);
  const TDisplaySettings& GetDisplaySettings() const;

  // Mouse handlers of the panel, paint box and images: the display does not react to the mouse.
  void ImageMouseDown(QMouseEvent* event);
  void ImageMouseUp(QMouseEvent* event);
  void PaintBoxMouseMove(QMouseEvent* event);

  QFrame* DisplayPanel = nullptr;
  TPaintBox* PaintBox = nullptr;
  TImage* Image = nullptr;             // its bitmap is the traffic image
  TImage* BackgroundImage = nullptr;   // receives the centre airport's picture; never drawn
  TImage* StaticLayerImage = nullptr;  // its bitmap is the static layer
  QLabel* ZoomPanel = nullptr;         // hidden; nothing shows it
  TPaintBox* ZoomPaintBox = nullptr;
  TImage* ZoomImage = nullptr;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TRadarScreen* RadarScreen = nullptr;
  const TDisplaySettings* Settings = nullptr;
};

}  // namespace corvandel
