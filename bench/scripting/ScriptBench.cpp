// Cost of reading a display configuration script and of one handler call: the program runs five
// colour handlers per airport of the airport file at start-up, and the ATC handler per message.
#include <benchmark/benchmark.h>

#include <string>

#include "scripting/ScriptConvert.h"
#include "scripting/TDCScripter.h"

namespace corvandel {
namespace {

// Measures two costs of the scripting engine: setting and compiling a display script, and calling
// one handler once a script's text is set. BindHost routes the handlers' variable reads and writes
// to a message string and an integer sink.
const char* kDisplayScript = R"(
const RingGrey = $00A0A0A0;
procedure OnGetColorVOR;
begin
  objectcolor := RGB(0, 128, 255);
  textcolor := clWhite;
end;
procedure OnGetRangeParams;
begin
  RangeMin := 5; RangeMax := 250; RangeValue := 50; RangeColor := RingGrey;
  RangeIndicator1Value := 10; RangeIndicator1Active := 1;
  RangeIndicator2Value := 25; RangeIndicator2Active := 0;
end;
)";

const char* kAtcScript = R"(
procedure OnATCSend;
var Msg: string;
begin
  Msg := Trim(ATCMessage);
  if Msg = '' then Exit;
  if Pos(':', Msg) = 0 then Msg := 'Nuernberg Tower: ' + Msg;
  atcmessage := UpperCase(Msg);
end;
)";

void BindHost(TDCScripter& engine, std::string& message, int32_t& sink) {
  // Every variable gets ID 1; the getter and setter below ignore the ID.
  engine.OnGetUserVarID = [](const std::string&, int& id) { id = 1; };
  // Any variable read returns the current message, whatever its name.
  engine.OnGetUserVar = [&message](const std::string&, int, TScriptValue& value) {
    value = TScriptValue::String(message);
  };
  engine.OnSetUserVar = [&message, &sink](const std::string& name, int, const TScriptValue& value) {
    // Writes to atcmessage replace the message; any other write, such as textcolor or RangeMax,
    // lands in sink, so only the last one survives.
    if (NameKey(name) == "atcmessage") {
      message = value.AsString();
    } else {
      sink = value.AsInteger();
    }
  };
}

void BM_ReadScript(benchmark::State& state) {
  TDCScripter engine;
  for (auto _ : state) {
    engine.Script.SetText(kDisplayScript);
    engine.Compile();
  }
}
BENCHMARK(BM_ReadScript);

void BM_ColourHandlerCall(benchmark::State& state) {
  TDCScripter engine;
  std::string message;
  int32_t sink = 0;
  BindHost(engine, message, sink);
  engine.Script.SetText(kDisplayScript);
  for (auto _ : state)
    engine.CallNoParamsMethod("OnGetColorVOR");
  benchmark::DoNotOptimize(sink);
}
BENCHMARK(BM_ColourHandlerCall);

void BM_AtcHandlerCall(benchmark::State& state) {
  TDCScripter engine;
  std::string message;
  int32_t sink = 0;
  BindHost(engine, message, sink);
  engine.Script.SetText(kAtcScript);
  for (auto _ : state) {
    // Reset each round because the handler stores its result back. This input has no ':', so it
    // becomes "NUERNBERG TOWER: DLH123 DESCEND FL80". Without the reset, later rounds would see
    // the ':' and skip the prefix branch.
    message = "dlh123 descend fl80";
    engine.CallNoParamsMethod("OnATCSend");
  }
  benchmark::DoNotOptimize(message);
}
BENCHMARK(BM_AtcHandlerCall);

}  // namespace
}  // namespace corvandel

BENCHMARK_MAIN();
