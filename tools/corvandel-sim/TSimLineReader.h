#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace corvandel {

// Cuts the bytes arriving on the simulator's standard input into lines (LF or CR LF). A line longer
// than the limit is reported once as too long and dropped up to its end, so that no input can make
// the buffer grow without bound.
class TSimLineReader {
 public:
  static constexpr std::size_t kMaxLineLength = 4096;

  using TLineHandler = std::function<void(std::string_view line)>;
  using TOverlongHandler = std::function<void()>;

  TSimLineReader(TLineHandler onLine, TOverlongHandler onOverlong)
      : OnLine(std::move(onLine)), OnOverlong(std::move(onOverlong)) {}

  void Feed(std::string_view bytes);
  // The input ended: a last line without a line feed still counts.
  void Finish();

 private:
  void Deliver();

  TLineHandler OnLine;
  TOverlongHandler OnOverlong;
  std::string Pending;
  bool Dropping = false;
};

}  // namespace corvandel
