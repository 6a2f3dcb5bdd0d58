/*
 * Tree-walking interpreter for a resolved script program. Statements run through Exec and its
 * per-kind helpers, and expressions through Eval. Each statement returns a TFlow that tells
 * enclosing loops and routines to go on, break, continue or exit. Globals hold the program's
 * variables, and each routine call builds its own TFrame whose slot 0 holds the result and slots 1
 * onward the parameters. Current tracks the source position of the work in progress, so errors
 * from Fail and Fatal carry a line and column. TRunGuard resets the step count, call depth and
 * stack base on the outermost entry, and Host turns the exceptions of host callbacks into
 * EScriptError.
 */
#include "scripting/TScriptInterpreter.h"

#include <exception>
#include <memory>
#include <new>
#include <utility>

#include "scripting/ScriptConvert.h"
#include "scripting/ScriptDateTime.h"
#include "scripting/ScriptFormat.h"
#include "scripting/ScriptOperators.h"
#include "scripting/TDCScripter.h"
#include "scripting/TScriptObject.h"
#include "scripting/TScriptRegistry.h"

namespace corvandel {
namespace {

// The object an 'on E: Exception do' handler sees as E; it lives while the handler runs.
class TScriptExceptionObject final : public TScriptObject {
 public:
  // Holds its own copy of the error, so its message and class stay readable through E while the
  // handler body runs.
  explicit TScriptExceptionObject(EScriptError error) : Error(std::move(error)) {}
  std::string ScriptClassName() const override { return Error.ClassName(); }
  bool InheritsFrom(std::string_view className) const override {
    // Uses the same ExceptionInherits test that ExecTryExcept and ExecHandler use to pick a
    // handler.
    return ExceptionInherits(Error.ClassName(), std::string(className));
  }
  EScriptError Error;
};

// Returns an address inside the current stack frame; CheckStack compares two such addresses to
// measure how far the script has grown the machine stack.
uintptr_t StackAddress() {
#if defined(__GNUC__) || defined(__clang__)
  return reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
#else
  volatile char marker = 0;
  return reinterpret_cast<uintptr_t>(&marker);
#endif
}

// Runs a host callback; whatever it throws becomes an EScriptError for the script.
template <class F>
auto Host(F&& callback) -> decltype(callback()) {
  // EScriptError and std::bad_alloc pass through unchanged, so a script error keeps its class and
  // position and CallNoParamsMethod can report out of memory. Any other exception, standard or
  // not, becomes a plain EScriptError.
  try {
    return callback();
  } catch (const EScriptError&) {
    throw;
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& e) {
    throw EScriptError(e.what());
  } catch (...) {
    throw EScriptError("Unknown error in a host callback");
  }
}

}  // namespace

TScriptInterpreter::TRunGuard::TRunGuard(TScriptInterpreter& interpreter) : Interpreter(interpreter) {
  // Only the outermost guard resets the counters; a nested entry leaves them alone, so it counts
  // against the outer run's step budget, depth and stack base.
  if (Interpreter.Active++ == 0) {
    Interpreter.Steps = 0;
    Interpreter.CallDepth = 0;
    // The base is taken here, so MaxStackBytes limits growth from this point, not the thread's
    // total use.
    Interpreter.StackBase = StackAddress();
  }
}

TScriptInterpreter::TRunGuard::~TRunGuard() {
  --Interpreter.Active;
}

TScriptInterpreter::TScriptInterpreter(const TScriptProgram& program, const TScriptRegistry& registry,
                                       TDCScripter& engine)
    : Program(program),
      Registry(registry),
      Engine(engine),
      Globals(static_cast<size_t>(program.GlobalCount)) {}

void TScriptInterpreter::Fatal(const std::string& message) const {
  EScriptError error(message, "EScriptLimit", TScriptErrorKind::Limit);
  // The position comes from Current, which is why callers set Current just before calling Fatal or
  // Fail.
  error.SetPosition(Current.Line, Current.Column);
  throw error;
}

void TScriptInterpreter::Fail(const std::string& message, const char* className) const {
  EScriptError error(message, className);
  error.SetPosition(Current.Line, Current.Column);
  throw error;
}

void TScriptInterpreter::Locate(EScriptError& error) const {
  // Sets a position only when the error has none and a statement has run (Line > 0), so the
  // innermost location is kept as the error travels outward.
  if (!error.HasPosition() && Current.Line > 0) error.SetPosition(Current.Line, Current.Column);
}

void TScriptInterpreter::Step() {
  // Counts only when a budget is set; with MaxSteps 3, the fourth call fails. Exec calls this once
  // per statement, and the while and repeat loops once more per round.
  if (Engine.MaxSteps != 0 && ++Steps > Engine.MaxSteps) {
    Fatal("Script stopped: step budget of " + std::to_string(Engine.MaxSteps) + " exhausted");
  }
}

void TScriptInterpreter::CheckStack() const {
  const uintptr_t here = StackAddress();
  // The stack may grow in either direction, so the distance from StackBase is taken as an absolute
  // difference.
  const uintptr_t used = here > StackBase ? here - StackBase : StackBase - here;
  if (used > Engine.MaxStackBytes) Fatal("Stack overflow: the script nests calls or expressions too deeply");
}

TBuiltinContext TScriptInterpreter::BuiltinContext() const {
  TBuiltinContext context;
  // Falls back to SystemNow when the engine has no Clock.
  context.Now = Engine.Clock ? Engine.Clock : std::function<double()>(SystemNow);
  context.MaxStringLength = Engine.MaxStringLength;
  // Points at the innermost exception being handled, so builtins can read its message only inside
  // an except block; null otherwise.
  context.ExceptionMessage = Handling.empty() ? nullptr : &Handling.back().Message();
  return context;
}

TScriptInterpreter::TSlot& TScriptInterpreter::SlotOf(const TNameTarget& target, TFrame& frame) {
  // Global targets always index Globals, whatever frame is passed, and Local ones index the given
  // frame. The slot then goes through Target, which Store also applies; CallScript sets Ref on var
  // and out parameter slots.
  TSlot& slot = target.Binding == TNameBinding::Global ? Globals[static_cast<size_t>(target.Index)]
                                                       : frame.Slots[static_cast<size_t>(target.Index)];
  return Target(slot);
}

void TScriptInterpreter::Store(TSlot& slot, const TScriptValue& value) {
  TSlot& target = Target(slot);
  // Every write converts to the slot's declared type, so an Integer variable always holds whatever
  // ConvertTo yields for Integer.
  target.Value = value.ConvertTo(target.Type);
}

void TScriptInterpreter::Initialize() {
  TRunGuard guard(*this);
  // Runs in declaration order, so an initializer sees the earlier globals already set.
  for (const TVarDecl& decl : Program.Globals) {
    TSlot& slot = Globals[static_cast<size_t>(decl.Slot)];
    slot.Type = decl.Type;
    slot.Value = DefaultScriptValue(decl.Type);
    if (decl.Init) {
      Current = decl.Pos;
      TScriptValue value = Eval(*decl.Init, MainFrame);
      // Evaluating the initializer moves Current, so it is put back so that conversion errors
      // point at the declaration.
      Current = decl.Pos;
      slot.Value = value.ConvertTo(decl.Type);
    }
  }
  // The main block runs in MainFrame, the same frame that Call passes as caller, after all globals
  // are set.
  if (Program.Main) ExecList(Program.Main->Body, MainFrame);
}

TScriptValue TScriptInterpreter::Call(const TRoutineDecl& routine) {
  TRunGuard guard(*this);
  Current = routine.Pos;
  // With no arguments, every parameter takes its default in CallScript.
  return CallScript(routine, {}, MainFrame, routine.Pos);
}

// ---------------------------------------------------------------------------------------------
// Statements

TScriptInterpreter::TFlow TScriptInterpreter::ExecList(const TStmtList& list, TFrame& frame) {
  for (const TStmtPtr& statement : list) {
    const TFlow flow = Exec(*statement, frame);
    // Any flow other than Normal stops the list at once and is passed up, so break, continue and
    // exit skip the rest of the block.
    if (flow != TFlow::Normal) return flow;
  }
  return TFlow::Normal;
}

TScriptInterpreter::TFlow TScriptInterpreter::Exec(const TStmt& statement, TFrame& frame) {
  Current = statement.Pos;
  Step();
  // Each statement sets Current, counts one step and checks the stack before it runs, so deep
  // recursion can stop on MaxStackBytes before MaxCallDepth is reached.
  CheckStack();
  switch (statement.Kind) {
    case TStmtKind::Empty:
      return TFlow::Normal;
    case TStmtKind::Assign: {
      const auto& s = static_cast<const TAssignStmt&>(statement);
      // The right side is evaluated before any part of the target, so calls on the right run
      // first.
      const TScriptValue value = Eval(*s.Value, frame);
      Assign(*s.Target, value, frame);
      return TFlow::Normal;
    }
    case TStmtKind::Call:
      Eval(*static_cast<const TCallStmt&>(statement).Call, frame);
      return TFlow::Normal;
    case TStmtKind::Compound:
      return ExecList(static_cast<const TCompoundStmt&>(statement).Body, frame);
    case TStmtKind::If:
      return ExecIf(static_cast<const TIfStmt&>(statement), frame);
    case TStmtKind::Case:
      return ExecCase(static_cast<const TCaseStmt&>(statement), frame);
    case TStmtKind::For:
      return ExecFor(static_cast<const TForStmt&>(statement), frame);
    case TStmtKind::While:
      return ExecWhile(static_cast<const TWhileStmt&>(statement), frame);
    case TStmtKind::Repeat:
      return ExecRepeat(static_cast<const TRepeatStmt&>(statement), frame);
    case TStmtKind::TryExcept:
      return ExecTryExcept(static_cast<const TTryExceptStmt&>(statement), frame);
    case TStmtKind::TryFinally:
      return ExecTryFinally(static_cast<const TTryFinallyStmt&>(statement), frame);
    case TStmtKind::Raise:
      ExecRaise(static_cast<const TRaiseStmt&>(statement), frame);
    case TStmtKind::Exit: {
      const auto& s = static_cast<const TExitStmt&>(statement);
      if (s.Value) {
        const TScriptValue value = Eval(*s.Value, frame);
        Current = s.Pos;
        // Exit with a value writes the result slot 0, converted to the function's type; Current is
        // reset so that a conversion error names the exit statement.
        Store(frame.Slots[0], value);
      }
      return TFlow::Exit;
    }
    case TStmtKind::Break:
      return TFlow::Break;
    case TStmtKind::Continue:
      return TFlow::Continue;
  }
  return TFlow::Normal;
}

TScriptInterpreter::TFlow TScriptInterpreter::ExecIf(const TIfStmt& s, TFrame& frame) {
  const TScriptValue condition = Eval(*s.Condition, frame);
  // Current moves to the condition, so a failure to read it as a boolean is reported there.
  Current = s.Condition->Pos;
  if (condition.AsBoolean()) return Exec(*s.Then, frame);
  if (s.Else) return Exec(*s.Else, frame);
  return TFlow::Normal;
}

TScriptInterpreter::TFlow TScriptInterpreter::ExecCase(const TCaseStmt& s, TFrame& frame) {
  const TScriptValue selector = Eval(*s.Selector, frame);
  // Labels are evaluated in source order, only until the first match, and that branch alone runs.
  // Ranges are inclusive, so label 1..3 matches selector 3. With no match, the else list runs, and
  // an empty one does nothing.
  for (const TCaseBranch& branch : s.Branches) {
    for (const TCaseLabel& label : branch.Labels) {
      const TScriptValue low = Eval(*label.Low, frame);
      bool match = false;
      if (label.High) {
        const TScriptValue high = Eval(*label.High, frame);
        Current = label.Low->Pos;
        match = ScriptLessOrEqual(low, selector) && ScriptLessOrEqual(selector, high);
      } else {
        Current = label.Low->Pos;
        match = ScriptEquals(low, selector);
      }
      if (match) return Exec(*branch.Body, frame);
    }
  }
  return ExecList(s.Else, frame);
}

TScriptInterpreter::TFlow TScriptInterpreter::ExecFor(const TForStmt& s, TFrame& frame) {
  // Both bounds are evaluated once, before the loop, so changing them in the body does not change
  // the number of rounds.
  const TScriptValue fromValue = Eval(*s.From, frame);
  Current = s.From->Pos;
  const int64_t from = fromValue.AsInteger();
  const TScriptValue toValue = Eval(*s.To, frame);
  Current = s.To->Pos;
  const int64_t to = toValue.AsInteger();
  TSlot& variable = SlotOf(s.Variable->Target, frame);
  // The counter i is private, and the script variable receives a copy each round, so assigning to
  // it in the body does not change the iteration. For k := 1 to 3 the body sees k = 1, 2, 3; for 5
  // to 3 it never runs.
  for (int64_t i = from; s.Down ? i >= to : i <= to; s.Down ? --i : ++i) {
    Current = s.Pos;
    Store(variable, TScriptValue::Integer(static_cast<int32_t>(i)));
    const TFlow flow = Exec(*s.Body, frame);
    // Continue needs no test: it goes on to the next round just like Normal.
    if (flow == TFlow::Break) break;
    if (flow == TFlow::Exit) return flow;
  }
  return TFlow::Normal;
}

TScriptInterpreter::TFlow TScriptInterpreter::ExecWhile(const TWhileStmt& s, TFrame& frame) {
  for (;;) {
    const TScriptValue condition = Eval(*s.Condition, frame);
    Current = s.Condition->Pos;
    if (!condition.AsBoolean()) return TFlow::Normal;
    const TFlow flow = Exec(*s.Body, frame);
    // Break ends the loop as Normal, so the statement after it runs, while Exit passes up to the
    // routine.
    if (flow == TFlow::Break) return TFlow::Normal;
    if (flow == TFlow::Exit) return flow;
    Current = s.Pos;
    // An extra step per round, on top of the body's own, so every round uses up budget.
    Step();
  }
}

TScriptInterpreter::TFlow TScriptInterpreter::ExecRepeat(const TRepeatStmt& s, TFrame& frame) {
  for (;;) {
    // The body runs at least once, and the loop ends when the until condition becomes true.
    const TFlow flow = ExecList(s.Body, frame);
    if (flow == TFlow::Break) return TFlow::Normal;
    if (flow == TFlow::Exit) return flow;
    const TScriptValue condition = Eval(*s.Condition, frame);
    Current = s.Condition->Pos;
    if (condition.AsBoolean()) return TFlow::Normal;
    Current = s.Pos;
    Step();
  }
}

TScriptInterpreter::TFlow TScriptInterpreter::ExecTryExcept(const TTryExceptStmt& s, TFrame& frame) {
  try {
    return ExecList(s.Body, frame);
  } catch (EScriptError& error) {
    // Fatal errors are rethrown untouched, so the script cannot swallow a step-budget or stack
    // overflow.
    if (error.IsFatal()) throw;
    Locate(error);
    // An except block with no 'on' handlers catches everything. Otherwise the error must match
    // some handler's class, or the block must have an else part; if not, it propagates.
    bool handled = s.Handlers.empty();
    for (const TExceptHandler& handler : s.Handlers) {
      if (ExceptionInherits(error.ClassName(), handler.ClassName)) handled = true;
    }
    if (!handled && !s.HasElse) throw;
    return ExecHandler(s, error, frame);
  }
}

TScriptInterpreter::TFlow TScriptInterpreter::ExecHandler(const TTryExceptStmt& s, const EScriptError& error,
                                                          TFrame& frame) {
  // Kept on Handling while the handler runs, so a bare raise and the builtins see it. TPop pops it
  // even if the handler throws, and nested handlers stack, with the innermost last.
  Handling.push_back(error);
  struct TPop {
    std::vector<EScriptError>& Stack;
    ~TPop() { Stack.pop_back(); }
  } pop{Handling};
  // The first matching 'on' handler in source order wins; if none matches, which the else part
  // allows, the else list runs.
  for (const TExceptHandler& handler : s.Handlers) {
    if (!ExceptionInherits(error.ClassName(), handler.ClassName)) continue;
    if (handler.VarKey.empty()) return Exec(*handler.Body, frame);
    // The object lives in this function's frame, and the variable is set back to Nil after the
    // body so that it holds no pointer past the handler's end.
    TScriptExceptionObject object(error);
    TSlot& slot = SlotOf(handler.Variable, frame);
    slot.Value = TScriptValue::Object(&object);
    const TFlow flow = Exec(*handler.Body, frame);
    slot.Value = TScriptValue::Nil();
    return flow;
  }
  return ExecList(s.Else, frame);
}

TScriptInterpreter::TFlow TScriptInterpreter::ExecTryFinally(const TTryFinallyStmt& s, TFrame& frame) {
  TFlow flow = TFlow::Normal;
  try {
    flow = ExecList(s.Body, frame);
  } catch (EScriptError& error) {
    Locate(error);
    // Ordinary errors run the finally block before continuing outward, but fatal ones skip it. If
    // the finally block throws, that new error replaces the original.
    if (!error.IsFatal()) ExecList(s.Finally, frame);
    throw;
  }
  const TFlow after = ExecList(s.Finally, frame);
  // A break, continue or exit in the finally block overrides the body's flow; otherwise the body's
  // flow, such as an Exit inside try, is kept.
  return after != TFlow::Normal ? after : flow;
}

void TScriptInterpreter::ExecRaise(const TRaiseStmt& s, TFrame& frame) {
  if (!s.Value) {
    if (Handling.empty()) Fail("Re-raising an exception is only allowed in an exception handler");
    // Throws a copy of the innermost handled error, keeping its class, message and position.
    throw EScriptError(Handling.back());
  }
  // Exception.Create(msg) and CreateFmt(fmt, args) build no object: the message is made and raised
  // under the class recorded on the call.
  if (s.Value->Kind == TExprKind::MethodCall) {
    const auto& call = static_cast<const TMethodCallExpr&>(*s.Value);
    const TScriptValue text = Eval(*call.Args[0], frame);
    std::u32string message = text.AsText();
    if (call.Key == "createfmt") {
      std::vector<TScriptValue> values;
      // CreateFmt's second argument may be a set constructor such as [a, b], and only each
      // element's Low is used; any other expression is passed as a single value.
      if (call.Args[1]->Kind == TExprKind::Set) {
        for (const TSetExpr::TElement& element : static_cast<const TSetExpr&>(*call.Args[1]).Elements) {
          values.push_back(Eval(*element.Low, frame));
        }
      } else {
        values.push_back(Eval(*call.Args[1], frame));
      }
      Current = s.Pos;
      message = FormatText(message, values, Engine.MaxStringLength);
    }
    Current = s.Pos;
    Fail(EncodeUtf8(message), call.ExceptionClass.c_str());
  }
  const TScriptValue value = Eval(*s.Value, frame);
  Current = s.Pos;
  // Raising a string uses it as the message under the default class. Raising a caught E raises its
  // message and class again, at this statement's position.
  if (value.Kind() == TScriptValueKind::String) Fail(EncodeUtf8(value.RawText()));
  if (value.Kind() == TScriptValueKind::Object) {
    if (const auto* object = dynamic_cast<const TScriptExceptionObject*>(value.AsObject())) {
      EScriptError error(object->Error.Message(), object->Error.ClassName());
      error.SetPosition(s.Pos.Line, s.Pos.Column);
      throw error;
    }
  }
  Fail("Exception object expected after 'raise' (such as Exception.Create('message'))");
}

// ---------------------------------------------------------------------------------------------
// Expressions

TScriptValue TScriptInterpreter::Eval(const TExpr& expr, TFrame& frame) {
  switch (expr.Kind) {
    case TExprKind::Literal:
      return static_cast<const TLiteralExpr&>(expr).Value;
    case TExprKind::Name:
      return EvalName(static_cast<const TNameExpr&>(expr), frame);
    case TExprKind::Call: {
      const auto& e = static_cast<const TCallExpr&>(expr);
      return CallTarget(e.Target, e.Args, frame, e.Pos);
    }
    case TExprKind::Unary: {
      // Unary and binary nodes check the stack themselves, because deeply nested expressions
      // recurse without passing through Exec.
      CheckStack();
      const auto& e = static_cast<const TUnaryExpr&>(expr);
      const TScriptValue operand = Eval(*e.Operand, frame);
      Current = e.Pos;
      return ApplyUnary(e.Op, operand);
    }
    case TExprKind::Binary:
      return EvalBinary(static_cast<const TBinaryExpr&>(expr), frame);
    case TExprKind::Index:
      return EvalIndex(static_cast<const TIndexExpr&>(expr), frame);
    case TExprKind::Member:
      return EvalMember(static_cast<const TMemberExpr&>(expr), frame);
    case TExprKind::MethodCall:
      // These nodes are valid only where ExecRaise, EvalIn and CallBuiltinRoutine read them
      // directly; anywhere else they fail.
      Current = expr.Pos;
      Fail("Exception objects can only be created in a raise statement");
    case TExprKind::Set:
      Current = expr.Pos;
      Fail("A set constructor is only allowed after 'in' and as the arguments of Format");
  }
  return {};
}

TScriptValue TScriptInterpreter::EvalName(const TNameExpr& e, TFrame& frame) {
  switch (e.Target.Binding) {
    case TNameBinding::Global:
    case TNameBinding::Local:
      return SlotOf(e.Target, frame).Value;
    case TNameBinding::Constant:
      return e.Target.Constant;
    case TNameBinding::HostVariable:
      // A host variable is claimed afresh at every read, so the host decides each time.
      return ReadHostVariable(e);
    case TNameBinding::Routine:
    case TNameBinding::HostProcedure:
    case TNameBinding::Builtin:
      // A routine name used without parentheses is called with no arguments, so x := GetValue
      // calls GetValue.
      return CallTarget(e.Target, {}, frame, e.Pos);
    case TNameBinding::Unresolved:
    case TNameBinding::ExceptionClass:
      break;
  }
  // Unresolved names and exception class names used as values end up here.
  Current = e.Pos;
  Fail("Undeclared identifier: '" + e.Name + "'");
}

TScriptValue TScriptInterpreter::EvalBinary(const TBinaryExpr& e, TFrame& frame) {
  CheckStack();
  if (e.Op == TBinaryOp::In) return EvalIn(e, frame);
  const TScriptValue left = Eval(*e.Left, frame);
  // and/or on booleans do not evaluate the right side when the left decides.
  if (left.Kind() == TScriptValueKind::Boolean) {
    if (e.Op == TBinaryOp::And && !left.RawBoolean()) return left;
    if (e.Op == TBinaryOp::Or && left.RawBoolean()) return left;
  }
  const TScriptValue right = Eval(*e.Right, frame);
  Current = e.Pos;
  return ApplyBinary(e.Op, left, right, Engine.MaxStringLength);
}

TScriptValue TScriptInterpreter::EvalIn(const TBinaryExpr& e, TFrame& frame) {
  const TScriptValue value = Eval(*e.Left, frame);
  // Elements are tested left to right, and evaluation stops at the first match, so later elements
  // may never be evaluated. Ranges are inclusive: 5 in [1..5] is true.
  for (const TSetExpr::TElement& element : static_cast<const TSetExpr&>(*e.Right).Elements) {
    const TScriptValue low = Eval(*element.Low, frame);
    Current = e.Pos;
    if (element.High) {
      const TScriptValue high = Eval(*element.High, frame);
      Current = e.Pos;
      if (ScriptLessOrEqual(low, value) && ScriptLessOrEqual(value, high)) return TScriptValue::Boolean(true);
    } else if (ScriptEquals(low, value)) {
      return TScriptValue::Boolean(true);
    }
  }
  return TScriptValue::Boolean(false);
}

TScriptValue TScriptInterpreter::EvalIndex(const TIndexExpr& e, TFrame& frame) {
  const TScriptValue base = Eval(*e.Base, frame);
  const TScriptValue index = Eval(*e.Index, frame);
  Current = e.Pos;
  if (base.Kind() != TScriptValueKind::String) {
    Fail(std::string("Only strings can be indexed, not (") + base.TypeName() + ")", "EVariantError");
  }
  const int32_t i = index.AsInteger();
  const std::u32string& text = base.RawText();
  // Indexes start at 1: for 'abc', s[1] is 'a' and s[3] is 'c', while 0 or 4 fail with
  // ERangeError. Each u32string element is one code point.
  if (i < 1 || static_cast<size_t>(i) > text.size()) {
    Fail("String index " + std::to_string(i) + " out of range (length " + std::to_string(text.size()) + ")",
         "ERangeError");
  }
  return TScriptValue::Text(std::u32string(1, text[static_cast<size_t>(i - 1)]));
}

TScriptValue TScriptInterpreter::EvalMember(const TMemberExpr& e, TFrame& frame) {
  const TScriptValue holder = Eval(*e.Object, frame);
  Current = e.Pos;
  if (holder.Kind() != TScriptValueKind::Object) {
    Fail("'" + e.Name + "': object reference expected, not (" + holder.TypeName() + ")", "EVariantError");
  }
  TScriptObject* object = holder.AsObject();
  if (object == nullptr) Fail("Cannot read property '" + e.Name + "' of nil");
  // Message is answered for caught exception objects, and ClassName for any object, before the
  // registry lookup; every other name goes to the registry.
  if (const auto* exception = dynamic_cast<const TScriptExceptionObject*>(object)) {
    if (e.Key == "message") return TScriptValue::String(exception->Error.Message());
  }
  if (e.Key == "classname") return TScriptValue::String(object->ScriptClassName());
  const TScriptRegistry::TPropertyEntry* property = Registry.FindProperty(*object, e.Key);
  if (property == nullptr) Fail("Unknown property '" + e.Name + "' of class " + object->ScriptClassName());
  if (!property->Getter)
    Fail("Property '" + e.Name + "' of class " + object->ScriptClassName() + " cannot be read");
  // The getter runs through Host, so a throwing getter becomes a script error.
  return Host([&] { return property->Getter(*object); });
}

void TScriptInterpreter::Assign(const TExpr& target, const TScriptValue& value, TFrame& frame) {
  switch (target.Kind) {
    case TExprKind::Name: {
      const auto& e = static_cast<const TNameExpr&>(target);
      Current = e.Pos;
      if (e.Target.Binding == TNameBinding::HostVariable) {
        WriteHostVariable(e, value);
      } else {
        Store(SlotOf(e.Target, frame), value);
      }
      return;
    }
    case TExprKind::Index: {
      const auto& e = static_cast<const TIndexExpr&>(target);
      const TScriptValue base = Eval(*e.Base, frame);
      const TScriptValue index = Eval(*e.Index, frame);
      Current = e.Pos;
      if (base.Kind() != TScriptValueKind::String) {
        Fail(std::string("Only strings can be indexed, not (") + base.TypeName() + ")", "EVariantError");
      }
      // The right side must convert to exactly one character; 'ab' or an empty string fails with
      // EConvertError.
      const std::u32string character = value.AsText();
      if (character.size() != 1)
        Fail("A single character expected for a string index assignment", "EConvertError");
      std::u32string text = base.RawText();
      const int32_t i = index.AsInteger();
      if (i < 1 || static_cast<size_t>(i) > text.size()) {
        Fail("String index " + std::to_string(i) + " out of range (length " + std::to_string(text.size()) +
                 ")",
             "ERangeError");
      }
      text[static_cast<size_t>(i - 1)] = character[0];
      // Strings are values, so s[i] := c builds a new string and assigns it back to the base
      // expression by recursion. A base that is a host variable or property thus gets a full
      // write.
      Assign(*e.Base, TScriptValue::Text(std::move(text)), frame);
      return;
    }
    case TExprKind::Member: {
      const auto& e = static_cast<const TMemberExpr&>(target);
      const TScriptValue holder = Eval(*e.Object, frame);
      Current = e.Pos;
      if (holder.Kind() != TScriptValueKind::Object) {
        Fail("'" + e.Name + "': object reference expected, not (" + holder.TypeName() + ")", "EVariantError");
      }
      TScriptObject* object = holder.AsObject();
      if (object == nullptr) Fail("Cannot set property '" + e.Name + "' of nil");
      const TScriptRegistry::TPropertyEntry* property = Registry.FindProperty(*object, e.Key);
      if (property == nullptr)
        Fail("Unknown property '" + e.Name + "' of class " + object->ScriptClassName());
      if (!property->Setter)
        Fail("Property '" + e.Name + "' of class " + object->ScriptClassName() + " is read-only");
      // The setter runs through Host, so whatever it throws reaches the script as an EScriptError.
      Host([&] { property->Setter(*object, value); });
      return;
    }
    default:
      Current = target.Pos;
      Fail("Left side cannot be assigned to");
  }
}

// ---------------------------------------------------------------------------------------------
// Calls

TScriptValue TScriptInterpreter::CallTarget(const TNameTarget& target, const std::vector<TExprPtr>& args,
                                            TFrame& frame, TSourcePos pos) {
  // Dispatches on the binding recorded for the name; any other binding fails as not callable.
  switch (target.Binding) {
    case TNameBinding::Routine:
      return CallScript(*target.Routine, args, frame, pos);
    case TNameBinding::HostProcedure:
      return CallHostProcedure(target.Index, args, frame, pos);
    case TNameBinding::Builtin:
      return CallBuiltinRoutine(static_cast<TBuiltinId>(target.Index), args, frame, pos);
    default:
      break;
  }
  Current = pos;
  Fail("Not a procedure or function");
}

TScriptValue TScriptInterpreter::CallScript(const TRoutineDecl& routine, const std::vector<TExprPtr>& args,
                                            TFrame& caller, TSourcePos pos) {
  Current = pos;
  CheckStack();
  // Depth counts nested script routine calls only. With MaxCallDepth 200, CallDepth reaches 200 on
  // the 200th nested call, and the 201st fails.
  if (CallDepth >= Engine.MaxCallDepth) {
    Fatal("Stack overflow: more than " + std::to_string(Engine.MaxCallDepth) + " nested calls (in '" +
          routine.Name + "')");
  }
  // TDepth undoes the increment on every way out of this call, including exceptions.
  struct TDepth {
    int& Depth;
    explicit TDepth(int& depth) : Depth(++depth) {}
    ~TDepth() { --Depth; }
    TDepth(const TDepth&) = delete;
    TDepth& operator=(const TDepth&) = delete;
  } depth(CallDepth);

  TFrame frame;
  frame.Slots.resize(static_cast<size_t>(routine.FrameSize));
  // Slot 0 holds the result: typed as the function's result type, or Variant for a procedure.
  frame.Slots[0].Type = routine.IsFunction ? routine.ResultType : TScriptType::Variant;
  frame.Slots[0].Value = DefaultScriptValue(frame.Slots[0].Type);
  for (size_t i = 0; i < routine.Params.size(); ++i) {
    const TParamDecl& param = routine.Params[i];
    TSlot& slot = frame.Slots[i + 1];
    slot.Type = param.Type;
    // Var and out parameters point Ref at the caller's slot instead of copying, so the callee's
    // writes land in the caller's variable.
    if (i < args.size() && (param.Mode == TParamMode::Var || param.Mode == TParamMode::Out)) {
      slot.Ref = &SlotOf(static_cast<const TNameExpr&>(*args[i]).Target, caller);
      continue;
    }
    // Value parameters are evaluated in the caller's frame, left to right, and converted to the
    // parameter type; a missing argument takes its default, evaluated again at each call.
    const TScriptValue value = i < args.size() ? Eval(*args[i], caller) : Eval(*param.Default, caller);
    Current = i < args.size() ? args[i]->Pos : pos;
    slot.Value = value.ConvertTo(param.Type);
  }
  // Locals start at their type's default, and their initializers run in the callee's frame, so
  // they can use parameters and earlier locals.
  for (const TVarDecl& local : routine.Locals) {
    TSlot& slot = frame.Slots[static_cast<size_t>(local.Slot)];
    slot.Type = local.Type;
    slot.Value = DefaultScriptValue(local.Type);
    if (local.Init) {
      const TScriptValue value = Eval(*local.Init, frame);
      Current = local.Pos;
      slot.Value = value.ConvertTo(local.Type);
    }
  }
  ExecList(routine.Body->Body, frame);
  // The returned flow is not needed: Exit only stops the body, and a function's result is whatever
  // slot 0 holds when the body ends.
  return routine.IsFunction ? frame.Slots[0].Value : TScriptValue();
}

TScriptValue TScriptInterpreter::CallHostProcedure(int index, const std::vector<TExprPtr>& args,
                                                   TFrame& frame, TSourcePos pos) {
  const TScriptRegistry::TProcedureEntry& entry = Registry.Procedure(index);
  std::vector<TScriptValue> values;
  values.reserve(args.size());
  // Arguments are evaluated in order and converted to the registered parameter types before the
  // host runs.
  for (size_t i = 0; i < args.size(); ++i) {
    const TScriptValue value = Eval(*args[i], frame);
    Current = args[i]->Pos;
    values.push_back(value.ConvertTo(entry.ParamTypes[i]));
  }
  Current = pos;
  TScriptValue result = Host([&] { return entry.Call(values); });
  // A procedure's result is dropped, and a function's is converted to its registered result type.
  if (entry.ResultType == TScriptType::None) return {};
  return result.ConvertTo(entry.ResultType);
}

TScriptValue TScriptInterpreter::CallBuiltinRoutine(TBuiltinId id, const std::vector<TExprPtr>& args,
                                                    TFrame& frame, TSourcePos pos) {
  switch (id) {
    case TBuiltinId::Inc:
    case TBuiltinId::Dec: {
      // Inc, Dec, Delete and Insert change their variable argument, so they read it and write it
      // back through Assign, which also reaches host variables and properties. Inc(x) adds 1 and
      // Inc(x, 5) adds 5.
      const TScriptValue delta = args.size() > 1 ? Eval(*args[1], frame) : TScriptValue::Integer(1);
      const TScriptValue current = Eval(*args[0], frame);
      Current = pos;
      Assign(*args[0], IncrementValue(current, delta, id == TBuiltinId::Dec), frame);
      return {};
    }
    case TBuiltinId::Delete: {
      const TScriptValue index = Eval(*args[1], frame);
      const TScriptValue count = Eval(*args[2], frame);
      const TScriptValue current = Eval(*args[0], frame);
      Current = pos;
      Assign(*args[0], DeleteFromText(current, index, count), frame);
      return {};
    }
    // Insert(piece, s, index): here the variable is the second argument.
    case TBuiltinId::Insert: {
      const TScriptValue piece = Eval(*args[0], frame);
      const TScriptValue index = Eval(*args[2], frame);
      const TScriptValue current = Eval(*args[1], frame);
      Current = pos;
      Assign(*args[1], InsertIntoText(piece, current, index, Engine.MaxStringLength), frame);
      return {};
    }
    default:
      break;
  }
  const TBuiltinInfo& info = BuiltinInfo(id);
  std::vector<TScriptValue> values(args.size());
  std::vector<TScriptValue> array;
  bool hasArray = false;
  for (size_t i = 0; i < args.size(); ++i) {
    // A set constructor in the builtin's array position becomes an open array, as in
    // Format('%d-%d', [a, b]), and that position in values stays Empty; ranges are rejected there.
    if (static_cast<int>(i) == info.ArrayArg && args[i]->Kind == TExprKind::Set) {
      hasArray = true;
      for (const TSetExpr::TElement& element : static_cast<const TSetExpr&>(*args[i]).Elements) {
        if (element.High) {
          Current = element.High->Pos;
          Fail("A range is not allowed in the arguments of " + std::string(info.Name));
        }
        array.push_back(Eval(*element.Low, frame));
      }
    } else {
      values[i] = Eval(*args[i], frame);
    }
  }
  Current = pos;
  // Each builtin call gets a fresh context carrying the clock, the string limit and the message
  // being handled.
  return CallBuiltin(id, values, hasArray ? &array : nullptr, BuiltinContext());
}

// ---------------------------------------------------------------------------------------------
// Host variables

int TScriptInterpreter::ClaimHostVariable(const std::string& name) {
  // The id starts at -1, so with no OnGetUserVarID, or one that leaves the id alone, the name is
  // undeclared. The claim is repeated at every read and write, with the name as written.
  int id = -1;
  if (Engine.OnGetUserVarID) Host([&] { Engine.OnGetUserVarID(name, id); });
  if (id == -1) Fail("Undeclared identifier: '" + name + "'");
  return id;
}

TScriptValue TScriptInterpreter::ReadHostVariable(const TNameExpr& e) {
  Current = e.Pos;
  const int id = ClaimHostVariable(e.Name);
  TScriptValue value;
  // Without OnGetUserVar, a claimed variable reads as an Empty value.
  if (Engine.OnGetUserVar) Host([&] { Engine.OnGetUserVar(e.Name, id, value); });
  return value;
}

void TScriptInterpreter::WriteHostVariable(const TNameExpr& e, const TScriptValue& value) {
  Current = e.Pos;
  const int id = ClaimHostVariable(e.Name);
  // Without OnSetUserVar, a write to a claimed variable has no effect.
  if (Engine.OnSetUserVar) Host([&] { Engine.OnSetUserVar(e.Name, id, value); });
}

}  // namespace corvandel
