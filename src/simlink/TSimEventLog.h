#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace corvandel {

// A simulator's event log (the stand-in simulator's, a bridge's): one line per event,
// "HH:MM:SS event field=value ...", the time being the simulator's clock. Each line goes to the sink
// whole (a program's sink writes it to standard output and flushes).
class TSimEventLog {
 public:
  using TSink = std::function<void(const std::string& line)>;

  explicit TSimEventLog(TSink sink) : Sink(std::move(sink)) {}

  // The clock the lines are stamped with, seconds of the day.
  void SetClock(int secondsOfDay) { Clock = secondsOfDay; }
  void Event(std::string_view name, std::string_view fields = {});

  // A text from outside (a message, an identification) made safe for one log line: printable ASCII
  // stays, a backslash is doubled, everything else becomes \xNN.
  static std::string Escape(std::string_view text);
  // "HH:MM:SS" of seconds of the day.
  static std::string ClockText(int secondsOfDay);

 private:
  TSink Sink;
  int Clock = 0;
};

}  // namespace corvandel
