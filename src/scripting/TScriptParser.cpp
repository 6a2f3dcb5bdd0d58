/*
 * Recursive-descent parser that turns a token vector into a TScriptProgram tree of declarations,
 * routines, statements and expressions. ParseProgram drives the declaration loop and hands blocks
 * to ParseCompound, then ParseStatementList, then ParseStatement. Expressions descend by
 * precedence: ParseExpression (relational), ParseSimpleExpression (additive), ParseTerm
 * (multiplicative), ParseFactor (unary), then ParsePrimary and ParsePostfix. The only shared state
 * is the token cursor Index and the recursion counter Depth; expression nodes also carry a Height
 * that Checked limits. The first syntax error is thrown as an EScriptError with a line and column,
 * and parsing does not resume after it.
 */
#include "scripting/TScriptParser.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "scripting/EScriptError.h"
#include "scripting/ScriptConvert.h"

namespace corvandel {
namespace {

// The table holds lowercase names, so only a key in that form matches. Many Pascal types collapse
// into one kind: byte, word, int64 and tcolor all become Integer, and char becomes String.
TScriptType TypeFromName(const std::string& key) {
  static const std::unordered_map<std::string, TScriptType> types = {
      {"integer", TScriptType::Integer},      {"longint", TScriptType::Integer},
      {"cardinal", TScriptType::Integer},     {"longword", TScriptType::Integer},
      {"smallint", TScriptType::Integer},     {"shortint", TScriptType::Integer},
      {"byte", TScriptType::Integer},         {"word", TScriptType::Integer},
      {"int64", TScriptType::Integer},        {"tcolor", TScriptType::Integer},
      {"double", TScriptType::Float},         {"real", TScriptType::Float},
      {"single", TScriptType::Float},         {"extended", TScriptType::Float},
      {"currency", TScriptType::Float},       {"string", TScriptType::String},
      {"ansistring", TScriptType::String},    {"widestring", TScriptType::String},
      {"unicodestring", TScriptType::String}, {"shortstring", TScriptType::String},
      {"char", TScriptType::String},          {"ansichar", TScriptType::String},
      {"widechar", TScriptType::String},      {"boolean", TScriptType::Boolean},
      {"bytebool", TScriptType::Boolean},     {"wordbool", TScriptType::Boolean},
      {"longbool", TScriptType::Boolean},     {"tdatetime", TScriptType::DateTime},
      {"tdate", TScriptType::DateTime},       {"ttime", TScriptType::DateTime}};
  const auto found = types.find(key);
  // Variant, OleVariant and class names (TComboBox, ...) hold any value.
  return found == types.end() ? TScriptType::Variant : found->second;
}

// Null counts as height 0, so an absent operand adds nothing to its parent's height.
int HeightOf(const TExprPtr& e) {
  return e ? e->Height : 0;
}

}  // namespace

// Guards are placed in ParseCompound, ParseStatement and ParseFactor, the points every recursive
// descent passes through. Input such as deeply nested parentheses or begin blocks therefore raises
// a syntax error at the current token instead of growing the call stack without bound.
TScriptParser::TDepthGuard::TDepthGuard(TScriptParser& parser) : Parser(parser) {
  if (++Parser.Depth > kMaxDepth) {
    Parser.Fail("Script nested too deeply (more than " + std::to_string(kMaxDepth) + " levels)",
                Parser.Cur().Pos);
  }
}

// Releasing the level on scope exit keeps sibling subtrees from adding up; only the current
// nesting path counts.
TScriptParser::TDepthGuard::~TDepthGuard() {
  --Parser.Depth;
}

// Appends a default token when the list is empty or lacks a final EndOfFile. The list is then
// never empty, so Ahead and Next always have a last token to stop on.
TScriptParser::TScriptParser(std::vector<TScriptToken> tokens) : Tokens(std::move(tokens)) {
  if (Tokens.empty() || Tokens.back().Kind != TTokenKind::EndOfFile) Tokens.emplace_back();
}

// Lookahead is clamped to the last token. For example, with Index 5, n 3 and 7 tokens, it reads
// token 6 instead of past the end.
const TScriptToken& TScriptParser::Ahead(size_t n) const {
  return Tokens[std::min(Index + n, Tokens.size() - 1)];
}

bool TScriptParser::IsWord(const char* key) const {
  return Is(TTokenKind::Identifier) && Cur().Key == key;
}

// The cursor never moves off the last token, so loops that wait for EndOfFile always see it.
void TScriptParser::Next() {
  if (Index + 1 < Tokens.size()) ++Index;
}

bool TScriptParser::Accept(TTokenKind kind) {
  if (!Is(kind)) return false;
  Next();
  return true;
}

// The token is copied before advancing, so the caller keeps the matched name and position once the
// cursor has moved on.
TScriptToken TScriptParser::Expect(TTokenKind kind) {
  if (!Is(kind)) FailExpected(TokenKindText(kind));
  TScriptToken token = Cur();
  Next();
  return token;
}

// On failure the message names the opener and its line, which points the user at the unclosed
// construct rather than only at where parsing stopped. The "found" part is left out at end of
// file.
void TScriptParser::ExpectClose(TTokenKind kind, const char* opener, TSourcePos openerPos) {
  if (Accept(kind)) return;
  std::string message = TokenKindText(kind) + " expected (to close '" + opener + "' at line " +
                        std::to_string(openerPos.Line) + ")";
  if (!Is(TTokenKind::EndOfFile)) message += " but " + DescribeToken(Cur()) + " found";
  Fail(message, Cur().Pos);
}

// Always throws. Callers depend on that: several switch cases call Fail and then fall into the
// next label without a break.
void TScriptParser::Fail(const std::string& message, TSourcePos pos) const {
  EScriptError error(message, "EParserError", TScriptErrorKind::Syntax);
  error.SetPosition(pos.Line, pos.Column);
  throw error;
}

void TScriptParser::FailExpected(const std::string& what) const {
  Fail(what + " expected but " + DescribeToken(Cur()) + " found", Cur().Pos);
}

// Left-associative chains such as a+b+c+… are built in loops without recursing, so TDepthGuard
// never sees them. This height check is what bounds how deep such a finished tree may grow.
TExprPtr TScriptParser::Checked(TExprPtr expr) {
  if (expr->Height > kMaxDepth) {
    Fail("Expression too complex (nested more than " + std::to_string(kMaxDepth) + " levels)", expr->Pos);
  }
  return expr;
}

// Gives Pascal keywords the script language lacks a specific message instead of a generic
// "expected" error. For any other token it returns without effect.
void TScriptParser::RefuseUnsupported() const {
  switch (Cur().Kind) {
    case TTokenKind::Type:
    case TTokenKind::Class:
    case TTokenKind::Record:
    case TTokenKind::Array:
    case TTokenKind::Set:
    case TTokenKind::Label:
    case TTokenKind::Goto:
    case TTokenKind::With:
      // Fail throws, so this case never reaches the default return below.
      Fail(TokenKindText(Cur().Kind) + " is not supported in scripts", Cur().Pos);
    default:
      return;
  }
}

// program = [ 'program' ident ';' ] [ 'uses' ident { ',' ident } ';' ]
//           { var-section | const-section | routine } [ compound-statement ] [ '.' ]
std::unique_ptr<TScriptProgram> TScriptParser::ParseProgram() {
  auto program = std::make_unique<TScriptProgram>();
  // The program name and the uses clause are checked for syntax and then discarded; nothing from
  // them is stored.
  if (Accept(TTokenKind::Program)) {
    Expect(TTokenKind::Identifier);
    Expect(TTokenKind::Semicolon);
  }
  if (Accept(TTokenKind::Uses)) {
    // Unit names may be dotted and may carry an "in 'file'" part; both are skipped.
    do {
      Expect(TTokenKind::Identifier);
      while (Accept(TTokenKind::Dot))
        Expect(TTokenKind::Identifier);
      if (Accept(TTokenKind::In)) Expect(TTokenKind::String);
    } while (Accept(TTokenKind::Comma));
    Expect(TTokenKind::Semicolon);
  }
  // Var sections, const sections and routines may come in any order and number. Each `continue`
  // restarts this loop, while a `break` inside the switch only leaves the switch.
  for (;;) {
    switch (Cur().Kind) {
      case TTokenKind::Var:
        Next();
        ParseVarSection(program->Globals);
        continue;
      case TTokenKind::Const:
        Next();
        ParseConstSection(program->Globals);
        continue;
      case TTokenKind::Procedure:
      case TTokenKind::Function:
        ParseRoutine(*program);
        continue;
      case TTokenKind::Begin:
        program->Main = ParseCompound();
        // Whatever follows the final "end." is not read, as in Object Pascal.
        if (!Accept(TTokenKind::Dot) && !Is(TTokenKind::EndOfFile)) FailExpected("'.'");
        break;
      // A script may consist of declarations alone, with no main block.
      case TTokenKind::Dot:
      case TTokenKind::EndOfFile:
        break;
      default:
        // Refusing unsupported keywords first means "type" gets its own message rather than
        // "Declaration or 'begin' expected".
        RefuseUnsupported();
        FailExpected("Declaration or 'begin'");
    }
    // Reached after the main block, a '.', end of file or an error. This break leaves the outer
    // loop.
    break;
  }
  // Globals, constants included, are numbered in declaration order. For example, "var a, b; const
  // c = 1;" gives a slot 0, b slot 1 and c slot 2, and GlobalCount is 3.
  for (size_t i = 0; i < program->Globals.size(); ++i)
    program->Globals[i].Slot = static_cast<int>(i);
  program->GlobalCount = static_cast<int>(program->Globals.size());
  return program;
}

// var-section = var-declaration { var-declaration }      (after 'var')
// var-declaration = ident { ',' ident } [ ':' type ] [ '=' expression ] ';'
void TScriptParser::ParseVarSection(std::vector<TVarDecl>& into) {
  do {
    // Remembers where this declaration's names start, so a shared type can be applied to every
    // name in the group.
    const size_t first = into.size();
    do {
      const TScriptToken name = Expect(TTokenKind::Identifier);
      TVarDecl decl;
      decl.Name = name.Name;
      decl.Key = name.Key;
      decl.Pos = name.Pos;
      into.push_back(std::move(decl));
    } while (Accept(TTokenKind::Comma));
    TScriptType type = TScriptType::Variant;
    if (Accept(TTokenKind::Colon)) type = ParseType();
    for (size_t i = first; i < into.size(); ++i)
      into[i].Type = type;
    // An initializer is allowed only for a single name: "var a: Integer = 1;" passes, but "var a,
    // b: Integer = 1;" fails.
    if (Is(TTokenKind::Equal)) {
      if (into.size() - first != 1) Fail("Only one variable can be initialized", Cur().Pos);
      Next();
      into.back().Init = ParseExpression();
    }
    Expect(TTokenKind::Semicolon);
  } while (Is(TTokenKind::Identifier));
}

// const-section = const-declaration { const-declaration }      (after 'const')
// const-declaration = ident [ ':' type ] '=' expression ';'
void TScriptParser::ParseConstSection(std::vector<TVarDecl>& into) {
  // Constants go into the same list as variables, so they share slot numbering; IsConst tells them
  // apart.
  do {
    const TScriptToken name = Expect(TTokenKind::Identifier);
    TVarDecl decl;
    decl.Name = name.Name;
    decl.Key = name.Key;
    decl.Pos = name.Pos;
    decl.IsConst = true;
    // Without ': type', Type keeps TVarDecl's default.
    if (Accept(TTokenKind::Colon)) decl.Type = ParseType();
    Expect(TTokenKind::Equal);
    decl.Init = ParseExpression();
    Expect(TTokenKind::Semicolon);
    into.push_back(std::move(decl));
  } while (Is(TTokenKind::Identifier));
}

// type = ident [ '.' ident ] [ '[' expression ']' ]
TScriptType TScriptParser::ParseType() {
  RefuseUnsupported();
  if (Is(TTokenKind::Caret)) Fail("Pointer types are not supported in scripts", Cur().Pos);
  // For a dotted name only the last part is kept, so "System.Integer" is looked up as "integer".
  TScriptToken name = Expect(TTokenKind::Identifier);
  while (Accept(TTokenKind::Dot))
    name = Expect(TTokenKind::Identifier);
  // A length bound such as string[20] is parsed for syntax only; the expression is thrown away and
  // has no effect on the type.
  if (Accept(TTokenKind::LBracket)) {  // string[20]
    ParseExpression();
    Expect(TTokenKind::RBracket);
  }
  return TypeFromName(name.Key);
}

// routine = ( 'procedure' | 'function' ) ident [ '(' [ param-group { ';' param-group } ] ')' ]
//           [ ':' type ] ';' ( 'forward' ';' | { var-section | const-section } compound-statement ';' )
void TScriptParser::ParseRoutine(TScriptProgram& program) {
  auto routine = std::make_unique<TRoutineDecl>();
  routine->IsFunction = Is(TTokenKind::Function);
  // The routine's position is its keyword's, and that position is also the one an unclosed '('
  // error points at.
  const TSourcePos start = Cur().Pos;
  Next();
  const TScriptToken name = Expect(TTokenKind::Identifier);
  routine->Name = name.Name;
  routine->Key = name.Key;
  routine->Pos = start;
  if (Accept(TTokenKind::LParen)) {
    if (!Is(TTokenKind::RParen)) ParseParams(*routine);
    ExpectClose(TTokenKind::RParen, "(", start);
  }
  if (routine->IsFunction) {
    // The result type is optional; when it is left out, ResultType keeps TRoutineDecl's default.
    if (Accept(TTokenKind::Colon)) routine->ResultType = ParseType();
  } else if (Is(TTokenKind::Colon)) {
    Fail("A procedure has no result type (use 'function')", Cur().Pos);
  }
  Expect(TTokenKind::Semicolon);
  // A forward declaration adds nothing to Routines, so only the later full declaration is kept.
  if (IsWord("forward")) {
    // Routines may be used before they are declared anyway; the declaration adds nothing.
    Next();
    Expect(TTokenKind::Semicolon);
    return;
  }
  // Calling-convention and overload directives are accepted and ignored, each followed by its own
  // ';'.
  while (IsWord("overload") || IsWord("register") || IsWord("stdcall") || IsWord("cdecl")) {
    Next();
    Expect(TTokenKind::Semicolon);
  }
  for (;;) {
    if (Accept(TTokenKind::Var)) {
      ParseVarSection(routine->Locals);
    } else if (Accept(TTokenKind::Const)) {
      ParseConstSection(routine->Locals);
    } else if (Is(TTokenKind::Procedure) || Is(TTokenKind::Function)) {
      Fail("Nested procedures and functions are not supported in scripts", Cur().Pos);
    } else {
      break;
    }
  }
  RefuseUnsupported();
  if (!Is(TTokenKind::Begin)) FailExpected("'begin'");
  // ParseCompound checks for 'begin' itself, but the check above gives the clearer "'begin'
  // expected" message first.
  routine->Body = ParseCompound();
  // A script may end with the last routine's "end." or without the final ';'.
  if (!Accept(TTokenKind::Semicolon) && !Is(TTokenKind::Dot) && !Is(TTokenKind::EndOfFile))
    FailExpected("';'");

  // The frame has one leading slot, then one per parameter, then the locals. For example, with two
  // parameters and locals x and y: x gets slot 3, y slot 4, and FrameSize ends at 5.
  routine->FrameSize = 1 + static_cast<int>(routine->Params.size());
  for (TVarDecl& local : routine->Locals)
    local.Slot = routine->FrameSize++;
  // ParseParams forces defaults to trail, so the params without one are exactly the leading ones a
  // call must supply.
  routine->RequiredParams = 0;
  for (const TParamDecl& p : routine->Params) {
    if (!p.Default) ++routine->RequiredParams;
  }
  program.Routines.push_back(std::move(routine));
}

// param-group = [ 'var' | 'const' | 'out' ] ident { ',' ident } [ ':' type ] [ '=' expression ]
void TScriptParser::ParseParams(TRoutineDecl& routine) {
  // Once any group has a default value, every later group must have one too.
  bool defaults = false;
  do {
    TParamMode mode = TParamMode::Value;
    if (Accept(TTokenKind::Var)) {
      mode = TParamMode::Var;
    } else if (Accept(TTokenKind::Const)) {
      mode = TParamMode::Const;
    } else if (IsWord("out") && Ahead(1).Kind == TTokenKind::Identifier) {
      Next();
      mode = TParamMode::Out;
    }
    const size_t first = routine.Params.size();
    do {
      const TScriptToken name = Expect(TTokenKind::Identifier);
      TParamDecl param;
      param.Name = name.Name;
      param.Key = name.Key;
      param.Pos = name.Pos;
      param.Mode = mode;
      routine.Params.push_back(std::move(param));
    } while (Accept(TTokenKind::Comma));
    // Without ': type' the group's parameters keep TParamDecl's default type.
    if (Accept(TTokenKind::Colon)) {
      if (Is(TTokenKind::Array)) Fail("Array parameters are not supported in scripts", Cur().Pos);
      const TScriptType type = ParseType();
      for (size_t i = first; i < routine.Params.size(); ++i)
        routine.Params[i].Type = type;
    }
    if (Is(TTokenKind::Equal)) {
      // "a, b: Integer = 0" is rejected, because one default cannot be tied to a single name in a
      // group.
      if (routine.Params.size() - first != 1) Fail("Only one parameter can have a default value", Cur().Pos);
      if (mode == TParamMode::Var || mode == TParamMode::Out)
        Fail("A var parameter cannot have a default value", Cur().Pos);
      Next();
      routine.Params.back().Default = ParseExpression();
      defaults = true;
    } else if (defaults) {
      Fail("Default value required for '" + routine.Params.back().Name + "'", routine.Params.back().Pos);
    }
  } while (Accept(TTokenKind::Semicolon));
}

// compound-statement = 'begin' statement-list 'end'
std::unique_ptr<TCompoundStmt> TScriptParser::ParseCompound() {
  TDepthGuard guard(*this);
  const TSourcePos start = Expect(TTokenKind::Begin).Pos;
  auto block = std::make_unique<TCompoundStmt>(start);
  // The list stops in front of 'end' without reading it; ExpectClose then consumes 'end' or
  // reports it missing.
  ParseStatementList(block->Body, TTokenKind::End, "begin", start);
  ExpectClose(TTokenKind::End, "begin", start);
  return block;
}

// statement-list = statement { ';' statement }      (up to the closer, which is not read)
void TScriptParser::ParseStatementList(TStmtList& into, TTokenKind closer, const char* opener,
                                       TSourcePos openerPos) {
  for (;;) {
    TStmtPtr statement = ParseStatement();
    // Empty statements are dropped, so "begin ; ; end" yields an empty body.
    if (statement->Kind != TStmtKind::Empty) into.push_back(std::move(statement));
    if (Is(closer)) return;
    if (Is(TTokenKind::Semicolon)) {
      const TSourcePos semicolon = Cur().Pos;
      Next();
      // The error points at the semicolon, the token the user must remove, not at the 'else' after
      // it.
      if (Is(TTokenKind::Else)) Fail("';' not allowed before 'else'", semicolon);
      continue;
    }
    // A try body is parsed with closer Except, and 'finally' must end that list as well.
    if (closer == TTokenKind::Except && Is(TTokenKind::Finally)) return;
    // These tokens cannot continue the list, so the closer must be missing, and the error names
    // the opener and its line. 'end' counts here only when another closer is expected, as in
    // "repeat … end".
    const bool closing = Is(TTokenKind::EndOfFile) || Is(TTokenKind::Procedure) || Is(TTokenKind::Function) ||
                         Is(TTokenKind::Var) || Is(TTokenKind::Const) || Is(TTokenKind::Dot) ||
                         (Is(TTokenKind::End) && closer != TTokenKind::End) || Is(TTokenKind::Until) ||
                         Is(TTokenKind::Except) || Is(TTokenKind::Finally);
    if (closing) {
      const std::string expected =
          closer == TTokenKind::Except ? std::string("'except' or 'finally'") : TokenKindText(closer);
      std::string message =
          expected + " expected (to close '" + opener + "' at line " + std::to_string(openerPos.Line) + ")";
      if (!Is(TTokenKind::EndOfFile)) message += " but " + DescribeToken(Cur()) + " found";
      Fail(message, Cur().Pos);
    }
    // Two statements stand without a ';' between them.
    FailExpected("';'");
  }
}

// statement = [ assignment | call | compound-statement | if | case | for | while | repeat | try
//             | raise | exit | 'break' | 'continue' ]
TStmtPtr TScriptParser::ParseStatement() {
  TDepthGuard guard(*this);
  switch (Cur().Kind) {
    case TTokenKind::Begin:
      return ParseCompound();
    case TTokenKind::If:
      return ParseIf();
    case TTokenKind::Case:
      return ParseCase();
    case TTokenKind::For:
      return ParseFor();
    case TTokenKind::While:
      return ParseWhile();
    case TTokenKind::Repeat:
      return ParseRepeat();
    case TTokenKind::Try:
      return ParseTry();
    case TTokenKind::Raise:
      return ParseRaise();
    case TTokenKind::Identifier: {
      // exit, break and continue are identifiers, not keywords. They are treated as statements
      // only when no ':=', '.' or '[' follows, so "exit := 1" remains an ordinary assignment.
      const TTokenKind after = Ahead(1).Kind;
      const bool plain =
          after != TTokenKind::Assign && after != TTokenKind::Dot && after != TTokenKind::LBracket;
      if (plain && Cur().Key == "exit") return ParseExit();
      if (plain && (Cur().Key == "break" || Cur().Key == "continue")) {
        auto statement =
            std::make_unique<TStmt>(Cur().Key == "break" ? TStmtKind::Break : TStmtKind::Continue, Cur().Pos);
        Next();
        // "break()" and "continue()" are accepted as the same statements.
        if (Accept(TTokenKind::LParen)) Expect(TTokenKind::RParen);
        return statement;
      }
      return ParseSimpleStatement();
    }
    // Returns an Empty statement without consuming anything; the statement list then decides
    // whether the token closes it or follows a ';'.
    case TTokenKind::Semicolon:
    case TTokenKind::End:
    case TTokenKind::Until:
    case TTokenKind::Except:
    case TTokenKind::Finally:
    case TTokenKind::Else:
    case TTokenKind::EndOfFile:
      return std::make_unique<TStmt>(TStmtKind::Empty, Cur().Pos);
    default:
      RefuseUnsupported();
      // These are returned as Empty so that ParseStatementList reports them as a missing closer
      // with the opener's line.
      if (Is(TTokenKind::Procedure) || Is(TTokenKind::Function) || Is(TTokenKind::Var) ||
          Is(TTokenKind::Const) || Is(TTokenKind::Dot)) {
        // Reported by the statement list as a missing 'end'.
        return std::make_unique<TStmt>(TStmtKind::Empty, Cur().Pos);
      }
      FailExpected("Statement");
  }
}

// assignment = designator ':=' expression
// call = designator
TStmtPtr TScriptParser::ParseSimpleStatement() {
  const TSourcePos start = Cur().Pos;
  // The statement starts as a designator, a primary followed by any postfixes, before it is known
  // whether an assignment follows.
  TExprPtr target = ParsePostfix(ParsePrimary());
  if (Is(TTokenKind::Assign)) {
    Next();
    // Only names, index and member expressions can be assigned; "f(x) := 1" fails here.
    if (target->Kind != TExprKind::Name && target->Kind != TExprKind::Index &&
        target->Kind != TExprKind::Member) {
      Fail("Left side cannot be assigned to", target->Pos);
    }
    auto statement = std::make_unique<TAssignStmt>(start);
    statement->Target = std::move(target);
    statement->Value = ParseExpression();
    return statement;
  }
  // A statement like "x = 1" gets "':=' expected", pointing at the usual slip.
  if (Is(TTokenKind::Equal)) FailExpected("':='");
  // A member with no arguments turns into a method call and keeps the member's Height. target
  // still holds the member node until it is replaced, so its Height can be read after Object has
  // been moved out.
  if (target->Kind == TExprKind::Member) {
    // obj.Method; calls a method without arguments.
    auto& member = static_cast<TMemberExpr&>(*target);
    auto call =
        std::make_unique<TMethodCallExpr>(member.Pos, std::move(member.Object), member.Name, member.Key);
    call->Height = target->Height;
    target = std::move(call);
  }
  // What is left, such as "a[1];" or a literal, has no effect as a statement and is rejected.
  if (target->Kind != TExprKind::Name && target->Kind != TExprKind::Call &&
      target->Kind != TExprKind::MethodCall) {
    FailExpected("':='");
  }
  return std::make_unique<TCallStmt>(start, std::move(target));
}

// if = 'if' expression 'then' statement [ 'else' statement ]
TStmtPtr TScriptParser::ParseIf() {
  auto statement = std::make_unique<TIfStmt>(Cur().Pos);
  Next();
  statement->Condition = ParseExpression();
  Expect(TTokenKind::Then);
  // The inner ParseStatement takes any 'else' first, so an else binds to the nearest if.
  statement->Then = ParseStatement();
  if (Accept(TTokenKind::Else)) statement->Else = ParseStatement();
  return statement;
}

// case = 'case' expression 'of' case-branch { ';' case-branch } [ ';' ]
//        [ 'else' statement-list ] 'end'
// case-branch = case-label { ',' case-label } ':' statement
// case-label = expression [ '..' expression ]
TStmtPtr TScriptParser::ParseCase() {
  const TSourcePos start = Cur().Pos;
  auto statement = std::make_unique<TCaseStmt>(start);
  Next();
  statement->Selector = ParseExpression();
  Expect(TTokenKind::Of);
  // The loop condition is checked again after each ';', so a trailing ';' before 'else',
  // 'otherwise' or 'end' is allowed.
  while (!Is(TTokenKind::Else) && !Is(TTokenKind::End) && !IsWord("otherwise")) {
    TCaseBranch branch;
    do {
      TCaseLabel label;
      label.Low = ParseExpression();
      // A label may be a range, for example "1..5: …".
      if (Accept(TTokenKind::DotDot)) label.High = ParseExpression();
      branch.Labels.push_back(std::move(label));
    } while (Accept(TTokenKind::Comma));
    Expect(TTokenKind::Colon);
    branch.Body = ParseStatement();
    statement->Branches.push_back(std::move(branch));
    // Without a ';' the branches end here; the next token must be 'else', 'otherwise' or 'end'.
    if (!Accept(TTokenKind::Semicolon)) break;
  }
  // 'otherwise' is an identifier used as a synonym for 'else'. The comma expression consumes it
  // only after IsWord has matched.
  if (Accept(TTokenKind::Else) || (IsWord("otherwise") && (Next(), true))) {
    ParseStatementList(statement->Else, TTokenKind::End, "case", start);
  }
  ExpectClose(TTokenKind::End, "case", start);
  return statement;
}

// for = 'for' ident ':=' expression ( 'to' | 'downto' ) expression 'do' statement
TStmtPtr TScriptParser::ParseFor() {
  auto statement = std::make_unique<TForStmt>(Cur().Pos);
  Next();
  const TScriptToken name = Expect(TTokenKind::Identifier);
  // The loop variable must be a plain identifier; it is wrapped in a name expression so it
  // resolves like any other name.
  statement->Variable = std::make_unique<TNameExpr>(name.Pos, name.Name, name.Key);
  Expect(TTokenKind::Assign);
  statement->From = ParseExpression();
  // Down stays false for 'to'.
  if (Accept(TTokenKind::Downto)) {
    statement->Down = true;
  } else if (!Accept(TTokenKind::To)) {
    FailExpected("'to' or 'downto'");
  }
  statement->To = ParseExpression();
  Expect(TTokenKind::Do);
  statement->Body = ParseStatement();
  return statement;
}

// while = 'while' expression 'do' statement
TStmtPtr TScriptParser::ParseWhile() {
  auto statement = std::make_unique<TWhileStmt>(Cur().Pos);
  Next();
  statement->Condition = ParseExpression();
  Expect(TTokenKind::Do);
  statement->Body = ParseStatement();
  return statement;
}

// repeat = 'repeat' statement-list 'until' expression
TStmtPtr TScriptParser::ParseRepeat() {
  const TSourcePos start = Cur().Pos;
  auto statement = std::make_unique<TRepeatStmt>(start);
  Next();
  // The body is a statement list closed by 'until', so it needs no begin/end of its own.
  ParseStatementList(statement->Body, TTokenKind::Until, "repeat", start);
  ExpectClose(TTokenKind::Until, "repeat", start);
  statement->Condition = ParseExpression();
  return statement;
}

// try = 'try' statement-list ( 'except' except-part | 'finally' statement-list ) 'end'
// except-part = statement-list | handler { ';' handler } [ ';' ] [ 'else' statement-list ]
// handler = 'on' [ ident ':' ] ident 'do' statement
TStmtPtr TScriptParser::ParseTry() {
  const TSourcePos start = Cur().Pos;
  Next();
  TStmtList body;
  // Closer Except makes this list stop at either 'except' or 'finally'.
  ParseStatementList(body, TTokenKind::Except, "try", start);
  if (Accept(TTokenKind::Finally)) {
    auto statement = std::make_unique<TTryFinallyStmt>(start);
    statement->Body = std::move(body);
    ParseStatementList(statement->Finally, TTokenKind::End, "try", start);
    ExpectClose(TTokenKind::End, "try", start);
    return statement;
  }
  if (!Accept(TTokenKind::Except)) FailExpected("'except' or 'finally'");
  auto statement = std::make_unique<TTryExceptStmt>(start);
  statement->Body = std::move(body);
  // The handler form is used only when 'on' is followed by an identifier. Otherwise the except
  // part is a plain statement list, stored as Else with HasElse set, which catches every
  // exception.
  if (IsWord("on") && Ahead(1).Kind == TTokenKind::Identifier) {
    while (IsWord("on")) {
      TExceptHandler handler;
      handler.Pos = Cur().Pos;
      Next();
      TScriptToken name = Expect(TTokenKind::Identifier);
      // In "on E: Exception do" the first name is the variable and the second the class; in "on
      // Exception do" there is no variable.
      if (Accept(TTokenKind::Colon)) {
        handler.VarName = name.Name;
        handler.VarKey = name.Key;
        name = Expect(TTokenKind::Identifier);
      }
      handler.ClassName = name.Name;
      handler.ClassKey = name.Key;
      Expect(TTokenKind::Do);
      handler.Body = ParseStatement();
      statement->Handlers.push_back(std::move(handler));
      // Handlers are separated by ';', and a trailing ';' before 'else' or 'end' is allowed
      // because the loop checks for 'on' again.
      if (!Accept(TTokenKind::Semicolon)) break;
    }
    if (Accept(TTokenKind::Else)) {
      statement->HasElse = true;
      ParseStatementList(statement->Else, TTokenKind::End, "try", start);
    }
  } else {
    statement->HasElse = true;
    ParseStatementList(statement->Else, TTokenKind::End, "try", start);
  }
  ExpectClose(TTokenKind::End, "try", start);
  return statement;
}

// raise = 'raise' [ expression ]
TStmtPtr TScriptParser::ParseRaise() {
  auto statement = std::make_unique<TRaiseStmt>(Cur().Pos);
  Next();
  // A bare "raise" has no Value when a token that ends a statement follows it.
  if (!Is(TTokenKind::Semicolon) && !Is(TTokenKind::End) && !Is(TTokenKind::Else) && !Is(TTokenKind::Until) &&
      !Is(TTokenKind::EndOfFile)) {
    statement->Value = ParseExpression();
  }
  return statement;
}

// exit = 'exit' [ '(' [ expression ] ')' ]
TStmtPtr TScriptParser::ParseExit() {
  auto statement = std::make_unique<TExitStmt>(Cur().Pos);
  Next();
  if (Accept(TTokenKind::LParen)) {
    // "exit", "exit()" and "exit(x)" are all accepted; only the last sets Value.
    if (!Is(TTokenKind::RParen)) statement->Value = ParseExpression();
    Expect(TTokenKind::RParen);
  }
  return statement;
}

// expression = simple-expression { ( '=' | '<>' | '<' | '>' | '<=' | '>=' | 'in' ) simple-expression }
TExprPtr TScriptParser::ParseExpression() {
  // All relational operators share the lowest precedence and associate left, so "a = b = c" parses
  // as "(a = b) = c".
  TExprPtr left = ParseSimpleExpression();
  for (;;) {
    TBinaryOp op;
    switch (Cur().Kind) {
      case TTokenKind::Equal:
        op = TBinaryOp::Equal;
        break;
      case TTokenKind::NotEqual:
        op = TBinaryOp::NotEqual;
        break;
      case TTokenKind::Less:
        op = TBinaryOp::Less;
        break;
      case TTokenKind::Greater:
        op = TBinaryOp::Greater;
        break;
      case TTokenKind::LessEqual:
        op = TBinaryOp::LessEqual;
        break;
      case TTokenKind::GreaterEqual:
        op = TBinaryOp::GreaterEqual;
        break;
      case TTokenKind::In:
        op = TBinaryOp::In;
        break;
      case TTokenKind::Is:
      case TTokenKind::As:
        Fail("Operator " + TokenKindText(Cur().Kind) + " is not supported in scripts", Cur().Pos);
      default:
        return left;
    }
    const TSourcePos pos = Cur().Pos;
    Next();
    TExprPtr right = ParseSimpleExpression();
    // A node's height is one more than its deeper child.
    const int height = 1 + std::max(HeightOf(left), HeightOf(right));
    left = std::make_unique<TBinaryExpr>(pos, op, std::move(left), std::move(right));
    left->Height = height;
    left = Checked(std::move(left));
  }
}

// simple-expression = term { ( '+' | '-' | 'or' | 'xor' ) term }
TExprPtr TScriptParser::ParseSimpleExpression() {
  // For example, "1 + 2 * 3" keeps 2 * 3 together, because ParseTerm reads the multiplication
  // before this loop sees '+'.
  TExprPtr left = ParseTerm();
  for (;;) {
    TBinaryOp op;
    switch (Cur().Kind) {
      case TTokenKind::Plus:
        op = TBinaryOp::Add;
        break;
      case TTokenKind::Minus:
        op = TBinaryOp::Subtract;
        break;
      case TTokenKind::Or:
        op = TBinaryOp::Or;
        break;
      case TTokenKind::Xor:
        op = TBinaryOp::Xor;
        break;
      default:
        return left;
    }
    const TSourcePos pos = Cur().Pos;
    Next();
    TExprPtr right = ParseTerm();
    const int height = 1 + std::max(HeightOf(left), HeightOf(right));
    left = std::make_unique<TBinaryExpr>(pos, op, std::move(left), std::move(right));
    left->Height = height;
    left = Checked(std::move(left));
  }
}

// term = factor { ( '*' | '/' | 'div' | 'mod' | 'and' | 'shl' | 'shr' ) factor }
TExprPtr TScriptParser::ParseTerm() {
  TExprPtr left = ParseFactor();
  for (;;) {
    TBinaryOp op;
    switch (Cur().Kind) {
      case TTokenKind::Star:
        op = TBinaryOp::Multiply;
        break;
      case TTokenKind::Slash:
        op = TBinaryOp::Divide;
        break;
      case TTokenKind::Div:
        op = TBinaryOp::IntDiv;
        break;
      case TTokenKind::Mod:
        op = TBinaryOp::Mod;
        break;
      case TTokenKind::And:
        op = TBinaryOp::And;
        break;
      case TTokenKind::Shl:
        op = TBinaryOp::Shl;
        break;
      case TTokenKind::Shr:
        op = TBinaryOp::Shr;
        break;
      default:
        return left;
    }
    const TSourcePos pos = Cur().Pos;
    Next();
    TExprPtr right = ParseFactor();
    const int height = 1 + std::max(HeightOf(left), HeightOf(right));
    left = std::make_unique<TBinaryExpr>(pos, op, std::move(left), std::move(right));
    left->Height = height;
    left = Checked(std::move(left));
  }
}

// factor = ( 'not' | '-' | '+' ) factor | primary { postfix }
TExprPtr TScriptParser::ParseFactor() {
  // Unary operators recurse through ParseFactor, as in "- - - x", so the guard counts each level.
  TDepthGuard guard(*this);
  const TSourcePos pos = Cur().Pos;
  TUnaryOp op;
  switch (Cur().Kind) {
    case TTokenKind::Not:
      op = TUnaryOp::Not;
      break;
    case TTokenKind::Minus:
      op = TUnaryOp::Negate;
      break;
    case TTokenKind::Plus:
      op = TUnaryOp::Plus;
      break;
    case TTokenKind::At:
    case TTokenKind::Caret:
      Fail("Pointers are not supported in scripts", pos);
    default:
      return ParsePostfix(ParsePrimary());
  }
  Next();
  // Only a factor is read as the operand. "-a * b" therefore parses as "(-a) * b", and "not a = b"
  // as "(not a) = b".
  TExprPtr operand = ParseFactor();
  // Fold the sign of a number, so that -2147483648 stays an integer.
  if (op == TUnaryOp::Negate && operand->Kind == TExprKind::Literal) {
    auto& literal = static_cast<TLiteralExpr&>(*operand);
    // Only a Float literal of exactly 2147483648.0 is folded. Every other negated literal stays a
    // TUnaryExpr.
    if (literal.Value.Kind() == TScriptValueKind::Float && literal.Value.RawFloat() == 2147483648.0) {
      return std::make_unique<TLiteralExpr>(pos, TScriptValue::Integer(INT32_MIN));
    }
  }
  const int height = 1 + operand->Height;
  TExprPtr result = std::make_unique<TUnaryExpr>(pos, op, std::move(operand));
  result->Height = height;
  return Checked(std::move(result));
}

// primary = integer | real | string | 'nil' | '(' expression ')' | set-constructor
//         | ident [ '(' [ arguments ] ')' ]
TExprPtr TScriptParser::ParsePrimary() {
  const TScriptToken& token = Cur();
  const TSourcePos pos = token.Pos;
  switch (token.Kind) {
    case TTokenKind::Integer: {
      auto literal = std::make_unique<TLiteralExpr>(pos, TScriptValue::Integer(token.IntValue));
      Next();
      return literal;
    }
    case TTokenKind::Float: {
      auto literal = std::make_unique<TLiteralExpr>(pos, TScriptValue::Float(token.FloatValue));
      Next();
      return literal;
    }
    case TTokenKind::String: {
      auto literal = std::make_unique<TLiteralExpr>(pos, TScriptValue::Text(token.Text));
      // The node is built before Next so it still reads the current token's values.
      Next();
      return literal;
    }
    case TTokenKind::Nil:
      Next();
      return std::make_unique<TLiteralExpr>(pos, TScriptValue::Nil());
    case TTokenKind::LParen: {
      // Parentheses create no node: the inner expression is returned as is, so they add no height.
      // ParseFactor's depth guard still counts them.
      Next();
      TExprPtr inner = ParseExpression();
      ExpectClose(TTokenKind::RParen, "(", pos);
      return inner;
    }
    case TTokenKind::LBracket:
      return ParseSet();
    case TTokenKind::Identifier: {
      const TScriptToken name = token;
      Next();
      // An identifier without '(' becomes a plain name node.
      if (!Is(TTokenKind::LParen)) return std::make_unique<TNameExpr>(pos, name.Name, name.Key);
      auto call = std::make_unique<TCallExpr>(pos, name.Name, name.Key);
      ParseArguments(call->Args);
      // A call's height is one more than its deepest argument, so "f()" gets 1.
      int height = 0;
      for (const TExprPtr& arg : call->Args)
        height = std::max(height, arg->Height);
      call->Height = height + 1;
      return Checked(std::move(call));
    }
    default:
      FailExpected("Expression");
  }
}

// postfix = '[' expression ']' | '.' ident [ '(' [ arguments ] ')' ]
TExprPtr TScriptParser::ParsePostfix(TExprPtr base) {
  // Postfixes apply left to right, so "a.b[1].c(2)" builds member, then index, then method call.
  for (;;) {
    const TSourcePos pos = Cur().Pos;
    if (Accept(TTokenKind::LBracket)) {
      TExprPtr index = ParseExpression();
      // A second index such as "a[1, 2]" is refused.
      if (Is(TTokenKind::Comma)) Fail("Only one index is allowed (arrays are not supported)", Cur().Pos);
      ExpectClose(TTokenKind::RBracket, "[", pos);
      const int height = 1 + std::max(base->Height, index->Height);
      base = std::make_unique<TIndexExpr>(pos, std::move(base), std::move(index));
      base->Height = height;
      base = Checked(std::move(base));
    } else if (Accept(TTokenKind::Dot)) {
      const TScriptToken name = Expect(TTokenKind::Identifier);
      // A '(' after the member name makes it a method call with arguments. Its height covers both
      // the object and every argument.
      if (Is(TTokenKind::LParen)) {
        auto call = std::make_unique<TMethodCallExpr>(name.Pos, std::move(base), name.Name, name.Key);
        ParseArguments(call->Args);
        int height = call->Object->Height;
        for (const TExprPtr& arg : call->Args)
          height = std::max(height, arg->Height);
        call->Height = height + 1;
        base = Checked(std::move(call));
      } else {
        const int height = base->Height + 1;
        base = std::make_unique<TMemberExpr>(name.Pos, std::move(base), name.Name, name.Key);
        base->Height = height;
        base = Checked(std::move(base));
      }
    } else if (Is(TTokenKind::Caret)) {
      Fail("Pointers are not supported in scripts", pos);
    } else {
      return base;
    }
  }
}

// arguments = expression { ',' expression }      (between parentheses)
void TScriptParser::ParseArguments(std::vector<TExprPtr>& into) {
  const TSourcePos open = Expect(TTokenKind::LParen).Pos;
  // An empty list "()" is allowed and leaves into unchanged.
  if (!Is(TTokenKind::RParen)) {
    do {
      into.push_back(ParseExpression());
    } while (Accept(TTokenKind::Comma));
  }
  ExpectClose(TTokenKind::RParen, "(", open);
}

// set-constructor = '[' [ set-element { ',' set-element } ] ']'
// set-element = expression [ '..' expression ]
TExprPtr TScriptParser::ParseSet() {
  const TSourcePos open = Expect(TTokenKind::LBracket).Pos;
  auto set = std::make_unique<TSetExpr>(open);
  int height = 0;
  if (!Is(TTokenKind::RBracket)) {
    do {
      TSetExpr::TElement element;
      element.Low = ParseExpression();
      height = std::max(height, element.Low->Height);
      // Each element may be a single value or a range, as in "[1, 3..5]".
      if (Accept(TTokenKind::DotDot)) {
        element.High = ParseExpression();
        height = std::max(height, element.High->Height);
      }
      set->Elements.push_back(std::move(element));
    } while (Accept(TTokenKind::Comma));
  }
  ExpectClose(TTokenKind::RBracket, "[", open);
  // The set's height is one more than its deepest element, so an empty "[]" gets 1.
  set->Height = height + 1;
  return Checked(std::move(set));
}

}  // namespace corvandel
