// The command dialogs as a user sees them: every entry field has a label that names it.

#include "console/TCloseRunwayForm.h"
#include "console/TDeleteAircraftForm.h"
#include "console/THoldDatenForm.h"
#include "console/TICAOForm.h"
#include "controls/TmoxEdit.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <memory>

namespace corvandel {
namespace {

// Every entry field of the dialog has a visible label with a text, inside the dialog and clear of
// every field, whose buddy it is (its Alt key moves there).
void ExpectEveryFieldLabelled(QDialog& dialog) {
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  QList<QWidget*> fields;
  for (QWidget* child : dialog.findChildren<QWidget*>()) {
    if ((qobject_cast<QLineEdit*>(child) != nullptr && child->parentWidget() == &dialog) ||
        qobject_cast<QComboBox*>(child) != nullptr)
      fields.append(child);
  }
  ASSERT_FALSE(fields.isEmpty());
  const QList<QLabel*> labels = dialog.findChildren<QLabel*>();
  for (QWidget* field : fields) {
    const QLabel* label = nullptr;
    for (const QLabel* candidate : labels)
      if (candidate->buddy() == field) label = candidate;
    ASSERT_NE(label, nullptr) << dialog.windowTitle().toStdString() << ": a field without a label";
    EXPECT_TRUE(label->isVisible());
    EXPECT_FALSE(label->text().isEmpty());
    EXPECT_TRUE(dialog.rect().contains(label->geometry()));
    for (const QWidget* other : fields)
      EXPECT_FALSE(label->geometry().intersects(other->geometry())) << label->text().toStdString();
  }
}

TEST(CommandDialogs, GoToAirportLabelsItsField) {
  TICAOForm dialog(nullptr);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Go To Airport"));
  ExpectEveryFieldLabelled(dialog);
  EXPECT_EQ(dialog.ICAOLabel->buddy(), dialog.ICAOEdit);
}

TEST(CommandDialogs, DeleteAircraftLabelsItsField) {
  TDeleteAircraftForm dialog(nullptr);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Delete Aircraft"));
  ExpectEveryFieldLabelled(dialog);
  EXPECT_EQ(dialog.IDLabel->buddy(), dialog.IDEdit);
}

TEST(CommandDialogs, CloseRunwayLabelsBothFields) {
  TCloseRunwayForm dialog(nullptr);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Close Runway"));
  ExpectEveryFieldLabelled(dialog);
  EXPECT_EQ(dialog.RunwayLabel->buddy(), dialog.RunwayEdit);
  EXPECT_EQ(dialog.RunwayDesLabel->buddy(), dialog.RunwayDesEdit);
}

TEST(CommandDialogs, CreateHoldLabelsEveryField) {
  THoldDatenForm dialog(nullptr);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Create Hold"));
  ExpectEveryFieldLabelled(dialog);
}

}  // namespace
}  // namespace corvandel
