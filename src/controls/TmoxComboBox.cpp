/*
 * An editable drop-down lookup list filled from a list query, each entry carrying its record's
 * integer key as item data, with the chosen key kept in FItemKey. Every change of index or text
 * runs ProcessItem, so FItemKey follows the box; an edited text that is not exactly an entry's
 * text counts as no choice. When the focus leaves the window's control, DoExit matches the typed
 * beginning to the first entry, validates and reports a change since DoEnter. F3 and F4 hand a key
 * to the owner's new and edit handlers, then refill the list and select the returned key.
 */
#include "controls/TmoxComboBox.h"

#include "controls/moxDialogKeys.h"
#include "controls/moxLook.h"
#include "controls/moxLookup.h"
#include "platform/TMessageSeam.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>

#include <exception>

namespace corvandel {
namespace {

// Focus lost to the drop-down popup or to another window does not count as leaving or entering the
// control.
bool FocusStaysInWindow(Qt::FocusReason reason) {
  return reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
}

}  // namespace

TmoxComboBox::TmoxComboBox(QWidget* parent) : QComboBox(parent) {
  setEditable(true);
  // Typed text is never added as a new entry.
  setInsertPolicy(QComboBox::NoInsert);
  // The typed beginning is matched when the focus leaves, not completed while typing.
  setCompleter(nullptr);
  setCurrentIndex(-1);
  connect(this, &QComboBox::currentIndexChanged, this, [this] { ProcessItem(); });
  connect(this, &QComboBox::editTextChanged, this, [this] { ProcessItem(); });
}

bool TmoxComboBox::InheritsFrom(std::string_view className) const {
  return TScriptObject::InheritsFrom(className) || SameScriptName(className, "TComboBox") ||
         SameScriptName(className, "TCustomComboBox");
}

// ClearList runs first, so an empty query leaves an empty list and a query that throws leaves it
// cleared.
void TmoxComboBox::FillList() {
  ClearList();
  if (FListSQL.isEmpty()) return;
  const std::vector<TLookupRow> rows = ReadLookupRows(FListSQL);
  for (const TLookupRow& row : rows)
    addItem(row.Name, row.Key);
  // A filled list starts at "<keine Auswahl>" or at no entry, never at the first record.
  if (!FShowNoSelection) setCurrentIndex(-1);
}

void TmoxComboBox::FillListReported() {
  try {
    FillList();
  } catch (const std::exception& error) {
    Messages().ShowError(error.what());
  }
}

// FIsValid stays false until the next DoValidate; FItemKey is set last because clear() and
// setCurrentIndex run ProcessItem through the signals.
void TmoxComboBox::ClearList() {
  FIsValid = false;
  FErrorText.clear();
  clear();
  if (FShowNoSelection) addItem(kNoSelectionText, 0);
  setCurrentIndex(count() > 0 ? 0 : -1);
  FItemKey = -1;
}

int TmoxComboBox::GetItemIndex() const {
  const int index = currentIndex();
  // Example: entry 2 is "Berlin" but the edit shows "Ber"; the result is -1.
  if (index >= 0 && isEditable() && currentText() != itemText(index)) return -1;
  return index;
}

bool TmoxComboBox::NothingChosen() const {
  const int index = GetItemIndex();
  // Index 0 is the "<keine Auswahl>" entry only when ShowNoSelection is on.
  return index == -1 || (index == 0 && FShowNoSelection);
}

void TmoxComboBox::ProcessItem() {
  FItemKey = NothingChosen() ? -1 : itemData(GetItemIndex()).toInt();
}

std::int32_t TmoxComboBox::GetItemKey() {
  ProcessItem();
  return FItemKey;
}

// With no matching entry the index becomes -1 and ProcessItem turns FItemKey back to -1; key 0
// with ShowNoSelection matches the no-selection entry and gives -1 too.
void TmoxComboBox::SetItemKey(std::int32_t key) {
  FItemKey = key;
  int found = -1;
  for (int i = 0; i < count() && found < 0; ++i) {
    if (itemData(i).toInt() == key) found = i;
  }
  setCurrentIndex(found);
  ProcessItem();
}

void TmoxComboBox::SelectItem(int index) {
  if (index == GetItemIndex()) return;
  setCurrentIndex(index);
  ProcessItem();
}

void TmoxComboBox::DoNew() {
  if (!FOnNew) return;
  std::int32_t id = -1;
  // The handler may set id; -1 stays when it creates nothing. A positive id refills the list,
  // which resets the choice, so the key is selected after the refill.
  FOnNew(this, FNewForm, id, true, QString());
  if (id > 0) FillListReported();
  SetItemKey(id);
  update();
}

void TmoxComboBox::DoEdit() {
  std::int32_t key = GetItemKey();
  // Nothing is chosen, so there is no record to edit.
  if (key < 0) return;
  if (!FOnEdit) return;
  FOnEdit(this, FNewForm, key, false, QString());
  if (key > 0) FillListReported();
  SetItemKey(key);
  update();
}

bool TmoxComboBox::DoValidate(bool show) {
  FIsValid = true;
  if (NothingChosen() && FMandatory) {
    FIsValid = false;
    FErrorText = kNoValidSelection;
  } else {
    FErrorText.clear();
  }
  // The owner's check runs only after the built-in check passed, and may turn the result invalid
  // with its own text.
  if (FIsValid && FOnValidate) FOnValidate(this, FIsValid, FErrorText);
  if (show) PaintValidity(this, FIsValid);
  return FIsValid;
}

void TmoxComboBox::SetMandatory(bool mandatory) {
  FMandatory = mandatory;
  if (mandatory) FShowNoSelection = false;
}

void TmoxComboBox::SetShowNoSelection(bool show) {
  FShowNoSelection = show;
  if (show) FMandatory = false;
}

int TmoxComboBox::GetListCount() const {
  return count() - (FShowNoSelection && count() > 0 ? 1 : 0);
}

void TmoxComboBox::Reset() {
  setCurrentIndex(-1);
  FOldText.clear();
  setEditText(QString());
  PaintValidity(this, true);
}

void TmoxComboBox::DoEnter() {
  FOldText = currentText();
  if (FDropDownOnEnter) showPopup();
}

// Case-insensitive prefix match in the current locale: "ber" picks the first entry starting with
// "Ber", and the edit then shows that entry's full text. Without a match the text stays and
// ItemKey is -1.
void TmoxComboBox::DoExit() {
  const QString typed = currentText();
  if (!typed.isEmpty()) {
    const QLocale locale;
    const QString wanted = locale.toLower(typed);
    for (int i = 0; i < count(); ++i) {
      if (locale.toLower(itemText(i).left(typed.size())) == wanted) {
        setCurrentIndex(i);
        break;
      }
    }
    ProcessItem();
  }
  DoValidate(false);
  // Compared with the text DoEnter stored, after any match replaced the typed text.
  if (FOnExitChange && currentText() != FOldText) FOnExitChange(this);
}

void TmoxComboBox::focusInEvent(QFocusEvent* event) {
  // Returning from the popup or a window switch while visiting keeps the text stored at the real
  // entry.
  if (!FVisiting || !FocusStaysInWindow(event->reason())) DoEnter();
  FVisiting = true;
  QComboBox::focusInEvent(event);
}

void TmoxComboBox::focusOutEvent(QFocusEvent* event) {
  if (!FocusStaysInWindow(event->reason())) {
    FVisiting = false;
    DoExit();
  }
  QComboBox::focusOutEvent(event);
}

void TmoxComboBox::keyPressEvent(QKeyEvent* event) {
  // A plain Enter is left to the dialog when it has a default button.
  if (IsPlainEnter(event) && DialogDefaultButton(this)) {
    event->ignore();
    return;
  }
  if ((IsEnterKey(event) || IsTabKey(event)) && parentWidget()) {
    // Enter and Tab both move the focus; IsBackwards picks the direction.
    focusNextPrevChild(!IsBackwards(event));
    event->accept();
    return;
  }
  // F3 and F4 ask for a new or edited record; F4 then does not also open the list.
  if (FShowNew && event->modifiers() == Qt::NoModifier &&
      (event->key() == Qt::Key_F3 || event->key() == Qt::Key_F4)) {
    event->key() == Qt::Key_F3 ? DoNew() : DoEdit();
    event->accept();
    return;
  }
  QComboBox::keyPressEvent(event);
}

}  // namespace corvandel
