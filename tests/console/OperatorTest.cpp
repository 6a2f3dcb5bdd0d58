// The operator's controls and keys on the real main window: buttons, slider, rings, the altitude
// bands of the main cycle, the function keys with their dialogs driven by the test, and the
// requests they send to the module emulator.

#include "ConsoleFixture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QWheelEvent>

#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

#include "common/CaseName.h"
#include "console/TAboutForm.h"
#include "console/TCloseRunwayForm.h"
#include "console/TDeleteAircraftForm.h"
#include "console/THoldDatenForm.h"
#include "console/TICAOForm.h"
#include "controls/TmoxEdit.h"
#include "radar/TAirport.h"
#include "radar/TRadarScreen.h"
#include "simlink/FSOffsets.h"
#include "traffic/TATC.h"
#include "traffic/TMessageForm.h"

namespace corvandel {
namespace {

using ::testing::ElementsAre;

// Range 2 to 200 starting at 50. Rings 1 (5 NM) and 3 (20 NM) are active. Ring 4 also uses 20 NM
// but is inactive, and it is set after ring 3. The ring and slider tests rely on these numbers.
const char* const kRingScript = R"(
procedure OnGetRangeParams;
begin
  RangeMin := 2; RangeMax := 200; RangeValue := 50;
  RangeIndicator1Value := 5;   RangeIndicator1Active := 1;
  RangeIndicator2Value := 10;
  RangeIndicator3Value := 20;  RangeIndicator3Active := 1;
  RangeIndicator4Value := 20;
  RangeIndicator5Value := 100;
  RangeIndicator6Value := 200;
end;
)";

class OperatorTest : public ConsoleTest {
 protected:
  // The script is written before any test calls Make, so the form loads these range parameters.
  OperatorTest() { Folder.Write("script.txt", kRingScript); }

  // The writes of the last executed batch, once the link has done what it was asked.
  std::vector<TModuleEmulator::TLoggedWrite> LastBatchWrites() {
    // Settle first, so the batch just requested has been carried out before its writes are read.
    Settle();
    return Emulator.WritesInBatch(Emulator.BatchCount());
  }

  // An AI aircraft with the simulator's id -number in the airborne table, known to the console
  // after one poll.
  void PutAircraft(std::int32_t number) {
    // Entry 0 of the airborne table gets the id -number, a 7-byte ATC id (six letters and the
    // terminating zero) and a state byte. kRefreshRate+1 ticks make sure at least one poll reads
    // it.
    const std::uint32_t entry = fsoffset::AirborneTrafficEntry(0);
    Emulator.Set<std::int32_t>(entry + fsoffset::kEntryId, -number);
    Emulator.Poke(entry + fsoffset::kEntryAtcId, "DLH123", 7);
    Emulator.Set<std::uint8_t>(entry + fsoffset::kEntryState, 140);
    for (int tick = 0; tick < TATC::kRefreshRate + 1; ++tick)
      Tick();
  }
};

// Value-initialised and copying at most sizeof value, so a byte vector of the wrong size cannot
// overrun; the size mismatch is still reported.
template <typename T>
T Decode(const std::vector<std::uint8_t>& bytes) {
  T value{};
  EXPECT_EQ(bytes.size(), sizeof value);
  std::memcpy(&value, bytes.data(), std::min(bytes.size(), sizeof value));
  return value;
}

// --- Buttons and slider ------------------------------------------------------------------------

TEST_F(OperatorTest, LabelModeButtonsFormOneGroupThatAClickNeverReleases) {
  TMainForm& form = Make();
  const TMainFormProbe ui(form);
  form.show();
  // Clicking Route sets the mode. SetLabelMode then changes the mode behind the checked button,
  // and a second click must keep the button down and set Route again.
  QTest::mouseClick(ui.RouteButton(), Qt::LeftButton);
  EXPECT_TRUE(ui.RouteButton()->isChecked());
  EXPECT_EQ(ui.ATC()->GetLabelMode(), TLabelMode::Route);
  ui.ATC()->SetLabelMode(TLabelMode::ID);
  QTest::mouseClick(ui.RouteButton(), Qt::LeftButton);
  EXPECT_TRUE(ui.RouteButton()->isChecked()) << "clicking the button that is down keeps it down";
  EXPECT_EQ(ui.ATC()->GetLabelMode(), TLabelMode::Route) << "and sets the same mode again";
  const std::pair<QToolButton*, TLabelMode> modes[] = {{ui.IDButton(), TLabelMode::ID},
                                                       {ui.RWYButton(), TLabelMode::RWY},
                                                       {ui.ATCNameSpeedButton(), TLabelMode::ATC},
                                                       {ui.RouteButton(), TLabelMode::Route}};
  // After each click exactly one of the four mode buttons is down.
  for (const auto& [button, mode] : modes) {
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(ui.ATC()->GetLabelMode(), mode);
    int down = 0;
    for (QToolButton* other : {ui.ATCNameSpeedButton(), ui.RouteButton(), ui.RWYButton(), ui.IDButton()})
      down += other->isChecked() ? 1 : 0;
    EXPECT_EQ(down, 1);
  }
}

TEST_F(OperatorTest, FilterButtonsSetTheControllersFilters) {
  TMainForm& form = Make();
  const TMainFormProbe ui(form);
  form.show();
  // DepArr switches the departure/arrival filter on; Ground toggles taxiing traffic on, then off
  // with the second click.
  QTest::mouseClick(ui.DepArrSpeedButton(), Qt::LeftButton);
  QTest::mouseClick(ui.GroundButton(), Qt::LeftButton);
  EXPECT_TRUE(ui.ATC()->GetDepArrFilter());
  EXPECT_TRUE(ui.ATC()->GetShowTaxi());
  QTest::mouseClick(ui.GroundButton(), Qt::LeftButton);
  EXPECT_FALSE(ui.ATC()->GetShowTaxi());
}

TEST_F(OperatorTest, TheSliderShowsItsPositionAtOnceAndTheRangeFollowsAtTheNextTick) {
  TMainForm& form = Make();
  const TMainFormProbe ui(form);
  EXPECT_EQ(ui.RadarScreen()->GetRange(), 50.0);
  // The label follows the slider at once, but the radar's range stays 50 until TimerTimer applies
  // it.
  ui.RangeTrackBar()->setValue(120);
  EXPECT_EQ(ui.RangeLabel()->text(), QStringLiteral("120"));
  EXPECT_EQ(ui.RadarScreen()->GetRange(), 50.0);
  form.TimerTimer();
  EXPECT_EQ(ui.RadarScreen()->GetRange(), 120.0);
}

TEST_F(OperatorTest, RingButtonsShowAndHideTheirRingAtOnce) {
  TMainForm& form = Make();
  const TMainFormProbe ui(form);
  form.show();
  const auto& rings = ui.RadarScreen()->GetRangeRings();
  // Ring 5 is on (indicator 1 active), 10 is off, and 20 is off because inactive indicator 4 was
  // applied after active indicator 3.
  EXPECT_TRUE(rings.at(5));
  EXPECT_FALSE(rings.at(10));
  EXPECT_FALSE(rings.at(20)) << "buttons 3 and 4 share the 20 NM ring; the last one run decides";
  // Button 3 starts checked, so the click unchecks it; ring 20 was already off. Button 4 then
  // turns ring 20 on, and button 1 turns ring 5 off.
  QTest::mouseClick(ui.NMButton(3), Qt::LeftButton);
  EXPECT_FALSE(ui.NMButton(3)->isChecked());
  EXPECT_FALSE(rings.at(20));
  QTest::mouseClick(ui.NMButton(4), Qt::LeftButton);
  EXPECT_TRUE(rings.at(20));
  QTest::mouseClick(ui.NMButton(1), Qt::LeftButton);
  EXPECT_FALSE(rings.at(5));
}

// --- The altitude bands of the main cycle -------------------------------------------------------

struct TBandCase {
  // Name labels the case, the three flags are the band buttons, and Upper and Lower are the limits
  // expected after one tick.
  const char* Name;
  bool Low, Middle, High;
  std::int32_t Upper, Lower;
};

// Lets gtest print the case's name instead of its bytes.
void PrintTo(const TBandCase& c, std::ostream* out) {
  *out << c.Name;
}

class AltitudeBandTest : public ConsoleTest, public ::testing::WithParamInterface<TBandCase> {};

TEST_P(AltitudeBandTest, ConnectedTicksSetTheLimitsFromTheThreeToggles) {
  const TBandCase& band = GetParam();
  TMainForm& form = Make();
  const TMainFormProbe ui(form);
  // Bands apply only while connected, and the limits are preset to -7 and -8, so the None case can
  // show they are left untouched.
  Connect();
  ui.ATC()->SetUpperLimit(-7);
  ui.ATC()->SetLowerLimit(-8);
  ui.AltSpeedButton1()->setChecked(band.Low);
  ui.AltSpeedButton2()->setChecked(band.Middle);
  ui.AltSpeedButton3()->setChecked(band.High);
  form.TimerTimer();
  EXPECT_EQ(ui.ATC()->GetUpperLimit(), band.Upper);
  EXPECT_EQ(ui.ATC()->GetLowerLimit(), band.Lower);
}

// Worked combinations: Low gives 0 to 10000, Middle 10000 to 18000, LowAndMiddle 0 to 18000. Low
// and High with a gap between them give 0 and 0, as All does.
INSTANTIATE_TEST_SUITE_P(
    Bands, AltitudeBandTest,
    ::testing::Values(TBandCase{"Low", true, false, false, 10000, 0},
                      TBandCase{"Middle", false, true, false, 18000, 10000},
                      TBandCase{"High", false, false, true, 0, 18000},
                      TBandCase{"LowAndMiddle", true, true, false, 18000, 0},
                      TBandCase{"MiddleAndHigh", false, true, true, 0, 10000},
                      TBandCase{"LowAndHigh", true, false, true, 0, 0}, TBandCase{"All", true, true, true, 0, 0},
                      // none down: the limits stay as they were
                      TBandCase{"None", false, false, false, -7, -8}),
    test::CaseName());

// Without Connect a tick leaves the upper limit at -7 even with the High button released.
TEST_F(ConsoleTest, TheBandsAreLeftAloneWhileDisconnected) {
  TMainForm& form = Make();
  const TMainFormProbe ui(form);
  ui.ATC()->SetUpperLimit(-7);
  ui.AltSpeedButton3()->setChecked(false);
  form.TimerTimer();
  EXPECT_EQ(ui.ATC()->GetUpperLimit(), -7);
}

TEST(StatusTime, IsTwoDigitHourColonMinuteDotSecond) {
  // Times are fractions of a day, e.g. 7:04:09 is 25449/86400. The output is hh:mm.ss with two
  // digits each.
  const auto at = [](int hour, int minute, int second) {
    return (hour * 3600 + minute * 60 + second) / 86400.0;
  };
  EXPECT_EQ(FormatStatusTime(at(7, 4, 9)), QStringLiteral("07:04.09"));
  EXPECT_EQ(FormatStatusTime(at(14, 5, 9)), QStringLiteral("14:05.09"));
  EXPECT_EQ(FormatStatusTime(at(23, 59, 59)), QStringLiteral("23:59.59"));
  EXPECT_EQ(FormatStatusTime(at(0, 0, 0)), QStringLiteral("00:00.00"));
  // The whole days before the fraction are ignored, so 46000 days plus 9:15 still shows 09:15.00.
  EXPECT_EQ(FormatStatusTime(46000.0 + at(9, 15, 0)), QStringLiteral("09:15.00"))
      << "the date does not count";
}

// Both zero-delay handlers throw, yet the 20 ms timer still fires. The loop waits up to 500 times
// 10 ms for it.
TEST(EventLoop, AnErrorEscapingAnEventHandlerIsShownAndTheLoopGoesOn) {
  TMessageRecorder recorder;
  bool later = false;
  QTimer::singleShot(0, [] { throw std::runtime_error("tick failed"); });
  QTimer::singleShot(0, [] { throw std::bad_alloc(); });
  QTimer::singleShot(20, [&later] { later = true; });
  for (int wait = 0; wait < 500 && !later; ++wait)
    QTest::qWait(10);
  EXPECT_TRUE(later);
  // A std::exception shows its own text; std::bad_alloc shows "Out of memory.".
  EXPECT_THAT(recorder.Texts(TMessageRecorder::TKind::Error), ElementsAre("tick failed", "Out of memory."));
}

// --- F1: about ---------------------------------------------------------------------------------

TEST_F(OperatorTest, F1ShowsTheAboutDialogWithTheWindowCaptionAndTheShortcuts) {
  TMainForm& form = Make();
  const TMainFormProbe ui(form);
  form.show();
  bool seen = false;
  // AboutForm points at the open dialog and is null again once F1 pressed inside it closes the
  // dialog. Clicking the web label is recorded as a shell open of kWebAddress.
  OnNextDialog([&](QDialog* dialog) {
    auto* about = qobject_cast<TAboutForm*>(dialog);
    ASSERT_NE(about, nullptr);
    seen = true;
    EXPECT_EQ(AboutForm, about);
    EXPECT_EQ(about->windowTitle(), QStringLiteral("About Corvandel"));
    EXPECT_EQ(about->TitleLabel->text(), QStringLiteral("Corvandel - V1.01"));
    EXPECT_EQ(about->GetMainWindow(), &form);
    EXPECT_EQ(about->Memo1->toPlainText().split(QLatin1Char('\n')),
              QStringList({"Shortcuts:", "", "F1 - This about dialog", "F2 - Goto airport",
                           "F3 - Delete Aircraft", "F4 - Close Runway", "F5 - Message Window",
                           "F6 - Create Hold"}));
    EXPECT_TRUE(about->Memo1->isReadOnly());
    // The tooltip names the user data folder, which ends in /corvandel.
    EXPECT_THAT(about->DataFolderLabel->toolTip().toStdString(), ::testing::EndsWith("/corvandel"));
    QTest::mouseClick(about->WebLabel, Qt::LeftButton);
    QTest::keyClick(KeyTarget(about), Qt::Key_F1);
  });
  PressKey(Qt::Key_F1);
  EXPECT_TRUE(seen);
  EXPECT_EQ(AboutForm, nullptr);
  EXPECT_THAT(Recorder.Texts(TMessageRecorder::TKind::ShellOpen), ElementsAre(TAboutForm::kWebAddress));
}

TEST_F(OperatorTest, TheAboutDialogClosesWithEscEnterAndItsButton) {
  TMainForm& form = Make();
  const TMainFormProbe ui(form);
  form.show();
  const std::function<void(TAboutForm*)> closers[] = {
      [](TAboutForm* about) { QTest::keyClick(KeyTarget(about), Qt::Key_Escape); },
      [](TAboutForm* about) { QTest::keyClick(KeyTarget(about), Qt::Key_Return); },
      [](TAboutForm* about) { QTest::mouseClick(about->Button1, Qt::LeftButton); }};
  // Each way of closing is tried in turn, and each round needs a new dialog from F1 for seen to
  // become true.
  for (const auto& close : closers) {
    bool seen = false;
    OnNextDialog([&](QDialog* dialog) {
      seen = true;
      close(qobject_cast<TAboutForm*>(dialog));
    });
    PressKey(Qt::Key_F1);
    EXPECT_TRUE(seen);
  }
}

// --- F2: go to airport -------------------------------------------------------------------------

TEST_F(OperatorTest, F2AndShiftF2GoToTheAirportTyped) {
  TMainForm& form = Make();
  const TMainFormProbe ui(form);
  form.show();
  ASSERT_EQ(ui.CurrentAirport()->ICAO, "EDDN");
  OnNextDialog([](QDialog* dialog) {
    auto* icao = qobject_cast<TICAOForm*>(dialog);
    ASSERT_NE(icao, nullptr);
    EXPECT_EQ(ICAOForm, icao);
    EXPECT_EQ(icao->windowTitle(), QStringLiteral("Go To Airport"));
    EXPECT_TRUE(icao->ICAOEdit->text().isEmpty());
    // Typing "eddmx" yields "EDDM": letters are upper-cased and the field takes four characters.
    // F2 inside the dialog confirms it. Shift still opens it from the main window.
    QTest::keyClicks(icao->ICAOEdit, "eddmx");
    EXPECT_EQ(icao->ICAOEdit->text(), QStringLiteral("EDDM")) << "upper case, four characters";
    QTest::keyClick(KeyTarget(icao), Qt::Key_F2);
  });
  PressKey(Qt::Key_F2, Qt::ShiftModifier);
  EXPECT_EQ(ui.CurrentAirport()->ICAO, "EDDM");
  // The radar screen is given the same airport object.
  EXPECT_EQ(ui.RadarScreen()->GetAirport(), ui.CurrentAirport());
  EXPECT_EQ(ICAOForm, nullptr);

  // Enter and the OK button confirm as well; every dialog starts empty.
  OnNextDialog([](QDialog* dialog) {
    auto* icao = static_cast<TICAOForm*>(dialog);
    QTest::keyClicks(icao->ICAOEdit, "EDDN");
    QTest::keyClick(icao->ICAOEdit, Qt::Key_Return);
  });
  PressKey(Qt::Key_F2);
  EXPECT_EQ(ui.CurrentAirport()->ICAO, "EDDN");
  OnNextDialog([](QDialog* dialog) {
    auto* icao = static_cast<TICAOForm*>(dialog);
    QTest::keyClicks(icao->ICAOEdit, "EDDM");
    QTest::mouseClick(icao->OKButton, Qt::LeftButton);
  });
  // Ctrl+Alt with F2 still opens the dialog.
  PressKey(Qt::Key_F2, Qt::ControlModifier | Qt::AltModifier);
  EXPECT_EQ(ui.CurrentAirport()->ICAO, "EDDM");
}

TEST_F(OperatorTest, F2CancelledEmptyOrWithAnUnknownCodeChangesNothingAndAnUnknownCodeIsSaidSo) {
  TMainForm& form = Make();
  const TMainFormProbe ui(form);
  form.show();
  const std::function<void(TICAOForm*)> endings[] = {
      [](TICAOForm* icao) { QTest::keyClick(icao->ICAOEdit, Qt::Key_Escape); },
      [](TICAOForm* icao) { QTest::mouseClick(icao->CancelButton, Qt::LeftButton); },
      [](TICAOForm* icao) { QTest::keyClick(icao->ICAOEdit, Qt::Key_F2); },
      [](TICAOForm* icao) { QTest::keyClick(icao->ICAOEdit, Qt::Key_Return); }};
  // Paired by index: Escape after EDDM, Cancel after EDDM, F2 confirming XXXX, Return confirming
  // an empty field. Only the unknown code produces a message; the empty confirmation is silent.
  const char* const typed[] = {"EDDM", "EDDM", "XXXX", ""};
  for (int i = 0; i < 4; ++i) {
    OnNextDialog([&, i](QDialog* dialog) {
      auto* icao = static_cast<TICAOForm*>(dialog);
      QTest::keyClicks(icao->ICAOEdit, typed[i]);
      endings[i](icao);
    });
    PressKey(Qt::Key_F2);
    EXPECT_EQ(ui.CurrentAirport()->ICAO, "EDDN") << i;
  }
  EXPECT_THAT(Recorder.Texts(TMessageRecorder::TKind::Message),
              ElementsAre("No airport in Airport.xml has the code \"XXXX\"."));
  EXPECT_EQ(Recorder.Entries.size(), 1u);
}

// --- F3: delete aircraft -----------------------------------------------------------------------

TEST_F(OperatorTest, F3SendsTheRemoveRequestInOneBatch) {
  TMainForm& form = Make();
  const TMainFormProbe ui(form);
  form.show();
  Connect();
  PutAircraft(123);
  Emulator.SetLogging(true);
  OnNextDialog([](QDialog* dialog) {
    auto* remove = qobject_cast<TDeleteAircraftForm*>(dialog);
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(DeleteAircraftForm, remove);
    EXPECT_EQ(remove->windowTitle(), QStringLiteral("Delete Aircraft"));
    // The field starts at "0", so selectAll makes the typed number replace it.
    EXPECT_EQ(remove->IDEdit->text(), QStringLiteral("0"));
    remove->IDEdit->selectAll();
    QTest::keyClicks(remove->IDEdit, "123");
    QTest::keyClick(KeyTarget(remove), Qt::Key_F3);
  });
  PressKey(Qt::Key_F3);
  EXPECT_EQ(DeleteAircraftForm, nullptr);
  const auto writes = LastBatchWrites();
  // One batch of three writes: the id negated back to the simulator's -123, then the two
  // parameters.
  ASSERT_EQ(writes.size(), 3u);
  EXPECT_EQ(writes[0].Offset, fsoffset::kRemoveAircraftId);
  EXPECT_EQ(Decode<std::int32_t>(writes[0].Bytes), -123);
  EXPECT_EQ(writes[1].Offset, fsoffset::kRemoveAircraftParam1);
  EXPECT_EQ(Decode<std::uint32_t>(writes[1].Bytes), 0x0000FFFFu);
  EXPECT_EQ(writes[2].Offset, fsoffset::kRemoveAircraftParam2);
  EXPECT_EQ(Decode<std::uint32_t>(writes[2].Bytes), 0x0000FFFFu);
  EXPECT_TRUE(Recorder.Entries.empty());
}

// The dialog's "0" confirmed at once, a huge number, and any number without a connection: no
// aircraft has it, which is said, and no removal is sent.
TEST_F(OperatorTest, F3WithANumberNoAircraftHasSaysSoAndSendsNothing) {
  TMainForm& form = Make();
  form.show();
  const auto deleteNumber = [](const char* number) {
    OnNextDialog([number](QDialog* dialog) {
      auto* remove = static_cast<TDeleteAircraftForm*>(dialog);
      remove->IDEdit->selectAll();
      QTest::keyClicks(remove->IDEdit, number);
      QTest::keyClick(KeyTarget(remove), Qt::Key_Return);
    });
  };
  Emulator.SetLogging(true);
  // Before Connect no aircraft is known, so 123 is refused. ClearLog then drops whatever the
  // connection and polling logged, so the final check covers only the two later refusals.
  deleteNumber("123");
  PressKey(Qt::Key_F3);
  Connect();
  PutAircraft(123);
  Emulator.ClearLog();
  deleteNumber("0");
  PressKey(Qt::Key_F3);
  deleteNumber("2147483647");
  PressKey(Qt::Key_F3);
  EXPECT_THAT(
      Recorder.Texts(TMessageRecorder::TKind::Message),
      ElementsAre("No aircraft has the number 123 (the \"ID\" label mode shows the numbers).",
                  "No aircraft has the number 0 (the \"ID\" label mode shows the numbers).",
                  "No aircraft has the number 2147483647 (the \"ID\" label mode shows the numbers)."));
  EXPECT_TRUE(Emulator.WriteLog().empty());
}

// An empty field or a lone "-" asks again, and the dialog stays open until a number or Cancel.
TEST_F(OperatorTest, F3WithATextThatIsNoNumberAsksAgain) {
  TMainForm& form = Make();
  form.show();
  Connect();
  PutAircraft(7);
  Emulator.SetLogging(true);
  Emulator.ClearLog();
  OnNextDialog([this](QDialog* dialog) {
    auto* remove = static_cast<TDeleteAircraftForm*>(dialog);
    // Both "" and "-" are tried with F3 and with Return. Each keeps the dialog open with the focus
    // in the field and adds one kAskAgain message, four in all.
    for (const char* text : {"", "-"}) {
      for (const Qt::Key key : {Qt::Key_F3, Qt::Key_Return}) {
        remove->IDEdit->clear();
        QTest::keyClicks(remove->IDEdit, text);
        ASSERT_EQ(remove->IDEdit->text(), QString::fromLatin1(text));
        QTest::keyClick(KeyTarget(remove), key);
        EXPECT_TRUE(remove->isVisible()) << text;
        EXPECT_EQ(remove->focusWidget(), remove->IDEdit);
      }
    }
    EXPECT_EQ(Recorder.Texts(TMessageRecorder::TKind::Message),
              std::vector<std::string>(4, TDeleteAircraftForm::kAskAgain));
    QTest::keyClicks(remove->IDEdit, "7");
    // A real number then confirms, and the bad texts left no conversion error behind.
    QTest::keyClick(KeyTarget(remove), Qt::Key_F3);
  });
  PressKey(Qt::Key_F3);
  EXPECT_TRUE(Recorder.Texts(TMessageRecorder::TKind::Error).empty());
  // LastBatchWrites settles again, but the second call reads the same last batch.
  ASSERT_EQ(LastBatchWrites().size(), 3u);
  EXPECT_EQ(Decode<std::int32_t>(LastBatchWrites()[0].Bytes), -7);
}

TEST_F(OperatorTest, RemovingTheSmallestNumberDoesNotOverflow) {
  TMainForm& form = Make();
  const TMainFormProbe ui(form);
  Connect();
  Emulator.SetLogging(true);
  // RemoveAircraft is called directly, without the dialog's lookup. INT32_MIN has no positive
  // counterpart, and the id written is that same value.
  form.RemoveAircraft(std::numeric_limits<std::int32_t>::min());
  ASSERT_EQ(LastBatchWrites().size(), 3u);
  EXPECT_EQ(Decode<std::int32_t>(LastBatchWrites()[0].Bytes), std::numeric_limits<std::int32_t>::min());
}

// --- F4: close runway --------------------------------------------------------------------------

// Types the runway into the F4 dialog and confirms with F4; `effect` receives the dialog's line
// about what OK will do.
void CloseRunwayWith(const char* runway, const char* designator, QString* effect = nullptr) {
  OnNextDialog([=](QDialog* dialog) {
    auto* close = qobject_cast<TCloseRunwayForm*>(dialog);
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(CloseRunwayForm, close);
    EXPECT_EQ(close->windowTitle(), QStringLiteral("Close Runway"));
    EXPECT_TRUE(close->RunwayEdit->text().isEmpty());
    QTest::keyClicks(close->RunwayEdit, runway);
    QTest::keyClicks(close->RunwayDesEdit, designator);
    if (effect != nullptr) *effect = close->EffectLabel->text();
    QTest::keyClick(KeyTarget(close), Qt::Key_F4);
  });
}

// The test airport EDDN has the runways 10 and 28, without letters.
TEST_F(OperatorTest, F4ClosesARunwayWithoutALetterAndOffersToReopenIt) {
  TMainForm& form = Make();
  const TMainFormProbe ui(form);
  form.show();
  // An empty runway field closes nothing, whatever the designator.
  CloseRunwayWith("", "L");
  PressKey(Qt::Key_F4);
  EXPECT_EQ(ui.ATC()->GetClosedRunway(), -1) << "an empty runway changes nothing";
  EXPECT_EQ(ui.ATC()->GetClosedDesignator(), -1);

  QString effect;
  // Before the first closing, the effect line counts the aircraft that closing would remove from
  // the queue.
  CloseRunwayWith("10", "", &effect);
  PressKey(Qt::Key_F4);
  EXPECT_EQ(ui.ATC()->GetClosedRunway(), 10);
  EXPECT_EQ(ui.ATC()->GetClosedDesignator(), 0) << "an empty designator is the runway without a letter";
  EXPECT_EQ(effect, QStringLiteral("Closing removes 0 aircraft of its queue"));

  // With runway 10 already closed, the line announces the reopen offer. The Yes/No answer then
  // decides: No keeps the runway closed, and Yes on the next try reopens it.
  CloseRunwayWith("10", "", &effect);
  Recorder.YesNoAnswers = {false};
  PressKey(Qt::Key_F4);
  EXPECT_EQ(effect, QStringLiteral("Closed now: OK offers to reopen it"));
  EXPECT_EQ(ui.ATC()->GetClosedRunway(), 10) << "No keeps it closed";
  CloseRunwayWith("10", "");
  Recorder.YesNoAnswers = {true};
  PressKey(Qt::Key_F4);
  EXPECT_EQ(ui.ATC()->GetClosedRunway(), -1) << "reopened";
  EXPECT_EQ(ui.ATC()->GetClosedDesignator(), -1);
  EXPECT_THAT(Recorder.Texts(TMessageRecorder::TKind::YesNo),
              ElementsAre("Runway 10 is closed. Reopen it?", "Runway 10 is closed. Reopen it?"));
}

TEST_F(OperatorTest, F4RefusesARunwayTheAirportDoesNotHave) {
  TMainForm& form = Make();
  const TMainFormProbe ui(form);
  form.show();
  // Runway 28 closes with designator 0. "l" is upper-cased into 28L, which EDDN lacks, so the
  // effect line lists the real runways.
  CloseRunwayWith("28", "");
  PressKey(Qt::Key_F4);
  QString effect;
  CloseRunwayWith("28", "l", &effect);
  PressKey(Qt::Key_F4);
  EXPECT_EQ(effect, QStringLiteral("Runways: 10, 28"));
  // "07" is parsed as a number and reported as 7.
  CloseRunwayWith("07", "");
  PressKey(Qt::Key_F4);
  EXPECT_EQ(ui.ATC()->GetClosedRunway(), 28) << "the refused ones change nothing";
  EXPECT_EQ(ui.ATC()->GetClosedDesignator(), 0);
  // "-" fails conversion and is reported as an error, not as a message, and the closed runway
  // stays 28.
  CloseRunwayWith("-", "R");
  PressKey(Qt::Key_F4);
  EXPECT_EQ(ui.ATC()->GetClosedRunway(), 28) << "a lone minus does not convert";
  EXPECT_THAT(Recorder.Texts(TMessageRecorder::TKind::Message),
              ElementsAre("Runway 28L is not a runway of EDDN. Its runways: 10, 28.",
                          "Runway 7 is not a runway of EDDN. Its runways: 10, 28."));
  EXPECT_THAT(Recorder.Texts(TMessageRecorder::TKind::Error),
              ElementsAre("'-' is not a valid integer value"));
}

// --- F5: message window ------------------------------------------------------------------------

TEST_F(OperatorTest, ShowingTheWindowCreatesTheMessageWindowAndF5ShowsItAgain) {
  TMainForm& form = Make();
  const TMainFormProbe ui(form);
  EXPECT_EQ(MessageForm, nullptr);
  // The message window is created when the main window is first shown and comes up visible. F5
  // shows it again after a hide, and a later show reuses the same window.
  form.show();
  ASSERT_NE(MessageForm, nullptr);
  EXPECT_TRUE(MessageForm->isVisible());
  MessageForm->hide();
  PressKey(Qt::Key_F5);
  EXPECT_TRUE(MessageForm->isVisible());
  form.hide();
  TMessageForm* first = MessageForm;
  form.show();
  EXPECT_EQ(MessageForm, first) << "created once";
  // Destroying the main window also clears the MessageForm pointer.
  Form.reset();
  EXPECT_EQ(MessageForm, nullptr);
}

// --- Keys reach the window whatever control has the focus ----------------------------------------

TEST_F(OperatorTest, FunctionKeysReachTheWindowFromAFocusedControl) {
  TMainForm& form = Make();
  const TMainFormProbe ui(form);
  form.show();
  bool seen = false;
  OnNextDialog([&](QDialog* dialog) {
    seen = qobject_cast<TAboutForm*>(dialog) != nullptr;
    dialog->reject();
  });
  // F1 pressed on the focused slider still opens the about dialog, while Right still moves the
  // slider by one.
  QTest::keyClick(ui.RangeTrackBar(), Qt::Key_F1);
  EXPECT_TRUE(seen);
  // Other keys still reach the control.
  const int position = ui.RangeTrackBar()->value();
  QTest::keyClick(ui.RangeTrackBar(), Qt::Key_Right);
  EXPECT_EQ(ui.RangeTrackBar()->value(), position + 1);
}

// F1 to F4 and F6 work from the message window as from the main window; its own F5 hides it, and
// its other keys stay its own.
TEST_F(OperatorTest, FunctionKeysWorkFromTheMessageWindow) {
  TMainForm& form = Make();
  form.show();
  ASSERT_NE(MessageForm, nullptr);
  const std::pair<Qt::Key, const QMetaObject*> commands[] = {
      {Qt::Key_F1, &TAboutForm::staticMetaObject},
      {Qt::Key_F2, &TICAOForm::staticMetaObject},
      {Qt::Key_F3, &TDeleteAircraftForm::staticMetaObject},
      {Qt::Key_F4, &TCloseRunwayForm::staticMetaObject},
      {Qt::Key_F6, &THoldDatenForm::staticMetaObject}};
  // Each key, pressed in the message window's edit field, must open a dialog of the matching
  // class, compared by meta-object.
  for (const auto& [key, dialogClass] : commands) {
    const QMetaObject* seen = nullptr;
    OnNextDialog([&seen](QDialog* dialog) {
      seen = dialog->metaObject();
      dialog->reject();
    });
    QTest::keyClick(MessageForm->MessageEdit, key);
    EXPECT_EQ(seen, dialogClass) << key;
  }
  // Letters are the message's, also those the main window takes as its display keys.
  QTest::keyClicks(MessageForm->MessageEdit, "Hi RATVP");
  EXPECT_EQ(MessageForm->MessageEdit->text(), QStringLiteral("Hi RATVP"));
  QTest::keyClick(MessageForm->MessageEdit, Qt::Key_F5);
  EXPECT_FALSE(MessageForm->isVisible());
}

// --- The window's size and the mouse wheel -----------------------------------------------------

TEST_F(OperatorTest, TheWindowKeepsItsToolBarWhole) {
  TMainForm& form = Make();
  const TMainFormProbe ui(form);
  form.show();
  // Resized far below the tool bar's width, the window still stays at least as wide as its
  // rightmost tool button, and the display frame keeps more than 100 pixels of height.
  form.resize(200, 150);
  int right = 0;
  for (QToolButton* button : form.findChildren<QToolButton*>())
    right = std::max(right, button->geometry().right());
  EXPECT_GE(form.width(), right + 1) << "the tool bar is not cut off";
  EXPECT_GT(ui.DisplayFrame()->height(), 100) << "the scope keeps a height";
}

TEST_F(OperatorTest, TheMouseWheelOverTheScopeChangesTheRangeAsTheSliderDoes) {
  TMainForm& form = Make();
  const TMainFormProbe ui(form);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  ASSERT_EQ(ui.RangeTrackBar()->value(), 50);
  // The window receives the turn as Qt hands it on from the widget under the pointer, which takes
  // no wheel events of its own (an event sent by hand is not handed on).
  const auto turn = [&](QWidget* over, int delta) {
    const QPoint at = over->mapTo(&form, over->rect().center());
    QWheelEvent event(at, form.mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&form, &event);
  };
  // The scope is whichever child widget lies at the display frame's centre.
  QWidget* scope = ui.DisplayFrame()->childAt(ui.DisplayFrame()->rect().center());
  ASSERT_NE(scope, nullptr);
  // Each notch takes a tenth of the current range, truncated and at least 1, one notch after
  // another. Forward: 50 goes to 45. Two notches back: 45 goes to 49, then 53.
  turn(scope, 120);  // forward: closer in
  EXPECT_EQ(ui.RangeTrackBar()->value(), 45);
  EXPECT_EQ(ui.RangeLabel()->text(), QStringLiteral("45"));
  turn(scope, -240);
  EXPECT_EQ(ui.RangeTrackBar()->value(), 53);
  // Two half notches add up to one: 53 minus 5 gives 48.
  turn(scope, 60);  // half a notch waits for the other half
  EXPECT_EQ(ui.RangeTrackBar()->value(), 53);
  turn(scope, 60);
  EXPECT_EQ(ui.RangeTrackBar()->value(), 48);
  // Forty notches in would pass the slider's minimum of 2, set by the script's RangeMin, and the
  // value stops there.
  for (int i = 0; i < 40; ++i)
    turn(scope, 120);
  EXPECT_EQ(ui.RangeTrackBar()->value(), 2) << "held at the slider's minimum";
  form.TimerTimer();
  EXPECT_EQ(ui.RadarScreen()->GetRange(), 2.0) << "the range follows at the next tick, as for the slider";
  // Over the status line the wheel does nothing.
  turn(ui.TimeLabel(), -120);
  EXPECT_EQ(ui.RangeTrackBar()->value(), 2);
}

TEST(WheelRange, ATenthOfTheRangePerNotchAndAtLeastOneMile) {
  // Traced: 200 with two notches goes to 180, then 162. 5 with one notch loses at least 1, giving
  // 4. 5 with three notches back goes to 6, 7, 8. Zero notches leave 77 unchanged.
  EXPECT_EQ(TMainForm::WheelRange(50, 1), 45);
  EXPECT_EQ(TMainForm::WheelRange(50, -1), 55);
  EXPECT_EQ(TMainForm::WheelRange(200, 2), 162);
  EXPECT_EQ(TMainForm::WheelRange(5, 1), 4);
  EXPECT_EQ(TMainForm::WheelRange(5, -3), 8);
  EXPECT_EQ(TMainForm::WheelRange(77, 0), 77);
}

// --- F6: hold ----------------------------------------------------------------------------------

TEST_F(OperatorTest, F6CreatesAHoldAtTheChosenVor) {
  TMainForm& form = Make();
  const TMainFormProbe ui(form);
  form.show();
  TAirport& eddn = *ui.CurrentAirport();
  ASSERT_EQ(eddn.VORs.size(), 2u);
  // Each round, the dialog starts with NUB selected, radial and distance 0 and leg 5. The second
  // VOR is chosen with radial 270 and distance 12, so the two rounds add two holds at that VOR's
  // position.
  for (int round = 0; round < 2; ++round) {
    OnNextDialog([](QDialog* dialog) {
      auto* hold = qobject_cast<THoldDatenForm*>(dialog);
      ASSERT_NE(hold, nullptr);
      EXPECT_EQ(hold->windowTitle(), QStringLiteral("Create Hold"));
      EXPECT_EQ(hold->VORComboBox->count(), 2);
      EXPECT_EQ(hold->VORComboBox->currentText(), QStringLiteral("NUB"));
      EXPECT_EQ(hold->RadialEdit->text(), QStringLiteral("0"));
      EXPECT_EQ(hold->DistanceEdit->text(), QStringLiteral("0"));
      EXPECT_EQ(hold->LegEdit->text(), QStringLiteral("5"));
      hold->VORComboBox->setCurrentIndex(1);
      hold->RadialEdit->setText(QStringLiteral("270"));
      hold->DistanceEdit->setText(QStringLiteral("12"));
      QTest::mouseClick(hold->OKButton, Qt::LeftButton);
    });
    PressKey(Qt::Key_F6);
  }
  ASSERT_EQ(eddn.Holds.size(), 2u);
  const THold& hold = *eddn.Holds[0];
  EXPECT_EQ(hold.Name, "Hold");
  EXPECT_EQ(hold.Latitude, eddn.VORs[1]->Latitude);
  EXPECT_EQ(hold.Longitude, eddn.VORs[1]->Longitude);
  EXPECT_EQ(hold.Radial, 270);
  EXPECT_EQ(hold.Distance, 12);
  EXPECT_EQ(hold.Leg, 5);

  // Escape cancels the third dialog, and no hold is added.
  OnNextDialog([](QDialog* dialog) { QTest::keyClick(KeyTarget(dialog), Qt::Key_Escape); });
  PressKey(Qt::Key_F6);
  EXPECT_EQ(eddn.Holds.size(), 2u) << "cancelled";
}

TEST_F(OperatorTest, F6AtAnAirportWithoutVorsCreatesNothing) {
  TMainForm& form = Make();
  const TMainFormProbe ui(form);
  form.show();
  // EDDM has no VORs, so the list is empty. OK then creates no hold and shows no message.
  form.SelectAirport("EDDM");
  ASSERT_TRUE(ui.CurrentAirport()->VORs.empty());
  OnNextDialog([](QDialog* dialog) {
    auto* hold = static_cast<THoldDatenForm*>(dialog);
    EXPECT_EQ(hold->VORComboBox->count(), 0);
    QTest::mouseClick(hold->OKButton, Qt::LeftButton);
  });
  PressKey(Qt::Key_F6);
  EXPECT_TRUE(ui.CurrentAirport()->Holds.empty());
  EXPECT_TRUE(Recorder.Entries.empty());
}

}  // namespace
}  // namespace corvandel
