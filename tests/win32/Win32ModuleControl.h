#pragma once

// What the Windows tests and the test module program agree on: the control messages the test sends
// to the module's window and the byte pattern of its offset space.

#include <cstdint>

namespace corvandel::win32test {

// Control messages (WM_APP and up), sent to the module's window.
inline constexpr std::uint32_t kPressHotKey = 0x8001;   // wParam: key code; answers 1 when a slot held it
inline constexpr std::uint32_t kStall = 0x8002;         // wParam: milliseconds the window does not answer
inline constexpr std::uint32_t kSlotKey = 0x8003;       // wParam: slot index; answers the slot's key code
inline constexpr std::uint32_t kHandledCount = 0x8004;  // answers the blocks executed so far

// With --pattern every byte from kPatternStart on tells its own offset.
inline constexpr std::uint32_t kPatternStart = 0xD000;
inline std::uint8_t Pattern(std::uint32_t offset) {
  return static_cast<std::uint8_t>(offset * 7 + 3);
}

}  // namespace corvandel::win32test
