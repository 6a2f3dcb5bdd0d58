/*
 * Splits incoming bytes at line feeds and hands each line to OnLine, minus any trailing carriage
 * return; an overlong line is discarded up to its line feed after a single OnOverlong call.
 */
#include "corvandel-sim/TSimLineReader.h"

namespace corvandel {

void TSimLineReader::Feed(std::string_view bytes) {
  for (const char c : bytes) {
    if (c == '\n') {
      if (!Dropping) Deliver();
      Pending.clear();
      Dropping = false;
    } else if (!Dropping) {
      // A line of exactly kMaxLineLength bytes is still delivered; the next byte before a line
      // feed starts dropping.
      if (Pending.size() == kMaxLineLength) {
        Dropping = true;
        Pending.clear();
        if (OnOverlong) OnOverlong();
      } else {
        Pending += c;
      }
    }
  }
}

void TSimLineReader::Finish() {
  if (!Dropping && !Pending.empty()) Deliver();
  Pending.clear();
  Dropping = false;
}

void TSimLineReader::Deliver() {
  std::string_view line = Pending;
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (OnLine) OnLine(line);
}

}  // namespace corvandel
