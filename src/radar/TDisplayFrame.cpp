/*
 * Builds the radar's black panel with its visible paint box and hidden images, and keeps them
 * sized to the frame. The constructor creates the children, sends their mouse events through
 * eventFilter to handlers that do nothing, and lays them out once. Each later resize of the frame
 * repeats that layout. Once a radar screen is attached, each resize also makes the screen rebuild
 * its static layer, so the layers always match the drawing area.
 */
#include "radar/TDisplayFrame.h"

#include "radar/TDisplaySettings.h"
#include "radar/TImage.h"
#include "radar/TPaintBox.h"
#include "radar/TRadarScreen.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPalette>
#include <QResizeEvent>

namespace corvandel {

TDisplayFrame::TDisplayFrame(QWidget* parent, const TDisplaySettings* settings)
    : QWidget(parent), Settings(settings) {
  DisplayPanel = new QFrame(this);
  DisplayPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  DisplayPanel->setAutoFillBackground(true);
  PaintBox = new TPaintBox(DisplayPanel);
  Image = new TImage(DisplayPanel);
  BackgroundImage = new TImage(DisplayPanel);
  StaticLayerImage = new TImage(DisplayPanel);
  ZoomPanel = new QLabel(QStringLiteral("Z"), DisplayPanel);
  ZoomPaintBox = new TPaintBox(ZoomPanel);
  ZoomImage = new TImage(ZoomPanel);
  // Filtering on this frame takes every press, double click, release and move on these widgets
  // before they see it.
  for (QWidget* widget :
       std::initializer_list<QWidget*>{DisplayPanel, PaintBox, Image, ZoomPanel, ZoomPaintBox, ZoomImage}) {
    widget->installEventFilter(this);
  }

  // Still null here, so the first layout below asks no screen to rebuild.
  RadarScreen = nullptr;
  DisplayPanel->setGeometry(0, 0, width(), height());
  FrameResize(this);
  ZoomPanel->setVisible(false);
  QPalette palette = DisplayPanel->palette();
  palette.setColor(QPalette::Window, Qt::black);
  DisplayPanel->setPalette(palette);
}

TDisplayFrame::~TDisplayFrame() = default;

void TDisplayFrame::FrameResize(QObject* /*sender*/) {
  const std::string& fontName = GetDisplaySettings().FontName;
  Image->Canvas.SetFontName(fontName);
  BackgroundImage->Canvas.SetFontName(fontName);
  StaticLayerImage->Canvas.SetFontName(fontName);

  // The drawing area is the frame less a one-pixel border on each side, clamped so that a frame
  // under 2 pixels gives 0 rather than a negative size: a 640x480 frame gives 638x478 at (1, 1).
  const int areaWidth = std::max(width() - 2, 0);
  const int areaHeight = std::max(height() - 2, 0);
  Image->setGeometry(1, 1, areaWidth, areaHeight);
  Image->Canvas.SetSize(areaWidth, areaHeight);
  StaticLayerImage->setGeometry(1, 1, areaWidth, areaHeight);
  StaticLayerImage->Canvas.SetSize(areaWidth, areaHeight);
  PaintBox->setGeometry(1, 1, areaWidth, areaHeight);

  // The rebuild draws the static layer for the new size, copies it into the traffic image and
  // shows the result on the paint box.
  if (RadarScreen != nullptr) RadarScreen->RebuildStaticLayer();
}

void TDisplayFrame::SetRadarScreen(TRadarScreen* screen) {
  if (screen != RadarScreen) RadarScreen = screen;
}

void TDisplayFrame::SetDisplaySettings(const TDisplaySettings* settings) {
  Settings = settings;
}

const TDisplaySettings& TDisplayFrame::GetDisplaySettings() const {
  return Settings != nullptr ? *Settings : DefaultDisplaySettings();
}

void TDisplayFrame::ImageMouseDown(QMouseEvent* /*event*/) {}

void TDisplayFrame::ImageMouseUp(QMouseEvent* /*event*/) {}

void TDisplayFrame::PaintBoxMouseMove(QMouseEvent* /*event*/) {}

void TDisplayFrame::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The panel follows all four edges of the frame.
  DisplayPanel->setGeometry(0, 0, width(), height());
  FrameResize(this);
}

bool TDisplayFrame::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
      ImageMouseDown(static_cast<QMouseEvent*>(event));
      // Returning true consumes the event, so the watched widget never receives it.
      return true;
    case QEvent::MouseButtonRelease:
      ImageMouseUp(static_cast<QMouseEvent*>(event));
      return true;
    case QEvent::MouseMove:
      PaintBoxMouseMove(static_cast<QMouseEvent*>(event));
      return true;
    default:
      return QWidget::eventFilter(watched, event);
  }
}

}  // namespace corvandel
