// The two scripts the sample data ships, run through a host that behaves as the program's:
// "script.txt" fills the display settings through 23 host variables, "ATC.txt" rewrites the
// outgoing ATC message.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "scripting/ScriptConvert.h"
#include "scripting/TDCScripter.h"

namespace corvandel {
namespace {

// The display settings the configuration script fills, with their values before it runs.
struct TDisplaySettings {
  int32_t ObjectColor = 0xFF0000;
  int32_t TextColor = 0xFF0000;
  std::string AirportCode = "EDDN";
  std::string FontName;
  int32_t SmallFontSize = 0;
  int32_t NormalFontSize = 0;
  int32_t RangeMin = 0;
  int32_t RangeMax = 0;
  int32_t RangeValue = 0;
  int32_t RangeColor = 0;
  // Indices 1 to 6 hold indicators 1 to 6. The host never writes index 0, so it stays 0.
  std::array<int32_t, 7> RangeIndicatorValue{};
  std::array<int32_t, 7> RangeIndicatorActive{};
  // Starts at 7, so the final check for 0 shows that the script wrote the value.
  int32_t RequestedFSVersion = 7;
};

// Binds the three variable events the way the console does: the 23 names (any letter case) are
// write-only host variables.
void BindDisplayHost(TDCScripter& engine, TDisplaySettings& s) {
  // A name gets id 1 if its key is one of the eleven plain names or rangeindicator1 to 6 with
  // value or active, 23 in all. Any other name gets -1 and stays unclaimed.
  engine.OnGetUserVarID = [](const std::string& name, int& id) {
    static const std::array<const char*, 11> kNames = {
        "objectcolor", "textcolor", "airport",    "fontname",   "smallfontsize", "normalfontsize",
        "rangemin",    "rangemax",  "rangevalue", "rangecolor", "fsversion"};
    const std::string key = NameKey(name);
    id = -1;
    for (const char* known : kNames) {
      if (key == known) id = 1;
    }
    for (int n = 1; n <= 6; ++n) {
      const std::string prefix = "rangeindicator" + std::to_string(n);
      if (key == prefix + "value" || key == prefix + "active") id = 1;
    }
  };
  engine.OnGetUserVar = [](const std::string& name, int, TScriptValue&) {
    throw EScriptError("Unbekannte Variable in Script:" + name);
  };
  // Dispatches on the key, and the first match stores the value and returns. A claimed name with
  // no branch here would fall through to the read-only error.
  engine.OnSetUserVar = [&s](const std::string& name, int, const TScriptValue& value) {
    const std::string key = NameKey(name);
    if (key == "objectcolor") return void(s.ObjectColor = value.AsInteger());
    if (key == "textcolor") return void(s.TextColor = value.AsInteger());
    if (key == "airport") return void(s.AirportCode = value.AsString());
    if (key == "fontname") return void(s.FontName = value.AsString());
    if (key == "smallfontsize") return void(s.SmallFontSize = value.AsInteger());
    if (key == "normalfontsize") return void(s.NormalFontSize = value.AsInteger());
    if (key == "rangemin") return void(s.RangeMin = value.AsInteger());
    if (key == "rangemax") return void(s.RangeMax = value.AsInteger());
    if (key == "rangevalue") return void(s.RangeValue = value.AsInteger());
    if (key == "rangecolor") return void(s.RangeColor = value.AsInteger());
    for (size_t n = 1; n <= 6; ++n) {
      const std::string prefix = "rangeindicator" + std::to_string(n);
      // n runs from 1 to 6, so each value lands at the index matching its number.
      if (key == prefix + "value") return void(s.RangeIndicatorValue[n] = value.AsInteger());
      if (key == prefix + "active") return void(s.RangeIndicatorActive[n] = value.AsInteger());
    }
    if (key == "fsversion") return void(s.RequestedFSVersion = value.AsInteger());
    throw EScriptError("Schreibgeschützte Variable in Script:" + name);
  };
}

TEST(SampleScripts, DisplayConfigurationFillsEverySetting) {
  TDCScripter engine;
  engine.ScriptName = "script.txt";
  ASSERT_TRUE(engine.Script.LoadFromFile(std::string(CORVANDEL_TEST_DATA) + "/script.txt"));
  TDisplaySettings s;
  BindDisplayHost(engine, s);
  // Resets both colours before each handler, so a handler that set only one colour would leave the
  // other at 0xFF0000 and fail the comparison.
  auto colourPair = [&](const char* handler) {
    s.ObjectColor = 0xFF0000;
    s.TextColor = 0xFF0000;
    engine.CallNoParamsMethod(handler);
    return std::make_pair(s.ObjectColor, s.TextColor);
  };

  engine.CallNoParamsMethod("OnGetFontParams");
  // The airport is reset right before its handler, so the EDDM checked below comes from
  // OnGetDefaultAirport.
  s.AirportCode = "EDDN";
  engine.CallNoParamsMethod("OnGetDefaultAirport");
  EXPECT_EQ(colourPair("OnGetColorAircraft"), std::make_pair(0x00FFFF, 0x00FF00));
  EXPECT_EQ(colourPair("OnGetColorAirport"), std::make_pair(0xFFFFFF, 0xFFFFFF));
  EXPECT_EQ(colourPair("OnGetColorVOR"), std::make_pair(0xFF8000, 0xFF0000));
  EXPECT_EQ(colourPair("OnGetColorDME"), std::make_pair(0xFFFF00, 0x808000));
  EXPECT_EQ(colourPair("OnGetColorNDB"), std::make_pair(0xFF00FF, 0x800080));
  EXPECT_EQ(colourPair("OnGetColorFIX"), std::make_pair(0xC0C0C0, 0x808080));
  EXPECT_EQ(colourPair("OnGetColorRunway"), std::make_pair(0xC0DCC0, 0xF0FBFF));
  engine.CallNoParamsMethod("OnGetRangeParams");
  // The lowercase 'on' shows that routine names match without regard to case.
  engine.CallNoParamsMethod("onGetFSVersion");

  EXPECT_EQ(s.FontName, "DejaVu Sans");
  EXPECT_EQ(s.SmallFontSize, 7);
  EXPECT_EQ(s.NormalFontSize, 9);
  EXPECT_EQ(s.AirportCode, "EDDM");
  EXPECT_EQ(s.RangeMin, 5);
  EXPECT_EQ(s.RangeMax, 250);
  EXPECT_EQ(s.RangeValue, 50);
  EXPECT_EQ(s.RangeColor, 0xA0A0A0);
  EXPECT_EQ(s.RangeIndicatorValue, (std::array<int32_t, 7>{0, 10, 25, 50, 100, 150, 200}));
  // Activity values are not limited to 0 and 1, since the script also writes 5 and -1.
  EXPECT_EQ(s.RangeIndicatorActive, (std::array<int32_t, 7>{0, 1, 0, 5, 0, 0, -1}));
  EXPECT_EQ(s.RequestedFSVersion, 0);
}

TEST(SampleScripts, ReadingAHostVariableFailsWithTheHostsMessage) {
  TDCScripter engine;
  engine.ScriptName = "script.txt";
  engine.Script.SetText(
      "procedure OnGetRangeParams;\nbegin\n  RangeMin := 5;\n  RangeMax := RangeMin * 10;\nend;");
  TDisplaySettings s;
  BindDisplayHost(engine, s);
  try {
    engine.CallNoParamsMethod("OnGetRangeParams");
    FAIL() << "no error";
  } catch (const EScriptError& e) {
    // Column 15 is the read of RangeMin on the right-hand side, not the assignment target at
    // column 3.
    EXPECT_STREQ(e.what(), "script.txt:4:15: Unbekannte Variable in Script:RangeMin");
  }
  EXPECT_EQ(s.RangeMin, 5);
  EXPECT_EQ(s.RangeMax, 0);
}

TEST(SampleScripts, AtcScriptRewritesTheMessage) {
  TDCScripter engine;
  engine.ScriptName = "ATC.txt";
  ASSERT_TRUE(engine.Script.LoadFromFile(std::string(CORVANDEL_TEST_DATA) + "/ATC.txt"));
  std::string message;
  engine.OnGetUserVarID = [](const std::string& name, int& id) {
    // Only atcmessage is claimed, and its read and write both use the local message. send
    // therefore sets the input and returns whatever the script left there.
    id = NameKey(name) == "atcmessage" ? 1 : -1;
  };
  engine.OnGetUserVar = [&](const std::string&, int, TScriptValue& value) {
    value = TScriptValue::String(message);
  };
  engine.OnSetUserVar = [&](const std::string&, int, const TScriptValue& value) {
    message = value.AsString();
  };
  auto send = [&](const std::string& text) {
    message = text;
    engine.CallNoParamsMethod("OnATCSend");
    return message;
  };
  // The expected results show surrounding spaces trimmed, the text upper-cased and a tower call
  // prefixed. A message starting with 'Ground:' is only upper-cased.
  EXPECT_EQ(send(" dlh123 descend fl80 "), "NUERNBERG TOWER: DLH123 DESCEND FL80");
  EXPECT_EQ(send("Ground: taxi to holding point"), "GROUND: TAXI TO HOLDING POINT");
  // Empty and blank-only messages come back unchanged, so the three spaces are not trimmed away
  // here.
  EXPECT_EQ(send(""), "");
  EXPECT_EQ(send("   "), "   ");
}

}  // namespace
}  // namespace corvandel
