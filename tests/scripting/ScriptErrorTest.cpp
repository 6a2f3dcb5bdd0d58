// Scripts that fail: syntax errors found when the script is read and runtime errors, each with
// the line, column and message the caller receives.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "scripting/TDCScripter.h"

namespace corvandel {
namespace {

// One failing script: Error is the text the caller must see as "line:column: message", and Kind
// says whether the engine reports it as a syntax error or a runtime error.
struct TErrorCase {
  const char* Name;
  const char* Script;
  const char* Error;  // "line:column: message"
  TScriptErrorKind Kind;
};

// Short names keep each table row brief.
constexpr auto kSyntax = TScriptErrorKind::Syntax;
constexpr auto kRuntime = TScriptErrorKind::Runtime;

const TErrorCase kCases[] = {
    {"MissingEnd", "procedure Test;\nbegin\n  if True then\n  begin\n    x := 1;\nend;",
     "6:5: 'end' expected (to close 'begin' at line 2)", kSyntax},
    {"MissingEndBeforeNextRoutine", "procedure A;\nbegin\n  x := 1;\nprocedure Test;\nbegin end;",
     "4:1: 'end' expected (to close 'begin' at line 2) but 'procedure' found", kSyntax},
    {"MissingSemicolon", "procedure Test;\nbegin\n  x := 1\n  y := 2;\nend;",
     "4:3: ';' expected but identifier 'y' found", kSyntax},
    {"SemicolonBeforeElse", "procedure Test;\nbegin\n  if True then x := 1;\n  else x := 2;\nend;",
     "3:22: ';' not allowed before 'else'", kSyntax},
    {"EqualInsteadOfAssign", "procedure Test;\nbegin\n  x = 5;\nend;", "3:5: ':=' expected but '=' found",
     kSyntax},
    {"UnterminatedString", "procedure Test;\nbegin\n  x := 'abc;\nend;", "3:8: Unterminated string", kSyntax},
    {"UnterminatedComment", "{ note\nprocedure Test;\nbegin end;", "1:1: Unterminated comment: '}' expected",
     kSyntax},
    {"IllegalCharacter", "procedure Test;\nbegin\n  x := 1 ? 2;\nend;",
     "3:10: Illegal character '?' ($003F) in script", kSyntax},
    {"UnclosedParenthesis", "procedure Test;\nbegin\n  x := (1 + 2;\nend;",
     "3:14: ')' expected (to close '(' at line 3) but ';' found", kSyntax},
    {"RepeatWithoutUntil", "procedure Test;\nbegin\n  repeat\n    x := 1;\n  end;\nend;",
     "5:3: 'until' expected (to close 'repeat' at line 3) but 'end' found", kSyntax},
    {"BreakOutsideLoop", "procedure Test;\nbegin\n  Break;\nend;", "3:3: BREAK or CONTINUE outside of loop",
     kSyntax},
    {"AssignToConstant", "const Limit = 3;\nprocedure Test;\nbegin\n  Limit := 4;\nend;",
     "4:3: Cannot assign to the constant or const parameter 'Limit'", kSyntax},
    {"AssignToConstParameter",
     "procedure P(const a: Integer);\nbegin\n  a := 1;\nend;\nprocedure Test; begin P(1) end;",
     "3:3: Cannot assign to the constant or const parameter 'a'", kSyntax},
    {"TooManyArguments", "procedure P(a: Integer); begin end;\nprocedure Test;\nbegin\n  P(1, 2);\nend;",
     "4:3: Too many actual parameters for 'P'", kSyntax},
    {"MissingArgument", "procedure Test;\nbegin\n  x := Copy('abc');\nend;",
     "3:8: Not enough actual parameters for 'Copy'", kSyntax},
    {"ProcedureAsValue", "procedure P; begin end;\nprocedure Test;\nbegin\n  x := P;\nend;",
     "4:8: 'P' is a procedure and returns no value", kSyntax},
    {"UndeclaredRoutine", "procedure Test;\nbegin\n  Missing(1);\nend;",
     "3:3: Undeclared identifier: 'Missing'", kSyntax},
    {"VarArgumentNotAVariable",
     "procedure P(var a: Integer); begin end;\nprocedure Test;\nbegin\n  P(1 + 2);\nend;",
     "4:7: Variable required for var parameter 'a' of 'P'", kSyntax},
    {"Redeclared", "var x;\nprocedure X; begin end;\nprocedure Test; begin end;",
     "2:1: Identifier redeclared: 'X'", kSyntax},
    {"NestedRoutine", "procedure Test;\n  procedure Inner; begin end;\nbegin\nend;",
     "2:3: Nested procedures and functions are not supported in scripts", kSyntax},
    {"TypeSection", "type TPoint = record x: Integer; end;\nprocedure Test; begin end;",
     "1:1: 'type' is not supported in scripts", kSyntax},
    {"SetOutsideIn", "procedure Test;\nbegin\n  x := [1, 2];\nend;",
     "3:8: A set constructor is only allowed after 'in' and as the arguments of Format", kSyntax},
    {"MethodCall", "procedure Test;\nbegin\n  x.Free;\n  x.Clear();\nend;",
     "3:5: Method calls are not supported in scripts ('Free'); use properties or registered routines",
     kSyntax},
    {"UnknownExceptionClass", "procedure Test;\nbegin\n  try except on E: EMine do ; end;\nend;",
     "3:14: Undeclared identifier: 'EMine'", kSyntax},

    {"IntegerDivisionByZero",
     "procedure Test;\nvar a, b: Integer;\nbegin\n  a := 1;\n  b := a div (a - 1);\nend;",
     "5:10: Division by zero", kRuntime},
    {"FloatDivisionByZero", "procedure Test;\nbegin\n  x := 1.5 / 0;\nend;", "3:12: Division by zero",
     kRuntime},
    {"UnclaimedName", "procedure Test;\nbegin\n  x := rangemin + 1;\nend;",
     "3:8: Undeclared identifier: 'rangemin'", kRuntime},
    {"UnclaimedAssignment", "procedure Test;\nbegin\n  RangeMax := 1;\nend;",
     "3:3: Undeclared identifier: 'RangeMax'", kRuntime},
    {"ConversionToTypedVariable", "procedure Test;\nvar i: Integer;\nbegin\n  i := 'abc';\nend;",
     "4:3: Could not convert 'abc' into type (Integer)", kRuntime},
    {"StrToIntOfText", "procedure Test;\nbegin\n  x := StrToInt('12,5');\nend;",
     "3:8: '12,5' is not a valid integer value", kRuntime},
    {"StrToFloatWithComma", "procedure Test;\nbegin\n  x := StrToFloat('1,5');\nend;",
     "3:8: '1,5' is not a valid floating point value", kRuntime},
    {"StringPlusText", "procedure Test;\nbegin\n  x := 'FL' + 350;\nend;",
     "3:13: Could not convert 'FL' into type (Double)", kRuntime},
    {"IndexOutOfRange", "procedure Test;\nvar s: string;\nbegin\n  s := 'abc';\n  x := s[4];\nend;",
     "5:9: String index 4 out of range (length 3)", kRuntime},
    {"ErrorInCalledRoutine",
     "procedure Inner;\nbegin\n  x := Chr(-1);\nend;\nprocedure Test;\nbegin\n  Inner;\nend;",
     "3:8: Chr: character code -1 is out of range", kRuntime},
    {"UncaughtRaise", "procedure Test;\nbegin\n  if True then\n    raise Exception.Create('custom');\nend;",
     "4:5: custom", kRuntime},
    {"ReraiseOutsideHandler", "procedure Test;\nbegin\n  raise;\nend;",
     "3:3: Re-raising an exception is only allowed in an exception handler", kRuntime},
    {"FormatMismatch", "procedure Test;\nbegin\n  x := Format('%d', ['x']);\nend;",
     "3:8: Format '%d' invalid or incompatible with argument", kRuntime},
    {"OrdOfText", "procedure Test;\nbegin\n  x := Ord('ab');\nend;",
     "3:8: Ord needs a character, a boolean or an integer, not (String of length 2)", kRuntime},
    {"PropertyOfNonObject", "procedure Test;\nvar s: string;\nbegin\n  x := s.Length;\nend;",
     "4:10: 'Length': object reference expected, not (String)", kRuntime},
    {"ExceptionObjectAfterHandler",
     "var Saved;\nprocedure Test;\nbegin\n  try raise Exception.Create('a'); except on E: Exception do Saved "
     ":= E; end;\n"
     "  x := Saved.Message;\nend;",
     "5:14: Object has been destroyed", kRuntime},
};

// Lets googletest name a failing case by its Name instead of dumping the struct's bytes;
// argument-dependent lookup finds it because it sits in the struct's namespace.
void PrintTo(const TErrorCase& c, std::ostream* out) {
  *out << c.Name;
}

class ScriptError : public testing::TestWithParam<TErrorCase> {};

// Every row must throw an EScriptError. A script that runs to its end fails here, and an exception
// of any other type escapes the catch and is reported by googletest as an error.
TEST_P(ScriptError, ReachesTheCallerWithItsPosition) {
  const TErrorCase& c = GetParam();
  TDCScripter engine;
  // This name must come back both from ScriptName() and as the prefix of what().
  engine.ScriptName = "case.pas";
  // `x` is the one host variable of these scripts.
  engine.OnGetUserVarID = [](const std::string& name, int& id) { id = name == "x" ? 1 : -1; };
  engine.Script.SetText(c.Script);
  try {
    engine.CallNoParamsMethod("Test");
    FAIL() << "no error";
  } catch (const EScriptError& e) {
    // Built from Line, Column and Message separately, so a wrong position shows up even when the
    // message matches. The next check requires what() to be exactly "case.pas:" followed by the
    // same text.
    EXPECT_EQ(std::to_string(e.Line()) + ":" + std::to_string(e.Column()) + ": " + e.Message(), c.Error);
    EXPECT_EQ(std::string(e.what()), std::string("case.pas:") + c.Error);
    EXPECT_EQ(e.ScriptName(), "case.pas");
    // The same message text can come with either kind: "Undeclared identifier" is a syntax error
    // for an unknown routine but a runtime error for an unclaimed name.
    EXPECT_EQ(e.Kind(), c.Kind);
  }
}

// Test names come from Name, so each must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ScriptError, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<TErrorCase>& param) {
                           return std::string(param.param.Name);
                         });

}  // namespace
}  // namespace corvandel
