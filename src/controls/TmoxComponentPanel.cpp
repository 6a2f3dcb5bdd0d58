/*
 * Moves values between the panel's child controls and either a dataset or an object list, taking
 * each control's field from its object name: the text before a kind word, so "PreisEdit" gives
 * "Preis". ControlIO chooses the path: with a dataset, FillFromDataSet fills the panel's own
 * labels and option labels from the current record; otherwise TransferChildren walks the child
 * tree, loading from or storing into the list. A field shared by several objects tints its control
 * green when the values agree and red when they differ. A display-only panel refuses storing and
 * makes its edits read-only.
 */
#include "controls/TmoxComponentPanel.h"

#include "controls/EConvertError.h"
#include "controls/TmoxComboBox.h"
#include "controls/TmoxDateTimePicker.h"
#include "controls/TmoxEdit.h"
#include "controls/TmoxLabel.h"
#include "controls/TmoxObjectList.h"
#include "controls/TmoxOptionLabel.h"
#include "controls/TmoxRadioGroup.h"
#include "controls/TmoxSearchList.h"
#include "controls/moxConvert.h"
#include "controls/moxLook.h"
#include "db/TQuery.h"

#include <QCheckBox>
#include <QDateTime>
#include <QTextEdit>

namespace corvandel {
namespace {

const QString kEditWord = QStringLiteral("Edit");
const QString kComboBoxWord = QStringLiteral("ComboBox");
const QString kLabelWord = QStringLiteral("Label");
const QString kOptionLabelWord = QStringLiteral("OptionLabel");
const QString kRadioGroupWord = QStringLiteral("RadioGroup");
const QString kCheckBoxWord = QStringLiteral("CheckBox");
const QString kDateTimePickerWord = QStringLiteral("DateTimePicker");
const QString kRichTextWord = QStringLiteral("RichText");

// Invalid, null and empty text count as empty; 0 and false do not.
bool IsEmptyValue(const QVariant& value) {
  return !value.isValid() || value.isNull() ||
         (value.typeId() == QMetaType::QString && value.toString().isEmpty());
}

// Paints a control whose field several objects share.
void PaintShared(QWidget* control, const MVV& value) {
  // A field of a single object leaves the control's colour unchanged.
  if (!value.Multi) return;
  SetBackColor(control, value.Differ ? TmoxComponentPanel::kSharedDifferentColor
                                     : TmoxComponentPanel::kSharedSameColor);
  control->setAutoFillBackground(true);
}

double ReadFloat(const QString& text) {
  const auto value = TextToFloat(text);
  // A text TextToFloat rejects throws EConvertError with the German message.
  if (!value) throw EConvertError("'" + text.toStdString() + "' ist kein gültiger Gleitkommawert");
  return *value;
}

QVariant FieldValue(const TField& field) {
  // A null field gives an invalid QVariant, which the controls treat as empty.
  if (field.IsNull()) return {};
  switch (field.DataType()) {
    case ftString:
      return QString::fromStdString(field.AsString());
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint:
      // Every integer type is widened to qlonglong.
      return QVariant::fromValue<qlonglong>(field.AsLargeInt());
    case ftBoolean:
      return field.AsBoolean();
    case ftFloat:
    case ftCurrency:
    case ftBCD:
      return field.AsFloat();
    case ftDate:
    case ftTime:
    case ftDateTime:
      return field.AsDateTime();
    case ftBlob: {
      const TDbValue::TBytes bytes = field.AsBlob();
      return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    }
    case ftUnknown:
      break;
  }
  // ftUnknown and any type not listed fall back to the field's text.
  return QString::fromStdString(field.AsString());
}

QString LabelFieldName(const TmoxLabel* label) {
  // The label's own Fieldname wins; only without it is the field taken from the object name.
  return label->GetFieldname().isEmpty()
             ? TmoxComponentPanel::ExtractFieldName(label->objectName(), kLabelWord)
             : label->GetFieldname();
}

// The text an edit shows for a field value.
QString EditText(moxDataType type, const QVariant& value) {
  // Empty values, including differing shared ones, give an empty text.
  if (IsEmptyValue(value)) return QString();
  switch (type) {
    case moxPercent:
      // Stored fractions are shown as percent: 0.125 shows "12.50"; a discount of 0.85 shows
      // "15.00".
      return FormatFloat(QStringLiteral("0.00"), value.toDouble() * 100);
    case moxDiscount:
      return FormatFloat(QStringLiteral("0.00"), (1 - value.toDouble()) * 100);
    case moxFloat:
      return FormatFloat(QStringLiteral("0.00##"), value.toDouble());
    default:
      return value.toString();
  }
}

// The value an edit stores; an empty text stays empty so that differing values are kept.
QVariant EditValue(moxDataType type, const QString& text) {
  if (text.isEmpty()) return QString();
  switch (type) {
    case moxPercent:
      // The reverse of EditText: "12.5" stores 0.125, a discount of "15" stores 0.85. An
      // EConvertError leaves TransferChildren, so later controls are not stored.
      return ReadFloat(text) / 100;
    case moxDiscount:
      return 1 - ReadFloat(text) / 100;
    default:
      return text;
  }
}

}  // namespace

// Light green for shared equal values, light red for shared differing ones.
const QColor TmoxComponentPanel::kSharedSameColor{240, 255, 240};
const QColor TmoxComponentPanel::kSharedDifferentColor{255, 240, 240};

TmoxComponentPanel::TmoxComponentPanel(QWidget* parent)
    : QFrame(parent), FObjectList(std::make_unique<TmoxObjectList>()) {
  setFrameStyle(QFrame::Panel | QFrame::Sunken);
  setAutoFillBackground(true);
}

TmoxComponentPanel::~TmoxComponentPanel() {
  // The data objects belong to the owner.
  if (FObjectList) FObjectList->Clear();
}

void TmoxComponentPanel::SetObjectList(std::unique_ptr<TmoxObjectList> list) {
  // Passing null makes ControlIO return false from then on.
  FObjectList = std::move(list);
}

void TmoxComponentPanel::SetDisplayOnly(bool displayOnly) {
  if (displayOnly == FDisplayOnly) return;
  FDisplayOnly = displayOnly;
  // Display-only panels are white with a two-pixel frame; editable ones take the button colour and
  // a one-pixel frame.
  SetBackColor(this, displayOnly ? QColor(Qt::white) : ButtonFaceColor());
  setFrameStyle(QFrame::Panel | QFrame::Sunken);
  setLineWidth(displayOnly ? 2 : 1);
}

QString TmoxComponentPanel::ExtractFieldName(const QString& name, const QString& kindWord) {
  const qsizetype at = name.indexOf(kindWord);
  // Cuts at the first occurrence: "PreisEdit" with "Edit" gives "Preis"; a name without the word,
  // or starting with it, gives an empty field name.
  return at < 0 ? QString() : name.left(at);
}

void TmoxComponentPanel::FillFromDataSet() {
  const bool open = FDataSet->GetActive();
  // Only the panel's direct children are read, not those inside nested panels.
  for (QObject* child : children()) {
    if (auto* label = qobject_cast<TmoxLabel*>(child)) {
      QVariant value;
      // A closed dataset or one at its end clears the labels; option labels are disabled while the
      // dataset is closed.
      if (open && !FDataSet->Eof())
        value = FieldValue(FDataSet->FieldByName(LabelFieldName(label).toStdString()));
      label->SetVariantValue(value);
    } else if (auto* option = qobject_cast<TmoxOptionLabel*>(child)) {
      option->setEnabled(open);
      if (open) {
        const QString field = ExtractFieldName(option->objectName(), kOptionLabelWord);
        option->SetItemKey(FDataSet->FieldByName(field.toStdString()).AsInteger());
      }
    }
  }
}

bool TmoxComponentPanel::ControlIO(QWidget* control, int mode) {
  if (!FObjectList) return false;
  if (mode == ioLoad) {
    // FOnUpdate runs before anything is read, so the owner can prepare the list or dataset first.
    if (FOnUpdate) FOnUpdate(this);
  } else if ((mode == ioStore || mode == ioReadOnly) && FDisplayOnly) {
    // A display-only panel refuses storing and read-only mode with false.
    return false;
  }
  if (FDataSet) {
    // The dataset path ignores the mode and the control passed in.
    FillFromDataSet();
    return true;
  }
  TransferChildren(control, mode);
  return true;
}

void TmoxComponentPanel::TransferChildren(QWidget* control, int mode) {
  TmoxObjectList& list = *FObjectList;
  const bool load = mode == ioLoad;
  const bool store = mode == ioStore;
  for (QObject* child : control->children()) {
    auto* widget = qobject_cast<QWidget*>(child);
    if (!widget) continue;
    const QString name = widget->objectName();
    if (auto* edit = qobject_cast<TmoxEdit*>(widget)) {
      // Every mode sets read-only from the display-only flag, which undoes an earlier lock on a
      // multi-value edit.
      edit->SetReadOnly(FDisplayOnly);
      const QString field = ExtractFieldName(name, kEditWord);
      if (load) {
        const MVV value = list.GetFieldValue(field);
        if (value.Multi) {
          // An edit not allowed several objects' values is locked read-only instead of tinted.
          if (edit->GetAllowMulti()) {
            PaintShared(edit, value);
          } else {
            edit->SetReadOnly(true);
          }
        }
        edit->setText(EditText(edit->GetDataType(), value.Value));
      } else if (store) {
        list.SetFieldValue(field, EditValue(edit->GetDataType(), edit->text()));
      }
    } else if (auto* combo = qobject_cast<TmoxComboBox*>(widget)) {
      const QString field = ExtractFieldName(name, kComboBoxWord);
      // A combo whose name lacks "ComboBox" is skipped; the other kinds go on with an empty field
      // name.
      if (field.isEmpty()) continue;
      if (load) combo->SetItemKey(list.GetFieldValue(field).Value.toInt());
      if (store) list.SetFieldValue(field, combo->GetItemKey());
    } else if (auto* label = qobject_cast<TmoxLabel*>(widget)) {
      if (!load) continue;
      const MVV value = list.GetFieldValue(LabelFieldName(label));
      PaintShared(label, value);
      label->SetVariantValue(value.Value);
    } else if (auto* option = qobject_cast<TmoxOptionLabel*>(widget)) {
      if (!load) continue;
      const MVV value = list.GetFieldValue(ExtractFieldName(name, kOptionLabelWord));
      PaintShared(option, value);
      option->SetItemKey(value.Value.toInt());
    } else if (auto* radio = qobject_cast<TmoxRadioGroup*>(widget)) {
      const QString field = ExtractFieldName(name, kRadioGroupWord);
      if (load) {
        const MVV value = list.GetFieldValue(field);
        PaintShared(radio, value);
        radio->SetValue(value.Value.toString());
      } else if (store) {
        list.SetFieldValue(field, radio->GetValue());
      }
    } else if (auto* check = qobject_cast<QCheckBox*>(widget)) {
      const QString field = ExtractFieldName(name, kCheckBoxWord);
      if (load) {
        const MVV value = list.GetFieldValue(field);
        PaintShared(check, value);
        check->setChecked(value.Value.toBool());
      } else if (store) {
        list.SetFieldValue(field, check->isChecked());
      }
    } else if (auto* picker = qobject_cast<TmoxDateTimePicker*>(widget)) {
      const QString field = ExtractFieldName(name, kDateTimePickerWord);
      if (load) {
        const MVV value = list.GetFieldValue(field);
        PaintShared(picker, value);
        double moment = 0;
        if (!IsEmptyValue(value.Value)) {
          // A QDateTime is converted to the picker's number; any other value is read as a number.
          // 0 means no date.
          moment = value.Value.typeId() == QMetaType::QDateTime ? ToDateTimeValue(value.Value.toDateTime())
                                                                : value.Value.toDouble();
        }
        picker->SetDateTime(moment);
      } else if (store) {
        const double moment = picker->GetDateTime();
        // A picker at 0 stores an empty text instead of a date.
        list.SetFieldValue(field, moment != 0 ? QVariant(moment) : QVariant(QString()));
      }
    } else if (auto* rich = qobject_cast<QTextEdit*>(widget)) {
      const QString field = ExtractFieldName(name, kRichTextWord);
      // Rich text is loaded and stored as HTML.
      if (load) rich->setHtml(list.GetFieldValue(field).Value.toString());
      if (store) list.SetFieldValue(field, rich->toHtml());
    } else if (!qobject_cast<TmoxSearchList*>(widget)) {
      // Panels and group boxes are searched through; a search list's own parts are not bound.
      TransferChildren(widget, mode);
    }
  }
}

}  // namespace corvandel
