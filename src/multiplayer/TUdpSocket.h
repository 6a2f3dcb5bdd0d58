#pragma once

// The datagram socket the multiplayer station needs, over Winsock on Windows and BSD sockets
// elsewhere: IPv4, non-blocking, waited on with Wait. The only platform code of the multiplayer
// library lives behind this.

#include <cstddef>
#include <cstdint>
#include <string>

namespace corvandel::multiplayer {

// An IPv4 address and port.
struct TUdpAddress {
  std::uint32_t Host = 0;  // host byte order
  std::uint16_t Port = 0;

  bool operator==(const TUdpAddress&) const = default;
  bool operator<(const TUdpAddress& other) const {
    return Host != other.Host ? Host < other.Host : Port < other.Port;
  }
  std::string Text() const;  // "127.0.0.1:5000"
};

// `host` (a name or a dotted address) and `port` as an address; false with a reason. A name is
// looked up in the system's resolver, which may take a while: never on the user interface's thread.
bool ResolveUdpAddress(const std::string& host, std::uint16_t port, TUdpAddress& address, std::string& error);

class TUdpSocket {
 public:
  TUdpSocket() = default;
  ~TUdpSocket();
  TUdpSocket(const TUdpSocket&) = delete;
  TUdpSocket& operator=(const TUdpSocket&) = delete;

  // Binds to `address` ("" or "0.0.0.0": every interface) and `port` (0: a free one).
  bool Open(const std::string& address, std::uint16_t port, std::string& error);
  void Close();
  bool IsOpen() const;
  std::uint16_t LocalPort() const;

  // Sends one datagram; false with a reason when the system refused it (a full buffer included).
  bool SendTo(const TUdpAddress& to, const std::uint8_t* data, std::size_t size, std::string& error);
  enum class TReceived { Datagram, Nothing, Failed };
  // Takes the next waiting datagram: its whole size goes to `size` (only `capacity` bytes of a
  // longer one are kept), its sender to `from`. Nothing when none waits; Failed with a reason.
  TReceived ReceiveFrom(std::uint8_t* buffer, std::size_t capacity, std::size_t& size, TUdpAddress& from,
                        std::string& error);

  // Waits up to `timeoutMs` until this socket or `other` (may be null) has a datagram; true when
  // one has.
  bool Wait(int timeoutMs, const TUdpSocket* other = nullptr) const;

 private:
  std::uintptr_t Handle = ~std::uintptr_t{0};
};

// Wakes a Wait from another thread: a socket on 127.0.0.1 that sends itself a byte.
class TUdpWaker {
 public:
  TUdpWaker();
  bool IsValid() const { return Socket.IsOpen(); }
  const TUdpSocket& WaitSocket() const { return Socket; }
  void Wake();
  void Drain();

 private:
  TUdpSocket Socket;
  TUdpAddress Self;
};

}  // namespace corvandel::multiplayer
