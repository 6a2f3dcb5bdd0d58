#pragma once

// A program the benchmark starts beside it (the stand-in simulator, or a Windows program under Wine
// through scripts/wine.sh), with its standard output read for the line that says it is ready. POSIX.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace corvandel {

class TChildProcess {
 public:
  TChildProcess() = default;
  TChildProcess(const TChildProcess&) = delete;
  TChildProcess& operator=(const TChildProcess&) = delete;
  ~TChildProcess() { Stop(); }

  // Starts argv[0] and waits (at most 60 s) for an output line holding `ready`, kept in ReadyLine.
  bool Start(std::vector<std::string> argv, const std::string& ready) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
    std::vector<char*> args;
    for (auto& arg : argv)
      args.push_back(arg.data());
    args.push_back(nullptr);
    const int spawned = posix_spawn(&Pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    Out = out[0];
    if (spawned != 0) {
      Pid = -1;
      return false;
    }
    std::string buffer;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd entry{Out, POLLIN, 0};
      if (poll(&entry, 1, 100) <= 0) continue;
      char chunk[4096];
      const ssize_t n = read(Out, chunk, sizeof chunk);
      if (n <= 0) return false;
      buffer.append(chunk, static_cast<std::size_t>(n));
      for (std::size_t end; (end = buffer.find('\n')) != std::string::npos;) {
        const std::string line = buffer.substr(0, end);
        buffer.erase(0, end + 1);
        if (line.find(ready) != std::string::npos) {
          ReadyLine = line;
          return true;
        }
      }
    }
    return false;
  }

  // Ctrl+C first (the simulator and the relay close their sockets on it), then at once.
  void Stop() {
    if (Pid > 0) {
      kill(Pid, SIGINT);
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      int status = 0;
      while (waitpid(Pid, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < deadline) {
        char drain[4096];
        pollfd entry{Out, POLLIN, 0};
        if (poll(&entry, 1, 50) > 0 && read(Out, drain, sizeof drain) <= 0) {
          // Output closed; the process is on its way out.
        }
      }
      if (kill(Pid, 0) == 0) {
        kill(Pid, SIGKILL);
        waitpid(Pid, nullptr, 0);
      }
      Pid = -1;
    }
    if (Out >= 0) close(Out);
    Out = -1;
  }

  // The number after `key` in the ready line ("relay=127.0.0.1:" -> the port), 0 when missing.
  int ReadyNumber(const std::string& key) const {
    const std::size_t at = ReadyLine.find(key);
    return at == std::string::npos ? 0 : std::atoi(ReadyLine.c_str() + at + key.size());
  }

  // Processor time the program has used so far, in seconds (user and system).
  double CpuSeconds() const {
    if (Pid <= 0) return 0.0;
    std::ifstream stat("/proc/" + std::to_string(Pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The fields after the command name, which is in parentheses and may hold blanks.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    double ticks = 0.0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
      if (i == 14 || i == 15) ticks += std::atof(field.c_str());
    }
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
  }

  std::string ReadyLine;

  // Runs a program to its end; true when it ended with status 0.
  static bool Run(std::vector<std::string> argv) {
    std::vector<char*> args;
    for (auto& arg : argv)
      args.push_back(arg.data());
    args.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return false;
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

 private:
  pid_t Pid = -1;
  int Out = -1;
};

}  // namespace corvandel
