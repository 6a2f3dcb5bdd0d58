#pragma once

// Reading and setting FlightGear properties over its HTTP server (fgfs --httpd=PORT) on this
// machine, for the integration check: blocking, with a timeout, POSIX sockets.

#include <cstdint>
#include <optional>
#include <string>

namespace corvandel::mpcheck {

class TFgHttp {
 public:
  explicit TFgHttp(std::uint16_t port) : Port(port) {}

  // The value of `path` ("/position/latitude-deg"), nullopt when FlightGear does not answer.
  std::optional<std::string> Text(const std::string& path);
  std::optional<double> Number(const std::string& path);
  bool Set(const std::string& path, const std::string& value);
  bool SetNumber(const std::string& path, double value);
  // Runs a FlightGear command without arguments ("exit").
  bool Run(const std::string& command);

 private:
  std::optional<std::string> Request(const std::string& request);
  std::uint16_t Port;
};

}  // namespace corvandel::mpcheck
