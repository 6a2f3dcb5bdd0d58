#pragma once

#include "platform/TCanvas.h"

#include <QRect>

#include <string>

namespace corvandel::test {

// The smallest rectangle holding every pixel of the colour inside the area (empty when none).
inline QRect ColorBounds(TCanvas& canvas, TColor color, QRect area = QRect()) {
  if (area.isNull()) area = QRect(0, 0, canvas.Width(), canvas.Height());
  area = area.intersected(QRect(0, 0, canvas.Width(), canvas.Height()));
  QRect bounds;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      if (canvas.Pixel(x, y) == color) bounds = bounds.united(QRect(x, y, 1, 1));
    }
  }
  return bounds;
}

// Number of pixels of the colour inside the area.
inline int CountColor(TCanvas& canvas, TColor color, QRect area = QRect()) {
  if (area.isNull()) area = QRect(0, 0, canvas.Width(), canvas.Height());
  area = area.intersected(QRect(0, 0, canvas.Width(), canvas.Height()));
  int count = 0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x)
      count += canvas.Pixel(x, y) == color ? 1 : 0;
  }
  return count;
}

// The pixels of an area as text, one character per pixel (for failure messages): '.' for black,
// '#' for the colour, '+' for anything else.
inline std::string Picture(TCanvas& canvas, QRect area, TColor color) {
  std::string text = "\n";
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      const TColor pixel = canvas.Pixel(x, y);
      text += pixel == kBlack ? '.' : pixel == color ? '#' : '+';
    }
    text += '\n';
  }
  return text;
}

}  // namespace corvandel::test
