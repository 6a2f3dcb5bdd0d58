/*
 * Caches one reading of the script and runs its routines on request. Compiled() lexes, parses and
 * resolves the text into a program tree, builds an interpreter over it or records the syntax
 * error, and reuses that result until the script's revision or Language changes. Compile,
 * HasRoutine and CallNoParamsMethod all go through it. The first routine call also runs the
 * interpreter's Initialize once, and any error leaving a call is an EScriptError that carries the
 * script name.
 */
#include "scripting/TDCScripter.h"

#include <exception>
#include <new>
#include <utility>

#include "scripting/ScriptConvert.h"
#include "scripting/TScriptInterpreter.h"
#include "scripting/TScriptLexer.h"
#include "scripting/TScriptParser.h"
#include "scripting/TScriptRegistry.h"
#include "scripting/TScriptResolver.h"

namespace corvandel {

// One reading of the script text: its tree and the interpreter that holds its globals, or the
// syntax error that the text has.
struct TDCScripter::TCompiled {
  std::unique_ptr<TScriptProgram> Program;
  std::unique_ptr<TScriptInterpreter> Interpreter;
  std::optional<EScriptError> Error;
  bool Initialized = false;
};

// The registry is fetched once here, and every later reading of the script resolves names against
// this same object.
TDCScripter::TDCScripter() : Registry(TScriptRegistry::Current()) {}

TDCScripter::~TDCScripter() = default;

// Takes the error by value so that this engine's ScriptName can be stamped on the copy before it
// is thrown.
void TDCScripter::Rethrow(EScriptError error) const {
  error.SetScriptName(ScriptName);
  throw error;
}

std::shared_ptr<TDCScripter::TCompiled> TDCScripter::Compiled() {
  // A cache hit needs all three: an entry, the same text revision and the exact same Language
  // string, so changing only the case of Language still rereads the script.
  if (Current && CurrentRevision == Script.Revision() && CurrentLanguage == Language) return Current;
  auto compiled = std::make_shared<TCompiled>();
  try {
    // Compared through NameKey, the key also used for routine lookups; an empty Language is
    // accepted as well.
    if (!Language.empty() && NameKey(Language) != "delphiscript") {
      throw EScriptError("Unsupported script language '" + Language + "' (only DelphiScript)", "EParserError",
                         TScriptErrorKind::Syntax);
    }
    TScriptLexer lexer(DecodeUtf8(Script.Text()));
    TScriptParser parser(lexer.Tokenize());
    compiled->Program = parser.ParseProgram();
    TScriptResolver(*compiled->Program, *Registry).Resolve();
    compiled->Interpreter = std::make_unique<TScriptInterpreter>(*compiled->Program, *Registry, *this);
  } catch (EScriptError& error) {
    // Dropping the tree leaves only Error set in a failed entry, and callers test Error before
    // touching Program or Interpreter.
    compiled->Program.reset();
    error.SetScriptName(ScriptName);
    compiled->Error = error;
  } catch (const std::bad_alloc&) {
    compiled->Program.reset();
    compiled->Error =
        EScriptError("Out of memory while reading the script", "EOutOfMemory", TScriptErrorKind::Syntax);
    compiled->Error->SetScriptName(ScriptName);
  }
  // A failed reading is cached too, so the same syntax error is reported at each call, without
  // parsing again, until the text or Language changes.
  Current = std::move(compiled);
  CurrentRevision = Script.Revision();
  CurrentLanguage = Language;
  return Current;
}

void TDCScripter::Compile() {
  const std::shared_ptr<TCompiled> compiled = Compiled();
  // Rethrow throws a copy, so the cached entry keeps its Error for later calls.
  if (compiled->Error) Rethrow(*compiled->Error);
}

bool TDCScripter::HasRoutine(const std::string& name) {
  const std::shared_ptr<TCompiled> compiled = Compiled();
  // A script with a syntax error reports no routines here instead of throwing.
  return !compiled->Error && compiled->Program->FindRoutine(NameKey(name)) != nullptr;
}

TScriptValue TDCScripter::CallNoParamsMethod(const std::string& name) {
  TScriptValue result;
  CallNoParamsMethod(name, result);
  return result;
}

void TDCScripter::CallNoParamsMethod(const std::string& name, TScriptValue& result) {
  result = TScriptValue();
  // Checked before compiling, so an empty script never yields a syntax error from this call.
  if (Script.Empty()) return;
  // Held for the whole call: a callback that changes the script text cannot pull the tree away.
  const std::shared_ptr<TCompiled> compiled = Compiled();
  if (compiled->Error) Rethrow(*compiled->Error);
  const TRoutineDecl* routine = compiled->Program->FindRoutine(NameKey(name));
  // A missing routine is silent: result stays Empty and nothing runs, not even the globals'
  // initializers or the main block.
  if (routine == nullptr) return;
  TScriptInterpreter& interpreter = *compiled->Interpreter;
  try {
    if (!compiled->Initialized) {
      // The flag is set before Initialize runs, so if initialization throws, it is not retried on
      // the next call.
      compiled->Initialized = true;
      interpreter.Initialize();
    }
    // Checked after initialization, so asking for a routine that needs parameters still runs the
    // main block once before failing.
    if (routine->RequiredParams > 0) {
      EScriptError error("'" + routine->Name + "' needs parameters and cannot be called by the program",
                         "Exception");
      error.SetPosition(routine->Pos.Line, routine->Pos.Column);
      throw error;
    }
    result = interpreter.Call(*routine);
  } catch (EScriptError& error) {
    // Locate adds the interpreter's current position only when the error has none, and a script
    // name already set on the error is kept.
    interpreter.Locate(error);
    if (error.ScriptName().empty()) error.SetScriptName(ScriptName);
    throw;
  } catch (const std::bad_alloc&) {
    EScriptError error("Out of memory", "EOutOfMemory", TScriptErrorKind::Limit);
    interpreter.Locate(error);
    Rethrow(error);
  } catch (const std::exception& e) {
    EScriptError error(e.what());
    interpreter.Locate(error);
    Rethrow(error);
  }
}

}  // namespace corvandel
