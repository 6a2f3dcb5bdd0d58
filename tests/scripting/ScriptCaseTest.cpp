// Runs every script in data/cases: each calls Print(...) and states what it prints in
// "// expect: text" lines and, when it ends in an error, "// error: line:column: message".
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/TMessageSeam.h"
#include "scripting/ScriptDateTime.h"
#include "scripting/TDCScripter.h"
#include "scripting/TScriptRegistry.h"

namespace corvandel {
namespace {

// Shared by every case in the process, so each test empties it before its script runs; the
// registered Print routine appends one entry per call.
std::vector<std::string>& Printed() {
  static std::vector<std::string> lines;
  return lines;
}

void RegisterPrint() {
  // The lambda runs once per process, however many cases call RegisterPrint, so Print is
  // registered a single time for the whole suite.
  static const bool registered = [] {
    TScriptRegistry::RegisterProcedure("Print", {TScriptType::Variant}, TScriptType::None,
                                       [](const std::vector<TScriptValue>& args) {
                                         // Print is declared with one Variant parameter, so
                                         // args[0] is the only argument; it is kept in its string
                                         // form, which is what the expect lines are compared with.
                                         Printed().push_back(args[0].AsString());
                                         return TScriptValue();
                                       });
    return true;
  }();
  (void)registered;
}

struct TCaseFile {
  std::string Name;
  std::string Text;
  std::vector<std::string> Expected;
  std::string Error;  // "line:column: message", empty when the script ends normally
};

TCaseFile ReadCase(const std::filesystem::path& path) {
  TCaseFile file;
  file.Name = path.filename().string();
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  file.Text = buffer.str();
  std::istringstream lines(file.Text);
  std::string line;
  while (std::getline(lines, line)) {
    // Strips the carriage return of CRLF files so that expected text never ends in one.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string expect = "// expect: ";
    const std::string error = "// error: ";
    size_t at = line.find(expect);
    if (at != std::string::npos) {
      file.Expected.push_back(line.substr(at + expect.size()));
      continue;
    }
    // "// expect empty" adds an empty expected line, for scripts that print empty text.
    if (line.find("// expect empty") != std::string::npos) file.Expected.emplace_back();
    at = line.find(error);
    if (at != std::string::npos) file.Error = line.substr(at + error.size());
  }
  return file;
}

std::vector<std::string> CaseFiles() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(std::string(CORVANDEL_TEST_DATA) + "/cases")) {
    if (entry.path().extension() == ".pas") names.push_back(entry.path().filename().string());
  }
  // Sorted so that the case list and its order do not depend on the directory's iteration order.
  std::sort(names.begin(), names.end());
  return names;
}

class ScriptCase : public testing::TestWithParam<std::string> {};

TEST_P(ScriptCase, PrintsWhatItExpects) {
  RegisterPrint();
  const TCaseFile file = ReadCase(std::string(CORVANDEL_TEST_DATA) + "/cases/" + GetParam());
  TMessageRecorder messages;
  TDCScripter engine;
  engine.ScriptName = file.Name;
  engine.Script.SetText(file.Text);
  double now = 0;
  double time = 0;
  EncodeDateValue(2024, 3, 15, now);
  EncodeTimeValue(13, 45, 30, 250, time);
  // A fixed date and time reach the script through Clock, so scripts that read the current time
  // print the same text on every run.
  engine.Clock = [now, time] { return now + time; };
  Printed().clear();
  std::string error;
  try {
    engine.CallNoParamsMethod("Test");
  } catch (const EScriptError& e) {
    error = std::to_string(e.Line()) + ":" + std::to_string(e.Column()) + ": " + e.Message();
    EXPECT_EQ(e.what(), file.Name + ":" + error);
  }
  // ShowMessage output counts as printed, marked as such.
  std::vector<std::string> printed = Printed();
  for (const std::string& text : messages.Texts(TMessageRecorder::TKind::Message))
    printed.push_back("shown: " + text);
  // Both checks also run after an error, so the lines printed before the failing statement must
  // still match.
  EXPECT_EQ(printed, file.Expected);
  EXPECT_EQ(error, file.Error);
}

INSTANTIATE_TEST_SUITE_P(Cases, ScriptCase, testing::ValuesIn(CaseFiles()),
                         [](const testing::TestParamInfo<std::string>& param) {
                           // The test name is the file name up to its first dot, with hyphens
                           // turned into underscores, so "for-loop.pas" gives "for_loop".
                           std::string name = param.param.substr(0, param.param.find('.'));
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

}  // namespace
}  // namespace corvandel
