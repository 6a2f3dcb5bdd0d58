#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "scripting/TScriptValue.h"

namespace corvandel {

// Object Pascal's Format: "%" [index ":"] ["-"] [width] ["." precision] type, with the types
// d u x e f g n s and "%%"; width and precision may be "*" (taken from the arguments).
// Throws EScriptError (EConvertError) for a bad format, a missing argument or an argument the
// type does not take. The result is cut off with an error beyond `maxLength` characters.
std::u32string FormatText(std::u32string_view format, const std::vector<TScriptValue>& args,
                          size_t maxLength);

}  // namespace corvandel
