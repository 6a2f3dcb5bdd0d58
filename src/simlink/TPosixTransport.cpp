/*
 * Links to a module server through a Unix-domain socket and POSIX shared memory. FindModuleWindow
 * connects and keeps the descriptor under a new handle. Send makes the connection again when it
 * was dropped. It writes a frame of message id, name length and the atom's mapping name, reads the
 * hello once per connection to pin the module instance, then reads the 32-bit answer, all against
 * one deadline. Atoms map 16-bit ids to mapping names, and shared blocks are created, mapped and
 * closed by handle. Connection and block handles come from the same counter. Abandon sets a flag
 * and writes to a wake pipe so that a waiting send or sleep returns early; Resume clears both.
 */
#include "simlink/TPosixTransport.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "simlink/FSUIPCProtocol.h"
#include "simlink/WireBytes.h"
#include "simlink/PosixLink.h"

namespace corvandel {

using namespace posixlink;

namespace {

// The steady clock does not jump with wall-clock changes, so deadlines and NowMs stay monotonic.
std::uint64_t MonotonicMs() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

}  // namespace

TPosixTransport::TPosixTransport(std::string runtimeDir)
    : RuntimeDir(std::move(runtimeDir)), ExpectedServerUid(geteuid()) {
  // Without the pipe both ends stay -1: waits then poll only the socket and sleeps run to the end,
  // and Abandon acts only through the flag.
  if (pipe2(WakePipe, O_NONBLOCK | O_CLOEXEC) != 0) WakePipe[0] = WakePipe[1] = -1;
}

// Blocks never passed to CloseMapping are unmapped, closed and unlinked here, so no shared object
// outlives the transport.
TPosixTransport::~TPosixTransport() {
  for (int fd : WakePipe) {
    if (fd >= 0) close(fd);
  }
  for (auto& [handle, connection] : Connections)
    Drop(connection);
  for (auto& [handle, block] : Blocks) {
    if (block.View != nullptr) munmap(block.View, block.Size);
    if (block.Fd >= 0) close(block.Fd);
    shm_unlink(ShmName(block.Name).c_str());
  }
}

// Problem is set for refusals and unexpected errors but left unchanged when nobody listens or on
// success.
int TPosixTransport::Connect(const std::string& windowClass, int& error) {
  std::string dir, refused;
  if (!ResolveRuntimeDir(RuntimeDir, dir, refused)) {
    Problem = refused;
    error = EACCES;
    return -1;
  }
  const std::string path = SocketPath(dir, windowClass);
  if (path.empty()) {
    Problem = "no socket path for window class " + windowClass;
    error = ENAMETOOLONG;
    return -1;
  }
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error = errno;
    return -1;
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Copies the path together with its terminating null.
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  // A Unix-domain connect completes at once or fails (EAGAIN when the server's queue is full).
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    error = errno;
    // Nobody listening is the ordinary "simulator not running"; anything else is worth keeping.
    if (error != ENOENT && error != ECONNREFUSED) Problem = path + ": " + std::strerror(error);
    close(fd);
    return -1;
  }
  uid_t peer = 0;
  // A peer whose user id cannot be read is refused like one of another user; the expected id is
  // our effective user id unless a test sets it.
  if (!PeerUid(fd, peer) || peer != ExpectedServerUid) {
    Problem = path + ": the module there runs under another user";
    error = EPERM;
    close(fd);
    return -1;
  }
  return fd;
}

void TPosixTransport::Drop(TConnection& connection) {
  if (connection.Fd >= 0) close(connection.Fd);
  connection.Fd = -1;
}

TTransportHandle TPosixTransport::FindModuleWindow(const std::string& windowClass) {
  int error = 0;
  const int fd = Connect(windowClass, error);
  // 0 means no window, which is why handles start at 1; a failed connect leaves no entry behind.
  if (fd < 0) return 0;
  const TTransportHandle handle = NextHandle++;
  Connections[handle] = TConnection{windowClass, fd};
  return handle;
}

void TPosixTransport::ReleaseWindow(TTransportHandle window) {
  auto found = Connections.find(window);
  // An unknown handle is ignored.
  if (found == Connections.end()) return;
  Drop(found->second);
  Connections.erase(found);
}

std::uint32_t TPosixTransport::RegisterMessage(const std::string& name) {
  return fsuipc::RegisteredMessageId(name);
}

std::uint32_t TPosixTransport::CurrentProcessId() {
  return static_cast<std::uint32_t>(getpid());
}

std::uint16_t TPosixTransport::AddAtom(const std::string& name) {
  // A name longer than kMaxNameLength is refused here, which keeps Send's fixed frame buffer large
  // enough for any atom's name.
  if (name.empty() || name.size() > kMaxNameLength) return 0;
  for (int tries = 0; tries < 0x4000; ++tries) {
    const std::uint16_t atom = NextAtom;
    // Ids cycle through 0xC000 to 0xFFFF and wrap back to 0xC000, so 0x4000 tries visit every id
    // once: 0 comes back only when all are in use. The same name added twice gets two separate
    // atoms.
    NextAtom = NextAtom == 0xFFFF ? 0xC000 : NextAtom + 1;
    if (Atoms.emplace(atom, name).second) return atom;
  }
  return 0;
}

void TPosixTransport::DeleteAtom(std::uint16_t atom) {
  Atoms.erase(atom);
}

TMappingStatus TPosixTransport::CreateMapping(const std::string& name, std::size_t size,
                                              TTransportHandle& mapping) {
  mapping = 0;
  if (!IsMappingName(name)) return TMappingStatus::Failed;
  const std::string shmName = ShmName(name);
  // O_EXCL makes an object of that name already there a reported AlreadyExists, never a reused
  // block.
  const int fd = shm_open(shmName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return errno == EEXIST ? TMappingStatus::AlreadyExists : TMappingStatus::Failed;
  if (ftruncate(fd, static_cast<off_t>(size)) != 0) {
    close(fd);
    // The object is unlinked again so that a failed sizing leaves no empty object under the name.
    shm_unlink(shmName.c_str());
    return TMappingStatus::Failed;
  }
  mapping = NextHandle++;
  Blocks[mapping] = TSharedBlock{name, fd, size, nullptr};
  return TMappingStatus::Created;
}

std::uint8_t* TPosixTransport::MapView(TTransportHandle mapping) {
  auto found = Blocks.find(mapping);
  if (found == Blocks.end()) return nullptr;
  TSharedBlock& block = found->second;
  // The block is mapped once; later calls return the same view until it is unmapped.
  if (block.View != nullptr) return block.View;
  void* view = mmap(nullptr, block.Size, PROT_READ | PROT_WRITE, MAP_SHARED, block.Fd, 0);
  if (view == MAP_FAILED) return nullptr;
  block.View = static_cast<std::uint8_t*>(view);
  return block.View;
}

// Finds the block by its view address; null and unknown addresses change nothing, and the block
// stays open to be mapped again.
void TPosixTransport::UnmapView(std::uint8_t* view) {
  for (auto& [handle, block] : Blocks) {
    if (block.View == view && view != nullptr) {
      munmap(block.View, block.Size);
      block.View = nullptr;
    }
  }
}

void TPosixTransport::CloseMapping(TTransportHandle mapping) {
  auto found = Blocks.find(mapping);
  if (found == Blocks.end()) return;
  TSharedBlock& block = found->second;
  if (block.View != nullptr) munmap(block.View, block.Size);
  if (block.Fd >= 0) close(block.Fd);
  // The name goes with the creator's handle, as a page-file mapping does with its last handle.
  shm_unlink(ShmName(block.Name).c_str());
  Blocks.erase(found);
}

int TPosixTransport::WaitFor(int fd, short events, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    if (Abandoned) return -2;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // Round up so that a partly elapsed millisecond is still waited for.
    const int waitMs = left.count() <= 0 ? 0 : static_cast<int>(left.count()) + 1;
    pollfd entries[2] = {{fd, events, 0}, {WakePipe[0], POLLIN, 0}};
    const int ready = poll(entries, WakePipe[0] >= 0 ? 2 : 1, waitMs);
    if (ready > 0) {
      // Any event on the socket, error and hang-up included, counts as ready; the caller's recv or
      // send then reports the actual error.
      if (entries[0].revents != 0) return 1;
      // Woken: the flag, checked at the top, tells whether the wait was abandoned.
      char drain[64];
      while (read(WakePipe[0], drain, sizeof drain) > 0) {
      }
      continue;
    }
    if (ready == 0) {
      // A zero return before the deadline polls again for the rest of the time.
      if (std::chrono::steady_clock::now() >= deadline) return 0;
      continue;
    }
    // EINTR retries with the remaining time computed anew.
    if (errno != EINTR) return -1;
  }
}

bool TPosixTransport::Receive(TConnection& connection, std::uint8_t* into, std::size_t size,
                              std::chrono::steady_clock::time_point deadline, std::uint32_t& error) {
  for (std::size_t received = 0; received < size;) {
    // Reads on the non-blocking socket first and waits only when nothing is there, so bytes
    // already queued never cost a poll.
    const ssize_t n = recv(connection.Fd, into + received, size - received, 0);
    if (n > 0) {
      received += static_cast<std::size_t>(n);
      continue;
    }
    if (n == 0) {
      // A zero-byte read is the orderly close of the server.
      error = ECONNRESET;  // the module went away
      return false;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      error = static_cast<std::uint32_t>(errno);
      return false;
    }
    // Every wait uses the caller's deadline, so several partial reads share one time budget.
    const int ready = WaitFor(connection.Fd, POLLIN, deadline);
    if (ready == 1) continue;
    // A failed poll leaves errno set, and that value is reported.
    error = ready == 0 ? 0 : ready == -2 ? kErrorAbandoned : static_cast<std::uint32_t>(errno);
    return false;
  }
  return true;
}

TSendOutcome TPosixTransport::Send(TTransportHandle window, std::uint32_t message, std::uint16_t atom,
                                   std::uint32_t timeoutMs) {
  TSendOutcome outcome;
  auto found = Connections.find(window);
  auto name = Atoms.find(atom);
  // An unknown window wins over an unknown atom: EBADF before EINVAL.
  if (found == Connections.end() || name == Atoms.end()) {
    outcome.LastError = found == Connections.end() ? EBADF : EINVAL;
    return outcome;
  }
  TConnection& connection = found->second;
  if (Abandoned) {
    outcome.LastError = kErrorAbandoned;
    return outcome;
  }
  if (connection.Gone) {
    outcome.LastError = kErrorWindowGone;
    return outcome;
  }
  // One deadline covers sending the frame, the hello and the answer.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);

  if (connection.Fd < 0) {
    int error = 0;
    connection.Fd = Connect(connection.WindowClass, error);
    if (connection.Fd < 0) {
      // Nobody listens where the module was: it ended.
      if (error == ENOENT || error == ECONNREFUSED) connection.Gone = true;
      outcome.LastError = connection.Gone ? kErrorWindowGone : static_cast<std::uint32_t>(error);
      return outcome;
    }
    // A new connection greets again, so its hello must be read before the answer.
    connection.Greeted = false;
  }

  // The frame holds the message id, then the name length, then the name bytes; AddAtom's length
  // limit keeps the name inside this buffer.
  std::uint8_t frame[kFrameHeaderSize + kMaxNameLength];
  const std::string& mappingName = name->second;
  wire::StoreU32(frame, message);
  wire::StoreU32(frame + 4, static_cast<std::uint32_t>(mappingName.size()));
  std::memcpy(frame + kFrameHeaderSize, mappingName.data(), mappingName.size());
  const std::size_t frameSize = kFrameHeaderSize + mappingName.size();

  // Any failure drops the connection: a late answer must never be taken for the next message's.
  auto fail = [&](std::uint32_t error) {
    Drop(connection);
    outcome.LastError = error;
    return outcome;
  };

  for (std::size_t sent = 0; sent < frameSize;) {
    // MSG_NOSIGNAL turns a closed peer into EPIPE instead of a SIGPIPE.
    const ssize_t n = send(connection.Fd, frame + sent, frameSize - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      const int ready = WaitFor(connection.Fd, POLLOUT, deadline);
      if (ready == 1) continue;
      return fail(ready == 0 ? 0 : ready == -2 ? kErrorAbandoned : static_cast<std::uint32_t>(errno));
    }
    // A zero-byte send is treated as a closed peer.
    return fail(static_cast<std::uint32_t>(n < 0 ? errno : EPIPE));
  }

  std::uint32_t error = 0;
  // Example: the first connection pins instance X; after the module restarts, a new connection
  // greets with Y, the window is marked gone, and every later send returns kErrorWindowGone
  // without connecting.
  if (!connection.Greeted) {
    std::uint8_t hello[kHelloSize];
    if (!Receive(connection, hello, sizeof hello, deadline, error)) return fail(error);
    if (wire::LoadU32(hello) != kHelloMagic) return fail(EPROTO);  // not a module of ours
    const std::uint64_t instance = wire::LoadU64(hello + 4);
    if (connection.InstanceKnown && instance != connection.Instance) {
      // Another module serves in its place: this window's module is gone.
      connection.Gone = true;
      return fail(kErrorWindowGone);
    }
    connection.Instance = instance;
    connection.InstanceKnown = true;
    connection.Greeted = true;
  }
  std::uint8_t answer[kAnswerSize];
  if (!Receive(connection, answer, sizeof answer, deadline, error)) return fail(error);
  // Delivered is set only once the full answer has been read.
  outcome.Delivered = true;
  outcome.Result = wire::LoadU32(answer);
  return outcome;
}

void TPosixTransport::Sleep(std::uint32_t ms) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  // Returns at the end of the time or as soon as the flag is set; wake bytes are drained so they
  // do not end later polls early.
  while (!Abandoned && std::chrono::steady_clock::now() < until) {
    if (WakePipe[0] < 0) {
      std::this_thread::sleep_until(until);
      return;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    pollfd entry{WakePipe[0], POLLIN, 0};
    const int ready = poll(&entry, 1, static_cast<int>(left.count()) + 1);
    // A poll error other than EINTR ends the sleep early.
    if (ready < 0 && errno != EINTR) return;
    char drain[64];
    while (ready > 0 && read(WakePipe[0], drain, sizeof drain) > 0) {
    }
  }
}

void TPosixTransport::Abandon() {
  // The flag is set before the byte is written, so a waiter woken by the byte always sees it.
  Abandoned = true;
  const char byte = 1;
  if (WakePipe[1] >= 0 && write(WakePipe[1], &byte, 1) < 0) {
    // The pipe is full: a wake-up is pending already.
  }
}

void TPosixTransport::Resume() {
  Abandoned = false;
  char drain[64];
  // Stale wake bytes are drained so that the next wait is not woken for nothing.
  while (WakePipe[0] >= 0 && read(WakePipe[0], drain, sizeof drain) > 0) {
  }
}

std::uint64_t TPosixTransport::NowMs() {
  return MonotonicMs();
}

}  // namespace corvandel
