// A console's recordings: the ring starts with the first poll, a named recording runs beside it and
// is kept whole, names become safe file names that never overwrite a file, and a second console
// keeps a ring of its own.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "record/RecordingTestSupport.h"
#include "record/TRecorder.h"
#include "record/TRecordingReader.h"

namespace corvandel {
namespace {

namespace fs = std::filesystem;

// Opens the recording with the reader and counts its polls. A failed open is recorded as a
// non-fatal failure carrying the reader's message, and the count is still returned.
std::size_t PollsIn(const std::string& path) {
  TRecordingReader reader;
  std::string error;
  EXPECT_TRUE(reader.Open(path, error)) << error;
  return reader.Polls().size();
}

// The ring starts at the first poll, so it has no path before one. The named recording is stopped
// before poll 7 is recorded, so it holds polls 4, 5 and 6 and the closure made after poll 5. The
// ring holds all ten polls.
TEST(Recorder, RingRunsFromTheFirstPollAndANamedRecordingBesideIt) {
  TRecordingFolder folder;
  const std::string recordings = folder.File("data/recordings");
  std::string named;
  {
    TRecorder recorder(recordings, [](const std::string& message) { ADD_FAILURE() << message; });
    EXPECT_EQ(recorder.GetRingPath(), "");
    // No poll has come yet, so there is no ring file, and this removal must not show up as a
    // failure message.
    recorder.RecordRemoval(-1001, "TST101");  // before any poll: nowhere to go
    for (int poll = 0; poll < 10; ++poll) {
      if (poll == 4) named = recorder.StartNamed("Busy hour: EDDN/28");
      if (poll == 7) {
        EXPECT_EQ(recorder.StopNamed(), named);
      }
      recorder.RecordPoll(SyntheticPoll(poll, 20));
      if (poll == 5) recorder.RecordRunwayClosure(28, 1);
    }
    EXPECT_EQ(recorder.GetRingPath(), recordings + "/last-hour.sqlite");
    EXPECT_FALSE(recorder.IsRecordingNamed());
  }
  // The colon and the slash of the name become underscores, and the spaces stay as they are.
  EXPECT_EQ(named, recordings + "/Busy hour_ EDDN_28.sqlite");
  EXPECT_EQ(PollsIn(recordings + "/last-hour.sqlite"), 10u);
  EXPECT_EQ(PollsIn(named), 3u);
  TRecordingReader reader;
  std::string error;
  ASSERT_TRUE(reader.Open(named, error)) << error;
  EXPECT_EQ(reader.Info().Name, "Busy hour: EDDN/28");
  ASSERT_EQ(reader.Commands().size(), 1u);
  EXPECT_EQ(reader.Commands()[0].Kind, TCommandKind::RunwayClosure);
}

// A name whose file exists gets the next free number. "Training (2)" is taken by the first start,
// so the second start gets "(3)". The ring file exists once a poll has been recorded, so the name
// "last-hour" gets "(2)".
TEST(Recorder, NamedRecordingsNeverOverwriteAFile) {
  TRecordingFolder folder;
  TRecorder recorder(folder.Path, [](const std::string& message) { ADD_FAILURE() << message; });
  // The temporary stream writes "kept" and closes before the recorder chooses a file name.
  std::ofstream(folder.File("Training.sqlite")) << "kept";
  EXPECT_EQ(recorder.StartNamed("Training"), folder.File("Training (2).sqlite"));
  recorder.RecordPoll(SyntheticPoll(0, 3));
  EXPECT_EQ(recorder.StartNamed("Training"), folder.File("Training (3).sqlite"));
  recorder.RecordPoll(SyntheticPoll(1, 3));
  EXPECT_EQ(recorder.StartNamed("last-hour"), folder.File("last-hour (2).sqlite"));
  recorder.StopNamed();
  std::ifstream kept(folder.File("Training.sqlite"));
  std::string text;
  kept >> text;
  EXPECT_EQ(text, "kept");
}

// Name labels the test, Given is the name handed in, and File is the expected file name without
// its extension.
struct TNameCase {
  const char* Name;
  const char* Given;
  const char* File;
};

void PrintTo(const TNameCase& value, std::ostream* out) {
  *out << value.Name;
}

class RecorderFileName : public ::testing::TestWithParam<TNameCase> {};

TEST_P(RecorderFileName, IsSafe) {
  EXPECT_EQ(TRecorder::SafeFileName(GetParam().Given), GetParam().File);
}

// Path separators and other unsafe characters become underscores, and only a leading dot is
// replaced. Spaces and dots at either end are stripped. A name left empty becomes "recording".
// Each byte of a non-ASCII character becomes one underscore, and long names are cut to 64
// characters.
INSTANTIATE_TEST_SUITE_P(
    Recorder, RecorderFileName,
    ::testing::Values(TNameCase{"Plain", "Session 2026-12-14 09.15", "Session 2026-12-14 09.15"},
                      TNameCase{"PathParts", "../../etc/passwd", "_._.._etc_passwd"},
                      TNameCase{"Hidden", ".profile", "_profile"}, TNameCase{"Empty", "", "recording"},
                      TNameCase{"OnlySpaces", "   ", "recording"},
                      TNameCase{"Trailing", " near miss.  ", "near miss"},
                      TNameCase{"NotAscii", "Übung", "__bung"}, TNameCase{"Backslash", "a\\b:c*d", "a_b_c_d"},
                      TNameCase{"Long",
                                "0123456789012345678901234567890123456789012345678901234567890123456789",
                                "0123456789012345678901234567890123456789012345678901234567890123"}),
    [](const ::testing::TestParamInfo<TNameCase>& param) { return std::string(param.param.Name); });

// Two recorders share one folder. The ring file the first recorder holds is not taken by the
// second, which numbers its own ring.
TEST(Recorder, SecondConsoleKeepsARingOfItsOwn) {
  TRecordingFolder folder;
  TRecorder first(folder.Path, [](const std::string& message) { ADD_FAILURE() << message; });
  TRecorder second(folder.Path, [](const std::string& message) { ADD_FAILURE() << message; });
  first.RecordPoll(SyntheticPoll(0, 3));
  second.RecordPoll(SyntheticPoll(0, 3));
  EXPECT_EQ(first.GetRingPath(), folder.File("last-hour.sqlite"));
  EXPECT_EQ(second.GetRingPath(), folder.File("last-hour-2.sqlite"));
}

TEST(Recorder, FolderThatCannotBeMadeStopsTheRingWithAMessage) {
  TRecordingFolder folder;
  // A plain file named "data" makes it impossible to create the folder "data/recordings".
  std::ofstream(folder.File("data")) << "a file";
  std::vector<std::string> messages;
  {
    TRecorder recorder(folder.File("data/recordings"),
                       [&messages](const std::string& message) { messages.push_back(message); });
    // Two polls are recorded, but only one message may come: the ring stops at the first failure.
    recorder.RecordPoll(SyntheticPoll(0, 3));
    recorder.RecordPoll(SyntheticPoll(1, 3));
  }
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("data/recordings"), std::string::npos) << messages[0];
}

}  // namespace
}  // namespace corvandel
