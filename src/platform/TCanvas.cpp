/*
 * Draws onto a QImage bitmap that is always in RGB32 format, through a QPainter that Painter()
 * opens on first use and EndPainting closes. Anything that reads, replaces or resizes the bitmap
 * calls EndPainting first, so pending drawing is finished and no painter stays bound to an image
 * being swapped out. The font and its metrics are cached and built on demand; each font setter
 * clears both caches when its value changes. Colours are kept as 0x00BBGGRR values and turned into
 * QColor only when drawing.
 */
#include "platform/TCanvas.h"

#include <QByteArrayView>
#include <QLineF>
#include <QPainter>
#include <QPen>
#include <QPolygon>
#include <QStringDecoder>

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace corvandel {

namespace {

constexpr QImage::Format kFormat = QImage::Format_RGB32;

// Appends the pixels of the line from one point to another, the end point excluded (Bresenham).
void AppendLine(QPolygon& pixels, QPoint from, QPoint to) {
  int x = from.x();
  int y = from.y();
  const int dx = std::abs(to.x() - x);
  const int dy = -std::abs(to.y() - y);
  const int sx = x < to.x() ? 1 : -1;
  const int sy = y < to.y() ? 1 : -1;
  // Bresenham error term with dy negative. Example (0,0) to (3,1): dx=3, dy=-1, error=2. The loop
  // appends (0,0), (1,0) and (2,1), then stops on reaching (3,1) without appending it.
  int error = dx + dy;
  // Equal end points append nothing.
  while (x != to.x() || y != to.y()) {
    pixels.append(QPoint(x, y));
    const int twice = 2 * error;
    if (twice >= dy) {
      error += dy;
      x += sx;
    }
    if (twice <= dx) {
      error += dx;
      y += sy;
    }
  }
}

// Puts two corner coordinates in order.
void Order(int& low, int& high) {
  if (high < low) std::swap(low, high);
}

}  // namespace

// A 0 by 0 size leaves a null image, and every drawing call returns early on a null image.
TCanvas::TCanvas() : TCanvas(0, 0) {}

TCanvas::TCanvas(int width, int height) {
  SetSize(width, height);
}

TCanvas::~TCanvas() {
  // Closes the painter before the bitmap it paints on is released.
  EndPainting();
}

void TCanvas::SetSize(int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  // Asking for the current size keeps the pixels; a null image is always rebuilt.
  if (!BitmapImage.isNull() && width == BitmapImage.width() && height == BitmapImage.height()) return;
  // The open painter is bound to the old image and must end before that image is replaced.
  EndPainting();
  if (width == 0 || height == 0) {
    BitmapImage = QImage();
    return;
  }
  BitmapImage = QImage(width, height, kFormat);
  BitmapImage.fill(Qt::black);
}

const QImage& TCanvas::Bitmap() {
  EndPainting();
  return BitmapImage;
}

void TCanvas::AssignBitmap(const QImage& picture) {
  EndPainting();
  // Converting keeps the rule that every bitmap is RGB32, whatever format the loaded picture had.
  BitmapImage = picture.convertToFormat(kFormat);
}

void TCanvas::CopyFrom(TCanvas& source) {
  if (&source == this) return;
  // The source's pending drawing is finished first, so the pixels copied or shared are complete.
  source.EndPainting();
  if (source.BitmapImage.size() == BitmapImage.size()) {
    EndPainting();
    // QImage assignment shares the pixels until one side is written to.
    BitmapImage = source.BitmapImage;
    return;
  }
  if (BitmapImage.isNull() || source.BitmapImage.isNull()) return;
  QPainter& painter = Painter();
  // Source mode replaces pixels instead of blending them. Afterwards it is set back to SourceOver
  // because the painter stays open for later calls. Pixels beyond the source's size keep their old
  // content.
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.drawImage(0, 0, source.BitmapImage);
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

TColor TCanvas::Pixel(int x, int y) {
  EndPainting();
  // Outside the bitmap, valid() is false, so such points read as black.
  if (!BitmapImage.valid(x, y)) return kBlack;
  const QRgb rgb = BitmapImage.pixel(x, y);
  return RGBColor(qRed(rgb), qGreen(rgb), qBlue(rgb));
}

void TCanvas::SetBrushColor(TColor color) {
  BrushColor = color & 0xFFFFFF;
  if (BrushStyle == TBrushStyle::Clear) BrushStyle = TBrushStyle::Solid;
}

void TCanvas::SetFontName(const std::string& name) {
  if (name == FontName) return;
  FontName = name;
  CachedFont.reset();
  CachedMetrics.reset();
}

void TCanvas::SetFontSize(int points) {
  if (points == FontSizePt) return;
  FontSizePt = points;
  CachedFont.reset();
  CachedMetrics.reset();
}

void TCanvas::SetFontBold(bool bold) {
  if (bold == FontBold) return;
  FontBold = bold;
  CachedFont.reset();
  CachedMetrics.reset();
}

void TCanvas::FillRect(int left, int top, int right, int bottom) {
  if (BrushStyle == TBrushStyle::Clear || BitmapImage.isNull()) return;
  Order(left, right);
  Order(top, bottom);
  // With exclusive right and bottom edges, FillRect(2, 3, 5, 7) gives a 3 by 4 rectangle over x
  // 2..4 and y 3..6. Intersecting with the bitmap rectangle clips away the parts off the bitmap.
  const QRect area = QRect(left, top, right - left, bottom - top).intersected(BitmapImage.rect());
  if (area.isEmpty()) return;
  if (area == BitmapImage.rect()) {
    // The whole bitmap: start a fresh one rather than copying pixels about to be covered.
    EndPainting();
    // The painter is ended first because it holds the image. An image whose pixels are shared, for
    // example after CopyFrom, is replaced by a new one of the same size instead.
    if (!BitmapImage.isDetached()) BitmapImage = QImage(BitmapImage.size(), kFormat);
    BitmapImage.fill(ToQColor(BrushColor));
    return;
  }
  Painter().fillRect(area, ToQColor(BrushColor));
}

void TCanvas::Rectangle(int left, int top, int right, int bottom) {
  if (BitmapImage.isNull()) return;
  Order(left, right);
  Order(top, bottom);
  const int width = right - left;
  const int height = bottom - top;
  // A zero width or height, after ordering the corners, draws nothing at all, not even the
  // outline.
  if (width <= 0 || height <= 0) return;
  QPainter& painter = Painter();
  if (BrushStyle == TBrushStyle::Solid) painter.fillRect(left, top, width, height, ToQColor(BrushColor));
  painter.setPen(ToQColor(PenColor));
  painter.setBrush(Qt::NoBrush);
  // A one-pixel pen on the aliased raster covers x..x+w, so the outline box is one smaller.
  painter.drawRect(left, top, width - 1, height - 1);
}

void TCanvas::Line(int x1, int y1, int x2, int y2, int penWidth) {
  if (BitmapImage.isNull()) return;
  // Far ends are cut to a box well around the bitmap, where the raster has exact integers.
  const QRectF limit(-100000.0, -100000.0, 200000.0 + Width(), 200000.0 + Height());
  QLineF line(x1, y1, x2, y2);
  // Only lines with an end outside the limit box are clipped or tested against the bitmap; other
  // lines go straight to the painter.
  if (!limit.contains(line.p1()) || !limit.contains(line.p2())) {
    // A line that does not come near the bitmap is not drawn at all.
    const QRectF near = QRectF(BitmapImage.rect()).adjusted(-penWidth, -penWidth, penWidth, penWidth);
    const double length = line.length();
    if (length <= 0.0) return;
    // Walk the line in the parameter where it crosses the limit box.
    double from = 0.0;
    double to = 1.0;
    const double dx = line.dx();
    const double dy = line.dy();
    const auto clip = [&](double p, double q) {
      // A p of zero means the line is parallel to this side; it is kept only if it lies on the
      // inner side.
      if (p == 0.0) return q >= 0.0;
      const double r = q / p;
      if (p < 0.0) {
        if (r > to) return false;
        from = std::max(from, r);
      } else {
        if (r < from) return false;
        to = std::min(to, r);
      }
      return true;
    };
    if (!clip(-dx, line.x1() - limit.left()) || !clip(dx, limit.right() - line.x1()) ||
        !clip(-dy, line.y1() - limit.top()) || !clip(dy, limit.bottom() - line.y1()))
      return;
    line = QLineF(line.pointAt(from), line.pointAt(to));
    // The clipped segment's box, grown by one pixel, must touch the bitmap grown by the pen width,
    // or nothing is drawn.
    if (!near.intersects(QRectF(line.p1(), line.p2()).normalized().adjusted(-1, -1, 1, 1))) return;
  }
  QPainter& painter = Painter();
  QPen pen(ToQColor(PenColor));
  pen.setWidth(std::max(penWidth, 1));
  // Flat caps, so a wide pen adds no square or round cap past the ends.
  pen.setCapStyle(Qt::FlatCap);
  painter.setPen(pen);
  painter.drawLine(line);
}

void TCanvas::Ellipse(int left, int top, int right, int bottom) {
  if (BitmapImage.isNull()) return;
  Order(left, right);
  Order(top, bottom);
  // 64-bit differences, so corners such as -2000000000 and 2000000000 do not overflow int.
  const qint64 width = static_cast<qint64>(right) - left;
  const qint64 height = static_cast<qint64>(bottom) - top;
  if (width <= 0 || height <= 0) return;
  // An ellipse whose outline lies wholly outside the bitmap leaves no pixel on it: either its box
  // misses the bitmap, or all four corners of the bitmap lie inside it (a ring around the view).
  const QRect box(left, top, static_cast<int>(std::min<qint64>(width, INT32_MAX)),
                  static_cast<int>(std::min<qint64>(height, INT32_MAX)));
  if (!box.intersects(BitmapImage.rect())) return;
  const double cx = left + width / 2.0;
  const double cy = top + height / 2.0;
  // The radii are one pixel short of half the box, so a corner counts as inside only when it is
  // clear of the outline.
  const double rx = width / 2.0 - 1.0;
  const double ry = height / 2.0 - 1.0;
  // Example: Ellipse(-450, -450, 550, 550) on a 100 by 100 bitmap gives centre (50, 50) and rx =
  // ry = 499. Every corner lies about 70 pixels from the centre, so all four are inside. A clear
  // brush then draws nothing, and a solid brush fills the whole bitmap. Ellipses with a radius of
  // 1 or less skip this test.
  if (rx > 1 && ry > 1) {
    bool allInside = true;
    for (const QPoint corner :
         {QPoint(0, 0), QPoint(Width(), 0), QPoint(0, Height()), QPoint(Width(), Height())}) {
      const double nx = (corner.x() - cx) / rx;
      const double ny = (corner.y() - cy) / ry;
      if (nx * nx + ny * ny >= 1.0) {
        allInside = false;
        break;
      }
    }
    if (allInside && BrushStyle == TBrushStyle::Clear) return;
    if (allInside) {
      FillRect(0, 0, Width(), Height());
      return;
    }
  }
  QPainter& painter = Painter();
  painter.setPen(ToQColor(PenColor));
  if (BrushStyle == TBrushStyle::Solid) {
    painter.setBrush(ToQColor(BrushColor));
  } else {
    painter.setBrush(Qt::NoBrush);
  }
  // The box is one pixel smaller, matching the exclusive right and bottom edges used by Rectangle.
  painter.drawEllipse(QRectF(left, top, static_cast<double>(width - 1), static_cast<double>(height - 1)));
}

void TCanvas::Polygon(std::initializer_list<QPoint> points) {
  Polygon(std::vector<QPoint>(points));
}

void TCanvas::Polygon(const std::vector<QPoint>& points) {
  if (BitmapImage.isNull() || points.empty()) return;
  QPainter& painter = Painter();
  if (BrushStyle == TBrushStyle::Solid) {
    // The fill is drawn with no pen; the outline is then set point by point with the pen colour.
    painter.setPen(Qt::NoPen);
    painter.setBrush(ToQColor(BrushColor));
    painter.drawPolygon(points.data(), static_cast<int>(points.size()));
  }
  // The outline as the window system draws it: each edge from its first point up to, but not
  // including, its last; the closing edge brings every corner in exactly once.
  QPolygon outline;
  for (std::size_t i = 0; i < points.size(); ++i) {
    // The last edge runs from the final point back to the first. Because each edge leaves out its
    // end point, each corner is drawn only as the start of the edge leaving it.
    AppendLine(outline, points[i], points[(i + 1) % points.size()]);
  }
  // For a single point, AppendLine from it to itself adds nothing, so the point is added here.
  if (points.size() == 1) outline.append(points.front());
  painter.setPen(ToQColor(PenColor));
  painter.drawPoints(outline);
}

void TCanvas::TextOut(int x, int y, std::string_view text) {
  if (BitmapImage.isNull() || text.empty()) return;
  const QString shown = ToQString(text);
  const QFontMetrics& metrics = Metrics();
  QPainter& painter = Painter();
  // The cell is filled with the brush colour even when the brush style is Clear.
  if (BackgroundMode == TBackgroundMode::Opaque) {
    painter.fillRect(x, y, metrics.horizontalAdvance(shown), metrics.ascent() + metrics.descent(),
                     ToQColor(BrushColor));
  }
  painter.setFont(Font());
  painter.setPen(ToQColor(FontColor));
  // drawText takes a baseline, so adding the ascent puts the text's top on y.
  painter.drawText(x, y + metrics.ascent(), shown);
}

int TCanvas::TextWidth(std::string_view text) {
  return Metrics().horizontalAdvance(ToQString(text));
}

// The height depends only on the font, not on the text.
int TCanvas::TextHeight(std::string_view) {
  const QFontMetrics& metrics = Metrics();
  return metrics.ascent() + metrics.descent();
}

QString TCanvas::ToQString(std::string_view text) {
  // Text with no byte at or above 0x80 reads the same in both encodings and goes straight to
  // Latin-1. Otherwise UTF-8 is tried first; a lone byte 0xE9, for example, is not valid UTF-8 and
  // is drawn as its Latin-1 character.
  const bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; });
  if (!ascii) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString decoded = decoder.decode(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
    if (!decoder.hasError()) return decoded;
  }
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

QPainter& TCanvas::Painter() {
  if (!ActivePainter) {
    // The painter is bound to the current BitmapImage object; replacing that image requires
    // EndPainting first.
    ActivePainter = std::make_unique<QPainter>(&BitmapImage);
    ActivePainter->setRenderHint(QPainter::Antialiasing, false);
    ActivePainter->setRenderHint(QPainter::TextAntialiasing, false);
  }
  return *ActivePainter;
}

void TCanvas::EndPainting() {
  if (!ActivePainter) return;
  ActivePainter->end();
  // After the reset, the next drawing call opens a fresh painter.
  ActivePainter.reset();
}

const QFont& TCanvas::Font() {
  if (!CachedFont) {
    QFont font;
    if (!FontName.empty()) font.setFamily(ToQString(FontName));
    // Points at 96 pixels per inch, rounded as the window system does (MulDiv(size, 96, 72)).
    const int pixels = (std::abs(FontSizePt) * 96 + 36) / 72;
    font.setPixelSize(std::max(pixels, 1));
    font.setBold(FontBold);
    font.setStyleStrategy(QFont::NoAntialias);
    CachedFont = font;
  }
  return *CachedFont;
}

const QFontMetrics& TCanvas::Metrics() {
  // The metrics are built from the cached font, and every font setter clears both caches together.
  if (!CachedMetrics) CachedMetrics.emplace(Font());
  return *CachedMetrics;
}

QColor TCanvas::ToQColor(TColor color) {
  // The red part is in the low byte, so RGBColor(255, 0, 0) = 0x0000FF maps to pure red.
  return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

}  // namespace corvandel
