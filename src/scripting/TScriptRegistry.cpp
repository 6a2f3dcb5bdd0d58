/*
 * Keeps one program-wide table of host procedures and properties behind a shared pointer that is
 * replaced copy-on-write. Each Register call takes the mutex, copies the installed table, changes
 * the copy and installs it, so a table already handed out by Current never changes under its
 * holder. Lookups then run on that snapshot without the lock.
 */
#include "scripting/TScriptRegistry.h"

#include <mutex>
#include <utility>

#include "scripting/ScriptConvert.h"
#include "scripting/TScriptObject.h"

namespace corvandel {
namespace {

std::mutex& RegistryMutex() {
  static std::mutex mutex;
  return mutex;
}

std::shared_ptr<const TScriptRegistry>& Installed() {
  static std::shared_ptr<const TScriptRegistry> table = std::make_shared<TScriptRegistry>();
  return table;
}

}  // namespace

void TScriptRegistry::RegisterProcedure(std::string name, std::vector<TScriptType> paramTypes,
                                        TScriptType resultType, TScriptProcedure call) {
  const std::lock_guard<std::mutex> lock(RegistryMutex());
  auto next = std::make_shared<TScriptRegistry>(*Installed());
  const std::string key = NameKey(name);
  // Registering a name again points the key at the new entry; the old entry stays in Procedures,
  // but FindProcedure no longer reaches it.
  next->ProcedureIndex[key] = static_cast<int>(next->Procedures.size());
  next->Procedures.push_back({std::move(name), std::move(paramTypes), resultType, std::move(call)});
  Installed() = std::move(next);
}

void TScriptRegistry::RegisterProperty(std::string className, std::string propertyName,
                                       TScriptPropertyGetter getter, TScriptPropertySetter setter) {
  const std::lock_guard<std::mutex> lock(RegistryMutex());
  auto next = std::make_shared<TScriptRegistry>(*Installed());
  // An earlier entry for the same class and property, compared by script name, is removed before
  // appending. Re-registering therefore replaces it and moves it to the end, which changes its
  // place in FindProperty's inherited search.
  for (auto it = next->Properties.begin(); it != next->Properties.end(); ++it) {
    if (TScriptObject::SameScriptName(it->ClassName, className) &&
        TScriptObject::SameScriptName(it->Name, propertyName)) {
      next->Properties.erase(it);
      break;
    }
  }
  next->Properties.push_back(
      {std::move(className), std::move(propertyName), std::move(getter), std::move(setter)});
  Installed() = std::move(next);
}

std::shared_ptr<const TScriptRegistry> TScriptRegistry::Current() {
  const std::lock_guard<std::mutex> lock(RegistryMutex());
  // Returns a copy of the shared pointer under the lock, so the caller keeps this snapshot alive
  // even after a later registration installs a new table.
  return Installed();
}

int TScriptRegistry::FindProcedure(const std::string& key) const {
  const auto found = ProcedureIndex.find(key);
  return found == ProcedureIndex.end() ? -1 : found->second;
}

const TScriptRegistry::TPropertyEntry* TScriptRegistry::FindProperty(const TScriptObject& object,
                                                                     const std::string& key) const {
  const std::string className = object.ScriptClassName();
  // The exact class is tried first, so an entry for the object's own class beats one for a base
  // class even if the base class entry was registered earlier.
  for (const TPropertyEntry& entry : Properties) {
    if (NameKey(entry.Name) == key && TScriptObject::SameScriptName(entry.ClassName, className))
      return &entry;
  }
  for (const TPropertyEntry& entry : Properties) {
    if (NameKey(entry.Name) == key && object.InheritsFrom(entry.ClassName)) return &entry;
  }
  return nullptr;
}

}  // namespace corvandel
