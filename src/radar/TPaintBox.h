#pragma once

#include <QImage>
#include <QWidget>

namespace corvandel {

// The visible drawing surface. It shows only the picture last handed to it and repaints that copy
// whenever the window system asks; uncovered by nothing yet, it is black.
class TPaintBox : public QWidget {
  Q_OBJECT

 public:
  explicit TPaintBox(QWidget* parent = nullptr);

  // Puts a whole picture on the surface at (0, 0).
  void ShowPicture(const QImage& picture);
  // The picture on the surface.
  const QImage& GetPicture() const { return Picture; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage Picture;
};

}  // namespace corvandel
