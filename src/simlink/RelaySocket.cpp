/*
 * Wraps Winsock and BSD sockets behind one small API of plain integer handles, so the relay's
 * server and the TCP transport share the same code on both platforms. Every socket made here goes
 * through NewSocket or Accept, which make it non-blocking (and, on POSIX, close-on-exec). Listen
 * and BeginConnect resolve a name with Resolve and take the first address that works. Callers then
 * drive I/O with SendSome and ReceiveSome and wait with Poll. TWakeSocket is a loopback datagram
 * socket that another thread can make readable, so it can end a Poll early.
 */
#include "simlink/RelaySocket.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
// After winsock2.h, which must come first.
#include "simlink/Win32Api.h"
#else
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

#include <mutex>

namespace corvandel::relay {

namespace {

#ifdef _WIN32
using TAddressLength = int;
// On Windows TSocket is an integer wide enough for a SOCKET, so the cast back is lossless.
SOCKET Native(TSocket socket) {
  return static_cast<SOCKET>(socket);
}
#else
using TAddressLength = socklen_t;
int Native(TSocket socket) {
  return socket;
}
#endif

// On POSIX this also sets close-on-exec; F_SETFD replaces the descriptor flags with FD_CLOEXEC
// alone. Any step that fails gives false, and callers then close the socket.
bool MakeNonBlocking(TSocket socket) {
#ifdef _WIN32
  u_long on = 1;
  return ioctlsocket(Native(socket), FIONBIO, &on) == 0;
#else
  const int flags = fcntl(socket, F_GETFL, 0);
  return flags >= 0 && fcntl(socket, F_SETFL, flags | O_NONBLOCK) == 0 && fcntl(socket, F_SETFD, FD_CLOEXEC) == 0;
#endif
}

// Frames go out as soon as they are written: a request waits for its answer.
void NoDelay(TSocket socket) {
  int on = 1;
  setsockopt(Native(socket), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
}

std::string AddressText(const sockaddr* address) {
  char host[INET6_ADDRSTRLEN] = "?";
  std::uint16_t port = 0;
  if (address->sa_family == AF_INET) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
    inet_ntop(AF_INET, &v4->sin_addr, host, sizeof host);
    port = ntohs(v4->sin_port);
    return std::string(host) + ":" + std::to_string(port);
  }
  if (address->sa_family == AF_INET6) {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
    inet_ntop(AF_INET6, &v6->sin6_addr, host, sizeof host);
    port = ntohs(v6->sin6_port);
    return "[" + std::string(host) + "]:" + std::to_string(port);
  }
  return host;
}

// Resolves numerically or by name; false with a reason.
bool Resolve(const std::string& host, std::uint16_t port, bool passive, addrinfo*& found, std::string& error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  if (passive) hints.ai_flags = AI_PASSIVE;
  const std::string service = std::to_string(port);
  // On success `found` is a list the caller must hand to freeaddrinfo. Listen and BeginConnect do
  // this after their loops.
  const int status = getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
  if (status != 0 || found == nullptr) {
#ifdef _WIN32
    error = host + ": address not found (" + std::to_string(status) + ")";
#else
    error = host + ": " + gai_strerror(status);
#endif
    return false;
  }
  return true;
}

// A socket that cannot be made non-blocking is closed here, so a caller gets either a fully set-up
// handle or kNoSocket, never a half-configured one.
TSocket NewSocket(int family, int type) {
#ifdef _WIN32
  const SOCKET made = socket(family, type, 0);
  if (made == INVALID_SOCKET) return kNoSocket;
  const TSocket handle = static_cast<TSocket>(made);
#else
  const int handle = socket(family, type | SOCK_CLOEXEC, 0);
  if (handle < 0) return kNoSocket;
#endif
  if (!MakeNonBlocking(handle)) {
    CloseSocket(handle);
    return kNoSocket;
  }
  return handle;
}

}  // namespace

bool StartSockets(std::string& error) {
#ifdef _WIN32
  static std::once_flag once;
  static int status = 0;
  // The static status keeps the first WSAStartup result, so every later call in the process
  // reports that same outcome without starting Winsock again.
  std::call_once(once, [] {
    WSADATA data;
    status = WSAStartup(MAKEWORD(2, 2), &data);
  });
  if (status != 0) {
    error = "Winsock did not start (" + std::to_string(status) + ")";
    return false;
  }
#else
  (void)error;
#endif
  return true;
}

void CloseSocket(TSocket socket) {
  // Passing kNoSocket is a no-op, so callers can close a handle whether or not it was ever opened.
  if (socket == kNoSocket) return;
#ifdef _WIN32
  closesocket(Native(socket));
#else
  close(socket);
#endif
}

int LastSocketError() {
#ifdef _WIN32
  return WSAGetLastError();
#else
  return errno;
#endif
}

// On POSIX an interrupted call (EINTR) also counts as "try again later", just like a full or empty
// buffer.
bool WouldBlock(int error) {
#ifdef _WIN32
  return error == WSAEWOULDBLOCK;
#else
  return error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
#endif
}

// Winsock reports a pending non-blocking connect as WSAEWOULDBLOCK, so that code counts as in
// progress here.
bool InProgress(int error) {
#ifdef _WIN32
  return error == WSAEWOULDBLOCK || error == WSAEINPROGRESS;
#else
  return error == EINPROGRESS || error == EINTR;
#endif
}

int ConnectionResetError() {
#ifdef _WIN32
  return WSAECONNRESET;
#else
  return ECONNRESET;
#endif
}

std::string SocketErrorText(int error) {
#ifdef _WIN32
  char text[256] = {};
  const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                      static_cast<DWORD>(error), 0, text, sizeof text, nullptr);
  std::string message(text, length);
  // Trailing line breaks and the final period are trimmed so the text can sit inside a longer
  // message. A message that ends up empty becomes "error N".
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.'))
    message.pop_back();
  return message.empty() ? "error " + std::to_string(error) : message;
#else
  return std::strerror(error);
#endif
}

// A name such as "localhost" can resolve to several addresses. Each candidate is tried in order
// until one binds and listens. `error` is rewritten for each candidate that fails, so a kNoSocket
// result carries the last reason.
TSocket Listen(const std::string& address, std::uint16_t port, int backlog, std::string& error) {
  addrinfo* found = nullptr;
  if (!Resolve(address, port, true, found, error)) return kNoSocket;
  TSocket listener = kNoSocket;
  for (addrinfo* candidate = found; candidate != nullptr && listener == kNoSocket; candidate = candidate->ai_next) {
    TSocket made = NewSocket(candidate->ai_family, SOCK_STREAM);
    if (made == kNoSocket) continue;
#ifdef _WIN32
    // Nobody else may bind the same port while we listen.
    int exclusive = 1;
    setsockopt(Native(made), SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive),
               sizeof exclusive);
#else
    int reuse = 1;
    // SO_REUSEADDR lets a restarted listener bind the port again while connections from the
    // previous run still sit in TIME_WAIT.
    setsockopt(made, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
#endif
    if (bind(Native(made), candidate->ai_addr, static_cast<TAddressLength>(candidate->ai_addrlen)) != 0 ||
        listen(Native(made), backlog) != 0) {
      error = address + ":" + std::to_string(port) + ": " + SocketErrorText(LastSocketError());
      CloseSocket(made);
      continue;
    }
    listener = made;
  }
  freeaddrinfo(found);
  return listener;
}

// TWakeSocket uses this to learn the port the system picked after binding to port 0.
std::uint16_t LocalPort(TSocket socket) {
  sockaddr_storage address{};
  TAddressLength length = sizeof address;
  if (getsockname(Native(socket), reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
  if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in*>(&address)->sin_port);
  if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6*>(&address)->sin6_port);
  return 0;
}

// The listener is non-blocking, so this returns kNoSocket at once when nothing waits. The accepted
// socket is set non-blocking explicitly rather than relying on it inheriting the listener's mode.
TSocket Accept(TSocket listener, std::string& peer) {
  sockaddr_storage address{};
  TAddressLength length = sizeof address;
#ifdef _WIN32
  const SOCKET accepted = accept(Native(listener), reinterpret_cast<sockaddr*>(&address), &length);
  if (accepted == INVALID_SOCKET) return kNoSocket;
  const TSocket handle = static_cast<TSocket>(accepted);
#else
  const int handle = accept4(listener, reinterpret_cast<sockaddr*>(&address), &length, SOCK_CLOEXEC);
  if (handle < 0) return kNoSocket;
#endif
  if (!MakeNonBlocking(handle)) {
    CloseSocket(handle);
    return kNoSocket;
  }
  NoDelay(handle);
  peer = AddressText(reinterpret_cast<const sockaddr*>(&address));
  return handle;
}

TSocket BeginConnect(const std::string& host, std::uint16_t port, std::string& error) {
  addrinfo* found = nullptr;
  if (!Resolve(host, port, false, found, error)) return kNoSocket;
  TSocket connecting = kNoSocket;
  // The first candidate whose connect starts is kept. If that connection later fails,
  // ConnectResult reports it and no other address is tried here.
  for (addrinfo* candidate = found; candidate != nullptr && connecting == kNoSocket; candidate = candidate->ai_next) {
    TSocket made = NewSocket(candidate->ai_family, SOCK_STREAM);
    if (made == kNoSocket) continue;
    NoDelay(made);
    // A non-blocking connect normally returns at once with an in-progress error. That counts as
    // started, and only other errors move on to the next candidate.
    if (connect(Native(made), candidate->ai_addr, static_cast<TAddressLength>(candidate->ai_addrlen)) != 0 &&
        !InProgress(LastSocketError())) {
      error = host + ":" + std::to_string(port) + ": " + SocketErrorText(LastSocketError());
      CloseSocket(made);
      continue;
    }
    connecting = made;
  }
  freeaddrinfo(found);
  return connecting;
}

// SO_ERROR holds the outcome of the pending connect, so it is read after Poll reports the socket
// writable. If getsockopt itself fails, its error is returned instead.
int ConnectResult(TSocket socket) {
  int result = 0;
  TAddressLength length = sizeof result;
  if (getsockopt(Native(socket), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&result), &length) != 0)
    return LastSocketError();
  return result;
}

long SendSome(TSocket socket, const std::uint8_t* data, std::size_t size, int& error) {
#ifdef _WIN32
  // Winsock's send takes an int length, so one call sends at most 0x40000000 bytes. Callers loop
  // on the returned count anyway.
  const int sent = send(Native(socket), reinterpret_cast<const char*>(data),
                        static_cast<int>(size > 0x40000000 ? 0x40000000 : size), 0);
  if (sent == SOCKET_ERROR) {
    error = LastSocketError();
    return -1;
  }
  return sent;
#else
  // MSG_NOSIGNAL makes sending to a closed peer fail with EPIPE instead of raising SIGPIPE in the
  // process.
  const ssize_t sent = send(socket, data, size, MSG_NOSIGNAL);
  if (sent < 0) {
    error = errno;
    return -1;
  }
  return static_cast<long>(sent);
#endif
}

long ReceiveSome(TSocket socket, std::uint8_t* data, std::size_t size, int& error) {
#ifdef _WIN32
  const int got = recv(Native(socket), reinterpret_cast<char*>(data),
                       static_cast<int>(size > 0x40000000 ? 0x40000000 : size), 0);
  if (got == SOCKET_ERROR) {
    error = LastSocketError();
    return -1;
  }
  return got;
#else
  // A return of 0 means the peer closed the connection; it is not an error.
  const ssize_t got = recv(socket, data, size, 0);
  if (got < 0) {
    error = errno;
    return -1;
  }
  return static_cast<long>(got);
#endif
}

// `entries` and the native array share indices, so results are written back by position. Hang-up,
// error and invalid-handle events count as readable, so the caller's next receive sees 0 or an
// error and can drop the connection.
int Poll(std::vector<TPollEntry>& entries, int timeoutMs) {
#ifdef _WIN32
  std::vector<WSAPOLLFD> native(entries.size());
#else
  std::vector<pollfd> native(entries.size());
#endif
  for (std::size_t i = 0; i < entries.size(); ++i) {
    native[i].fd = Native(entries[i].Socket);
    native[i].events = static_cast<short>((entries[i].WantRead ? POLLIN : 0) | (entries[i].WantWrite ? POLLOUT : 0));
    native[i].revents = 0;
  }
#ifdef _WIN32
  const int ready = WSAPoll(native.data(), static_cast<ULONG>(native.size()), timeoutMs);
#else
  const int ready = poll(native.data(), native.size(), timeoutMs);
  // An interrupted poll returns 0 as if it timed out. All ready flags then come out false because
  // revents was zeroed.
  if (ready < 0 && errno == EINTR) return 0;
#endif
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const short got = native[i].revents;
    entries[i].Readable = (got & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0;
    entries[i].Writable = (got & (POLLOUT | POLLHUP | POLLERR)) != 0;
  }
  return ready;
}

TWakeSocket::TWakeSocket() {
  std::string ignored;
  if (!StartSockets(ignored)) return;
  Socket = NewSocket(AF_INET, SOCK_DGRAM);
  if (Socket == kNoSocket) return;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  if (bind(Native(Socket), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      (Port = LocalPort(Socket)) == 0) {
    CloseSocket(Socket);
    Socket = kNoSocket;
  }
}

TWakeSocket::~TWakeSocket() {
  CloseSocket(Socket);
}

// One byte sent to the socket's own port makes it readable in Poll. sendto's result is ignored: if
// the buffer is full, earlier bytes are still pending, so the socket stays readable.
void TWakeSocket::Wake() {
  if (Socket == kNoSocket) return;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(Port);
  const char byte = 1;
  sendto(Native(Socket), &byte, 1, 0, reinterpret_cast<const sockaddr*>(&address), sizeof address);
}

// The socket is non-blocking, so the loop ends when no datagram is left. Draining every pending
// wake byte stops Poll from reporting it readable again for an old wake.
void TWakeSocket::Drain() {
  char buffer[64];
  while (recv(Native(Socket), buffer, sizeof buffer, 0) > 0) {
  }
}

std::uint32_t ProcessId() {
#ifdef _WIN32
  return GetCurrentProcessId();
#else
  return static_cast<std::uint32_t>(getpid());
#endif
}

}  // namespace corvandel::relay
