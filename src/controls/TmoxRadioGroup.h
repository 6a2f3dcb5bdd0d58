#pragma once

#include <QGroupBox>
#include <QStringList>

class QButtonGroup;
class QGridLayout;
class QRadioButton;

namespace corvandel {

// A radio group whose buttons each carry a stored value, so that the group reads and writes a
// text value instead of an index.
class TmoxRadioGroup : public QGroupBox {
  Q_OBJECT

 public:
  explicit TmoxRadioGroup(QWidget* parent = nullptr);

  // The captions of the radio buttons, one button per line.
  void SetItems(const QStringList& items);
  QStringList GetItems() const { return FItems; }
  // The value of each button, by index.
  void SetValues(const QStringList& values) { FValues = values; }
  QStringList GetValues() const { return FValues; }
  void SetColumns(int columns);
  int GetColumns() const { return FColumns; }
  // The checked button, -1 for none.
  void SetItemIndex(int index);
  int GetItemIndex() const;

  // Selects the first button whose value is the text; nothing when the text is the one last
  // given or read.
  void SetValue(const QString& value);
  // The checked button's value, empty when none is checked; it also becomes the cached value.
  QString GetValue();

  QRadioButton* Button(int index) const;

 private:
  void Rebuild();

  QStringList FItems;
  QStringList FValues;
  QString FValue;
  int FColumns = 1;
  QButtonGroup* FButtons;
  QGridLayout* FLayout;
};

}  // namespace corvandel
