#pragma once

#include <string>
#include <vector>

#include "scripting/TScriptToken.h"

namespace corvandel {

// Splits a script into tokens: case-insensitive reserved words and identifiers, integers
// (decimal and $hex), floats, string constants (quoted parts with doubled quotes and #nn
// character codes joined without spaces), symbols; skips blanks and the comments //, { } and
// (* *). Errors (an unterminated string or comment, an unknown character) throw EScriptError
// with the position.
class TScriptLexer {
 public:
  explicit TScriptLexer(std::u32string source);

  // The whole script, ending with one EndOfFile token.
  std::vector<TScriptToken> Tokenize();

 private:
  char32_t Peek(size_t ahead = 0) const;
  void Advance();
  [[noreturn]] void Fail(const std::string& message, TSourcePos pos) const;
  void SkipBlanksAndComments();
  TScriptToken Next();
  void ReadNumber(TScriptToken& token);
  void ReadString(TScriptToken& token);
  void ReadIdentifier(TScriptToken& token);

  std::u32string Source;
  size_t Index = 0;
  int Line = 1;
  int Column = 1;
};

}  // namespace corvandel
