#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

namespace corvandel {

class TScriptObject;

// What a script value currently holds.
enum class TScriptValueKind { Empty, Integer, Float, String, Boolean, DateTime, Object };

// Declared types of parameters, results and variables. Variant accepts every value unchanged;
// None is the result type of a procedure.
enum class TScriptType { Variant, Integer, Float, String, Boolean, DateTime, Object, None };

// A script value: the variant of Object Pascal scripts. Empty (unassigned), a 32-bit integer, a
// double, a string, a boolean, a date-time (Delphi TDateTime: days since 1899-12-30, the time of
// day as the fraction) or a reference to a host object (possibly nil).
//
// Strings are held as Unicode code points, so Length, Copy and s[i] count characters; the host
// sees UTF-8. Text that is not valid UTF-8 is read byte by byte as Latin-1, which keeps the
// umlauts of scripts saved in a Windows code page.
//
// The As... conversions follow Object Pascal's variant rules ("." is the decimal separator) and
// throw EScriptError (class EConvertError) where Object Pascal would refuse.
class TScriptValue {
 public:
  TScriptValue() = default;

  static TScriptValue Integer(int32_t value);
  static TScriptValue Float(double value);
  // `utf8` is decoded; invalid bytes are taken as Latin-1 characters.
  static TScriptValue String(std::string_view utf8);
  static TScriptValue Text(std::u32string text);
  static TScriptValue Boolean(bool value);
  static TScriptValue DateTime(double value);
  // A reference to `object`; null gives nil.
  static TScriptValue Object(TScriptObject* object);
  static TScriptValue Nil() { return Object(nullptr); }

  TScriptValueKind Kind() const { return static_cast<TScriptValueKind>(Data.index()); }
  bool IsEmpty() const { return Kind() == TScriptValueKind::Empty; }
  // The type name used in messages: Empty, Integer, Double, String, Boolean, Date, Object.
  const char* TypeName() const;

  int32_t AsInteger() const;
  double AsFloat() const;
  std::string AsString() const;
  std::u32string AsText() const;
  bool AsBoolean() const;
  double AsDateTime() const;
  // The referenced object; null for nil and Empty. Throws when the value is no object reference
  // or the object has been destroyed.
  TScriptObject* AsObject() const;
  // Converts to a declared type (Variant and None return the value unchanged).
  TScriptValue ConvertTo(TScriptType type) const;

  // An object reference that is nil.
  bool IsNil() const;
  // Both values refer to the same object (nil equals nil).
  bool SameObject(const TScriptValue& other) const;

  // Direct access for a known kind (no conversion).
  int32_t RawInteger() const { return std::get<int32_t>(Data); }
  double RawFloat() const { return std::get<double>(Data); }
  const std::u32string& RawText() const { return std::get<std::u32string>(Data); }
  bool RawBoolean() const { return std::get<bool>(Data); }
  double RawDateTime() const { return std::get<TDate>(Data).Value; }

 private:
  struct TDate {
    double Value;
  };
  struct TRef {
    std::weak_ptr<TScriptObject*> Anchor;
    bool Assigned = false;  // false: nil
  };

  [[noreturn]] void CannotConvert(const char* target) const;

  // The index order is the order of TScriptValueKind.
  std::variant<std::monostate, int32_t, double, std::u32string, bool, TDate, TRef> Data;
};

// The default value of a variable of a declared type (0, 0.0, '', False, 0 as date, Empty).
TScriptValue DefaultScriptValue(TScriptType type);

}  // namespace corvandel
