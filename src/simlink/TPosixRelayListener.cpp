/*
 * Runs a relay server on a thread of its own beside the module server's loop and carries the
 * relay's log lines back to that loop. Start lends the server the module lock and has the loop
 * watch a pipe. The relay thread's Hand queues each line and writes a byte to the pipe, and the
 * loop's Deliver logs the queued lines on the loop's thread.
 */
#include "simlink/TPosixRelayListener.h"

#include <fcntl.h>
#include <unistd.h>

#include "simlink/TPosixModuleServer.h"

namespace corvandel {

TPosixRelayListener::TPosixRelayListener(TPosixModuleServer& server, TModuleEmulator& emulator,
                                         const relay::TKey& key, TLog log, TRelayLimits limits)
    : Server(server),
      Module(emulator, ModuleLock),
      Relay(Module, key, [this](const std::string& line) { Hand(line); }, limits),
      Log(std::move(log)) {}

TPosixRelayListener::~TPosixRelayListener() {
  Stop();
}

bool TPosixRelayListener::Start(const std::string& address, std::uint16_t port, std::string& error) {
  // A second Start while the thread runs does nothing and reports success.
  if (Thread.joinable()) return true;
  if (Pipe[0] < 0 && pipe2(Pipe, O_NONBLOCK | O_CLOEXEC) != 0) {
    error = "cannot make the relay's log pipe";
    return false;
  }
  if (!Relay.Start(address, port, error)) return false;
  Server.SetModuleLock(&ModuleLock);
  Server.WatchReadable(Pipe[0], [this] { Deliver(); });
  // The thread starts last, after the lock and the watch are in place.
  Thread = std::thread([this] { Relay.Run(); });
  return true;
}

void TPosixRelayListener::Stop() {
  // The thread is joined first, so Hand and the module lock are no longer in use when the pipe and
  // the lock are withdrawn below.
  if (Thread.joinable()) {
    Relay.RequestStop();
    Thread.join();
  }
  Relay.Stop();
  if (Pipe[0] >= 0) {
    Server.SetModuleLock(nullptr);
    Server.Unwatch(Pipe[0]);
    // Logs the lines queued before the thread ended, which the loop will no longer deliver.
    Deliver();
    close(Pipe[0]);
    close(Pipe[1]);
    Pipe[0] = Pipe[1] = -1;
  }
}

void TPosixRelayListener::Hand(const std::string& line) {
  {
    std::lock_guard<std::mutex> guard(Lock);
    Lines.push_back(line);
  }
  const char byte = 1;
  if (write(Pipe[1], &byte, 1) < 0) {
    // The pipe is full: the loop has a wake-up pending already.
  }
}

void TPosixRelayListener::Deliver() {
  char drain[64];
  while (read(Pipe[0], drain, sizeof drain) > 0) {
  }
  std::vector<std::string> lines;
  {
    std::lock_guard<std::mutex> guard(Lock);
    lines.swap(Lines);
  }
  if (Log) {
    for (const std::string& line : lines)
      Log(line);
  }
}

}  // namespace corvandel
