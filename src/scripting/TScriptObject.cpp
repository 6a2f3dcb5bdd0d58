/*
 * Each object gets its own anchor, a heap cell pointing back at it, and script values watch that
 * anchor through weak references. Copying or assigning never shares the anchor. Class checks
 * reduce to an ASCII case-insensitive name comparison.
 */
#include "scripting/TScriptObject.h"

namespace corvandel {

TScriptObject::TScriptObject() : Anchor(std::make_shared<TScriptObject*>(this)) {}

TScriptObject::TScriptObject(const TScriptObject& /*other*/)
    : Anchor(std::make_shared<TScriptObject*>(this)) {}

TScriptObject& TScriptObject::operator=(const TScriptObject& /*other*/) {
  return *this;
}

TScriptObject::~TScriptObject() = default;

bool TScriptObject::InheritsFrom(std::string_view className) const {
  return SameScriptName(ScriptClassName(), className);
}

// Only 'A'..'Z' are folded, so "TCombo" matches "tcombo" but other bytes must match exactly.
bool TScriptObject::SameScriptName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace corvandel
