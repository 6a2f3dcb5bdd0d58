#include "simlink/TWin32ModuleWindow.h"

#include "simlink/Win32Api.h"

#include <cstring>

#include "simlink/FSUIPCProtocol.h"

namespace corvandel {

namespace {

LRESULT CALLBACK ModuleWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* owner = reinterpret_cast<TWin32ModuleWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  std::intptr_t result = 0;
  if (owner != nullptr && owner->OnMessage(message, wParam, lParam, result)) return result;
  return DefWindowProcA(window, message, wParam, lParam);
}

// Maps the named block for one message and lets it go again afterwards.
class TNamedView {
 public:
  explicit TNamedView(const char* name) {
    Mapping = OpenFileMappingA(FILE_MAP_WRITE, FALSE, name);
    if (Mapping != nullptr) View = static_cast<std::uint8_t*>(MapViewOfFile(Mapping, FILE_MAP_WRITE, 0, 0, 0));
    MEMORY_BASIC_INFORMATION region{};
    // A block smaller than the protocol's is not one of our clients'.
    if (View != nullptr &&
        (VirtualQuery(View, &region, sizeof region) != sizeof region || region.RegionSize < fsuipc::kBlockSize)) {
      UnmapViewOfFile(View);
      View = nullptr;
    }
  }
  ~TNamedView() {
    if (View != nullptr) UnmapViewOfFile(View);
    if (Mapping != nullptr) CloseHandle(Mapping);
  }
  TNamedView(const TNamedView&) = delete;
  TNamedView& operator=(const TNamedView&) = delete;

  std::uint8_t* View = nullptr;

 private:
  HANDLE Mapping = nullptr;
};

}  // namespace

TWin32ModuleWindow::TWin32ModuleWindow(TModuleEmulator& emulator)
    : Emulator(emulator), Work(fsuipc::kBlockSize) {}

TWin32ModuleWindow::~TWin32ModuleWindow() {
  Destroy();
}

bool TWin32ModuleWindow::Create(std::string& error) {
  if (Handle != 0) return true;
  ClassName = Emulator.GetWindowClass();
  if (ClassName.empty()) {
    error = "the module has no window class";
    return false;
  }
  ModuleMessage = RegisterWindowMessageA(fsuipc::kMessageName);
  if (ModuleMessage == 0) {
    error = "RegisterWindowMessage failed (" + std::to_string(GetLastError()) + ")";
    return false;
  }
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = ModuleWindowProcedure;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.lpszClassName = ClassName.c_str();
  if (RegisterClassA(&windowClass) == 0) {
    error = "RegisterClass " + ClassName + " failed (" + std::to_string(GetLastError()) + ")";
    return false;
  }
  ClassRegistered = true;
  HWND window = CreateWindowExA(0, ClassName.c_str(), "Corvandel module", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100,
                                nullptr, nullptr, windowClass.hInstance, this);
  if (window == nullptr) {
    error = "CreateWindow failed (" + std::to_string(GetLastError()) + ")";
    Destroy();
    return false;
  }
  Handle = reinterpret_cast<TTransportHandle>(window);
  return true;
}

void TWin32ModuleWindow::Destroy() {
  if (Handle != 0) {
    HWND window = reinterpret_cast<HWND>(Handle);
    SetWindowLongPtrA(window, GWLP_USERDATA, 0);
    DestroyWindow(window);
    Handle = 0;
  }
  if (ClassRegistered) {
    UnregisterClassA(ClassName.c_str(), GetModuleHandleA(nullptr));
    ClassRegistered = false;
  }
}

int TWin32ModuleWindow::RunMessageLoop() {
  MSG message{};
  BOOL got;
  while ((got = GetMessageA(&message, nullptr, 0, 0)) != 0) {
    if (got == -1) return 1;
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return static_cast<int>(message.wParam);
}

bool TWin32ModuleWindow::OnMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam,
                                   std::intptr_t& result) {
  if (message == ModuleMessage && ModuleMessage != 0) {
    ++Handled;
    // The first parameter is the atom of the mapping name; the second is 0. A module told to refuse
    // (TSendFailure::NotSuccess) answers 0 without executing; the other failures a transport can
    // play are about delivery and do not apply to a window that has the message in hand.
    const bool refuse = Emulator.TakeSendFailure() == TSendFailure::NotSuccess;
    const std::uint32_t answer = !refuse && lParam == 0 && wParam <= 0xFFFF
                                     ? ExecuteNamedBlock(static_cast<std::uint16_t>(wParam))
                                     : TModuleEmulator::kRefused;
    if (answer != fsuipc::kModuleSuccess) ++RefusedCount;
    result = answer;
    return true;
  }
  if (message == WM_CLOSE) {
    Destroy();
    PostQuitMessage(0);
    result = 0;
    return true;
  }
  return OtherMessage && OtherMessage(message, wParam, lParam, result);
}

std::uint32_t TWin32ModuleWindow::ExecuteNamedBlock(std::uint16_t atom) {
  char name[256] = {};
  const UINT length = GlobalGetAtomNameA(atom, name, sizeof name);
  if (length == 0 || std::strncmp(name, fsuipc::kMappingNamePrefix, std::strlen(fsuipc::kMappingNamePrefix)) != 0) {
    return TModuleEmulator::kRefused;
  }
  TNamedView block(name);
  if (block.View == nullptr) return TModuleEmulator::kRefused;
  // The block executes on a private copy: what was validated is what runs, whatever the client does
  // to the shared memory meanwhile. Only the requests are copied (the whole block when they do not
  // form a batch, so that the emulator refuses it as it stands).
  std::size_t used = fsuipc::kBlockSize;
  if (TModuleEmulator::Validate(block.View, fsuipc::kBlockSize, &used) != TBlockFault::None) {
    used = fsuipc::kBlockSize;
  }
  std::memcpy(Work.data(), block.View, used);
  const std::uint32_t result = Emulator.Execute(Work.data(), used);
  if (result == fsuipc::kModuleSuccess) std::memcpy(block.View, Work.data(), used);
  return result;
}

}  // namespace corvandel
