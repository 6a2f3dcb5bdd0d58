#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <string>

#include "simlink/TFSUIPCTransport.h"

namespace corvandel {

// The link to a module that runs as a server process on the same POSIX machine. The module's
// "window" is a Unix-domain stream socket named after the window class in the user's runtime
// directory (see posixlink::ResolveRuntimeDir); finding the window connects to it, and the connection
// is kept for the open link and re-made on the next send when it dropped. The window is the module
// instance that said hello on it first: when nobody listens any more, or another instance answers a
// connection made again, the window is gone (kErrorWindowGone) and stays gone. The mapping is POSIX
// shared memory created exclusively with mode 0600 under the mapping name. Sending writes the message
// id and the mapping name and waits up to the time-out for the module's 32-bit result; a server run
// by another user is refused. Abandon wakes a waiting send or sleep through a pipe.
class TPosixTransport final : public TFSUIPCTransport {
 public:
  // `runtimeDir` empty: the directory is resolved from the environment.
  explicit TPosixTransport(std::string runtimeDir = {});
  ~TPosixTransport() override;
  TPosixTransport(const TPosixTransport&) = delete;
  TPosixTransport& operator=(const TPosixTransport&) = delete;

  TTransportHandle FindModuleWindow(const std::string& windowClass) override;
  void ReleaseWindow(TTransportHandle window) override;
  std::uint32_t RegisterMessage(const std::string& name) override;
  std::uint32_t CurrentProcessId() override;
  std::uint16_t AddAtom(const std::string& name) override;
  void DeleteAtom(std::uint16_t atom) override;
  TMappingStatus CreateMapping(const std::string& name, std::size_t size, TTransportHandle& mapping) override;
  std::uint8_t* MapView(TTransportHandle mapping) override;
  void UnmapView(std::uint8_t* view) override;
  void CloseMapping(TTransportHandle mapping) override;
  TSendOutcome Send(TTransportHandle window, std::uint32_t message, std::uint16_t atom,
                    std::uint32_t timeoutMs) override;
  void Sleep(std::uint32_t ms) override;
  std::uint64_t NowMs() override;
  void Abandon() override;
  void Resume() override;

  // Why the module could last not be reached, beyond "nobody listening": runtime directory refused,
  // server of another user, ...
  const std::string& LastProblem() const { return Problem; }
  // Tests: the user id a server must run under (normally our own).
  void SetExpectedServerUidForTesting(uid_t uid) { ExpectedServerUid = uid; }

 private:
  struct TConnection {
    std::string WindowClass;
    int Fd = -1;
    // The module instance behind the window, known from the first hello.
    bool InstanceKnown = false;
    std::uint64_t Instance = 0;
    // The hello of the current connection has been read.
    bool Greeted = false;
    // The instance is gone; the window never answers again.
    bool Gone = false;
  };
  struct TSharedBlock {
    std::string Name;
    int Fd = -1;
    std::size_t Size = 0;
    std::uint8_t* View = nullptr;
  };

  // Connects to the module socket of that class; -1 with `error` set on failure.
  int Connect(const std::string& windowClass, int& error);
  static void Drop(TConnection& connection);
  // Waits until the socket is ready for `events`, the deadline passes or the wait is abandoned:
  // 1 ready, 0 time-out, -1 error (errno), -2 abandoned.
  int WaitFor(int fd, short events, std::chrono::steady_clock::time_point deadline);
  // Reads exactly `size` bytes before the deadline; otherwise false with `error` 0 for a time-out,
  // kErrorAbandoned, or the system's error value.
  bool Receive(TConnection& connection, std::uint8_t* into, std::size_t size,
               std::chrono::steady_clock::time_point deadline, std::uint32_t& error);

  std::string RuntimeDir;
  uid_t ExpectedServerUid;
  std::string Problem;
  TTransportHandle NextHandle = 1;
  std::map<TTransportHandle, TConnection> Connections;
  std::uint16_t NextAtom = 0xC000;
  std::map<std::uint16_t, std::string> Atoms;
  std::map<TTransportHandle, TSharedBlock> Blocks;
  std::atomic<bool> Abandoned{false};
  int WakePipe[2] = {-1, -1};
};

}  // namespace corvandel
