#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "simlink/TFSUIPCTransport.h"
#include "simlink/TModuleEmulator.h"

namespace corvandel {

// Runs the client against a module emulator in the same process, on a clock of its own: sleeping
// and time-outs advance that clock instantly, so retry and version loops cost no real time.
//
//   TModuleEmulator emulator;
//   TLoopbackTransport transport(emulator);
//   TFSUIPC link(transport);
//   link.Open(0);
class TLoopbackTransport final : public TFSUIPCTransport {
 public:
  // The system error an injected delivery failure reports (ERROR_ACCESS_DENIED; any non-zero value
  // other than the two of TFSUIPCTransport.h).
  static constexpr std::uint32_t kSystemError = 5;
  static constexpr std::uint32_t kProcessId = 0xC0DE;

  explicit TLoopbackTransport(TModuleEmulator& emulator);
  ~TLoopbackTransport() override;

  TTransportHandle FindModuleWindow(const std::string& windowClass) override;
  void ReleaseWindow(TTransportHandle window) override;
  std::uint32_t RegisterMessage(const std::string& name) override;
  std::uint32_t CurrentProcessId() override { return ProcessId; }
  std::uint16_t AddAtom(const std::string& name) override;
  void DeleteAtom(std::uint16_t atom) override;
  TMappingStatus CreateMapping(const std::string& name, std::size_t size, TTransportHandle& mapping) override;
  std::uint8_t* MapView(TTransportHandle mapping) override;
  void UnmapView(std::uint8_t* view) override;
  void CloseMapping(TTransportHandle mapping) override;
  TSendOutcome Send(TTransportHandle window, std::uint32_t message, std::uint16_t atom,
                    std::uint32_t timeoutMs) override;
  void Sleep(std::uint32_t ms) override;
  std::uint64_t NowMs() override { return ClockMs; }
  void Abandon() override { Abandoned = true; }
  void Resume() override { Abandoned = false; }

  // The module process ends and a new one takes its place: every window handed out so far is gone;
  // the next FindModuleWindow finds the new module. The emulator (its offsets and hot-key slots) is
  // the test's to reset.
  void ReplaceModule();

  // Failure switches for the open path (codes 3 to 6).
  bool FailRegisterMessage = false;
  bool FailAddAtom = false;
  bool FailCreateMapping = false;
  bool FailMapView = false;
  std::uint32_t ProcessId = kProcessId;
  // A mapping of this name exists already (another process holds it).
  void AddForeignMapping(const std::string& name);

  // What happened so far.
  std::uint64_t SendAttempts() const { return Sends; }
  std::uint64_t SleepCalls() const { return Sleeps; }
  std::uint64_t SleptMs() const { return SleptTotalMs; }
  // Names of every mapping created, in order.
  const std::vector<std::string>& CreatedMappingNames() const { return Created; }
  // Windows, atoms, mappings and views currently held by clients.
  std::size_t HeldObjects() const;

 private:
  struct TMapping {
    std::string Name;
    std::unique_ptr<std::uint8_t[]> Bytes;
    std::size_t Size = 0;
    bool Mapped = false;
  };

  TModuleEmulator& Emulator;
  std::atomic<bool> Abandoned{false};
  // Window handles of the module instance now running; older ones are gone.
  TTransportHandle ModuleWindow;
  std::uint64_t ClockMs = 0;
  std::uint64_t Sends = 0;
  std::uint64_t Sleeps = 0;
  std::uint64_t SleptTotalMs = 0;
  std::size_t WindowsHeld = 0;
  std::uint16_t NextAtom = 0xC000;
  std::map<std::uint16_t, std::string> Atoms;
  TTransportHandle NextMapping = 1;
  std::map<TTransportHandle, TMapping> Mappings;
  std::set<std::string> ForeignNames;
  std::vector<std::string> Created;
};

}  // namespace corvandel
