#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "scripting/ScriptTree.h"

namespace corvandel {

class TScriptRegistry;

// Binds every name of a parsed script: local and global variables and constants get their slots,
// calls their routine (script routine, host procedure or built-in), and a name the script does not
// know becomes a host variable, offered to the host when the line runs. Checks what Object Pascal
// checks before running: argument counts, variables for var parameters, assignments to constants,
// 'break' outside loops, redeclared names. Errors throw EScriptError (a syntax error).
class TScriptResolver {
 public:
  TScriptResolver(TScriptProgram& program, const TScriptRegistry& registry);

  void Resolve();

 private:
  using TScope = std::unordered_map<std::string, TNameTarget>;

  [[noreturn]] void Fail(const std::string& message, TSourcePos pos) const;
  void Declare(TScope& scope, const std::string& key, const std::string& name, TSourcePos pos,
               TNameTarget target);
  bool Lookup(const std::string& key, TNameTarget& target) const;
  TNameTarget HiddenSlot();

  void ResolveRoutine(TRoutineDecl& routine);
  void ResolveStatements(TStmtList& list);
  void ResolveStatement(TStmt& statement);
  void ResolveExpr(TExpr& expr, bool allowSet = false);
  void ResolveName(TNameExpr& name, bool statement);
  void ResolveCall(TCallExpr& call, bool statement);
  void ResolveMethodCall(TMethodCallExpr& call);
  void ResolveTarget(TExpr& target);
  void CheckValue(const std::string& name, bool isFunction, bool statement, TSourcePos pos) const;
  void CheckCount(const std::string& name, size_t given, size_t minimum, size_t maximum,
                  TSourcePos pos) const;

  TScriptProgram& Program;
  const TScriptRegistry& Registry;
  std::vector<TScope>
      Scopes;  // [0] the script's globals and routines, [1] the routine's names, then handlers
  TRoutineDecl* Routine = nullptr;
  int LoopDepth = 0;
};

}  // namespace corvandel
