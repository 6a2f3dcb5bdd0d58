#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace corvandel {

// Opaque handle of a transport object (module window, mapping); 0 means none.
using TTransportHandle = std::uintptr_t;

// What creating a named mapping gave.
enum class TMappingStatus { Created, AlreadyExists, Failed };

// The system error values every transport reports for these cases (the Win32 values).
// The wait was abandoned from another thread (ERROR_CANCELLED).
inline constexpr std::uint32_t kErrorAbandoned = 1223;
// The module window is gone: the module behind it ended, or another module instance serves in its
// place; it never answers again (ERROR_INVALID_WINDOW_HANDLE).
inline constexpr std::uint32_t kErrorWindowGone = 1400;

// Outcome of one synchronous message to the module window.
struct TSendOutcome {
  bool Delivered = false;       // the module handled the message within the time-out
  std::uint32_t Result = 0;     // the module's message result when delivered
  std::uint32_t LastError = 0;  // the system's error value when not delivered; 0 = plain time-out
};

// What the client needs of the platform to reach the module: the module's window, the registered
// message, the global atom and the named shared block that carry a batch, one synchronous send, and
// sleeping. Win32 maps these one to one onto its calls; other transports give them the same meaning.
//
// One thread at a time uses a transport, except Abandon and Resume, which another thread may call
// to free that thread from a send or a sleep that waits on a module that does not answer.
class TFSUIPCTransport {
 public:
  virtual ~TFSUIPCTransport() = default;

  // The module's top-level window of that class, 0 when there is none.
  virtual TTransportHandle FindModuleWindow(const std::string& windowClass) = 0;
  // Gives up a window found before (a no-op where windows need no releasing).
  virtual void ReleaseWindow(TTransportHandle window) = 0;
  // Identifier of the named message, 0 when it cannot be registered.
  virtual std::uint32_t RegisterMessage(const std::string& name) = 0;
  virtual std::uint32_t CurrentProcessId() = 0;

  // Global atom naming the mapping; 0 on failure.
  virtual std::uint16_t AddAtom(const std::string& name) = 0;
  virtual void DeleteAtom(std::uint16_t atom) = 0;

  // Creates a read/write shared block of `size` bytes under `name`; a block of that name that already
  // exists is not opened (AlreadyExists) and nothing is kept of it.
  virtual TMappingStatus CreateMapping(const std::string& name, std::size_t size,
                                       TTransportHandle& mapping) = 0;
  // The whole block, writable; null on failure.
  virtual std::uint8_t* MapView(TTransportHandle mapping) = 0;
  virtual void UnmapView(std::uint8_t* view) = 0;
  virtual void CloseMapping(TTransportHandle mapping) = 0;

  // Sends `message` with the atom as first parameter and 0 as second to the window and waits up to
  // the time-out for the module to handle it.
  virtual TSendOutcome Send(TTransportHandle window, std::uint32_t message, std::uint16_t atom,
                            std::uint32_t timeoutMs) = 0;

  // Sends and sleeps return at once while abandoned: a send as not delivered with kErrorAbandoned.
  virtual void Sleep(std::uint32_t ms) = 0;
  // Ends the wait of the send or sleep running now on another thread, and of every later one until
  // Resume. Safe from any thread.
  virtual void Abandon() = 0;
  virtual void Resume() = 0;
  // Milliseconds on a monotonic clock (the transport's own in tests).
  virtual std::uint64_t NowMs() = 0;
};

}  // namespace corvandel
