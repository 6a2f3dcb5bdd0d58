#pragma once

#include <stdexcept>
#include <string>

namespace corvandel {

// A text that does not convert to the number a control stores ("'abc' ist kein gültiger
// Gleitkommawert").
class EConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace corvandel
