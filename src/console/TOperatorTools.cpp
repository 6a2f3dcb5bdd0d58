/*
 * Builds the operator's display toggles, the intersection-radius box, the data panel for the
 * selected aircraft and the flight-lists dock panel, and keeps the shared display settings, the
 * scope drawing and the lists in step with them. A click on a button or its key runs
 * OptionsChanged, which copies every control into TDisplaySettings and redraws; only the runway
 * and intersection controls rebuild the static layer. A selection comes from a left press caught
 * by the event filter on the scope surfaces, or from a row of the lists, and always runs through
 * Select. ApplyScriptOptions sets the start values and restores the saved panel state, AfterPoll
 * refreshes the lists and the data panel, and the destructor writes the panel state back to the
 * INI file.
 */
#include "console/TOperatorTools.h"

#include "console/TFlightListsPanel.h"
#include "radar/TAirport.h"
#include "radar/TDisplayFrame.h"
#include "radar/TDisplaySettings.h"
#include "radar/TImage.h"
#include "radar/TPaintBox.h"
#include "radar/TRadarScreen.h"
#include "simlink/TrafficState.h"
#include "simlink/WireFormat.h"
#include "traffic/TATC.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QSettings>
#include <QSpinBox>
#include <QToolButton>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace corvandel {

namespace {

constexpr int kButtonHeight = 20;
// Upper bound of the radius box; ApplyScriptOptions clamps the script's value into 0..200 with it.
constexpr int kMaxFixRadiusNm = 200;
// INI keys for the panel state; the geometry key is written only while the panel floats.
const QString kVisibleKey = QStringLiteral("FlightLists/Visible");
const QString kFloatingKey = QStringLiteral("FlightLists/Floating");
const QString kGeometryKey = QStringLiteral("FlightLists/Geometry");

// NoFocus keeps a click on a tool button from taking the keyboard focus from wherever it was.
QToolButton* MakeToggle(QWidget* parent, const QString& caption, const QString& tip) {
  auto* button = new QToolButton(parent);
  button->setText(caption);
  button->setToolTip(tip);
  button->setCheckable(true);
  button->setFocusPolicy(Qt::NoFocus);
  return button;
}

// The departure texts are tried first, then the arrival texts, then the generic state name; an
// empty text means that list has no name for the state.
const char* StateText(std::uint8_t state) {
  const char* text = TFlightLists::DepartureStateText(state);
  if (*text == '\0') text = TFlightLists::ArrivalStateText(state);
  return *text == '\0' ? trafficstate::StateName(state) : text;
}

}  // namespace

// The form is the QObject parent, so Qt deletes the tools together with the form.
TOperatorTools::TOperatorTools(const TParts& parts, const QString& settingsPath)
    : QObject(parts.Form), Parts(parts), SettingsPath(settingsPath) {
  QWidget* form = Parts.Form;
  RunwaysButton = MakeToggle(form, QStringLiteral("Rwy"), QStringLiteral("Runways and extended centrelines (R)"));
  LabelsButton = MakeToggle(form, QStringLiteral("All"), QStringLiteral("A label for every aircraft (A)"));
  TrailsButton = MakeToggle(form, QStringLiteral("Trail"), QStringLiteral("History trails (T)"));
  VectorsButton = MakeToggle(form, QStringLiteral("Vec"), QStringLiteral("Speed vectors, one minute (V)"));
  PlaceButton = MakeToggle(form, QStringLiteral("Place"), QStringLiteral("Label placement (P)"));
  FixesButton = MakeToggle(form, QStringLiteral("Fix"), QStringLiteral("Intersections (I)"));
  // Intersections start on and the other options start off until ApplyScriptOptions sets the
  // script's values.
  FixesButton->setChecked(true);
  FixRadiusEdit = new QSpinBox(form);
  FixRadiusEdit->setRange(0, kMaxFixRadiusNm);
  // The minimum, 0, is shown as "all" instead of "0 NM".
  FixRadiusEdit->setSpecialValueText(QStringLiteral("all"));
  FixRadiusEdit->setSuffix(QStringLiteral(" NM"));
  FixRadiusEdit->setToolTip(QStringLiteral("Intersections only this close to the centre"));
  FixRadiusEdit->setFocusPolicy(Qt::ClickFocus);
  ListsButton = MakeToggle(form, QStringLiteral("Lists"), QStringLiteral("Flight lists (F7)"));
  // Runways and intersections lie on the static layer, so their buttons and the radius box ask for
  // it to be rebuilt; the other four only need the traffic redrawn.
  for (QToolButton* button : {RunwaysButton, FixesButton})
    connect(button, &QToolButton::clicked, this, [this] { OptionsChanged(true); });
  for (QToolButton* button : {LabelsButton, TrailsButton, VectorsButton, PlaceButton})
    connect(button, &QToolButton::clicked, this, [this] { OptionsChanged(false); });
  connect(FixRadiusEdit, &QSpinBox::valueChanged, this, [this] { OptionsChanged(true); });
  // clicked comes after the button has toggled, so isChecked already holds the wanted state.
  connect(ListsButton, &QToolButton::clicked, this, [this] { SetFlightListsVisible(ListsButton->isChecked()); });

  // A child of the frame rather than the form, so move(6, 6) puts it at the scope's top-left
  // corner; mouse-transparent so clicks on it reach the scope surfaces underneath.
  DataPanel = new QLabel(Parts.Frame);
  DataPanel->setAutoFillBackground(true);
  DataPanel->setStyleSheet(QStringLiteral(
      "QLabel { background: #202020; color: #ffffff; border: 1px solid #808080; padding: 3px; }"));
  DataPanel->setTextInteractionFlags(Qt::NoTextInteraction);
  DataPanel->setAttribute(Qt::WA_TransparentForMouseEvents);
  DataPanel->move(6, 6);
  DataPanel->hide();

  // A click on a row of the lists runs Select, so the scope and the data panel follow it.
  FlightListsPanel = new TFlightListsPanel(form, [this](std::int32_t key) { Select(key); });
  FlightListsPanel->hide();
  connect(FlightListsPanel, &QDockWidget::topLevelChanged, this, [this] { PanelDockingChanged(); });
  connect(FlightListsPanel, &QDockWidget::visibilityChanged, this, [this](bool visible) {
    // Closed by its own close button: the window gives the room back.
    if (visible || !FlightListsPanel->isHidden() || !ListsButton->isChecked()) return;
    ListsButton->setChecked(false);
    QWidget* owner = Parts.Form;
    if (owner != nullptr && !FlightListsPanel->isFloating())
      owner->resize(owner->width() - kPanelWidth, owner->height());
  });

  // The surfaces the scope's pixels lie on, whichever of them the click reaches.
  for (QWidget* surface : {static_cast<QWidget*>(Parts.Frame->PaintBox), static_cast<QWidget*>(Parts.Frame->Image),
                           static_cast<QWidget*>(Parts.Frame->StaticLayerImage)}) {
    // eventFilter then sees the presses on each surface that exists.
    if (surface != nullptr) surface->installEventFilter(this);
  }
}

TOperatorTools::~TOperatorTools() {
  SaveState();
}

// The script's options are integers; any non-zero value checks the button.
void TOperatorTools::ApplyScriptOptions(const TDisplayScriptHost::TDisplayOptions& options) {
  RunwaysButton->setChecked(options.ShowRunways != 0);
  LabelsButton->setChecked(options.LabelAllAircraft != 0);
  TrailsButton->setChecked(options.ShowTrails != 0);
  VectorsButton->setChecked(options.ShowSpeedVectors != 0);
  PlaceButton->setChecked(options.PlaceLabels != 0);
  FixesButton->setChecked(options.ShowIntersections != 0);
  {
    // Blocks valueChanged so setting the radius does not rebuild the static layer a second time;
    // the OptionsChanged call below covers it.
    const QSignalBlocker quiet(FixRadiusEdit);
    FixRadiusEdit->setValue(std::clamp(options.IntersectionRadius, 0, kMaxFixRadiusNm));
  }
  OptionsChanged(true);

  const QSettings settings(SettingsPath, QSettings::IniFormat);
  // The saved value wins; the script's ShowFlightLists is only the default when the file has no
  // such key.
  const bool visible = settings.value(kVisibleKey, options.ShowFlightLists != 0).toBool();
  // Floating is restored before SetFlightListsVisible, so that call sees an undocked panel and
  // does not widen the form.
  if (settings.value(kFloatingKey, false).toBool()) {
    FlightListsPanel->setFloating(true);
    const QByteArray geometry = settings.value(kGeometryKey).toByteArray();
    if (!geometry.isEmpty()) FlightListsPanel->restoreGeometry(geometry);
  }
  SetFlightListsVisible(visible);
}

// Geometry is saved only for a floating panel; while docked, the last floating geometry stays in
// the file. sync writes at once instead of waiting for the QSettings object's end.
void TOperatorTools::SaveState() const {
  QSettings settings(SettingsPath, QSettings::IniFormat);
  settings.setValue(kVisibleKey, ListsButton->isChecked());
  settings.setValue(kFloatingKey, FlightListsPanel->isFloating());
  if (FlightListsPanel->isFloating()) settings.setValue(kGeometryKey, FlightListsPanel->saveGeometry());
  settings.sync();
}

// Reads every control on each call, whichever one changed, so the settings always match the
// buttons.
void TOperatorTools::OptionsChanged(bool staticLayer) {
  TDisplaySettings& settings = *Parts.Settings;
  settings.ShowRunways = RunwaysButton->isChecked();
  settings.LabelAllAircraft = LabelsButton->isChecked();
  settings.ShowTrails = TrailsButton->isChecked();
  settings.ShowSpeedVectors = VectorsButton->isChecked();
  settings.PlaceLabels = PlaceButton->isChecked();
  settings.ShowIntersections = FixesButton->isChecked();
  settings.IntersectionRadiusNm = FixRadiusEdit->value();
  // The radius box is disabled while intersections are off.
  FixRadiusEdit->setEnabled(settings.ShowIntersections);
  TRadarScreen* screen = Parts.Screen;
  // Without a screen only the settings change; without a connection only the static layer is
  // rebuilt and nothing is presented here.
  if (screen == nullptr) return;
  if (staticLayer) screen->RebuildStaticLayer();
  // With traffic on the scope the change shows at once, not only at the next poll.
  if (screen->GetConnected()) {
    screen->ComposeLayers();
    screen->DrawTraffic();
    screen->Present();
  }
}

// click() toggles the button and emits clicked, so a key takes the same path as the mouse, F7
// included; any other key returns false and stays with the window.
bool TOperatorTools::KeyDown(int key) {
  QToolButton* button = nullptr;
  switch (key) {
    case kFlightListsKey:
      button = ListsButton;
      break;
    case Qt::Key_R:
      button = RunwaysButton;
      break;
    case Qt::Key_A:
      button = LabelsButton;
      break;
    case Qt::Key_T:
      button = TrailsButton;
      break;
    case Qt::Key_V:
      button = VectorsButton;
      break;
    case Qt::Key_P:
      button = PlaceButton;
      break;
    case Qt::Key_I:
      button = FixesButton;
      break;
    default:
      return false;
  }
  button->click();
  return true;
}

// The button is set first even when nothing else changes, since the visibilityChanged handler
// reads it.
void TOperatorTools::SetFlightListsVisible(bool visible) {
  ListsButton->setChecked(visible);
  // Returns when the panel already has that visibility, so repeated calls never resize the form
  // again.
  if (visible == !FlightListsPanel->isHidden()) return;
  QWidget* form = Parts.Form;
  // Read before setVisible so the resize matches the panel's docking at the time.
  const bool docked = !FlightListsPanel->isFloating();
  FlightListsPanel->setVisible(visible);
  // AfterPoll skips a hidden panel, so the lists are filled here as soon as it appears.
  if (visible) AfterPoll();
  // The docked panel widens the window rather than narrowing the scope.
  if (docked && form != nullptr) form->resize(form->width() + (visible ? kPanelWidth : -kPanelWidth), form->height());
}

void TOperatorTools::PanelDockingChanged() {
  QWidget* form = Parts.Form;
  // A hidden panel takes no width docked or floating, so a change of docking needs no resize then.
  if (form == nullptr || FlightListsPanel->isHidden()) return;
  form->resize(form->width() + (FlightListsPanel->isFloating() ? -kPanelWidth : kPanelWidth), form->height());
}

int TOperatorTools::DockedWidth() const {
  return !FlightListsPanel->isHidden() && !FlightListsPanel->isFloating() ? kPanelWidth : 0;
}

// Fixed pixel layout: the two rows sit 52 and 28 pixels above the form's bottom, 24 apart, which
// leaves 4 pixels between 20-pixel buttons. formWidth is only used for the docked panel.
void TOperatorTools::LayOut(int formWidth, int formHeight, int top, int height) {
  // Two rows right of the status line, each button 20 pixels high.
  const int left = 604;
  const int row1 = formHeight - 52;
  const int row2 = formHeight - 28;
  RunwaysButton->setGeometry(left, row1, 36, kButtonHeight);
  LabelsButton->setGeometry(left + 38, row1, 32, kButtonHeight);
  TrailsButton->setGeometry(left + 72, row1, 38, kButtonHeight);
  VectorsButton->setGeometry(left + 112, row1, 32, kButtonHeight);
  PlaceButton->setGeometry(left + 146, row1, 40, kButtonHeight);
  FixesButton->setGeometry(left, row2, 36, kButtonHeight);
  FixRadiusEdit->setGeometry(left + 38, row2, 72, kButtonHeight);
  ListsButton->setGeometry(left + 146, row2, 40, kButtonHeight);
  // A floating panel keeps its own geometry; max keeps a negative height from reaching
  // setGeometry.
  if (!FlightListsPanel->isFloating())
    FlightListsPanel->setGeometry(formWidth - kPanelWidth, top, kPanelWidth, std::max(height, 0));
}

bool TOperatorTools::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() == Qt::LeftButton) {
      // The position is in the coordinates of the surface that got the press.
      const QPoint point = mouse->position().toPoint();
      ClickAt(point.x(), point.y());
    }
  }
  // The frame's own handling goes on.
  return QObject::eventFilter(watched, event);
}

// AircraftAt yields 0 when no aircraft is at the pixel.
void TOperatorTools::ClickAt(int x, int y) {
  const std::int32_t key = Parts.ATC->AircraftAt(x, y);
  // A click beside every dot keeps the selection.
  if (key != 0) Select(key);
}

void TOperatorTools::Select(std::int32_t key) {
  // The ATC is told first because the lists and the data panel read the selection from it.
  Parts.ATC->SetSelectedKey(key);
  FlightListsPanel->SelectKey(key);
  UpdateDataPanel();
  TRadarScreen* screen = Parts.Screen;
  // Redrawn at once only with traffic on the scope, as in OptionsChanged.
  if (screen != nullptr && screen->GetConnected()) {
    screen->ComposeLayers();
    screen->DrawTraffic();
    screen->Present();
  }
}

std::int32_t TOperatorTools::SelectedKey() const {
  // A stored key for which the ATC returns no aircraft gives 0.
  return Parts.ATC->GetSelected() != nullptr ? Parts.ATC->GetSelectedKey() : 0;
}

void TOperatorTools::AfterPoll() {
  TATC& atc = *Parts.ATC;
  // The lists are rebuilt only while the panel is shown.
  if (!FlightListsPanel->isHidden()) {
    Lists.Update(atc.GetAircraftList(), atc.GetAirport(), atc.GetClosedRunway(), atc.GetClosedDesignator());
    FlightListsPanel->ShowLists(Lists, atc.GetSelectedKey());
  }
  UpdateDataPanel();
}

void TOperatorTools::UpdateDataPanel() {
  const TAircraft* aircraft = Parts.ATC->GetSelected();
  // Hidden when nothing is selected or the selected aircraft is marked Gone.
  if (aircraft == nullptr || aircraft->Gone) {
    DataPanel->hide();
    return;
  }
  QString text = QString::fromStdString(aircraft->ATCId) + QStringLiteral("  #") + QString::number(aircraft->Key);
  text += QStringLiteral("\nRoute: ") + QString::fromStdString(TATC::RouteText(*aircraft));
  text += QStringLiteral("\nState: ") + QString::fromLatin1(StateText(aircraft->State));
  text += QStringLiteral("\nRunway: ") +
          (aircraft->RunwayNumber == 0
               ? QStringLiteral("-")
               : QString::fromStdString(wire::RunwayText(aircraft->RunwayNumber, aircraft->RunwayDesignator)));
  text += QStringLiteral("\nAltitude: ") + QString::fromStdString(TATC::AltitudeText(aircraft->TrackAltitude));
  double speed = 0.0;
  double track = 0.0;
  text += QStringLiteral("\nGround speed: ") +
          (aircraft->GroundVelocity(speed, track) ? QString::number(std::lround(speed)) + QStringLiteral(" kt")
                                                  : QStringLiteral("-"));
  const double heading = wire::DecodeHeading(static_cast<std::uint16_t>(aircraft->Heading));
  // Rounded, wrapped and zero-padded to three digits: 359.6 rounds to 360 and shows "000", 5.2
  // shows "005".
  text += QStringLiteral("\nHeading: ") + QStringLiteral("%1").arg(std::lround(heading) % 360, 3, 10, QLatin1Char('0'));
  text += QStringLiteral("\nCOM: ") + QString::number(wire::DecodeCom1MHz(static_cast<std::uint16_t>(aircraft->COM1)), 'f', 2);
  // The label is resized only when its text changed, not after each poll.
  if (DataPanel->text() != text) {
    DataPanel->setText(text);
    DataPanel->adjustSize();
  }
  DataPanel->show();
  // raise keeps the panel above the scope surfaces drawn in the same frame.
  DataPanel->raise();
}

}  // namespace corvandel
