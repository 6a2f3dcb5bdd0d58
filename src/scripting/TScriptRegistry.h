#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "scripting/TScriptValue.h"

namespace corvandel {

class TScriptObject;

// A host procedure or function. It receives the arguments already converted to the registered
// parameter types (Object parameters as object references or nil) and returns the result
// (ignored for procedures). To fail, it throws EScriptError (or any std::exception).
using TScriptProcedure = std::function<TScriptValue(const std::vector<TScriptValue>& args)>;
using TScriptPropertyGetter = std::function<TScriptValue(TScriptObject& object)>;
using TScriptPropertySetter = std::function<void(TScriptObject& object, const TScriptValue& value)>;

// The program-wide table of host procedures and host properties. Registrations are made once at
// start-up (before scripts load) and stay for the life of the program; each TDCScripter takes
// the table as it stands when the engine is created, so a registration reaches every engine
// created afterwards. Registering a name again replaces the earlier entry for later engines.
//
//   TScriptRegistry::RegisterProcedure("SubString",
//       {TScriptType::String, TScriptType::Integer, TScriptType::Integer}, TScriptType::String,
//       [](const std::vector<TScriptValue>& a) { return TScriptValue::String(...); });
//   TScriptRegistry::RegisterProperty("TmoxComboBox", "ItemKey",
//       [](TScriptObject& o) { return TScriptValue::Integer(...); },
//       [](TScriptObject& o, const TScriptValue& v) { ...(v.AsInteger()); });
class TScriptRegistry {
 public:
  struct TProcedureEntry {
    std::string Name;
    std::vector<TScriptType> ParamTypes;
    TScriptType ResultType = TScriptType::None;  // None: a procedure
    TScriptProcedure Call;
  };
  struct TPropertyEntry {
    std::string ClassName;
    std::string Name;
    TScriptPropertyGetter Getter;  // null: the property cannot be read
    TScriptPropertySetter Setter;  // null: the property cannot be written
  };

  // Script names are matched without regard to case.
  static void RegisterProcedure(std::string name, std::vector<TScriptType> paramTypes, TScriptType resultType,
                                TScriptProcedure call);
  // The property applies to objects whose InheritsFrom(className) is true.
  static void RegisterProperty(std::string className, std::string propertyName, TScriptPropertyGetter getter,
                               TScriptPropertySetter setter);
  // The table as it stands now.
  static std::shared_ptr<const TScriptRegistry> Current();

  // Index of the procedure registered under `key` (lower case), or -1.
  int FindProcedure(const std::string& key) const;
  const TProcedureEntry& Procedure(int index) const { return Procedures[static_cast<size_t>(index)]; }
  // The property `key` (lower case) for the object's class: an entry for the exact class first,
  // otherwise the first one registered for a class the object inherits from; null if none.
  const TPropertyEntry* FindProperty(const TScriptObject& object, const std::string& key) const;

 private:
  std::vector<TProcedureEntry> Procedures;
  std::unordered_map<std::string, int> ProcedureIndex;
  std::vector<TPropertyEntry> Properties;
};

}  // namespace corvandel
