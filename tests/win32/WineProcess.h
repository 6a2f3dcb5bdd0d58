#pragma once

// A Windows program of the Windows build run under Wine as a child of a Linux test, in the test run's
// Wine setting (scripts/wine.sh), with its standard output in the test's hands. Linux only.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

extern char** environ;

namespace corvandel::winetest {

// The Windows path of a Linux path (Wine's drive Z: is the Linux root).
inline std::string WindowsPath(const std::string& path) {
  return "Z:" + path;
}

class TWineProcess {
 public:
  TWineProcess() = default;
  TWineProcess(const TWineProcess&) = delete;
  TWineProcess& operator=(const TWineProcess&) = delete;
  ~TWineProcess() { Stop(); }

  // Starts <windows bin>/<program> with the arguments and waits (at most 60 s) for a line holding
  // `ready`; that line is kept in ReadyLine.
  bool Start(const std::string& program, std::vector<std::string> args, const std::string& ready) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard error too: nothing Wine starts from here may hold on to the test's own output.
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
    args.insert(args.begin(),
                {CORVANDEL_WINE_SCRIPT, "run", CORVANDEL_WINE_DIR, std::string(CORVANDEL_WINDOWS_BIN) + "/" + program});
    std::vector<char*> argv;
    for (auto& arg : args)
      argv.push_back(arg.data());
    argv.push_back(nullptr);
    const int spawned = posix_spawn(&Pid, CORVANDEL_WINE_SCRIPT, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    Out = out[0];
    if (spawned != 0) {
      Pid = -1;
      return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      for (const std::string& line : Lines) {
        if (line.find(ready) != std::string::npos) {
          ReadyLine = line;
          return true;
        }
      }
      if (!Collect(std::chrono::milliseconds(100)) && !Running()) return false;
    }
    return false;
  }

  // Reads what the program wrote, waiting at most `timeout` for more; false when its output ended.
  bool Collect(std::chrono::milliseconds timeout) {
    if (Out < 0) return false;
    pollfd entry{Out, POLLIN, 0};
    if (poll(&entry, 1, static_cast<int>(timeout.count())) <= 0) return true;
    char chunk[4096];
    const ssize_t n = read(Out, chunk, sizeof chunk);
    if (n <= 0) return false;
    Buffer.append(chunk, static_cast<std::size_t>(n));
    for (std::size_t end; (end = Buffer.find('\n')) != std::string::npos;) {
      std::string line = Buffer.substr(0, end);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      Lines.push_back(line);
      Buffer.erase(0, end + 1);
    }
    return true;
  }

  // Whether a line holding `text` came (waiting at most `timeout` for it).
  bool Logged(const std::string& text, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      for (const std::string& line : Lines) {
        if (line.find(text) != std::string::npos) return true;
      }
      if (std::chrono::steady_clock::now() >= deadline) return false;
      Collect(std::chrono::milliseconds(50));
    }
  }

  bool Running() {
    if (Pid <= 0) return false;
    int status = 0;
    if (waitpid(Pid, &status, WNOHANG) == Pid) {
      Pid = -1;
      return false;
    }
    return true;
  }

  // Asks the program to end as Ctrl+C does (Wine turns SIGINT into the console's Ctrl+C event) and
  // waits for it; ends it at once when it does not go within 10 s. The relay closes its sockets on
  // Ctrl+C: Wine's server does not take a process killed in the middle of waiting on sockets well.
  void Stop() {
    if (Pid > 0) {
      kill(Pid, SIGINT);
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (Running() && std::chrono::steady_clock::now() < deadline) {
        Collect(std::chrono::milliseconds(50));
      }
    }
    Kill();
  }

  // Ends the program at once, as a crash would; Wine's server cleans up its windows.
  void Kill() {
    if (Pid > 0) {
      kill(Pid, SIGKILL);
      waitpid(Pid, nullptr, 0);
      Pid = -1;
    }
    if (Out >= 0) close(Out);
    Out = -1;
  }

  std::vector<std::string> Lines;
  std::string ReadyLine;

 private:
  pid_t Pid = -1;
  int Out = -1;
  std::string Buffer;
};

}  // namespace corvandel::winetest
