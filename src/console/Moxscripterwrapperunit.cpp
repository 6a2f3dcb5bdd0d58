/*
 * Supplies the host routines behind the script function library and registers them all at once.
 * The combo-box routines pass their object through ComboBoxOf, which throws an EScriptError naming
 * the routine for nil or for an object that is not a TmoxComboBox. The ItemKey property instead
 * dispatches on TmoxComboBox or TmoxSearchList and ignores other objects. ExecSQL runs its text on
 * the database "INTERN" and converts the first field by its kind.
 */
#include "console/Moxscripterwrapperunit.h"

#include "console/Moxscripter.h"
#include "controls/TmoxComboBox.h"
#include "controls/TmoxSearchList.h"
#include "db/TQuery.h"
#include "platform/TMessageSeam.h"
#include "scripting/EScriptError.h"
#include "scripting/TScriptObject.h"

namespace corvandel {
namespace {

const std::string kUnknownFieldKind = "Fehler: Query, unbekannter Feldtyp";

// The object of a combo-box routine, which must be a lookup combo box.
TmoxComboBox& ComboBoxOf(TScriptObject* object, const char* routine) {
  if (!object) throw EScriptError(std::string(routine) + ": kein Objekt übergeben (nil)");
  // dynamic_cast gives null for any other script object class, which leads to the second error.
  auto* combo = dynamic_cast<TmoxComboBox*>(object);
  if (!combo) {
    throw EScriptError(std::string(routine) + ": " + object->ScriptClassName() + " ist keine TmoxComboBox");
  }
  return *combo;
}

}  // namespace

void RegisterScriptFunctions() {
  RegisterItemKey("TmoxComboBox", GetItemKey, SetItemKey);
  RegisterItemKey("TmoxSearchList", GetItemKey, SetItemKey);
  RegisterGetComboBoxID(GetComboBoxID);
  RegisterSetComboBoxID(SetComboBoxID);
  RegisterFillComboBox(FillComboBox);
  RegisterExecSQL(ExecSQL);
  RegisterMessageYesNo(MessageYesNo);
  RegisterSubString(SubString);
}

std::int32_t GetComboBoxID(TScriptObject* comboBox) {
  return ComboBoxOf(comboBox, "GetComboBoxID").GetItemKey();
}

void SetComboBoxID(TScriptObject* comboBox, std::int32_t itemKey) {
  ComboBoxOf(comboBox, "SetComboBoxID").SetItemKey(itemKey);
}

void FillComboBox(TScriptObject* comboBox, const std::string& sql) {
  TmoxComboBox& combo = ComboBoxOf(comboBox, "FillComboBox");
  // The list and the edit text are emptied before the new SQL is filled in, so no old item or
  // typed text remains beside the new rows.
  combo.clear();
  combo.setEditText(QString());
  combo.SetListSQL(QString::fromStdString(sql));
  combo.FillList();
}

TScriptValue ExecSQL(const std::string& sql) {
  TQuery query;
  query.SetDatabaseName("INTERN");
  query.SetSQL(sql);
  query.Open();
  // An empty result gives the empty value; past this point only the first column of the first row
  // is read.
  if (query.Eof()) return TScriptValue();
  const TField& field = query.Fields(0);
  switch (field.DataType()) {
    case ftString:
      return field.IsNull() ? TScriptValue() : TScriptValue::String(field.AsString());
    case ftInteger:
    case ftAutoInc:
      return field.IsNull() ? TScriptValue() : TScriptValue::Integer(field.AsInteger());
    case ftBoolean:
      return field.IsNull() ? TScriptValue() : TScriptValue::Boolean(field.AsBoolean());
    case ftFloat:
      return field.IsNull() ? TScriptValue() : TScriptValue::Float(field.AsFloat());
    case ftDate:
    case ftDateTime:
      return field.IsNull() ? TScriptValue() : TScriptValue::DateTime(field.AsDateTime());
    // A non-null field of unknown kind falls through to the error, as does every kind not listed
    // above.
    case ftUnknown:
      // An expression without a declared type that gives null has no kind: no value.
      if (field.IsNull()) return TScriptValue();
      break;
    default:
      break;
  }
  throw EScriptError(kUnknownFieldKind);
}

bool MessageYesNo(const std::string& text) {
  return Messages().MessageYesNo(text);
}

std::u32string SubString(const std::u32string& s, std::int32_t x, std::int32_t y) {
  // Positions count from 1 and substr clips y. For "ABCDE", x = 2, y = 3 gives "BCD" and x = 5, y
  // = 10 gives "E"; x = 0 or x = 6 gives an empty string.
  if (x < 1 || static_cast<std::size_t>(x) > s.size() || y < 0) return {};
  return s.substr(static_cast<std::size_t>(x) - 1, static_cast<std::size_t>(y));
}

TScriptValue GetItemKey(TScriptObject& object) {
  if (auto* combo = dynamic_cast<TmoxComboBox*>(&object)) return TScriptValue::Integer(combo->GetItemKey());
  if (auto* list = dynamic_cast<TmoxSearchList*>(&object)) return TScriptValue::Integer(list->GetItemKey());
  return TScriptValue();
}

void SetItemKey(TScriptObject& object, const TScriptValue& value) {
  // The value is converted before the class is checked, so for an object of neither class the key
  // is read and then dropped.
  const std::int32_t key = value.AsInteger();
  if (auto* combo = dynamic_cast<TmoxComboBox*>(&object)) {
    combo->SetItemKey(key);
  } else if (auto* list = dynamic_cast<TmoxSearchList*>(&object)) {
    list->SetItemKey(key);
  }
}

}  // namespace corvandel
