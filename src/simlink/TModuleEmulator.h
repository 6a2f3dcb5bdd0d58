#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace corvandel {

// Why a request block was refused.
enum class TBlockFault {
  None,
  BadKind,          // a record kind other than read, write or the terminator
  HeaderPastBlock,  // a record header does not fit into the block
  DataPastBlock,    // a record's data runs past the end of the block
  OffsetPastSpace,  // offset + size runs past the 64 KiB offset space
  NoTerminator,     // the block ends before a terminator
};

const char* BlockFaultName(TBlockFault fault);

// How a transport should let one message fail (tests of the client's retry paths).
enum class TSendFailure {
  None,
  TimeOut,      // the module does not answer within the time-out
  SystemError,  // the message cannot be delivered (the system reports an error)
  NotSuccess,   // the module answers with a result other than success
};

// The module's side of the link, in process: a 64 KiB offset space and the execution of request
// blocks against it, exactly as the module does it (records in block order, reads filled from the
// space, writes stored into it, headers untouched, result 1). A simulator builds on it through hooks
// that supply values before a read and react after a write. The emulator also answers the version
// words, keeps the hot-key slots, and logs requests when asked.
class TModuleEmulator {
 public:
  static constexpr std::size_t kSpaceSize = 0x10000;
  static constexpr std::uint32_t kRefused = 0;  // message result for a block that was not executed

  // A write the module executed.
  struct TLoggedWrite {
    std::uint32_t Offset = 0;
    std::vector<std::uint8_t> Bytes;
    std::uint64_t Batch = 0;  // the executed block it came in, counting from 1
  };
  // A read the module executed.
  struct TLoggedRead {
    std::uint32_t Offset = 0;
    std::uint32_t Size = 0;
    std::uint64_t Batch = 0;
  };

  // Called before a read fills its data area from [offset, offset + size).
  using TReadHook = std::function<void(std::uint32_t offset, std::uint32_t size)>;
  // Called after a write stored [offset, offset + size).
  using TWriteHook = std::function<void(std::uint32_t offset, std::uint32_t size)>;
  // Called with the block after it was executed (a hostile module may rewrite it here).
  using TBlockHook = std::function<void(std::uint8_t* block, std::size_t size)>;

  TModuleEmulator();

  // Validates the block and, when it is sound, executes it; returns the message result (1 on success).
  // A refused block leaves the block, the offset space and the log unchanged.
  std::uint32_t Execute(std::uint8_t* block, std::size_t size);
  // Checks a block without executing it; `used` receives the bytes up to and including the terminator.
  static TBlockFault Validate(const std::uint8_t* block, std::size_t size, std::size_t* used = nullptr);
  TBlockFault GetLastFault() const { return LastFault; }

  // The offset space.
  std::uint8_t* Space() { return Bytes.data(); }
  const std::uint8_t* Space() const { return Bytes.data(); }
  // Copies into / out of the space; false (and nothing done) when the range leaves the space.
  bool Poke(std::uint32_t offset, const void* data, std::size_t size);
  bool Peek(std::uint32_t offset, void* data, std::size_t size) const;
  template <typename T>
  void Set(std::uint32_t offset, const T& value) {
    Poke(offset, &value, sizeof value);
  }
  template <typename T>
  T Get(std::uint32_t offset) const {
    T value{};
    Peek(offset, &value, sizeof value);
    return value;
  }

  // The version words answered at fsoffset::kModuleVersion and fsoffset::kSimulatorVersion.
  void SetModuleVersion(std::uint32_t version) { ModuleVersion = version; }
  void SetSimulatorVersionWord(std::uint32_t word) { SimulatorVersionWord = word; }
  std::uint32_t GetModuleVersion() const { return ModuleVersion; }
  std::uint32_t GetSimulatorVersionWord() const { return SimulatorVersionWord; }
  // The library version the last client announced (0 until one did).
  std::uint16_t GetClientVersion() const { return ClientVersion; }

  // The window class the module pretends to own: "UIPCMAIN", "FS98MAIN", or "" for none.
  void SetWindowClass(std::string windowClass) { WindowClass = std::move(windowClass); }
  const std::string& GetWindowClass() const { return WindowClass; }

  // Hot keys: the slot count reported at fsoffset::kHotKeySlotCount (any value, for hostile tests).
  void SetHotKeySlotCount(std::int32_t count);
  std::int32_t GetHotKeySlotCount() const { return HotKeySlotCount; }
  // Marks the first registered slot with this key code as pressed; false when none holds it.
  bool PressHotKey(std::uint8_t keyCode);
  // Key code of slot i (0 = free).
  std::uint8_t HotKeySlotKey(std::int32_t index) const;
  // Occupies slot i with a foreign key (another program's registration).
  void OccupyHotKeySlot(std::int32_t index, std::uint8_t keyCode);

  void SetBeforeRead(TReadHook hook) { BeforeRead = std::move(hook); }
  void SetAfterWrite(TWriteHook hook) { AfterWrite = std::move(hook); }
  void SetAfterExecute(TBlockHook hook) { AfterExecute = std::move(hook); }

  // Failure injection for the transports: the next `count` messages fail that way (count < 0: all
  // from now on). Transports take one failure per message with TakeSendFailure.
  void FailSends(TSendFailure failure, int count = -1);
  void ClearSendFailures();
  // The outcomes of the next messages, one each, taken before the setting of FailSends.
  void PlanSends(const std::vector<TSendFailure>& outcomes);
  TSendFailure TakeSendFailure();

  // Request log (off by default).
  void SetLogging(bool on) { Logging = on; }
  void ClearLog();
  const std::vector<TLoggedWrite>& WriteLog() const { return Writes; }
  const std::vector<TLoggedRead>& ReadLog() const { return Reads; }
  // Writes of one executed block, in order.
  std::vector<TLoggedWrite> WritesInBatch(std::uint64_t batch) const;

  // Executed blocks so far (the number of the last one), and refused ones.
  std::uint64_t BatchCount() const { return Batches; }
  std::uint64_t RefusedCount() const { return Refused; }

 private:
  void AnswerVersionWords(std::uint32_t offset, std::uint32_t size);
  void AfterModuleWrite(std::uint32_t offset, std::uint32_t size);
  void UpdateHotKeyPressed();
  std::int32_t ActiveHotKeySlots() const;

  std::array<std::uint8_t, kSpaceSize> Bytes{};
  std::uint32_t ModuleVersion;
  std::uint32_t SimulatorVersionWord;
  std::uint16_t ClientVersion = 0;
  std::string WindowClass;
  std::int32_t HotKeySlotCount = 0;

  TReadHook BeforeRead;
  TWriteHook AfterWrite;
  TBlockHook AfterExecute;

  std::deque<TSendFailure> PlannedOutcomes;
  TSendFailure PlannedFailure = TSendFailure::None;
  int PlannedFailures = 0;

  bool Logging = false;
  std::vector<TLoggedWrite> Writes;
  std::vector<TLoggedRead> Reads;
  std::uint64_t Batches = 0;
  std::uint64_t Refused = 0;
  TBlockFault LastFault = TBlockFault::None;
};

}  // namespace corvandel
