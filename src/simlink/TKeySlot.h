#pragma once

#include <array>
#include <cstdint>

namespace corvandel {

// One hot-key slot the client occupies in the module.
struct TKeySlot {
  std::int32_t RegisteredKey = 0;  // the key the caller registered; finds the slot again
  std::int32_t SlotIndex = 0;      // the slot lives at fsoffset::HotKeySlot(SlotIndex)
  // Key code, shift state, flags, pressed marker, as last written or read.
  std::array<std::uint8_t, 4> SlotValue{};
};

}  // namespace corvandel
