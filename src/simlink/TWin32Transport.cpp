/*
 * Carries out the client's side of the link with plain Win32 calls. It finds the module's window
 * by class, registers the message and names a page-file mapping by a global atom, then makes one
 * blocking send per batch whose answer is the module's result. Handles cross the interface as
 * TTransportHandle and are cast back by AsWindow and AsHandle. The Abandoned flag and the wake
 * event are shared by Send, Sleep, Abandon and Resume: after Abandon, sends fail at once and
 * sleeps return early until Resume clears both.
 */
#include "simlink/TWin32Transport.h"

#include "simlink/Win32Api.h"

namespace corvandel {

namespace {

HWND AsWindow(TTransportHandle handle) {
  return reinterpret_cast<HWND>(handle);
}

HANDLE AsHandle(TTransportHandle handle) {
  return reinterpret_cast<HANDLE>(handle);
}

}  // namespace

// Manual-reset and created unsignalled, so once Abandon sets it, every later wait returns at once
// until Resume resets it; when creation fails, Sleep falls back to a plain sleep.
TWin32Transport::TWin32Transport() : WakeEvent(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}

TWin32Transport::~TWin32Transport() {
  if (WakeEvent != nullptr) CloseHandle(WakeEvent);
}

// Takes the first top-level window of that class, whatever its title; 0 when none exists.
TTransportHandle TWin32Transport::FindModuleWindow(const std::string& windowClass) {
  return reinterpret_cast<TTransportHandle>(FindWindowExA(nullptr, nullptr, windowClass.c_str(), nullptr));
}

void TWin32Transport::ReleaseWindow(TTransportHandle) {
  // A found window is not owned: nothing to give back.
}

std::uint32_t TWin32Transport::RegisterMessage(const std::string& name) {
  return RegisterWindowMessageA(name.c_str());
}

std::uint32_t TWin32Transport::CurrentProcessId() {
  return GetCurrentProcessId();
}

std::uint16_t TWin32Transport::AddAtom(const std::string& name) {
  return GlobalAddAtomA(name.c_str());
}

void TWin32Transport::DeleteAtom(std::uint16_t atom) {
  GlobalDeleteAtom(atom);
}

TMappingStatus TWin32Transport::CreateMapping(const std::string& name, std::size_t size,
                                              TTransportHandle& mapping) {
  mapping = 0;
  const auto bytes = static_cast<std::uint64_t>(size);
  // The size is split into the high and low 32 bits the call takes, and INVALID_HANDLE_VALUE backs
  // the mapping with the page file.
  HANDLE created = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE,
                                      static_cast<DWORD>(bytes >> 32), static_cast<DWORD>(bytes), name.c_str());
  // Read at once: the next call may change it.
  const DWORD error = GetLastError();
  if (created == nullptr) return TMappingStatus::Failed;
  if (error == ERROR_ALREADY_EXISTS) {
    // Someone else's block of that name: not ours to use.
    CloseHandle(created);
    return TMappingStatus::AlreadyExists;
  }
  mapping = reinterpret_cast<TTransportHandle>(created);
  return TMappingStatus::Created;
}

std::uint8_t* TWin32Transport::MapView(TTransportHandle mapping) {
  return static_cast<std::uint8_t*>(MapViewOfFile(AsHandle(mapping), FILE_MAP_WRITE, 0, 0, 0));
}

void TWin32Transport::UnmapView(std::uint8_t* view) {
  if (view != nullptr) UnmapViewOfFile(view);
}

void TWin32Transport::CloseMapping(TTransportHandle mapping) {
  if (mapping != 0) CloseHandle(AsHandle(mapping));
}

TSendOutcome TWin32Transport::Send(TTransportHandle window, std::uint32_t message, std::uint16_t atom,
                                   std::uint32_t timeoutMs) {
  TSendOutcome outcome;
  if (Abandoned) {
    outcome.LastError = kErrorAbandoned;
    return outcome;
  }
  DWORD_PTR result = 0;
  // Cleared first so that a failure which sets no error of its own reads as 0, a plain time-out,
  // rather than an earlier call's value.
  SetLastError(ERROR_SUCCESS);
  // SMTO_BLOCK keeps this thread from handling other messages while it waits; the atom goes in
  // wParam and lParam is 0, the only form TWin32ModuleWindow executes.
  if (SendMessageTimeoutA(AsWindow(window), message, atom, 0, SMTO_BLOCK, timeoutMs, &result) != 0) {
    outcome.Delivered = true;
    outcome.Result = static_cast<std::uint32_t>(result);
    return outcome;
  }
  const DWORD error = GetLastError();
  outcome.LastError = error == ERROR_TIMEOUT ? 0 : error;
  return outcome;
}

void TWin32Transport::Sleep(std::uint32_t ms) {
  // Checked before the event, so a sleep after Abandon returns even when no event could be made.
  if (Abandoned) return;
  if (WakeEvent == nullptr) {
    ::Sleep(ms);
    return;
  }
  WaitForSingleObject(WakeEvent, ms);
}

void TWin32Transport::Abandon() {
  Abandoned = true;
  if (WakeEvent != nullptr) SetEvent(WakeEvent);
}

void TWin32Transport::Resume() {
  Abandoned = false;
  if (WakeEvent != nullptr) ResetEvent(WakeEvent);
}

std::uint64_t TWin32Transport::NowMs() {
  // Milliseconds since system start, as 64 bits, so the count does not wrap.
  return GetTickCount64();
}

}  // namespace corvandel
