#pragma once

#include "scripting/TScriptRegistry.h"
#include "scripting/TScriptValue.h"

#include <cstdint>
#include <functional>
#include <string>

namespace corvandel {

class TScriptObject;

// The declared types of the host routines of the script function library, as scripts see them.
// An object parameter arrives as the referenced object (null for nil).

// GetComboBoxID(ComboBox: TComboBox): Integer
using TGetComboBoxID = std::function<std::int32_t(TScriptObject* comboBox)>;
// SetComboBoxID(ComboBox: TComboBox; ItemKey: Integer)
using TSetComboBoxID = std::function<void(TScriptObject* comboBox, std::int32_t itemKey)>;
// FillComboBox(ComboBox: TComboBox; SQL: String)
using TFillComboBox = std::function<void(TScriptObject* comboBox, const std::string& sql)>;
// ExecSQL(SQL: String): OleVariant
using TExecSQL = std::function<TScriptValue(const std::string& sql)>;
// MessageYesNo(SQL: String): Boolean -- the parameter is the question text
using TMessageYesNo = std::function<bool(const std::string& sql)>;
// SubString(S: String; x: Integer; y: Integer): String -- counted in characters
using TSubString = std::function<std::u32string(const std::u32string& s, std::int32_t x, std::int32_t y)>;

// The registration procedures: each hands one host routine, with its parameter types and its
// result type, to the program-wide table of the script engine.

// The integer property "ItemKey" of the given class, read and written through the getter and
// the setter.
void RegisterItemKey(const std::string& className, TScriptPropertyGetter getter,
                     TScriptPropertySetter setter);
void RegisterGetComboBoxID(TGetComboBoxID routine);
void RegisterSetComboBoxID(TSetComboBoxID routine);
void RegisterFillComboBox(TFillComboBox routine);
void RegisterExecSQL(TExecSQL routine);
void RegisterMessageYesNo(TMessageYesNo routine);
void RegisterSubString(TSubString routine);

}  // namespace corvandel
