#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPoint>
#include <QString>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QPainter;

namespace corvandel {

// A window-system colour value 0x00BBGGRR (red in the low byte). The top byte is ignored.
using TColor = std::uint32_t;

constexpr TColor kBlack = 0x000000;
constexpr TColor kWhite = 0xFFFFFF;

// Colour value from its red, green and blue parts.
constexpr TColor RGBColor(int red, int green, int blue) {
  return static_cast<TColor>((red & 0xFF) | ((green & 0xFF) << 8) | ((blue & 0xFF) << 16));
}

enum class TBrushStyle { Solid, Clear };
enum class TBackgroundMode { Opaque, Transparent };

// A drawing surface with the drawing rules of the classic Windows canvas, over a QImage bitmap.
//
// - Rectangle and Ellipse take the corners (left, top) and (right, bottom); the right and bottom
//   edges are exclusive, so Rectangle(l, t, r, b) covers the pixels l..r-1 and t..b-1: the outline
//   in the pen colour, the inside in the brush colour unless the brush is clear. Corners given in
//   any order are put in order first.
// - FillRect covers l..r-1, t..b-1 with the brush; a clear brush fills nothing.
// - Setting the brush colour turns a clear brush solid again.
// - TextOut puts the text's top-left corner on the point. In opaque background mode the text's cell
//   (TextWidth x TextHeight from the point) is first filled with the brush colour (the classic
//   canvas hands its brush colour to the window system as the text background colour); in
//   transparent mode only the glyphs are drawn. The background mode changes only through
//   SetBackgroundMode.
// - Font sizes are points at 96 pixels per inch: the em height in pixels is size x 96 / 72, rounded.
// - No antialiasing, neither for shapes nor for text: every pixel drawn has exactly the colour set.
//
// Texts are 8-bit strings: valid UTF-8 is drawn as such, anything else as Latin-1.
class TCanvas {
 public:
  TCanvas();
  TCanvas(int width, int height);
  ~TCanvas();
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  // Bitmap size in pixels. A new or resized bitmap is black (blank); negative sizes count as 0.
  // Setting the size it already has keeps the content.
  void SetSize(int width, int height);
  int Width() const { return BitmapImage.width(); }
  int Height() const { return BitmapImage.height(); }

  // The bitmap as it stands (pending drawing is finished first).
  const QImage& Bitmap();
  // Replaces the bitmap with a picture (loaded pictures); the size becomes the picture's.
  void AssignBitmap(const QImage& picture);
  // Whole-bitmap copy of another canvas onto this one at (0, 0). With equal sizes the copy
  // shares the pixels until either side is drawn on again.
  void CopyFrom(TCanvas& source);
  // Colour of one pixel; black outside the bitmap.
  TColor Pixel(int x, int y);

  void SetPenColor(TColor color) { PenColor = color & 0xFFFFFF; }
  TColor GetPenColor() const { return PenColor; }
  void SetBrushColor(TColor color);
  TColor GetBrushColor() const { return BrushColor; }
  void SetBrushStyle(TBrushStyle style) { BrushStyle = style; }
  TBrushStyle GetBrushStyle() const { return BrushStyle; }
  void SetBackgroundMode(TBackgroundMode mode) { BackgroundMode = mode; }
  TBackgroundMode GetBackgroundMode() const { return BackgroundMode; }

  void SetFontName(const std::string& name);
  const std::string& GetFontName() const { return FontName; }
  void SetFontSize(int points);
  int GetFontSize() const { return FontSizePt; }
  void SetFontBold(bool bold);
  bool GetFontBold() const { return FontBold; }
  void SetFontColor(TColor color) { FontColor = color & 0xFFFFFF; }
  TColor GetFontColor() const { return FontColor; }

  void FillRect(int left, int top, int right, int bottom);
  void Rectangle(int left, int top, int right, int bottom);
  void Ellipse(int left, int top, int right, int bottom);
  // Closed polygon through the points: outline with the pen, inside with the brush.
  void Polygon(std::initializer_list<QPoint> points);
  void Polygon(const std::vector<QPoint>& points);
  // A straight line from (x1, y1) to (x2, y2), both ends included, with the pen colour and this
  // width in pixels (at least 1).
  void Line(int x1, int y1, int x2, int y2, int penWidth = 1);
  void TextOut(int x, int y, std::string_view text);
  int TextWidth(std::string_view text);
  int TextHeight(std::string_view text);

  // Text of the 8-bit string as drawn (UTF-8 when valid, else Latin-1).
  static QString ToQString(std::string_view text);

 private:
  QPainter& Painter();
  void EndPainting();
  const QFont& Font();
  const QFontMetrics& Metrics();
  static QColor ToQColor(TColor color);

  QImage BitmapImage;
  std::unique_ptr<QPainter> ActivePainter;

  TColor PenColor = kBlack;
  TColor BrushColor = kWhite;
  TBrushStyle BrushStyle = TBrushStyle::Solid;
  TBackgroundMode BackgroundMode = TBackgroundMode::Opaque;
  TColor FontColor = kBlack;
  std::string FontName;
  int FontSizePt = 8;
  bool FontBold = false;

  // The font and its metrics for the current name, size and weight, made when first needed.
  std::optional<QFont> CachedFont;
  std::optional<QFontMetrics> CachedMetrics;
};

}  // namespace corvandel
