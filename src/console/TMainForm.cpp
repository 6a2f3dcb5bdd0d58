#include "console/TMainForm.h"

#include "console/FormLook.h"
#include "console/Moxscripterwrapperunit.h"
#include "console/TAboutForm.h"
#include "console/TCloseRunwayForm.h"
#include "console/TConsoleRecorder.h"
#include "console/TDeleteAircraftForm.h"
#include "console/THoldDatenForm.h"
#include "console/TICAOForm.h"
#include "console/TKeyPreview.h"
#include "console/TOperatorTools.h"
#include "controls/EConvertError.h"
#include "controls/TmoxEdit.h"
#include "navdata/AirportSelection.h"
#include "navdata/CoordinateText.h"
#include "navdata/TAirportFile.h"
#include "platform/TMessageSeam.h"
#include "radar/TAirport.h"
#include "radar/TDisplayFrame.h"
#include "radar/TImage.h"
#include "radar/TRadarScreen.h"
#include "scripting/EScriptError.h"
#include "scripting/TDCScripter.h"
#include "simlink/FSUIPCProtocol.h"
#include "simlink/TFSUIPC.h"
#include "simlink/TLinkThread.h"
#include "simlink/WireFormat.h"
#include "traffic/TATC.h"
#include "traffic/TBoeing737.h"
#include "traffic/TMessageForm.h"

#include <QButtonGroup>
#include <QDateTime>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QShowEvent>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>

namespace corvandel {

TMainForm* MainForm = nullptr;

namespace {

// Designed size of the window and of the display frame in it.
constexpr int kDesignWidth = 809;
constexpr int kDesignHeight = 570;
constexpr int kFrameLeft = 4;
constexpr int kFrameTop = 44;
constexpr int kFrameWidth = 801;
constexpr int kFrameHeight = 461;
// The status line's two rows, measured from the bottom edge.
constexpr int kStatusRow1FromBottom = 52;
constexpr int kStatusRow2FromBottom = 28;
// The link notice lies along the bottom edge of the scope, just above the status rows, whose every
// place is taken by values and the display options.
constexpr int kLinkStateInset = 4;
// The "Rec" button sits in the gap of the display options' second row; its state text on the first
// row, after the "Rng:" caption, which has no value.
constexpr int kRecordLeft = 712;
constexpr int kRecordStateLeft = 494;
constexpr int kRecordStateWidth = 106;

constexpr const char* kScriptFile = "script.txt";
constexpr const char* kAirportFile = "Airport.xml";
constexpr const char* kATCFile = "ATC.txt";
// The tool bar's right edge: the window is never narrower than this, nor the scope lower than this.
constexpr int kToolBarRight = 802;
constexpr int kMinimumFrameHeight = 120;
// A tenth of the range per notch of the mouse wheel.
constexpr int kWheelNotch = 120;
constexpr int kWheelStepPercent = 10;
// The operator's settings kept between runs (the flight lists panel).
constexpr const char* kSettingsFile = "Corvandel.ini";
constexpr const char* kFallbackFont = "MS Sans Serif";

// The link notice on the status line: its colours, how long "connected again" stays, and how often
// a gone module is looked for again (after a failed attempt to connect to its successor, less often).
const QColor kNoticeColor(255, 255, 255);
const QColor kTroubleColor(255, 96, 96);
const QColor kRecoveredColor(96, 255, 96);
constexpr int kReopenedNoticeMs = 10000;
constexpr int kModuleLookMs = 1000;
constexpr int kRetryReopenMs = 5000;

// The altitude bands of the "<", "L" and "H" toggles meet at these altitudes.
constexpr std::int32_t kLowBandTopFt = 10000;
constexpr std::int32_t kHighBandBottomFt = 18000;

QToolButton* MakeSpeedButton(QWidget* parent, const QString& caption, int left, int top, int width,
                             bool toggle) {
  auto* button = new QToolButton(parent);
  button->setText(caption);
  button->setGeometry(left, top, width, 22);
  button->setCheckable(toggle);
  button->setFocusPolicy(Qt::NoFocus);  // speed buttons never take the focus
  return button;
}

QLabel* MakeLabel(QWidget* parent, const QString& caption, int left, int top, int width, const QColor& color,
                  bool bold = false) {
  auto* label = new QLabel(caption, parent);
  label->setGeometry(left, top, width, 16);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, color);
  label->setPalette(palette);
  if (bold) {
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
  }
  return label;
}

// The status line's captions and values: where each sits in the designed window.
struct TStatusPlace {
  QLabel* Label;
  int Left;
  int Row;  // 1 or 2
};

}  // namespace

QString FormatStatusTime(double dateTime) {
  // The time of day to the nearest millisecond, so that 7:04:09 stored as 0.29455... reads 09 seconds.
  const double dayFraction = dateTime - std::floor(dateTime);
  const auto milliseconds = static_cast<std::int64_t>(std::llround(dayFraction * 86400000.0)) % 86400000;
  const int hour = static_cast<int>(milliseconds / 3600000);
  const int minute = static_cast<int>(milliseconds / 60000 % 60);
  const int second = static_cast<int>(milliseconds / 1000 % 60);
  return QStringLiteral("%1:%2.%3")
      .arg(hour, 2, 10, QLatin1Char('0'))
      .arg(minute, 2, 10, QLatin1Char('0'))
      .arg(second, 2, 10, QLatin1Char('0'));
}

TMainForm::TMainForm(TFSUIPCTransport& transport, QWidget* owner)
    : TMainForm(transport, TDataFolders::WorkingDirectory(), owner) {}

TMainForm::TMainForm(TFSUIPCTransport& transport, TDataFolders folders, QWidget* owner)
    : QWidget(owner), Transport(transport), Folders(std::move(folders)) {
  StartUp();
}

TMainForm::~TMainForm() {
  FormDestroy();
  // The frame is a designed control and goes with the window; it must not read the settings then.
  DisplayFrame->SetDisplaySettings(nullptr);
  if (MainForm == this) MainForm = nullptr;
}

// --- Start-up ------------------------------------------------------------------------------------

void TMainForm::StartUp() {
  // The window and its controls as designed, with key preview on and no start airport yet.
  BuildControls();
  ScriptHost.SetAirportCode({});
  KeyPreview = new TKeyPreview(this, [this](QKeyEvent* event) { return FormKeyDown(event->key()); });

  // The script function library is registered before any script engine exists, so that every
  // engine takes it.
  RegisterScriptFunctions();
  DCScripter = std::make_unique<TDCScripter>();
  DCScripter->Language = "DelphiScript";
  DCScripter->ScriptName = kScriptFile;
  DCScripter->MaxSteps = kDisplayScriptStepLimit;

  // All three altitude bands on, and the label mode the traffic controller starts in shown down.
  AltSpeedButton1->setChecked(true);
  AltSpeedButton2->setChecked(true);
  AltSpeedButton3->setChecked(true);
  ATCNameSpeedButton->setChecked(true);
  setWindowTitle(QStringLiteral("Corvandel - ") + QString::fromLatin1(kVersion));

  // The simulator link on its own thread, whose answers come back through this window's event
  // loop, and the objects that use it; the timer ticks at the controller's refresh rate (the
  // designed 500 ms are never used).
  Link = std::make_unique<TLinkThread>(Transport, [this](TLinkThread::TDone done) {
    QMetaObject::invokeMethod(this, std::move(done), Qt::QueuedConnection);
  });
  Boeing737 = std::make_unique<TBoeing737>(Link.get());
  const std::string atcScript = Folders.Find(kATCFile);
  ATC = std::make_unique<TATC>(Link.get(), atcScript.empty() ? std::string(kATCFile) : atcScript);
  Timer->setInterval(1000 / ATC->GetRefreshRate());
  RadarScreen = std::make_unique<TRadarScreen>(&Settings);
  RadarScreen->SetATC(ATC.get());
  // A poll's time and weather reach the status line as soon as its answers are drawn.
  RadarScreen->SetTrafficDrawnHandler([this] {
    if (Connected) UpdateStatusLine();
  });
  RadarScreen->SetDisplayFrame(DisplayFrame);
  Recording = std::make_unique<TConsoleRecorder>(TConsoleRecorder::DefaultFolder());
  Recording->OnNamedStopped = [this] { ShowRecordingState(QStringLiteral("Recording stopped"), {}); };
  ATC->SetSessionLog(Recording.get());

  LoadDisplayScript();
  ScriptHost.Attach(*DCScripter);

  // Read the airport file; a syntax error in it is reported and what was read before it is used.
  // The airport pictures lie beside the folder it came from.
  AirportFilePath = Folders.Find(kAirportFile);
  if (AirportFilePath.empty()) throw TAirportFileError(NoAirportFileMessage());
  PictureFolder = AirportFilePath == kAirportFile
                      ? std::string(TAirport::kPictureFolder)
                      : QFileInfo(QString::fromStdString(AirportFilePath))
                            .dir()
                            .filePath(QString::fromLatin1(TAirport::kPictureFolder))
                            .toStdString();
  TAirportFile airportFile(AirportFilePath);
  airportFile.Open(AirportFilePath);
  if (airportFile.ParseErrorCode() != 0) {
    Messages().ShowWarning(AirportFilePath + ": " + airportFile.ParseErrorDescription());
  }

  CallScriptHandler("OnGetFontParams");
  ApplyFontName();
  DisplayFrame->FrameResize(this);

  // The start airport: "EDDN" unless the script names another.
  ScriptHost.SetAirportCode("EDDN");
  CallScriptHandler("OnGetDefaultAirport");

  // Colours, then the airports with their map objects, each class's colours asked for just before
  // its objects are built.
  RunColorHandler("OnGetColorAircraft", Settings.Aircraft);
  Airports.clear();
  RunColorHandler("OnGetColorAirport", Settings.Airport);
  TAirportFileHooks hooks;
  hooks.BeforeVORs = [this](TAirport&) { RunColorHandler("OnGetColorVOR", Settings.VOR); };
  hooks.BeforeDMEs = [this](TAirport&) { RunColorHandler("OnGetColorDME", Settings.DME); };
  hooks.BeforeNDBs = [this](TAirport&) { RunColorHandler("OnGetColorNDB", Settings.NDB); };
  hooks.BeforeIntersections = [this](TAirport&) { RunColorHandler("OnGetColorFIX", Settings.Intersection); };
  hooks.BeforeRunways = [this](TAirport&) { RunColorHandler("OnGetColorRunway", Settings.Runway); };
  airportFile.BuildAirports(Airports, hooks);
  airportFile.Close();

  SelectAirport(ScriptHost.GetAirportCode());
  ApplyRangeParams();

  // The operator's display options: a script may switch them on at start.
  CallScriptHandler("OnGetDisplayOptions");
  Tools = new TOperatorTools({this, ATC.get(), RadarScreen.get(), &Settings, DisplayFrame},
                             QString::fromLatin1(kSettingsFile));
  LayOutStatusLine();
  Tools->ApplyScriptOptions(ScriptHost.GetDisplayOptions());
  RadarScreen->SetOnPolled([this] { TrafficPolled(); });
  Timer->start();
}

std::string TMainForm::NoAirportFileMessage() const {
  // The importer writes into an existing folder only: the example makes the data folder first.
  const std::string user = UserDataFolder();
  const std::string example =
      user.empty()
          ? std::string("  corvandel-import --around EDDN:100 -o ") + kAirportFile
          : "  mkdir -p " + user + "\n  corvandel-import --around EDDN:100 -o " + user + "/" + kAirportFile;
  return std::string(kAirportFile) + " was not found. The console looked in:\n" + Folders.Describe() +
         "\nMake one for your region with corvandel-import (see corvandel-import --help), for example\n" +
         example + "\nor start the console in a folder that holds one, or with --data FOLDER.";
}

void TMainForm::LoadDisplayScript() {
  // A script file comes first; without one, something else of its name (a folder) is reported.
  std::string path = Folders.Find(kScriptFile);
  if (path.empty()) path = Folders.FindEntry(kScriptFile);
  if (path.empty()) return;
  DCScripter->ScriptName = path;
  if (!DCScripter->Script.LoadFromFile(path)) {
    // A script that is there but cannot be read is not silently left out.
    Messages().ShowError(path + ": the file cannot be read; every default applies.");
    return;
  }
  // A script that does not read is reported once; the handlers then find an empty script.
  try {
    DCScripter->Compile();
  } catch (const EScriptError& error) {
    Messages().ShowError(error.what());
    DCScripter->Script.Clear();
  }
}

void TMainForm::CallScriptHandler(const std::string& name) {
  if (StoppedHandlers.count(name) != 0) return;
  try {
    DCScripter->CallNoParamsMethod(name);
  } catch (const EScriptError& error) {
    Messages().ShowError(error.what());
    // It would stop the same way at every call (once per airport for the colour handlers).
    if (error.IsFatal()) StoppedHandlers.insert(name);
  }
}

// The radar font is the script's when the system has a font of that name (in any letter case).
void TMainForm::ApplyFontName() {
  const QString fontName = QString::fromStdString(Settings.FontName);
  const QStringList families = QFontDatabase::families();
  const bool installed =
      !fontName.isEmpty() && std::any_of(families.begin(), families.end(), [&](const QString& f) {
        return f.compare(fontName, Qt::CaseInsensitive) == 0;
      });
  if (!installed) Settings.FontName = kFallbackFont;
}

void TMainForm::RunColorHandler(const std::string& name, TColorPair& pair) {
  ScriptHost.ResetColorPair();
  CallScriptHandler(name);
  pair = ScriptHost.ColorPair();
}

// The range slider's limits and position, then the ring buttons' captions and states; each ring
// button's click handler shows or hides its ring.
void TMainForm::ApplyRangeParams() {
  CallScriptHandler("OnGetRangeParams");
  RangeTrackBar->setMinimum(ScriptHost.GetRangeMin());
  RangeTrackBar->setMaximum(ScriptHost.GetRangeMax());
  RangeTrackBar->setValue(ScriptHost.GetRangeValue());
  RangeTrackBar->setTickInterval(std::max(RangeTrackBar->maximum() - RangeTrackBar->minimum(), 1));
  for (int n = 1; n <= TDisplayScriptHost::kRangeIndicatorCount; ++n) {
    NMButtons[n]->setText(QString::number(ScriptHost.GetRangeIndicatorValue(n)));
    if (ScriptHost.GetRangeIndicatorActive(n)) NMButtons[n]->setChecked(true);
    NMButtonClick(n);
  }
}

// --- Controls ------------------------------------------------------------------------------------

void TMainForm::BuildControls() {
  SetFormLook(this);
  resize(kDesignWidth, kDesignHeight);
  // Narrower the tool bar would be cut off; lower, the scope would vanish under the status line.
  setMinimumSize(kToolBarRight + kFrameLeft, kDesignHeight - kFrameHeight + kMinimumFrameHeight);
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect frame(QPoint(0, 0), QSize(kDesignWidth, kDesignHeight));
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
  }
  const QColor captionColor = Qt::white;
  // Speed buttons in the classic face; a toggle that is down shows sunk and dark.
  setStyleSheet(QStringLiteral(
      "QToolButton { background: #d4d0c8; color: black; border: 1px solid #808080; padding: 1px 3px; }"
      "QToolButton:checked { background: #707070; color: white; border: 1px solid #101010; }"
      "QToolButton:pressed { background: #a0a0a0; }"));

  ConnectButton = MakeSpeedButton(this, QString::fromLatin1(kConnectCaption), 4, 12, 92, false);
  ConnectButtonALT = new QPushButton(QString::fromLatin1(kConnectCaption), this);
  ConnectButtonALT->setGeometry(4, 12, 92, 22);
  ConnectButtonALT->setVisible(false);
  connect(ConnectButton, &QToolButton::clicked, this, &TMainForm::ConnectButtonALTClick);
  connect(ConnectButtonALT, &QPushButton::clicked, this, &TMainForm::ConnectButtonALTClick);

  RangeLabelLabel = MakeLabel(this, QStringLiteral("Range:"), 104, 2, 40, captionColor);
  RangeLabel = MakeLabel(this, QStringLiteral("Range"), 144, 2, 40, captionColor, true);
  RangeTrackBar = new QSlider(Qt::Horizontal, this);
  RangeTrackBar->setGeometry(100, 18, 150, 24);
  RangeTrackBar->setRange(2, 200);
  RangeTrackBar->setValue(2);
  RangeTrackBar->setPageStep(20);
  RangeTrackBar->setTickPosition(QSlider::TicksBelow);
  RangeTrackBar->setTickInterval(198);  // marks at the two ends only
  connect(RangeTrackBar, &QSlider::valueChanged, this, &TMainForm::RangeTrackBarChange);

  Label6 = MakeLabel(this, QStringLiteral("Filter"), 258, 2, 60, captionColor);
  GroundButton = MakeSpeedButton(this, QStringLiteral("Taxi"), 258, 18, 36, true);
  AltSpeedButton1 = MakeSpeedButton(this, QStringLiteral("<"), 296, 18, 22, true);
  AltSpeedButton2 = MakeSpeedButton(this, QStringLiteral("L"), 320, 18, 22, true);
  AltSpeedButton3 = MakeSpeedButton(this, QStringLiteral("H"), 344, 18, 22, true);
  DepArrSpeedButton = MakeSpeedButton(this, QStringLiteral("DEP/ARR"), 368, 18, 54, true);
  connect(GroundButton, &QToolButton::clicked, this, &TMainForm::GroundButtonClick);
  connect(DepArrSpeedButton, &QToolButton::clicked, this, &TMainForm::DepArrSpeedButtonClick);

  Label7 = MakeLabel(this, QStringLiteral("Label"), 430, 2, 60, captionColor);
  ATCNameSpeedButton = MakeSpeedButton(this, QStringLiteral("ATC"), 430, 18, 34, true);
  RouteButton = MakeSpeedButton(this, QStringLiteral("Route"), 466, 18, 40, true);
  RWYButton = MakeSpeedButton(this, QStringLiteral("RWY"), 508, 18, 34, true);
  IDButton = MakeSpeedButton(this, QStringLiteral("ID"), 544, 18, 28, true);
  // One exclusive group; the button that is down cannot be released by a click.
  LabelModeGroup = new QButtonGroup(this);
  LabelModeGroup->setExclusive(true);
  for (QToolButton* button : {ATCNameSpeedButton, RouteButton, RWYButton, IDButton})
    LabelModeGroup->addButton(button);
  connect(ATCNameSpeedButton, &QToolButton::clicked, this, &TMainForm::ATCNameSpeedButtonClick);
  connect(RouteButton, &QToolButton::clicked, this, &TMainForm::RouteButtonClick);
  connect(RWYButton, &QToolButton::clicked, this, &TMainForm::RWYButtonClick);
  connect(IDButton, &QToolButton::clicked, this, &TMainForm::IDButtonClick);

  Label11 = MakeLabel(this, QStringLiteral("Range Indicators"), 582, 2, 120, captionColor);
  const char* const ringCaptions[] = {"5", "10", "20", "50", "100", "200"};
  for (int n = 1; n <= 6; ++n) {
    NMButtons[n] =
        MakeSpeedButton(this, QString::fromLatin1(ringCaptions[n - 1]), 582 + (n - 1) * 37, 18, 35, true);
    connect(NMButtons[n], &QToolButton::clicked, this, [this, n] { NMButtonClick(n); });
  }

  DisplayFrame = new TDisplayFrame(this, &Settings);
  DisplayFrame->setGeometry(kFrameLeft, kFrameTop, kFrameWidth, kFrameHeight);

  const QColor caption = Qt::yellow;
  const QColor value = Qt::white;
  Label1 = MakeLabel(this, QStringLiteral("Time:"), 0, 0, 34, caption);
  TimeLabel = MakeLabel(this, QStringLiteral("00:00:00"), 0, 0, 70, value, true);
  Label2 = MakeLabel(this, QStringLiteral("Lat:"), 0, 0, 26, caption);
  LatitudeLabel = MakeLabel(this, QStringLiteral("0* 0,00'"), 0, 0, 100, value, true);
  Label3 = MakeLabel(this, QStringLiteral("Lon:"), 0, 0, 28, caption);
  LongitudeLabel = MakeLabel(this, QStringLiteral("0* 0,00'"), 0, 0, 100, value, true);
  Label8 = MakeLabel(this, QStringLiteral("Visibility:"), 0, 0, 56, caption);
  VisibilityLabel = MakeLabel(this, QStringLiteral("0"), 0, 0, 60, value, true);
  Label9 = MakeLabel(this, QStringLiteral("Pressure:"), 0, 0, 54, caption);
  PressureLabel = MakeLabel(this, QStringLiteral("0"), 0, 0, 60, value, true);
  Label10 = MakeLabel(this, QStringLiteral("Wind:"), 0, 0, 34, caption);
  WindLabel = MakeLabel(this, QStringLiteral("0"), 0, 0, 70, value, true);
  Label14 = MakeLabel(this, QStringLiteral("Temperature:"), 0, 0, 74, caption);
  TemperatureLabel = MakeLabel(this, QStringLiteral("0"), 0, 0, 60, value, true);
  Label4 = MakeLabel(this, QStringLiteral("Rng:"), 0, 0, 30, caption);
  // One short line about the simulator link when it needs saying (connecting, not answering,
  // restarted), along the bottom of the scope.
  LinkState = MakeLabel(this, QString(), 0, 0, 300, kNoticeColor);
  // It lies over the scope: clicks go through it to the aircraft under it.
  LinkState->setAttribute(Qt::WA_TransparentForMouseEvents);
  RecordButton = MakeSpeedButton(this, QStringLiteral("Rec"), 0, 0, 36, true);
  RecordButton->setToolTip(QStringLiteral("Start or stop a named recording (F8)"));
  connect(RecordButton, &QToolButton::clicked, this, &TMainForm::RecordButtonClick);
  RecordLabel = MakeLabel(this, QString(), 0, 0, kRecordStateWidth, value);

  VerbindenButton = new QPushButton(QStringLiteral("SHOW"), this);
  VerbindenButton->setVisible(false);
  VerbindenButton->setAutoDefault(false);
  VerbindenButton->setDefault(false);
  RangeEdit = new QLineEdit(QStringLiteral("50"), this);
  RangeEdit->setVisible(false);
  ICAOEdit = new QLineEdit(QStringLiteral("EDDN"), this);
  ICAOEdit->setMaxLength(4);
  SetUpperCaseInput(ICAOEdit);
  ICAOEdit->setVisible(false);

  Timer = new QTimer(this);
  Timer->setInterval(500);
  connect(Timer, &QTimer::timeout, this, &TMainForm::TimerTimer);

  LayOutStatusLine();
}

void TMainForm::LayOutStatusLine() {
  const TStatusPlace places[] = {
      {Label1, 8, 1},           {TimeLabel, 44, 1},       {Label2, 150, 1},          {LatitudeLabel, 178, 1},
      {Label3, 300, 1},         {LongitudeLabel, 330, 1}, {Label4, 460, 1},          {Label8, 8, 2},
      {VisibilityLabel, 66, 2}, {Label9, 150, 2},         {PressureLabel, 206, 2},   {Label10, 300, 2},
      {WindLabel, 336, 2},      {Label14, 460, 2},        {TemperatureLabel, 536, 2}};
  for (const TStatusPlace& place : places) {
    const int top = height() - (place.Row == 1 ? kStatusRow1FromBottom : kStatusRow2FromBottom);
    place.Label->move(place.Left, top);
  }
  RecordButton->move(kRecordLeft, height() - kStatusRow2FromBottom);
  RecordLabel->move(kRecordStateLeft, height() - kStatusRow1FromBottom);
  const QRect scope = DisplayFrame->geometry();
  LinkState->setGeometry(scope.left() + kLinkStateInset, scope.bottom() - kLinkStateInset - LinkState->height(),
                         std::max(scope.width() - 2 * kLinkStateInset, 0), LinkState->height());
  LinkState->raise();
  if (Tools != nullptr) Tools->LayOut(width(), height(), kFrameTop, DisplayFrame->height() + 2);
}

void TMainForm::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The display frame follows all four edges; the status line sits on the bottom edge.
  const int panelWidth = Tools != nullptr ? Tools->DockedWidth() : 0;
  DisplayFrame->setGeometry(kFrameLeft, kFrameTop,
                            std::max(width() - (kDesignWidth - kFrameWidth) - panelWidth, 0),
                            std::max(height() - (kDesignHeight - kFrameHeight), 0));
  LayOutStatusLine();
}

void TMainForm::wheelEvent(QWheelEvent* event) {
  // Over the scope the wheel moves the range slider: forward closes in.
  if (!DisplayFrame->geometry().contains(event->position().toPoint())) {
    QWidget::wheelEvent(event);
    return;
  }
  WheelRemainder += event->angleDelta().y();
  const int notches = WheelRemainder / kWheelNotch;
  WheelRemainder -= notches * kWheelNotch;
  if (notches != 0) RangeTrackBar->setValue(WheelRange(RangeTrackBar->value(), notches));
  event->accept();
}

int TMainForm::WheelRange(int range, int notches) {
  for (; notches > 0; --notches)
    range -= std::max(range * kWheelStepPercent / 100, 1);
  for (; notches < 0; ++notches)
    range += std::max(range * kWheelStepPercent / 100, 1);
  return range;
}

void TMainForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!event->spontaneous()) FormShow();
}

// --- Main cycle and shutdown ---------------------------------------------------------------------

void TMainForm::FormShow() {
  VerbindenButton->setDefault(false);
  if (MessageForm == nullptr) {
    MessageForm = new TMessageForm(this);
    MessageForm->SetLink(Link.get());
    MessageForm->SetController(ATC.get());
    // The function keys work from the message window too; its own F5 hides it. Letters stay with the
    // message being typed: the main window's letter keys are not forwarded.
    new TKeyPreview(MessageForm, [this](QKeyEvent* event) {
      const int key = event->key();
      return key >= Qt::Key_F1 && key <= Qt::Key_F35 && key != Qt::Key_F5 && FormKeyDown(key);
    });
  }
  MessageForm->show();
}

void TMainForm::TimerTimer() {
  if (Destroyed) return;
  const int position = RangeTrackBar->value();
  if (position > 0) {
    RadarScreen->SetRange(position);
    RadarScreen->Refresh();
  }
  if (!Connected) return;
  ApplyAltitudeBands();
  UpdateStatusLine();
  WatchLink();
  // Pending input and painting are dispatched by the event loop as soon as the tick returns.
}

void TMainForm::ApplyAltitudeBands() {
  // Each assignment applies only while its toggle is down; a later one overrides an earlier one.
  bool any = false;
  std::int32_t ceiling = 0;
  std::int32_t floor = 0;
  if (AltSpeedButton1->isChecked()) ceiling = kLowBandTopFt, any = true;
  if (AltSpeedButton2->isChecked()) ceiling = kHighBandBottomFt, any = true;
  if (AltSpeedButton3->isChecked()) ceiling = 0, floor = kHighBandBottomFt, any = true;
  if (AltSpeedButton2->isChecked()) floor = kLowBandTopFt;
  if (AltSpeedButton1->isChecked()) floor = 0;
  // With none down the controller keeps the limits it has.
  if (!any) return;
  ATC->SetUpperLimit(ceiling);
  ATC->SetLowerLimit(floor);
}

void TMainForm::UpdateStatusLine() {
  TimeLabel->setText(FormatStatusTime(ATC->GetLocalTime()));
  VisibilityLabel->setText(QString::number(ATC->GetVisibility()));
  PressureLabel->setText(QString::number(ATC->GetPressure()));
  TemperatureLabel->setText(QString::number(ATC->GetTemperature()));
  WindLabel->setText(QString::number(ATC->GetWindDirection()) + QLatin1Char('/') +
                     QString::number(ATC->GetWindSpeed()));
}

void TMainForm::FormDestroy() {
  if (Destroyed) return;
  Destroyed = true;
  Timer->stop();
  // The recordings end first: what was handed to them is written and their files closed.
  if (ATC) ATC->SetSessionLog(nullptr);
  Recording.reset();
  // The tools keep their state in the settings file and go before the parts they use.
  delete Tools;
  Tools = nullptr;
  if (RadarScreen) RadarScreen->SetOnPolled({});
  // The simulator's hot-key slots are freed (while the simulator answers) before the link goes; the
  // parts that use the link go before the link itself, then the message window, and last the
  // airports with all they own.
  if (Link) Link->Shutdown();
  Boeing737.reset();
  RadarScreen.reset();
  ATC.reset();
  Link.reset();
  if (MessageForm != nullptr) {
    delete MessageForm;
    MessageForm = nullptr;
  }
  Airports.clear();
  CurrentAirport = nullptr;
}

// --- Connect and disconnect ------------------------------------------------------------------------

void TMainForm::ConnectButtonALTClick() {
  if (ConnectButton->text() == QLatin1String(kConnectCaption)) {
    Connect();
  } else {
    Disconnect();
  }
}

namespace {

// The connect sequence's exchanges, on the link thread: open the link for that simulator version,
// then register the pilot's answer keys 0 and 9, which the message window polls. The open's code.
std::uint32_t OpenAndRegisterKeys(TFSUIPC& client, std::uint32_t version) {
  const std::uint32_t code = client.Open(version);
  if (code != fsuipc::kCodeOk) return code;
  client.RegisterHotKey(TMessageForm::kSayAgainKey);
  client.RegisterHotKey(TMessageForm::kRogerKey);
  return code;
}

// What the operator is told about a failed open.
std::string OpenErrorText(std::uint32_t code) {
  switch (code) {
    case fsuipc::kCodeNoModule:
      return "Unable to connect to Microsoft Flightsimulator.";
    case fsuipc::kCodeWrongModuleVersion:
      return "Wrong Version of FSUIPC";
    case fsuipc::kCodeWrongSimulatorVersion:
      return "This Version of Microsoft Flightsimulator is not supported";
    default:
      return "Error opening FSUIPC.\n\nErr-Code: " + std::to_string(code);
  }
}

QString ClockText(std::chrono::system_clock::time_point when) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count();
  return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("HH:mm:ss"));
}

}  // namespace

void TMainForm::Connect() {
  CallScriptHandler("onGetFSVersion");
  const auto version = static_cast<std::uint32_t>(ScriptHost.GetRequestedFSVersion());
  // The exchanges run on the link thread; until they are done the same button gives the attempt up.
  ConnectButton->setText(QString::fromLatin1(kDisconnectCaption));
  ShowLinkNotice(TLinkNotice::Connecting, QStringLiteral("Connecting to the simulator..."));
  LookingForModule = false;
  Link->ResetHealth();
  auto code = std::make_shared<std::uint32_t>(fsuipc::kCodeOk);
  Link->Submit([code, version](TFSUIPC& client) { *code = OpenAndRegisterKeys(client, version); },
               [this, code] { Opened(*code); });
}

void TMainForm::Opened(std::uint32_t code) {
  ShowLinkNotice(TLinkNotice::None, {});
  if (code != fsuipc::kCodeOk) {
    ConnectButton->setText(QString::fromLatin1(kConnectCaption));
    Messages().ShowMessage(OpenErrorText(code));
    return;
  }
  RadarScreen->SetConnected(true);
  Connected = true;
}

void TMainForm::Disconnect() {
  Connected = false;
  LookingForModule = false;
  // An exchange that hangs is given up at once; the hot keys are freed while the simulator answers.
  Link->Abandon();
  Link->Close();
  ConnectButton->setText(QString::fromLatin1(kConnectCaption));
  ShowLinkNotice(TLinkNotice::None, {});
  MarkClock(false);
  RadarScreen->SetConnected(false);
  RadarScreen->RebuildStaticLayer();
}

void TMainForm::WatchLink() {
  const TLinkHealth health = Link->Health();
  const auto now = std::chrono::system_clock::now();
  if (health.ModuleGone && !LookingForModule && now >= NextModuleLook) LookForNewModule();
  // The clock stands still while the simulator does not answer: it is shown in the trouble colour.
  MarkClock(health.Failing || health.ModuleGone);
  // A new module is being connected to, or that failed: the notice stays until the next attempt.
  if (Notice == TLinkNotice::Reopening || (Notice == TLinkNotice::ReopenFailed && health.ModuleGone)) return;
  if (health.Failing) {
    ShowLinkNotice(TLinkNotice::NotAnswering,
                   QStringLiteral("Simulator not answering since ") + ClockText(health.FailingSince));
  } else if (Notice != TLinkNotice::Reopened || now >= ReopenedNoticeUntil) {
    ShowLinkNotice(TLinkNotice::None, {});
  }
}

// The module the link was opened to is gone. As soon as a module is there again (a new simulator
// process), the whole connect sequence runs again by itself: the display script's "onGetFSVersion",
// the open with its version check, the hot keys; polling goes on when it succeeded.
void TMainForm::LookForNewModule() {
  LookingForModule = true;
  auto there = std::make_shared<bool>(false);
  Link->Submit([there](TFSUIPC& client) { *there = client.ModuleThere(); },
               [this, there] {
                 if (!*there) {
                   LookingForModule = false;
                   NextModuleLook = std::chrono::system_clock::now() + std::chrono::milliseconds(kModuleLookMs);
                   return;
                 }
                 ShowLinkNotice(TLinkNotice::Reopening, QStringLiteral("Simulator restarted; connecting..."));
                 CallScriptHandler("onGetFSVersion");
                 const auto version = static_cast<std::uint32_t>(ScriptHost.GetRequestedFSVersion());
                 auto code = std::make_shared<std::uint32_t>(fsuipc::kCodeOk);
                 Link->Submit(
                     [code, version](TFSUIPC& client) {
                       // The old link's module is gone with its hot keys: nothing to free there.
                       client.Drop();
                       *code = OpenAndRegisterKeys(client, version);
                     },
                     [this, code] { Reopened(*code); });
               });
}

void TMainForm::Reopened(std::uint32_t code) {
  LookingForModule = false;
  const auto now = std::chrono::system_clock::now();
  if (code != fsuipc::kCodeOk) {
    std::string text = OpenErrorText(code);
    std::replace(text.begin(), text.end(), '\n', ' ');
    ShowLinkNotice(TLinkNotice::ReopenFailed, QStringLiteral("Simulator restarted; not connected: ") +
                                                  QString::fromStdString(text));
    NextModuleLook = now + std::chrono::milliseconds(kRetryReopenMs);
    return;
  }
  ShowLinkNotice(TLinkNotice::Reopened, QStringLiteral("Simulator restarted; connected at ") + ClockText(now));
  ReopenedNoticeUntil = now + std::chrono::milliseconds(kReopenedNoticeMs);
}

void TMainForm::MarkClock(bool stale) {
  QPalette palette = TimeLabel->palette();
  const QColor color = stale ? kTroubleColor : kNoticeColor;
  if (palette.color(QPalette::WindowText) == color) return;
  palette.setColor(QPalette::WindowText, color);
  TimeLabel->setPalette(palette);
}

void TMainForm::ShowLinkNotice(TLinkNotice notice, const QString& text) {
  Notice = notice;
  if (LinkState->text() == text) return;
  LinkState->setText(text);
  // A notice longer than the row is cut at the window's edge; its whole text is the tooltip.
  LinkState->setToolTip(text);
  QColor color = kNoticeColor;
  if (notice == TLinkNotice::NotAnswering || notice == TLinkNotice::ReopenFailed) color = kTroubleColor;
  if (notice == TLinkNotice::Reopened) color = kRecoveredColor;
  QPalette palette = LinkState->palette();
  palette.setColor(QPalette::WindowText, color);
  LinkState->setPalette(palette);
}

// --- Buttons and slider ----------------------------------------------------------------------------

void TMainForm::DepArrSpeedButtonClick() {
  ATC->SetDepArrFilter(DepArrSpeedButton->isChecked());
}

void TMainForm::GroundButtonClick() {
  ATC->SetShowTaxi(GroundButton->isChecked());
}

void TMainForm::ATCNameSpeedButtonClick() {
  if (ATCNameSpeedButton->isChecked()) ATC->SetLabelMode(TLabelMode::ATC);
}

void TMainForm::RouteButtonClick() {
  if (RouteButton->isChecked()) ATC->SetLabelMode(TLabelMode::Route);
}

void TMainForm::IDButtonClick() {
  if (IDButton->isChecked()) ATC->SetLabelMode(TLabelMode::ID);
}

void TMainForm::RWYButtonClick() {
  if (RWYButton->isChecked()) ATC->SetLabelMode(TLabelMode::RWY);
}

void TMainForm::RangeTrackBarChange() {
  RangeLabel->setText(QString::number(RangeTrackBar->value()));
}

void TMainForm::NMButtonClick(int n) {
  if (!RadarScreen || n < 1 || n > TDisplayScriptHost::kRangeIndicatorCount) return;
  const std::int32_t distanceNm = ScriptHost.GetRangeIndicatorValue(n);
  if (NMButtons[n]->isChecked()) {
    RadarScreen->ShowRangeRing(distanceNm);
  } else {
    RadarScreen->HideRangeRing(distanceNm);
  }
  RadarScreen->RebuildStaticLayer();
}

// --- Airport selection -----------------------------------------------------------------------------

bool TMainForm::SelectAirport(const std::string& code) {
  TAirport* airport = SelectAirportByCode(Airports, code);
  if (airport == nullptr) return false;
  CurrentAirport = airport;
  LatitudeLabel->setText(QString::fromStdString(FormatCoordinate(true, airport->Latitude)));
  LongitudeLabel->setText(QString::fromStdString(FormatCoordinate(false, airport->Longitude)));
  airport->SetPictureImage(DisplayFrame->BackgroundImage);
  try {
    airport->LoadPicture(PictureFolder);
  } catch (const std::exception& error) {
    // The picture is optional: a bad one is reported and the scope is centred without it, so that
    // the radar, the traffic controller and the labels all stay with the airport chosen.
    airport->SetHasPicture(false);
    Messages().ShowError(error.what());
  }
  RadarScreen->SetRange(StrToInt(RangeEdit->text()));
  RadarScreen->SetAirport(airport);
  RadarScreen->RebuildStaticLayer();
  ATC->SetAirport(airport);
  VisibilityLabel->setText(QString::number(ATC->GetReplyVisibility()));
  return true;
}

// --- Key commands --------------------------------------------------------------------------------

bool TMainForm::FormKeyDown(int key) {
  switch (key) {
    case Qt::Key_F1:
      AboutCommand();
      return true;
    case Qt::Key_F2:
      GoToAirportCommand();
      return true;
    case Qt::Key_F3:
      DeleteAircraftCommand();
      return true;
    case Qt::Key_F4:
      CloseRunwayCommand();
      return true;
    case Qt::Key_F5:
      MessageWindowCommand();
      return true;
    case Qt::Key_F6:
      HoldButtonClick();
      return true;
    case Qt::Key_F8:
      RecordButtonClick();
      return true;
    default:
      return Tools != nullptr && Tools->KeyDown(key);
  }
}

void TMainForm::AboutCommand() {
  auto dialog = std::make_unique<TAboutForm>(this);
  AboutForm = dialog.get();
  dialog->SetMainWindow(this);
  dialog->SetTitle(windowTitle());
  dialog->exec();
  dialog.reset();
  AboutForm = nullptr;
}

void TMainForm::GoToAirportCommand() {
  auto dialog = std::make_unique<TICAOForm>(this);
  ICAOForm = dialog.get();
  const bool confirmed = dialog->exec() == mrOK;
  const std::string code = dialog->ICAOEdit->text().toStdString();
  dialog.reset();
  ICAOForm = nullptr;
  // Nothing typed is nothing asked for; a code the file does not have is said so.
  if (confirmed && !code.empty() && !SelectAirport(code)) {
    Messages().ShowMessage("No airport in " + AirportFilePath + " has the code \"" + code + "\".");
  }
}

void TMainForm::DeleteAircraftCommand() {
  auto dialog = std::make_unique<TDeleteAircraftForm>(this);
  DeleteAircraftForm = dialog.get();
  // The selected aircraft is the one offered.
  if (const std::int32_t selected = Tools != nullptr ? Tools->SelectedKey() : 0; selected != 0) {
    dialog->IDEdit->setText(QString::number(selected));
    dialog->IDEdit->selectAll();
  }
  try {
    // The dialog closes with OK only on a number. A number no aircraft has is said so, and no
    // removal is sent for it.
    if (dialog->exec() == mrOK) {
      const std::int32_t k = StrToInt(dialog->IDEdit->text());
      const auto& aircraft = ATC->GetAircraftList();
      const bool known = std::any_of(aircraft.begin(), aircraft.end(),
                                     [k](const auto& record) { return record->Key == k && !record->Gone; });
      if (known) {
        RemoveAircraft(k);
      } else {
        Messages().ShowMessage("No aircraft has the number " + std::to_string(k) +
                               " (the \"ID\" label mode shows the numbers).");
      }
    }
  } catch (const EConvertError& error) {
    Messages().ShowError(error.what());
  }
  dialog.reset();
  DeleteAircraftForm = nullptr;
}

void TMainForm::CloseRunwayCommand() {
  auto dialog = std::make_unique<TCloseRunwayForm>(
      this, [this](const QString& runway, const QString& designator) {
        return RunwayClosureEffect(runway, designator);
      });
  CloseRunwayForm = dialog.get();
  try {
    if (dialog->exec() == mrOK && !dialog->RunwayEdit->text().isEmpty()) {
      CloseRunway(StrToInt(dialog->RunwayEdit->text()), dialog->RunwayDesEdit->text());
    }
  } catch (const EConvertError& error) {
    Messages().ShowError(error.what());
  }
  dialog.reset();
  CloseRunwayForm = nullptr;
}

void TMainForm::MessageWindowCommand() {
  if (MessageForm != nullptr) MessageForm->show();
}

void TMainForm::RemoveAircraft(std::int32_t k) {
  const std::int32_t simId = TATC::SimIdOfKey(k);
  ATC->RemoveAircraft(simId);
  const TAircraft* aircraft = ATC->FindAircraft(simId);
  Recording->AircraftRemoved(simId, aircraft != nullptr ? aircraft->ATCId : std::string());
}

namespace {

std::string RunwayName(std::int32_t runway, std::uint8_t designator) {
  return std::to_string(runway) + std::string(wire::DesignatorText(designator));
}

}  // namespace

// An airport file without runways for the centre airport leaves every runway number open.
bool TMainForm::KnownRunway(std::int32_t runway, std::uint8_t designator) const {
  return CurrentAirport == nullptr || CurrentAirport->Runways.empty() ||
         CurrentAirport->HasRunway(runway, designator);
}

void TMainForm::CloseRunway(std::int32_t runway, const QString& designatorText) {
  const std::string text = designatorText.toStdString();
  std::uint8_t designator = wire::kDesignatorNone;
  if (!wire::ParseDesignator(text, designator)) {
    Messages().ShowMessage("\"" + text + "\" is not a runway designator: type L, R, C or nothing.");
    return;
  }
  const std::string name = RunwayName(runway, designator);
  if (!KnownRunway(runway, designator)) {
    Messages().ShowMessage("Runway " + name + " is not a runway of " + CurrentAirport->ICAO +
                           ". Its runways: " + CurrentAirport->RunwayNames() + ".");
    return;
  }
  if (ATC->IsRunwayClosed(runway, designator)) {
    if (Messages().MessageYesNo("Runway " + name + " is closed. Reopen it?")) ATC->ReopenRunway();
    return;
  }
  ATC->CloseRunway(runway, text);
  Recording->RunwayClosed(ATC->GetClosedRunway(), ATC->GetClosedDesignator());
}

QString TMainForm::RunwayClosureEffect(const QString& runwayText, const QString& designatorText) const {
  bool number = false;
  const int runway = runwayText.toInt(&number);
  if (!number) return QString();
  std::uint8_t designator = wire::kDesignatorNone;
  if (!wire::ParseDesignator(designatorText.toStdString(), designator))
    return QStringLiteral("Designator: L, R, C or none");
  if (!KnownRunway(runway, designator))
    return QStringLiteral("Runways: ") + QString::fromStdString(CurrentAirport->RunwayNames());
  if (ATC->IsRunwayClosed(runway, designator)) return QStringLiteral("Closed now: OK offers to reopen it");
  const int queue = ATC->ClosureQueueLength(runway, designator);
  return QStringLiteral("Closing removes %1 aircraft of its queue").arg(queue);
}

void TMainForm::TrafficPolled() {
  if (Tools != nullptr) Tools->AfterPoll();
}

// --- Recording -----------------------------------------------------------------------------------

void TMainForm::RecordButtonClick() {
  if (Recording->IsRecordingNamed()) {
    const std::string path = Recording->StopNamed();
    ShowRecordingState(QStringLiteral("Kept: ") + QFileInfo(QString::fromStdString(path)).fileName(), path);
  } else {
    QInputDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("Named Recording"));
    dialog.setLabelText(QStringLiteral("Name of the recording:"));
    dialog.setTextValue(QString::fromStdString(TConsoleRecorder::DefaultName()));
    if (dialog.exec() == QDialog::Accepted) {
      const std::string path = Recording->StartNamed(dialog.textValue().toStdString());
      ShowRecordingState(QStringLiteral("Recording: ") + QFileInfo(QString::fromStdString(path)).fileName(),
                         path);
    }
  }
  RecordButton->setChecked(Recording->IsRecordingNamed());
}

void TMainForm::ShowRecordingState(const QString& text, const std::string& path) {
  RecordButton->setChecked(Recording->IsRecordingNamed());
  RecordLabel->setText(RecordLabel->fontMetrics().elidedText(text, Qt::ElideRight, RecordLabel->width()));
  RecordLabel->setToolTip(QString::fromStdString(path));
}

void TMainForm::HoldButtonClick() {
  auto dialog = std::make_unique<THoldDatenForm>(this);
  if (CurrentAirport != nullptr) {
    for (std::size_t i = 0; i < CurrentAirport->VORs.size(); ++i)
      dialog->VORComboBox->addItem(QString::fromStdString(CurrentAirport->VORs[i]->Name),
                                   static_cast<int>(i));
    dialog->VORComboBox->setCurrentIndex(CurrentAirport->VORs.empty() ? -1 : 0);
  }
  try {
    const int index = dialog->VORComboBox->currentIndex();
    // Without a VOR to put it at, OK creates nothing.
    if (dialog->exec() == mrOK && CurrentAirport != nullptr && index >= 0 &&
        static_cast<std::size_t>(dialog->VORComboBox->currentIndex()) < CurrentAirport->VORs.size()) {
      const TVOR& vor = *CurrentAirport->VORs[static_cast<std::size_t>(dialog->VORComboBox->currentIndex())];
      auto hold = std::make_unique<THold>();
      hold->Name = "Hold";
      hold->Latitude = vor.Latitude;
      hold->Longitude = vor.Longitude;
      hold->Radial = StrToInt(dialog->RadialEdit->text());
      hold->Distance = StrToInt(dialog->DistanceEdit->text());
      hold->Leg = StrToInt(dialog->LegEdit->text());
      CurrentAirport->Holds.push_back(std::move(hold));
    }
  } catch (const EConvertError& error) {
    Messages().ShowError(error.what());
  }
}

}  // namespace corvandel
