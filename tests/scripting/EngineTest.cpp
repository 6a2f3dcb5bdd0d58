// What the program relies on of the engine: calls by name, the empty script, the script read once
// per text, the main block, and the safety limits that turn runaway scripts into errors.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/TMessageSeam.h"
#include "scripting/TDCScripter.h"

namespace corvandel {
namespace {

TEST(Engine, EmptyScriptAndUnknownRoutinesDoNothing) {
  TMessageRecorder messages;
  TDCScripter engine;
  int asked = 0;
  engine.OnGetUserVarID = [&](const std::string&, int&) { ++asked; };
  TScriptValue result = TScriptValue::Integer(5);
  // Without any script text the call clears the result rather than keeping the 5 it held, and
  // raises no error.
  engine.CallNoParamsMethod("OnGetFontParams", result);
  EXPECT_TRUE(result.IsEmpty());
  engine.Script.SetText("begin ShowMessage('main'); x := 1; end.");
  engine.CallNoParamsMethod("OnGetFontParams", result);
  EXPECT_TRUE(result.IsEmpty());
  // x would be offered to OnGetUserVarID if the main block had run, so asked staying 0 shows it
  // did not.
  EXPECT_EQ(asked, 0);
  EXPECT_TRUE(messages.Entries.empty());  // the main block waits for the first routine that exists
}

TEST(Engine, CallsRoutinesByNameInAnyCaseAndReturnsFunctionResults) {
  TDCScripter engine;
  engine.Script = {"function Answer: Integer;", "begin", "  Result := 42;", "end;"};
  // The name matches without regard to letter case, and the function's Result comes back as the
  // call's value.
  EXPECT_EQ(engine.CallNoParamsMethod("ANSWER").AsInteger(), 42);
  EXPECT_TRUE(engine.HasRoutine("answer"));
  EXPECT_FALSE(engine.HasRoutine("question"));
}

TEST(Engine, MainBlockRunsOnceAndGlobalsLastAcrossCalls) {
  TMessageRecorder messages;
  TDCScripter engine;
  engine.Script.SetText(
      "var Calls: Integer;\n"
      "function Count: Integer; begin Inc(Calls); Result := Calls; end;\n"
      "begin ShowMessage('main'); Calls := 10; end.");
  // The main block runs before the first routine, so Calls starts at 10 and the first Count
  // returns 11. The second call sees the global kept at 11 and returns 12.
  EXPECT_EQ(engine.CallNoParamsMethod("Count").AsInteger(), 11);
  EXPECT_EQ(engine.CallNoParamsMethod("Count").AsInteger(), 12);
  EXPECT_EQ(messages.AllTexts(), std::vector<std::string>{"main"});
  // Adding a line changes the text, so the next call compiles again, reruns the main block and
  // resets Calls to 10, giving 11 once more.
  engine.Script.Add("// a changed text is read again and starts afresh");
  EXPECT_EQ(engine.CallNoParamsMethod("Count").AsInteger(), 11);
}

TEST(Engine, ASyntaxErrorIsReportedAtEveryCallUntilTheTextChanges) {
  TDCScripter engine;
  engine.ScriptName = "script.txt";
  engine.Script.SetText("procedure OnGetFontParams;\nbegin\n  FontName := 'Arial';\n");
  // Two rounds show that a failed compile is not remembered as a success. The same syntax error
  // returns at each call, even for a routine the text does not contain.
  for (int i = 0; i < 2; ++i) {
    try {
      engine.CallNoParamsMethod("OnGetColorVOR");
      FAIL() << "no error";
    } catch (const EScriptError& e) {
      EXPECT_STREQ(e.what(), "script.txt:3:23: 'end' expected (to close 'begin' at line 2)");
      EXPECT_EQ(e.Kind(), TScriptErrorKind::Syntax);
    }
  }
  EXPECT_THROW(engine.Compile(), EScriptError);
  // Replacing the text clears the stored error, and the next Compile reads the new text.
  engine.Script.SetText("procedure OnGetColorVOR; begin end;");
  EXPECT_NO_THROW(engine.Compile());
  EXPECT_NO_THROW(engine.CallNoParamsMethod("OnGetColorVOR"));
}

TEST(Engine, RefusesRoutinesThatNeedParametersAndOtherLanguages) {
  TDCScripter engine;
  engine.Script.SetText("procedure Handler(x: Integer); begin end;");
  // The routine exists but needs an argument, and a call without arguments is refused with an
  // error.
  EXPECT_THROW(engine.CallNoParamsMethod("Handler"), EScriptError);
  // Setting another language makes Compile fail even though the text itself is valid.
  engine.Language = "JScript";
  try {
    engine.Compile();
    FAIL() << "no error";
  } catch (const EScriptError& e) {
    EXPECT_EQ(e.Message(), "Unsupported script language 'JScript' (only DelphiScript)");
  }
}

TEST(Engine, ACallbackMayChangeTheScriptOrCallTheEngineAgain) {
  TDCScripter engine;
  std::string seen;
  engine.OnGetUserVarID = [](const std::string&, int& id) { id = 1; };
  // The first write calls back into the engine for Inner and then replaces the text while Outer is
  // still running.
  engine.OnSetUserVar = [&](const std::string& name, int, const TScriptValue& value) {
    seen += name + "=" + value.AsString() + ";";
    if (name == "first") {
      engine.CallNoParamsMethod("Inner");
      engine.Script.SetText("procedure Outer; begin replaced := 1; end;");
    }
  };
  engine.Script.SetText(
      "procedure Outer; begin first := 1; second := 2; end;\n"
      "procedure Inner; begin nested := 3; end;");
  engine.CallNoParamsMethod("Outer");  // finishes on the text it started with
  // The second call compiles the replaced text, so Outer now writes replaced. The expected string
  // also shows that the old text still wrote second after the nested call.
  engine.CallNoParamsMethod("Outer");
  EXPECT_EQ(seen, "first=1;nested=3;second=2;replaced=1;");
}

TEST(Engine, LoadsFilesWithWindowsLineEndsAndCodePage) {
  const std::string path = (std::filesystem::temp_directory_path() / "corvandel_script_test.txt").string();
  {
    // Binary mode keeps the CRLF pairs and the two single-byte characters exactly as written.
    std::ofstream out(path, std::ios::binary);
    // BOM-less Latin-1 text ("Grüße") with CRLF line ends.
    out << "function Text: string;\r\nbegin\r\n  Result := 'Gr\xFC\xDF"
           "e';\r\nend;\r\n";
  }
  TDCScripter engine;
  ASSERT_TRUE(engine.Script.LoadFromFile(path));
  // CRLF counts as a single line break, so the text splits into exactly four lines.
  EXPECT_EQ(engine.Script.Count(), 4u);
  const TScriptValue text = engine.CallNoParamsMethod("Text");
  // The Latin-1 bytes come back as UTF-8 from AsString, while AsText has size 5, one element per
  // character.
  EXPECT_EQ(text.AsString(), "Grüße");
  EXPECT_EQ(text.AsText().size(), 5u);
  std::filesystem::remove(path);
  // Loading a missing file fails and leaves the script empty instead of keeping the previous four
  // lines.
  EXPECT_FALSE(engine.Script.LoadFromFile(path));
  EXPECT_TRUE(engine.Script.Empty());
  // A folder where the file should be is refused like a missing file.
  std::filesystem::create_directory(path);
  EXPECT_FALSE(engine.Script.LoadFromFile(path));
  std::filesystem::remove(path);
}

TEST(Engine, ClockDrivesNowDateAndTime) {
  TDCScripter engine;
  // The clock value is a day count with a fraction. 45000.75 formats as 2023-03-15 18:00, because
  // 0.75 of a day is 18 hours.
  engine.Clock = [] { return 45000.75; };
  engine.Script.SetText(
      "function Stamp: string; begin Result := FormatDateTime('yyyy-mm-dd hh:nn', Now); end;");
  EXPECT_EQ(engine.CallNoParamsMethod("Stamp").AsString(), "2023-03-15 18:00");
}

// Runaway scripts end with an error the script cannot catch, and the engine stays usable.
class Limits : public testing::Test {
 protected:
  // Sets the text, calls the routine and returns the error it throws. If the call succeeds, this
  // records a test failure and returns a placeholder error so that callers still get a value.
  EScriptError Fail(const std::string& script, const std::string& routine = "Run") {
    Engine.Script.SetText(script);
    try {
      Engine.CallNoParamsMethod(routine);
    } catch (const EScriptError& e) {
      return e;
    }
    ADD_FAILURE() << "no error";
    return EScriptError("none");
  }
  TDCScripter Engine;
};

TEST_F(Limits, EndlessRecursionIsAStackOverflowError) {
  const EScriptError e = Fail("procedure Run;\nbegin\n  try\n    Run;\n  except\n    Run;\n  end;\nend;");
  EXPECT_EQ(e.Kind(), TScriptErrorKind::Limit);
  EXPECT_EQ(e.Message().rfind("Stack overflow:", 0), 0u) << e.Message();
  EXPECT_EQ(e.Line(), 4);
  // Changing the text after the overflow lets a new routine compile and run normally.
  Engine.Script.Add("function Fine: Integer; begin Result := 1; end;");
  EXPECT_EQ(Engine.CallNoParamsMethod("Fine").AsInteger(), 1);
}

TEST_F(Limits, RecursionWithinTheDepthLimitWorks) {
  Engine.Script.SetText(
      "function Depth(n: Integer): Integer;\nbegin\n  if n = 0 then Result := 0 else Result := 1 + Depth(n - "
      "1);\nend;\n"
      "function Run: Integer; begin Result := Depth(150); end;");
  // 150 nested calls stay under the depth limit and return 150.
  EXPECT_EQ(Engine.CallNoParamsMethod("Run").AsInteger(), 150);
}

TEST_F(Limits, StepBudgetEndsEndlessLoops) {
  // Both loops would never end. One has an empty body, and the other raises and swallows a
  // division error on every pass, which shows that except does not catch the budget error either.
  Engine.MaxSteps = 10000;
  for (const char* script : {"procedure Run; begin while True do ; end;",
                             "procedure Run; begin repeat try x := 1 div 0 except end until False; end;"}) {
    const EScriptError e = Fail(script);
    EXPECT_EQ(e.Kind(), TScriptErrorKind::Limit) << script;
    EXPECT_EQ(e.Message(), "Script stopped: step budget of 10000 exhausted");
  }
}

TEST_F(Limits, DeepNestingIsASyntaxErrorNotACrash) {
  // 1000 parentheses exceed the 200-level limit. The parser reports this as a message rather than
  // recursing until the process stack runs out.
  const std::string parens =
      "procedure Run; begin x := " + std::string(1000, '(') + "1" + std::string(1000, ')') + "; end;";
  EXPECT_EQ(Fail(parens).Message(), "Script nested too deeply (more than 200 levels)");
  std::string blocks = "procedure Run; ";
  for (int i = 0; i < 1000; ++i)
    blocks += "begin ";
  EXPECT_EQ(Fail(blocks).Message(), "Script nested too deeply (more than 200 levels)");
  // The chain has no parentheses, yet 5000 additions in a row exceed the expression limit, which
  // is reported with its own message.
  std::string chain = "procedure Run; begin x := 1";
  for (int i = 0; i < 5000; ++i)
    chain += " + 1";
  EXPECT_EQ(Fail(chain + "; end;").Message(), "Expression too complex (nested more than 200 levels)");
}

TEST_F(Limits, StringsCannotGrowWithoutBound) {
  // Each statement pushes a string past 1000 characters a different way: doubling, a repeated
  // character, a padded format, 100 'c' specifiers that each expand to a date and time, and
  // inserting a string into itself.
  Engine.MaxStringLength = 1000;
  for (const char* statement :
       {"while True do s := s + s", "s := StringOfChar('x', 1001)", "s := Format('%1001d', [1])",
        "s := FormatDateTime(StringOfChar('c', 100), Now)", "while True do Insert(s, s, 1)"}) {
    const EScriptError e =
        Fail(std::string("procedure Run; var s: string; begin s := 'ab'; ") + statement + "; end;");
    EXPECT_EQ(e.Message(), "String too long (more than 1000 characters)") << statement;
  }
}

}  // namespace
}  // namespace corvandel
