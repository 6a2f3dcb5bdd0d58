/*
 * Keeps what()'s text in step with the error: the constructor and both setters rebuild Formatted
 * through Format.
 */
#include "scripting/EScriptError.h"

#include <utility>

namespace corvandel {

EScriptError::EScriptError(std::string message, std::string className, TScriptErrorKind kind)
    : Text(std::move(message)), Class(std::move(className)), ErrorKind(kind) {
  Format();
}

void EScriptError::SetPosition(int line, int column) {
  LineNo = line;
  ColumnNo = column;
  Format();
}

void EScriptError::SetScriptName(std::string name) {
  Name = std::move(name);
  Format();
}

void EScriptError::Format() {
  if (LineNo <= 0) {
    Formatted = Name.empty() ? Text : Name + ": " + Text;
    return;
  }
  Formatted = (Name.empty() ? std::string("script") : Name) + ":" + std::to_string(LineNo) + ":" +
              std::to_string(ColumnNo) + ": " + Text;
}

}  // namespace corvandel
