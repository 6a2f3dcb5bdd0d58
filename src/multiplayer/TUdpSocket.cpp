#include "multiplayer/TUdpSocket.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

#include <mutex>

namespace corvandel::multiplayer {

namespace {

constexpr std::uintptr_t kNone = ~std::uintptr_t{0};

#ifdef _WIN32
using TNative = SOCKET;
using TAddressLength = int;
int LastError() {
  return WSAGetLastError();
}
bool WouldBlock(int error) {
  return error == WSAEWOULDBLOCK;
}
std::string ErrorText(int error) {
  char text[256] = {};
  const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                      static_cast<DWORD>(error), 0, text, sizeof text, nullptr);
  std::string message(text, length);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.'))
    message.pop_back();
  return message.empty() ? "error " + std::to_string(error) : message;
}
bool StartSockets(std::string& error) {
  static std::once_flag once;
  static int status = 0;
  std::call_once(once, [] {
    WSADATA data;
    status = WSAStartup(MAKEWORD(2, 2), &data);
  });
  if (status != 0) error = "Winsock did not start (" + std::to_string(status) + ")";
  return status == 0;
}
#else
using TNative = int;
using TAddressLength = socklen_t;
int LastError() {
  return errno;
}
bool WouldBlock(int error) {
  return error == EAGAIN || error == EWOULDBLOCK;
}
std::string ErrorText(int error) {
  return std::strerror(error);
}
bool StartSockets(std::string&) {
  return true;
}
#endif

TNative Native(std::uintptr_t handle) {
  return static_cast<TNative>(handle);
}

sockaddr_in ToNative(const TUdpAddress& address) {
  sockaddr_in native{};
  native.sin_family = AF_INET;
  native.sin_addr.s_addr = htonl(address.Host);
  native.sin_port = htons(address.Port);
  return native;
}

}  // namespace

std::string TUdpAddress::Text() const {
  return std::to_string(Host >> 24) + "." + std::to_string((Host >> 16) & 0xff) + "." +
         std::to_string((Host >> 8) & 0xff) + "." + std::to_string(Host & 0xff) + ":" + std::to_string(Port);
}

bool ResolveUdpAddress(const std::string& host, std::uint16_t port, TUdpAddress& address, std::string& error) {
  if (!StartSockets(error)) return false;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* found = nullptr;
  const int status = getaddrinfo(host.empty() ? "0.0.0.0" : host.c_str(), nullptr, &hints, &found);
  if (status != 0 || found == nullptr) {
#ifdef _WIN32
    error = host + ": address not found (" + std::to_string(status) + ")";
#else
    error = host + ": " + gai_strerror(status);
#endif
    return false;
  }
  address.Host = ntohl(reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr);
  address.Port = port;
  freeaddrinfo(found);
  return true;
}

TUdpSocket::~TUdpSocket() {
  Close();
}

bool TUdpSocket::Open(const std::string& address, std::uint16_t port, std::string& error) {
  Close();
  TUdpAddress local;
  if (!ResolveUdpAddress(address, port, local, error)) return false;
#ifdef _WIN32
  const SOCKET made = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  if (made == INVALID_SOCKET) {
    error = "no socket: " + ErrorText(LastError());
    return false;
  }
  u_long on = 1;
  ioctlsocket(made, FIONBIO, &on);
#else
  const int made = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (made < 0) {
    error = "no socket: " + ErrorText(LastError());
    return false;
  }
#endif
  Handle = static_cast<std::uintptr_t>(made);
  // Room for bursts while the owner takes datagrams in batches (the system may grant less).
  const int receiveBytes = 1 << 20;
  setsockopt(Native(Handle), SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&receiveBytes), sizeof receiveBytes);
  const sockaddr_in native = ToNative(local);
  if (bind(Native(Handle), reinterpret_cast<const sockaddr*>(&native), sizeof native) != 0) {
    error = local.Text() + ": " + ErrorText(LastError());
    Close();
    return false;
  }
  return true;
}

void TUdpSocket::Close() {
  if (Handle == kNone) return;
#ifdef _WIN32
  closesocket(Native(Handle));
#else
  close(Native(Handle));
#endif
  Handle = kNone;
}

bool TUdpSocket::IsOpen() const {
  return Handle != kNone;
}

std::uint16_t TUdpSocket::LocalPort() const {
  sockaddr_in address{};
  TAddressLength length = sizeof address;
  if (!IsOpen() || getsockname(Native(Handle), reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
  return ntohs(address.sin_port);
}

bool TUdpSocket::SendTo(const TUdpAddress& to, const std::uint8_t* data, std::size_t size, std::string& error) {
  const sockaddr_in native = ToNative(to);
#ifdef _WIN32
  const int sent = sendto(Native(Handle), reinterpret_cast<const char*>(data), static_cast<int>(size), 0,
                          reinterpret_cast<const sockaddr*>(&native), sizeof native);
#else
  const ssize_t sent =
      sendto(Native(Handle), data, size, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&native), sizeof native);
#endif
  if (sent < 0 || static_cast<std::size_t>(sent) != size) {
    error = to.Text() + ": " + ErrorText(LastError());
    return false;
  }
  return true;
}

TUdpSocket::TReceived TUdpSocket::ReceiveFrom(std::uint8_t* buffer, std::size_t capacity, std::size_t& size,
                                               TUdpAddress& from, std::string& error) {
  for (;;) {
    sockaddr_in address{};
    TAddressLength length = sizeof address;
#ifdef _WIN32
    const int got = recvfrom(Native(Handle), reinterpret_cast<char*>(buffer), static_cast<int>(capacity), 0,
                             reinterpret_cast<sockaddr*>(&address), &length);
    if (got == SOCKET_ERROR && LastError() == WSAEMSGSIZE) {
      from = {ntohl(address.sin_addr.s_addr), ntohs(address.sin_port)};
      size = capacity + 1;  // longer than the buffer; Winsock does not tell by how much
      return TReceived::Datagram;
    }
#else
    // MSG_TRUNC: the whole length even of a datagram longer than the buffer.
    const ssize_t got = recvfrom(Native(Handle), buffer, capacity, MSG_TRUNC,
                                 reinterpret_cast<sockaddr*>(&address), &length);
#endif
    if (got < 0) {
      const int code = LastError();
      // A port unreachable reported for an earlier send, or a signal: read on.
#ifdef _WIN32
      if (code == WSAECONNRESET) continue;
#else
      if (code == EINTR || code == ECONNREFUSED) continue;
#endif
      if (WouldBlock(code)) return TReceived::Nothing;
      error = ErrorText(code);
      return TReceived::Failed;
    }
    from = {ntohl(address.sin_addr.s_addr), ntohs(address.sin_port)};
    size = static_cast<std::size_t>(got);
    return TReceived::Datagram;
  }
}

bool TUdpSocket::Wait(int timeoutMs, const TUdpSocket* other) const {
#ifdef _WIN32
  WSAPOLLFD entries[2] = {};
#else
  pollfd entries[2] = {};
#endif
  int count = 0;
  for (const TUdpSocket* socket : {this, other}) {
    if (socket == nullptr || !socket->IsOpen()) continue;
    entries[count].fd = Native(socket->Handle);
    entries[count].events = POLLIN;
    ++count;
  }
  if (count == 0) return false;
#ifdef _WIN32
  return WSAPoll(entries, static_cast<ULONG>(count), timeoutMs) > 0;
#else
  return poll(entries, static_cast<nfds_t>(count), timeoutMs) > 0;
#endif
}

TUdpWaker::TUdpWaker() {
  std::string ignored;
  if (Socket.Open("127.0.0.1", 0, ignored)) Self = {0x7f000001, Socket.LocalPort()};
}

void TUdpWaker::Wake() {
  if (!Socket.IsOpen()) return;
  const std::uint8_t byte = 1;
  std::string ignored;
  Socket.SendTo(Self, &byte, 1, ignored);
}

void TUdpWaker::Drain() {
  std::uint8_t buffer[16];
  std::size_t size = 0;
  TUdpAddress from;
  std::string ignored;
  while (Socket.IsOpen() &&
         Socket.ReceiveFrom(buffer, sizeof buffer, size, from, ignored) == TUdpSocket::TReceived::Datagram) {
  }
}

}  // namespace corvandel::multiplayer
