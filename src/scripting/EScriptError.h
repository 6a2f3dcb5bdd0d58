#pragma once

#include <exception>
#include <string>

namespace corvandel {

// What kind of failure stopped a script.
enum class TScriptErrorKind {
  Syntax,   // found while the script text was read; nothing of it runs
  Runtime,  // raised while a routine ran (by the engine, the script or a host callback)
  Limit     // a safety limit (call depth, stack, step budget); the script cannot catch it
};

// An error that stops a script. Host callbacks (the variable events, registered procedures and
// property accessors) throw it with just a message, optionally with an exception class name the
// script can match in `on E: ClassName do`; any other std::exception they throw is taken as an
// EScriptError with its what() text. The engine adds the script name and the line and column the
// script had reached. what() reads "script.txt:12:5: message".
class EScriptError : public std::exception {
 public:
  explicit EScriptError(std::string message, std::string className = "Exception",
                        TScriptErrorKind kind = TScriptErrorKind::Runtime);

  const char* what() const noexcept override { return Formatted.c_str(); }

  // The message without script name and position.
  const std::string& Message() const { return Text; }
  // The Object Pascal exception class ("Exception", "EConvertError", "EDivByZero", ...).
  const std::string& ClassName() const { return Class; }
  const std::string& ScriptName() const { return Name; }
  // 1-based; 0 while the error has no position yet.
  int Line() const { return LineNo; }
  int Column() const { return ColumnNo; }
  TScriptErrorKind Kind() const { return ErrorKind; }
  bool HasPosition() const { return LineNo > 0; }
  bool IsFatal() const { return ErrorKind == TScriptErrorKind::Limit; }

  void SetPosition(int line, int column);
  void SetScriptName(std::string name);

 private:
  void Format();

  std::string Text;
  std::string Class;
  std::string Name;
  int LineNo = 0;
  int ColumnNo = 0;
  TScriptErrorKind ErrorKind;
  std::string Formatted;
};

}  // namespace corvandel
