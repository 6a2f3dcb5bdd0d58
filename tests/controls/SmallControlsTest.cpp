/*
 * Tests several small controls. TmoxRadioGroup selects buttons by value, and TmoxScrollBox reports
 * scroll-bar actions as scroll codes. TmoxDateTimePicker sizes itself by kind and splits its value
 * between a date editor and a time editor. TmoxPopupMenuGroup arranges up to four menus around
 * itself inside a borderless window. Each test builds its control directly or through the Popup
 * fixture and drives it with code, Qt slider actions or simulated mouse and key input.
 */
#include "controls/TmoxDateTimePicker.h"
#include "controls/TmoxPopupMenu.h"
#include "controls/TmoxPopupMenuGroup.h"
#include "controls/TmoxPopupMenuItem.h"
#include "controls/TmoxRadioGroup.h"
#include "controls/TmoxScrollBox.h"
#include "controls/moxConvert.h"

#include <QAction>
#include <QDateEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimeEdit>

#include <gtest/gtest.h>

namespace corvandel {
namespace {

TEST(RadioGroup, ValuesSelectButtonsAndTheCacheSkipsRepeats) {
  TmoxRadioGroup group;
  group.SetItems({"Anflug", "Abflug"});
  group.SetValues({"ARR", "DEP"});
  group.SetValue("DEP");
  EXPECT_EQ(group.GetItemIndex(), 1);
  // An unknown value clears the selection to -1.
  group.SetValue("XXX");
  EXPECT_EQ(group.GetItemIndex(), -1);

  // SetValue remembers the value it was last given and ignores a repeat of it, even when the user
  // has changed the selection since.
  group.SetValue("DEP");
  group.Button(0)->click();  // the user picks the first item
  group.SetValue("DEP");     // the value last given: nothing happens
  EXPECT_EQ(group.GetItemIndex(), 0);
  EXPECT_EQ(group.GetValue(), "ARR");
  group.SetValue("DEP");  // reading updated the cache, so this selects again
  EXPECT_EQ(group.GetItemIndex(), 1);
}

TEST(ScrollBox, ReportsScrollCodesBeforeTheBarMoves) {
  TmoxScrollBox box;
  auto* content = new QWidget;
  content->resize(1000, 1000);
  box.setWidget(content);
  box.resize(100, 100);
  // Shown and smaller than its content, so both bars have a range to move through.
  box.show();
  std::vector<std::pair<int, int>> horizontal;
  int vertical = 0;
  // The handler gets the box, a scroll code, a position and the bar; the position is taken before
  // the action moves the bar, so the first step from 0 reports 0.
  box.SetOnHScroll([&](TmoxScrollBox*, std::uint16_t code, std::uint16_t pos, QScrollBar* bar) {
    EXPECT_EQ(bar, box.horizontalScrollBar());
    horizontal.emplace_back(code, pos);
  });
  box.SetOnVScroll([&](TmoxScrollBox*, std::uint16_t, std::uint16_t, QScrollBar*) { ++vertical; });
  box.horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  box.horizontalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepSub);
  box.verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
  ASSERT_EQ(horizontal.size(), 2u);
  EXPECT_EQ(horizontal[0], std::make_pair(int{TmoxScrollBox::SB_LINEDOWN}, 0));
  // The page step follows one line step, so its reported position is the one that step left, above
  // 0.
  EXPECT_EQ(horizontal[1].first, TmoxScrollBox::SB_PAGEUP);
  EXPECT_GT(horizontal[1].second, 0);
  // Vertical actions reach only the vertical handler.
  EXPECT_EQ(vertical, 1);
}

TEST(DateTimePicker, WidthsFollowTheKind) {
  TmoxDateTimePicker picker;
  picker.show();  // a hidden widget gets its resize events only when shown
  // Date alone is 81 wide; with the time part it is 154, which is 81 + 73.
  EXPECT_EQ(picker.width(), 81);
  EXPECT_EQ(picker.height(), picker.DatePicker()->height());
  picker.SetKind(tdtkDateTime);
  EXPECT_EQ(picker.width(), 154);
  // Widening to 200 gives all the extra width to the date picker, 200 - 73 = 127, and the time
  // picker starts where the date picker ends.
  picker.resize(200, picker.height());
  EXPECT_EQ(picker.DatePicker()->width(), 127);
  EXPECT_EQ(picker.TimePicker()->x(), 127);
  EXPECT_EQ(picker.TimePicker()->width(), 73);
  // Time kind hides the date picker and shrinks the control to the time picker's 73.
  picker.SetKind(tdtkTime);
  EXPECT_EQ(picker.width(), 73);
  EXPECT_TRUE(picker.DatePicker()->isHidden());
  EXPECT_EQ(picker.TimePicker()->width(), 73);
  // Back to date kind, the width returns to 81.
  picker.SetKind(tdtkDate);
  EXPECT_EQ(picker.width(), 81);
  EXPECT_TRUE(picker.TimePicker()->isHidden());
  EXPECT_EQ(picker.TimePicker()->x(), 81) << "the hidden time picker waits at the right edge";
}

TEST(DateTimePicker, SameDateOtherTimeChangesOnlyTheTimePicker) {
  TmoxDateTimePicker picker;
  // Whole days carry the date and the fraction of a day carries the time, so 6:00 reads as 0.25.
  const double morning = ToDateTimeValue(QDateTime(QDate(2024, 3, 5), QTime(6, 0)));
  picker.SetDateTime(morning);
  EXPECT_DOUBLE_EQ(picker.GetDateTime(), morning);
  EXPECT_DOUBLE_EQ(picker.GetDate(), 45356.0);
  EXPECT_DOUBLE_EQ(picker.GetTime(), 0.25);

  QSignalSpy dates(picker.DatePicker(), &QDateEdit::dateChanged);
  QSignalSpy times(picker.TimePicker(), &QTimeEdit::timeChanged);
  std::vector<QWidget*> changed;
  picker.SetOnChange([&changed](QWidget* sender) { changed.push_back(sender); });
  // 45356.75 keeps the same day and sets 18:00, which is 0.75 of a day.
  picker.SetDateTime(45356.75);
  EXPECT_EQ(picker.TimePicker()->time(), QTime(18, 0));
  EXPECT_EQ(picker.DatePicker()->date(), QDate(2024, 3, 5));
  // Setting in code raises no change; the date picker was not touched at all.
  EXPECT_EQ(dates.count(), 0);
  EXPECT_TRUE(changed.empty());

  picker.SetKind(tdtkDateTime);
  picker.show();
  picker.TimePicker()->setFocus();
  // A key press in the time picker is a user change, so OnChange receives the time picker as
  // sender.
  QTest::keyClick(picker.TimePicker(), Qt::Key_Up);
  ASSERT_FALSE(changed.empty());
  EXPECT_EQ(changed.back(), picker.TimePicker());

  // The colour reaches the base colour of the inner time editor too.
  picker.SetColor(Qt::yellow);
  EXPECT_EQ(picker.GetColor(), QColor(Qt::yellow));
  EXPECT_EQ(picker.TimePicker()->palette().color(QPalette::Base), QColor(Qt::yellow));
}

// A borderless window holding a popup group and its menus.
class Popup : public ::testing::Test {
 protected:
  // The group sits at (50, 200) and Above is 120×130, so placing Above over the group gives y =
  // 200 - 130 = 70.
  void SetUp() override {
    Window.resize(400, 400);
    Group = new TmoxPopupMenuGroup(&Window);
    Group->move(50, 200);
    Above = new TmoxPopupMenu(&Window);
    Above->resize(120, 130);
    Below = new TmoxPopupMenu(&Window);
  }

  QWidget Window;
  TmoxPopupMenuGroup* Group = nullptr;
  TmoxPopupMenu* Above = nullptr;
  TmoxPopupMenu* Below = nullptr;
};

TEST_F(Popup, OneMenuAboveSetsTheWidthAndTheRegion) {
  Group->SetTopLeftMenu(Above);
  // Activate sizes the group to its menus, places them, and masks the window to the group plus the
  // menus.
  Group->Activate();
  EXPECT_EQ(Group->width(), 120);
  EXPECT_EQ(Above->geometry(), QRect(50, 70, 120, 130));
  // The group strip is 24 high, so the region is the 120×24 strip at (50, 200) joined with Above
  // at (50, 70).
  const QRegion expected = QRegion(50, 200, 120, 24) + QRegion(50, 70, 120, 130);
  EXPECT_EQ(Group->GetRegion(), expected);
  EXPECT_EQ(Window.mask(), expected);
  EXPECT_TRUE(Window.windowFlags() & Qt::FramelessWindowHint);
}

TEST_F(Popup, FourMenusAndOneSlotPerMenu) {
  auto* aboveRight = new TmoxPopupMenu(&Window);
  aboveRight->resize(80, 50);
  auto* belowRight = new TmoxPopupMenu(&Window);
  belowRight->resize(150, 40);
  Group->SetTopLeftMenu(Above);
  Group->SetTopRightMenu(aboveRight);
  Group->SetBottomLeftMenu(Below);
  Group->SetBottomRightMenu(belowRight);
  Group->CalculateWidth();
  EXPECT_EQ(Group->width(), 200);  // 120 + 80; both lower menus fit below
  // The top-right menu sits right of the top-left one at x = 50 + 120 = 170, and above the group
  // at y = 200 - 50 = 150.
  EXPECT_EQ(aboveRight->pos(), QPoint(170, 150));
  // Lower menus start just below the 24-high strip, at y = 200 + 24 = 224.
  EXPECT_EQ(Below->pos(), QPoint(50, 224));
  EXPECT_EQ(belowRight->pos(), QPoint(150, 224));

  // Moving Above into the bottom-left slot empties its old top-left slot and displaces Below.
  Group->SetBottomLeftMenu(Above);
  EXPECT_EQ(Group->GetTopLeftMenu(), nullptr) << "a menu sits in one slot only";
  EXPECT_EQ(Below->x(), Window.width()) << "the menu the slot held is moved out of sight";
}

TEST_F(Popup, ItemsRunActionsButNotDisabledOnes) {
  Window.show();
  // Items are children of the menu and take its width when it is resized, as 140 shows.
  auto* item = new TmoxPopupMenuItem(Above);
  auto* heading = new TmoxPopupMenuItem(Above);
  // A non-menu item works as a heading: clicking it runs nothing and leaves the window open.
  heading->SetIsMenuItem(false);
  heading->move(0, 20);
  QAction action("Schließen");
  int runs = 0;
  QObject::connect(&action, &QAction::triggered, [&runs] { ++runs; });
  // The item takes its caption from the action's text.
  item->SetAction(&action);
  EXPECT_EQ(item->GetCaption(), "Schließen");
  Above->resize(140, 130);
  EXPECT_EQ(item->width(), 140);

  action.setEnabled(false);
  QTest::mouseClick(item, Qt::LeftButton);
  EXPECT_EQ(runs, 0);
  EXPECT_TRUE(Window.isVisible()) << "a disabled item leaves the menu open";
  QTest::mouseClick(heading, Qt::LeftButton);
  EXPECT_TRUE(Window.isVisible());

  action.setEnabled(true);
  // A click on an enabled item triggers the action once and hides the window.
  QTest::mouseClick(item, Qt::LeftButton);
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(Window.isVisible());
}

}  // namespace
}  // namespace corvandel
