#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "scripting/EScriptError.h"
#include "scripting/TScriptLines.h"
#include "scripting/TScriptValue.h"

namespace corvandel {

class TScriptRegistry;

// The script engine for the program's "DelphiScript" files: Object Pascal procedures and
// functions that the program calls by name and that exchange values with it through host
// variables, host procedures and host object properties.
//
//   TDCScripter engine;                       // takes the registrations made so far
//   engine.ScriptName = "script.txt";         // used in error texts
//   engine.Script.LoadFromFile("script.txt");
//   engine.OnGetUserVarID = [](const std::string& name, int& id) { id = IsMine(name) ? 1 : -1; };
//   engine.OnGetUserVar = [](const std::string& name, int id, TScriptValue& value) { ... };
//   engine.OnSetUserVar = [](const std::string& name, int id, const TScriptValue& value) { ... };
//   TScriptValue result;
//   try {
//     engine.CallNoParamsMethod("OnGetFontParams", result);
//   } catch (const EScriptError& e) {       // e.what(): "script.txt:12:5: message"
//     Messages().ShowError(e.what());       // e.ScriptName(), e.Line(), e.Column(), e.Message()
//   }
//
// The script is read once, at the first call after its text or Language changed (or by
// Compile()). A name the script does not declare is offered to OnGetUserVarID, each time the
// line runs, with the name as the script wrote it; an id of -1 (left unchanged) means "not a
// host variable" and the line fails with "Undeclared identifier". A claimed name is read through
// OnGetUserVar and assigned through OnSetUserVar. Callbacks report failure by throwing (EScriptError or any
// std::exception): the running routine stops (unless the script catches it in try/except) and
// the caller of CallNoParamsMethod receives an EScriptError with the message and the line.
//
// The engine never shows anything itself, except what a script asks with ShowMessage (through
// Messages()). All calls happen on the caller's thread. An engine must not be destroyed from
// inside one of its own callbacks.
class TDCScripter {
 public:
  TDCScripter();
  ~TDCScripter();
  TDCScripter(const TDCScripter&) = delete;
  TDCScripter& operator=(const TDCScripter&) = delete;

  TScriptLines Script;
  // Only "DelphiScript" (or empty) is understood; another language fails when the script is read.
  std::string Language = "DelphiScript";
  // Names the script in error texts ("script" when empty).
  std::string ScriptName;
  // Kept for the program; calls are synchronous either way.
  bool ModalRun = true;

  std::function<void(const std::string& name, int& id)> OnGetUserVarID;
  std::function<void(const std::string& name, int id, TScriptValue& value)> OnGetUserVar;
  std::function<void(const std::string& name, int id, const TScriptValue& value)> OnSetUserVar;

  // The clock of Now, Date and Time, as a TDateTime; null: the machine's local time.
  std::function<double()> Clock;
  // Statements and loop rounds one outermost call may run; 0: no limit. Exhausting it stops the
  // script with an error it cannot catch.
  uint64_t MaxSteps = 0;
  // Routine calls that may be nested.
  int MaxCallDepth = 200;
  // Machine stack the running script may take (about 1 KiB per nested call in a release build,
  // 4 KiB with sanitizers); deeper nesting stops it with an error. Keep it well below the
  // thread's stack size.
  size_t MaxStackBytes = 1024 * 1024;
  // Longest string a script may build.
  size_t MaxStringLength = 16 * 1024 * 1024;

  // Runs the script's parameterless procedure or function `name` (any letter case) and returns
  // when it ends; `result` receives a function's result (Empty otherwise). With an empty script,
  // or when the script has no routine of that name, nothing happens. Before the first routine runs,
  // the script's global variables are set and its main block (if any) runs once.
  // Throws EScriptError: the script's syntax error (again at every call until the text changes),
  // a runtime error, or an error of a host callback.
  void CallNoParamsMethod(const std::string& name, TScriptValue& result);
  TScriptValue CallNoParamsMethod(const std::string& name);

  // Reads the script now; throws its syntax error. Lets a host check a script once after loading.
  void Compile();
  // True when the (readable) script defines a routine `name`.
  bool HasRoutine(const std::string& name);

 private:
  struct TCompiled;

  std::shared_ptr<TCompiled> Compiled();
  [[noreturn]] void Rethrow(EScriptError error) const;

  std::shared_ptr<const TScriptRegistry> Registry;
  std::shared_ptr<TCompiled> Current;
  std::optional<uint64_t> CurrentRevision;
  std::string CurrentLanguage;
};

}  // namespace corvandel
