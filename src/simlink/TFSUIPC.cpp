/*
 * Talks to the simulator module through a shared memory block that the module reads and writes
 * when asked by a window message. Open finds the module's window (the main class first, then the
 * fallback), registers the message, names a mapping after the process id and a per-process
 * sequence number, and maps it into View. Read and Write append records at Next and remember each
 * in Queue. Process ends the block, sends it through the transport with retries, and copies read
 * replies out with ReplyWalk. The hot key functions are built from Read, Write and Process.
 * ReleaseLink undoes every step of Open and is safe to call at any point.
 */
#include "simlink/TFSUIPC.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "simlink/FSOffsets.h"
#include "simlink/FSUIPCProtocol.h"
#include "simlink/WireBytes.h"
#include "simlink/WireFormat.h"

namespace corvandel {

using namespace fsuipc;
using wire::LoadU32;
using wire::StoreU32;

namespace {

// Open attempts of this process; each attempt takes the next number for its mapping name.
std::atomic<std::uint32_t> Sequence{0};

// Every kind other than a read, including writes, is treated as having a write header.
std::size_t HeaderSize(std::uint32_t kind) {
  return kind == kReadKind ? kReadHeaderSize : kWriteHeaderSize;
}

}  // namespace

TFSUIPC::TFSUIPC(TFSUIPCTransport& transport) : LibVersion(kLibVersion), Transport(transport) {}

TFSUIPC::~TFSUIPC() {
  ReleaseLink();
}

// Returns the number taken by the most recent Open attempt in this process, not a count of open
// links.
std::uint32_t TFSUIPC::MappingSequence() {
  return Sequence.load();
}

// Releases whatever Open acquired so far, so a failed Open leaves the object closed and ready to
// be opened again.
bool TFSUIPC::FailOpen(std::uint32_t& code, std::uint32_t value) {
  ReleaseLink();
  code = value;
  return false;
}

std::uint32_t TFSUIPC::Open(std::uint32_t requested) {
  std::uint32_t code = kCodeOk;
  Open(requested, code);
  return code;
}

bool TFSUIPC::Open(std::uint32_t requested, std::uint32_t& code) {
  // A non-null View marks an open link; it is set only after the mapping has been mapped.
  if (View != nullptr) {
    code = kCodeAlreadyOpen;
    return false;
  }
  FSUIPCVersion = 0;
  FSVersion = 0;

  bool fallback = false;
  Window = Transport.FindModuleWindow(kModuleWindowClass);
  if (Window == 0) {
    Window = Transport.FindModuleWindow(kFallbackWindowClass);
    fallback = true;
  }
  if (Window == 0) return FailOpen(code, kCodeNoModule);

  Message = Transport.RegisterMessage(kMessageName);
  if (Message == 0) return FailOpen(code, kCodeRegisterMessage);

  // The atomic pre-increment gives concurrent Opens in one process distinct numbers, and with them
  // distinct mapping names.
  const std::uint32_t sequence = ++Sequence;
  MappingName = fsuipc::MappingName(Transport.CurrentProcessId(), sequence);
  Atom = Transport.AddAtom(MappingName);
  if (Atom == 0) return FailOpen(code, kCodeAtom);

  if (Transport.CreateMapping(MappingName, kBlockSize, Mapping) != TMappingStatus::Created) {
    Mapping = 0;
    return FailOpen(code, kCodeMapping);
  }
  View = Transport.MapView(Mapping);
  if (View == nullptr) return FailOpen(code, kCodeMapView);
  Next = View;

  // Ask for both version words until the module has filled them; announce ourselves once.
  for (int pass = 0; pass < kVersionPasses && (FSUIPCVersion == 0 || FSVersion == 0); ++pass) {
    std::uint32_t step = kCodeOk;
    if (!Read(fsoffset::kModuleVersion, fsoffset::kModuleVersionSize, &FSUIPCVersion, step) ||
        !Read(fsoffset::kSimulatorVersion, fsoffset::kSimulatorVersionSize, &FSVersion, step) ||
        (pass == 0 && !Write(fsoffset::kClientVersion, fsoffset::kClientVersionSize, &LibVersion, step)) ||
        !Process(step)) {
      return FailOpen(code, step);
    }
    Transport.Sleep(kVersionSleepMs);
  }

  // The high 16 bits of the simulator word must hold the signature and only the low 16 bits are
  // kept. For example, a word of signature<<16 | 7 becomes 7, and Open(7) or Open(0) then
  // succeeds. A failure found through the fallback window gets its own code.
  if (FSUIPCVersion < kMinimumModuleVersion || (FSVersion >> 16) != kSimulatorSignature) {
    return FailOpen(code, fallback ? kCodeWrongModuleVersionFS98 : kCodeWrongModuleVersion);
  }
  FSVersion &= 0xFFFFu;
  if (requested != 0 && requested != FSVersion) return FailOpen(code, kCodeWrongSimulatorVersion);

  code = kCodeOk;
  return true;
}

bool TFSUIPC::Enqueue(std::uint32_t kind, std::uint32_t offset, std::uint32_t size, const void* source,
                      void* destination, std::uint32_t& code) {
  if (View == nullptr) {
    code = kCodeNotOpen;
    return false;
  }
  const std::size_t header = HeaderSize(kind);
  const std::size_t used = static_cast<std::size_t>(Next - View);
  // Sizes are 32-bit: added in 64 bits a huge size cannot wrap past the limit check.
  if (static_cast<std::uint64_t>(used) + kTerminatorSize + size + header > kRequestLimit) {
    code = kCodeRequestTooLarge;
    return false;
  }
  StoreU32(Next + kKindField, kind);
  StoreU32(Next + kOffsetField, offset);
  StoreU32(Next + kSizeField, size);
  // Reads and writes both reserve header plus size bytes. A read's data area is zeroed so the
  // module returns into a clean area.
  if (kind == kReadKind) {
    // The caller's address does not fit the 4-byte field; the field holds the record's number and
    // the address stays in the queue.
    StoreU32(Next + kDestinationField, static_cast<std::uint32_t>(Queue.size()));
    std::memset(Next + header, 0, size);
  } else if (size > 0) {
    std::memcpy(Next + header, source, size);
  }
  // Position is the record's byte offset within the view, so ReplyWalk can find its header again
  // after the exchange.
  Queue.push_back(TQueuedRecord{kind, offset, size, used, destination});
  Next += header + size;
  code = kCodeOk;
  return true;
}

bool TFSUIPC::Read(std::uint32_t offset, std::uint32_t size, void* destination, std::uint32_t& code) {
  return Enqueue(kReadKind, offset, size, nullptr, destination, code);
}

bool TFSUIPC::Read(std::uint32_t offset, std::uint32_t size, void* destination) {
  std::uint32_t code = kCodeOk;
  return Read(offset, size, destination, code);
}

bool TFSUIPC::Write(std::uint32_t offset, std::uint32_t size, const void* source, std::uint32_t& code) {
  // A null source with a nonzero size is refused before anything is queued, and the caller gets
  // kCodeRequestTooLarge. On a closed link the check is skipped so Enqueue can report
  // kCodeNotOpen.
  if (source == nullptr && size > 0 && View != nullptr) {
    // Nothing to copy from: the request cannot be formed.
    code = kCodeRequestTooLarge;
    return false;
  }
  return Enqueue(kWriteKind, offset, size, source, nullptr, code);
}

bool TFSUIPC::Write(std::uint32_t offset, std::uint32_t size, const void* source) {
  std::uint32_t code = kCodeOk;
  return Write(offset, size, source, code);
}

bool TFSUIPC::Process() {
  std::uint32_t code = kCodeOk;
  return Process(code);
}

bool TFSUIPC::Process(std::uint32_t& code) {
  if (View == nullptr) {
    code = kCodeNotOpen;
    return false;
  }
  if (Next == View) {
    code = kCodeNothingQueued;
    return false;
  }
  // The end marker goes right after the last record. Next is reset and the queue moved to Sending
  // first, so new Reads made after this call start a fresh batch.
  StoreU32(Next, kEndKind);
  Next = View;
  Sending.swap(Queue);
  Queue.clear();

  TSendOutcome outcome;
  for (int attempt = 0; attempt < kSendAttempts; ++attempt) {
    outcome = Transport.Send(Window, Message, Atom, kSendTimeoutMs);
    // A window that is gone never answers again, and an abandoned exchange is not tried again.
    if (outcome.Delivered || outcome.LastError == kErrorWindowGone || outcome.LastError == kErrorAbandoned)
      break;
    Transport.Sleep(kRetrySleepMs);
  }

  bool ok = false;
  if (!outcome.Delivered) {
    // An exchange not delivered with no system error is reported as a time-out; any other failure
    // is reported as a send failure.
    code = outcome.LastError == 0 ? kCodeSendTimedOut : kCodeSendFailed;
  } else if (outcome.Result != kModuleSuccess) {
    code = kCodeModuleRefused;
  } else {
    ReplyWalk(Sending);
    code = kCodeOk;
    ok = true;
  }
  Sending.clear();
  return ok;
}

// Copies the replies of the batch just sent. The walk follows the client's own list of what it
// queued: it never reads outside the records it wrote and never copies more than a caller asked for.
// A header the module changed ends the walk there; earlier reads stay copied.
void TFSUIPC::ReplyWalk(const std::vector<TQueuedRecord>& sent) {
  for (std::size_t index = 0; index < sent.size(); ++index) {
    const TQueuedRecord& record = sent[index];
    const std::uint8_t* header = View + record.Position;
    if (LoadU32(header + kKindField) != record.Kind || LoadU32(header + kOffsetField) != record.Offset ||
        LoadU32(header + kSizeField) != record.Size) {
      return;
    }
    if (record.Kind != kReadKind) continue;
    // A read whose number field the module altered ends the walk, so no copy goes to another
    // record's caller.
    if (LoadU32(header + kDestinationField) != static_cast<std::uint32_t>(index)) return;
    if (record.Destination != nullptr && record.Size > 0) {
      std::memcpy(record.Destination, header + kReadHeaderSize, record.Size);
    }
  }
}

void TFSUIPC::Close() {
  // Each registered slot is zeroed in the module with its own Process before the link is released.
  // Drop, by contrast, forgets the slots without writing to the module.
  static constexpr std::uint8_t kFreeSlot[fsoffset::kHotKeySlotSize] = {};
  for (const auto& slot : KeySlots) {
    std::uint32_t code = kCodeOk;
    if (Write(fsoffset::HotKeySlot(slot->SlotIndex), fsoffset::kHotKeySlotSize, kFreeSlot, code)) {
      Process(code);
    }
  }
  KeySlots.clear();
  ReleaseLink();
}

bool TFSUIPC::ModuleThere() {
  // Each window found is released at once; this only probes whether the module is present and
  // opens nothing.
  for (const char* windowClass : {kModuleWindowClass, kFallbackWindowClass}) {
    const TTransportHandle window = Transport.FindModuleWindow(windowClass);
    if (window != 0) {
      Transport.ReleaseWindow(window);
      return true;
    }
  }
  return false;
}

void TFSUIPC::Drop() {
  KeySlots.clear();
  ReleaseLink();
}

void TFSUIPC::ReleaseLink() {
  if (Window != 0) Transport.ReleaseWindow(Window);
  Window = 0;
  Message = 0;
  if (Atom != 0) {
    Transport.DeleteAtom(Atom);
    Atom = 0;
  }
  if (View != nullptr) {
    Transport.UnmapView(View);
    View = nullptr;
  }
  if (Mapping != 0) {
    Transport.CloseMapping(Mapping);
    Mapping = 0;
  }
  Next = nullptr;
  Queue.clear();
}

void TFSUIPC::RegisterHotKey(std::int32_t key) {
  std::uint32_t code = kCodeOk;
  // Reads the module's slot count. If this Process fails, no slot is probed and nothing is
  // registered.
  Read(fsoffset::kHotKeySlotCount, fsoffset::kHotKeySlotCountSize, &KeySlotCount, code);
  if (!Process(code)) return;

  // Whatever the module reports, only the slots below the message display control are probed.
  const std::int32_t probe = std::clamp(KeySlotCount, 0, fsoffset::kHotKeySlotLimit);
  for (std::int32_t i = 0; i < probe; ++i) {
    std::uint8_t value[fsoffset::kHotKeySlotSize] = {};
    Read(fsoffset::HotKeySlot(i), fsoffset::kHotKeySlotSize, value, code);
    if (!Process(code)) return;  // unknown contents: do not take the slot blindly
    // A slot is free when its code byte is zero. The first free slot is taken and the function
    // returns after trying to write it. The slot is remembered only when that write was processed.
    if (value[fsoffset::kHotKeyCodeByte] != 0) continue;

    auto slot = std::make_unique<TKeySlot>();
    slot->RegisteredKey = key;
    slot->SlotIndex = i;
    wire::THotKeySlot::Registration(static_cast<std::uint8_t>(key & 0xFF)).Encode(slot->SlotValue.data());
    Write(fsoffset::HotKeySlot(i), fsoffset::kHotKeySlotSize, slot->SlotValue.data(), code);
    if (Process(code)) KeySlots.push_back(std::move(slot));
    return;
  }
}

bool TFSUIPC::HotKeyPressed(std::int32_t key) {
  std::uint32_t code = kCodeOk;
  std::uint8_t anyPressed = 0;
  // If this Process fails the read is never copied, so anyPressed stays 0 and the call answers
  // false.
  Read(fsoffset::kHotKeyPressedAny, fsoffset::kHotKeyPressedAnySize, &anyPressed, code);
  Process(code);
  if (anyPressed == 0) return false;

  for (const auto& slot : KeySlots) {
    if (slot->RegisteredKey != key) continue;
    const std::uint32_t offset = fsoffset::HotKeySlot(slot->SlotIndex);
    Read(offset, fsoffset::kHotKeySlotSize, slot->SlotValue.data(), code);
    if (!Process(code)) continue;
    // The pressed byte is cleared and the slot written back, so one key press is reported once.
    // Only the first matching pressed slot is handled per call.
    if (slot->SlotValue[fsoffset::kHotKeyPressedByte] != 0) {
      slot->SlotValue[fsoffset::kHotKeyPressedByte] = 0;
      Write(offset, fsoffset::kHotKeySlotSize, slot->SlotValue.data(), code);
      Process(code);
      return true;
    }
  }
  return false;
}

}  // namespace corvandel
