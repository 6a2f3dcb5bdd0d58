#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class QAction;

namespace corvandel {

// One line of a popup menu panel: a clickable item that runs an action, or a plain heading. It
// spans its menu's width; the line under the mouse is drawn white on grey.
class TmoxPopupMenuItem : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kDefaultHeight = 17;

  explicit TmoxPopupMenuItem(QWidget* parent = nullptr);

  void SetCaption(const QString& caption);
  QString GetCaption() const { return FCaption; }
  // The action (not owned); the item takes its caption and its enabled state.
  void SetAction(QAction* action);
  QAction* GetAction() const { return FAction; }
  // A separator line under the item.
  void SetBar(bool bar);
  bool GetBar() const { return FBar; }
  void SetIsMenuItem(bool isMenuItem);
  bool GetIsMenuItem() const { return FIsMenuItem; }
  bool GetHot() const { return FHot; }
  // Enabled when there is no action or the action is enabled.
  bool GetItemEnabled() const;

  // Hides the window holding the menu, lets pending events run, then triggers the action;
  // nothing for a heading or a disabled action.
  virtual void Click();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QString FCaption;
  QPointer<QAction> FAction;
  bool FBar = false;
  bool FIsMenuItem = true;
  bool FHot = false;
};

}  // namespace corvandel
