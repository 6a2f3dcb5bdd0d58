// corvandel-sim --replay in its own process: it serves a recording through the normal protocol over
// the POSIX transport, lists the recorded commands as they pass, and refuses a file it cannot play
// with a message on standard error and exit status 1.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "common/TSimulatorProcess.h"
#include "record/RecordingTestSupport.h"
#include "record/TLinkSampler.h"
#include "simlink/FSUIPCProtocol.h"
#include "simlink/TFSUIPC.h"
#include "simlink/TPosixTransport.h"

namespace corvandel {
namespace {

using namespace std::chrono_literals;

// 9 h 15 min, or 33300 s, is the simulator time of the first poll in the recordings written here,
// as the "from=09:15:00" check shows. Subtracting it from a sampled time gives the poll index.
constexpr int kFirstSecondOfDay = 9 * 3600 + 15 * 60;

// Runs the program to its end with standard error in a file; its exit status and what it wrote there.
int RunToEnd(std::vector<std::string> args, const std::string& errorFile, std::string& errorOutput) {
  // Standard error goes to a new or truncated file, and standard input reads from /dev/null, so
  // the program meets end of input at once instead of sharing the test's input.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  args.insert(args.begin(), CORVANDEL_SIM_PROGRAM);
  std::vector<char*> argv;
  for (std::string& arg : args)
    argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, CORVANDEL_SIM_PROGRAM, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // -1 marks a failed spawn, and it is also returned when the child ends by a signal instead of
  // exiting.
  if (spawned != 0) return -1;
  int status = 0;
  // Blocks until the program exits, so a replay that never stops hangs the test here.
  waitpid(pid, &status, 0);
  std::ifstream in(errorFile);
  std::stringstream text;
  text << in.rdbuf();
  errorOutput = text.str();
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ReplayProgram, ServesTheRecordingThroughTheNormalProtocol) {
  TRecordingFolder files;
  const std::string path = WriteRecording(files.File("session.sqlite"), 20, 40);
  // Adds one recorded command 300 ms after the poll with id 3, so the run can show it being listed
  // as it passes.
  ExecuteOn(path,
            "INSERT INTO message (time_ms, sim_time, typed, sent) "
            "SELECT time_ms + 300, sim_time, 'descend', 'DLH12, descend FL80' FROM poll WHERE id = 3");
  TPrivateFolder sockets;
  TSimulatorProcess process;
  // The socket folder is private and passed to both the process and the transport, so the client
  // reaches only this process.
  ASSERT_TRUE(process.Start({"--replay", path, "--speed", "5", "--socket-dir", sockets.Path}));
  const std::string ready = process.WaitFor("ready ");
  ASSERT_FALSE(ready.empty());
  EXPECT_NE(ready.find("replay=" + path + " polls=20 from=09:15:00 to=09:15:19 speed=5 window=UIPCMAIN"),
            std::string::npos)
      << ready;

  TPosixTransport transport(sockets.Path);
  TFSUIPC link(transport);
  ASSERT_EQ(link.Open(7), fsuipc::kCodeOk);
  TLinkSampler sampler(link, "EDDN");
  TRecordedPoll seen;
  ASSERT_TRUE(sampler.Sample(seen));
  // The client connects at whatever moment playback has reached, so only the range is checked, and
  // the sampled clock picks the synthetic poll to compare with.
  const int poll = seen.World.SecondsOfDay - kFirstSecondOfDay;
  ASSERT_GE(poll, 0);
  ASSERT_LT(poll, 20);
  ExpectSameWorld(SyntheticPoll(poll, 40).World, seen.World, "served poll " + std::to_string(poll));
  EXPECT_EQ(seen.Weather, SyntheticPoll(poll, 40).Weather);

  EXPECT_FALSE(process.WaitFor("recorded-message text=DLH12, descend FL80").empty());
  EXPECT_FALSE(process.WaitFor("replay-end polls=20").empty());
  ASSERT_TRUE(sampler.Sample(seen));
  // After "replay-end" the last poll, index 19, is still served.
  ExpectSameWorld(SyntheticPoll(19, 40).World, seen.World, "the last poll stays");
  link.Close();
  ASSERT_TRUE(process.Send("quit"));
  EXPECT_FALSE(process.WaitFor("stopped").empty());
  EXPECT_EQ(process.Wait(), 0);
}

struct TUnplayable {
  const char* Name;
  // Make writes the unplayable file into the folder and returns its path; Message need only appear
  // somewhere in standard error.
  std::function<std::string(const TRecordingFolder&)> Make;
  const char* Message;
};

void PrintTo(const TUnplayable& value, std::ostream* out) {
  *out << value.Name;
}

class ReplayProgramRefuses : public ::testing::TestWithParam<TUnplayable> {};

TEST_P(ReplayProgramRefuses, WithAMessageAndExitStatusOne) {
  TRecordingFolder files;
  TPrivateFolder sockets;
  const std::string path = GetParam().Make(files);
  std::string errors;
  EXPECT_EQ(RunToEnd({"--replay", path, "--socket-dir", sockets.Path}, files.File("stderr.txt"), errors), 1);
  // rfind at position 0 checks that the output begins with the program's prefix; the newline count
  // then requires exactly one line.
  EXPECT_EQ(errors.rfind("corvandel-sim: ", 0), 0u) << errors;
  EXPECT_NE(errors.find(GetParam().Message), std::string::npos) << errors;
  EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << "one line: " << errors;
}

INSTANTIATE_TEST_SUITE_P(
    Replay, ReplayProgramRefuses,
    ::testing::Values(
        TUnplayable{"Missing", [](const TRecordingFolder& f) { return f.File("gone.sqlite"); },
                    "gone.sqlite: No such file or directory"},
        TUnplayable{"NotARecording",
                    [](const TRecordingFolder& f) {
                      std::ofstream(f.File("Airport.xml")) << "<Airports></Airports>\n";
                      return f.File("Airport.xml");
                    },
                    "Airport.xml is not a Corvandel recording"},
        TUnplayable{"NewerSchema",
                    [](const TRecordingFolder& f) {
                      const std::string path = WriteRecording(f.File("new.sqlite"), 3, 10);
                      // Sets the schema number stored in the file to 7, which the program must
                      // report as written by a newer version.
                      ExecuteOn(path, "PRAGMA user_version = 7");
                      return path;
                    },
                    "was recorded by a newer version of Corvandel (recording schema 7"},
        TUnplayable{"Damaged",
                    [](const TRecordingFolder& f) {
                      const std::string path = WriteRecording(f.File("cut.sqlite"), 30, 40);
                      // Cutting the file to two thirds of its size leaves a damaged database that
                      // must be reported as such.
                      std::filesystem::resize_file(path, std::filesystem::file_size(path) * 2 / 3);
                      return path;
                    },
                    "cut.sqlite is damaged ("}),
    [](const ::testing::TestParamInfo<TUnplayable>& param) { return std::string(param.param.Name); });

}  // namespace
}  // namespace corvandel
