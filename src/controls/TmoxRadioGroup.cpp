/*
 * A group box that rebuilds its radio buttons whenever the captions or the column count change,
 * with each button's id equal to its index. It maps the checked index to and from a parallel list
 * of values. FValue caches the last value given or read, so SetValue with that same text does
 * nothing, even if the user has since checked another button.
 */
#include "controls/TmoxRadioGroup.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>

namespace corvandel {

TmoxRadioGroup::TmoxRadioGroup(QWidget* parent)
    : QGroupBox(parent), FButtons(new QButtonGroup(this)), FLayout(new QGridLayout(this)) {}

void TmoxRadioGroup::SetItems(const QStringList& items) {
  FItems = items;
  Rebuild();
}

void TmoxRadioGroup::SetColumns(int columns) {
  FColumns = columns < 1 ? 1 : columns;
  Rebuild();
}

void TmoxRadioGroup::Rebuild() {
  // The checked index is kept before the buttons are destroyed.
  const int checked = GetItemIndex();
  for (QAbstractButton* button : FButtons->buttons()) {
    FButtons->removeButton(button);
    // Deleting a button also takes it out of the grid layout.
    delete button;
  }
  // Buttons run down the columns, as many rows as the items need.
  const int count = static_cast<int>(FItems.size());
  // Example: 5 items in 2 columns give 3 rows, and item 3 goes to row 0, column 1.
  const int rows = (count + FColumns - 1) / FColumns;
  for (int i = 0; i < count; ++i) {
    auto* button = new QRadioButton(FItems[i], this);
    FButtons->addButton(button, i);
    FLayout->addWidget(button, rows ? i % rows : 0, rows ? i / rows : 0);
  }
  // The earlier choice is restored when it still exists. A choice of -1 or one past the new count
  // unchecks every button.
  SetItemIndex(checked < count ? checked : -1);
}

QRadioButton* TmoxRadioGroup::Button(int index) const {
  return qobject_cast<QRadioButton*>(FButtons->button(index));
}

void TmoxRadioGroup::SetItemIndex(int index) {
  if (QAbstractButton* button = FButtons->button(index)) {
    button->setChecked(true);
    return;
  }
  // An exclusive group cannot uncheck its last button directly.
  FButtons->setExclusive(false);
  for (QAbstractButton* button : FButtons->buttons())
    button->setChecked(false);
  FButtons->setExclusive(true);
}

int TmoxRadioGroup::GetItemIndex() const {
  return FButtons->checkedId();
}

void TmoxRadioGroup::SetValue(const QString& value) {
  if (value == FValue) return;
  FValue = value;
  // Everything is unchecked first, so a value not in the list leaves nothing checked.
  SetItemIndex(-1);
  const qsizetype index = FValues.indexOf(value);
  // The first matching value is used. A value whose index has no caption, and so no button, is
  // ignored.
  if (index >= 0 && index < FItems.size()) SetItemIndex(static_cast<int>(index));
}

QString TmoxRadioGroup::GetValue() {
  const int index = GetItemIndex();
  // A checked button with no value at its index gives an empty text.
  FValue = index >= 0 ? FValues.value(index) : QString();
  return FValue;
}

}  // namespace corvandel
