/*
 * Each image widget is created hidden and serves only through its canvas.
 */
#include "radar/TImage.h"

namespace corvandel {

TImage::TImage(QWidget* parent) : QWidget(parent) {
  setVisible(false);
}

}  // namespace corvandel
