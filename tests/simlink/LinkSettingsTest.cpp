// Where the console reaches the simulator: the settings file, the command line over it, and the
// messages for what cannot be understood.

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "RelayTestSupport.h"
#include "simlink/LinkSettings.h"

namespace corvandel {
namespace {

// One table row: the settings file text and the arguments given to ReadLinkSettings, with the
// expected outcome. When Ok is false only Error is checked, and Host and Port are compared only
// when Relay is true, so the local rows leave them at "" and 0.
struct SettingsCase {
  const char* Name;
  const char* File;  // settings file text, null: no file
  std::vector<const char*> Arguments;
  bool Ok;
  bool Relay;
  const char* Host;
  std::uint16_t Port;
  const char* KeyFile;
  const char* Error;  // part of the message when not Ok
};

// gtest prints a parameter through this overload, so a failing case is shown by its name instead
// of by the raw struct.
void PrintTo(const SettingsCase& c, std::ostream* out) { *out << c.Name; }

class LinkSettingsCases : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(LinkSettingsCases, Read) {
  const SettingsCase& c = GetParam();
  relaytest::TTempFolder dir;
  std::string fileName = dir.Path + "/corvandel.conf";
  // The file is written only for rows with text, so a null File tests reading with no settings
  // file at all, as in NothingMeansLocal.
  if (c.File != nullptr) {
    std::ofstream file(fileName);
    file << c.File;
  }
  // The program name fills argv[0], so the row's arguments start at index 1, as on a real command
  // line.
  std::vector<const char*> argv{"corvandel"};
  argv.insert(argv.end(), c.Arguments.begin(), c.Arguments.end());
  TLinkSettings settings;
  std::string error;
  // ASSERT stops the case when the outcome is wrong, and the streamed error shows why.
  ASSERT_EQ(ReadLinkSettings(fileName, static_cast<int>(argv.size()), argv.data(), settings, error), c.Ok) << error;
  if (!c.Ok) {
    EXPECT_NE(error.find(c.Error), std::string::npos) << error;
    return;
  }
  EXPECT_EQ(settings.Relay, c.Relay);
  if (c.Relay) {
    EXPECT_EQ(settings.Host, c.Host);
    EXPECT_EQ(settings.Port, c.Port);
  }
  // KeyFile is compared for local rows too, where it must stay empty.
  EXPECT_EQ(settings.KeyFile, c.KeyFile);
}

// The lambda turns each Name into the test name. CommandLineWins shows the command line overriding
// the file, both as "--link value" and as "--key-file=value", with "[::1]:9300" giving host "::1"
// without brackets. DefaultPort shows that a link without a port gets 9137.
INSTANTIATE_TEST_SUITE_P(
    Link, LinkSettingsCases,
    ::testing::Values(
        SettingsCase{"NothingMeansLocal", nullptr, {}, true, false, "", 0, "", ""},
        SettingsCase{"FromTheFile", "# the simulator's PC\nlink = simpc.local:9200  # beside the desk\n"
                                    "key-file = /keys/relay.key\n",
                     {}, true, true, "simpc.local", 9200, "/keys/relay.key", ""},
        SettingsCase{"DefaultPort", "link=10.0.0.5\n", {}, true, true, "10.0.0.5", 9137, "", ""},
        SettingsCase{"CommandLineWins", "link = simpc:9200\n", {"--link", "[::1]:9300", "--key-file=/k"}, true, true,
                     "::1", 9300, "/k", ""},
        SettingsCase{"LocalOverridesTheFile", "link = simpc:9200\n", {"--link=local"}, true, false, "", 0, "", ""},
        SettingsCase{"UnknownSetting", "lnk = simpc\n", {}, false, false, "", 0, "", "corvandel.conf:1: unknown setting"},
        SettingsCase{"NoEquals", "\n\nlink simpc\n", {}, false, false, "", 0, "", "corvandel.conf:3: expected"},
        SettingsCase{"BadPort", nullptr, {"--link", "simpc:99999"}, false, false, "", 0, "", "port"},
        SettingsCase{"PortZero", nullptr, {"--link", "simpc:0"}, false, false, "", 0, "", "cannot be 0"},
        SettingsCase{"BareIPv6", nullptr, {"--link", "::1:9137"}, false, false, "", 0, "", "in brackets"},
        SettingsCase{"MissingValue", nullptr, {"--link"}, false, false, "", 0, "", "needs a value"},
        SettingsCase{"UnknownArgument", nullptr, {"--fast"}, false, false, "", 0, "", "unknown argument --fast"}),
    [](const ::testing::TestParamInfo<SettingsCase>& param) { return param.param.Name; });

}  // namespace
}  // namespace corvandel
