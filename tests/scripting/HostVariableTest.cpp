// The host-variable protocol: names the script does not declare are offered to OnGetUserVarID,
// claimed ones are read through OnGetUserVar and written through OnSetUserVar, with the name as
// the script wrote it; errors the host raises stop the routine and reach the caller with the line.
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "scripting/ScriptConvert.h"
#include "scripting/TDCScripter.h"

namespace corvandel {
namespace {

// A host with a few variables; it records every event as "event name id [value]".
class HostVariables : public testing::Test {
 protected:
  void SetUp() override {
    Engine.ScriptName = "ATC.txt";
    // Looks up every undeclared name by its NameKey. Names not in the map leave id untouched, and
    // the engine then treats them as unclaimed.
    Engine.OnGetUserVarID = [this](const std::string& name, int& id) {
      Events.push_back("id " + name);
      const auto found = Ids.find(NameKey(name));
      if (found != Ids.end()) id = found->second;
    };
    Engine.OnGetUserVar = [this](const std::string& name, int id, TScriptValue& value) {
      Events.push_back("get " + name + " " + std::to_string(id));
      // readonly fails on read with a plain std::runtime_error and on write with an EScriptError,
      // so the tests cover both exception kinds.
      if (NameKey(name) == "readonly") throw std::runtime_error("Unbekannte Variable in Script:" + name);
      value = Values[NameKey(name)];
    };
    Engine.OnSetUserVar = [this](const std::string& name, int id, const TScriptValue& value) {
      Events.push_back("set " + name + " " + std::to_string(id) + " " + value.AsString());
      if (NameKey(name) == "readonly") throw EScriptError("Schreibgeschützte Variable in Script:" + name);
      Values[NameKey(name)] = value;
    };
  }

  void Run(const std::string& script) {
    Engine.Script.SetText(script);
    Engine.CallNoParamsMethod("Run");
  }

  TDCScripter Engine;
  std::map<std::string, int> Ids = {{"atcmessage", 1}, {"counter", 7}, {"readonly", 3}};
  std::map<std::string, TScriptValue> Values;
  std::vector<std::string> Events;
};

TEST_F(HostVariables, ClaimedNamesAreReadAndWrittenWithTheNameAsWritten) {
  Values["atcmessage"] = TScriptValue::String("descend");
  Values["counter"] = TScriptValue::Integer(41);
  // The expected events show that the engine asks OnGetUserVarID at every use instead of caching
  // the id, and passes each name with its own spelling.
  Run("procedure Run;\n"
      "var local: string;\n"
      "begin\n"
      "  local := ATCMessage;\n"
      "  atcmessage := 'DLH1 ' + local;\n"
      "  COUNTER := Counter + 1;\n"
      "end;");
  EXPECT_EQ(Events, (std::vector<std::string>{"id ATCMessage", "get ATCMessage 1", "id atcmessage",
                                              "set atcmessage 1 DLH1 descend", "id Counter", "get Counter 7",
                                              "id COUNTER", "set COUNTER 7 42"}));
  // Counter + 1 on an Integer is stored back as an Integer, not as text.
  EXPECT_EQ(Values["counter"].Kind(), TScriptValueKind::Integer);
}

TEST_F(HostVariables, DeclaredNamesNeverReachTheHost) {
  Run("var atcmessage: string;\n"
      "procedure Run;\n"
      "var counter: Integer;\n"
      "begin\n"
      "  atcmessage := 'mine';\n"
      "  counter := Length(atcmessage);\n"
      "end;");
  // Names the script declares, global or local, hide the host's, even atcmessage and counter,
  // which the host would claim.
  EXPECT_TRUE(Events.empty());
}

TEST_F(HostVariables, AnUnclaimedNameStopsTheRoutineAtItsLine) {
  try {
    Run("procedure Run;\n"
        "begin\n"
        "  atcmessage := 'first';\n"
        "  Frequency := 11825;\n"
        "  atcmessage := 'never';\n"
        "end;");
    FAIL() << "no error";
  } catch (const EScriptError& e) {
    EXPECT_STREQ(e.what(), "ATC.txt:4:3: Undeclared identifier: 'Frequency'");
  }
  // The first assignment ran before the failure and the last line never ran, so no event follows
  // the id query for Frequency.
  EXPECT_EQ(Events, (std::vector<std::string>{"id atcmessage", "set atcmessage 1 first", "id Frequency"}));
}

TEST_F(HostVariables, AnErrorRaisedInOnSetUserVarReachesTheCallerWithTheLine) {
  try {
    Run("procedure Run;\n"
        "begin\n"
        "  atcmessage := 'first';\n"
        "  if atcmessage <> '' then\n"
        "    ReadOnly := 5;\n"
        "  atcmessage := 'never';\n"
        "end;");
    FAIL() << "no error";
  } catch (const EScriptError& e) {
    EXPECT_EQ(e.Message(), "Schreibgeschützte Variable in Script:ReadOnly");
    EXPECT_EQ(e.Line(), 5);
    EXPECT_EQ(e.Column(), 5);
    EXPECT_EQ(e.ScriptName(), "ATC.txt");
    EXPECT_EQ(e.Kind(), TScriptErrorKind::Runtime);
  }
  // The assignment after the failing one never ran, so atcmessage keeps 'first'.
  EXPECT_EQ(Values["atcmessage"].AsString(), "first");
  EXPECT_EQ(Events.back(), "set ReadOnly 3 5");
}

TEST_F(HostVariables, AnyExceptionOfAReadCallbackBecomesAScriptErrorWithTheLine) {
  try {
    // The read sits on a continuation line, so the position is 4:5 rather than the line where the
    // statement starts.
    Run("procedure Run;\nbegin\n  atcmessage := 'x' +\n    readonly;\nend;");
    FAIL() << "no error";
  } catch (const EScriptError& e) {
    EXPECT_STREQ(e.what(), "ATC.txt:4:5: Unbekannte Variable in Script:readonly");
  }
}

TEST_F(HostVariables, TheScriptCanCatchAHostError) {
  Run("procedure Run;\n"
      "begin\n"
      "  try\n"
      "    ReadOnly := 1;\n"
      "  except\n"
      "    on E: Exception do atcmessage := 'caught: ' + E.Message;\n"
      "  end;\n"
      "end;");
  // A host-raised EScriptError can be caught by the script, and its text is available as
  // E.Message.
  EXPECT_EQ(Values["atcmessage"].AsString(), "caught: Schreibgeschützte Variable in Script:ReadOnly");
}

TEST_F(HostVariables, WithoutTheIdEventEveryUnknownNameIsAnError) {
  // Without the id event no name can be claimed, so the read and write events are never reached.
  Engine.OnGetUserVarID = nullptr;
  EXPECT_THROW(Run("procedure Run; begin atcmessage := 'x' end;"), EScriptError);
  EXPECT_TRUE(Events.empty());
}

}  // namespace
}  // namespace corvandel
