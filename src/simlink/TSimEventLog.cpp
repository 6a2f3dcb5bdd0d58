/*
 * Builds event lines as the clock, the event name and its fields, hands each whole line to the
 * sink, and escapes outside text for them.
 */
#include "simlink/TSimEventLog.h"

#include <cstdio>

namespace corvandel {

void TSimEventLog::Event(std::string_view name, std::string_view fields) {
  std::string line = ClockText(Clock);
  line += ' ';
  line += name;
  if (!fields.empty()) {
    line += ' ';
    line += fields;
  }
  if (Sink) Sink(line);
}

std::string TSimEventLog::Escape(std::string_view text) {
  std::string safe;
  safe.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\') {
      safe += "\\\\";
    } else if (byte >= 0x20 && byte < 0x7F) {
      safe += c;
    } else {
      char hex[5];
      // Example: a tab becomes \x09.
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      safe += hex;
    }
  }
  return safe;
}

std::string TSimEventLog::ClockText(int secondsOfDay) {
  // Wraps any value into one day, negatives too: -1 gives 86399, shown as 23:59:59.
  const int seconds = ((secondsOfDay % 86400) + 86400) % 86400;
  char text[12];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
  return text;
}

}  // namespace corvandel
