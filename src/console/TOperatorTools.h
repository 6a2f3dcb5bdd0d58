#pragma once

#include "console/TDisplayScriptHost.h"
#include "traffic/TFlightLists.h"

#include <QObject>
#include <QString>

#include <cstdint>

class QLabel;
class QSpinBox;
class QToolButton;
class QWidget;

namespace corvandel {

class TATC;
class TDisplayFrame;
class TFlightListsPanel;
class TRadarScreen;
struct TDisplaySettings;

// The operator's tools on the main window: the display options (runways with extended centrelines,
// labels for every aircraft, trails, speed vectors, label placement, intersections and their
// radius), each a toggle button on the status rows and a key; the selection of an aircraft by a
// click on its dot or on its row, with a data panel over the scope; and the flight lists in a side
// panel (F7 and the "Lists" button) whose state is kept in a settings file between runs.
class TOperatorTools : public QObject {
  Q_OBJECT

 public:
  struct TParts {
    QWidget* Form = nullptr;
    TATC* ATC = nullptr;
    TRadarScreen* Screen = nullptr;
    TDisplaySettings* Settings = nullptr;
    TDisplayFrame* Frame = nullptr;
  };

  // The keys of the options: F7 the flight lists, and R runways, A all labels, T trails,
  // V speed vectors, P label placement, I intersections.
  static constexpr int kFlightListsKey = Qt::Key_F7;
  // Width of the docked flight-lists panel.
  static constexpr int kPanelWidth = 300;

  // `settingsPath`: the settings file (an INI file) that keeps the panel's state.
  TOperatorTools(const TParts& parts, const QString& settingsPath);
  ~TOperatorTools() override;
  TOperatorTools(const TOperatorTools&) = delete;
  TOperatorTools& operator=(const TOperatorTools&) = delete;

  // The script's start values for the options; the saved panel state wins over the script's.
  void ApplyScriptOptions(const TDisplayScriptHost::TDisplayOptions& options);
  // A key of the main window; true when it was one of the tools'.
  bool KeyDown(int key);
  // After every poll: the flight lists and the data panel follow the traffic.
  void AfterPoll();
  // A click on the scope at a pixel of the drawing area: selects the aircraft there, if any.
  void ClickAt(int x, int y);
  // Selects the aircraft with this key (0: none) on the scope, in the lists and in the data panel.
  void Select(std::int32_t key);
  // The key the delete dialog offers: the selected aircraft's, 0 when none.
  std::int32_t SelectedKey() const;

  // Places the buttons right of the status line and the docked panel at the right edge, below
  // `top` and `height` high.
  void LayOut(int formWidth, int formHeight, int top, int height);
  // The width the docked, visible panel takes from the scope.
  int DockedWidth() const;
  void SetFlightListsVisible(bool visible);

  QToolButton* RunwaysButton;
  QToolButton* LabelsButton;
  QToolButton* TrailsButton;
  QToolButton* VectorsButton;
  QToolButton* PlaceButton;
  QToolButton* FixesButton;
  QSpinBox* FixRadiusEdit;
  QToolButton* ListsButton;
  TFlightListsPanel* FlightListsPanel;
  QLabel* DataPanel;
  TFlightLists Lists;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Reads every button into the display settings and redraws what they change.
  void OptionsChanged(bool staticLayer);
  void UpdateDataPanel();
  void SaveState() const;
  void PanelDockingChanged();

  TParts Parts;
  QString SettingsPath;
};

}  // namespace corvandel
