#pragma once

#include <cstddef>

#include "scripting/TScriptValue.h"

// The operators of the script language on variant values, as Object Pascal's variants do them:
// integer arithmetic that leaves the 32-bit range continues in floating point, "/" always divides
// in floating point, a string meeting a number is read as a number, strings compare by code
// point (case-sensitive), and and/or/xor/not are logical on booleans and bitwise on integers.
namespace corvandel {

enum class TBinaryOp : unsigned char {
  Add,
  Subtract,
  Multiply,
  Divide,
  IntDiv,
  Mod,
  And,
  Or,
  Xor,
  Shl,
  Shr,
  Equal,
  NotEqual,
  Less,
  Greater,
  LessEqual,
  GreaterEqual,
  In
};
enum class TUnaryOp : unsigned char { Not, Negate, Plus };

// The operator as written in scripts ("div", "<>", ...).
const char* OperatorText(TBinaryOp op);

// Every binary operator except In. Throws EScriptError. `maxLength` bounds concatenation.
TScriptValue ApplyBinary(TBinaryOp op, const TScriptValue& left, const TScriptValue& right, size_t maxLength);
TScriptValue ApplyUnary(TUnaryOp op, const TScriptValue& operand);
// Equality as "=" tests it (throws where "=" would).
bool ScriptEquals(const TScriptValue& left, const TScriptValue& right);
// left <= right (for ranges in sets and case labels).
bool ScriptLessOrEqual(const TScriptValue& left, const TScriptValue& right);

}  // namespace corvandel
