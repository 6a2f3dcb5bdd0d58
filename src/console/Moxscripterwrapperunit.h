#pragma once

#include "scripting/TScriptValue.h"

#include <cstdint>
#include <string>

namespace corvandel {

class TScriptObject;

// Registers the script function library with the script engine, once, before any script is
// loaded: "ItemKey" for TmoxComboBox and TmoxSearchList, then "GetComboBoxID", "SetComboBoxID",
// "FillComboBox", "ExecSQL", "MessageYesNo" and "SubString". Every engine created afterwards
// offers them.
void RegisterScriptFunctions();

// The host routines themselves. Failures are thrown to the calling script: EScriptError for a
// wrong object or an unsupported field kind, EDatabaseError from the database as it comes.

// The combo box's key; the object must be a TmoxComboBox.
std::int32_t GetComboBoxID(TScriptObject* comboBox);
void SetComboBoxID(TScriptObject* comboBox, std::int32_t itemKey);
// Empties the combo box, then fills it from the SQL text on "INTERN".
void FillComboBox(TScriptObject* comboBox, const std::string& sql);
// The first column of the first row of the SQL text's result on "INTERN": a text, an integer,
// a boolean, a double or a date; an empty value for an empty result or a null. Any other field
// kind raises "Fehler: Query, unbekannter Feldtyp".
TScriptValue ExecSQL(const std::string& sql);
// The application's yes/no box; true exactly when Yes was chosen.
bool MessageYesNo(const std::string& text);
// At most y characters of s from position x (from 1); empty when x < 1, x > the length or y < 0.
std::u32string SubString(const std::u32string& s, std::int32_t x, std::int32_t y);

// The property "ItemKey": the key of a TmoxComboBox or a TmoxSearchList, empty for other objects.
TScriptValue GetItemKey(TScriptObject& object);
void SetItemKey(TScriptObject& object, const TScriptValue& value);

}  // namespace corvandel
