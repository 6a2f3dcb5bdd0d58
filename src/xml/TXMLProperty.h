#pragma once

#include <cstdint>
#include <string>

namespace corvandel {

// How a property is written: prProp as an attribute inside the start tag, prAttr as a single child
// element holding the value as its text.
enum TXMLPropertyType : std::uint8_t { prProp = 0, prAttr = 1 };

// One name/value pair of an element; the value is stored unquoted.
struct TXMLProperty {
  std::string Name;
  std::string Value;
  TXMLPropertyType PropType = prProp;
};

}  // namespace corvandel
