#pragma once

#include <memory>
#include <string>
#include <vector>

#include "scripting/ScriptTree.h"
#include "scripting/TScriptToken.h"

namespace corvandel {

// Reads the tokens of a script into a TScriptProgram (recursive descent; each function carries
// the rule it reads). Names stay unbound; the resolver binds them. Errors throw EScriptError with
// the position, such as "'end' expected (to close 'begin' at line 9)". Nesting deeper than
// kMaxDepth levels is an error, not a stack overflow.
class TScriptParser {
 public:
  static constexpr int kMaxDepth = 200;

  explicit TScriptParser(std::vector<TScriptToken> tokens);

  std::unique_ptr<TScriptProgram> ParseProgram();

 private:
  // Counts one level of nesting for the lifetime of a parse function.
  class TDepthGuard {
   public:
    explicit TDepthGuard(TScriptParser& parser);
    ~TDepthGuard();
    TDepthGuard(const TDepthGuard&) = delete;
    TDepthGuard& operator=(const TDepthGuard&) = delete;

   private:
    TScriptParser& Parser;
  };

  const TScriptToken& Cur() const { return Tokens[Index]; }
  const TScriptToken& Ahead(size_t n) const;
  bool Is(TTokenKind kind) const { return Cur().Kind == kind; }
  bool IsWord(const char* key) const;
  void Next();
  bool Accept(TTokenKind kind);
  TScriptToken Expect(TTokenKind kind);
  void ExpectClose(TTokenKind kind, const char* opener, TSourcePos openerPos);
  [[noreturn]] void Fail(const std::string& message, TSourcePos pos) const;
  [[noreturn]] void FailExpected(const std::string& what) const;
  TExprPtr Checked(TExprPtr expr);

  void ParseVarSection(std::vector<TVarDecl>& into);
  void ParseConstSection(std::vector<TVarDecl>& into);
  TScriptType ParseType();
  void ParseRoutine(TScriptProgram& program);
  void ParseParams(TRoutineDecl& routine);
  void RefuseUnsupported() const;

  std::unique_ptr<TCompoundStmt> ParseCompound();
  void ParseStatementList(TStmtList& into, TTokenKind closer, const char* opener, TSourcePos openerPos);
  TStmtPtr ParseStatement();
  TStmtPtr ParseSimpleStatement();
  TStmtPtr ParseIf();
  TStmtPtr ParseCase();
  TStmtPtr ParseFor();
  TStmtPtr ParseWhile();
  TStmtPtr ParseRepeat();
  TStmtPtr ParseTry();
  TStmtPtr ParseRaise();
  TStmtPtr ParseExit();

  TExprPtr ParseExpression();
  TExprPtr ParseSimpleExpression();
  TExprPtr ParseTerm();
  TExprPtr ParseFactor();
  TExprPtr ParsePrimary();
  TExprPtr ParsePostfix(TExprPtr base);
  void ParseArguments(std::vector<TExprPtr>& into);
  TExprPtr ParseSet();

  std::vector<TScriptToken> Tokens;
  size_t Index = 0;
  int Depth = 0;
};

}  // namespace corvandel
