#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "scripting/EScriptError.h"
#include "scripting/ScriptBuiltins.h"
#include "scripting/ScriptTree.h"
#include "scripting/TScriptValue.h"

namespace corvandel {

class TDCScripter;
class TScriptRegistry;

// Runs a resolved script: holds its global variables and walks the tree of the routine called.
// Host variables, the clock and the limits come from the engine; host procedures and properties
// from the registry the script was resolved against.
class TScriptInterpreter {
 public:
  TScriptInterpreter(const TScriptProgram& program, const TScriptRegistry& registry, TDCScripter& engine);

  // Sets the global variables and constants and runs the main block, if any.
  void Initialize();
  // Runs a routine that needs no arguments and returns its result (Empty for a procedure).
  TScriptValue Call(const TRoutineDecl& routine);
  // Gives an error raised without a position the place the script had reached.
  void Locate(EScriptError& error) const;

 private:
  struct TSlot {
    TScriptValue Value;
    TScriptType Type = TScriptType::Variant;
    TSlot* Ref = nullptr;  // a var parameter: the caller's variable
  };
  struct TFrame {
    std::vector<TSlot> Slots;
  };
  enum class TFlow { Normal, Break, Continue, Exit };

  // Marks the outermost entry (step budget, stack base) and counts nested ones.
  class TRunGuard {
   public:
    explicit TRunGuard(TScriptInterpreter& interpreter);
    ~TRunGuard();
    TRunGuard(const TRunGuard&) = delete;
    TRunGuard& operator=(const TRunGuard&) = delete;

   private:
    TScriptInterpreter& Interpreter;
  };

  [[noreturn]] void Fatal(const std::string& message) const;
  [[noreturn]] void Fail(const std::string& message, const char* className = "Exception") const;
  void Step();
  void CheckStack() const;
  TBuiltinContext BuiltinContext() const;

  static TSlot& Target(TSlot& slot) { return slot.Ref != nullptr ? *slot.Ref : slot; }
  TSlot& SlotOf(const TNameTarget& target, TFrame& frame);
  void Store(TSlot& slot, const TScriptValue& value);

  TFlow ExecList(const TStmtList& list, TFrame& frame);
  TFlow Exec(const TStmt& statement, TFrame& frame);
  TFlow ExecIf(const TIfStmt& s, TFrame& frame);
  TFlow ExecCase(const TCaseStmt& s, TFrame& frame);
  TFlow ExecFor(const TForStmt& s, TFrame& frame);
  TFlow ExecWhile(const TWhileStmt& s, TFrame& frame);
  TFlow ExecRepeat(const TRepeatStmt& s, TFrame& frame);
  TFlow ExecTryExcept(const TTryExceptStmt& s, TFrame& frame);
  TFlow ExecHandler(const TTryExceptStmt& s, const EScriptError& error, TFrame& frame);
  TFlow ExecTryFinally(const TTryFinallyStmt& s, TFrame& frame);
  [[noreturn]] void ExecRaise(const TRaiseStmt& s, TFrame& frame);

  TScriptValue Eval(const TExpr& expr, TFrame& frame);
  TScriptValue EvalName(const TNameExpr& e, TFrame& frame);
  TScriptValue EvalBinary(const TBinaryExpr& e, TFrame& frame);
  TScriptValue EvalIn(const TBinaryExpr& e, TFrame& frame);
  TScriptValue EvalIndex(const TIndexExpr& e, TFrame& frame);
  TScriptValue EvalMember(const TMemberExpr& e, TFrame& frame);
  void Assign(const TExpr& target, const TScriptValue& value, TFrame& frame);

  TScriptValue CallTarget(const TNameTarget& target, const std::vector<TExprPtr>& args, TFrame& frame,
                          TSourcePos pos);
  TScriptValue CallScript(const TRoutineDecl& routine, const std::vector<TExprPtr>& args, TFrame& caller,
                          TSourcePos pos);
  TScriptValue CallHostProcedure(int index, const std::vector<TExprPtr>& args, TFrame& frame, TSourcePos pos);
  TScriptValue CallBuiltinRoutine(TBuiltinId id, const std::vector<TExprPtr>& args, TFrame& frame,
                                  TSourcePos pos);

  int ClaimHostVariable(const std::string& name);
  TScriptValue ReadHostVariable(const TNameExpr& e);
  void WriteHostVariable(const TNameExpr& e, const TScriptValue& value);

  const TScriptProgram& Program;
  const TScriptRegistry& Registry;
  TDCScripter& Engine;
  std::vector<TSlot> Globals;
  TFrame MainFrame;

  TSourcePos Current;                  // where the script is; errors without a position get it
  std::vector<EScriptError> Handling;  // the exceptions whose handlers are running
  uint64_t Steps = 0;
  int CallDepth = 0;
  int Active = 0;
  uintptr_t StackBase = 0;
};

}  // namespace corvandel
