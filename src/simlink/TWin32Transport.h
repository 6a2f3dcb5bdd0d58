#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "simlink/TFSUIPCTransport.h"

namespace corvandel {

// The link to the module inside the simulator on Windows: the module's top-level window found by
// class, the registered window message, a global atom naming a page-file mapping, and one blocking
// SendMessageTimeout per batch. Windows only.
//
// A send that times out is reported as a plain time-out (LastError 0) although the system reports
// ERROR_TIMEOUT for it; every other failure carries the system's error value (a window whose module
// ended: ERROR_INVALID_WINDOW_HANDLE, kErrorWindowGone). Abandon wakes a sleep through an event and
// keeps later sends from starting; a SendMessageTimeout already running cannot be cut short and
// ends with its time-out.
class TWin32Transport final : public TFSUIPCTransport {
 public:
  TWin32Transport();
  ~TWin32Transport() override;
  TWin32Transport(const TWin32Transport&) = delete;
  TWin32Transport& operator=(const TWin32Transport&) = delete;

  TTransportHandle FindModuleWindow(const std::string& windowClass) override;
  void ReleaseWindow(TTransportHandle window) override;
  std::uint32_t RegisterMessage(const std::string& name) override;
  std::uint32_t CurrentProcessId() override;
  std::uint16_t AddAtom(const std::string& name) override;
  void DeleteAtom(std::uint16_t atom) override;
  TMappingStatus CreateMapping(const std::string& name, std::size_t size, TTransportHandle& mapping) override;
  std::uint8_t* MapView(TTransportHandle mapping) override;
  void UnmapView(std::uint8_t* view) override;
  void CloseMapping(TTransportHandle mapping) override;
  TSendOutcome Send(TTransportHandle window, std::uint32_t message, std::uint16_t atom,
                    std::uint32_t timeoutMs) override;
  void Sleep(std::uint32_t ms) override;
  std::uint64_t NowMs() override;
  void Abandon() override;
  void Resume() override;

 private:
  std::atomic<bool> Abandoned{false};
  // A manual-reset event (HANDLE), set while abandoned; null when it could not be made.
  void* WakeEvent = nullptr;
};

}  // namespace corvandel
