/*
 * Wraps host routines as script-engine procedures. Each Register function moves its routine into a
 * lambda and stores it in the program-wide registry, with the procedure's name and its declared
 * parameter and result types. At a call, the lambda reads the arguments by position in that
 * declared order, converts them and wraps the result as a TScriptValue.
 */
#include "console/Moxscripter.h"

#include <utility>
#include <vector>

namespace corvandel {

using TArgs = std::vector<TScriptValue>;

void RegisterItemKey(const std::string& className, TScriptPropertyGetter getter,
                     TScriptPropertySetter setter) {
  TScriptRegistry::RegisterProperty(className, "ItemKey", std::move(getter), std::move(setter));
}

void RegisterGetComboBoxID(TGetComboBoxID routine) {
  TScriptRegistry::RegisterProcedure("GetComboBoxID", {TScriptType::Object}, TScriptType::Integer,
                                     [routine = std::move(routine)](const TArgs& args) {
                                       // args[0] is the object parameter; AsObject gives the
                                       // referenced object, or null for nil, and that pointer is
                                       // passed on to the routine as is.
                                       return TScriptValue::Integer(routine(args[0].AsObject()));
                                     });
}

void RegisterSetComboBoxID(TSetComboBoxID routine) {
  TScriptRegistry::RegisterProcedure("SetComboBoxID", {TScriptType::Object, TScriptType::Integer},
                                     TScriptType::None, [routine = std::move(routine)](const TArgs& args) {
                                       routine(args[0].AsObject(), args[1].AsInteger());
                                       // A procedure with result type None still returns a value:
                                       // an empty TScriptValue.
                                       return TScriptValue();
                                     });
}

void RegisterFillComboBox(TFillComboBox routine) {
  TScriptRegistry::RegisterProcedure("FillComboBox", {TScriptType::Object, TScriptType::String},
                                     TScriptType::None, [routine = std::move(routine)](const TArgs& args) {
                                       routine(args[0].AsObject(), args[1].AsString());
                                       return TScriptValue();
                                     });
}

void RegisterExecSQL(TExecSQL routine) {
  TScriptRegistry::RegisterProcedure(
      "ExecSQL", {TScriptType::String}, TScriptType::Variant,
      [routine = std::move(routine)](const TArgs& args) { return routine(args[0].AsString()); });
}

void RegisterMessageYesNo(TMessageYesNo routine) {
  TScriptRegistry::RegisterProcedure("MessageYesNo", {TScriptType::String}, TScriptType::Boolean,
                                     [routine = std::move(routine)](const TArgs& args) {
                                       return TScriptValue::Boolean(routine(args[0].AsString()));
                                     });
}

void RegisterSubString(TSubString routine) {
  TScriptRegistry::RegisterProcedure(
      "SubString", {TScriptType::String, TScriptType::Integer, TScriptType::Integer}, TScriptType::String,
      [routine = std::move(routine)](const TArgs& args) {
        // The string is read with AsText as a u32string so that x and y count characters, and the
        // result goes back through TScriptValue::Text.
        return TScriptValue::Text(routine(args[0].AsText(), args[1].AsInteger(), args[2].AsInteger()));
      });
}

}  // namespace corvandel
