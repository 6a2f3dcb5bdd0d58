// The real corvandel-sim program on a private socket directory, driven the way the console and its
// operator drive it: the client opens the link over the POSIX transport, reads the traffic, removes
// an aircraft, and sees a key pressed on the simulator's standard input once.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "simlink/FSOffsets.h"
#include "simlink/FSUIPCProtocol.h"
#include "simlink/TFSUIPC.h"
#include "simlink/TPosixTransport.h"

extern char** environ;

namespace corvandel {
namespace {

using namespace std::chrono_literals;

class TempDir {
 public:
  TempDir() {
    char pattern[] = "/tmp/corvandel-sim-test-XXXXXX";
    const char* made = mkdtemp(pattern);
    Path = made != nullptr ? made : "";
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(Path, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string Path;
};

// corvandel-sim as a child process with its standard input and output in our hands.
class SimulatorProcess {
 public:
  ~SimulatorProcess() {
    if (Pid > 0) {
      kill(Pid, SIGKILL);
      waitpid(Pid, nullptr, 0);
    }
    if (In >= 0) close(In);
    if (Out >= 0) close(Out);
  }

  bool Start(std::vector<std::string> args) {
    int in[2];
    int out[2];
    if (pipe2(in, O_CLOEXEC) != 0) return false;
    if (pipe2(out, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    args.insert(args.begin(), CORVANDEL_SIM_PROGRAM);
    std::vector<char*> argv;
    for (auto& arg : args)
      argv.push_back(arg.data());
    argv.push_back(nullptr);
    const int spawned = posix_spawn(&Pid, CORVANDEL_SIM_PROGRAM, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    In = in[1];
    Out = out[0];
    if (spawned != 0) Pid = -1;
    return spawned == 0;
  }

  void Send(const std::string& line) {
    const std::string text = line + "\n";
    ASSERT_EQ(write(In, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }

  // The first line logged so far or within the time-out whose event (after the time) starts with
  // `prefix`; empty when none came.
  std::string WaitFor(const std::string& prefix, std::chrono::milliseconds timeout = 20s) {
    const auto matches = [&](const std::string& line) {
      return line.size() > 9 && line.compare(9, prefix.size(), prefix) == 0;
    };
    for (const std::string& line : Seen) {
      if (matches(line)) return line;
    }
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      for (std::size_t end; (end = Buffer.find('\n')) != std::string::npos;) {
        const std::string line = Buffer.substr(0, end);
        Buffer.erase(0, end + 1);
        Seen.push_back(line);
        if (matches(line)) return line;
      }
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return {};
      pollfd entry{Out, POLLIN, 0};
      if (poll(&entry, 1, static_cast<int>(left.count())) <= 0) continue;
      char chunk[4096];
      const ssize_t n = read(Out, chunk, sizeof chunk);
      if (n <= 0) return {};
      Buffer.append(chunk, static_cast<std::size_t>(n));
    }
  }

  // Waits for the process to end; its exit status, or -1.
  int Wait() {
    int status = 0;
    if (Pid <= 0 || waitpid(Pid, &status, 0) != Pid) return -1;
    Pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::vector<std::string> Seen;

 private:
  pid_t Pid = -1;
  int In = -1;
  int Out = -1;
  std::string Buffer;
};

class SimulatorProgram : public ::testing::Test {
 protected:
  bool Start(std::vector<std::string> extra = {}) {
    std::vector<std::string> args{
        "--socket-dir", Dir.Path, "--seed", "11", "--data", CORVANDEL_SAMPLE_AIRPORTS, "--time", "09:15"};
    args.insert(args.end(), extra.begin(), extra.end());
    return Process.Start(args) && !Process.WaitFor("ready ").empty();
  }

  TempDir Dir;
  SimulatorProcess Process;
  TPosixTransport Transport{Dir.Path};
  TFSUIPC Link{Transport};
};

TEST_F(SimulatorProgram, ServesTrafficRemovesAircraftAndPressesKeys) {
  ASSERT_TRUE(Start());
  EXPECT_EQ(Process.Seen.front().find(" ready socket=" + Dir.Path + "/UIPCMAIN airport=EDDN "), 8u)
      << "the ready line comes first";
  ASSERT_EQ(Link.Open(7), fsuipc::kCodeOk);
  EXPECT_FALSE(Process.WaitFor("client-connected clients=1").empty());
  EXPECT_FALSE(Process.WaitFor("version-check client=1004").empty());
  Link.RegisterHotKey(48);
  Link.RegisterHotKey(57);
  EXPECT_FALSE(Process.WaitFor("hotkey-registered slot=1 code=57").empty());

  std::vector<std::array<std::uint8_t, 40>> entries(200);
  std::vector<std::array<std::uint8_t, 20>> supplements(200);
  for (int i = 0; i < fsoffset::kTrafficTableLength; ++i) {
    Link.Read(fsoffset::GroundTrafficEntry(i), 40, entries[i].data());
    Link.Read(fsoffset::GroundTrafficSupplement(i), 20, supplements[i].data());
    Link.Read(fsoffset::AirborneTrafficEntry(i), 40, entries[100 + i].data());
    Link.Read(fsoffset::AirborneTrafficSupplement(i), 20, supplements[100 + i].data());
  }
  std::uint32_t code = 0;
  ASSERT_TRUE(Link.Process(code)) << fsuipc::CodeName(code);
  std::vector<std::int32_t> ids;
  for (const auto& entry : entries) {
    std::int32_t id = 0;
    std::memcpy(&id, entry.data() + fsoffset::kEntryId, 4);
    if (id != 0) ids.push_back(id);
  }
  EXPECT_GE(ids.size(), 100u);
  EXPECT_LE(ids.size(), 190u);

  // The delete-aircraft command's three writes in one batch.
  const std::int32_t victim = ids.front();
  const std::uint32_t param = fsoffset::kRemoveAircraftParamValue;
  Link.Write(fsoffset::kRemoveAircraftId, 4, &victim);
  Link.Write(fsoffset::kRemoveAircraftParam1, 4, &param);
  Link.Write(fsoffset::kRemoveAircraftParam2, 4, &param);
  ASSERT_TRUE(Link.Process(code)) << fsuipc::CodeName(code);
  EXPECT_FALSE(Process.WaitFor("removed id=" + std::to_string(victim) + " callsign=").empty());

  // The pilot presses 9 in the simulator.
  EXPECT_FALSE(Link.HotKeyPressed(57));
  Process.Send("key 9");
  ASSERT_FALSE(Process.WaitFor("key-pressed key=9 code=57").empty());
  EXPECT_FALSE(Link.HotKeyPressed(48));
  EXPECT_TRUE(Link.HotKeyPressed(57));
  EXPECT_FALSE(Link.HotKeyPressed(57));

  Process.Send("bogus line");
  EXPECT_FALSE(Process.WaitFor("error text=unknown command").empty());
  Link.Close();
  EXPECT_FALSE(Process.WaitFor("hotkey-freed").empty());
  Process.Send("quit");
  EXPECT_FALSE(Process.WaitFor("stopped").empty());
  EXPECT_EQ(Process.Wait(), 0);
}

TEST_F(SimulatorProgram, VersionOptionsReachTheConsolesChecks) {
  ASSERT_TRUE(Start({"--fs-version", "8", "--aircraft", "100"}));
  EXPECT_EQ(Link.Open(7), fsuipc::kCodeWrongSimulatorVersion);
  EXPECT_EQ(Link.Open(8), fsuipc::kCodeOk);
}

TEST_F(SimulatorProgram, RefusesAnUnknownAirportWithAMessage) {
  EXPECT_FALSE(Start({"--airport", "XXXX"}));
  EXPECT_EQ(Process.Wait(), 1);
}

}  // namespace
}  // namespace corvandel
