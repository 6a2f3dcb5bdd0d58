#pragma once

#include "traffic/TFlightLists.h"

#include <QDockWidget>

#include <cstdint>
#include <functional>

class QLabel;
class QTableWidget;

namespace corvandel {

// The flight lists of the centre airport in a side panel: the departures with a line per runway
// queue, and the arrivals by distance. The panel docks at the right edge of the main window or
// floats on its own. A click on a row selects that aircraft; the selected row stays selected
// across updates.
class TFlightListsPanel : public QDockWidget {
  Q_OBJECT

 public:
  using TSelect = std::function<void(std::int32_t key)>;

  explicit TFlightListsPanel(QWidget* owner, TSelect select = {});

  // Shows the lists; a row's texts are written only where they changed, so that nothing flickers.
  void ShowLists(const TFlightLists& lists, std::int32_t selectedKey);
  // Selects the row of the aircraft (0: none) without telling the console back.
  void SelectKey(std::int32_t key);

  QTableWidget* DepartureTable;
  QLabel* QueueLabel;
  QTableWidget* ArrivalTable;

 private:
  void RowClicked(QTableWidget* table, int row);

  TSelect Select;
  bool Updating = false;
};

}  // namespace corvandel
