#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace corvandel {

// Memory for the elements and lists of one parsed document, handed out from blocks and freed all
// at once when the last element placed in it is destroyed, together with the document's bytes when
// the arena keeps them (the texts of its elements may refer to them). Elements placed here hold a reference;
// whoever makes the arena holds one more until it calls Release. Objects kept here are 8-byte
// aligned and a multiple of 8 bytes long.
class TXMLArena {
 public:
  // Blocks stay below the size at which the C library maps memory of its own, so that the memory
  // of one document is reused for the next instead of being handed back to the system.
  static constexpr std::size_t kMaxBlockSize = 64 * 1024 - 64;

  explicit TXMLArena(std::size_t firstBlockSize) : NextBlockSize(firstBlockSize) {}
  TXMLArena(const TXMLArena&) = delete;
  TXMLArena& operator=(const TXMLArena&) = delete;

  // Room for n objects of type T.
  template <class T>
  T* Allocate(std::size_t n) {
    static_assert(alignof(T) <= 8 && sizeof(T) % 8 == 0);
    const std::size_t bytes = n * sizeof(T);
    if (static_cast<std::size_t>(Limit - Cursor) < bytes) NewBlock(bytes);
    T* at = reinterpret_cast<T*>(Cursor);
    Cursor += bytes;
    return at;
  }
  // The free room from here on, with space for at least n objects of type T; room tells how many
  // fit. Nothing is taken until Commit.
  template <class T>
  T* Reserve(std::size_t n, std::size_t& room) {
    static_assert(alignof(T) <= 8 && sizeof(T) % 8 == 0);
    if (static_cast<std::size_t>(Limit - Cursor) < n * sizeof(T)) NewBlock(n * sizeof(T));
    room = static_cast<std::size_t>(Limit - Cursor) / sizeof(T);
    return reinterpret_cast<T*>(Cursor);
  }
  // The end of the free room.
  const unsigned char* RoomEnd() const { return Limit; }
  // Takes the reserved room up to end.
  void Commit(const void* end) { Cursor = static_cast<unsigned char*>(const_cast<void*>(end)); }
  // Keeps the document's bytes until the arena is freed.
  void Keep(std::unique_ptr<char[]> bytes) { Bytes = std::move(bytes); }
  void AddReferences(std::size_t n) { References.fetch_add(n, std::memory_order_relaxed); }
  // Drops n references; the last one frees the arena with all its blocks.
  void Release(std::size_t n = 1);

 private:
  ~TXMLArena();
  void NewBlock(std::size_t bytes);

  struct alignas(16) TBlock {
    TBlock* Next;
  };
  std::atomic<std::size_t> References{1};
  TBlock* Blocks = nullptr;
  unsigned char* Cursor = nullptr;
  unsigned char* Limit = nullptr;
  std::size_t NextBlockSize;
  std::unique_ptr<char[]> Bytes;
};

}  // namespace corvandel
