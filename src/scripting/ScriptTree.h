#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "scripting/ScriptOperators.h"
#include "scripting/TScriptToken.h"
#include "scripting/TScriptValue.h"

// The tree a script is read into. The parser builds it; the resolver then binds every name (to a
// variable slot, a routine, a built-in, a constant or a host variable) so that the interpreter
// never looks a name up by text again.
namespace corvandel {

struct TRoutineDecl;

// ---------------------------------------------------------------------------------------------
// Names

// What a name stands for.
enum class TNameBinding : unsigned char {
  Unresolved,
  Global,         // Index: slot among the script's global variables and constants
  Local,          // Index: slot in the running routine's frame (0 is Result)
  Constant,       // a built-in constant (True, clRed, ...): Constant
  HostVariable,   // unknown to the script: offered to the host at run time
  Routine,        // Routine
  HostProcedure,  // Index: entry of the registry
  Builtin,        // Index: TBuiltinId
  ExceptionClass  // Exception, EConvertError, ... (only before .Create and after 'on')
};

struct TNameTarget {
  TNameBinding Binding = TNameBinding::Unresolved;
  int Index = -1;
  bool ReadOnly = false;  // constants and const parameters
  const TRoutineDecl* Routine = nullptr;
  TScriptValue Constant;
};

// ---------------------------------------------------------------------------------------------
// Expressions

enum class TExprKind : unsigned char { Literal, Name, Call, Unary, Binary, Index, Member, MethodCall, Set };

struct TExpr {
  TExpr(TExprKind kind, TSourcePos pos) : Kind(kind), Pos(pos) {}
  TExpr(const TExpr&) = delete;
  TExpr& operator=(const TExpr&) = delete;
  virtual ~TExpr() = default;

  TExprKind Kind;
  TSourcePos Pos;
  int Height = 1;  // levels of the subtree; bounded by the parser
};
using TExprPtr = std::unique_ptr<TExpr>;

struct TLiteralExpr : TExpr {
  TLiteralExpr(TSourcePos pos, TScriptValue value)
      : TExpr(TExprKind::Literal, pos), Value(std::move(value)) {}
  TScriptValue Value;
};

// A name on its own: a variable, a constant, or a routine called without parentheses.
struct TNameExpr : TExpr {
  TNameExpr(TSourcePos pos, std::string name, std::string key)
      : TExpr(TExprKind::Name, pos), Name(std::move(name)), Key(std::move(key)) {}
  std::string Name;  // as written
  std::string Key;
  TNameTarget Target;
};

// name(arguments)
struct TCallExpr : TExpr {
  TCallExpr(TSourcePos pos, std::string name, std::string key)
      : TExpr(TExprKind::Call, pos), Name(std::move(name)), Key(std::move(key)) {}
  std::string Name;
  std::string Key;
  std::vector<TExprPtr> Args;
  TNameTarget Target;
};

struct TUnaryExpr : TExpr {
  TUnaryExpr(TSourcePos pos, TUnaryOp op, TExprPtr operand)
      : TExpr(TExprKind::Unary, pos), Op(op), Operand(std::move(operand)) {}
  TUnaryOp Op;
  TExprPtr Operand;
};

struct TBinaryExpr : TExpr {
  TBinaryExpr(TSourcePos pos, TBinaryOp op, TExprPtr left, TExprPtr right)
      : TExpr(TExprKind::Binary, pos), Op(op), Left(std::move(left)), Right(std::move(right)) {}
  TBinaryOp Op;
  TExprPtr Left;
  TExprPtr Right;
};

// base[index]
struct TIndexExpr : TExpr {
  TIndexExpr(TSourcePos pos, TExprPtr base, TExprPtr index)
      : TExpr(TExprKind::Index, pos), Base(std::move(base)), Index(std::move(index)) {}
  TExprPtr Base;
  TExprPtr Index;
};

// object.Name (a property of a host object)
struct TMemberExpr : TExpr {
  TMemberExpr(TSourcePos pos, TExprPtr object, std::string name, std::string key)
      : TExpr(TExprKind::Member, pos),
        Object(std::move(object)),
        Name(std::move(name)),
        Key(std::move(key)) {}
  TExprPtr Object;
  std::string Name;
  std::string Key;
};

// object.Name(arguments); only Exception.Create(...) and Exception.CreateFmt(...) are known.
struct TMethodCallExpr : TExpr {
  TMethodCallExpr(TSourcePos pos, TExprPtr object, std::string name, std::string key)
      : TExpr(TExprKind::MethodCall, pos),
        Object(std::move(object)),
        Name(std::move(name)),
        Key(std::move(key)) {}
  TExprPtr Object;
  std::string Name;
  std::string Key;
  std::vector<TExprPtr> Args;
  std::string ExceptionClass;  // set by the resolver for Exception.Create
};

// [a, b, c..d]: the right side of 'in' and the argument list of Format.
struct TSetExpr : TExpr {
  explicit TSetExpr(TSourcePos pos) : TExpr(TExprKind::Set, pos) {}
  struct TElement {
    TExprPtr Low;
    TExprPtr High;  // null for a single value
  };
  std::vector<TElement> Elements;
};

// ---------------------------------------------------------------------------------------------
// Statements

enum class TStmtKind : unsigned char {
  Empty,
  Assign,
  Call,
  Compound,
  If,
  Case,
  For,
  While,
  Repeat,
  TryExcept,
  TryFinally,
  Raise,
  Exit,
  Break,
  Continue
};

struct TStmt {
  TStmt(TStmtKind kind, TSourcePos pos) : Kind(kind), Pos(pos) {}
  TStmt(const TStmt&) = delete;
  TStmt& operator=(const TStmt&) = delete;
  virtual ~TStmt() = default;

  TStmtKind Kind;
  TSourcePos Pos;
};
using TStmtPtr = std::unique_ptr<TStmt>;
using TStmtList = std::vector<TStmtPtr>;

struct TAssignStmt : TStmt {
  explicit TAssignStmt(TSourcePos pos) : TStmt(TStmtKind::Assign, pos) {}
  TExprPtr Target;
  TExprPtr Value;
};

struct TCallStmt : TStmt {
  TCallStmt(TSourcePos pos, TExprPtr call) : TStmt(TStmtKind::Call, pos), Call(std::move(call)) {}
  TExprPtr Call;  // TNameExpr, TCallExpr or TMethodCallExpr
};

struct TCompoundStmt : TStmt {
  explicit TCompoundStmt(TSourcePos pos) : TStmt(TStmtKind::Compound, pos) {}
  TStmtList Body;
};

struct TIfStmt : TStmt {
  explicit TIfStmt(TSourcePos pos) : TStmt(TStmtKind::If, pos) {}
  TExprPtr Condition;
  TStmtPtr Then;
  TStmtPtr Else;
};

struct TCaseLabel {
  TExprPtr Low;
  TExprPtr High;  // null for a single value
};

struct TCaseBranch {
  std::vector<TCaseLabel> Labels;
  TStmtPtr Body;
};

struct TCaseStmt : TStmt {
  explicit TCaseStmt(TSourcePos pos) : TStmt(TStmtKind::Case, pos) {}
  TExprPtr Selector;
  std::vector<TCaseBranch> Branches;
  TStmtList Else;
};

struct TForStmt : TStmt {
  explicit TForStmt(TSourcePos pos) : TStmt(TStmtKind::For, pos) {}
  std::unique_ptr<TNameExpr> Variable;
  TExprPtr From;
  TExprPtr To;
  bool Down = false;
  TStmtPtr Body;
};

struct TWhileStmt : TStmt {
  explicit TWhileStmt(TSourcePos pos) : TStmt(TStmtKind::While, pos) {}
  TExprPtr Condition;
  TStmtPtr Body;
};

struct TRepeatStmt : TStmt {
  explicit TRepeatStmt(TSourcePos pos) : TStmt(TStmtKind::Repeat, pos) {}
  TStmtList Body;
  TExprPtr Condition;
};

// on [Name:] ClassName do Body
struct TExceptHandler {
  TSourcePos Pos;
  std::string VarName;  // empty when the handler names no variable
  std::string VarKey;
  std::string ClassName;
  std::string ClassKey;
  TNameTarget Variable;  // the hidden slot that holds the exception object
  TStmtPtr Body;
};

struct TTryExceptStmt : TStmt {
  explicit TTryExceptStmt(TSourcePos pos) : TStmt(TStmtKind::TryExcept, pos) {}
  TStmtList Body;
  std::vector<TExceptHandler> Handlers;  // the 'on' form
  TStmtList Else;                        // the plain handler, or the 'else' of the 'on' form
  bool HasElse = false;
};

struct TTryFinallyStmt : TStmt {
  explicit TTryFinallyStmt(TSourcePos pos) : TStmt(TStmtKind::TryFinally, pos) {}
  TStmtList Body;
  TStmtList Finally;
};

struct TRaiseStmt : TStmt {
  explicit TRaiseStmt(TSourcePos pos) : TStmt(TStmtKind::Raise, pos) {}
  TExprPtr Value;  // null: raise the exception being handled again
};

struct TExitStmt : TStmt {
  explicit TExitStmt(TSourcePos pos) : TStmt(TStmtKind::Exit, pos) {}
  TExprPtr Value;  // Exit(value) in a function
};

// ---------------------------------------------------------------------------------------------
// Declarations

enum class TParamMode : unsigned char { Value, Var, Const, Out };

struct TVarDecl {
  std::string Name;
  std::string Key;
  TSourcePos Pos;
  TScriptType Type = TScriptType::Variant;
  TExprPtr Init;  // the value of a constant, or of an initialised variable
  bool IsConst = false;
  int Slot = -1;
};

struct TParamDecl {
  std::string Name;
  std::string Key;
  TSourcePos Pos;
  TParamMode Mode = TParamMode::Value;
  TScriptType Type = TScriptType::Variant;
  TExprPtr Default;
};

struct TRoutineDecl {
  std::string Name;
  std::string Key;
  TSourcePos Pos;
  bool IsFunction = false;
  std::vector<TParamDecl> Params;  // slots 1..n
  TScriptType ResultType = TScriptType::Variant;
  std::vector<TVarDecl> Locals;  // slots after the parameters
  std::unique_ptr<TCompoundStmt> Body;
  int RequiredParams = 0;
  int FrameSize = 1;  // Result, parameters, locals and hidden slots
};

struct TScriptProgram {
  std::vector<TVarDecl> Globals;
  std::vector<std::unique_ptr<TRoutineDecl>> Routines;
  std::unordered_map<std::string, const TRoutineDecl*> RoutineIndex;
  std::unique_ptr<TCompoundStmt> Main;  // null without a main block
  int GlobalCount = 0;                  // declared and hidden global slots

  const TRoutineDecl* FindRoutine(const std::string& key) const {
    const auto found = RoutineIndex.find(key);
    return found == RoutineIndex.end() ? nullptr : found->second;
  }
};

}  // namespace corvandel
