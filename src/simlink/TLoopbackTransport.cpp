/*
 * Emulates the module's process boundary in memory. Windows, atoms and named mappings are counters
 * and map entries, and Send finds the mapping that the atom names and lets the emulator execute
 * that block in place. Time exists only as ClockMs, which Sleep and injected time-outs advance.
 * ReplaceModule makes earlier window handles stale by moving the current handle number.
 * HeldObjects sums what clients still hold, so a test can check that everything was released.
 */
#include "simlink/TLoopbackTransport.h"

#include <cstring>

#include "simlink/FSUIPCProtocol.h"

namespace corvandel {

namespace {
// The first module's window as the loopback hands it out; each new module instance takes the next.
constexpr TTransportHandle kFirstModuleWindow = 0x5157;
}  // namespace

TLoopbackTransport::TLoopbackTransport(TModuleEmulator& emulator)
    : Emulator(emulator), ModuleWindow(kFirstModuleWindow) {}

TLoopbackTransport::~TLoopbackTransport() = default;

TTransportHandle TLoopbackTransport::FindModuleWindow(const std::string& windowClass) {
  // An emulator with an empty window class stands for no module running. Each successful find
  // counts as one held window until ReleaseWindow gives it back.
  if (Emulator.GetWindowClass().empty() || windowClass != Emulator.GetWindowClass()) return 0;
  ++WindowsHeld;
  return ModuleWindow;
}

void TLoopbackTransport::ReleaseWindow(TTransportHandle window) {
  // A handle from this or an earlier module instance (kFirstModuleWindow up to ModuleWindow)
  // releases one held window. Zero, unknown handles and a count already at zero are ignored.
  if (window != 0 && window <= ModuleWindow && window >= kFirstModuleWindow && WindowsHeld > 0) --WindowsHeld;
}

void TLoopbackTransport::ReplaceModule() {
  ++ModuleWindow;
}

std::uint32_t TLoopbackTransport::RegisterMessage(const std::string& name) {
  return FailRegisterMessage ? 0 : fsuipc::RegisteredMessageId(name);
}

std::uint16_t TLoopbackTransport::AddAtom(const std::string& name) {
  // NextAtom wraps to 0 after 0xFFFF, so once the range from 0xC000 is used up, every later
  // AddAtom fails.
  if (FailAddAtom || NextAtom == 0) return 0;
  const std::uint16_t atom = NextAtom++;
  Atoms[atom] = name;
  return atom;
}

void TLoopbackTransport::DeleteAtom(std::uint16_t atom) {
  Atoms.erase(atom);
}

void TLoopbackTransport::AddForeignMapping(const std::string& name) {
  ForeignNames.insert(name);
}

TMappingStatus TLoopbackTransport::CreateMapping(const std::string& name, std::size_t size,
                                                 TTransportHandle& mapping) {
  // The handle is cleared first, so every outcome other than Created leaves 0 for the caller.
  mapping = 0;
  if (FailCreateMapping) return TMappingStatus::Failed;
  if (ForeignNames.count(name) != 0) return TMappingStatus::AlreadyExists;
  // A name still used by a live mapping of this transport also counts as existing; CloseMapping
  // frees the name again.
  for (const auto& [handle, existing] : Mappings) {
    if (existing.Name == name) return TMappingStatus::AlreadyExists;
  }
  TMapping created;
  created.Name = name;
  // make_unique of an array value-initialises its bytes, so a new block starts all zeros.
  created.Bytes = std::make_unique<std::uint8_t[]>(size);
  created.Size = size;
  mapping = NextMapping++;
  Mappings.emplace(mapping, std::move(created));
  Created.push_back(name);
  return TMappingStatus::Created;
}

std::uint8_t* TLoopbackTransport::MapView(TTransportHandle mapping) {
  auto found = Mappings.find(mapping);
  if (FailMapView || found == Mappings.end()) return nullptr;
  found->second.Mapped = true;
  return found->second.Bytes.get();
}

void TLoopbackTransport::UnmapView(std::uint8_t* view) {
  for (auto& [handle, mapping] : Mappings) {
    if (mapping.Bytes.get() == view) mapping.Mapped = false;
  }
}

void TLoopbackTransport::CloseMapping(TTransportHandle mapping) {
  Mappings.erase(mapping);
}

TSendOutcome TLoopbackTransport::Send(TTransportHandle window, std::uint32_t message, std::uint16_t atom,
                                      std::uint32_t timeoutMs) {
  ++Sends;
  TSendOutcome outcome;
  // Abandon is checked before anything else, so an abandoned send returns at once and does not
  // advance the clock.
  if (Abandoned) {
    outcome.LastError = kErrorAbandoned;
    return outcome;
  }
  // After ReplaceModule, a handle from the earlier instance fails here as window gone. So does a
  // send while no window is held.
  if (window != ModuleWindow || WindowsHeld == 0 || Emulator.GetWindowClass().empty()) {
    outcome.LastError = kErrorWindowGone;
    return outcome;
  }
  switch (Emulator.TakeSendFailure()) {
    case TSendFailure::TimeOut:
      // A time-out costs the whole timeout on the loopback clock and reports LastError 0, the
      // plain time-out of TSendOutcome.
      ClockMs += timeoutMs;
      return outcome;
    case TSendFailure::SystemError:
      outcome.LastError = kSystemError;
      return outcome;
    case TSendFailure::NotSuccess:
      outcome.Delivered = true;
      outcome.Result = TModuleEmulator::kRefused;
      return outcome;
    case TSendFailure::None:
      break;
  }
  outcome.Delivered = true;
  // Delivered with kRefused stays the result when the message or the atom does not match, so only
  // a matching send reaches Execute.
  outcome.Result = TModuleEmulator::kRefused;
  // The module opens the mapping the atom names; an unknown message or name is not handled.
  auto name = Atoms.find(atom);
  if (message != fsuipc::RegisteredMessageId(fsuipc::kMessageName) || name == Atoms.end()) return outcome;
  for (auto& [handle, mapping] : Mappings) {
    if (mapping.Name == name->second) {
      outcome.Result = Emulator.Execute(mapping.Bytes.get(), mapping.Size);
      break;
    }
  }
  return outcome;
}

void TLoopbackTransport::Sleep(std::uint32_t ms) {
  // An abandoned sleep returns without being counted and without advancing the clock.
  if (Abandoned) return;
  ++Sleeps;
  SleptTotalMs += ms;
  ClockMs += ms;
}

std::size_t TLoopbackTransport::HeldObjects() const {
  std::size_t views = 0;
  for (const auto& [handle, mapping] : Mappings)
    views += mapping.Mapped ? 1 : 0;
  // A mapped view counts on top of its mapping, so an open client holding a window, an atom, a
  // mapping and its view counts 4.
  return WindowsHeld + Atoms.size() + Mappings.size() + views;
}

}  // namespace corvandel
