/*
 * Shows departures, runway queues and arrivals in a dock widget and follows one selected flight by
 * key. ShowLists rewrites both tables and the queue text from a TFlightLists, reusing existing
 * cells, then selects the rows of the given key; a click on a row reports that row's key through
 * Select. The Updating flag keeps clicks during a refresh from being reported.
 */
#include "console/TFlightListsPanel.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

namespace corvandel {

namespace {

// Every cell carries its flight's key under this role, which is how selection and clicks map rows
// back to flights.
constexpr int kKeyRole = Qt::UserRole + 1;

QTableWidget* MakeTable(QWidget* parent, const QStringList& headers) {
  auto* table = new QTableWidget(0, static_cast<int>(headers.size()), parent);
  table->setHorizontalHeaderLabels(headers);
  table->verticalHeader()->setVisible(false);
  table->verticalHeader()->setDefaultSectionSize(18);
  table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  table->horizontalHeader()->setStretchLastSection(true);
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  table->setSelectionMode(QAbstractItemView::SingleSelection);
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->setFocusPolicy(Qt::NoFocus);
  table->setWordWrap(false);
  return table;
}

// Writes a cell only when its text changed.
void SetCell(QTableWidget* table, int row, int column, const QString& text, std::int32_t key) {
  // Unchanged text and keys are left alone, so a refresh that changes nothing does not rewrite the
  // items.
  QTableWidgetItem* item = table->item(row, column);
  if (item == nullptr) {
    item = new QTableWidgetItem(text);
    table->setItem(row, column, item);
  } else if (item->text() != text) {
    item->setText(text);
  }
  if (item->data(kKeyRole).toInt() != key) item->setData(kKeyRole, key);
}

}  // namespace

TFlightListsPanel::TFlightListsPanel(QWidget* owner, TSelect select)
    : QDockWidget(QStringLiteral("Flight lists"), owner), Select(std::move(select)) {
  // QMainWindow needs the object name to save and restore the dock's state.
  setObjectName(QStringLiteral("FlightLists"));
  setFeatures(QDockWidget::DockWidgetFloatable | QDockWidget::DockWidgetClosable);
  auto* body = new QWidget(this);
  auto* layout = new QVBoxLayout(body);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->setSpacing(2);
  layout->addWidget(new QLabel(QStringLiteral("Departures"), body));
  DepartureTable = MakeTable(body, {QStringLiteral("Ident"), QStringLiteral("State"), QStringLiteral("RWY"),
                                    QStringLiteral("Dest")});
  // Both tables get stretch factor 3 and share extra height equally; the labels keep their natural
  // height.
  layout->addWidget(DepartureTable, 3);
  QueueLabel = new QLabel(body);
  QueueLabel->setWordWrap(true);
  layout->addWidget(QueueLabel);
  layout->addWidget(new QLabel(QStringLiteral("Arrivals"), body));
  ArrivalTable = MakeTable(body, {QStringLiteral("Ident"), QStringLiteral("NM"), QStringLiteral("Alt"),
                                  QStringLiteral("State")});
  layout->addWidget(ArrivalTable, 3);
  setWidget(body);
  for (QTableWidget* table : {DepartureTable, ArrivalTable}) {
    // The captured table tells RowClicked which list was clicked; the column is ignored since the
    // key is read from column 0.
    connect(table, &QTableWidget::cellClicked, this, [this, table](int row, int) { RowClicked(table, row); });
  }
}

void TFlightListsPanel::ShowLists(const TFlightLists& lists, std::int32_t selectedKey) {
  Updating = true;
  // Repaints wait until the rows are rewritten and happen once when re-enabled.
  setUpdatesEnabled(false);
  const auto& departures = lists.Departures();
  // Rows that stay keep their items, for SetCell to compare against.
  DepartureTable->setRowCount(static_cast<int>(departures.size()));
  for (int row = 0; row < static_cast<int>(departures.size()); ++row) {
    const TDepartureRow& d = departures[static_cast<std::size_t>(row)];
    SetCell(DepartureTable, row, 0, QString::fromStdString(d.Ident), d.Key);
    // State text is read as Latin-1, the other texts as UTF-8.
    SetCell(DepartureTable, row, 1, QString::fromLatin1(d.State.c_str()), d.Key);
    SetCell(DepartureTable, row, 2, QString::fromStdString(d.Runway), d.Key);
    SetCell(DepartureTable, row, 3, QString::fromStdString(d.Destination), d.Key);
  }
  QString queues;
  for (const TRunwayQueue& queue : lists.Queues()) {
    if (!queues.isEmpty()) queues += QLatin1Char('\n');
    // One line per queue, for example "RWY 27L: 3 waiting - CLOSED", joined by newlines.
    queues += QStringLiteral("RWY %1: %2 waiting").arg(QString::fromStdString(queue.Runway)).arg(queue.Length);
    if (queue.Closed) queues += QStringLiteral(" - CLOSED");
  }
  if (QueueLabel->text() != queues) QueueLabel->setText(queues);
  const auto& arrivals = lists.Arrivals();
  ArrivalTable->setRowCount(static_cast<int>(arrivals.size()));
  for (int row = 0; row < static_cast<int>(arrivals.size()); ++row) {
    const TArrivalRow& a = arrivals[static_cast<std::size_t>(row)];
    SetCell(ArrivalTable, row, 0, QString::fromStdString(a.Ident), a.Key);
    // One decimal: 12.34 gives "12.3".
    SetCell(ArrivalTable, row, 1, QString::number(a.DistanceNm, 'f', 1), a.Key);
    SetCell(ArrivalTable, row, 2, QString::fromStdString(a.Level), a.Key);
    SetCell(ArrivalTable, row, 3, QString::fromLatin1(a.State.c_str()), a.Key);
  }
  SelectKey(selectedKey);
  setUpdatesEnabled(true);
  Updating = false;
}

void TFlightListsPanel::SelectKey(std::int32_t key) {
  // The old flag comes back at the end, so the call from ShowLists leaves Updating set until
  // ShowLists clears it.
  const bool updating = Updating;
  Updating = true;
  for (QTableWidget* table : {DepartureTable, ArrivalTable}) {
    int found = -1;
    // A key of 0 matches no row, so both tables lose their selection.
    for (int row = 0; key != 0 && row < table->rowCount(); ++row) {
      const QTableWidgetItem* item = table->item(row, 0);
      if (item != nullptr && item->data(kKeyRole).toInt() == key) {
        found = row;
        break;
      }
    }
    if (found < 0) {
      if (!table->selectedItems().isEmpty()) table->clearSelection();
    } else if (table->currentRow() != found || table->selectedItems().isEmpty()) {
      table->selectRow(found);
    }
  }
  Updating = updating;
}

void TFlightListsPanel::RowClicked(QTableWidget* table, int row) {
  // Clicks while Updating is set, or with no Select handler, are ignored.
  if (Updating || !Select) return;
  const QTableWidgetItem* item = table->item(row, 0);
  if (item != nullptr) Select(item->data(kKeyRole).toInt());
}

}  // namespace corvandel
