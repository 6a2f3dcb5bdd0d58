// A recording that cannot go on stops with one clear message and the program goes on; what was
// recorded before stays whole, even when the recording process is killed in the middle of a poll.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

#include "record/RecordingTestSupport.h"
#include "record/TRecordingReader.h"
#include "record/TSessionRecorder.h"

extern char** environ;

namespace corvandel {
namespace {

// Every poll of a recording is whole and is the synthetic poll of its number.
void ExpectWholeSyntheticPolls(const std::string& path, std::size_t atLeast) {
  TRecordingReader reader;
  std::string error;
  ASSERT_TRUE(reader.Open(path, error)) << error;
  ASSERT_GE(reader.Polls().size(), atLeast);
  for (std::size_t i = 0; i < reader.Polls().size(); ++i) {
    TRecordedPoll poll;
    ASSERT_TRUE(reader.ReadPoll(i, poll, error)) << error;
    ExpectSameWorld(SyntheticPoll(static_cast<int>(i)).World, poll.World, "poll " + std::to_string(i));
    if (::testing::Test::HasFailure()) return;
  }
}

struct TStopCase {
  const char* Name;
  // Prepares the folder; the options of a recording that must stop.
  std::function<TRecordingOptions(const TRecordingFolder&)> Prepare;
  const char* Reason;     // part of the message
  std::size_t PollsKept;  // at least this many whole polls stay in the file
};

// Tests are named by their cases.
void PrintTo(const TStopCase& value, std::ostream* out) {
  *out << value.Name;
}

class RecordingStops : public ::testing::TestWithParam<TStopCase> {};

TEST_P(RecordingStops, WithOneMessageKeepingWhatWasRecorded) {
  TRecordingFolder folder;
  const TRecordingOptions options = GetParam().Prepare(folder);
  if (options.Path.empty()) GTEST_SKIP() << "root writes any folder";
  std::vector<std::string> messages;
  std::mutex lock;
  {
    TSessionRecorder recorder(options, [&](const std::string& message) {
      std::lock_guard<std::mutex> guard(lock);
      messages.push_back(message);
    });
    for (int poll = 0; poll < 120; ++poll) {
      recorder.RecordPoll(SyntheticPoll(poll));
      recorder.RecordMessage("typed", "sent");
      recorder.Flush();
    }
    EXPECT_FALSE(recorder.IsRecording());
    EXPECT_EQ(recorder.GetStopMessage(), messages.empty() ? "" : messages.front());
  }
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].rfind("Recording stopped: ", 0), 0u) << messages[0];
  EXPECT_NE(messages[0].find(GetParam().Reason), std::string::npos) << messages[0];
  if (GetParam().PollsKept > 0) ExpectWholeSyntheticPolls(options.Path, GetParam().PollsKept);
}

INSTANTIATE_TEST_SUITE_P(
    Recording, RecordingStops,
    ::testing::Values(TStopCase{"FolderIsAFile",
                                [](const TRecordingFolder& folder) {
                                  std::ofstream(folder.File("data")) << "a file where the folder should be";
                                  TRecordingOptions options;
                                  options.Path = folder.File("data/recordings/last-hour.sqlite");
                                  options.RingSeconds = 3600;
                                  return options;
                                },
                                "cannot create the folder", 0},
                      TStopCase{"FolderNotWritable",
                                [](const TRecordingFolder& folder) {
                                  TRecordingOptions options;
                                  if (geteuid() == 0) return options;
                                  std::filesystem::create_directory(folder.File("locked"));
                                  chmod(folder.File("locked").c_str(), 0500);
                                  options.Path = folder.File("locked/last-hour.sqlite");
                                  return options;
                                },
                                "cannot write", 0},
                      // A full disk, had through SQLite's own limit on the file's size.
                      TStopCase{"DiskFullAtOnce",
                                [](const TRecordingFolder& folder) {
                                  TRecordingOptions options;
                                  options.Path = folder.File("full.sqlite");
                                  options.MaxPageCountForTesting = 3;
                                  return options;
                                },
                                "the disk is full", 0},
                      TStopCase{"DiskFullAfterSomePolls",
                                [](const TRecordingFolder& folder) {
                                  TRecordingOptions options;
                                  options.Path = folder.File("full.sqlite");
                                  options.MaxPageCountForTesting = 120;
                                  return options;
                                },
                                "the disk is full", 10}),
    [](const ::testing::TestParamInfo<TStopCase>& param) { return std::string(param.param.Name); });

TEST(Recording, StopsWhenTheDiskDoesNotKeepUp) {
  TRecordingFolder folder;
  TRecordingOptions options;
  options.Path = folder.File("slow.sqlite");
  // The recorder's own thread hangs in its first step, as on a disk that does not answer.
  std::mutex lock;
  std::condition_variable released;
  bool release = false;
  const std::thread::id caller = std::this_thread::get_id();
  std::vector<std::string> messages;
  {
    TSessionRecorder recorder(
        options,
        [&](const std::string& message) {
          std::lock_guard<std::mutex> guard(lock);
          messages.push_back(message);
        },
        [&] {
          if (std::this_thread::get_id() != caller) {
            std::unique_lock<std::mutex> guard(lock);
            released.wait(guard, [&] { return release; });
          }
          return TSessionRecorder::SystemClockMs();
        });
    const TRecordedPoll poll = SyntheticPoll(1);
    for (std::size_t i = 0; i <= TSessionRecorder::kBacklogLimit; ++i)
      recorder.RecordPoll(poll);
    {
      std::lock_guard<std::mutex> guard(lock);
      release = true;
    }
    released.notify_all();
    recorder.Flush();
    EXPECT_FALSE(recorder.IsRecording());
  }
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("the disk does not keep up"), std::string::npos) << messages[0];
}

// The recorder process is killed with SIGKILL while it writes; the file holds every poll it
// reported written, each whole, and the next session continues the ring.
TEST(Recording, SurvivesTheRecorderBeingKilled) {
  TRecordingFolder folder;
  const std::string path = folder.File("last-hour.sqlite");
  int out[2];
  ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  std::string program = CORVANDEL_RECORD_DRIVER;
  std::string file = path;
  char* argv[] = {program.data(), file.data(), nullptr};
  pid_t pid = -1;
  ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);

  // Kill it once it has written 40 polls, in the middle of whatever it does then.
  int written = 0;
  std::string buffer;
  char chunk[4096];
  while (written < 40) {
    const ssize_t n = read(out[0], chunk, sizeof chunk);
    ASSERT_GT(n, 0) << "the recorder ended early";
    buffer.append(chunk, static_cast<std::size_t>(n));
    for (std::size_t end; (end = buffer.find('\n')) != std::string::npos; buffer.erase(0, end + 1)) {
      written = std::stoi(buffer.substr(8, end - 8));
    }
  }
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  close(out[0]);
  ASSERT_TRUE(WIFSIGNALED(status));

  ExpectWholeSyntheticPolls(path, static_cast<std::size_t>(written));

  TRecordingOptions options;
  options.Path = path;
  options.RingSeconds = 3600;
  std::size_t before = 0;
  {
    TRecordingReader reader;
    std::string error;
    ASSERT_TRUE(reader.Open(path, error)) << error;
    before = reader.Polls().size();
  }
  {
    TSessionRecorder recorder(options, [](const std::string& message) { ADD_FAILURE() << message; });
    recorder.RecordPoll(SyntheticPoll(0));
  }
  TRecordingReader reader;
  std::string error;
  ASSERT_TRUE(reader.Open(path, error)) << error;
  EXPECT_EQ(reader.Polls().size(), before + 1);
}

}  // namespace
}  // namespace corvandel
