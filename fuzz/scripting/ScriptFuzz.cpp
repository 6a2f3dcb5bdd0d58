// Parses and runs arbitrary script text with a step budget and a small string limit, through a
// host that claims a few variable names (one of which fails on reading, one on a bad value) and
// offers registered procedures and a property on a host object. Every failure must arrive as an
// EScriptError; anything else (a crash, a sanitizer report, another exception) is a finding.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/TMessageSeam.h"
#include "scripting/ScriptConvert.h"
#include "scripting/TDCScripter.h"
#include "scripting/TScriptObject.h"
#include "scripting/TScriptRegistry.h"

namespace {

using namespace corvandel;

// A script object whose class name matches the "TmoxComboBox" registration, so the ItemKey getter
// and setter cast to this type; Key is the value ItemKey and GetComboBoxID both read.
class TFuzzCombo : public TScriptObject {
 public:
  std::string ScriptClassName() const override { return "TmoxComboBox"; }
  int Key = 0;
};

// Swallows what scripts show.
class TQuietMessages final : public TMessageSeam {
 public:
  void ShowMessage(const std::string&) override {}
  bool MessageYesNo(const std::string&) override { return true; }
  void ShowError(const std::string&) override {}
  void ShowWarning(const std::string&) override {}
  void ShellOpen(const std::string&) override {}
};

// The function-local static runs the lambda only on the first call, so each procedure and property
// name is registered once per process however many inputs arrive.
void RegisterOnce() {
  static const bool done = [] {
    TScriptRegistry::RegisterProcedure("Print", {TScriptType::Variant}, TScriptType::None,
                                       [](const std::vector<TScriptValue>& a) {
                                         (void)a[0].AsString();
                                         return TScriptValue();
                                       });
    TScriptRegistry::RegisterProcedure(
        "SubString", {TScriptType::String, TScriptType::Integer, TScriptType::Integer}, TScriptType::String,
        [](const std::vector<TScriptValue>& a) {
          // SubString takes a 1-based start and a length: "abcde", 2, 3 gives substr(1, 3) =
          // "bcd"; a length past the end is cut short by substr.
          const std::u32string s = a[0].AsText();
          const int x = a[1].AsInteger();
          const int y = a[2].AsInteger();
          // A start below 1 or past the last character, or a negative length, gives empty text
          // rather than an error.
          if (x < 1 || x > static_cast<int>(s.size()) || y < 0) return TScriptValue::Text({});
          return TScriptValue::Text(s.substr(static_cast<size_t>(x - 1), static_cast<size_t>(y)));
        });
    TScriptRegistry::RegisterProcedure("GetComboBoxID", {TScriptType::Object}, TScriptType::Integer,
                                       [](const std::vector<TScriptValue>& a) {
                                         // Any object other than a TFuzzCombo fails here as an
                                         // EScriptError, the only failure kind the fuzzer accepts.
                                         auto* combo = dynamic_cast<TFuzzCombo*>(a[0].AsObject());
                                         if (combo == nullptr) throw EScriptError("combo box expected");
                                         return TScriptValue::Integer(combo->Key);
                                       });
    TScriptRegistry::RegisterProperty(
        "TmoxComboBox", "ItemKey",
        [](TScriptObject& o) { return TScriptValue::Integer(static_cast<TFuzzCombo&>(o).Key); },
        [](TScriptObject& o, const TScriptValue& v) { static_cast<TFuzzCombo&>(o).Key = v.AsInteger(); });
    return true;
  }();
  (void)done;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RegisterOnce();
  // Static, so the pointer handed to SetMessages stays valid for as long as it is set.
  static TQuietMessages quiet;
  SetMessages(&quiet);
  TFuzzCombo combo;
  // Per-input host state that the variable callbacks capture by reference, so assignments in one
  // routine are seen by later calls on this input.
  TScriptValue atcMessage = TScriptValue::String("dlh123 descend");
  int32_t objectColor = 0;

  TDCScripter engine;
  engine.ScriptName = "fuzz.txt";
  engine.MaxSteps = 20000;
  engine.MaxStringLength = 4096;
  // A fixed clock, so the same input runs the same way.
  engine.Clock = [] { return 45000.5; };
  engine.OnGetUserVarID = [](const std::string& name, int& id) {
    const std::string key = NameKey(name);
    // Only these four names, keyed through NameKey, get an id; any other name leaves id as the
    // engine passed it.
    if (key == "atcmessage" || key == "objectcolor" || key == "rangemin" || key == "combo") id = 1;
  };
  engine.OnGetUserVar = [&](const std::string& name, int, TScriptValue& value) {
    const std::string key = NameKey(name);
    // rangemin is claimed as a variable but every read of it throws.
    if (key == "rangemin") throw EScriptError("Unbekannte Variable in Script:" + name);
    if (key == "combo") value = TScriptValue::Object(&combo);
    if (key == "atcmessage") value = atcMessage;
    if (key == "objectcolor") value = TScriptValue::Integer(objectColor);
  };
  engine.OnSetUserVar = [&](const std::string& name, int, const TScriptValue& value) {
    const std::string key = NameKey(name);
    if (key == "objectcolor") objectColor = value.AsInteger();
    // Whatever kind is assigned, atcmessage keeps it as text.
    if (key == "atcmessage") atcMessage = TScriptValue::Text(value.AsText());
    if (key == "rangemin" || key == "combo")
      throw EScriptError("Schreibgeschützte Variable in Script:" + name);
  };
  engine.Script.SetText(std::string(reinterpret_cast<const char*>(data), size));
  // "Test" runs twice, the second time over state the first three calls left behind.
  for (const char* routine : {"Test", "Run", "OnATCSend", "Test"}) {
    // Each routine has its own try, so an error in one does not skip the rest.
    try {
      TScriptValue result;
      engine.CallNoParamsMethod(routine, result);
      (void)result.Kind();
    } catch (const EScriptError& e) {
      (void)e.what();
    }
  }
  // The seam is unset before returning, so the quiet handler is installed only while scripts run.
  SetMessages(nullptr);
  return 0;
}
