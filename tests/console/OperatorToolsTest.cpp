// The operator's tools on the real main window: the display options by key, button and script,
// the flight lists panel and its saved state, and the selection of an aircraft by a click.

#include "ConsoleFixture.h"

#include <QSettings>
#include <QSpinBox>

#include <cstring>

#include "console/TDeleteAircraftForm.h"
#include "console/TFlightListsPanel.h"
#include "controls/TmoxEdit.h"
#include "radar/TDisplaySettings.h"
#include "simlink/FSOffsets.h"
#include "simlink/TrafficState.h"
#include "traffic/TAircraft.h"

#include <QTableWidget>

namespace corvandel {
namespace {

class OperatorToolsTest : public ConsoleTest {
 protected:
  // Fills one airborne traffic slot of the emulated simulator with the fields the console polls.
  // Altitude is 4000 and the state is initial approach. The callsign is written with its
  // terminating NUL (strlen + 1). Departure and destination are written as exactly four bytes with
  // no terminator.
  void PutAirborne(int index, std::int32_t id, float latitude, float longitude, const char* atcId,
                   const char* destination) {
    const std::uint32_t entry = fsoffset::AirborneTrafficEntry(index);
    Emulator.Set<std::int32_t>(entry + fsoffset::kEntryId, id);
    Emulator.Set<float>(entry + fsoffset::kEntryLatitude, latitude);
    Emulator.Set<float>(entry + fsoffset::kEntryLongitude, longitude);
    Emulator.Set<float>(entry + fsoffset::kEntryAltitude, 4000.0f);
    Emulator.Poke(entry + fsoffset::kEntryAtcId, atcId, std::strlen(atcId) + 1);
    Emulator.Set<std::uint8_t>(entry + fsoffset::kEntryState, trafficstate::kInitialApproach);
    const std::uint32_t supplement = fsoffset::AirborneTrafficSupplement(index);
    Emulator.Poke(supplement + fsoffset::kSupplementDeparture, "EDDF", 4);
    Emulator.Poke(supplement + fsoffset::kSupplementDestination, destination, 4);
  }

  // Stops at the first tick after which the controller lists any aircraft, or after 30 ticks. If
  // no poll lands, the caller's ASSERT on the list size fails instead of the loop running forever.
  void TickUntilPolled() {
    for (int tick = 0; tick < 30 && Inside().ATC()->GetAircraftList().empty(); ++tick)
      Tick();
  }
};

// Checks the default options, then switches each one by its key and by the tool buttons.
TEST_F(OperatorToolsTest, NothingIsOnAtFirstAndKeysAndButtonsSwitchTheOptions) {
  TMainForm& form = Make();
  const TMainFormProbe ui(form);
  const TDisplaySettings& settings = ui.Settings();
  // Runways, labels for all aircraft, trails, speed vectors and label placement all start off,
  // while intersections start on with radius 0.
  EXPECT_FALSE(settings.ShowRunways || settings.LabelAllAircraft || settings.ShowTrails ||
               settings.ShowSpeedVectors || settings.PlaceLabels);
  EXPECT_TRUE(settings.ShowIntersections);
  EXPECT_EQ(settings.IntersectionRadiusNm, 0);
  EXPECT_TRUE(ui.Tools()->FlightListsPanel->isHidden());

  form.show();
  // The loop holds pointers to the live settings fields, so each check reads the value the key
  // press just set. Each key is pressed twice to prove that it toggles on and off again.
  for (const auto& [key, option] : std::vector<std::pair<Qt::Key, const bool*>>{
           {Qt::Key_R, &settings.ShowRunways},
           {Qt::Key_A, &settings.LabelAllAircraft},
           {Qt::Key_T, &settings.ShowTrails},
           {Qt::Key_V, &settings.ShowSpeedVectors},
           {Qt::Key_P, &settings.PlaceLabels}}) {
    PressKey(key);
    EXPECT_TRUE(*option) << key;
    PressKey(key);
    EXPECT_FALSE(*option) << key;
  }
  PressKey(Qt::Key_I);
  EXPECT_FALSE(settings.ShowIntersections);
  EXPECT_FALSE(ui.Tools()->FixesButton->isChecked());
  ui.Tools()->FixesButton->click();
  EXPECT_TRUE(settings.ShowIntersections);
  // The radius spin box writes straight into the settings: setting it to 15 gives
  // IntersectionRadiusNm 15.
  ui.Tools()->FixRadiusEdit->setValue(15);
  EXPECT_EQ(settings.IntersectionRadiusNm, 15);
  ui.Tools()->TrailsButton->click();
  EXPECT_TRUE(settings.ShowTrails);
}

TEST_F(OperatorToolsTest, AScriptSwitchesOptionsOnAtStart) {
  // OnGetDisplayOptions runs while the form is built. The 1 and 0 values set the flags, and the
  // matching tool button is checked as well. Any option the script does not name keeps its
  // default.
  Folder.Write("script.txt", R"(
procedure OnGetDisplayOptions;
begin
  ShowRunways := 1;
  PlaceLabels := 1;
  ShowIntersections := 0;
  IntersectionRadius := 20;
end;
)");
  TMainForm& form = Make();
  const TMainFormProbe ui(form);
  EXPECT_TRUE(ui.Settings().ShowRunways);
  EXPECT_TRUE(ui.Tools()->RunwaysButton->isChecked());
  EXPECT_TRUE(ui.Settings().PlaceLabels);
  EXPECT_FALSE(ui.Settings().ShowTrails);
  EXPECT_FALSE(ui.Settings().ShowIntersections);
  EXPECT_EQ(ui.Settings().IntersectionRadiusNm, 20);
  // A script that runs cleanly leaves no message in the recorder.
  EXPECT_TRUE(Recorder.Entries.empty()) << ::testing::PrintToString(Recorder.AllTexts());
}

TEST_F(OperatorToolsTest, F7ShowsTheFlightListsBesideTheScopeAndTheStateIsKeptBetweenRuns) {
  TMainForm& form = Make();
  const TMainFormProbe ui(form);
  form.show();
  const int width = form.width();
  const int scopeWidth = ui.DisplayFrame()->width();
  PressKey(Qt::Key_F7);
  EXPECT_FALSE(ui.Tools()->FlightListsPanel->isHidden());
  EXPECT_TRUE(ui.Tools()->ListsButton->isChecked());
  // The panel is added beside the scope. The window grows by exactly kPanelWidth, the display
  // frame keeps its width, and the panel's left edge sits kPanelWidth before the right edge.
  EXPECT_EQ(form.width(), width + TOperatorTools::kPanelWidth) << "the window widens";
  EXPECT_EQ(ui.DisplayFrame()->width(), scopeWidth) << "the scope keeps its size";
  EXPECT_EQ(ui.Tools()->FlightListsPanel->geometry().left(), form.width() - TOperatorTools::kPanelWidth);
  // Destroying the form is what writes FlightLists/Visible to Corvandel.ini, so the setting is
  // read only after the reset.
  Form.reset();
  EXPECT_TRUE(QSettings(QStringLiteral("Corvandel.ini"), QSettings::IniFormat)
                  .value(QStringLiteral("FlightLists/Visible"))
                  .toBool());

  TMainForm& again = Make();
  EXPECT_FALSE(Inside().Tools()->FlightListsPanel->isHidden()) << "shown again at the next start";
  again.show();
  // The Lists button hides the panel again, and the window shrinks back to its first width. That
  // hidden state is then saved for the next Make.
  Inside().Tools()->ListsButton->click();
  EXPECT_TRUE(Inside().Tools()->FlightListsPanel->isHidden());
  EXPECT_EQ(again.width(), width);
  Form.reset();
  Make();
  EXPECT_TRUE(Inside().Tools()->FlightListsPanel->isHidden());
}

TEST_F(OperatorToolsTest, AClickSelectsAnAircraftForTheDataPanelTheListsAndTheDeleteDialog) {
  // The range slider at 40 NM: the main cycle runs the traffic cycle only with a range.
  Folder.Write("script.txt", R"(
procedure OnGetRangeParams;
begin
  RangeMin := 2; RangeMax := 200; RangeValue := 40;
end;
)");
  // The two aircraft differ in position and callsign; both fly to EDDN, so both show in the
  // arrivals table.
  PutAirborne(0, -5000, 49.55f, 11.10f, "DLH123", "EDDN");
  PutAirborne(1, -6000, 49.40f, 10.95f, "BAW9", "EDDN");
  TMainForm& form = Make();
  const TMainFormProbe ui(form);
  form.show();
  PressKey(Qt::Key_F7);
  Connect();
  TickUntilPolled();
  ASSERT_EQ(ui.ATC()->GetAircraftList().size(), 2u);
  TOperatorTools& tools = *ui.Tools();
  QTableWidget& arrivals = *tools.FlightListsPanel->ArrivalTable;
  ASSERT_EQ(arrivals.rowCount(), 2);
  // The test expects DLH123 in row 0 and BAW9 in row 1.
  EXPECT_EQ(arrivals.item(0, 0)->text(), QStringLiteral("DLH123")) << "the nearer one first";

  const TAircraft& baw = *ui.ATC()->FindAircraft(-6000);
  EXPECT_TRUE(tools.DataPanel->isHidden());
  // A click a few pixels off the track position (+2, -1) still hits BAW9. The selected key is the
  // positive counterpart of the simulator id, so -6000 gives 6000.
  tools.ClickAt(baw.TrackX + 2, baw.TrackY - 1);
  EXPECT_EQ(ui.ATC()->GetSelectedKey(), 6000);
  EXPECT_FALSE(tools.DataPanel->isHidden());
  EXPECT_TRUE(tools.DataPanel->text().startsWith(QStringLiteral("BAW9")));
  // The data panel shows the callsign first and the route as departure-destination, which here is
  // EDDF-EDDN from the supplement.
  EXPECT_TRUE(tools.DataPanel->text().contains(QStringLiteral("EDDF-EDDN")));
  EXPECT_EQ(arrivals.currentRow(), 1) << "the row follows the scope";
  // The selection stays across polls.
  for (int tick = 0; tick < 12; ++tick)
    Tick();
  EXPECT_EQ(arrivals.selectedItems().value(0)->text(), QStringLiteral("BAW9"));

  // A click on a row selects on the scope.
  emit arrivals.cellClicked(0, 0);
  // Clicking row 0 of the arrivals table selects DLH123, whose key is 5000.
  EXPECT_EQ(ui.ATC()->GetSelectedKey(), 5000);

  // The handler is registered before F3 opens the delete dialog. The dialog arrives with the
  // current selection's key, 5000. Rejecting it means nothing is removed.
  OnNextDialog([](QDialog* dialog) {
    auto* remove = qobject_cast<TDeleteAircraftForm*>(dialog);
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(remove->IDEdit->text(), QStringLiteral("5000"));
    remove->reject();
  });
  PressKey(Qt::Key_F3);
}

}  // namespace
}  // namespace corvandel
