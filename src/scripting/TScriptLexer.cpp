/*
 * Turns script text, given as UTF-32, into a flat list of tokens. Tokenize calls Next repeatedly;
 * Next skips blanks and comments, records the position, then picks a reader by the first
 * character: a digit or '$' goes to ReadNumber, a quote or '#' goes to ReadString, an identifier
 * start goes to ReadIdentifier, and anything else is matched as a symbol. All of these share one
 * cursor (Index, Line, Column) and move it only through Peek and Advance. Every error goes through
 * Fail, which throws an EScriptError of class EParserError carrying the line and column.
 */
#include "scripting/TScriptLexer.h"

#include <array>
#include <cstdio>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "scripting/EScriptError.h"
#include "scripting/ScriptConvert.h"

namespace corvandel {
namespace {

// Built once on first use. Keys are lower case and are looked up with a token's Key, so a word is
// reserved only when its Key matches one of these spellings. TokenKindText also scans this table
// to name keyword kinds.
const std::unordered_map<std::string, TTokenKind>& ReservedWords() {
  static const std::unordered_map<std::string, TTokenKind> words = {{"and", TTokenKind::And},
                                                                    {"array", TTokenKind::Array},
                                                                    {"as", TTokenKind::As},
                                                                    {"begin", TTokenKind::Begin},
                                                                    {"case", TTokenKind::Case},
                                                                    {"class", TTokenKind::Class},
                                                                    {"const", TTokenKind::Const},
                                                                    {"div", TTokenKind::Div},
                                                                    {"do", TTokenKind::Do},
                                                                    {"downto", TTokenKind::Downto},
                                                                    {"else", TTokenKind::Else},
                                                                    {"end", TTokenKind::End},
                                                                    {"except", TTokenKind::Except},
                                                                    {"finally", TTokenKind::Finally},
                                                                    {"for", TTokenKind::For},
                                                                    {"function", TTokenKind::Function},
                                                                    {"goto", TTokenKind::Goto},
                                                                    {"if", TTokenKind::If},
                                                                    {"in", TTokenKind::In},
                                                                    {"is", TTokenKind::Is},
                                                                    {"label", TTokenKind::Label},
                                                                    {"mod", TTokenKind::Mod},
                                                                    {"nil", TTokenKind::Nil},
                                                                    {"not", TTokenKind::Not},
                                                                    {"of", TTokenKind::Of},
                                                                    {"or", TTokenKind::Or},
                                                                    {"procedure", TTokenKind::Procedure},
                                                                    {"program", TTokenKind::Program},
                                                                    {"raise", TTokenKind::Raise},
                                                                    {"record", TTokenKind::Record},
                                                                    {"repeat", TTokenKind::Repeat},
                                                                    {"set", TTokenKind::Set},
                                                                    {"shl", TTokenKind::Shl},
                                                                    {"shr", TTokenKind::Shr},
                                                                    {"then", TTokenKind::Then},
                                                                    {"to", TTokenKind::To},
                                                                    {"try", TTokenKind::Try},
                                                                    {"type", TTokenKind::Type},
                                                                    {"until", TTokenKind::Until},
                                                                    {"uses", TTokenKind::Uses},
                                                                    {"var", TTokenKind::Var},
                                                                    {"while", TTokenKind::While},
                                                                    {"with", TTokenKind::With},
                                                                    {"xor", TTokenKind::Xor}};
  return words;
}

// Accepts ASCII letters and '_', plus every code point from 0xC0 up to 0x10FFFF except the
// multiplication and division signs, the 0x2000–0x206F punctuation range, the byte order mark and
// the ideographic space. The end sentinel 0xFFFFFFFF returned by Peek lies above 0x10FFFF, so it
// is never taken as a letter.
bool IsIdentStart(char32_t c) {
  return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || c == U'_' ||
         (c <= 0x10FFFF && (c >= 0xC0 && c != 0xD7 && c != 0xF7 && !(c >= 0x2000 && c <= 0x206F) &&
                            c != 0xFEFF && c != 0x3000));
}

bool IsDigit(char32_t c) {
  return c >= U'0' && c <= U'9';
}

bool IsHexDigit(char32_t c) {
  return IsDigit(c) || (c >= U'a' && c <= U'f') || (c >= U'A' && c <= U'F');
}

// Expects a character that IsHexDigit accepted; any other character gives a meaningless value.
uint32_t HexValue(char32_t c) {
  if (IsDigit(c)) return c - U'0';
  if (c >= U'a' && c <= U'f') return c - U'a' + 10;
  return c - U'A' + 10;
}

// Every control character and the space count as blank, so '\r', '\n' and tabs are skipped alike.
// No-break space and the byte order mark are also blank.
bool IsBlank(char32_t c) {
  return c <= U' ' || c == 0xA0 || c == 0xFEFF;
}

}  // namespace

std::string TokenKindText(TTokenKind kind) {
  switch (kind) {
    case TTokenKind::EndOfFile:
      return "end of file";
    case TTokenKind::Identifier:
      return "identifier";
    case TTokenKind::Integer:
      return "integer constant";
    case TTokenKind::Float:
      return "real constant";
    case TTokenKind::String:
      return "string constant";
    case TTokenKind::Plus:
      return "'+'";
    case TTokenKind::Minus:
      return "'-'";
    case TTokenKind::Star:
      return "'*'";
    case TTokenKind::Slash:
      return "'/'";
    case TTokenKind::Equal:
      return "'='";
    case TTokenKind::NotEqual:
      return "'<>'";
    case TTokenKind::Less:
      return "'<'";
    case TTokenKind::Greater:
      return "'>'";
    case TTokenKind::LessEqual:
      return "'<='";
    case TTokenKind::GreaterEqual:
      return "'>='";
    case TTokenKind::LParen:
      return "'('";
    case TTokenKind::RParen:
      return "')'";
    case TTokenKind::LBracket:
      return "'['";
    case TTokenKind::RBracket:
      return "']'";
    case TTokenKind::Comma:
      return "','";
    case TTokenKind::Semicolon:
      return "';'";
    case TTokenKind::Colon:
      return "':'";
    case TTokenKind::Assign:
      return "':='";
    case TTokenKind::Dot:
      return "'.'";
    case TTokenKind::DotDot:
      return "'..'";
    case TTokenKind::Caret:
      return "'^'";
    case TTokenKind::At:
      return "'@'";
    // Kinds without a fixed spelling fall through to a linear search of the reserved words.
    // Anything still unmatched is named just "token".
    default:
      break;
  }
  for (const auto& [word, k] : ReservedWords()) {
    if (k == kind) return "'" + word + "'";
  }
  return "token";
}

std::string DescribeToken(const TScriptToken& token) {
  switch (token.Kind) {
    case TTokenKind::Identifier:
      return "identifier '" + token.Name + "'";
    case TTokenKind::Integer:
      return "number " + IntegerText(token.IntValue);
    case TTokenKind::Float:
      return "number " + FloatText(token.FloatValue);
    default:
      return TokenKindText(token.Kind);
  }
}

TScriptLexer::TScriptLexer(std::u32string source) : Source(std::move(source)) {}

char32_t TScriptLexer::Peek(size_t ahead) const {
  // Reading past the end yields 0xFFFFFFFF. No valid character has that value, so a caller can
  // test for it without checking Index.
  return Index + ahead < Source.size() ? Source[Index + ahead] : char32_t(0xFFFFFFFF);
}

void TScriptLexer::Advance() {
  // Does nothing at the end, so loops that stop on the sentinel never move past Source.size().
  if (Index >= Source.size()) return;
  // Only '\n' starts a new line. A '\r' just advances the column, so a CRLF pair still counts as
  // one line break.
  if (Source[Index] == U'\n') {
    ++Line;
    Column = 1;
  } else {
    ++Column;
  }
  ++Index;
}

void TScriptLexer::Fail(const std::string& message, TSourcePos pos) const {
  EScriptError error(message, "EParserError", TScriptErrorKind::Syntax);
  error.SetPosition(pos.Line, pos.Column);
  throw error;
}

void TScriptLexer::SkipBlanksAndComments() {
  constexpr char32_t kEnd = 0xFFFFFFFF;
  for (;;) {
    const char32_t c = Peek();
    if (c == kEnd) return;
    if (IsBlank(c)) {
      Advance();
      continue;
    }
    // The start of a comment is recorded so that an unterminated comment is reported where it
    // opened, not at the end of the text.
    const TSourcePos start{Line, Column};
    if (c == U'/' && Peek(1) == U'/') {
      // The newline is left unconsumed; the next pass treats it as a blank and Advance counts the
      // line.
      while (Peek() != kEnd && Peek() != U'\n')
        Advance();
      continue;
    }
    if (c == U'{') {
      // Brace comments do not nest. The first '}' ends the comment, so '{ a { b } c }' leaves ' c
      // }' to be read as code.
      while (Peek() != kEnd && Peek() != U'}')
        Advance();
      if (Peek() == kEnd) Fail("Unterminated comment: '}' expected", start);
      Advance();
      continue;
    }
    // This test comes after the '{' case and before symbols, so '(*' never lexes as '(' followed
    // by '*'. A lone '(' returns here and becomes LParen in Next.
    if (c == U'(' && Peek(1) == U'*') {
      Advance();
      Advance();
      while (Peek() != kEnd && !(Peek() == U'*' && Peek(1) == U')'))
        Advance();
      if (Peek() == kEnd) Fail("Unterminated comment: '*)' expected", start);
      Advance();
      Advance();
      continue;
    }
    return;
  }
}

std::vector<TScriptToken> TScriptLexer::Tokenize() {
  std::vector<TScriptToken> tokens;
  for (;;) {
    tokens.push_back(Next());
    if (tokens.back().Kind == TTokenKind::EndOfFile) return tokens;
  }
}

TScriptToken TScriptLexer::Next() {
  SkipBlanksAndComments();
  TScriptToken token;
  // The position is taken after skipping, so every token points at its own first character.
  token.Pos = {Line, Column};
  const char32_t c = Peek();
  // At the end of the source nothing is consumed, and the token keeps its default kind with the
  // position just set.
  if (Index >= Source.size()) return token;
  // Digits and '$' are tested before identifiers. Because IsIdentStart excludes digits, a name can
  // start only with a letter or '_'.
  if (IsDigit(c) || c == U'$') {
    ReadNumber(token);
    return token;
  }
  if (c == U'\'' || c == U'#') {
    ReadString(token);
    return token;
  }
  if (IsIdentStart(c)) {
    ReadIdentifier(token);
    return token;
  }
  // Both helpers advance the cursor, set the kind on the shared token and return a copy of it. For
  // two-character symbols the second character has already been checked with Peek(1).
  auto single = [&](TTokenKind kind) {
    Advance();
    token.Kind = kind;
    return token;
  };
  auto pair = [&](TTokenKind kind) {
    Advance();
    Advance();
    token.Kind = kind;
    return token;
  };
  switch (c) {
    case U'+':
      return single(TTokenKind::Plus);
    case U'-':
      return single(TTokenKind::Minus);
    case U'*':
      return single(TTokenKind::Star);
    case U'/':
      return single(TTokenKind::Slash);
    case U'=':
      return single(TTokenKind::Equal);
    case U'(':
      return single(TTokenKind::LParen);
    case U')':
      return single(TTokenKind::RParen);
    case U'[':
      return single(TTokenKind::LBracket);
    case U']':
      return single(TTokenKind::RBracket);
    case U',':
      return single(TTokenKind::Comma);
    case U';':
      return single(TTokenKind::Semicolon);
    case U'^':
      return single(TTokenKind::Caret);
    case U'@':
      return single(TTokenKind::At);
    case U'<':
      if (Peek(1) == U'>') return pair(TTokenKind::NotEqual);
      if (Peek(1) == U'=') return pair(TTokenKind::LessEqual);
      return single(TTokenKind::Less);
    case U'>':
      if (Peek(1) == U'=') return pair(TTokenKind::GreaterEqual);
      return single(TTokenKind::Greater);
    case U':':
      if (Peek(1) == U'=') return pair(TTokenKind::Assign);
      return single(TTokenKind::Colon);
    case U'.':
      if (Peek(1) == U'.') return pair(TTokenKind::DotDot);
      return single(TTokenKind::Dot);
    default:
      break;
  }
  // The code point is shown as '$' followed by at least four uppercase hex digits. For example,
  // '~' gives "Illegal character '~' ($007E) in script". Fail does not return, so no return
  // statement is needed after it.
  std::array<char, 16> code{};
  std::snprintf(code.data(), code.size(), "$%04X", static_cast<unsigned>(c));
  Fail("Illegal character '" + EncodeUtf8(std::u32string(1, c)) + "' (" + code.data() + ") in script",
       token.Pos);
}

void TScriptLexer::ReadNumber(TScriptToken& token) {
  if (Peek() == U'$') {
    Advance();
    if (!IsHexDigit(Peek())) Fail("Hexadecimal digits expected after '$'", token.Pos);
    uint64_t value = 0;
    // The limit is checked after each digit, before the cursor moves. '$1FFFFFFFF' therefore fails
    // at its ninth digit, and the uint64_t can never overflow.
    while (IsHexDigit(Peek())) {
      value = value * 16 + HexValue(Peek());
      if (value > 0xFFFFFFFFull) Fail("Hexadecimal constant too large (more than 32 bits)", token.Pos);
      Advance();
    }
    token.Kind = TTokenKind::Integer;
    // Constants above $7FFFFFFF wrap to a negative int32 through the unsigned cast. For example,
    // $FFFFFFFF gives -1 and $80000000 gives -2147483648.
    token.IntValue = static_cast<int32_t>(static_cast<uint32_t>(value));
    return;
  }
  std::string text;
  while (IsDigit(Peek())) {
    text.push_back(static_cast<char>(Peek()));
    Advance();
  }
  bool isFloat = false;
  // A fraction is read only when a digit follows the '.', so '1..5' lexes as 1, DotDot, 5 rather
  // than as a malformed real.
  if (Peek() == U'.' && IsDigit(Peek(1))) {
    isFloat = true;
    text.push_back('.');
    Advance();
    while (IsDigit(Peek())) {
      text.push_back(static_cast<char>(Peek()));
      Advance();
    }
  }
  if (Peek() == U'e' || Peek() == U'E') {
    // The 'e' is taken as an exponent only when it is followed by a digit, either directly or
    // after one sign. Otherwise it is left in place and the letter check below rejects the number.
    const size_t signLength = (Peek(1) == U'+' || Peek(1) == U'-') ? 1 : 0;
    if (IsDigit(Peek(1 + signLength))) {
      isFloat = true;
      text.push_back('e');
      Advance();
      if (signLength > 0) {
        text.push_back(static_cast<char>(Peek()));
        Advance();
      }
      while (IsDigit(Peek())) {
        text.push_back(static_cast<char>(Peek()));
        Advance();
      }
    }
  }
  // A letter directly after the digits is an error rather than a new token. For example, '12abc'
  // fails as "Invalid number: '12a'", and '1e' fails as "Invalid number: '1e'".
  if (IsIdentStart(Peek()))
    Fail("Invalid number: '" + text + EncodeUtf8(std::u32string(1, Peek())) + "'", token.Pos);
  double value = 0;
  // Even integers are parsed as doubles. If TryParseFloat rejects the text, it is reported as out
  // of range.
  if (!TryParseFloat(AsciiToText(text), value)) Fail("Number out of range: " + text, token.Pos);
  // The text never has a sign, so this test alone decides the kind. 2147483647 is an Integer,
  // while 2147483648 and any text with a fraction or exponent become a Float, even '2.0'.
  if (!isFloat && value <= 2147483647.0) {
    token.Kind = TTokenKind::Integer;
    token.IntValue = static_cast<int32_t>(value);
    return;
  }
  token.Kind = TTokenKind::Float;
  token.FloatValue = value;
}

void TScriptLexer::ReadString(TScriptToken& token) {
  token.Kind = TTokenKind::String;
  // Each pass reads one quoted part or one '#' code and appends it to the same Text. The loop ends
  // at the first other character, so 'ab'#13#10'cd' is a single String token.
  for (;;) {
    if (Peek() == U'\'') {
      const TSourcePos start{Line, Column};
      Advance();
      for (;;) {
        const char32_t c = Peek();
        // A quoted part cannot cross a line break. The error points at its opening quote.
        if (Index >= Source.size() || c == U'\n' || c == U'\r') {
          Fail("Unterminated string", start);
        }
        if (c == U'\'') {
          // Two quotes inside a part stand for one quote: 'it''s' gives it's and '''' gives a
          // single quote. For the same reason, 'a''b' is one string a'b, not two joined parts.
          if (Peek(1) == U'\'') {
            token.Text.push_back(U'\'');
            Advance();
            Advance();
            continue;
          }
          Advance();
          break;
        }
        token.Text.push_back(c);
        Advance();
      }
    } else if (Peek() == U'#') {
      const TSourcePos start{Line, Column};
      Advance();
      uint64_t code = 0;
      bool any = false;
      // '#$' takes hex digits and plain '#' takes decimal digits; both #65 and #$41 give 'A'. The
      // 0x10FFFF limit is checked at every digit so the value cannot overflow.
      if (Peek() == U'$') {
        Advance();
        while (IsHexDigit(Peek())) {
          code = code * 16 + HexValue(Peek());
          if (code > 0x10FFFF) Fail("Invalid character code after '#'", start);
          any = true;
          Advance();
        }
      } else {
        while (IsDigit(Peek())) {
          code = code * 10 + (Peek() - U'0');
          if (code > 0x10FFFF) Fail("Invalid character code after '#'", start);
          any = true;
          Advance();
        }
      }
      // A '#' without digits, or a code in the surrogate range 0xD800–0xDFFF, is rejected, so Text
      // holds only valid code points.
      if (!any || (code >= 0xD800 && code <= 0xDFFF)) Fail("Invalid character code after '#'", start);
      token.Text.push_back(static_cast<char32_t>(code));
    } else {
      return;
    }
  }
}

void TScriptLexer::ReadIdentifier(TScriptToken& token) {
  std::u32string name;
  // After the first character, digits are also allowed, so 'x1' is one identifier.
  while (IsIdentStart(Peek()) || IsDigit(Peek())) {
    name.push_back(Peek());
    Advance();
  }
  // Name keeps the spelling as written, in UTF-8, for messages and display. Key, built by NameKey,
  // is what decides whether the word is reserved.
  token.Name = EncodeUtf8(name);
  token.Key = NameKey(token.Name);
  const auto& words = ReservedWords();
  const auto found = words.find(token.Key);
  token.Kind = found == words.end() ? TTokenKind::Identifier : found->second;
}

}  // namespace corvandel
