#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace corvandel {

// A host object that scripts can hold in a variable, pass to registered procedures and whose
// registered properties they read and write (`ComboBox.ItemKey := 3`).
//
// Implement it in the host's classes (a widget may inherit it beside its Qt base):
//   class TmoxComboBox : public QComboBox, public TScriptObject {
//     std::string ScriptClassName() const override { return "TmoxComboBox"; }
//     bool InheritsFrom(std::string_view name) const override {
//       return TScriptObject::InheritsFrom(name) || SameScriptName(name, "TComboBox");
//     }
//   };
// Registered properties are found by class: a property registered for class X applies to every
// object whose InheritsFrom(X) is true. Scripts only ever hold weak references: once the object is
// destroyed, a script that still uses it gets the error "Object has been destroyed" instead of a
// dangling pointer. Copying an object gives the copy an identity of its own.
class TScriptObject {
 public:
  TScriptObject();
  TScriptObject(const TScriptObject& other);
  TScriptObject& operator=(const TScriptObject& other);
  virtual ~TScriptObject();

  // The class name scripts see (`obj.ClassName`) and that property registrations name.
  virtual std::string ScriptClassName() const = 0;
  // True when this object is of class `className` or derives from it. Names compare without
  // regard to case. The default knows only ScriptClassName().
  virtual bool InheritsFrom(std::string_view className) const;

  // Case-insensitive comparison of two class or identifier names (ASCII letters).
  static bool SameScriptName(std::string_view a, std::string_view b);

 private:
  friend class TScriptValue;
  // Shared with nobody; script values keep weak_ptrs to it, which expire with the object.
  std::shared_ptr<TScriptObject*> Anchor;
};

}  // namespace corvandel
