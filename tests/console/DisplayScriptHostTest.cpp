// The display script's host variables: the 31 names in their order of comparison, what each
// assignment stores and in which type, and the two German errors. The engine drives the host as a
// script does.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "console/TDisplayScriptHost.h"
#include "platform/TMessageSeam.h"
#include "scripting/EScriptError.h"
#include "scripting/TDCScripter.h"

namespace corvandel {
namespace {

using ::testing::ElementsAreArray;

// Settings is declared before Host, which is built from it, so it exists first. Recorder is
// declared first, so it outlives the others. Attach runs in the constructor body, after Engine is
// built.
class DisplayScriptHostTest : public ::testing::Test {
 protected:
  DisplayScriptHostTest() { Host.Attach(Engine); }

  // Runs `body` as the script's procedure Run; the error text, or empty.
  std::string Run(const std::string& body) {
    // Each call replaces the whole script, so no procedure from an earlier call survives.
    Engine.Script.SetText("procedure Run;\nbegin\n" + body + "\nend;\n");
    try {
      // Script failures arrive as EScriptError thrown from the call. Returning its message lets
      // tests compare the exact German texts.
      Engine.CallNoParamsMethod("Run");
    } catch (const EScriptError& error) {
      return error.Message();
    }
    return {};
  }

  TMessageRecorder Recorder;
  TDisplaySettings Settings;
  TDisplayScriptHost Host{Settings};
  TDCScripter Engine;
};

TEST_F(DisplayScriptHostTest, TheNamesComeInTheirOrderOfComparison) {
  const char* const expected[] = {"objectcolor",
                                  "textcolor",
                                  "airport",
                                  "fontname",
                                  "smallfontsize",
                                  "normalfontsize",
                                  "rangemin",
                                  "rangemax",
                                  "rangevalue",
                                  "rangecolor",
                                  "rangeindicator1value",
                                  "rangeindicator1active",
                                  "rangeindicator2value",
                                  "rangeindicator2active",
                                  "rangeindicator3value",
                                  "rangeindicator3active",
                                  "rangeindicator4value",
                                  "rangeindicator4active",
                                  "rangeindicator5value",
                                  "rangeindicator5active",
                                  "rangeindicator6value",
                                  "rangeindicator6active",
                                  "fsversion",
                                  "showrunways",
                                  "labelallaircraft",
                                  "showtrails",
                                  "showspeedvectors",
                                  "placelabels",
                                  "showintersections",
                                  "intersectionradius",
                                  "showflightlists"};
  // ElementsAreArray checks both the count of 31 and each position.
  EXPECT_THAT(Host.Names(), ElementsAreArray(expected));
}

TEST_F(DisplayScriptHostTest, BeforeAnyScriptEveryVariableHoldsItsDefault) {
  // Defaults: both colours 0xFF0000, fsversion 7, showintersections 1, the two text variables
  // empty, every other variable 0.
  for (const std::string& name : Host.Names()) {
    const TScriptValue value = Host.Value(name);
    if (name == "objectcolor" || name == "textcolor") {
      EXPECT_EQ(value.AsInteger(), 0xFF0000) << name;
    } else if (name == "fsversion") {
      EXPECT_EQ(value.AsInteger(), 7) << name;
    } else if (name == "showintersections") {
      EXPECT_EQ(value.AsInteger(), 1) << name << ": intersections are shown as they always were";
    } else if (name == "airport" || name == "fontname") {
      EXPECT_EQ(value.AsString(), "") << name;
    } else {
      EXPECT_EQ(value.AsInteger(), 0) << name;
    }
  }
}

// Every name, written in capitals by a script, reaches its own variable and no other.
TEST_F(DisplayScriptHostTest, EachAssignmentLandsInItsOwnVariable) {
  // Index i gets 1000+i, or 'Ti' for a text variable, e.g. objectcolor 1000, airport 'T2',
  // fontname 'T3'. After each assignment every earlier variable is checked again, so a write that
  // also hit a neighbour shows. Capitals prove names are matched regardless of case.
  const std::vector<std::string> names = Host.Names();
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string& name = names[i];
    const bool text = name == "airport" || name == "fontname";
    std::string upper = name;
    for (char& c : upper)
      c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    const std::string assigned = text ? "'T" + std::to_string(i) + "'" : std::to_string(1000 + i);
    ASSERT_EQ(Run("  " + upper + " := " + assigned + ";"), "") << name;
    for (std::size_t j = 0; j <= i; ++j) {
      const TScriptValue value = Host.Value(names[j]);
      const bool jText = names[j] == "airport" || names[j] == "fontname";
      if (jText) {
        EXPECT_EQ(value.AsString(), "T" + std::to_string(j)) << names[j] << " after " << name;
      } else {
        EXPECT_EQ(value.AsInteger(), static_cast<std::int32_t>(1000 + j)) << names[j] << " after " << name;
      }
    }
  }
  // The display settings the drawing code reads took theirs.
  EXPECT_EQ(Settings.FontName, "T3");
  // By index: smallfontsize 4, normalfontsize 5, rangecolor 9.
  EXPECT_EQ(Settings.SmallFontSize, 1004);
  EXPECT_EQ(Settings.NormalFontSize, 1005);
  EXPECT_EQ(Settings.RangeColor, 1009u);
  EXPECT_EQ(Host.GetAirportCode(), "T2");
  // rangeindicator6value is index 20 and rangeindicator6active index 21; any non-zero value reads
  // as active.
  EXPECT_EQ(Host.GetRangeIndicatorValue(6), 1020);
  EXPECT_TRUE(Host.GetRangeIndicatorActive(6));
  // fsversion is index 22, showrunways 23 and showflightlists 30.
  EXPECT_EQ(Host.GetRequestedFSVersion(), 1022);
  EXPECT_EQ(Host.GetDisplayOptions().ShowRunways, 1023);
  EXPECT_EQ(Host.GetDisplayOptions().ShowFlightLists, 1030);
  EXPECT_EQ(Host.ColorPair().ObjectColor, 1000u);
  // ResetColorPair discards the script's colours and puts both back to 0xFF0000.
  Host.ResetColorPair();
  EXPECT_EQ(Host.ColorPair().ObjectColor, 0xFF0000u);
  EXPECT_EQ(Host.ColorPair().TextColor, 0xFF0000u);
}

TEST_F(DisplayScriptHostTest, ColoursKeepTheirBitsAndIntegersRefuseText) {
  // -1 is stored with all its bits, read back as the unsigned 0xFFFFFFFF.
  EXPECT_EQ(Run("  RangeColor := -1;"), "");
  EXPECT_EQ(Settings.RangeColor, 0xFFFFFFFFu);
  // Text assigned to an integer variable raises a script error.
  EXPECT_NE(Run("  RangeMax := 'wide';"), "");
  EXPECT_EQ(Host.GetRangeMax(), 0) << "a value that does not convert is not stored";
}

TEST_F(DisplayScriptHostTest, HostVariablesCannotBeReadAndOthersCannotBeWritten) {
  int id = 0;
  // Lookup ignores case and answers 1 for a host name. rangeindicator7value is unknown because
  // only six indicators exist, so it answers -1.
  Host.GetUserVarID("RangeIndicator4Active", id);
  EXPECT_EQ(id, 1);
  Host.GetUserVarID("rangeindicator7value", id);
  EXPECT_EQ(id, -1);
  // Host variables are write-only: reading RangeMin in the expression fails, and the whole
  // assignment is abandoned, leaving RangeMax at 0.
  EXPECT_EQ(Run("  RangeMax := RangeMin + 10;"), "Unbekannte Variable in Script:RangeMin");
  EXPECT_EQ(Host.GetRangeMax(), 0);
  try {
    // Writing a name the host does not know throws the German read-only error and stores nothing.
    Host.SetUserVar("Speed", 1, TScriptValue::Integer(3));
    ADD_FAILURE() << "wrote an unknown variable";
  } catch (const EScriptError& error) {
    EXPECT_EQ(error.Message(), "Schreibgeschützte Variable in Script:Speed");
  }
  EXPECT_TRUE(Host.Value("Speed").IsEmpty());
  EXPECT_TRUE(Recorder.Entries.empty()) << "the call site shows the error, not the callback";
}

}  // namespace
}  // namespace corvandel
