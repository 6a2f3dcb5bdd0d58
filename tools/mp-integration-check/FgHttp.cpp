#include "FgHttp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace corvandel::mpcheck {

namespace {

constexpr int kTimeoutMs = 10000;

// The "value" member of one of FlightGear's JSON property nodes, as text.
std::optional<std::string> ValueOf(const std::string& body) {
  const auto key = body.find("\"value\":");
  if (key == std::string::npos) return std::nullopt;
  std::size_t at = key + 8;
  while (at < body.size() && body[at] == ' ')
    ++at;
  if (at >= body.size()) return std::nullopt;
  std::string value;
  if (body[at] != '"') {
    while (at < body.size() && body[at] != ',' && body[at] != '}')
      value += body[at++];
    return value;
  }
  for (++at; at < body.size() && body[at] != '"'; ++at) {
    if (body[at] != '\\' || at + 1 >= body.size()) {
      value += body[at];
      continue;
    }
    const char escaped = body[++at];
    value += escaped == 'n' ? '\n' : escaped == 't' ? '\t' : escaped == 'u' ? '?' : escaped;
    if (escaped == 'u') at += 4;
  }
  return value;
}

std::string Quoted(const std::string& text) {
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

}  // namespace

std::optional<std::string> TFgHttp::Request(const std::string& request) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::nullopt;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(Port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  timeval timeout{kTimeoutMs / 1000, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  std::string reply;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
      send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
    char buffer[16384];
    for (ssize_t got; (got = recv(fd, buffer, sizeof buffer, 0)) > 0;)
      reply.append(buffer, static_cast<std::size_t>(got));
  }
  close(fd);
  const auto body = reply.find("\r\n\r\n");
  if (reply.compare(0, 12, "HTTP/1.1 200") != 0 && reply.compare(0, 12, "HTTP/1.0 200") != 0) return std::nullopt;
  return body == std::string::npos ? std::string() : reply.substr(body + 4);
}

std::optional<std::string> TFgHttp::Text(const std::string& path) {
  const auto body = Request("GET /json" + path + " HTTP/1.0\r\nHost: localhost\r\n\r\n");
  if (!body) return std::nullopt;
  return ValueOf(*body);
}

std::optional<double> TFgHttp::Number(const std::string& path) {
  const auto text = Text(path);
  if (!text || text->empty()) return std::nullopt;
  char* end = nullptr;
  const double value = std::strtod(text->c_str(), &end);
  if (end == text->c_str()) return std::nullopt;
  return value;
}

bool TFgHttp::Set(const std::string& path, const std::string& value) {
  const std::string body = "{\"value\":" + Quoted(value) + "}";
  return Request("POST /json" + path + " HTTP/1.0\r\nHost: localhost\r\nContent-Type: application/json\r\n"
                 "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body)
      .has_value();
}

bool TFgHttp::SetNumber(const std::string& path, double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.10g", value);
  const std::string body = std::string("{\"value\":") + text + "}";
  return Request("POST /json" + path + " HTTP/1.0\r\nHost: localhost\r\nContent-Type: application/json\r\n"
                 "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body)
      .has_value();
}

bool TFgHttp::Run(const std::string& command) {
  const std::string body = "{\"name\":\"\",\"children\":[]}";
  // FlightGear answers some commands with a failure although they ran: the caller checks.
  Request("POST /run.cgi?value=" + command + " HTTP/1.0\r\nHost: localhost\r\nContent-Type: application/json\r\n"
          "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
  return true;
}

}  // namespace corvandel::mpcheck
