// The relay's key file: made once with a fresh key and kept to its user, read back the same, and
// refused when others may read it or it is not a key.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "RelayTestSupport.h"
#include "simlink/RelayKeyFile.h"

namespace corvandel {
namespace {

using namespace relay;

// Returns a path's permission bits as four octal digits; for example mode 0100600 masked with
// 07777 prints as "0600", and a path that cannot be stat'ed reads as "0000" because `info` starts
// zeroed.
std::string Mode(const std::string& path) {
  struct stat info {};
  stat(path.c_str(), &info);
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(info.st_mode & 07777));
  return text;
}

TEST(RelayKeyFile, IsMadeOnceInAPrivateFolderAndReadBackTheSame) {
  relaytest::TTempFolder dir;
  // The folders above the key file do not exist yet, so LoadOrCreateKeyFile must create them, and
  // the nearest one is checked for mode 0700.
  const std::string path = dir.Path + "/config/corvandel/relay.key";
  TKey made{};
  bool created = false;
  std::string error;
  ASSERT_TRUE(LoadOrCreateKeyFile(path, made, created, error)) << error;
  EXPECT_TRUE(created);
  EXPECT_EQ(Mode(path), "0600");
  EXPECT_EQ(Mode(dir.Path + "/config/corvandel"), "0700");
  EXPECT_NE(made, TKey{}) << "a key of zeros";

  std::ifstream file(path);
  std::string line;
  std::getline(file, line);
  EXPECT_EQ(line, KeyToText(made));

  // A second call on the same path loads the key it wrote instead of making a new one, so
  // `created` turns false.
  TKey again{};
  ASSERT_TRUE(LoadOrCreateKeyFile(path, again, created, error)) << error;
  EXPECT_FALSE(created);
  EXPECT_EQ(again, made);

  // A second folder gets a key of its own, so the key does not come out the same for every relay.
  TKey other{};
  relaytest::TTempFolder otherDir;
  ASSERT_TRUE(LoadOrCreateKeyFile(otherDir.Path + "/relay.key", other, created, error)) << error;
  EXPECT_NE(other, made) << "two relays made the same key";
}

// One bad key file: its contents, the mode it is given, and a piece of text that LoadKeyFile's
// error message must contain.
struct BadKeyFile {
  const char* Name;
  const char* Text;
  mode_t Mode;
  const char* Reason;
};

void PrintTo(const BadKeyFile& c, std::ostream* out) { *out << c.Name; }

class RelayKeyFileRefused : public ::testing::TestWithParam<BadKeyFile> {};

TEST_P(RelayKeyFileRefused, WithAReason) {
  relaytest::TTempFolder dir;
  const std::string path = dir.Path + "/relay.key";
  {
    std::ofstream file(path);
    file << GetParam().Text;
  }
  // The mode is set after writing because the stream creates the file with the process's default
  // mode.
  chmod(path.c_str(), GetParam().Mode);
  TKey key{};
  std::string error;
  EXPECT_FALSE(LoadKeyFile(path, key, error));
  EXPECT_NE(error.find(GetParam().Reason), std::string::npos) << error;
  // `created` starts true so the check also shows that LoadOrCreateKeyFile fails instead of
  // writing a fresh key over the bad file.
  bool created = true;
  EXPECT_FALSE(LoadOrCreateKeyFile(path, key, created, error)) << "a bad file is not replaced";
}

INSTANTIATE_TEST_SUITE_P(
    Relay, RelayKeyFileRefused,
    ::testing::Values(
        BadKeyFile{"ReadableByOthers", "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff\n", 0644,
                   "chmod 600"},
        BadKeyFile{"ShortKey", "00112233445566778899aabbccddeeff\n", 0600, "64 hexadecimal digits"},
        BadKeyFile{"NotHexadecimal", "zz112233445566778899aabbccddeeff00112233445566778899aabbccddeeff\n", 0600,
                   "64 hexadecimal digits"}),
    [](const ::testing::TestParamInfo<BadKeyFile>& param) { return param.param.Name; });

// A valid key with mode 0600 is still refused when it is reached through a symbolic link.
TEST(RelayKeyFile, ALinkInItsPlaceIsNotFollowed) {
  relaytest::TTempFolder dir;
  const std::string target = dir.Path + "/elsewhere.key";
  {
    std::ofstream file(target);
    file << "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff\n";
  }
  chmod(target.c_str(), 0600);
  const std::string path = dir.Path + "/relay.key";
  ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
  TKey key{};
  std::string error;
  EXPECT_FALSE(LoadKeyFile(path, key, error));
}

TEST(RelayKeyFile, TextAllowsBlanksAroundTheDigitsAndNothingElse) {
  TKey key{};
  // Byte 5 comes from digits 10 and 11 ("55"), and byte 10 from the upper-case "AA".
  EXPECT_TRUE(KeyFromText("  00112233445566778899AABBCCDDEEFF00112233445566778899aabbccddeeff \r\n", key));
  EXPECT_EQ(key[5], 0x55);
  EXPECT_EQ(key[10], 0xAA);
  // KeyToText always writes lower case, whatever case the text was read from.
  EXPECT_EQ(KeyToText(key), "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");
  EXPECT_FALSE(KeyFromText("0011 2233445566778899aabbccddeeff00112233445566778899aabbccddeeff", key));
  EXPECT_FALSE(KeyFromText("", key));
}

}  // namespace
}  // namespace corvandel
