#pragma once

#include <QPointer>
#include <QRegion>
#include <QString>
#include <QWidget>

namespace corvandel {

class TmoxPopupMenu;

// The title bar of a custom popup menu on a borderless window: it owns up to four menus placed
// around it (above-left, above-right, below-left, below-right) and clips its window to itself
// and those menus.
class TmoxPopupMenuGroup : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kDefaultHeight = 24;
  static constexpr int kDefaultWidth = 100;

  explicit TmoxPopupMenuGroup(QWidget* parent = nullptr);

  // A menu sits in one slot only; the menu a slot held before is moved out of sight.
  void SetTopLeftMenu(TmoxPopupMenu* menu) { SetMenu(TopLeft, menu); }
  void SetTopRightMenu(TmoxPopupMenu* menu) { SetMenu(TopRight, menu); }
  void SetBottomLeftMenu(TmoxPopupMenu* menu) { SetMenu(BottomLeft, menu); }
  void SetBottomRightMenu(TmoxPopupMenu* menu) { SetMenu(BottomRight, menu); }
  TmoxPopupMenu* GetTopLeftMenu() const { return FMenus[TopLeft]; }
  TmoxPopupMenu* GetTopRightMenu() const { return FMenus[TopRight]; }
  TmoxPopupMenu* GetBottomLeftMenu() const { return FMenus[BottomLeft]; }
  TmoxPopupMenu* GetBottomRightMenu() const { return FMenus[BottomRight]; }

  void SetCaption(const QString& caption);
  QString GetCaption() const { return FCaption; }

  // Places the menus around the bar, sets the bar's width and computes the region.
  void CalculateWidth();
  // The union of the bar and the present menus, in the window's coordinates.
  QRegion GetRegion() const { return FRegion; }
  // Makes the window borderless, lays out and clips the window to the region.
  void Activate();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  enum TSlot { TopLeft, TopRight, BottomLeft, BottomRight, SlotCount };
  void SetMenu(TSlot slot, TmoxPopupMenu* menu);

  QPointer<TmoxPopupMenu> FMenus[SlotCount];
  QString FCaption;
  QRegion FRegion;
};

}  // namespace corvandel
