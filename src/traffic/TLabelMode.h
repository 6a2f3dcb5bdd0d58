#pragma once

#include <cstdint>

namespace corvandel {

// What the first line of every aircraft label shows. The console's four label buttons ("ATC",
// "Route", "ID", "RWY") each set one mode; the traffic drawing reads it. The numbers are the
// controller's label-mode values.
enum class TLabelMode : std::int32_t {
  ATC = 0,    // the ATC identification
  Route = 1,  // departure "-" destination
  ID = 2,     // the aircraft's number (the one the delete command takes)
  RWY = 3,    // "RWY " + runway number and designator letter; the route while no runway is assigned
};

}  // namespace corvandel
