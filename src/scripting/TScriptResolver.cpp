/*
 * Binds each name in a parsed script to a TNameTarget and rejects programs that Object Pascal
 * would refuse before running. Resolve declares all globals and routines in scope 0 first, then
 * walks the initialisers, the routine bodies and the main block. ResolveRoutine pushes a scope for
 * parameters and locals, and each except handler with a variable pushes one for that variable.
 * Lookup searches those scopes innermost first, then the registry snapshot, built-ins, built-in
 * constants and exception classes. Routine and LoopDepth carry the context that Exit, Break and
 * assignments to a function's name depend on.
 */
#include "scripting/TScriptResolver.h"

#include "scripting/EScriptError.h"
#include "scripting/ScriptBuiltins.h"
#include "scripting/TScriptRegistry.h"

namespace corvandel {

TScriptResolver::TScriptResolver(TScriptProgram& program, const TScriptRegistry& registry)
    : Program(program), Registry(registry) {}

// Every resolver error is reported as a syntax error of class EParserError at the offending
// position.
void TScriptResolver::Fail(const std::string& message, TSourcePos pos) const {
  EScriptError error(message, "EParserError", TScriptErrorKind::Syntax);
  error.SetPosition(pos.Line, pos.Column);
  throw error;
}

// Only the given scope is checked, so a parameter or local may shadow a global. Two names in the
// same scope with the same lower-case key fail.
void TScriptResolver::Declare(TScope& scope, const std::string& key, const std::string& name, TSourcePos pos,
                              TNameTarget target) {
  if (!scope.emplace(key, std::move(target)).second) Fail("Identifier redeclared: '" + name + "'", pos);
}

bool TScriptResolver::Lookup(const std::string& key, TNameTarget& target) const {
  // Script names shadow host procedures, which shadow built-ins, built-in constants and exception
  // classes, in that order; a script global named like a registered procedure hides it.
  for (auto scope = Scopes.rbegin(); scope != Scopes.rend(); ++scope) {
    const auto found = scope->find(key);
    if (found != scope->end()) {
      target = found->second;
      return true;
    }
  }
  target = TNameTarget();
  const int procedure = Registry.FindProcedure(key);
  if (procedure >= 0) {
    target.Binding = TNameBinding::HostProcedure;
    target.Index = procedure;
    return true;
  }
  if (const TBuiltinInfo* builtin = FindBuiltin(key)) {
    target.Binding = TNameBinding::Builtin;
    target.Index = static_cast<int>(builtin->Id);
    return true;
  }
  if (FindBuiltinConstant(key, target.Constant)) {
    target.Binding = TNameBinding::Constant;
    target.ReadOnly = true;
    return true;
  }
  if (FindExceptionClass(key) != nullptr) {
    target.Binding = TNameBinding::ExceptionClass;
    return true;
  }
  return false;
}

// Allocates a fresh slot that no declaration names: a new local at the end of the current
// routine's frame, or a new global at top level. Each except handler that has a variable gets its
// own slot.
TNameTarget TScriptResolver::HiddenSlot() {
  TNameTarget target;
  if (Routine != nullptr) {
    target.Binding = TNameBinding::Local;
    target.Index = Routine->FrameSize++;
  } else {
    target.Binding = TNameBinding::Global;
    target.Index = Program.GlobalCount++;
  }
  return target;
}

void TScriptResolver::Resolve() {
  Scopes.assign(1, TScope());
  TScope& globals = Scopes[0];
  // Globals are declared before routines, so a routine with the name of a global or of another
  // routine fails as redeclared.
  for (const TVarDecl& decl : Program.Globals) {
    TNameTarget target;
    target.Binding = TNameBinding::Global;
    target.Index = decl.Slot;
    target.ReadOnly = decl.IsConst;
    Declare(globals, decl.Key, decl.Name, decl.Pos, target);
  }
  for (const auto& routine : Program.Routines) {
    TNameTarget target;
    target.Binding = TNameBinding::Routine;
    target.Routine = routine.get();
    Declare(globals, routine->Key, routine->Name, routine->Pos, target);
    Program.RoutineIndex[routine->Key] = routine.get();
  }
  // Initialisers are resolved only after every global and routine is declared, so they may name
  // declarations that come later in the script.
  for (TVarDecl& decl : Program.Globals) {
    if (decl.Init) ResolveExpr(*decl.Init);
  }
  for (const auto& routine : Program.Routines)
    ResolveRoutine(*routine);
  if (Program.Main) ResolveStatements(Program.Main->Body);
}

void TScriptResolver::ResolveRoutine(TRoutineDecl& routine) {
  // Defaults are resolved before the routine's scope is pushed, so they see only globals and
  // routines, not the other parameters.
  for (TParamDecl& param : routine.Params) {
    if (param.Default) ResolveExpr(*param.Default);
  }
  Routine = &routine;
  Scopes.emplace_back();
  TScope& names = Scopes.back();
  // Slot 0 holds a function's result and parameters take slots 1, 2, and so on in order: for F(a,
  // b), a is slot 1 and b is slot 2. Locals keep the slots the parser gave them.
  int slot = 1;
  for (const TParamDecl& param : routine.Params) {
    TNameTarget target;
    target.Binding = TNameBinding::Local;
    target.Index = slot++;
    target.ReadOnly = param.Mode == TParamMode::Const;
    Declare(names, param.Key, param.Name, param.Pos, target);
  }
  for (const TVarDecl& local : routine.Locals) {
    TNameTarget target;
    target.Binding = TNameBinding::Local;
    target.Index = local.Slot;
    target.ReadOnly = local.IsConst;
    Declare(names, local.Key, local.Name, local.Pos, target);
  }
  // A function gets an implicit 'result' bound to slot 0 unless a parameter or local already uses
  // that name, in which case the declaration wins.
  if (routine.IsFunction && names.find("result") == names.end()) {
    TNameTarget result;
    result.Binding = TNameBinding::Local;
    result.Index = 0;
    names.emplace("result", result);
  }
  for (TVarDecl& local : routine.Locals) {
    if (local.Init) ResolveExpr(*local.Init);
  }
  // Each body starts outside any loop, so a Break in the body needs an enclosing loop within that
  // body.
  LoopDepth = 0;
  ResolveStatements(routine.Body->Body);
  Scopes.pop_back();
  Routine = nullptr;
}

void TScriptResolver::ResolveStatements(TStmtList& list) {
  for (TStmtPtr& statement : list)
    ResolveStatement(*statement);
}

void TScriptResolver::ResolveStatement(TStmt& statement) {
  switch (statement.Kind) {
    case TStmtKind::Empty:
      return;
    case TStmtKind::Assign: {
      auto& s = static_cast<TAssignStmt&>(statement);
      ResolveTarget(*s.Target);
      ResolveExpr(*s.Value);
      return;
    }
    case TStmtKind::Call: {
      auto& s = static_cast<TCallStmt&>(statement);
      // A bare name or call in statement position may be a procedure; any other form, such as a
      // method call, is resolved as an ordinary expression.
      if (s.Call->Kind == TExprKind::Name) {
        ResolveName(static_cast<TNameExpr&>(*s.Call), true);
      } else if (s.Call->Kind == TExprKind::Call) {
        ResolveCall(static_cast<TCallExpr&>(*s.Call), true);
      } else {
        ResolveExpr(*s.Call);
      }
      return;
    }
    case TStmtKind::Compound:
      ResolveStatements(static_cast<TCompoundStmt&>(statement).Body);
      return;
    case TStmtKind::If: {
      auto& s = static_cast<TIfStmt&>(statement);
      ResolveExpr(*s.Condition);
      ResolveStatement(*s.Then);
      if (s.Else) ResolveStatement(*s.Else);
      return;
    }
    case TStmtKind::Case: {
      auto& s = static_cast<TCaseStmt&>(statement);
      ResolveExpr(*s.Selector);
      for (TCaseBranch& branch : s.Branches) {
        for (TCaseLabel& label : branch.Labels) {
          ResolveExpr(*label.Low);
          if (label.High) ResolveExpr(*label.High);
        }
        ResolveStatement(*branch.Body);
      }
      ResolveStatements(s.Else);
      return;
    }
    case TStmtKind::For: {
      auto& s = static_cast<TForStmt&>(statement);
      TNameTarget target;
      // The control variable must be a writable script variable. Unknown names (which elsewhere
      // become host variables), routines, constants and const parameters are refused.
      const bool known = Lookup(s.Variable->Key, target);
      if (!known || (target.Binding != TNameBinding::Global && target.Binding != TNameBinding::Local) ||
          target.ReadOnly) {
        Fail("For loop control variable must be a variable of the script ('" + s.Variable->Name + "')",
             s.Variable->Pos);
      }
      s.Variable->Target = target;
      ResolveExpr(*s.From);
      ResolveExpr(*s.To);
      ++LoopDepth;
      ResolveStatement(*s.Body);
      --LoopDepth;
      return;
    }
    case TStmtKind::While: {
      auto& s = static_cast<TWhileStmt&>(statement);
      ResolveExpr(*s.Condition);
      ++LoopDepth;
      ResolveStatement(*s.Body);
      --LoopDepth;
      return;
    }
    case TStmtKind::Repeat: {
      auto& s = static_cast<TRepeatStmt&>(statement);
      ++LoopDepth;
      ResolveStatements(s.Body);
      --LoopDepth;
      ResolveExpr(*s.Condition);
      return;
    }
    case TStmtKind::TryExcept: {
      auto& s = static_cast<TTryExceptStmt&>(statement);
      ResolveStatements(s.Body);
      for (TExceptHandler& handler : s.Handlers) {
        // The handler's class must be a known exception class; ClassName is replaced by the name
        // FindExceptionClass returns for the key.
        const char* className = FindExceptionClass(handler.ClassKey);
        if (className == nullptr) Fail("Undeclared identifier: '" + handler.ClassName + "'", handler.Pos);
        handler.ClassName = className;
        if (!handler.VarKey.empty()) {
          // The handler's variable gets a hidden slot and a scope of its own, visible only in this
          // handler's body, where it shadows outer names.
          handler.Variable = HiddenSlot();
          Scopes.emplace_back();
          Scopes.back().emplace(handler.VarKey, handler.Variable);
          ResolveStatement(*handler.Body);
          Scopes.pop_back();
        } else {
          ResolveStatement(*handler.Body);
        }
      }
      ResolveStatements(s.Else);
      return;
    }
    case TStmtKind::TryFinally: {
      auto& s = static_cast<TTryFinallyStmt&>(statement);
      ResolveStatements(s.Body);
      ResolveStatements(s.Finally);
      return;
    }
    case TStmtKind::Raise: {
      auto& s = static_cast<TRaiseStmt&>(statement);
      if (s.Value) ResolveExpr(*s.Value);
      return;
    }
    case TStmtKind::Exit: {
      auto& s = static_cast<TExitStmt&>(statement);
      if (s.Value) {
        // Exit with a value fails at top level, where Routine is null, and in procedures; a bare
        // Exit is allowed anywhere.
        if (Routine == nullptr || !Routine->IsFunction)
          Fail("Exit with a value is only allowed in a function", s.Pos);
        ResolveExpr(*s.Value);
      }
      return;
    }
    case TStmtKind::Break:
    case TStmtKind::Continue:
      // LoopDepth counts the For, While and Repeat bodies being resolved, so a Break nested in an
      // if or try inside a loop is accepted.
      if (LoopDepth == 0) Fail("BREAK or CONTINUE outside of loop", statement.Pos);
      return;
  }
}

void TScriptResolver::CheckValue(const std::string& name, bool isFunction, bool statement,
                                 TSourcePos pos) const {
  if (!statement && !isFunction) Fail("'" + name + "' is a procedure and returns no value", pos);
}

void TScriptResolver::CheckCount(const std::string& name, size_t given, size_t minimum, size_t maximum,
                                 TSourcePos pos) const {
  // Both bounds are inclusive: a routine with three parameters, one of them required, accepts 1 to
  // 3 arguments.
  if (given < minimum) Fail("Not enough actual parameters for '" + name + "'", pos);
  if (given > maximum) Fail("Too many actual parameters for '" + name + "'", pos);
}

// allowSet is true only for the right side of 'in', a built-in's array argument and CreateFmt's
// second argument. Set elements are resolved with it false, so a set constructor cannot nest.
void TScriptResolver::ResolveExpr(TExpr& expr, bool allowSet) {
  switch (expr.Kind) {
    case TExprKind::Literal:
      return;
    case TExprKind::Name:
      ResolveName(static_cast<TNameExpr&>(expr), false);
      return;
    case TExprKind::Call:
      ResolveCall(static_cast<TCallExpr&>(expr), false);
      return;
    case TExprKind::Unary:
      ResolveExpr(*static_cast<TUnaryExpr&>(expr).Operand);
      return;
    case TExprKind::Binary: {
      auto& e = static_cast<TBinaryExpr&>(expr);
      ResolveExpr(*e.Left);
      if (e.Op == TBinaryOp::In && e.Right->Kind != TExprKind::Set) {
        Fail("Set constructor such as [1, 3..5] expected after 'in'", e.Right->Pos);
      }
      ResolveExpr(*e.Right, e.Op == TBinaryOp::In);
      return;
    }
    case TExprKind::Index: {
      auto& e = static_cast<TIndexExpr&>(expr);
      ResolveExpr(*e.Base);
      ResolveExpr(*e.Index);
      return;
    }
    case TExprKind::Member: {
      auto& e = static_cast<TMemberExpr&>(expr);
      ResolveExpr(*e.Object);
      return;
    }
    case TExprKind::MethodCall:
      ResolveMethodCall(static_cast<TMethodCallExpr&>(expr));
      return;
    case TExprKind::Set: {
      if (!allowSet)
        Fail("A set constructor is only allowed after 'in' and as the arguments of Format", expr.Pos);
      for (TSetExpr::TElement& element : static_cast<TSetExpr&>(expr).Elements) {
        ResolveExpr(*element.Low);
        if (element.High) ResolveExpr(*element.High);
      }
      return;
    }
  }
}

void TScriptResolver::ResolveName(TNameExpr& name, bool statement) {
  TNameTarget target;
  // An unknown name in an expression becomes a host variable rather than an error; only in
  // statement position must it be declared.
  if (!Lookup(name.Key, target)) {
    if (statement) Fail("Undeclared identifier: '" + name.Name + "'", name.Pos);
    target.Binding = TNameBinding::HostVariable;
    name.Target = target;
    return;
  }
  switch (target.Binding) {
    case TNameBinding::Global:
    case TNameBinding::Local:
    case TNameBinding::Constant:
      if (statement) Fail("Statement expected but '" + name.Name + "' is a variable or constant", name.Pos);
      break;
    case TNameBinding::Routine:
      // A routine named without parentheses counts as a call with zero arguments, so it is valid
      // only when all its parameters are optional.
      CheckCount(name.Name, 0, static_cast<size_t>(target.Routine->RequiredParams),
                 target.Routine->Params.size(), name.Pos);
      CheckValue(name.Name, target.Routine->IsFunction, statement, name.Pos);
      break;
    case TNameBinding::HostProcedure: {
      const auto& entry = Registry.Procedure(target.Index);
      // Host procedures take exactly their registered count, so a bare name works only for one
      // registered with no parameters.
      CheckCount(name.Name, 0, entry.ParamTypes.size(), entry.ParamTypes.size(), name.Pos);
      CheckValue(name.Name, entry.ResultType != TScriptType::None, statement, name.Pos);
      break;
    }
    case TNameBinding::Builtin: {
      const TBuiltinInfo& info = BuiltinInfo(static_cast<TBuiltinId>(target.Index));
      CheckCount(name.Name, 0, static_cast<size_t>(info.MinArgs), static_cast<size_t>(info.MaxArgs),
                 name.Pos);
      CheckValue(name.Name, info.IsFunction, statement, name.Pos);
      break;
    }
    case TNameBinding::ExceptionClass:
      Fail("'" + name.Name + "' is an exception class; raise it with " + name.Name + ".Create('message')",
           name.Pos);
    case TNameBinding::Unresolved:
    case TNameBinding::HostVariable:
      break;
  }
  name.Target = target;
}

void TScriptResolver::ResolveCall(TCallExpr& call, bool statement) {
  TNameTarget target;
  // Unlike a bare name, a call to an unknown name is always an error, since a host variable cannot
  // be called.
  if (!Lookup(call.Key, target)) Fail("Undeclared identifier: '" + call.Name + "'", call.Pos);
  switch (target.Binding) {
    case TNameBinding::Routine: {
      const TRoutineDecl& routine = *target.Routine;
      CheckCount(call.Name, call.Args.size(), static_cast<size_t>(routine.RequiredParams),
                 routine.Params.size(), call.Pos);
      CheckValue(call.Name, routine.IsFunction, statement, call.Pos);
      // CheckCount has already limited the arguments to the parameter count, so Params[i] exists
      // for each i.
      for (size_t i = 0; i < call.Args.size(); ++i) {
        TExpr& arg = *call.Args[i];
        // The argument is resolved first so that its Target is set before the var check reads it.
        ResolveExpr(arg);
        const TParamMode mode = routine.Params[i].Mode;
        if (mode == TParamMode::Var || mode == TParamMode::Out) {
          const auto* name = arg.Kind == TExprKind::Name ? &static_cast<TNameExpr&>(arg) : nullptr;
          // A var or out argument must be a plain, writable script variable. A host variable,
          // constant, const parameter, or indexed or member expression fails.
          const bool variable =
              name != nullptr &&
              (name->Target.Binding == TNameBinding::Global || name->Target.Binding == TNameBinding::Local) &&
              !name->Target.ReadOnly;
          if (!variable) {
            Fail(
                "Variable required for var parameter '" + routine.Params[i].Name + "' of '" + call.Name + "'",
                arg.Pos);
          }
        }
      }
      break;
    }
    case TNameBinding::HostProcedure: {
      const auto& entry = Registry.Procedure(target.Index);
      CheckCount(call.Name, call.Args.size(), entry.ParamTypes.size(), entry.ParamTypes.size(), call.Pos);
      CheckValue(call.Name, entry.ResultType != TScriptType::None, statement, call.Pos);
      for (TExprPtr& arg : call.Args)
        ResolveExpr(*arg);
      break;
    }
    case TNameBinding::Builtin: {
      const TBuiltinInfo& info = BuiltinInfo(static_cast<TBuiltinId>(target.Index));
      CheckCount(call.Name, call.Args.size(), static_cast<size_t>(info.MinArgs),
                 static_cast<size_t>(info.MaxArgs), call.Pos);
      CheckValue(call.Name, info.IsFunction, statement, call.Pos);
      for (size_t i = 0; i < call.Args.size(); ++i) {
        // VarArgs is a bit mask over argument positions: when bit i is set, argument i is resolved
        // as an assignment target. For example, a mask of 1 makes only the first argument one.
        if ((info.VarArgs & (1u << i)) != 0) {
          ResolveTarget(*call.Args[i]);
        } else {
          ResolveExpr(*call.Args[i], static_cast<int>(i) == info.ArrayArg);
        }
      }
      break;
    }
    default:
      Fail("'" + call.Name + "' is not a procedure or function", call.Pos);
  }
  call.Target = target;
}

void TScriptResolver::ResolveMethodCall(TMethodCallExpr& call) {
  TNameTarget target;
  // Lookup runs only when the object is a plain name, and the only method calls accepted are those
  // on exception classes.
  const bool className = call.Object->Kind == TExprKind::Name &&
                         Lookup(static_cast<TNameExpr&>(*call.Object).Key, target) &&
                         target.Binding == TNameBinding::ExceptionClass;
  if (!className) {
    Fail("Method calls are not supported in scripts ('" + call.Name +
             "'); use properties or registered routines",
         call.Pos);
  }
  const std::string& classKey = static_cast<TNameExpr&>(*call.Object).Key;
  call.ExceptionClass = FindExceptionClass(classKey);
  // Create takes one message argument; CreateFmt takes a format and a set constructor holding its
  // arguments.
  if (call.Key == "create") {
    CheckCount(call.Name, call.Args.size(), 1, 1, call.Pos);
    ResolveExpr(*call.Args[0]);
  } else if (call.Key == "createfmt") {
    CheckCount(call.Name, call.Args.size(), 2, 2, call.Pos);
    ResolveExpr(*call.Args[0]);
    ResolveExpr(*call.Args[1], true);
  } else {
    Fail("Unknown method '" + call.Name + "' of " + call.ExceptionClass + " (use Create or CreateFmt)",
         call.Pos);
  }
}

void TScriptResolver::ResolveTarget(TExpr& target) {
  switch (target.Kind) {
    case TExprKind::Name: {
      auto& name = static_cast<TNameExpr&>(target);
      TNameTarget found;
      if (!Lookup(name.Key, found)) {
        // Assigning to an unknown name binds it as a host variable rather than failing.
        found.Binding = TNameBinding::HostVariable;
      } else if (found.Binding == TNameBinding::Routine && Routine != nullptr && found.Routine == Routine &&
                 Routine->IsFunction) {
        // Slot 0 is the result slot ResolveRoutine reserves; naming any other routine on the left
        // fails below.
        found = TNameTarget();  // assigning the function's own name sets its result
        found.Binding = TNameBinding::Local;
        found.Index = 0;
      } else if (found.Binding == TNameBinding::Global || found.Binding == TNameBinding::Local) {
        if (found.ReadOnly)
          Fail("Cannot assign to the constant or const parameter '" + name.Name + "'", name.Pos);
      } else {
        Fail("Left side cannot be assigned to ('" + name.Name + "')", name.Pos);
      }
      name.Target = found;
      return;
    }
    case TExprKind::Index: {
      auto& e = static_cast<TIndexExpr&>(target);
      // The base of an indexed target is itself resolved as a target, so a[i] := x needs a to be
      // assignable.
      ResolveTarget(*e.Base);
      ResolveExpr(*e.Index);
      return;
    }
    case TExprKind::Member:
      // For a member target, only the object is resolved, as a value; the member itself is not
      // checked here.
      ResolveExpr(*static_cast<TMemberExpr&>(target).Object);
      return;
    default:
      Fail("Left side cannot be assigned to", target.Pos);
  }
}

}  // namespace corvandel
