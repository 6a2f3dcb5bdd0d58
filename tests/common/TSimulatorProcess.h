#pragma once

// corvandel-sim as a child process on a private socket folder, with its standard input and its event
// log in the test's hands. The program's path comes from CORVANDEL_SIM_PROGRAM.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace corvandel {

// A folder of our own, mode 0700, removed afterwards.
class TPrivateFolder {
 public:
  TPrivateFolder() {
    char pattern[] = "/tmp/corvandel-test-XXXXXX";
    const char* made = mkdtemp(pattern);
    Path = made != nullptr ? made : "";
  }
  ~TPrivateFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(Path, ignored);
  }
  TPrivateFolder(const TPrivateFolder&) = delete;
  TPrivateFolder& operator=(const TPrivateFolder&) = delete;
  std::string Path;
};

class TSimulatorProcess {
 public:
  TSimulatorProcess() = default;
  TSimulatorProcess(const TSimulatorProcess&) = delete;
  TSimulatorProcess& operator=(const TSimulatorProcess&) = delete;
  ~TSimulatorProcess() {
    if (Pid > 0) {
      kill(Pid, SIGKILL);
      waitpid(Pid, nullptr, 0);
    }
    if (In >= 0) close(In);
    if (Out >= 0) close(Out);
  }

  bool Start(std::vector<std::string> args) {
    // A process started again gets fresh pipes.
    if (In >= 0) close(In);
    if (Out >= 0) close(Out);
    In = Out = -1;
    Buffer.clear();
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

  bool Send(const std::string& line) {
    const std::string text = line + "\n";
    return write(In, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  }

  // Reads what the simulator logged so far, waiting at most `timeout` for more.
  void Collect(std::chrono::milliseconds timeout) {
    pollfd entry{Out, POLLIN, 0};
    if (poll(&entry, 1, static_cast<int>(timeout.count())) <= 0) return;
    char chunk[8192];
    const ssize_t n = read(Out, chunk, sizeof chunk);
    if (n <= 0) return;
    Buffer.append(chunk, static_cast<std::size_t>(n));
    for (std::size_t end; (end = Buffer.find('\n')) != std::string::npos;) {
      Lines.push_back(Buffer.substr(0, end));
      Buffer.erase(0, end + 1);
    }
  }

  // The first line logged from `from` on whose event (after the "HH:MM:SS " time) starts with
  // `prefix`, or empty. `pump` runs between reads (the console's event loop).
  template <typename TPump>
  std::string WaitFor(const std::string& prefix, TPump pump, std::chrono::milliseconds timeout,
                      std::size_t from = 0) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      for (std::size_t i = from; i < Lines.size(); ++i) {
        if (Lines[i].size() > 9 && Lines[i].compare(9, prefix.size(), prefix) == 0) return Lines[i];
      }
      if (std::chrono::steady_clock::now() > deadline) return {};
      pump();
      Collect(std::chrono::milliseconds(20));
    }
  }

  // The same without an event loop to run between reads.
  std::string WaitFor(const std::string& prefix,
                      std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    return WaitFor(
        prefix, [] {}, timeout);
  }

  // Waits for the process to end; its exit status, or -1.
  int Wait() {
    int status = 0;
    if (Pid <= 0 || waitpid(Pid, &status, 0) != Pid) return -1;
    Pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Sends `signal` to the running process (SIGSTOP: it hangs with its sockets open; SIGCONT: it
  // goes on).
  bool Signal(int signal) { return Pid > 0 && kill(Pid, signal) == 0; }

  // Kills the process at once, as a crash would, and waits for it.
  void Kill() {
    if (Pid <= 0) return;
    kill(Pid, SIGKILL);
    waitpid(Pid, nullptr, 0);
    Pid = -1;
  }

  std::vector<std::string> Lines;

 private:
  pid_t Pid = -1;
  int In = -1;
  int Out = -1;
  std::string Buffer;
};

}  // namespace corvandel
