#pragma once

// The test module program as a child process, and a transport decorator that shortens the client's
// waits for the tests of the send attempts. Windows only.

#include "simlink/Win32Api.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "simlink/TFSUIPCTransport.h"

namespace corvandel::win32test {

// The folder of this test program, where the module program lies beside it.
inline std::string ProgramFolder() {
  char path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder(path, length);
  const std::size_t slash = folder.find_last_of("\\/");
  return slash == std::string::npos ? std::string(".") : folder.substr(0, slash);
}

// win32_module_emulator.exe as a child process.
class TModuleProcess {
 public:
  TModuleProcess() = default;
  TModuleProcess(const TModuleProcess&) = delete;
  TModuleProcess& operator=(const TModuleProcess&) = delete;
  ~TModuleProcess() { Kill(); }

  // Starts the program and waits (at most 30 s) for its window.
  bool Start(const std::vector<std::string>& args = {}) {
    const std::string program = ProgramFolder() + "\\win32_module_emulator.exe";
    std::string commandLine = "\"" + program + "\"";
    for (const std::string& arg : args)
      commandLine += " " + arg;

    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return false;
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION process{};
    const BOOL created = CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                        nullptr, &startup, &process);
    CloseHandle(writeEnd);
    if (!created) {
      CloseHandle(readEnd);
      return false;
    }
    CloseHandle(process.hThread);
    Process = process.hProcess;

    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      DWORD available = 0;
      if (!PeekNamedPipe(readEnd, nullptr, 0, nullptr, &available, nullptr)) break;
      if (available == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        continue;
      }
      char buffer[128];
      DWORD got = 0;
      if (!ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) || got == 0) break;
      line.append(buffer, got);
    }
    CloseHandle(readEnd);
    if (line.rfind("ready ", 0) != 0) return false;
    Window = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(std::stoull(line.substr(6), nullptr, 16)));
    return Window != nullptr;
  }

  // Sends one of the control messages and returns the window's answer (0 when it did not answer).
  std::intptr_t Control(std::uint32_t message, std::uintptr_t wParam = 0) {
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutA(Window, message, wParam, 0, SMTO_BLOCK, 10000, &result)) return 0;
    return static_cast<std::intptr_t>(result);
  }
  // Lets the window handle a control message later without waiting for it.
  void ControlLater(std::uint32_t message, std::uintptr_t wParam = 0) {
    SendNotifyMessageA(Window, message, wParam, 0);
  }

  // Closes the window and waits for the program to end; false when it did not.
  bool Stop() {
    if (Process == nullptr) return true;
    PostMessageA(Window, WM_CLOSE, 0, 0);
    const bool ended = WaitForSingleObject(Process, 20000) == WAIT_OBJECT_0;
    if (!ended) Kill();
    Release();
    return ended;
  }

  // Ends the program at once, as a crash would, and waits until it is gone.
  void Kill() {
    if (Process == nullptr) return;
    TerminateProcess(Process, 9);
    WaitForSingleObject(Process, 20000);
    Release();
  }

  HWND Window = nullptr;

 private:
  void Release() {
    CloseHandle(Process);
    Process = nullptr;
  }

  HANDLE Process = nullptr;
};

// Passes everything to the real transport but waits at most `ShortTimeOutMs` for each send and
// sleeps at most `ShortSleepMs`: the client's nine attempts then cost about a second.
class TShortWaits final : public TFSUIPCTransport {
 public:
  explicit TShortWaits(TFSUIPCTransport& inner) : Inner(inner) {}

  TTransportHandle FindModuleWindow(const std::string& windowClass) override {
    return Inner.FindModuleWindow(windowClass);
  }
  void ReleaseWindow(TTransportHandle window) override { Inner.ReleaseWindow(window); }
  std::uint32_t RegisterMessage(const std::string& name) override { return Inner.RegisterMessage(name); }
  std::uint32_t CurrentProcessId() override { return Inner.CurrentProcessId(); }
  std::uint16_t AddAtom(const std::string& name) override { return Inner.AddAtom(name); }
  void DeleteAtom(std::uint16_t atom) override { Inner.DeleteAtom(atom); }
  TMappingStatus CreateMapping(const std::string& name, std::size_t size, TTransportHandle& mapping) override {
    return Inner.CreateMapping(name, size, mapping);
  }
  std::uint8_t* MapView(TTransportHandle mapping) override { return Inner.MapView(mapping); }
  void UnmapView(std::uint8_t* view) override { Inner.UnmapView(view); }
  void CloseMapping(TTransportHandle mapping) override { Inner.CloseMapping(mapping); }
  TSendOutcome Send(TTransportHandle window, std::uint32_t message, std::uint16_t atom,
                    std::uint32_t timeoutMs) override {
    ++Sends;
    RequestedTimeOutMs = timeoutMs;
    return Inner.Send(window, message, atom, timeoutMs < ShortTimeOutMs ? timeoutMs : ShortTimeOutMs);
  }
  void Sleep(std::uint32_t ms) override { Inner.Sleep(ms < ShortSleepMs ? ms : ShortSleepMs); }
  std::uint64_t NowMs() override { return Inner.NowMs(); }
  void Abandon() override { Inner.Abandon(); }
  void Resume() override { Inner.Resume(); }

  std::uint32_t ShortTimeOutMs = 100;
  std::uint32_t ShortSleepMs = 10;
  int Sends = 0;
  std::uint32_t RequestedTimeOutMs = 0;

 private:
  TFSUIPCTransport& Inner;
};

}  // namespace corvandel::win32test
