/*
 * Evaluates the script's binary and unary operators on TScriptValue operands. ApplyBinary joins
 * strings inline and otherwise dispatches: + - * / to Arithmetic, div, mod, shifts and and/or/xor
 * to Integral, and the six comparisons to Compare, whose -1/0/1/2 result is mapped to a boolean.
 * Where no string, object or boolean rule applies first, operands pass through AsNumber, so Empty
 * counts as 0, True as -1 and a string as its numeric value. Object operands raise EVariantError
 * except for = and <> against another object or Empty. ScriptEquals and ScriptLessOrEqual reuse
 * Compare so they follow the same rules as the operators.
 */
#include "scripting/ScriptOperators.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "scripting/EScriptError.h"
#include "scripting/ScriptConvert.h"

namespace corvandel {
namespace {

using K = TScriptValueKind;

// Raised for operand kinds an operator cannot take, naming both operand types.
[[noreturn]] void NotApplicable(TBinaryOp op, const TScriptValue& a, const TScriptValue& b) {
  throw EScriptError(std::string("Operator '") + OperatorText(op) + "' not applicable to operands of type (" +
                         a.TypeName() + ") and (" + b.TypeName() + ")",
                     "EVariantError");
}

// A string that meets a number in arithmetic or comparison is read as a number, as variants do.
TScriptValue AsNumber(const TScriptValue& v) {
  // Empty reads as 0, True as -1 and False as 0. A string is parsed as a float and kept as Integer
  // when whole and within the signed 32-bit range: "42" gives Integer 42, while "2.5" and
  // "3000000000" give Float. Other kinds are returned unchanged.
  switch (v.Kind()) {
    case K::Empty:
      return TScriptValue::Integer(0);
    case K::Boolean:
      return TScriptValue::Integer(v.RawBoolean() ? -1 : 0);
    case K::String: {
      const double d = v.AsFloat();
      if (std::trunc(d) == d && d >= -2147483648.0 && d <= 2147483647.0) {
        return TScriptValue::Integer(static_cast<int32_t>(d));
      }
      return TScriptValue::Float(d);
    }
    default:
      return v;
  }
}

// Integer results stay Integer while they fit 32 bits and become Float otherwise: 2147483647 + 1
// gives Float 2147483648.
TScriptValue IntegerOrFloat(int64_t value) {
  if (value >= INT32_MIN && value <= INT32_MAX) return TScriptValue::Integer(static_cast<int32_t>(value));
  return TScriptValue::Float(static_cast<double>(value));
}

void CheckLength(size_t length, size_t maxLength) {
  if (length > maxLength) {
    throw EScriptError("String too long (more than " + std::to_string(maxLength) + " characters)");
  }
}

TScriptValue Arithmetic(TBinaryOp op, const TScriptValue& left, const TScriptValue& right) {
  // Objects are rejected up front because AsNumber would return them unchanged.
  if (left.Kind() == K::Object || right.Kind() == K::Object) NotApplicable(op, left, right);
  const TScriptValue a = AsNumber(left);
  const TScriptValue b = AsNumber(right);
  // Division runs in floating point before the integer path, so 7 / 2 gives 3.5 and 4 / 2 gives
  // Float 2; a zero divisor, including the string "0", raises EZeroDivide.
  if (op == TBinaryOp::Divide) {
    const double divisor = b.AsFloat();
    if (divisor == 0) throw EScriptError("Division by zero", "EZeroDivide");
    return TScriptValue::Float(a.AsFloat() / divisor);
  }
  // Two integers are added, subtracted or multiplied in 64 bits; any float or DateTime operand
  // goes through doubles below.
  if (a.Kind() == K::Integer && b.Kind() == K::Integer) {
    const int64_t x = a.RawInteger();
    const int64_t y = b.RawInteger();
    if (op == TBinaryOp::Add) return IntegerOrFloat(x + y);
    if (op == TBinaryOp::Subtract) return IntegerOrFloat(x - y);
    return IntegerOrFloat(x * y);
  }
  const double x = a.AsFloat();
  const double y = b.AsFloat();
  const bool dateLeft = a.Kind() == K::DateTime;
  const bool dateRight = b.Kind() == K::DateTime;
  // A DateTime stays a DateTime when a plain number is added to it or subtracted from it. Date
  // plus date, date minus date (the difference in days), number minus date and every product give
  // Float.
  switch (op) {
    case TBinaryOp::Add:
      return dateLeft != dateRight ? TScriptValue::DateTime(x + y) : TScriptValue::Float(x + y);
    case TBinaryOp::Subtract:
      return dateLeft && !dateRight ? TScriptValue::DateTime(x - y) : TScriptValue::Float(x - y);
    default:
      return TScriptValue::Float(x * y);
  }
}

TScriptValue Integral(TBinaryOp op, const TScriptValue& left, const TScriptValue& right) {
  if (left.Kind() == K::Object || right.Kind() == K::Object) NotApplicable(op, left, right);
  // and, or and xor are logical only when both sides are booleans; a boolean meeting an integer
  // goes the bitwise way with True as -1.
  const bool logical = (op == TBinaryOp::And || op == TBinaryOp::Or || op == TBinaryOp::Xor) &&
                       left.Kind() == K::Boolean && right.Kind() == K::Boolean;
  if (logical) {
    const bool x = left.RawBoolean();
    const bool y = right.RawBoolean();
    if (op == TBinaryOp::And) return TScriptValue::Boolean(x && y);
    if (op == TBinaryOp::Or) return TScriptValue::Boolean(x || y);
    return TScriptValue::Boolean(x != y);
  }
  const int32_t x = AsNumber(left).AsInteger();
  const int32_t y = AsNumber(right).AsInteger();
  const auto ux = static_cast<uint32_t>(x);
  const auto uy = static_cast<uint32_t>(y);
  switch (op) {
    case TBinaryOp::IntDiv:
    case TBinaryOp::Mod:
      // Zero divisors are checked first. INT32_MIN div -1 has no 32-bit result and raises
      // EIntOverflow, while its mod is 0; the pair is never handed to C++ division.
      if (y == 0) throw EScriptError("Division by zero", "EDivByZero");
      if (x == INT32_MIN && y == -1) {
        if (op == TBinaryOp::Mod) return TScriptValue::Integer(0);
        throw EScriptError("Integer overflow", "EIntOverflow");
      }
      // C++ division truncates toward zero and the remainder takes the dividend's sign: -7 div 2
      // gives -3, -7 mod 2 gives -1.
      return TScriptValue::Integer(op == TBinaryOp::IntDiv ? x / y : x % y);
    case TBinaryOp::And:
      // The bitwise operators work on the unsigned bit patterns, so negative operands keep their
      // two's complement bits.
      return TScriptValue::Integer(static_cast<int32_t>(ux & uy));
    case TBinaryOp::Or:
      return TScriptValue::Integer(static_cast<int32_t>(ux | uy));
    case TBinaryOp::Xor:
      return TScriptValue::Integer(static_cast<int32_t>(ux ^ uy));
    case TBinaryOp::Shl:
      // The shift count keeps only its low five bits, so 1 shl 33 gives 2. The default branch is
      // shr, which shifts unsigned: -1 shr 28 gives 15.
      return TScriptValue::Integer(static_cast<int32_t>(ux << (uy & 31u)));
    default:
      return TScriptValue::Integer(static_cast<int32_t>(ux >> (uy & 31u)));
  }
}

// -1, 0, 1, or 2 for unordered (NaN).
int Compare(TBinaryOp op, const TScriptValue& left, const TScriptValue& right) {
  const K a = left.Kind();
  const K b = right.Kind();
  // A string against a string or Empty compares by code point with Empty read as "", so "B" < "a".
  // Two Empty values skip this and compare equal as numbers.
  if ((a == K::String || a == K::Empty) && (b == K::String || b == K::Empty) &&
      !(a == K::Empty && b == K::Empty)) {
    const std::u32string empty;
    const std::u32string& x = a == K::String ? left.RawText() : empty;
    const std::u32string& y = b == K::String ? right.RawText() : empty;
    const int c = x.compare(y);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  // Objects allow only = and <>: two objects are equal when they are the same object, and an
  // object against Empty is equal when it is nil. Ordering, or an object against any other kind,
  // raises EVariantError.
  if (a == K::Object || b == K::Object) {
    const bool equality = op == TBinaryOp::Equal || op == TBinaryOp::NotEqual;
    if (equality && a == K::Object && b == K::Object) return left.SameObject(right) ? 0 : 1;
    if (equality && (a == K::Empty || b == K::Empty)) return (a == K::Object ? left : right).IsNil() ? 0 : 1;
    NotApplicable(op, left, right);
  }
  // Two booleans compare as 0 and 1, so False < True; a boolean against a number goes through
  // AsNumber instead, where True is -1.
  if (a == K::Boolean && b == K::Boolean) {
    return static_cast<int>(left.RawBoolean()) - static_cast<int>(right.RawBoolean());
  }
  const TScriptValue x = AsNumber(left);
  const TScriptValue y = AsNumber(right);
  // After AsNumber a string meets a number as a number, so "10" = 10 holds. Integers compare
  // exactly, everything else as doubles.
  if (x.Kind() == K::Integer && y.Kind() == K::Integer) {
    return x.RawInteger() < y.RawInteger() ? -1 : (x.RawInteger() > y.RawInteger() ? 1 : 0);
  }
  const double dx = x.AsFloat();
  const double dy = y.AsFloat();
  if (dx < dy) return -1;
  if (dx > dy) return 1;
  if (dx == dy) return 0;
  // Only NaN reaches here; 2 makes =, <, >, <= and >= false and <> true.
  return 2;
}

}  // namespace

const char* OperatorText(TBinaryOp op) {
  switch (op) {
    case TBinaryOp::Add:
      return "+";
    case TBinaryOp::Subtract:
      return "-";
    case TBinaryOp::Multiply:
      return "*";
    case TBinaryOp::Divide:
      return "/";
    case TBinaryOp::IntDiv:
      return "div";
    case TBinaryOp::Mod:
      return "mod";
    case TBinaryOp::And:
      return "and";
    case TBinaryOp::Or:
      return "or";
    case TBinaryOp::Xor:
      return "xor";
    case TBinaryOp::Shl:
      return "shl";
    case TBinaryOp::Shr:
      return "shr";
    case TBinaryOp::Equal:
      return "=";
    case TBinaryOp::NotEqual:
      return "<>";
    case TBinaryOp::Less:
      return "<";
    case TBinaryOp::Greater:
      return ">";
    case TBinaryOp::LessEqual:
      return "<=";
    case TBinaryOp::GreaterEqual:
      return ">=";
    case TBinaryOp::In:
      return "in";
  }
  // Reached only for a value outside the listed enumerators.
  return "?";
}

TScriptValue ApplyBinary(TBinaryOp op, const TScriptValue& left, const TScriptValue& right,
                         size_t maxLength) {
  switch (op) {
    case TBinaryOp::Add: {
      const K a = left.Kind();
      const K b = right.Kind();
      // + joins when both sides are strings or one is Empty; a string with a number goes to
      // Arithmetic instead, so "1" + 2 gives 3.
      if ((a == K::String && (b == K::String || b == K::Empty)) || (a == K::Empty && b == K::String)) {
        const std::u32string empty;
        const std::u32string& x = a == K::String ? left.RawText() : empty;
        const std::u32string& y = b == K::String ? right.RawText() : empty;
        // The combined length is checked before any memory is reserved.
        CheckLength(x.size() + y.size(), maxLength);
        std::u32string joined;
        joined.reserve(x.size() + y.size());
        joined.append(x).append(y);
        return TScriptValue::Text(std::move(joined));
      }
      return Arithmetic(op, left, right);
    }
    case TBinaryOp::Subtract:
    case TBinaryOp::Multiply:
    case TBinaryOp::Divide:
      return Arithmetic(op, left, right);
    case TBinaryOp::IntDiv:
    case TBinaryOp::Mod:
    case TBinaryOp::And:
    case TBinaryOp::Or:
    case TBinaryOp::Xor:
    case TBinaryOp::Shl:
    case TBinaryOp::Shr:
      return Integral(op, left, right);
    case TBinaryOp::Equal:
    case TBinaryOp::NotEqual:
    case TBinaryOp::Less:
    case TBinaryOp::Greater:
    case TBinaryOp::LessEqual:
    case TBinaryOp::GreaterEqual: {
      // Each operator reads Compare's result; 2 (NaN) satisfies only <>.
      const int c = Compare(op, left, right);
      bool result = false;
      if (op == TBinaryOp::Equal) result = c == 0;
      if (op == TBinaryOp::NotEqual) result = c != 0;
      if (op == TBinaryOp::Less) result = c == -1;
      if (op == TBinaryOp::Greater) result = c == 1;
      if (op == TBinaryOp::LessEqual) result = c == -1 || c == 0;
      if (op == TBinaryOp::GreaterEqual) result = c == 1 || c == 0;
      return TScriptValue::Boolean(result);
    }
    case TBinaryOp::In:
      break;
  }
  // Reached for In, which this function does not evaluate.
  throw EScriptError("Operator 'in' needs a set such as [1, 3..5]");
}

TScriptValue ApplyUnary(TUnaryOp op, const TScriptValue& operand) {
  if (operand.Kind() == K::Object) {
    throw EScriptError(std::string("Operator '") + (op == TUnaryOp::Not ? "not" : "-") +
                           "' not applicable to operand of type (Object)",
                       "EVariantError");
  }
  if (op == TUnaryOp::Not) {
    if (operand.Kind() == K::Boolean) return TScriptValue::Boolean(!operand.RawBoolean());
    if (operand.Kind() == K::String) {
      // not on a string first looks for true or false, trimmed and in any ASCII case, and negates
      // it as a boolean: not ' TRUE ' gives False. Any other string is read as a number.
      const std::u32string word = LowerCaseAscii(std::u32string(TrimText(operand.RawText())));
      if (word == U"true" || word == U"false") return TScriptValue::Boolean(word == U"false");
    }
    // Otherwise not is the bitwise complement of the 32-bit integer: not 0 gives -1, not 5 gives
    // -6.
    return TScriptValue::Integer(~AsNumber(operand).AsInteger());
  }
  const TScriptValue n = AsNumber(operand);
  // Unary plus returns the AsNumber form, so +"5" gives Integer 5 and +True gives -1.
  if (op == TUnaryOp::Plus) return n;
  switch (n.Kind()) {
    case K::Integer:
      // Negation goes through 64 bits so that negating -2147483648 gives Float 2147483648.
      return IntegerOrFloat(-static_cast<int64_t>(n.RawInteger()));
    case K::DateTime:
      // A negated DateTime keeps its DateTime kind.
      return TScriptValue::DateTime(-n.RawDateTime());
    default:
      return TScriptValue::Float(-n.AsFloat());
  }
}

bool ScriptEquals(const TScriptValue& left, const TScriptValue& right) {
  // Follows the rules of =, so objects compare by identity and an object against a number throws.
  return Compare(TBinaryOp::Equal, left, right) == 0;
}

bool ScriptLessOrEqual(const TScriptValue& left, const TScriptValue& right) {
  // Passes LessEqual, so object operands throw and a NaN operand gives false.
  const int c = Compare(TBinaryOp::LessEqual, left, right);
  return c == -1 || c == 0;
}

}  // namespace corvandel
