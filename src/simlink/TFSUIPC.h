#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "simlink/TFSUIPCTransport.h"
#include "simlink/TKeySlot.h"

namespace corvandel {

// The program's one channel to the simulator: queues reads and writes by offset into the shared
// request block, sends a batch with one message to the module's window and hands each read's reply
// to the buffer its caller named. Reports numeric codes (fsuipc::kCode...) and never throws.
class TFSUIPC {
 public:
  // A request as the client queued it; the reply is checked against this, never against the block.
  struct TQueuedRecord {
    std::uint32_t Kind = 0;
    std::uint32_t Offset = 0;
    std::uint32_t Size = 0;
    std::size_t Position = 0;     // where the record starts in the block
    void* Destination = nullptr;  // reads only
  };

  explicit TFSUIPC(TFSUIPCTransport& transport);
  // Releases a link that was left open (without the hot-key writes of Close).
  ~TFSUIPC();
  TFSUIPC(const TFSUIPC&) = delete;
  TFSUIPC& operator=(const TFSUIPC&) = delete;

  // Connects to the module; `requested` is the simulator version number to insist on, 0 for any.
  bool Open(std::uint32_t requested, std::uint32_t& code);
  // The connect handler's form: only the code, 0 when open.
  std::uint32_t Open(std::uint32_t requested);

  // Queues a read of `size` bytes at `offset`; after a successful Process `destination` holds them.
  bool Read(std::uint32_t offset, std::uint32_t size, void* destination, std::uint32_t& code);
  bool Read(std::uint32_t offset, std::uint32_t size, void* destination);
  // Queues a write; the source bytes are copied at once. A null source with a non-zero size cannot
  // form a request and is refused like one that does not fit (15).
  bool Write(std::uint32_t offset, std::uint32_t size, const void* source, std::uint32_t& code);
  bool Write(std::uint32_t offset, std::uint32_t size, const void* source);
  // Sends the queued batch and distributes the replies; the queue is empty afterwards.
  bool Process(std::uint32_t& code);
  bool Process();

  // Frees the hot-key slots in the module, then the link. Harmless on a closed client.
  void Close();
  // Gives up the link without a word to the module (one that does not answer, or that is gone and
  // never knew our hot keys): the slots are forgotten, the link is released.
  void Drop();

  // Occupies a free hot-key slot in the module for the key code in the low byte of `key`.
  void RegisterHotKey(std::int32_t key);
  // True once per press of a registered key.
  bool HotKeyPressed(std::int32_t key);

  // A module window can be found now (what Open looks for first); nothing is kept of it.
  bool ModuleThere();

  bool IsOpen() const { return View != nullptr; }
  std::uint32_t GetFSUIPCVersion() const { return FSUIPCVersion; }
  std::uint32_t GetFSVersion() const { return FSVersion; }
  std::int32_t GetLibVersion() const { return LibVersion; }
  std::int32_t GetKeySlotCount() const { return KeySlotCount; }
  const std::vector<std::unique_ptr<TKeySlot>>& GetKeySlots() const { return KeySlots; }
  // Bytes the queued requests occupy in the block (without the terminator).
  std::size_t QueuedBytes() const { return static_cast<std::size_t>(Next - View); }
  const std::vector<TQueuedRecord>& QueuedRecords() const { return Queue; }
  // The name of the mapping of the current (or last) open attempt.
  const std::string& GetMappingName() const { return MappingName; }

  // Open attempts so far in this process; the next attempt uses this number plus one.
  static std::uint32_t MappingSequence();

 private:
  bool FailOpen(std::uint32_t& code, std::uint32_t value);
  bool Enqueue(std::uint32_t kind, std::uint32_t offset, std::uint32_t size, const void* source,
               void* destination, std::uint32_t& code);
  void ReplyWalk(const std::vector<TQueuedRecord>& sent);
  void ReleaseLink();

  std::uint32_t FSUIPCVersion = 0;
  std::uint32_t FSVersion = 0;
  std::int32_t LibVersion;
  TTransportHandle Window = 0;
  std::uint32_t Message = 0;
  std::uint16_t Atom = 0;
  TTransportHandle Mapping = 0;
  std::uint8_t* View = nullptr;
  std::uint8_t* Next = nullptr;
  std::int32_t KeySlotCount = 0;
  std::vector<std::unique_ptr<TKeySlot>> KeySlots;

  TFSUIPCTransport& Transport;
  // Every queued record in block order; read destinations live here, not in the block.
  std::vector<TQueuedRecord> Queue;
  std::vector<TQueuedRecord> Sending;
  std::string MappingName;
};

}  // namespace corvandel
