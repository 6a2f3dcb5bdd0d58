// A Windows module for the tests: a window of the module's class that serves a module emulator
// through the real window message and mapping. Prints "ready <window>" once the window exists and
// runs until the window is closed.
//   win32_module_emulator [--class UIPCMAIN|FS98MAIN] [--module-version N] [--pattern] [--refuse]
//                         [--space FILE]
// --pattern fills every byte from 0xD000 on with (offset * 7 + 3) & 0xFF; --refuse answers every
// block with 0; --space loads the 64 KiB offset space from a file (a simulator's state saved
// before). The control messages of Win32ModuleControl.h press hot keys, stall the window and report
// slots.

#include "simlink/Win32Api.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Win32ModuleControl.h"
#include "simlink/FSOffsets.h"
#include "simlink/TModuleEmulator.h"
#include "simlink/TWin32ModuleWindow.h"

int main(int argc, char** argv) {
  using namespace corvandel;
  TModuleEmulator emulator;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    if (arg == "--pattern") {
      for (std::uint32_t offset = win32test::kPatternStart; offset < TModuleEmulator::kSpaceSize; ++offset)
        emulator.Set<std::uint8_t>(offset, win32test::Pattern(offset));
    } else if (arg == "--space" && value != nullptr) {
      std::FILE* file = std::fopen(value, "rb");
      const std::size_t got =
          file != nullptr ? std::fread(emulator.Space(), 1, TModuleEmulator::kSpaceSize, file) : 0;
      if (file != nullptr) std::fclose(file);
      if (got != TModuleEmulator::kSpaceSize) {
        std::fprintf(stderr, "win32_module_emulator: %s does not hold a 64 KiB offset space\n", value);
        return 2;
      }
      ++i;
    } else if (arg == "--refuse") {
      emulator.FailSends(TSendFailure::NotSuccess);
    } else if (arg == "--class" && value != nullptr) {
      emulator.SetWindowClass(value);
      ++i;
    } else if (arg == "--module-version" && value != nullptr) {
      emulator.SetModuleVersion(static_cast<std::uint32_t>(std::strtoul(value, nullptr, 0)));
      ++i;
    } else {
      std::fprintf(stderr, "win32_module_emulator: unknown or incomplete argument %s\n", arg.c_str());
      return 2;
    }
  }

  TWin32ModuleWindow window(emulator);
  window.SetOtherMessage([&emulator](std::uint32_t message, std::uintptr_t wParam, std::intptr_t,
                                     std::intptr_t& result) {
    switch (message) {
      case win32test::kPressHotKey:
        result = emulator.PressHotKey(static_cast<std::uint8_t>(wParam)) ? 1 : 0;
        return true;
      case win32test::kStall:
        // The window stops answering for a while, as a busy simulator does.
        Sleep(static_cast<DWORD>(wParam));
        result = 1;
        return true;
      case win32test::kSlotKey:
        result = emulator.HotKeySlotKey(static_cast<std::int32_t>(wParam));
        return true;
      case win32test::kHandledCount:
        result = static_cast<std::intptr_t>(emulator.BatchCount());
        return true;
      default:
        return false;
    }
  });
  std::string error;
  if (!window.Create(error)) {
    std::fprintf(stderr, "win32_module_emulator: %s\n", error.c_str());
    return 1;
  }
  std::printf("ready %llX\n", static_cast<unsigned long long>(window.Window()));
  std::fflush(stdout);
  return TWin32ModuleWindow::RunMessageLoop();
}
