#pragma once

#include "console/DataFolders.h"
#include "console/TDisplayScriptHost.h"
#include "radar/TDisplaySettings.h"

#include <QWidget>

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

class QAbstractButton;
class QButtonGroup;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QTimer;
class QToolButton;
class QWheelEvent;

namespace corvandel {

class TAirport;
class TATC;
class TBoeing737;
class TConsoleRecorder;
class TDCScripter;
class TDisplayFrame;
class TFSUIPCTransport;
class TLinkThread;
class TKeyPreview;
class TOperatorTools;
class TRadarScreen;

// The console's main window. It owns the simulator link, the traffic controller, the radar screen,
// the airports and the display script, builds them in a fixed order from its files ("Airport.xml",
// "script.txt", "ATC.txt", each from the first of its data folders that holds it), runs the 100 ms
// main cycle, and carries the operator's buttons, slider, mouse wheel and keys.
//
// The simulator transport comes from outside: the program hands in the POSIX transport, tests a
// loopback to the module emulator. Construction throws when start-up cannot go on (no airport file
// in any data folder, an unreadable one, a bad value in it); the message names the file, or every
// place looked in and how to make one.
class TMainForm : public QWidget {
  Q_OBJECT

 public:
  static constexpr const char* kVersion = "V1.01";
  static constexpr const char* kConnectCaption = "Connect To FS";
  static constexpr const char* kDisconnectCaption = "Disconnect";
  // Statements one handler of the display script may run before it is stopped.
  static constexpr std::uint64_t kDisplayScriptStepLimit = 1000000;

  // The files come from the working directory alone.
  explicit TMainForm(TFSUIPCTransport& transport, QWidget* owner = nullptr);
  TMainForm(TFSUIPCTransport& transport, TDataFolders folders, QWidget* owner = nullptr);
  ~TMainForm() override;
  TMainForm(const TMainForm&) = delete;
  TMainForm& operator=(const TMainForm&) = delete;

  // --- Event handlers -------------------------------------------------------------------------

  // Creates, wires and shows the message window (once; later showings show it again).
  void FormShow();
  // The main cycle, every tick of the timer.
  void TimerTimer();
  // The shutdown sequence; the destructor runs it.
  void FormDestroy();
  // Key commands F1 to F6; Shift, Ctrl and Alt do not matter. True when the key was a command.
  bool FormKeyDown(int key);

  void ConnectButtonALTClick();
  void DepArrSpeedButtonClick();
  void GroundButtonClick();
  void ATCNameSpeedButtonClick();
  void RouteButtonClick();
  void IDButtonClick();
  void RWYButtonClick();
  void RangeTrackBarChange();
  // The ring command of button n (1 to 6).
  void NMButtonClick(int n);
  void NM1ButtonClick() { NMButtonClick(1); }
  void NM2ButtonClick() { NMButtonClick(2); }
  void NM3ButtonClick() { NMButtonClick(3); }
  void NM4ButtonClick() { NMButtonClick(4); }
  void NM5ButtonClick() { NMButtonClick(5); }
  void NM6ButtonClick() { NMButtonClick(6); }
  void ICAOEditEnter() {}
  // Runs the hold dialog and adds a hold at the chosen VOR of the centre airport (F6).
  void HoldButtonClick();
  // Starts a named recording, asking for its name, or stops the one running (F8).
  void RecordButtonClick();

  // --- Commands -------------------------------------------------------------------------------

  // Centres the radar on the airport with this ICAO code (letter case counts); nothing happens
  // when no airport carries it. False then.
  bool SelectAirport(const std::string& code);
  // Asks the simulator to remove the AI aircraft with the console's number k (its id is -k).
  void RemoveAircraft(std::int32_t k);
  // The range after `notches` turns of the mouse wheel (forward closes in), as the slider clamps
  // it: a tenth of the range per notch, at least one nautical mile.
  static int WheelRange(int range, int notches);
  // Closes the runway of the centre airport with this number and designator text ("L", "R", "C", or
  // "" for a runway without a letter). A runway the airport does not have, or another designator
  // text, is refused with a message; the closed runway itself is offered for reopening.
  void CloseRunway(std::int32_t runway, const QString& designator);
  // What CloseRunway would do with this input, in a line for the close-runway dialog.
  QString RunwayClosureEffect(const QString& runway, const QString& designator) const;

  // A poll's results have arrived: what follows the traffic besides the picture.
  void TrafficPolled();

  // The airports read from the airport file at start-up.
  const std::vector<std::unique_ptr<TAirport>>& GetAirports() const { return Airports; }

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  // Tests reach the window's parts and controls through this (tests/console/ConsoleFixture.h).
  friend class TMainFormProbe;

  void BuildControls();
  void StartUp();
  void LoadDisplayScript();
  // The error that ends start-up without an airport file: every place looked in, and how to make one.
  std::string NoAirportFileMessage() const;
  void ApplyFontName();
  void RunColorHandler(const std::string& name, TColorPair& pair);
  void ApplyRangeParams();
  // Runs a handler of the display script; a script error is shown, naming the file and line. A
  // handler stopped by a safety limit (its step budget, the call depth) is not run again.
  void CallScriptHandler(const std::string& name);
  void ApplyAltitudeBands();
  void UpdateStatusLine();

  // What the status line says about the link.
  enum class TLinkNotice { None, Connecting, NotAnswering, Reopening, Reopened, ReopenFailed };
  // Connecting and disconnecting; the open's answer comes back in Opened.
  void Connect();
  void Opened(std::uint32_t code);
  void Disconnect();
  // Every connected tick: the link notice, and the search for a new module when the old one is gone.
  void WatchLink();
  void LookForNewModule();
  void Reopened(std::uint32_t code);
  void ShowLinkNotice(TLinkNotice notice, const QString& text);
  // Shows the clock in the trouble colour while it is stale (the simulator does not answer).
  void MarkClock(bool stale);
  void AboutCommand();
  void GoToAirportCommand();
  void DeleteAircraftCommand();
  void CloseRunwayCommand();
  void MessageWindowCommand();
  bool KnownRunway(std::int32_t runway, std::uint8_t designator) const;
  void LayOutStatusLine();
  void ShowRecordingState(const QString& text, const std::string& path);

  TFSUIPCTransport& Transport;
  // Where the files come from, and the airport file found there.
  TDataFolders Folders;
  std::string AirportFilePath;
  std::string PictureFolder;  // the airport pictures, beside the airport file's folder
  // Wheel turns smaller than a notch (fine-grained wheels and touch pads), kept for the next turn.
  int WheelRemainder = 0;
  // The simulator link: the client on a thread of its own.
  std::unique_ptr<TLinkThread> Link;
  std::vector<std::unique_ptr<TAirport>> Airports;
  TAirport* CurrentAirport = nullptr;
  bool Connected = false;
  std::unique_ptr<TBoeing737> Boeing737;
  std::unique_ptr<TATC> ATC;
  std::unique_ptr<TRadarScreen> RadarScreen;
  // The ring of the last hour and the named recording; every applied poll and command goes to it.
  std::unique_ptr<TConsoleRecorder> Recording;
  // The program-wide display settings the script fills and every drawing routine reads.
  TDisplaySettings Settings;
  // The display script ("script.txt"), its host variables and the handlers stopped for good.
  std::unique_ptr<TDCScripter> DCScripter;
  TDisplayScriptHost ScriptHost{Settings};
  std::set<std::string> StoppedHandlers;
  TKeyPreview* KeyPreview = nullptr;
  // The display options, the selection and the flight lists (owned by the window).
  TOperatorTools* Tools = nullptr;
  bool Destroyed = false;
  // The link notice shown, the search for a new module after the old one went, and until when
  // "connected again" stays.
  TLinkNotice Notice = TLinkNotice::None;
  bool LookingForModule = false;
  std::chrono::system_clock::time_point NextModuleLook{};
  std::chrono::system_clock::time_point ReopenedNoticeUntil{};

  // --- Designed controls ----------------------------------------------------------------------

  QToolButton* ConnectButton;
  QPushButton* ConnectButtonALT;
  QLabel* RangeLabelLabel;
  QLabel* RangeLabel;
  QSlider* RangeTrackBar;
  QLabel* Label6;
  QToolButton* GroundButton;
  // The altitude bands: below 10,000 ft ("<"), 10,000 to 18,000 ft ("L"), 18,000 ft and up ("H").
  QToolButton* AltSpeedButton1;
  QToolButton* AltSpeedButton2;
  QToolButton* AltSpeedButton3;
  QToolButton* DepArrSpeedButton;
  QLabel* Label7;
  QToolButton* ATCNameSpeedButton;
  QToolButton* RouteButton;
  QToolButton* RWYButton;
  QToolButton* IDButton;
  QButtonGroup* LabelModeGroup;
  QLabel* Label11;
  std::array<QToolButton*, TDisplayScriptHost::kRangeIndicatorCount + 1> NMButtons{};  // [1..6]
  TDisplayFrame* DisplayFrame;
  QLabel* Label1;
  QLabel* TimeLabel;
  QLabel* Label2;
  QLabel* LatitudeLabel;
  QLabel* Label3;
  QLabel* LongitudeLabel;
  QLabel* Label8;
  QLabel* VisibilityLabel;
  QLabel* Label9;
  QLabel* PressureLabel;
  QLabel* Label10;
  QLabel* WindLabel;
  QLabel* Label14;
  QLabel* TemperatureLabel;
  QToolButton* RecordButton;
  QLabel* RecordLabel;
  QPushButton* VerbindenButton;
  QLineEdit* RangeEdit;
  QLineEdit* ICAOEdit;
  QLabel* Label4;
  QLabel* LinkState;
  QTimer* Timer;
};

// The live main window, or null.
extern TMainForm* MainForm;

// The status line's time text "hh:MM.ss" of a date-time's time of day (07:04.09 for 7 h 4 min 9 s).
QString FormatStatusTime(double dateTime);

}  // namespace corvandel
