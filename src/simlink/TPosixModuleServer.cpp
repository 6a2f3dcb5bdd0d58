/*
 * Serves the emulated module over a Unix-domain stream socket named after the emulator's window
 * class, accepting only peers with this process's effective user. Start claims the socket and
 * removes a stale one if it finds it. RunOnce is one pass of a poll loop over a stop pipe, the
 * listener, every client and any extra watched descriptors, and it holds ModuleLock, when set,
 * while it works. Each client sends frames made of a message word, a name length and the name of a
 * shared-memory block. The server maps that block, executes a validated private copy on the
 * emulator, writes the result back and answers with the message result. Ticks and watch handlers
 * run inside RunOnce, between requests.
 */
#include "simlink/TPosixModuleServer.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <random>

#include "simlink/FSUIPCProtocol.h"
#include "simlink/WireBytes.h"
#include "simlink/PosixLink.h"

namespace corvandel {

using namespace posixlink;

namespace {

// Uses the steady clock, so tick scheduling does not jump when the wall clock is changed.
std::uint64_t MonotonicMs() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

// A fresh, non-zero module instance id.
std::uint64_t NewInstanceId() {
  // Two random words and the clock are mixed, and the draw is retried until it is non-zero; the
  // value goes into every hello, so each Start gives clients a new one.
  std::random_device source;
  std::uint64_t id = 0;
  while (id == 0)
    id = (static_cast<std::uint64_t>(source()) << 32) ^ source() ^ MonotonicMs();
  return id;
}

sockaddr_un Address(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Copies the terminating NUL along with the path.
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return address;
}

}  // namespace

// One connected client and the shared block its last message named.
struct TPosixModuleServer::TClient {
  int Fd = -1;
  uid_t Uid = 0;
  // Holds one frame as it arrives over non-blocking reads; Filled counts the bytes received so
  // far.
  std::uint8_t Frame[kFrameHeaderSize + kMaxNameLength] = {};
  std::size_t Filled = 0;
  // The mapping stays open across messages while the client keeps naming the same block, and it is
  // released together with the client.
  std::string MappedName;
  std::uint8_t* Mapped = nullptr;

  ~TClient() {
    if (Mapped != nullptr) munmap(Mapped, fsuipc::kBlockSize);
    if (Fd >= 0) close(Fd);
  }
};

// Only peers with this process's effective user id are accepted; Work is reused as the private
// copy of every executed block.
TPosixModuleServer::TPosixModuleServer(TModuleEmulator& emulator, std::string runtimeDir)
    : Emulator(emulator),
      RuntimeDir(std::move(runtimeDir)),
      ExpectedPeerUid(geteuid()),
      Work(fsuipc::kBlockSize) {
  // On failure both ends are marked -1, and Start then refuses to run.
  if (pipe2(StopPipe, O_NONBLOCK | O_CLOEXEC) != 0) {
    StopPipe[0] = StopPipe[1] = -1;
  }
}

TPosixModuleServer::~TPosixModuleServer() {
  Stop();
  for (int fd : StopPipe) {
    if (fd >= 0) close(fd);
  }
}

bool TPosixModuleServer::Start(std::string& error) {
  // A started server returns at once, so calling Start again does nothing.
  if (Listener >= 0) return true;
  if (StopPipe[0] < 0) {
    error = "cannot create the stop pipe";
    return false;
  }
  std::string dir;
  if (!ResolveRuntimeDir(RuntimeDir, dir, error)) return false;
  const std::string path = posixlink::SocketPath(dir, Emulator.GetWindowClass());
  if (path.empty()) {
    error = "no socket path for window class \"" + Emulator.GetWindowClass() + "\" in " + dir;
    return false;
  }

  const sockaddr_un address = Address(path);
  struct stat info {};
  // Something already at the path is probed rather than replaced: only a socket that no server
  // answers on is unlinked.
  if (lstat(path.c_str(), &info) == 0) {
    if (!S_ISSOCK(info.st_mode)) {
      error = path + " exists and is not a socket";
      return false;
    }
    // A socket nobody answers on is what a killed server leaves behind.
    const int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    // EAGAIN from the non-blocking connect also counts as live, since something is listening
    // there.
    const bool live =
        probe >= 0 &&
        (connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 || errno == EAGAIN);
    if (probe >= 0) close(probe);
    if (live) {
      error = "another module already serves " + path;
      return false;
    }
    unlink(path.c_str());
  }

  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error = std::string("socket: ") + std::strerror(errno);
    return false;
  }
  // The mode is narrowed to the owner right after bind, and the final lstat records the inode that
  // Stop compares.
  if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      chmod(path.c_str(), 0600) != 0 || listen(fd, 64) != 0 || lstat(path.c_str(), &info) != 0) {
    error = path + ": " + std::strerror(errno);
    close(fd);
    return false;
  }
  Listener = fd;
  SocketPath = path;
  SocketInode = info.st_ino;
  InstanceId = NewInstanceId();
  NextTickMs = MonotonicMs() + TickPeriodMs;
  return true;
}

void TPosixModuleServer::Stop() {
  // Clients are dropped even when the server never started; each TClient's destructor unmaps its
  // block and closes its socket.
  Clients.clear();
  if (Listener < 0) return;
  close(Listener);
  Listener = -1;
  // Only our own socket goes: a later server may have taken the name over.
  struct stat info {};
  if (lstat(SocketPath.c_str(), &info) == 0 && info.st_ino == SocketInode) unlink(SocketPath.c_str());
}

void TPosixModuleServer::RequestStop() {
  const char byte = 1;
  // Wakes a poll blocked in RunOnce through the pipe; RunOnce then drains the pipe and returns
  // false. A failed write is ignored.
  if (StopPipe[1] >= 0 && write(StopPipe[1], &byte, 1) < 0) {
    // The pipe is full: a stop is pending already.
  }
}

void TPosixModuleServer::WatchReadable(int fd, std::function<void()> onReadable) {
  // At most one watch per descriptor: a second call replaces the handler.
  Unwatch(fd);
  Watches.push_back(TWatch{fd, std::move(onReadable)});
}

void TPosixModuleServer::Unwatch(int fd) {
  Watches.erase(std::remove_if(Watches.begin(), Watches.end(), [fd](const TWatch& w) { return w.Fd == fd; }),
                Watches.end());
}

void TPosixModuleServer::SetTick(std::uint32_t periodMs, std::function<void()> onTick) {
  TickPeriodMs = periodMs;
  OnTick = std::move(onTick);
  // Scheduling restarts from now; a period of 0 or an empty handler turns ticks off in RunOnce.
  NextTickMs = MonotonicMs() + periodMs;
}

void TPosixModuleServer::Run() {
  // Ends when RunOnce returns false: on a stop request, on a poll error, or when a handler or tick
  // closed the listener.
  while (RunOnce(-1)) {
  }
}

bool TPosixModuleServer::RunOnce(int timeoutMs) {
  if (Listener < 0) return false;

  int waitMs = timeoutMs;
  if (TickPeriodMs > 0 && OnTick) {
    const std::uint64_t now = MonotonicMs();
    // Waits only until the next tick. With timeoutMs -1 and a tick due in 30 ms, poll waits 30 ms;
    // with timeoutMs 10 it waits 10 ms.
    const int untilTick = NextTickMs > now ? static_cast<int>(NextTickMs - now) : 0;
    waitMs = waitMs < 0 ? untilTick : std::min(waitMs, untilTick);
  }

  std::vector<pollfd> entries;
  entries.reserve(2 + Clients.size() + Watches.size());
  entries.push_back(pollfd{StopPipe[0], POLLIN, 0});
  entries.push_back(pollfd{Listener, POLLIN, 0});
  for (const auto& client : Clients)
    entries.push_back(pollfd{client->Fd, POLLIN, 0});
  // Watches is copied so that handlers adding or removing watches cannot shift the pollfd entries
  // built from it.
  const std::vector<TWatch> watches = Watches;
  for (const auto& watch : watches)
    entries.push_back(pollfd{watch.Fd, POLLIN, 0});

  // EINTR counts as an empty pass, so a due tick still runs.
  const int ready = poll(entries.data(), entries.size(), waitMs);
  if (ready < 0 && errno != EINTR) return false;
  // From here on the loop works on the module.
  std::unique_lock<std::mutex> guard;
  // The lock is taken only after poll, so it is never held while waiting.
  if (ModuleLock != nullptr) guard = std::unique_lock<std::mutex>(*ModuleLock);

  if (ready > 0) {
    // A stop request wins over pending client traffic, which is left unserved.
    if (entries[0].revents != 0) {
      char drain[16];
      while (read(StopPipe[0], drain, sizeof drain) > 0) {
      }
      return false;
    }
    // Clients first (their fds are valid until dropped here), newcomers after.
    std::vector<TClient*> dropping;
    // Entry 2 + i matches Clients[i] only because Clients is not changed inside this loop, which
    // is why dropped clients are removed afterwards.
    for (std::size_t i = 0; i < Clients.size(); ++i) {
      if (entries[2 + i].revents != 0 && !Serve(*Clients[i])) dropping.push_back(Clients[i].get());
    }
    for (TClient* client : dropping) {
      auto found =
          std::find_if(Clients.begin(), Clients.end(), [client](const auto& c) { return c.get() == client; });
      if (found != Clients.end()) Clients.erase(found);
    }
    // New clients are accepted after serving, so they get no pollfd entry until the next pass.
    if (entries[1].revents != 0) Accept();
    const std::size_t watchBase = entries.size() - watches.size();
    for (std::size_t i = 0; i < watches.size(); ++i) {
      if (entries[watchBase + i].revents == 0) continue;
      // The handler may have been removed by an earlier one.
      auto still = std::find_if(Watches.begin(), Watches.end(),
                                [&](const TWatch& w) { return w.Fd == watches[i].Fd; });
      if (still != Watches.end()) {
        // The handler is copied before the call, so it stays alive even if it unwatches its own
        // descriptor.
        const auto handler = still->OnReadable;
        handler();
      }
      // A handler that called Stop ends the pass.
      if (Listener < 0) return false;
    }
  }

  if (TickPeriodMs > 0 && OnTick && Listener >= 0) {
    const std::uint64_t now = MonotonicMs();
    if (now >= NextTickMs) {
      // Adding the period keeps the cadence, and after a stall longer than a period the missed
      // ticks are skipped. With period 100, due 1000 and now 1250, the sum gives 1100, which has
      // already passed, so the next tick is at 1350.
      NextTickMs += TickPeriodMs;
      if (NextTickMs <= now) NextTickMs = now + TickPeriodMs;
      const auto tick = OnTick;
      tick();
    }
  }
  return Listener >= 0;
}

void TPosixModuleServer::Accept() {
  for (;;) {
    // Loops until accept fails, taking every pending connection in one pass.
    const int fd = accept4(Listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR) continue;
      return;  // EAGAIN: nobody else waiting; other errors: try again on the next pass
    }
    uid_t uid = 0;
    // Peers of another user, or whose credentials cannot be read, are closed and counted.
    if (!PeerUid(fd, uid) || uid != ExpectedPeerUid) {
      ++RefusedPeerCount;
      close(fd);
      continue;
    }
    std::uint8_t hello[kHelloSize];
    wire::StoreU32(hello, kHelloMagic);
    // The hello carries the magic word and then, from byte 4, the instance id of this Start.
    wire::StoreU64(hello + 4, InstanceId);
    // A new connection's buffer takes the few bytes at once.
    if (send(fd, hello, sizeof hello, MSG_NOSIGNAL | MSG_DONTWAIT) != static_cast<ssize_t>(sizeof hello)) {
      close(fd);
      continue;
    }
    auto client = std::make_unique<TClient>();
    client->Fd = fd;
    client->Uid = uid;
    Clients.push_back(std::move(client));
  }
}

bool TPosixModuleServer::Serve(TClient& client) {
  for (;;) {
    // Reads at most one frame at a time: first the header, then exactly the name length it
    // announces, so the bytes of a next frame stay in the socket.
    std::size_t need = kFrameHeaderSize;
    if (client.Filled >= kFrameHeaderSize) {
      // The name length sits at byte 4 of the header, after the message word.
      const std::uint32_t nameLength = wire::LoadU32(client.Frame + 4);
      if (nameLength == 0 || nameLength > kMaxNameLength) return false;  // not our client
      need += nameLength;
    }
    if (client.Filled == need && need > kFrameHeaderSize) {
      const std::uint32_t message = wire::LoadU32(client.Frame);
      const std::string name(reinterpret_cast<const char*>(client.Frame + kFrameHeaderSize),
                             need - kFrameHeaderSize);
      // Filled is reset before handling, so the next frame starts afresh whatever the handler
      // returns.
      client.Filled = 0;
      // A client that hung up after sending stopped waiting for the answer; what it asked is stale
      // (it may be writing its next batch into the block already) and is not run.
      char next = 0;
      // A peek returning 0 means the peer closed with nothing more queued.
      if (recv(client.Fd, &next, 1, MSG_PEEK | MSG_DONTWAIT) == 0) return false;
      if (!HandleMessage(client, message, name)) return false;
      // Keeps reading frames that are already waiting.
      continue;
    }
    const ssize_t n = recv(client.Fd, client.Frame + client.Filled, need - client.Filled, 0);
    if (n > 0) {
      client.Filled += static_cast<std::size_t>(n);
      continue;
    }
    if (n == 0) return false;
    if (errno == EINTR) continue;
    // No more data for now keeps the client; any other error drops it.
    return errno == EAGAIN || errno == EWOULDBLOCK;
  }
}

bool TPosixModuleServer::HandleMessage(TClient& client, std::uint32_t message, const std::string& name) {
  ++Handled;
  std::uint32_t result = TModuleEmulator::kRefused;
  // One injected outcome per message. TimeOut leaves the client waiting and keeps the connection,
  // SystemError drops the connection, and NotSuccess answers kRefused without running anything.
  switch (Emulator.TakeSendFailure()) {
    case TSendFailure::TimeOut:
      return true;  // never answered
    case TSendFailure::SystemError:
      return false;  // the connection breaks
    case TSendFailure::NotSuccess:
      break;
    case TSendFailure::None:
      // Only the registered message id runs a block; any other message is answered with kRefused.
      if (message == fsuipc::RegisteredMessageId(fsuipc::kMessageName))
        result = ExecuteNamedBlock(client, name);
      break;
  }
  std::uint8_t answer[kAnswerSize];
  wire::StoreU32(answer, result);
  // A short or failed send drops the client.
  return send(client.Fd, answer, sizeof answer, MSG_NOSIGNAL | MSG_DONTWAIT) ==
         static_cast<ssize_t>(sizeof answer);
}

std::uint32_t TPosixModuleServer::ExecuteNamedBlock(TClient& client, const std::string& name) {
  // Names that fail IsMappingName are refused before any shared memory is opened.
  if (!IsMappingName(name)) return TModuleEmulator::kRefused;
  if (client.MappedName != name) {
    // The old mapping is released before the new one is tried, so a failed open leaves the client
    // with no mapping.
    if (client.Mapped != nullptr) munmap(client.Mapped, fsuipc::kBlockSize);
    client.Mapped = nullptr;
    client.MappedName.clear();
    // O_NOFOLLOW keeps shm_open from following a symbolic link.
    const int fd = shm_open(ShmName(name).c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0);
    if (fd < 0) return TModuleEmulator::kRefused;
    struct stat info {};
    // Only a block of the client's own user, of exactly the block's size.
    const bool sound = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == client.Uid &&
                       static_cast<std::size_t>(info.st_size) == fsuipc::kBlockSize;
    void* view =
        sound ? mmap(nullptr, fsuipc::kBlockSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
    // The descriptor can be closed at once; the mapping stays valid without it.
    close(fd);
    if (view == MAP_FAILED) return TModuleEmulator::kRefused;
    client.Mapped = static_cast<std::uint8_t*>(view);
    client.MappedName = name;
  }
  // The block executes on a private copy: what was validated is what runs, whatever the other side
  // does to the shared memory meanwhile. Only the requests are copied (the whole block when they do
  // not form a batch, so that the emulator refuses it as it stands).
  std::size_t used = fsuipc::kBlockSize;
  // used receives the bytes up to and including the terminator, so only the requests are copied; a
  // batch that ends 40 bytes into the block copies 40 bytes.
  if (TModuleEmulator::Validate(client.Mapped, fsuipc::kBlockSize, &used) != TBlockFault::None) {
    used = fsuipc::kBlockSize;
  }
  std::memcpy(Work.data(), client.Mapped, used);
  const std::uint32_t result = Emulator.Execute(Work.data(), used);
  // Results go back to the shared block only on success; a refused block leaves the shared memory
  // as the client wrote it.
  if (result == fsuipc::kModuleSuccess) std::memcpy(client.Mapped, Work.data(), used);
  return result;
}

}  // namespace corvandel
