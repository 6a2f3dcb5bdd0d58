#pragma once

#include <QWidget>

namespace corvandel {

// A menu panel of a popup menu group: its items run down it at the full width, on the menu
// colour with a black outline.
class TmoxPopupMenu : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kDefaultWidth = 100;
  static constexpr int kDefaultHeight = 130;

  explicit TmoxPopupMenu(QWidget* parent = nullptr);

  void SetColor(const QColor& color);
  QColor GetColor() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void childEvent(QChildEvent* event) override;

 private:
  // Every item starts at the left edge and takes the full width.
  void StretchItems();
};

}  // namespace corvandel
