// The main window's start-up: the fixed order of the display script's handlers, the defaults without
// a script, the values a script sets, script errors, and the airport file's failures.

#include "ConsoleFixture.h"

#include <QFontDatabase>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QToolButton>

#include "console/CorvandelApplication.h"
#include "console/DataFolders.h"
#include "navdata/TAirportFile.h"
#include "radar/TAirport.h"
#include "radar/TDisplayFrame.h"
#include "radar/TRadarScreen.h"
#include "traffic/TATC.h"

namespace corvandel {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Every handler the program calls, each announcing itself.
const char* const kAnnouncingScript = R"(
procedure OnGetFontParams;       begin ShowMessage('OnGetFontParams'); end;
procedure OnGetDefaultAirport;   begin ShowMessage('OnGetDefaultAirport'); end;
procedure OnGetColorAircraft;    begin ShowMessage('OnGetColorAircraft'); end;
procedure OnGetColorAirport;     begin ShowMessage('OnGetColorAirport'); end;
procedure OnGetColorVOR;         begin ShowMessage('OnGetColorVOR'); end;
procedure OnGetColorDME;         begin ShowMessage('OnGetColorDME'); end;
procedure OnGetColorNDB;         begin ShowMessage('OnGetColorNDB'); end;
procedure OnGetColorFIX;         begin ShowMessage('OnGetColorFIX'); end;
procedure OnGetColorRunway;      begin ShowMessage('OnGetColorRunway'); end;
procedure OnGetRangeParams;      begin ShowMessage('OnGetRangeParams'); end;
procedure onGetFSVersion;        begin ShowMessage('onGetFSVersion'); end;
)";

// Make builds the main form from the fixture folder, and each ShowMessage lands in Recorder, so
// the recorded texts give the order in which start-up calls the handlers.
TEST_F(ConsoleTest, StartUpCallsTheScriptHandlersInTheirFixedOrder) {
  Folder.Write("script.txt", kAnnouncingScript);
  Make();
  EXPECT_THAT(Recorder.AllTexts(),
              ElementsAre("OnGetFontParams", "OnGetDefaultAirport", "OnGetColorAircraft", "OnGetColorAirport",
                          // once per airport element, in file order: EDDN, then EDDM
                          "OnGetColorVOR", "OnGetColorDME", "OnGetColorNDB", "OnGetColorFIX",
                          "OnGetColorRunway", "OnGetColorVOR", "OnGetColorDME", "OnGetColorNDB",
                          "OnGetColorFIX", "OnGetColorRunway", "OnGetRangeParams"));
  // Clearing the recorder leaves only what Connect causes; onGetFSVersion is absent from the
  // start-up list above, so it runs only when connecting.
  Recorder.Entries.clear();
  Connect();
  EXPECT_THAT(Recorder.AllTexts(), ElementsAre("onGetFSVersion")) << "asked at every connect attempt";
}

// With no script.txt, no handler can show anything, so every value below is the program's own
// default.
TEST_F(ConsoleTest, WithoutAScriptEveryDefaultApplies) {
  TMainForm& form = Make();
  const TMainFormProbe ui(form);
  // On failure, PrintToString lists the recorded texts, which shows which message came through
  // unexpectedly.
  EXPECT_TRUE(Recorder.Entries.empty()) << ::testing::PrintToString(Recorder.AllTexts());
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Corvandel - V1.01"));
  EXPECT_EQ(form.size(), QSize(809, 570));
  EXPECT_EQ(ui.Settings().FontName, "MS Sans Serif");
  // The simulator version asked for stays at 7 until a connect runs onGetFSVersion.
  EXPECT_EQ(ui.RequestedFSVersion(), 7);
  EXPECT_FALSE(ui.Connected());
  ASSERT_NE(ui.CurrentAirport(), nullptr);
  EXPECT_EQ(ui.CurrentAirport()->ICAO, "EDDN");
  EXPECT_EQ(ui.LatitudeLabel()->text(), QStringLiteral("N49* 29.87"));
  EXPECT_EQ(ui.LongitudeLabel()->text(), QStringLiteral("E11* 4.68"));
  EXPECT_EQ(ui.VisibilityLabel()->text(), QStringLiteral("0"));
  // Without colour handlers, each of the seven pairs keeps 0xFF0000 for both the object and its
  // text.
  for (const TColorPair* pair :
       {&ui.Settings().Aircraft, &ui.Settings().Airport, &ui.Settings().VOR, &ui.Settings().DME,
        &ui.Settings().NDB, &ui.Settings().Intersection, &ui.Settings().Runway}) {
    EXPECT_EQ(pair->ObjectColor, 0xFF0000u);
    EXPECT_EQ(pair->TextColor, 0xFF0000u);
  }
  // The range ring colour defaults to 0, unlike the pairs above.
  EXPECT_EQ(ui.Settings().RangeColor, 0u);
  // The slider is limited to 0 ... 0, so the main cycle never touches the radar.
  EXPECT_EQ(ui.RangeTrackBar()->minimum(), 0);
  EXPECT_EQ(ui.RangeTrackBar()->maximum(), 0);
  // Minimum, maximum and value are all 0 because OnGetRangeParams never set them.
  EXPECT_EQ(ui.RangeTrackBar()->value(), 0);
  EXPECT_EQ(ui.RangeLabel()->text(), QStringLiteral("0"));
  // Each of the six range buttons shows its indicator value, 0 here, and none is down because no
  // indicator was made active.
  for (int n = 1; n <= 6; ++n) {
    EXPECT_EQ(ui.NMButton(n)->text(), QStringLiteral("0"));
    EXPECT_FALSE(ui.NMButton(n)->isChecked());
  }
  // The radar's range of 50 comes from selecting the airport, not from the slider, whose value is
  // 0.
  EXPECT_EQ(ui.RadarScreen()->GetRange(), 50.0) << "the range of the airport selection";
  // One main cycle is run by calling the timer slot directly; the range must stay 50, which proves
  // the slider's 0 was not applied.
  form.TimerTimer();
  EXPECT_EQ(ui.RadarScreen()->GetRange(), 50.0);
  // The controls as designed.
  EXPECT_EQ(ui.ConnectButton()->text(), QStringLiteral("Connect To FS"));
  // isVisibleTo checks visibility relative to the form, so the alternate connect button can be
  // tested without showing the window.
  EXPECT_FALSE(ui.ConnectButtonALT()->isVisibleTo(&form));
  EXPECT_TRUE(ui.AltSpeedButton1()->isChecked() && ui.AltSpeedButton2()->isChecked() &&
              ui.AltSpeedButton3()->isChecked());
  // The label mode the traffic controller starts in is shown down.
  EXPECT_TRUE(ui.ATCNameSpeedButton()->isChecked());
  // The pressed button and the controller's label mode must agree, so the window does not show a
  // mode that is not in use.
  EXPECT_EQ(ui.ATC()->GetLabelMode(), TLabelMode::ATC);
  for (QToolButton* button :
       {ui.RouteButton(), ui.RWYButton(), ui.IDButton(), ui.GroundButton(), ui.DepArrSpeedButton()})
    EXPECT_FALSE(button->isChecked()) << button->text().toStdString();
  // The clock label holds its placeholder until a connected cycle fills it.
  EXPECT_EQ(ui.TimeLabel()->text(), QStringLiteral("00:00:00"));
  EXPECT_EQ(ui.Timer()->interval(), 100);
  // The range edit shows the same 50 as the radar, and the ICAO edit shows the start airport.
  EXPECT_EQ(ui.RangeEdit()->text(), QStringLiteral("50"));
  EXPECT_EQ(ui.ICAOEdit()->text(), QStringLiteral("EDDN"));
}

// A script setting every host variable, in varying letter case.
const char* const kFullScript = R"(
procedure OnGetFontParams;
begin
  FontName := 'NoSuchFontAnywhere';
  SMALLFONTSIZE := 7;
  normalfontsize := 9;
  Airport := 'EDDM';   { reset before OnGetDefaultAirport: no effect }
end;
procedure OnGetDefaultAirport; begin AIRPORT := 'EDDM'; end;
procedure OnGetColorAircraft; begin objectcolor := $0000FF; textcolor := $00FF00; end;
procedure OnGetColorAirport;  begin ObjectColor := clWhite; TextColor := clSilver; end;
procedure OnGetColorVOR;      begin objectcolor := $123456; end;
procedure OnGetColorDME;      begin textcolor := $654321; end;
procedure OnGetColorNDB;      begin objectcolor := 1; textcolor := 2; end;
procedure OnGetColorFIX;      begin objectcolor := 3; textcolor := 4; end;
procedure OnGetColorRunway;   begin objectcolor := 5; textcolor := 6; end;
procedure OnGetRangeParams;
begin
  RangeMin := 2; RangeMax := 200; RangeValue := 50; RangeColor := $A0A0A0;
  RangeIndicator1Value := 5;   RangeIndicator1Active := 1;
  RangeIndicator2Value := 10;  RangeIndicator2Active := 0;
  RangeIndicator3Value := 20;  RangeIndicator3Active := 5;
  RangeIndicator4Value := 50;  RangeIndicator4Active := 0;
  RangeIndicator5Value := 100; RangeIndicator5Active := 0;
  RangeIndicator6Value := 200; RangeIndicator6Active := True;
end;
procedure onGetFSVersion; begin FSVersion := 0; end;
)";

// kFullScript assigns each host variable in a different letter case, so this test also checks that
// names match without regard to case.
TEST_F(ConsoleTest, AScriptSetsEveryHostVariable) {
  Folder.Write("script.txt", kFullScript);
  TMainForm& form = Make();
  const TMainFormProbe ui(form);
  EXPECT_TRUE(Recorder.Entries.empty()) << ::testing::PrintToString(Recorder.AllTexts());
  // 'NoSuchFontAnywhere' is not installed, so the default font name stays; compare the
  // installed-font test below.
  EXPECT_EQ(ui.Settings().FontName, "MS Sans Serif") << "not installed";
  EXPECT_EQ(ui.Settings().SmallFontSize, 7);
  EXPECT_EQ(ui.Settings().NormalFontSize, 9);
  ASSERT_NE(ui.CurrentAirport(), nullptr);
  // EDDM comes from OnGetDefaultAirport; the Airport set earlier in OnGetFontParams is reset
  // before that handler runs.
  EXPECT_EQ(ui.CurrentAirport()->ICAO, "EDDM");
  EXPECT_EQ(ui.Settings().Aircraft.ObjectColor, 0x0000FFu);
  EXPECT_EQ(ui.Settings().Aircraft.TextColor, 0x00FF00u);
  // clWhite and clSilver are script constants that resolve to 0xFFFFFF and 0xC0C0C0.
  EXPECT_EQ(ui.Settings().Airport.ObjectColor, 0xFFFFFFu);
  EXPECT_EQ(ui.Settings().Airport.TextColor, 0xC0C0C0u);
  EXPECT_EQ(ui.Settings().VOR.ObjectColor, 0x123456u);
  // Before each colour handler, its pair is reset to the default, so a field the handler does not
  // assign reads 0xFF0000.
  EXPECT_EQ(ui.Settings().VOR.TextColor, 0xFF0000u) << "reset before the handler, which sets only the object";
  EXPECT_EQ(ui.Settings().DME.ObjectColor, 0xFF0000u);
  EXPECT_EQ(ui.Settings().DME.TextColor, 0x654321u);
  // Plain integers such as 1 to 6 are stored as colours without change.
  EXPECT_EQ(ui.Settings().NDB.ObjectColor, 1u);
  EXPECT_EQ(ui.Settings().NDB.TextColor, 2u);
  EXPECT_EQ(ui.Settings().Intersection.ObjectColor, 3u);
  EXPECT_EQ(ui.Settings().Intersection.TextColor, 4u);
  EXPECT_EQ(ui.Settings().Runway.ObjectColor, 5u);
  EXPECT_EQ(ui.Settings().Runway.TextColor, 6u);
  EXPECT_EQ(ui.Settings().RangeColor, 0xA0A0A0u);
  EXPECT_EQ(ui.RangeTrackBar()->minimum(), 2);
  EXPECT_EQ(ui.RangeTrackBar()->maximum(), 200);
  EXPECT_EQ(ui.RangeTrackBar()->value(), 50);
  EXPECT_EQ(ui.RangeLabel()->text(), QStringLiteral("50"));
  // The indicator values in the script become the button captions and the keys of the radar's ring
  // map.
  const char* const captions[] = {"5", "10", "20", "50", "100", "200"};
  // The Active values 1, 0, 5, 0, 0 and True give this pattern: any non-zero number and True count
  // as down, so the 5 for ring 3 makes it down.
  const bool down[] = {true, false, true, false, false, true};
  for (int n = 1; n <= 6; ++n) {
    EXPECT_EQ(ui.NMButton(n)->text(), QString::fromLatin1(captions[n - 1]));
    EXPECT_EQ(ui.NMButton(n)->isChecked(), down[n - 1]) << n;
    // Each ring in the radar's map, looked up by its NM value such as 20, must have the same on or
    // off state as its button.
    EXPECT_EQ(ui.RadarScreen()->GetRangeRings().at(std::stoi(captions[n - 1])), down[n - 1]) << n;
  }
  // FSVersion := 0 in the script has not taken effect yet because onGetFSVersion runs only at
  // connect.
  EXPECT_EQ(ui.RequestedFSVersion(), 7) << "fsversion is asked for only when connecting";
  // The emulator's version word is set before connecting so that the connect this test needs gets
  // its answer.
  Emulator.SetSimulatorVersionWord(0xFADE0009);
  Connect();
  // After the connect, the value the handler assigned replaces the default 7.
  EXPECT_EQ(ui.RequestedFSVersion(), 0);
}

// The sample files shipped with the program are copied into the working directory, so a fresh
// install must start up without any message.
TEST_F(ConsoleTest, TheSampleFolderStartsWithoutAMessage) {
  for (const char* name : {"Airport.xml", "script.txt", "ATC.txt"}) {
    // QFile::copy does not overwrite an existing file, so any fixture copy is removed first.
    QFile::remove(QString::fromLatin1(name));
    ASSERT_TRUE(QFile::copy(QStringLiteral(CORVANDEL_SAMPLE_DIR "/") + QString::fromLatin1(name),
                            QString::fromLatin1(name)));
  }
  TMainForm& form = Make();
  const TMainFormProbe ui(form);
  EXPECT_TRUE(Recorder.Entries.empty()) << ::testing::PrintToString(Recorder.AllTexts());
  ASSERT_NE(ui.CurrentAirport(), nullptr);
  EXPECT_EQ(ui.CurrentAirport()->ICAO, "EDDN");
  EXPECT_EQ(ui.RangeTrackBar()->minimum(), 2);
  EXPECT_EQ(ui.RangeTrackBar()->maximum(), 200);
  EXPECT_EQ(ui.RangeTrackBar()->value(), 50);
  QStringList captions;
  int down = 0;
  for (int n = 1; n <= 6; ++n) {
    captions << ui.NMButton(n)->text();
    down += ui.NMButton(n)->isChecked() ? 1 : 0;
  }
  EXPECT_EQ(captions, QStringList({"5", "10", "20", "50", "100", "200"}));
  // The test asks only that some rings are down and some are not, without fixing the sample's
  // exact choice.
  EXPECT_GT(down, 0);
  EXPECT_LT(down, 6);
  // A non-default aircraft text colour and ring colour show that the sample's colour and range
  // handlers ran.
  EXPECT_NE(ui.Settings().Aircraft.TextColor, 0xFF0000u);
  EXPECT_NE(ui.Settings().RangeColor, 0u);
  EXPECT_FALSE(ui.CurrentAirport()->VORs.empty());
}

// The first installed font family is written in upper case; the stored name must keep that
// spelling, so the font is found without regard to case.
TEST_F(ConsoleTest, AnInstalledFontIsKeptWhateverItsLetterCase) {
  const QStringList families = QFontDatabase::families();
  // The test needs at least one installed font family to pick from.
  ASSERT_FALSE(families.isEmpty());
  const std::string name = families.front().toUpper().toStdString();
  Folder.Write("script.txt", "procedure OnGetFontParams; begin fontname := '" + name + "'; end;");
  TMainForm& form = Make();
  const TMainFormProbe ui(form);
  EXPECT_EQ(ui.Settings().FontName, name);
}

TEST_F(ConsoleTest, ASyntaxErrorIsShownOnceAndEveryDefaultApplies) {
  Folder.Write("script.txt",
               "procedure OnGetRangeParams;\n"
               "begin\n"
               "  RangeMax := 100\n"
               "  RangeMin := ;\n"
               "end;\n");
  TMainForm& form = Make();
  const TMainFormProbe ui(form);
  // A script that fails to parse gives exactly one error message, and no handler from it runs.
  ASSERT_EQ(Recorder.Entries.size(), 1u) << ::testing::PrintToString(Recorder.AllTexts());
  EXPECT_EQ(Recorder.Entries[0].Kind, TMessageRecorder::TKind::Error);
  EXPECT_THAT(Recorder.Entries[0].Text, ::testing::StartsWith("script.txt:4:"));
  // OnGetRangeParams never ran, so the slider keeps its maximum of 0 and the airport stays EDDN.
  EXPECT_EQ(ui.RangeTrackBar()->maximum(), 0);
  EXPECT_EQ(ui.CurrentAirport()->ICAO, "EDDN");
  Connect();
  // The failed script counts as empty, so the connect finds no onGetFSVersion and adds no message.
  EXPECT_EQ(Recorder.Entries.size(), 1u) << "the handlers find an empty script";
}

// The three handlers fail at run time in different ways; each failure ends only that handler's
// run.
TEST_F(ConsoleTest, ARunTimeErrorStopsOneHandlerAndStartUpGoesOn) {
  Folder.Write("script.txt",
               "procedure OnGetDefaultAirport; begin airport := 'EDDM'; end;\n"
               "procedure OnGetRangeParams;\n"
               "begin\n"
               "  RangeMax := 120;\n"
               "  RangeValue := RangeMax div 2;\n"
               "  RangeMin := 10;\n"
               "end;\n"
               "procedure OnGetColorRunway; begin objectcolor := 'green'; end;\n");
  TMainForm& form = Make();
  const TMainFormProbe ui(form);
  const std::vector<std::string> errors = Recorder.Texts(TMessageRecorder::TKind::Error);
  // Every recorded entry must be an error, with no stray messages or warnings.
  ASSERT_EQ(Recorder.Entries.size(), errors.size()) << "errors only";
  // The runway handler fails once per airport, the range handler once.
  ASSERT_EQ(errors.size(), 3u) << ::testing::PrintToString(errors);
  EXPECT_THAT(errors[0], ::testing::StartsWith("script.txt:8:"));
  EXPECT_THAT(errors[2], ::testing::StartsWith("script.txt:5:"));
  EXPECT_THAT(errors[2], HasSubstr("Unbekannte Variable in Script:RangeMax"));
  EXPECT_EQ(ui.CurrentAirport()->ICAO, "EDDM");
  // The failed runway assignment left the reset default in place.
  EXPECT_EQ(ui.Settings().Runway.ObjectColor, 0xFF0000u);
  // What the range handler set before it failed stays; the rest keeps its default.
  EXPECT_EQ(ui.RangeTrackBar()->maximum(), 120);
  EXPECT_EQ(ui.RangeTrackBar()->minimum(), 0);
  EXPECT_EQ(ui.RangeTrackBar()->value(), 0);
}

// Handlers that never end are stopped by the step budget, reported with their place in the file,
// and not run again: start-up and connecting go on with the defaults.
TEST_F(ConsoleTest, AnEndlessHandlerIsStoppedOnceAndTheDefaultsApply) {
  Folder.Write("script.txt",
               "procedure OnGetFontParams;\n"
               "begin\n"
               "  while True do ;\n"
               "end;\n"
               "procedure OnGetColorVOR; begin objectcolor := 1; repeat until False; end;\n"
               "procedure OnGetRangeParams; begin RangeMin := 2; RangeMax := 200; RangeValue := 40; end;\n"
               "procedure onGetFSVersion; begin fsversion := 0; while 1 > 0 do fsversion := 9; end;\n");
  // Start-up stops the font handler and the VOR handler but still reaches the range handler.
  TMainForm& form = Make();
  const TMainFormProbe ui(form);
  std::vector<std::string> errors = Recorder.Texts(TMessageRecorder::TKind::Error);
  ASSERT_EQ(Recorder.Entries.size(), errors.size()) << "errors only";
  // The VOR handler would run once per airport, so a single error shows that a stopped handler is
  // skipped from then on.
  ASSERT_EQ(errors.size(), 2u) << "the VOR handler once, not once per airport: "
                               << ::testing::PrintToString(errors);
  EXPECT_THAT(errors[0], ::testing::StartsWith("script.txt:3:"));
  EXPECT_THAT(errors[0], HasSubstr("step budget"));
  EXPECT_THAT(errors[1], ::testing::StartsWith("script.txt:5:"));
  // The stopped font handler leaves the default font name.
  EXPECT_EQ(ui.Settings().FontName, "MS Sans Serif");
  EXPECT_EQ(ui.Settings().VOR.ObjectColor, 0xFF0000u)
      << "at the next airport the stopped handler does nothing: its pair is the reset one";
  EXPECT_EQ(ui.RangeTrackBar()->maximum(), 200) << "the handlers after it still run";
  // 40 proves that the range handler after the stopped ones ran in full.
  EXPECT_EQ(ui.RangeTrackBar()->value(), 40);

  // At connect the handler is stopped too; the link opens with what it had set.
  Recorder.Entries.clear();
  // The version word is set before connecting so that the link can open after the stopped handler.
  Emulator.SetSimulatorVersionWord(0xFADE0009);
  Connect();
  errors = Recorder.Texts(TMessageRecorder::TKind::Error);
  ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(Recorder.AllTexts());
  EXPECT_THAT(errors[0], ::testing::StartsWith("script.txt:7:"));
  EXPECT_THAT(errors[0], HasSubstr("step budget"));
  // The loop assigned 9 before the step budget stopped it, and that last value is the version
  // asked for.
  EXPECT_EQ(ui.RequestedFSVersion(), 9);
  // After disconnecting, a second connect must not run the stopped handler again, so no second
  // error appears.
  form.ConnectButtonALTClick();
  Connect();
  EXPECT_EQ(Recorder.Entries.size(), 1u) << "not run again";
}

// A directory named script.txt exists but cannot be read as a file.
TEST_F(ConsoleTest, AScriptFileThatCannotBeReadIsReportedAndEveryDefaultApplies) {
  ASSERT_TRUE(QDir().mkdir(QStringLiteral("script.txt")));
  TMainForm& form = Make();
  const TMainFormProbe ui(form);
  const std::vector<std::string> errors = Recorder.Texts(TMessageRecorder::TKind::Error);
  ASSERT_EQ(Recorder.Entries.size(), 1u) << ::testing::PrintToString(Recorder.AllTexts());
  ASSERT_EQ(errors.size(), 1u);
  // A read failure has no line, so the message has only the file name and a space before its text.
  EXPECT_THAT(errors[0], ::testing::StartsWith("script.txt: "));
  EXPECT_EQ(ui.RangeTrackBar()->maximum(), 0);
  // The first range button keeps its default caption of 0, like the slider above.
  EXPECT_EQ(ui.NMButton(1)->text(), QStringLiteral("0"));
  ASSERT_NE(ui.CurrentAirport(), nullptr);
  EXPECT_EQ(ui.CurrentAirport()->ICAO, "EDDN");
}

// The console runs in <root>/work with the airport pictures in <root>/img beside it.
TEST_F(ConsoleTest, ABadAirportPictureIsReportedAndTheAirportIsSelectedWithoutIt) {
  // The fixture's Airport.xml is copied into work, and img gets two bad pictures, one per airport.
  QDir root(Folder.Path());
  ASSERT_TRUE(root.mkpath(QStringLiteral("work")) && root.mkpath(QStringLiteral("img")));
  ASSERT_TRUE(QFile::copy(root.filePath(QStringLiteral("Airport.xml")),
                          root.filePath(QStringLiteral("work/Airport.xml"))));
  // This file has no bitmap header at all.
  Folder.Write(QStringLiteral("img/EDDN.bmp"), "not a bitmap");
  // This file starts with the bitmap signature but holds no image data after it.
  Folder.Write(QStringLiteral("img/EDDM.bmp"), "BM and nothing else");
  // The working directory becomes work, so img is found beside it as the picture folder.
  ASSERT_TRUE(QDir::setCurrent(root.filePath(QStringLiteral("work"))));
  TMainForm& form = Make();
  const TMainFormProbe ui(form);
  // EDDN is selected during start-up and EDDM by SelectAirport; each selection must give exactly
  // one error that names its picture.
  for (const char* code : {"EDDN", "EDDM"}) {
    if (std::string(code) != "EDDN") form.SelectAirport(code);
    const std::vector<std::string> errors = Recorder.Texts(TMessageRecorder::TKind::Error);
    ASSERT_EQ(errors.size(), 1u) << code << ::testing::PrintToString(Recorder.AllTexts());
    EXPECT_THAT(errors[0], HasSubstr(std::string(code) + ".bmp"));
    // Clearing after each check means the next round counts only its own errors.
    Recorder.Entries.clear();
    ASSERT_NE(ui.CurrentAirport(), nullptr);
    EXPECT_EQ(ui.CurrentAirport()->ICAO, code);
    EXPECT_FALSE(ui.CurrentAirport()->GetHasPicture());
    // Even without a picture, the radar and the traffic controller both point to the selected
    // airport.
    EXPECT_EQ(ui.RadarScreen()->GetAirport(), ui.CurrentAirport()) << code;
    EXPECT_EQ(ui.ATC()->GetAirport(), ui.CurrentAirport()) << code;
  }
}

TEST_F(ConsoleTest, AMissingAirportFileEndsStartUpNamingEveryPlaceLookedInAndHowToMakeOne) {
  // Airport.xml is removed and kAnnouncingScript is written, so any handler that ran before the
  // check would show up in the recorder.
  QFile::remove(QStringLiteral("Airport.xml"));
  Folder.Write("script.txt", kAnnouncingScript);
  // The temporary directory is empty, so neither of the two folders holds an airport file.
  const QTemporaryDir user;
  try {
    // Make is expected to throw TAirportFileError; getting past it means the window started
    // without airports.
    Make(TDataFolders({{".", "the working directory"}, {user.path().toStdString(), "your data folder"}}));
    ADD_FAILURE() << "started without an airport file";
  } catch (const TAirportFileError& error) {
    EXPECT_THAT(error.what(), ::testing::StartsWith("Airport.xml was not found. The console looked in:\n"));
    // The folder "." appears as the full current path, followed by its label in brackets.
    EXPECT_THAT(error.what(),
                HasSubstr("  " + QDir::currentPath().toStdString() + " (the working directory)\n"));
    EXPECT_THAT(error.what(), HasSubstr("  " + user.path().toStdString() + " (your data folder)\n"));
    EXPECT_THAT(error.what(), HasSubstr("corvandel-import"));
  }
  // The airport file is checked before any script handler runs.
  EXPECT_TRUE(Recorder.Entries.empty()) << "no handler runs before the file is read";

  // The program shows it as an error dialog and ends with a failure status; it has looked in the
  // user's data folder and the installed sample too.
  EXPECT_EQ(RunCorvandel(Transport), 1);
  // The failure is shown as exactly one error message.
  ASSERT_EQ(Recorder.Texts(TMessageRecorder::TKind::Error).size(), 1u);
  const std::string shown = Recorder.Texts(TMessageRecorder::TKind::Error)[0];
  EXPECT_THAT(shown, HasSubstr(UserDataFolder() + " (your data folder)"));
  EXPECT_THAT(shown, HasSubstr(InstalledSampleFolder() + " (the sample installed with the program)"));
  // The example makes the data folder the importer writes into.
  EXPECT_THAT(shown,
              HasSubstr("  mkdir -p " + UserDataFolder() + "\n  corvandel-import --around EDDN:100 -o " +
                        UserDataFolder() + "/Airport.xml\n"));
}

// A working directory without files of its own: each file comes from the first data folder that
// holds it, and the airport pictures from beside the airport file's folder.
TEST_F(ConsoleTest, EachFileComesFromTheFirstDataFolderThatHoldsIt) {
  // Only Airport.xml moves to sample; work starts empty, and user and sample get different
  // scripts.
  QDir root(Folder.Path());
  ASSERT_TRUE(root.mkpath(QStringLiteral("work")) && root.mkpath(QStringLiteral("user")) &&
              root.mkpath(QStringLiteral("sample")) && root.mkpath(QStringLiteral("img")));
  ASSERT_TRUE(QFile::rename(root.filePath(QStringLiteral("Airport.xml")),
                            root.filePath(QStringLiteral("sample/Airport.xml"))));
  // Both script folders name a start airport; the order of the folders decides which script is
  // used.
  Folder.Write("sample/script.txt", "procedure OnGetDefaultAirport; begin Airport := 'EDDN'; end;\n");
  Folder.Write("user/script.txt", "procedure OnGetDefaultAirport; begin Airport := 'EDDM'; end;\n");
  // ATC.txt exists only in sample, so it must be found there even though script.txt comes from
  // user.
  Folder.Write("sample/ATC.txt",
               "procedure OnATCSend;\nbegin\n  atcmessage := 'Sample: ' + atcmessage;\nend;\n");
  // A valid 8 by 8 bitmap for EDDM is saved in img, next to the sample folder that holds the
  // airport file.
  QImage picture(8, 8, QImage::Format_RGB32);
  picture.fill(Qt::red);
  ASSERT_TRUE(picture.save(root.filePath(QStringLiteral("img/EDDM.bmp")), "BMP"));
  ASSERT_TRUE(QDir::setCurrent(root.filePath(QStringLiteral("work"))));

  TMainForm& form =
      Make(TDataFolders({{".", "the working directory"},
                         {root.filePath(QStringLiteral("user")).toStdString(), "your data folder"},
                         {root.filePath(QStringLiteral("sample")).toStdString(), "the sample"}}));
  const TMainFormProbe ui(form);
  EXPECT_TRUE(Recorder.Entries.empty()) << ::testing::PrintToString(Recorder.AllTexts());
  // Both airports come from the sample's Airport.xml.
  EXPECT_EQ(ui.Airports().size(), 2u);
  ASSERT_NE(ui.CurrentAirport(), nullptr);
  EXPECT_EQ(ui.CurrentAirport()->ICAO, "EDDM") << "the user's script, not the sample's";
  EXPECT_TRUE(ui.CurrentAirport()->GetHasPicture());
  // The ATC script from the sample adds its prefix to the sent text.
  EXPECT_EQ(ui.ATC()->SendATCMessage("Hello"), "Sample: Hello");

  // A file in the working directory comes first, as it always has.
  Form.reset();
  // A script in work is found first through ".", so it outranks the user's.
  Folder.Write("work/script.txt", "procedure OnGetDefaultAirport; begin Airport := 'EDDN'; end;\n");
  TMainForm& again =
      Make(TDataFolders({{".", "the working directory"},
                         {root.filePath(QStringLiteral("user")).toStdString(), "your data folder"},
                         {root.filePath(QStringLiteral("sample")).toStdString(), "the sample"}}));
  // A fresh probe is made on the second form, because the first form was destroyed before Make ran
  // again.
  ASSERT_NE(TMainFormProbe(again).CurrentAirport(), nullptr);
  EXPECT_EQ(TMainFormProbe(again).CurrentAirport()->ICAO, "EDDN");
}

// LENGTH="long" is not a number; this bad value ends start-up with TAirportFileError and does not
// only raise a warning.
TEST_F(ConsoleTest, ABadValueInTheAirportFileEndsStartUp) {
  Folder.Write("Airport.xml",
               "<A><EDDN LAT=\"N49 29.87\" LON=\"E011 04.68\"><RUNWAY><10 LAT=\"49.5\" LON=\"11\" "
               "LENGTH=\"long\" WIDTH=\"1\" DIRECTION=\"1\"/></RUNWAY></EDDN></A><V/><D/><N/>");
  EXPECT_THROW(Make(), TAirportFileError);
}

// The part before the broken tag is read; the syntax error becomes one warning, and EDDN is the
// only airport.
TEST_F(ConsoleTest, AnXmlSyntaxErrorIsAWarningAndStartUpGoesOnWithWhatWasRead) {
  Folder.Write("Airport.xml",
               "<A><EDDN LAT=\"N49 29.87\" LON=\"E011 04.68\"/></A><V/><D/><N/>\n<broken attr=>");
  TMainForm& form = Make();
  const TMainFormProbe ui(form);
  const std::vector<std::string> warnings = Recorder.Texts(TMessageRecorder::TKind::Warning);
  ASSERT_EQ(warnings.size(), 1u) << ::testing::PrintToString(Recorder.AllTexts());
  EXPECT_THAT(warnings[0], ::testing::StartsWith("Airport.xml: "));
  ASSERT_EQ(ui.Airports().size(), 1u);
  // The only airport read becomes the current one.
  EXPECT_EQ(ui.CurrentAirport(), ui.Airports()[0].get());
}

TEST_F(ConsoleTest, AnUnknownStartAirportLeavesTheRadarWithoutACentre) {
  // 'eddn' in lower case does not match EDDN.
  Folder.Write("script.txt", "procedure OnGetDefaultAirport; begin airport := 'eddn'; end;");
  TMainForm& form = Make();
  const TMainFormProbe ui(form);
  EXPECT_EQ(ui.CurrentAirport(), nullptr) << "letter case counts";
  EXPECT_EQ(ui.RadarScreen()->GetAirport(), nullptr);
  // With no airport, the latitude label shows a placeholder in a different format from the one
  // used for coordinates.
  EXPECT_EQ(ui.LatitudeLabel()->text(), QStringLiteral("0* 0,00'"));
  // A later selection wires the radar and the traffic controller to the airport.
  form.SelectAirport("EDDM");
  ASSERT_NE(ui.CurrentAirport(), nullptr);
  EXPECT_EQ(ui.RadarScreen()->GetAirport(), ui.CurrentAirport());
  EXPECT_EQ(ui.ATC()->GetAirport(), ui.CurrentAirport());
}

// At the default 809 by 570, the display frame sits at (4,44) with a size of 801 by 461.
TEST_F(ConsoleTest, TheDisplayFrameFollowsTheWindowEdgesAndTheStatusLineTheBottom) {
  TMainForm& form = Make();
  const TMainFormProbe ui(form);
  form.show();
  EXPECT_EQ(ui.DisplayFrame()->geometry(), QRect(4, 44, 801, 461));
  const int statusTop = ui.TimeLabel()->y();
  // Growing the window by 200 by 100 grows the frame by the same amount, to 1001 by 561, and moves
  // the status line down by 100.
  form.resize(1009, 670);
  EXPECT_EQ(ui.DisplayFrame()->geometry(), QRect(4, 44, 1001, 561));
  EXPECT_EQ(ui.TimeLabel()->y(), statusTop + 100);
  // The radar's width is 2 less than the frame's 1001.
  EXPECT_EQ(ui.RadarScreen()->GetWidth(), 999);
}

}  // namespace
}  // namespace corvandel
