#pragma once

#include <cstddef>
#include <streambuf>
#include <string>
#include <utility>

namespace corvandel {

// A stream buffer that hands out its bytes one at a time, so that a reader cannot find them all in
// the stream's buffer and has to read them.
class TTrickleBuf : public std::streambuf {
 public:
  explicit TTrickleBuf(std::string text) : Text(std::move(text)) {}

 protected:
  int_type underflow() override {
    if (gptr() == egptr()) {
      if (Next == Text.size()) return traits_type::eof();
      char* at = Text.data() + Next++;
      setg(at, at, at + 1);
    }
    return traits_type::to_int_type(*gptr());
  }

 private:
  std::string Text;
  std::size_t Next = 0;
};

}  // namespace corvandel
