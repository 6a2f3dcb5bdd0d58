/*
 * Checks the script routines that are registered program-wide: SubString, ExecSQL against a
 * temporary database, the combo box routines with the ItemKey property, and MessageYesNo. Each
 * test writes a one-line script and runs it on its own TDCScripter. Eval wraps an expression in a
 * Variant function, Run wraps statements in a procedure, and Failure returns the text of the
 * EScriptError a run ends with. The engine's user-variable callbacks hand the fixture's combo box
 * and search list to scripts as objects, and they append every assigned value to Out, which the
 * tests then read.
 */
#include "console/Moxscripterwrapperunit.h"
#include "controls/TmoxComboBox.h"
#include "controls/TmoxSearchList.h"
#include "db/TempDatabase.h"
#include "platform/TMessageSeam.h"
#include "scripting/TDCScripter.h"
#include "scripting/TScriptRegistry.h"

#include <QApplication>

#include <gtest/gtest.h>

#include "common/QtMessageGuard.h"

#include <map>
#include <memory>

namespace corvandel {
namespace {

// Scripts that reach a lookup combo box ("Combo"), a search list ("List") and the INTERN database
// through the registered routines; "Out" collects what they assign.
class ScriptFunctions : public ::testing::Test {
 protected:
  // Registration happens once per suite. The registry is program-wide, so every test sees the same
  // table of routines.
  static void SetUpTestSuite() { RegisterScriptFunctions(); }

  void SetUp() override {
    Db.Exec("CREATE TABLE Ort (ID INTEGER PRIMARY KEY AUTOINCREMENT, Bezeichnung VARCHAR(40))");
    Db.Exec("INSERT INTO Ort (Bezeichnung) VALUES ('Nürnberg'), ('Fürth'), ('Erlangen')");
    // Kinds holds one row with one column per declared type, so each type can be read through
    // ExecSQL on its own.
    Db.Exec(
        "CREATE TABLE Kinds (s TEXT, i INTEGER, b BOOLEAN, f DOUBLE, d DATE, dt DATETIME, si SMALLINT, "
        "c CURRENCY, t TIME, bl BLOB, n NUMERIC)");
    Db.Exec(
        "INSERT INTO Kinds VALUES ('Text', 42, 1, 2.5, '2024-03-05', '2024-03-05 06:00:00', 7, 12.5, "
        "'06:00', "
        "x'00', 1.5)");
    Engine.ScriptName = "script.txt";
    // Only Combo, List and Out get an id, so only these three names resolve as user variables in
    // the scripts.
    Engine.OnGetUserVarID = [](const std::string& name, int& id) {
      if (name == "Combo" || name == "List" || name == "Out") id = 1;
    };
    // Combo and List are handed to scripts as object references to the fixture's widgets. A read
    // of Out sets no value.
    Engine.OnGetUserVar = [this](const std::string& name, int, TScriptValue& value) {
      if (name == "Combo") value = TScriptValue::Object(&Combo);
      if (name == "List") value = TScriptValue::Object(&List);
    };
    // The variable name is ignored here. Since only Out is assigned in these scripts, each
    // assignment appends one entry in script order.
    Engine.OnSetUserVar = [this](const std::string&, int, const TScriptValue& value) {
      Out.push_back(value);
    };
  }

  // Runs a function body and returns its result.
  TScriptValue Eval(const std::string& expression) {
    // Result is a Variant, so the value keeps whatever kind the routine returned, and tests can
    // check Kind() as well as the text.
    Engine.Script.SetText("function Run: Variant; begin Result := " + expression + "; end;");
    return Engine.CallNoParamsMethod("Run");
  }

  void Run(const std::string& statements) {
    Engine.Script.SetText("procedure Run; begin " + statements + " end;");
    Engine.CallNoParamsMethod("Run");
  }

  // The message the script stopped with.
  std::string Failure(const std::string& statements) {
    try {
      Run(statements);
    } catch (const EScriptError& error) {
      return error.Message();
    }
    // Without an error, the fixed text "no error" comes back, so a failed comparison shows that
    // the script ran through.
    return "no error";
  }

  TTempDatabase Db;
  // Alias is built from Db.File, and members are built in declaration order, so Db must be
  // declared before Alias.
  TInternAlias Alias{Db.File};
  TmoxComboBox Combo;
  TmoxSearchList List;
  TDCScripter Engine;
  std::vector<TScriptValue> Out;
};

// The indices of the listed routines must rise in the order listed. Lookups use the lower-case
// names.
TEST_F(ScriptFunctions, RegisteredInOrderProgramWide) {
  const auto registry = TScriptRegistry::Current();
  const char* routines[] = {"getcomboboxid", "setcomboboxid", "fillcombobox",
                            "execsql",       "messageyesno",  "substring"};
  int previous = -1;
  for (const char* name : routines) {
    const int index = registry->FindProcedure(name);
    ASSERT_GE(index, 0) << name;
    EXPECT_GT(index, previous) << name << " registered out of order";
    previous = index;
  }
  EXPECT_EQ(registry->Procedure(registry->FindProcedure("substring")).ParamTypes,
            (std::vector<TScriptType>{TScriptType::String, TScriptType::Integer, TScriptType::Integer}));
  EXPECT_EQ(registry->Procedure(registry->FindProcedure("getcomboboxid")).ResultType, TScriptType::Integer);
}

TEST_F(ScriptFunctions, SubStringTable) {
  // Start is 1-based and counts characters, not bytes: ('abcdef', 2, 3) gives "bcd", and 'Fürth'
  // gives "ürt". A count that runs past the end is cut short, giving "bc". A start of 0 or past
  // the end, or a count of 0 or below, gives an empty string.
  const std::pair<const char*, const char*> cases[] = {
      {"SubString('abcdef', 2, 3)", "bcd"}, {"SubString('abc', 2, 10)", "bc"},
      {"SubString('abc', 0, 2)", ""},       {"SubString('abc', 4, 1)", ""},
      {"SubString('abc', 1, -1)", ""},      {"SubString('Fürth', 2, 3)", "ürt"},
      {"SubString('abc', 3, 0)", ""},
  };
  for (const auto& [expression, expected] : cases)
    EXPECT_EQ(Eval(expression).AsString(), expected) << expression;
}

TEST_F(ScriptFunctions, ExecSqlReadsTheFirstColumnOfTheFirstRowByKind) {
  struct Case {
    const char* Column;
    TScriptValueKind Kind;
    const char* Text;
  } cases[] = {
      {"s", TScriptValueKind::String, "Text"},      {"i", TScriptValueKind::Integer, "42"},
      {"b", TScriptValueKind::Boolean, "True"},     {"f", TScriptValueKind::Float, "2.5"},
      {"d", TScriptValueKind::DateTime, nullptr},   {"dt", TScriptValueKind::DateTime, nullptr},
      {"COUNT(*)", TScriptValueKind::Integer, "1"},
  };
  for (const Case& c : cases) {
    // Each query adds column s second, to prove that only the first column is read.
    const TScriptValue value = Eval(std::string("ExecSQL('SELECT ") + c.Column + ", s FROM Kinds')");
    EXPECT_EQ(value.Kind(), c.Kind) << c.Column;
    if (c.Text) {
      EXPECT_EQ(value.AsString(), c.Text) << c.Column;
    }
  }
  // Both date kinds return DateTime day numbers. The date alone gives 45356.0, and 06:00 adds a
  // quarter of a day, giving 45356.25.
  EXPECT_DOUBLE_EQ(Eval("ExecSQL('SELECT d FROM Kinds')").AsDateTime(), 45356.0);
  EXPECT_DOUBLE_EQ(Eval("ExecSQL('SELECT dt FROM Kinds')").AsDateTime(), 45356.25);
  EXPECT_EQ(Eval("ExecSQL('SELECT ID FROM Ort ORDER BY ID')").Kind(), TScriptValueKind::Integer)
      << "auto-increment reads as an integer";
  // With descending IDs the first row is ID 3, so the value is Erlangen.
  EXPECT_EQ(Eval("ExecSQL('SELECT Bezeichnung, ID FROM Ort ORDER BY ID DESC')").AsString(), "Erlangen");
  // No row and a NULL value both give an empty value.
  EXPECT_TRUE(Eval("ExecSQL('SELECT Bezeichnung FROM Ort WHERE ID > 99')").IsEmpty()) << "empty result";
  EXPECT_TRUE(Eval("ExecSQL('SELECT MAX(ID) FROM Ort WHERE ID > 99')").IsEmpty()) << "null";
}

TEST_F(ScriptFunctions, ExecSqlRaisesTheGermanErrorForOtherKinds) {
  // SMALLINT, CURRENCY, TIME, BLOB and NUMERIC columns stop the script with the same German
  // message. Out stays empty because the assignment never happens.
  for (const char* column : {"si", "c", "t", "bl", "n"}) {
    EXPECT_EQ(Failure(std::string("Out := ExecSQL('SELECT ") + column + " FROM Kinds');"),
              "Fehler: Query, unbekannter Feldtyp")
        << column;
  }
  EXPECT_TRUE(Out.empty());
  // A database error reaches the script as the database layer gives it.
  EXPECT_NE(Failure("Out := ExecSQL('SELECT * FROM Nirgends');").find("no such table: Nirgends"),
            std::string::npos);
}

TEST_F(ScriptFunctions, ComboBoxRoutinesAndTheItemKeyProperty) {
  // The list is sorted by Bezeichnung, so Erlangen is item 0. ID 2 is Fürth, the second row
  // inserted. GetComboBoxID and ItemKey both read back 2. Setting ItemKey to 3 then selects
  // Erlangen.
  Run("FillComboBox(Combo, 'SELECT ID, Bezeichnung FROM Ort ORDER BY Bezeichnung');"
      "SetComboBoxID(Combo, 2);"
      "Out := GetComboBoxID(Combo);"
      "Out := Combo.ItemKey;"
      "Combo.ItemKey := 3;");
  ASSERT_EQ(Combo.count(), 3);
  EXPECT_EQ(Combo.itemText(0), "Erlangen");
  ASSERT_EQ(Out.size(), 2u);
  EXPECT_EQ(Out[0].AsInteger(), 2);
  EXPECT_EQ(Out[1].AsInteger(), 2);
  EXPECT_EQ(Combo.currentText(), "Erlangen");

  // The search list takes its query through SetListSQL and FillList. ItemKey 1 selects Nürnberg,
  // the first row inserted.
  List.SetListSQL("SELECT ID, Bezeichnung FROM Ort");
  List.FillList();
  Run("List.ItemKey := 1; Out := List.ItemKey;");
  EXPECT_EQ(List.GetItemValue(), "Nürnberg");
  EXPECT_EQ(Out.back().AsInteger(), 1);

  // An empty query clears the items and leaves no current text.
  Run("FillComboBox(Combo, '');");
  EXPECT_EQ(Combo.count(), 0) << "an empty list query leaves the combo box empty";
  EXPECT_EQ(Combo.currentText(), "");
}

TEST_F(ScriptFunctions, ComboBoxRoutinesRefuseOtherObjects) {
  // A search list passed as the combo box, and nil, each stop the script with a German message
  // that names the routine.
  EXPECT_EQ(Failure("Out := GetComboBoxID(List);"), "GetComboBoxID: TmoxSearchList ist keine TmoxComboBox");
  EXPECT_EQ(Failure("SetComboBoxID(nil, 1);"), "SetComboBoxID: kein Objekt übergeben (nil)");
  EXPECT_EQ(Failure("FillComboBox(List, 'SELECT 1');"),
            "FillComboBox: TmoxSearchList ist keine TmoxComboBox");
}

TEST_F(ScriptFunctions, MessageYesNoAsksThroughTheMessageSeam) {
  TMessageRecorder messages;
  // While messages is alive, MessageYesNo questions go to it. It answers them in the queued order,
  // true then false, and records each text, including the empty one.
  messages.YesNoAnswers = {true, false};
  EXPECT_TRUE(Eval("MessageYesNo('Flugzeug löschen?')").AsBoolean());
  EXPECT_FALSE(Eval("MessageYesNo('')").AsBoolean());
  EXPECT_EQ(messages.Texts(TMessageRecorder::TKind::YesNo),
            (std::vector<std::string>{"Flugzeug löschen?", ""}));
}

}  // namespace
}  // namespace corvandel

// The combo box and the search list need an application object; without a display they run
// offscreen (also while CTest lists the tests).
int main(int argc, char** argv) {
  // Offscreen is set only when no platform is chosen already, so a platform given in the
  // environment still applies.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  corvandel::test::InstallQtMessageGuard();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
