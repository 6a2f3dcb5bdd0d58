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

std::uint64_t MonotonicMs() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

// Waits until the socket is ready for `events` or the deadline passes; 1 ready, 0 time-out, -1 error.
int WaitFor(int fd, short events, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // Round up so that a partly elapsed millisecond is still waited for.
    const int waitMs = left.count() <= 0 ? 0 : static_cast<int>(left.count()) + 1;
    pollfd entry{fd, events, 0};
    const int ready = poll(&entry, 1, waitMs);
    if (ready > 0) return 1;
    if (ready == 0) {
      if (std::chrono::steady_clock::now() >= deadline) return 0;
      continue;
    }
    if (errno != EINTR) return -1;
  }
}

}  // namespace

TPosixTransport::TPosixTransport(std::string runtimeDir)
    : RuntimeDir(std::move(runtimeDir)), ExpectedServerUid(geteuid()) {}

TPosixTransport::~TPosixTransport() {
  for (auto& [handle, connection] : Connections)
    Drop(connection);
  for (auto& [handle, block] : Blocks) {
    if (block.View != nullptr) munmap(block.View, block.Size);
    if (block.Fd >= 0) close(block.Fd);
    shm_unlink(ShmName(block.Name).c_str());
  }
}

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
  if (fd < 0) return 0;
  const TTransportHandle handle = NextHandle++;
  Connections[handle] = TConnection{windowClass, fd};
  return handle;
}

void TPosixTransport::ReleaseWindow(TTransportHandle window) {
  auto found = Connections.find(window);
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
  if (name.empty() || name.size() > kMaxNameLength) return 0;
  for (int tries = 0; tries < 0x4000; ++tries) {
    const std::uint16_t atom = NextAtom;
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
  const int fd = shm_open(shmName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return errno == EEXIST ? TMappingStatus::AlreadyExists : TMappingStatus::Failed;
  if (ftruncate(fd, static_cast<off_t>(size)) != 0) {
    close(fd);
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
  if (block.View != nullptr) return block.View;
  void* view = mmap(nullptr, block.Size, PROT_READ | PROT_WRITE, MAP_SHARED, block.Fd, 0);
  if (view == MAP_FAILED) return nullptr;
  block.View = static_cast<std::uint8_t*>(view);
  return block.View;
}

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

TSendOutcome TPosixTransport::Send(TTransportHandle window, std::uint32_t message, std::uint16_t atom,
                                   std::uint32_t timeoutMs) {
  TSendOutcome outcome;
  auto found = Connections.find(window);
  auto name = Atoms.find(atom);
  if (found == Connections.end() || name == Atoms.end()) {
    outcome.LastError = found == Connections.end() ? EBADF : EINVAL;
    return outcome;
  }
  TConnection& connection = found->second;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);

  if (connection.Fd < 0) {
    int error = 0;
    connection.Fd = Connect(connection.WindowClass, error);
    if (connection.Fd < 0) {
      outcome.LastError = static_cast<std::uint32_t>(error);
      return outcome;
    }
  }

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
    const ssize_t n = send(connection.Fd, frame + sent, frameSize - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      const int ready = WaitFor(connection.Fd, POLLOUT, deadline);
      if (ready == 0) return fail(0);
      if (ready < 0) return fail(static_cast<std::uint32_t>(errno));
      continue;
    }
    return fail(static_cast<std::uint32_t>(n < 0 ? errno : EPIPE));
  }

  std::uint8_t answer[kAnswerSize];
  for (std::size_t received = 0; received < kAnswerSize;) {
    const ssize_t n = recv(connection.Fd, answer + received, kAnswerSize - received, 0);
    if (n > 0) {
      received += static_cast<std::size_t>(n);
      continue;
    }
    if (n == 0) return fail(ECONNRESET);  // the module went away
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      const int ready = WaitFor(connection.Fd, POLLIN, deadline);
      if (ready == 0) return fail(0);
      if (ready < 0) return fail(static_cast<std::uint32_t>(errno));
      continue;
    }
    return fail(static_cast<std::uint32_t>(errno));
  }
  outcome.Delivered = true;
  outcome.Result = wire::LoadU32(answer);
  return outcome;
}

void TPosixTransport::Sleep(std::uint32_t ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

std::uint64_t TPosixTransport::NowMs() {
  return MonotonicMs();
}

}  // namespace corvandel
