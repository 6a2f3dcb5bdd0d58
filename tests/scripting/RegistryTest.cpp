// Host procedures and properties registered program-wide, called from scripts, and host objects
// held by scripts.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "scripting/TDCScripter.h"
#include "scripting/TScriptObject.h"
#include "scripting/TScriptRegistry.h"

namespace corvandel {
namespace {

// A host object like the lookup combo box: class TTestCombo, a kind of TComboBox.
class TTestCombo : public TScriptObject {
 public:
  std::string ScriptClassName() const override { return "TTestCombo"; }
  // Adds TComboBox as an ancestor on top of the base class's answer, so properties registered for
  // TComboBox apply to this class.
  bool InheritsFrom(std::string_view name) const override {
    return TScriptObject::InheritsFrom(name) || SameScriptName(name, "TComboBox");
  }
  int Key = 0;
};

// Another class that is no combo box.
class TTestLabel : public TScriptObject {
 public:
  std::string ScriptClassName() const override { return "TTestLabel"; }
};

// A function-local static shared by all tests here. The fixture clears it in its constructor.
std::vector<std::string>& Log() {
  static std::vector<std::string> log;
  return log;
}

void RegisterTestRoutines() {
  // The registry is program-wide, so the lambda runs once, however many times the fixture calls
  // this.
  static const bool done = [] {
    TScriptRegistry::RegisterProcedure("TestGetID", {TScriptType::Object}, TScriptType::Integer,
                                       [](const std::vector<TScriptValue>& a) {
                                         // dynamic_cast yields null for any object that is not a
                                         // TTestCombo, such as the label, and that becomes a
                                         // script error.
                                         auto* combo = dynamic_cast<TTestCombo*>(a[0].AsObject());
                                         if (combo == nullptr)
                                           throw EScriptError("TestGetID needs a combo box");
                                         return TScriptValue::Integer(combo->Key);
                                       });
    TScriptRegistry::RegisterProcedure("TestSetID", {TScriptType::Object, TScriptType::Integer},
                                       TScriptType::None, [](const std::vector<TScriptValue>& a) {
                                         // The reference form of dynamic_cast throws std::bad_cast
                                         // on a wrong type instead of yielding null.
                                         dynamic_cast<TTestCombo&>(*a[0].AsObject()).Key = a[1].AsInteger();
                                         Log().push_back("set " + a[1].AsString());
                                         return TScriptValue::Integer(99);  // ignored: a procedure
                                       });
    TScriptRegistry::RegisterProcedure(
        "TestSubString", {TScriptType::String, TScriptType::Integer, TScriptType::Integer},
        TScriptType::String, [](const std::vector<TScriptValue>& a) {
          const std::string s = a[0].AsString();
          const int x = a[1].AsInteger();
          const int y = a[2].AsInteger();
          // Out-of-range input gives an empty string. x counts from 1, and substr clips a y past
          // the end, so ('abc', 2, 10) gives 'bc' and ('abc', 0, 2) gives ''.
          if (x < 1 || x > static_cast<int>(s.size()) || y < 0) return TScriptValue::String("");
          return TScriptValue::String(s.substr(static_cast<size_t>(x - 1), static_cast<size_t>(y)));
        });
    TScriptRegistry::RegisterProcedure("TestFails", {}, TScriptType::Boolean,
                                       [](const std::vector<TScriptValue>&) -> TScriptValue {
                                         throw std::runtime_error("Fehler: Query, unbekannter Feldtyp");
                                       });
    // Registered on TComboBox, so a TTestCombo reaches it through InheritsFrom, while a TTestLabel
    // does not.
    TScriptRegistry::RegisterProperty(
        "TComboBox", "TestKey",
        [](TScriptObject& o) { return TScriptValue::Integer(dynamic_cast<TTestCombo&>(o).Key); },
        [](TScriptObject& o, const TScriptValue& v) { dynamic_cast<TTestCombo&>(o).Key = v.AsInteger(); });
    // A null setter makes the property read-only, which the error cases below check.
    TScriptRegistry::RegisterProperty(
        "TTestCombo", "TestCaption", [](TScriptObject&) { return TScriptValue::String("fixed"); }, nullptr);
    return true;
  }();
  (void)done;
}

class Registry : public testing::Test {
 protected:
  Registry() {
    RegisterTestRoutines();
    // The engine is created after registration, because an engine built earlier does not see later
    // registrations.
    Engine = std::make_unique<TDCScripter>();
    Engine->ScriptName = "script.txt";
    Engine->OnGetUserVarID = [](const std::string& name, int& id) {
      // Four names are claimed, all with id 1. Only Combo and Caption have values to read, and
      // writes to any of them are only recorded.
      if (name == "Combo" || name == "Caption" || name == "Result1" || name == "Result2") id = 1;
    };
    Engine->OnGetUserVar = [this](const std::string& name, int, TScriptValue& value) {
      if (name == "Combo") value = TScriptValue::Object(Combo.get());
      if (name == "Caption") value = TScriptValue::Object(&Label);
    };
    Engine->OnSetUserVar = [this](const std::string& name, int, const TScriptValue& value) {
      Results.push_back(name + "=" + value.AsString());
    };
    Log().clear();
  }

  void Run(const std::string& script) {
    Engine->Script.SetText(script);
    Engine->CallNoParamsMethod("Run");
  }

  std::unique_ptr<TTestCombo> Combo = std::make_unique<TTestCombo>();
  TTestLabel Label;
  std::unique_ptr<TDCScripter> Engine;
  std::vector<std::string> Results;
};

TEST_F(Registry, ScriptsCallRegisteredProceduresWithConvertedArguments) {
  Combo->Key = 4;
  // '12' is converted to the Integer the registration declares. TestSetID's returned 99 is dropped
  // because it is registered without a result.
  Run("procedure Run;\n"
      "begin\n"
      "  Result1 := TestGetID(Combo) * 10;\n"
      "  testsetid(Combo, '12');\n"
      "  Result2 := TestSubString('abcdef', 2, 3) + TestSubString('abc', 2, 10) + TestSubString('abc', 0, "
      "2);\n"
      "end;");
  // Result1 is 4 * 10, and Result2 is 'bcd' + 'bc' + '' = 'bcdbc'.
  EXPECT_EQ(Results, (std::vector<std::string>{"Result1=40", "Result2=bcdbc"}));
  EXPECT_EQ(Combo->Key, 12);
  EXPECT_EQ(Log(), std::vector<std::string>{"set 12"});
}

TEST_F(Registry, PropertiesDispatchByClassAndInheritance) {
  Combo->Key = 3;
  // c is an untyped local holding the object. TestKey is read and written through the TComboBox
  // registration, and testkey shows that property names ignore case.
  Run("procedure Run;\n"
      "var c;\n"
      "begin\n"
      "  c := Combo;\n"
      "  c.TestKey := c.TestKey + 4;\n"
      "  Result1 := Combo.testkey;\n"
      "  Result2 := c.TestCaption + ' ' + c.ClassName;\n"
      "end;");
  EXPECT_EQ(Combo->Key, 7);
  // ClassName comes from ScriptClassName, not from the class the property was registered on.
  EXPECT_EQ(Results, (std::vector<std::string>{"Result1=7", "Result2=fixed TTestCombo"}));
}

TEST_F(Registry, PropertyErrorsNameTheClass) {
  // Each statement follows the 21-character prefix 'procedure Run; begin ', so TestKey at offset 9
  // of the first statement lands at column 30.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Caption.TestKey := 1", "script.txt:1:30: Unknown property 'TestKey' of class TTestLabel"},
      {"Combo.TestCaption := 'x'",
       "script.txt:1:28: Property 'TestCaption' of class TTestCombo is read-only"},
      {"Result1 := TestGetID(Caption)", "script.txt:1:33: TestGetID needs a combo box"},
      {"Result1 := TestGetID(5)",
       "script.txt:1:43: Could not convert variant of type (Integer) into type (Object)"},
      {"Result1 := TestFails", "script.txt:1:33: Fehler: Query, unbekannter Feldtyp"},
  };
  for (const auto& [statement, error] : cases) {
    try {
      Run("procedure Run; begin " + statement + " end;");
      ADD_FAILURE() << statement << ": no error";
    } catch (const EScriptError& e) {
      EXPECT_EQ(e.what(), error) << statement;
    }
  }
}

TEST_F(Registry, AScriptRoutineHidesARegisteredOne) {
  // A script routine is found before a registered one of the same name, even with untyped
  // parameters.
  Run("function TestSubString(a, b, c): string; begin Result := 'script'; end;\n"
      "procedure Run; begin Result1 := TestSubString('abc', 1, 1); end;");
  EXPECT_EQ(Results, std::vector<std::string>{"Result1=script"});
}

TEST_F(Registry, AProcedureWithoutResultIsNoValue) {
  try {
    // Using a registered procedure that returns no value inside an expression is rejected at
    // compile time as a syntax error.
    Run("procedure Run; begin Result1 := TestSetID(Combo, 1); end;");
    FAIL() << "no error";
  } catch (const EScriptError& e) {
    EXPECT_EQ(e.Message(), "'TestSetID' is a procedure and returns no value");
    EXPECT_EQ(e.Kind(), TScriptErrorKind::Syntax);
  }
}

TEST_F(Registry, RegistrationsReachEnginesCreatedAfterwards) {
  TDCScripter before;
  // Registered after the engine named before was constructed.
  TScriptRegistry::RegisterProcedure(
      "TestLate", {}, TScriptType::Integer,
      [](const std::vector<TScriptValue>&) { return TScriptValue::Integer(1); });
  TDCScripter after;
  const std::string script = "function Run: Integer; begin Result := TestLate + 1; end;";
  before.Script.SetText(script);
  after.Script.SetText(script);
  // before throws because it cannot see TestLate, while after, created later, sees it and returns
  // 1 + 1.
  EXPECT_THROW(before.CallNoParamsMethod("Run"), EScriptError);
  EXPECT_EQ(after.CallNoParamsMethod("Run").AsInteger(), 2);
}

TEST_F(Registry, AScriptKeepsNoDanglingReferenceToADestroyedObject) {
  Run("var Kept;\nprocedure Run; begin Kept := Combo; end;\nprocedure Later; begin Result1 := Kept.TestKey; "
      "end;");
  // The object is destroyed while the script's global still holds it, and the later read must
  // report that.
  Combo.reset();
  try {
    Engine->CallNoParamsMethod("Later");
    FAIL() << "no error";
  } catch (const EScriptError& e) {
    // Position 3:40 points at TestKey on the third line.
    EXPECT_STREQ(e.what(), "script.txt:3:40: Object has been destroyed");
  }
}

TEST(ScriptObject, ComparesByIdentity) {
  TTestCombo a;
  // A copied TScriptObject has its own identity, so the copy is not the same object as a.
  TTestCombo b = a;  // a copy is another object
  EXPECT_TRUE(TScriptValue::Object(&a).SameObject(TScriptValue::Object(&a)));
  EXPECT_FALSE(TScriptValue::Object(&a).SameObject(TScriptValue::Object(&b)));
  // Nil and a null Object count as the same object.
  EXPECT_TRUE(TScriptValue::Nil().SameObject(TScriptValue::Object(nullptr)));
  EXPECT_EQ(TScriptValue::Object(&b).AsObject(), &b);
}

}  // namespace
}  // namespace corvandel
