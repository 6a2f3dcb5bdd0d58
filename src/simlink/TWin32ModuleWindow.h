#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "simlink/TFSUIPCTransport.h"
#include "simlink/TModuleEmulator.h"

namespace corvandel {

// The module's side of the Win32 transport: a top-level window of the emulator's class ("UIPCMAIN"
// or "FS98MAIN") whose handler, for the registered message, opens the mapping the atom names, runs
// the module emulator over a private copy of its requests, copies the executed requests back and
// answers with the emulator's result (1 on success, 0 for a block it refuses). Windows only; the
// window belongs to the thread that creates it, which must run the message loop.
class TWin32ModuleWindow {
 public:
  // Messages other than the module's own reach this handler first; true when it handled one (its
  // answer in `result`).
  using TOtherMessage =
      std::function<bool(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam, std::intptr_t& result)>;

  explicit TWin32ModuleWindow(TModuleEmulator& emulator);
  ~TWin32ModuleWindow();
  TWin32ModuleWindow(const TWin32ModuleWindow&) = delete;
  TWin32ModuleWindow& operator=(const TWin32ModuleWindow&) = delete;

  // Registers the window class and creates the (hidden) window; false with a reason on failure.
  bool Create(std::string& error);
  void Destroy();
  TTransportHandle Window() const { return Handle; }

  // Runs the message loop of the calling thread until WM_QUIT; returns its exit code.
  static int RunMessageLoop();

  void SetOtherMessage(TOtherMessage handler) { OtherMessage = std::move(handler); }
  // Every module message answered so far, and the ones answered with a refusal.
  std::uint64_t HandledMessages() const { return Handled; }
  std::uint64_t RefusedMessages() const { return RefusedCount; }

  // The window procedure's work for this window: false when the message is left to the default.
  bool OnMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam, std::intptr_t& result);

 private:
  std::uint32_t ExecuteNamedBlock(std::uint16_t atom);

  TModuleEmulator& Emulator;
  TTransportHandle Handle = 0;
  std::uint32_t ModuleMessage = 0;
  std::string ClassName;
  bool ClassRegistered = false;
  TOtherMessage OtherMessage;
  std::vector<std::uint8_t> Work;  // private copy of a block while it executes
  std::uint64_t Handled = 0;
  std::uint64_t RefusedCount = 0;
};

}  // namespace corvandel
