#pragma once

#include <cstdint>
#include <string>

namespace corvandel {

// A place in the script text: 1-based line and column (columns count characters).
struct TSourcePos {
  int Line = 0;
  int Column = 0;
};

enum class TTokenKind : unsigned char {
  EndOfFile,
  Identifier,
  Integer,
  Float,
  String,
  // symbols
  Plus,
  Minus,
  Star,
  Slash,
  Equal,
  NotEqual,
  Less,
  Greater,
  LessEqual,
  GreaterEqual,
  LParen,
  RParen,
  LBracket,
  RBracket,
  Comma,
  Semicolon,
  Colon,
  Assign,
  Dot,
  DotDot,
  Caret,
  At,
  // reserved words
  And,
  Array,
  As,
  Begin,
  Case,
  Class,
  Const,
  Div,
  Do,
  Downto,
  Else,
  End,
  Except,
  Finally,
  For,
  Function,
  Goto,
  If,
  In,
  Is,
  Label,
  Mod,
  Nil,
  Not,
  Of,
  Or,
  Procedure,
  Program,
  Raise,
  Record,
  Repeat,
  Set,
  Shl,
  Shr,
  Then,
  To,
  Try,
  Type,
  Until,
  Uses,
  Var,
  While,
  With,
  Xor
};

// One token of a script, with where it starts.
struct TScriptToken {
  TTokenKind Kind = TTokenKind::EndOfFile;
  TSourcePos Pos;
  std::string Name;  // identifiers as written (UTF-8)
  std::string Key;   // identifiers in lower case
  int32_t IntValue = 0;
  double FloatValue = 0;
  std::u32string Text;  // string constants
};

// How a token kind reads in messages: "'begin'", "';'", "identifier".
std::string TokenKindText(TTokenKind kind);
// How a concrete token reads in messages: "'x'", "'begin'", "end of file", "string constant".
std::string DescribeToken(const TScriptToken& token);

}  // namespace corvandel
