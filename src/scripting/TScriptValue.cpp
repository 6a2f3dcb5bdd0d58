/*
 * Builds script values and converts them between kinds. Each factory stores one alternative in the
 * Data variant, and Kind() reads the variant's index back. The As... methods switch on Kind and
 * return a value where a conversion exists; every refused case ends in CannotConvert, which throws
 * an EConvertError. Object references keep only a weak pointer to the object's Anchor, so AsObject
 * can tell a nil reference from one whose object has since been destroyed. ConvertTo and
 * DefaultScriptValue build on these conversions for declared types.
 */
#include "scripting/TScriptValue.h"

#include <cmath>
#include <utility>

#include "scripting/EScriptError.h"
#include "scripting/ScriptConvert.h"
#include "scripting/ScriptDateTime.h"
#include "scripting/TScriptObject.h"

namespace corvandel {

TScriptValue TScriptValue::Integer(int32_t value) {
  TScriptValue v;
  v.Data = value;
  return v;
}

TScriptValue TScriptValue::Float(double value) {
  TScriptValue v;
  v.Data = value;
  return v;
}

TScriptValue TScriptValue::String(std::string_view utf8) {
  return Text(DecodeUtf8(utf8));
}

TScriptValue TScriptValue::Text(std::u32string text) {
  TScriptValue v;
  v.Data = std::move(text);
  return v;
}

TScriptValue TScriptValue::Boolean(bool value) {
  TScriptValue v;
  v.Data = value;
  return v;
}

TScriptValue TScriptValue::DateTime(double value) {
  TScriptValue v;
  v.Data = TDate{value};
  return v;
}

// Only a weak reference to the object's Anchor is kept, never the raw pointer. Assigned separates
// nil from a reference whose anchor later expires.
TScriptValue TScriptValue::Object(TScriptObject* object) {
  TScriptValue v;
  TRef ref;
  if (object != nullptr) {
    ref.Anchor = object->Anchor;
    ref.Assigned = true;
  }
  v.Data = std::move(ref);
  return v;
}

// The names follow Object Pascal's variant type names, so Float reads "Double" and DateTime reads
// "Date". The return after the switch covers a kind value outside the enum.
const char* TScriptValue::TypeName() const {
  switch (Kind()) {
    case TScriptValueKind::Empty:
      return "Empty";
    case TScriptValueKind::Integer:
      return "Integer";
    case TScriptValueKind::Float:
      return "Double";
    case TScriptValueKind::String:
      return "String";
    case TScriptValueKind::Boolean:
      return "Boolean";
    case TScriptValueKind::DateTime:
      return "Date";
    case TScriptValueKind::Object:
      return "Object";
  }
  return "Unknown";
}

// A string is quoted in the message, cut to the first 60 bytes of its UTF-8 form plus "...", so a
// 100-byte text shows 60 bytes. Every other kind is named through TypeName.
void TScriptValue::CannotConvert(const char* target) const {
  if (Kind() == TScriptValueKind::String) {
    std::string text = EncodeUtf8(RawText());
    if (text.size() > 60) text = text.substr(0, 60) + "...";
    throw EScriptError("Could not convert '" + text + "' into type (" + target + ")", "EConvertError");
  }
  throw EScriptError(
      std::string("Could not convert variant of type (") + TypeName() + ") into type (" + target + ")",
      "EConvertError");
}

// True becomes -1 and False 0. Float and date values go through RoundToInteger. Text is first
// tried as an integer and then as a float that is then rounded, so "12" takes the first path and
// "2.5" the second. Objects and text that fails both parses are refused.
int32_t TScriptValue::AsInteger() const {
  int32_t result = 0;
  switch (Kind()) {
    case TScriptValueKind::Empty:
      return 0;
    case TScriptValueKind::Integer:
      return RawInteger();
    case TScriptValueKind::Boolean:
      return RawBoolean() ? -1 : 0;
    case TScriptValueKind::Float:
    case TScriptValueKind::DateTime: {
      const double d = Kind() == TScriptValueKind::Float ? RawFloat() : RawDateTime();
      // A false return from RoundToInteger is reported as an arithmetic overflow, not as a failed
      // conversion.
      if (RoundToInteger(d, result)) return result;
      throw EScriptError(std::string("Arithmetic overflow converting variant of type (") + TypeName() +
                             ") into type (Integer)",
                         "EConvertError");
    }
    case TScriptValueKind::String: {
      if (TryParseInteger(RawText(), result)) return result;
      double d = 0;
      if (TryParseFloat(RawText(), d) && RoundToInteger(d, result)) return result;
      break;
    }
    case TScriptValueKind::Object:
      break;
  }
  CannotConvert("Integer");
}

// Text is parsed as a float first. The integer parse is only a fallback for text that
// TryParseFloat rejects.
double TScriptValue::AsFloat() const {
  switch (Kind()) {
    case TScriptValueKind::Empty:
      return 0;
    case TScriptValueKind::Integer:
      return RawInteger();
    case TScriptValueKind::Boolean:
      return RawBoolean() ? -1 : 0;
    case TScriptValueKind::Float:
      return RawFloat();
    case TScriptValueKind::DateTime:
      return RawDateTime();
    case TScriptValueKind::String: {
      double d = 0;
      if (TryParseFloat(RawText(), d)) return d;
      int32_t i = 0;
      if (TryParseInteger(RawText(), i)) return i;
      break;
    }
    case TScriptValueKind::Object:
      break;
  }
  CannotConvert("Double");
}

// Empty gives an empty string. Numbers are formatted as ASCII and widened to code points, and
// booleans read "True" or "False". Objects are refused.
std::u32string TScriptValue::AsText() const {
  switch (Kind()) {
    case TScriptValueKind::Empty:
      return {};
    case TScriptValueKind::Integer:
      return AsciiToText(IntegerText(RawInteger()));
    case TScriptValueKind::Boolean:
      return RawBoolean() ? U"True" : U"False";
    case TScriptValueKind::Float:
      return AsciiToText(FloatText(RawFloat()));
    case TScriptValueKind::DateTime:
      return DateTimeText(RawDateTime());
    case TScriptValueKind::String:
      return RawText();
    case TScriptValueKind::Object:
      break;
  }
  CannotConvert("String");
}

// Strings are encoded directly, which skips the copy that AsText would return.
std::string TScriptValue::AsString() const {
  if (Kind() == TScriptValueKind::String) return EncodeUtf8(RawText());
  return EncodeUtf8(AsText());
}

// Text is trimmed and lower-cased before the keyword check, so " TRUE " gives true. Otherwise
// numeric text counts as true when it is non-zero, so "0.0" gives false. The float parse sees the
// untrimmed text.
bool TScriptValue::AsBoolean() const {
  switch (Kind()) {
    case TScriptValueKind::Empty:
      return false;
    case TScriptValueKind::Integer:
      return RawInteger() != 0;
    case TScriptValueKind::Boolean:
      return RawBoolean();
    case TScriptValueKind::Float:
      return RawFloat() != 0;
    case TScriptValueKind::DateTime:
      return RawDateTime() != 0;
    case TScriptValueKind::String: {
      const std::u32string lower = LowerCaseAscii(std::u32string(TrimText(RawText())));
      if (lower == U"true") return true;
      if (lower == U"false") return false;
      double d = 0;
      if (TryParseFloat(RawText(), d)) return d != 0;
      break;
    }
    case TScriptValueKind::Object:
      break;
  }
  CannotConvert("Boolean");
}

// Integers and floats are taken as day counts unchanged. Booleans are refused here, although the
// other numeric conversions accept them.
double TScriptValue::AsDateTime() const {
  switch (Kind()) {
    case TScriptValueKind::Empty:
      return 0;
    case TScriptValueKind::Integer:
      return RawInteger();
    case TScriptValueKind::Float:
      return RawFloat();
    case TScriptValueKind::DateTime:
      return RawDateTime();
    case TScriptValueKind::String: {
      double d = 0;
      if (TryParseDateTime(RawText(), d)) return d;
      break;
    }
    case TScriptValueKind::Boolean:
    case TScriptValueKind::Object:
      break;
  }
  CannotConvert("Date");
}

// Empty gives null without an error, while every other non-object kind throws. A nil reference
// gives null. A reference whose anchor can no longer be locked throws "Object has been destroyed".
TScriptObject* TScriptValue::AsObject() const {
  if (Kind() == TScriptValueKind::Empty) return nullptr;
  if (Kind() != TScriptValueKind::Object) CannotConvert("Object");
  const TRef& ref = std::get<TRef>(Data);
  if (!ref.Assigned) return nullptr;
  const std::shared_ptr<TScriptObject*> anchor = ref.Anchor.lock();
  if (!anchor) throw EScriptError("Object has been destroyed");
  return *anchor;
}

// A value that already has the target kind is returned as a copy, so no round trip through text or
// rounding happens. For Object, Empty becomes nil, and CannotConvert never returns, so nothing
// falls into the next case.
TScriptValue TScriptValue::ConvertTo(TScriptType type) const {
  switch (type) {
    case TScriptType::Integer:
      return Kind() == TScriptValueKind::Integer ? *this : Integer(AsInteger());
    case TScriptType::Float:
      return Kind() == TScriptValueKind::Float ? *this : Float(AsFloat());
    case TScriptType::String:
      return Kind() == TScriptValueKind::String ? *this : Text(AsText());
    case TScriptType::Boolean:
      return Kind() == TScriptValueKind::Boolean ? *this : Boolean(AsBoolean());
    case TScriptType::DateTime:
      return Kind() == TScriptValueKind::DateTime ? *this : DateTime(AsDateTime());
    case TScriptType::Object:
      if (Kind() == TScriptValueKind::Object) return *this;
      if (Kind() == TScriptValueKind::Empty) return Nil();
      CannotConvert("Object");
    case TScriptType::Variant:
    case TScriptType::None:
      break;
  }
  return *this;
}

// Only an object reference can be nil; Empty is not.
bool TScriptValue::IsNil() const {
  return Kind() == TScriptValueKind::Object && !std::get<TRef>(Data).Assigned;
}

// Anchors are compared by owner in both directions, so two references count as the same object
// when they share one control block. Two nils are equal, and nil never equals an assigned
// reference.
bool TScriptValue::SameObject(const TScriptValue& other) const {
  if (Kind() != TScriptValueKind::Object || other.Kind() != TScriptValueKind::Object) return false;
  const TRef& a = std::get<TRef>(Data);
  const TRef& b = std::get<TRef>(other.Data);
  if (!a.Assigned || !b.Assigned) return a.Assigned == b.Assigned;
  return !a.Anchor.owner_before(b.Anchor) && !b.Anchor.owner_before(a.Anchor);
}

// Variant and None get the Empty value.
TScriptValue DefaultScriptValue(TScriptType type) {
  switch (type) {
    case TScriptType::Integer:
      return TScriptValue::Integer(0);
    case TScriptType::Float:
      return TScriptValue::Float(0);
    case TScriptType::String:
      return TScriptValue::Text({});
    case TScriptType::Boolean:
      return TScriptValue::Boolean(false);
    case TScriptType::DateTime:
      return TScriptValue::DateTime(0);
    case TScriptType::Object:
      return TScriptValue::Nil();
    case TScriptType::Variant:
    case TScriptType::None:
      break;
  }
  return {};
}

}  // namespace corvandel
