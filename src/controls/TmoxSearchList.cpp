/*
 * A lookup field with two modes. Display mode shows the chosen entry read-only, with a search
 * button. Search mode shows three search fields, the result list and the OK/New/Edit/Cancel
 * buttons, and StateHandler sets which children are visible from FSearching and FReadOnly. The
 * list holds one item per lookup row with its key in Qt::UserRole, optionally preceded by a
 * no-selection item with key 0. Typing jumps to the first match; OK or Enter keeps the choice,
 * while Cancel or Escape restores the index saved when searching began.
 */
#include "controls/TmoxSearchList.h"

#include "controls/TmoxEdit.h"
#include "controls/moxDialogKeys.h"
#include "controls/moxLook.h"
#include "controls/moxLookup.h"
#include "platform/TMessageSeam.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <exception>

namespace corvandel {
namespace {

constexpr int kFieldTop = 14;
constexpr int kFieldHeight = 21;
constexpr int kFieldWidth = 75;
// Three columns, each 75 wide, with 8-pixel gaps: 0, 83 and 166. The separators sit in the gaps at
// 75 and 158.
constexpr int kFieldLefts[3] = {0, 83, 166};
constexpr int kSeparatorLefts[2] = {75, 158};
constexpr int kSeparatorWidth = 8;
constexpr int kLabelHeight = 13;
constexpr int kListTop = 35;
constexpr int kListHeight = 73;
// The list runs from 35 to 35 + (h − 52) = h − 17, exactly where the buttons start.
constexpr int kListHeightMargin = 52;  // height less the list's height
constexpr int kButtonHeight = 17;
constexpr int kButtonLefts[4] = {0, 60, 120, 180};
constexpr int kButtonWidths[4] = {60, 60, 60, 61};

}  // namespace

const QString TmoxSearchList::kSearchButtonText = QStringLiteral("Suchen/Auswählen");

// The text is German and names the control; DoExit passes objectName().
QString TmoxSearchList::ReminderText(const QString& name) {
  return QStringLiteral("Bitte die ") + name +
         QStringLiteral(" mit OK (Return) oder Abbr. (ESC) bestätigen!");
}

TmoxSearchList::TmoxSearchList(QWidget* parent) : QWidget(parent) {
  resize(kDefaultWidth, kDefaultHeight);
  // The control itself holds the focus while it switches between its modes.
  setFocusPolicy(Qt::ClickFocus);

  const Qt::Alignment headerAlignments[3] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
  for (int i = 0; i < 3; ++i) {
    FHeaderLabels[i] = new QLabel(this);
    FHeaderLabels[i]->setGeometry(kFieldLefts[i], 0, kFieldWidth, kLabelHeight);
    FHeaderLabels[i]->setAlignment(headerAlignments[i] | Qt::AlignVCenter);
  }
  for (int i = 0; i < 2; ++i) {
    FSeparatorLabels[i] = new QLabel(QString(QChar(kBrokenBar)), this);
    FSeparatorLabels[i]->setGeometry(kSeparatorLefts[i], 0, kSeparatorWidth, kLabelHeight);
    FSeparatorLabels[i]->setAlignment(Qt::AlignCenter);
  }
  for (int i = 0; i < 3; ++i) {
    FSearchEdits[i] = new TmoxEdit(this);
    FSearchEdits[i]->setGeometry(kFieldLefts[i], kFieldTop, kFieldWidth, kFieldHeight);
    FSearchEdits[i]->installEventFilter(this);
    // Every text change goes to SearchChange, which searches only in search mode.
    connect(FSearchEdits[i], &QLineEdit::textChanged, this, [this] { SearchChange(); });
  }
  FDisplayEdit = new TmoxEdit(this);
  FDisplayEdit->setGeometry(0, kFieldTop, kDefaultWidth, kFieldHeight);
  FDisplayEdit->SetReadOnly(true);
  FDisplayEdit->installEventFilter(this);

  FList = new QListWidget(this);
  FList->setGeometry(0, kListTop, kDefaultWidth, kListHeight);
  FList->installEventFilter(this);
  // Moving the current row updates the key and the display text.
  connect(FList, &QListWidget::currentRowChanged, this, [this] { ProcessItem(); });
  connect(FList, &QListWidget::itemClicked, this, [this] { DoClick(); });
  connect(FList, &QListWidget::itemDoubleClicked, this, [this] { Confirm(); });

  FSearchButton = new QPushButton(kSearchButtonText, this);
  FSearchButton->setGeometry(0, kListTop, kDefaultWidth, kButtonHeight);
  connect(FSearchButton, &QPushButton::clicked, this, [this] {
    SetSearching(true);
    // SetSearching refuses in read-only mode, so the focus moves only when search mode really
    // began.
    if (FSearching) FSearchEdits[0]->setFocus(Qt::OtherFocusReason);
  });

  const QString captions[4] = {QStringLiteral("OK"), QStringLiteral("Neu"), QStringLiteral("Bearb."),
                               QStringLiteral("Abbr.")};
  QPushButton** buttons[4] = {&FOKButton, &FNewButton, &FEditButton, &FCancelButton};
  for (int i = 0; i < 4; ++i) {
    *buttons[i] = new QPushButton(captions[i], this);
    (*buttons[i])
        ->setGeometry(kButtonLefts[i], kDefaultHeight - kButtonHeight, kButtonWidths[i], kButtonHeight);
    // A focused button takes Enter, as in a dialog.
    (*buttons[i])->setAutoDefault(true);
  }
  connect(FOKButton, &QPushButton::clicked, this, [this] { Confirm(); });
  connect(FNewButton, &QPushButton::clicked, this, [this] {
    // The New and Edit buttons act only while ShowNew is on.
    if (FShowNew) DoNew();
  });
  connect(FEditButton, &QPushButton::clicked, this, [this] {
    if (FShowNew) DoEdit();
  });
  connect(FCancelButton, &QPushButton::clicked, this, [this] { Cancel(); });

  FSearchSeparator = QStringLiteral(" ") + QChar(kBrokenBar) + QStringLiteral(" ");
  // Focus is watched application-wide so that entering and leaving the control, including its
  // children, can be detected.
  connect(qApp, &QApplication::focusChanged, this, &TmoxSearchList::FocusChanged);
  // The control starts in display mode.
  StateHandler();
}

template <typename TStep>
void TmoxSearchList::Reported(TStep step) {
  // Only std::exception and the types derived from it are caught and shown; the rest of the step
  // is skipped. Anything else propagates.
  try {
    step();
  } catch (const std::exception& error) {
    Messages().ShowError(error.what());
  }
}

void TmoxSearchList::FillList() {
  ClearList();
  // An empty query leaves only the optional no-selection item.
  if (FListSQL.isEmpty()) return;
  // Errors here propagate to the caller. DoNew, DoEdit and SearchChange wrap their calls in
  // Reported, but RefreshList does not.
  const std::vector<TLookupRow> rows = ReadLookupRows(FListSQL);
  for (const TLookupRow& row : rows) {
    auto* item = new QListWidgetItem(row.Name);
    item->setData(Qt::UserRole, row.Key);
    item->setToolTip(row.Name);
    FList->addItem(item);
  }
}

void TmoxSearchList::ClearList() {
  FIsValid = false;
  FErrorText.clear();
  FList->clear();
  if (FShowNoSelection) {
    auto* item = new QListWidgetItem(kNoSelectionText);
    item->setData(Qt::UserRole, 0);
    FList->addItem(item);
  }
  // The first row becomes current, which is the no-selection item when it is shown.
  FList->setCurrentRow(FList->count() > 0 ? 0 : -1);
  // The key held before belongs to the old entries; a later SetItemKey must not skip it.
  FItemKey = -1;
  // ProcessItem then sets the key from the new current row: -1 for no row or the no-selection
  // item, otherwise the first entry's key.
  ProcessItem();
}

void TmoxSearchList::RefreshList() {
  // The key is read before FillList resets it, and SetItemKey then finds it again. A key no longer
  // in the list leaves no row current.
  const std::int32_t key = GetItemKey();
  FillList();
  SetItemKey(key);
}

int TmoxSearchList::GetItemIndex() const {
  return FList->currentRow();
}

bool TmoxSearchList::NothingChosen() const {
  const int index = GetItemIndex();
  // Row 0 counts as nothing chosen only when it is the no-selection item.
  return index == -1 || (index == 0 && FShowNoSelection);
}

void TmoxSearchList::ProcessItem() {
  if (NothingChosen()) {
    FItemKey = -1;
    FDisplayEdit->setText(QString());
    FDisplayEdit->setToolTip(QString());
    return;
  }
  const QListWidgetItem* item = FList->item(GetItemIndex());
  FItemKey = item->data(Qt::UserRole).toInt();
  FDisplayEdit->setText(item->text());
  FDisplayEdit->setToolTip(item->text());
}

std::int32_t TmoxSearchList::GetItemKey() {
  // The key is re-derived from the current row, so a key absent from the list comes back as -1.
  ProcessItem();
  return FItemKey;
}

void TmoxSearchList::SetItemKey(std::int32_t key) {
  // A key equal to the held one returns early, without touching the list.
  if (key == FItemKey) return;
  FItemKey = key;
  int found = -1;
  // The first matching row wins. The no-selection item matches key 0.
  for (int i = 0; i < FList->count() && found < 0; ++i) {
    if (FList->item(i)->data(Qt::UserRole).toInt() == key) found = i;
  }
  // When no row matches, -1 clears the current row, and ProcessItem then sets the key to -1.
  FList->setCurrentRow(found);
  ProcessItem();
}

void TmoxSearchList::SelectItem(int index) {
  if (index == GetItemIndex()) return;
  FList->setCurrentRow(index);
  ProcessItem();
}

QString TmoxSearchList::GetItemValue() const {
  const int index = GetItemIndex();
  // The no-selection item's text is returned like any other.
  return index < 0 ? QString() : FList->item(index)->text();
}

int TmoxSearchList::GetItemCount() const {
  // The no-selection item is not counted: 5 rows including it give 4.
  return FList->count() - (FShowNoSelection && FList->count() > 0 ? 1 : 0);
}

void TmoxSearchList::DoClick() {
  ProcessItem();
}

void TmoxSearchList::DoNew() {
  if (!FOnNew) return;
  // The handler is expected to set id to the new record's key. Only a positive id refills the
  // list, but any id goes to SetItemKey, so -1 clears the selection unless the held key is already
  // -1.
  std::int32_t id = -1;
  FOnNew(this, FNewForm, id, true, FNewFormCaption);
  if (id > 0) Reported([this] { FillList(); });
  SetItemKey(id);
  update();
}

void TmoxSearchList::DoEdit() {
  std::int32_t key = GetItemKey();
  // The handler may change key. The list is refilled only when the key is still positive
  // afterwards.
  if (key <= 0 || !FOnEdit) return;
  FOnEdit(this, FNewForm, key, false, FNewFormCaption);
  if (key > 0) Reported([this] { FillList(); });
  SetItemKey(key);
  update();
}

bool TmoxSearchList::DoValidate(bool show) {
  FIsValid = true;
  // The mandatory check runs first. OnValidate is called only when that check passed, and it may
  // still set the result to invalid and supply its own text.
  if (NothingChosen() && FMandatory) {
    FIsValid = false;
    FErrorText = kNoValidSelection;
  } else {
    FErrorText.clear();
  }
  if (FIsValid && FOnValidate) FOnValidate(this, FIsValid, FErrorText);
  if (show) PaintValidity(FList, FIsValid);
  return FIsValid;
}

void TmoxSearchList::SetMandatory(bool mandatory) {
  FMandatory = mandatory;
  // Mandatory and ShowNoSelection exclude each other; turning either one on turns the other off.
  if (mandatory) FShowNoSelection = false;
  StateHandler();
}

void TmoxSearchList::SetShowNoSelection(bool show) {
  FShowNoSelection = show;
  if (show) FMandatory = false;
  StateHandler();
}

void TmoxSearchList::SetShowNew(bool showNew) {
  FShowNew = showNew;
  StateHandler();
}

void TmoxSearchList::SetReadOnly(bool readOnly) {
  FReadOnly = readOnly;
  // Read-only ends search mode here, and SetSearching refuses to start it again while read-only.
  if (FSearching) SetSearching(false);
  StateHandler();
}

void TmoxSearchList::SetSearching(bool searching) {
  if (searching == FSearching || (searching && FReadOnly)) return;
  FSearching = searching;
  // Each switch of mode starts without a confirmed change.
  FConfirmedChange = false;
  // Hold the focus while children appear and disappear.
  if (FInside) setFocus(Qt::OtherFocusReason);
  StateHandler();
  // The index is saved only on entering search mode, and Cancel restores it.
  if (searching) FSavedIndex = GetItemIndex();
}

void TmoxSearchList::StateHandler() {
  // Read-only hides the search controls even when FSearching is still set, for example after
  // Reset.
  const bool searchUi = FSearching && !FReadOnly;
  FDisplayEdit->setVisible(!searchUi);
  // The search button appears only in display mode and only when the control is editable.
  FSearchButton->setVisible(!FReadOnly && !FSearching);
  for (TmoxEdit* edit : FSearchEdits)
    edit->setVisible(searchUi);
  FList->setVisible(searchUi);
  FOKButton->setVisible(searchUi);
  FCancelButton->setVisible(searchUi);
  // New and Edit appear only in search mode with ShowNew on.
  FNewButton->setVisible(searchUi && FShowNew);
  FEditButton->setVisible(searchUi && FShowNew);
}

void TmoxSearchList::SetHeaders(const QStringList& headers) {
  FHeaders = headers;
  RefillHeaders();
}

void TmoxSearchList::SetSearchSeparator(const QString& separator) {
  if (separator == FSearchSeparator) return;
  FSearchSeparator = separator;
  RefillHeaders();
}

void TmoxSearchList::RefillHeaders() {
  for (QLabel* label : FHeaderLabels)
    label->clear();
  // Headers beyond the third are ignored. Each separator gets text only when the header after it
  // exists.
  if (FHeaders.size() >= 1) FHeaderLabels[0]->setText(FHeaders[0]);
  if (FHeaders.size() >= 2) {
    FHeaderLabels[1]->setText(FHeaders[1]);
    FSeparatorLabels[0]->setText(FSearchSeparator);
  }
  if (FHeaders.size() >= 3) {
    FHeaderLabels[2]->setText(FHeaders[2]);
    FSeparatorLabels[1]->setText(FSearchSeparator);
  }
}

QString TmoxSearchList::SearchPattern() const {
  const QString wildcard = QStringLiteral("%");
  // Each field is followed by %; with fields "Mü", "" and "Ber" and separator " / ", the pattern
  // is "Mü% / % / Ber%".
  return FSearchEdits[0]->text() + wildcard + FSearchSeparator + FSearchEdits[1]->text() + wildcard +
         FSearchSeparator + FSearchEdits[2]->text() + wildcard;
}

void TmoxSearchList::SearchChange() {
  // Only the search mode searches; emptying the fields on Reset does not.
  if (!FSearching || FListSQL.isEmpty()) return;
  // The list jumps to the key that FindFirstMatch returns for the pattern.
  Reported([this] { SetItemKey(FindFirstMatch(FListSQL, SearchPattern())); });
}

void TmoxSearchList::Confirm() {
  const int index = GetItemIndex();
  // A change counts as confirmed only when OK leaves a row other than the saved one. The saved
  // index then takes the new row.
  if (index != FSavedIndex) {
    FSavedIndex = index;
    FConfirmedChange = true;
  }
  // OnOK runs while the control is still in search mode.
  if (FOnOK) FOnOK(this);
  SetSearching(false);
  FocusNextOutside(this, true);
}

void TmoxSearchList::Cancel() {
  FConfirmedChange = false;
  // SelectItem also refreshes the key and the display for the restored row.
  SelectItem(FSavedIndex);
  SetSearching(false);
  FocusNextOutside(this, true);
}

void TmoxSearchList::Reset() {
  FList->setCurrentRow(-1);
  const bool searching = FSearching;
  FSearching = false;  // emptying the fields must not search
  for (TmoxEdit* edit : FSearchEdits)
    edit->clear();
  FSearching = searching;
  FDisplayEdit->clear();
  PaintValidity(FList, true);
  FErrorText.clear();
  // After Reset the control stays invalid until the next DoValidate.
  FIsValid = false;
  FSavedIndex = -1;
  // With no current row, ProcessItem sets the key to -1.
  ProcessItem();
  StateHandler();
}

void TmoxSearchList::DoEnter() {}

void TmoxSearchList::DoExit() {
  if (!FSearching) return;
  // Leaving with the row moved off the saved one keeps search mode. An unchanged row simply ends
  // it.
  if (GetItemIndex() != FSavedIndex || FConfirmedChange) {
    // An unconfirmed choice stays in search mode; the reminder is shown once the focus has moved.
    QTimer::singleShot(0, this, [this] { Messages().ShowMessage(ReminderText(objectName()).toStdString()); });
    return;
  }
  SetSearching(false);
}

void TmoxSearchList::FocusChanged(QWidget* old, QWidget* now) {
  Q_UNUSED(old);
  // Another window or no window at all (switching applications) does not end a visit.
  if (!now || now->window() != window()) return;
  // Inside means this control or any of its descendants.
  const bool inside = now == this || isAncestorOf(now);
  // Only a change between outside and inside fires DoEnter or DoExit.
  if (inside && !FInside) {
    FInside = true;
    DoEnter();
  } else if (!inside && FInside) {
    FInside = false;
    DoExit();
  }
}

bool TmoxSearchList::eventFilter(QObject* watched, QEvent* event) {
  // Only key presses are intercepted.
  if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  const bool searchEdit =
      watched == FSearchEdits[0] || watched == FSearchEdits[1] || watched == FSearchEdits[2];
  if (!FSearching) {
    // Outside search mode the search button is the default: Enter on the name starts a search.
    if (watched == FDisplayEdit && IsPlainEnter(key) && !FReadOnly) {
      FSearchButton->click();
      return true;
    }
    return QWidget::eventFilter(watched, event);
  }
  // In search mode only the search fields and the list handle keys here.
  if (!searchEdit && watched != FList) return QWidget::eventFilter(watched, event);
  switch (key->key()) {
    case Qt::Key_F3:
    case Qt::Key_F4:
      // F3 creates and F4 edits. Without ShowNew both keys pass on unhandled.
      if (!FShowNew) break;
      key->key() == Qt::Key_F3 ? DoNew() : DoEdit();
      return true;
    case Qt::Key_Escape:
      Cancel();
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      Confirm();
      return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
      if (searchEdit) {
        // The arrows move through the list.
        FList->setFocus(Qt::OtherFocusReason);
        // A copy is sent to the list so that it moves its current row, and true keeps the edit
        // from acting on the original. Arrows pressed in the list itself fall through to its own
        // handling.
        QKeyEvent replay(key->type(), key->key(), key->modifiers(), key->text());
        QApplication::sendEvent(FList, &replay);
        return true;
      }
      break;
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

void TmoxSearchList::keyPressEvent(QKeyEvent* event) {
  // Keys that reach the control itself while it holds the focus between its modes.
  if (FSearching && event->key() == Qt::Key_Escape) {
    Cancel();
  } else if (FSearching && IsEnterKey(event)) {
    Confirm();
  } else if (!FSearching && !FReadOnly && IsPlainEnter(event)) {
    FSearchButton->click();
  } else {
    QWidget::keyPressEvent(event);
  }
}

void TmoxSearchList::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int w = width();
  const int h = height();
  // The third search field takes the remaining width: at width 300 it is 134 wide.
  FList->setGeometry(0, kListTop, w, h - kListHeightMargin);
  FSearchEdits[2]->setGeometry(kFieldLefts[2], kFieldTop, w - kFieldLefts[2], kFieldHeight);
  FDisplayEdit->setGeometry(0, kFieldTop, w, kFieldHeight);
  FSearchButton->setGeometry(0, kListTop, w, kButtonHeight);
  QPushButton* buttons[4] = {FOKButton, FNewButton, FEditButton, FCancelButton};
  for (int i = 0; i < 4; ++i) {
    // The buttons keep fixed lefts and widths; only their vertical place follows the height.
    buttons[i]->setGeometry(kButtonLefts[i], h - kButtonHeight, kButtonWidths[i], kButtonHeight);
  }
}

}  // namespace corvandel
