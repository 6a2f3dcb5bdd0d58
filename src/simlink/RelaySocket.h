#pragma once

// The few socket operations the relay's server and the TCP transport need, over Winsock on Windows
// and BSD sockets elsewhere. Every socket is non-blocking; waiting is done with Poll.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace corvandel::relay {

#ifdef _WIN32
using TSocket = std::uintptr_t;
#else
using TSocket = int;
#endif
inline constexpr TSocket kNoSocket = static_cast<TSocket>(-1);

// Starts the platform's socket library once per process (Winsock); false when it cannot.
bool StartSockets(std::string& error);

void CloseSocket(TSocket socket);

// The last socket error of this thread, and what it means.
int LastSocketError();
bool WouldBlock(int error);
bool InProgress(int error);
std::string SocketErrorText(int error);
// The system error a lost connection reports (for the client's code 12).
int ConnectionResetError();

// A listening socket on `address`:`port` (port 0 picks a free one); kNoSocket with a reason.
TSocket Listen(const std::string& address, std::uint16_t port, int backlog, std::string& error);
// The port a socket is bound to, 0 when unknown.
std::uint16_t LocalPort(TSocket socket);
// The next waiting connection (non-blocking, no delay), kNoSocket when none waits; `peer` names it.
TSocket Accept(TSocket listener, std::string& peer);
// Begins connecting to `host`:`port`; the socket may still be connecting (wait for writable, then
// ask ConnectResult). kNoSocket with a reason when it cannot begin.
TSocket BeginConnect(const std::string& host, std::uint16_t port, std::string& error);
// 0 when the connection that BeginConnect started is established, else its error.
int ConnectResult(TSocket socket);

// Sends or receives what the socket takes or has now: the number of bytes, 0 for a closed
// connection (receiving only), -1 with the error in `error` (check WouldBlock).
long SendSome(TSocket socket, const std::uint8_t* data, std::size_t size, int& error);
long ReceiveSome(TSocket socket, std::uint8_t* data, std::size_t size, int& error);

// A socket to be waited on and what it became ready for.
struct TPollEntry {
  TSocket Socket = kNoSocket;
  bool WantRead = false;
  bool WantWrite = false;
  bool Readable = false;  // also set for a closed or failed connection
  bool Writable = false;
};
// Waits up to `timeoutMs` (-1: without end) until an entry is ready; the number ready, -1 on error.
int Poll(std::vector<TPollEntry>& entries, int timeoutMs);

// A datagram socket on 127.0.0.1 that wakes a Poll from another thread or a signal handler.
class TWakeSocket {
 public:
  TWakeSocket();
  ~TWakeSocket();
  TWakeSocket(const TWakeSocket&) = delete;
  TWakeSocket& operator=(const TWakeSocket&) = delete;
  bool IsValid() const { return Socket != kNoSocket; }
  TSocket Handle() const { return Socket; }
  void Wake();
  void Drain();

 private:
  TSocket Socket = kNoSocket;
  std::uint16_t Port = 0;
};

// The process id (for mapping names of a relay's own exchanges).
std::uint32_t ProcessId();

}  // namespace corvandel::relay
