/*
 * Collects the link settings: relay or local mode, the relay host and port, and a key file. A
 * settings file is read first; then command-line arguments are applied in order, each overriding
 * what came before. Both sources go through ApplyLink for the link value and stop at the first
 * error, with a message that says where the error is.
 */
#include "simlink/LinkSettings.h"

#include <fstream>
#include <sstream>

#include "simlink/RelayKeyFile.h"

namespace corvandel {

namespace {

// Carriage returns are stripped as well, so files with CRLF line endings parse cleanly.
std::string_view Trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!text.empty() && blank(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && blank(text.back()))
    text.remove_suffix(1);
  return text;
}

// "local" only switches the relay off and leaves Host and Port as they were. Any other value must
// parse as host and port with a non-zero port. Settings change only on success.
bool ApplyLink(const std::string& value, TLinkSettings& settings, std::string& error) {
  if (value == "local") {
    settings.Relay = false;
    return true;
  }
  std::string host;
  std::uint16_t port = 0;
  if (!relay::ParseHostPort(value, host, port, error)) return false;
  if (port == 0) {
    error = "\"" + value + "\": the relay's port cannot be 0";
    return false;
  }
  settings.Relay = true;
  settings.Host = host;
  settings.Port = port;
  return true;
}

}  // namespace

// Places "corvandel.conf" in the directory of the default key file. This is empty when that path
// contains no slash or backslash.
std::string DefaultLinkSettingsFile() {
  const std::string key = relay::DefaultKeyFile();
  const std::size_t slash = key.find_last_of("/\\");
  if (slash == std::string::npos) return {};
  return key.substr(0, slash + 1) + "corvandel.conf";
}

// A "#" starts a comment anywhere on a line. Each error is prefixed with "file:line: ", and a
// later line overrides an earlier one with the same name.
bool ParseLinkSettings(std::string_view text, const std::string& fileName, TLinkSettings& settings,
                       std::string& error) {
  int lineNumber = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // The last line needs no closing newline; then the rest of the text is dropped.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++lineNumber;
    const std::string where = fileName + ":" + std::to_string(lineNumber) + ": ";
    const std::size_t hash = line.find('#');
    if (hash != std::string_view::npos) line = line.substr(0, hash);
    line = Trim(line);
    if (line.empty()) continue;
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
      error = where + "expected \"name = value\"";
      return false;
    }
    const std::string name(Trim(line.substr(0, equals)));
    const std::string value(Trim(line.substr(equals + 1)));
    if (name == "link") {
      if (!ApplyLink(value, settings, error)) {
        error = where + error;
        return false;
      }
    } else if (name == "key-file") {
      if (value.empty()) {
        error = where + "key-file needs a file name";
        return false;
      }
      settings.KeyFile = value;
    } else {
      error = where + "unknown setting \"" + name + "\" (known: link, key-file)";
      return false;
    }
  }
  return true;
}

// A file that is missing or cannot be opened is skipped without an error. argv[0] is skipped. Both
// "--link=VALUE" and "--link VALUE" are accepted.
bool ReadLinkSettings(const std::string& fileName, int argc, const char* const* argv, TLinkSettings& settings,
                      std::string& error) {
  if (!fileName.empty()) {
    std::ifstream file(fileName, std::ios::binary);
    if (file) {
      std::ostringstream text;
      text << file.rdbuf();
      if (!ParseLinkSettings(text.str(), fileName, settings, error)) return false;
    }
  }
  for (int i = 1; i < argc; ++i) {
    std::string name = argv[i];
    std::string value;
    const std::size_t equals = name.find('=');
    // Any argument starting with "--" is split at its first "=". An argument of another form that
    // is not one of the two known names reaches the unknown-argument error below.
    if (name.rfind("--", 0) == 0 && equals != std::string::npos) {
      value = name.substr(equals + 1);
      name.resize(equals);
    } else if (name == "--link" || name == "--key-file") {
      if (i + 1 >= argc) {
        error = name + " needs a value";
        return false;
      }
      value = argv[++i];
    }
    if (name == "--link") {
      if (!ApplyLink(value, settings, error)) {
        error = "--link " + error;
        return false;
      }
    } else if (name == "--key-file") {
      if (value.empty()) {
        error = "--key-file needs a file name";
        return false;
      }
      settings.KeyFile = value;
    } else {
      error = "unknown argument " + name + " (known: --link HOST:PORT, --link local, --key-file PATH)";
      return false;
    }
  }
  return true;
}

}  // namespace corvandel
