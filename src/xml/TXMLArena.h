#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace corvandel {

// Memory for the elements and lists of one parsed document, handed out in blocks and freed all
// at once when the last element placed in it is destroyed. Elements placed here hold a reference;
// whoever makes the arena holds one more until it calls Release.
class TXMLArena {
 public:
  explicit TXMLArena(std::size_t firstBlockSize) : NextBlockSize(firstBlockSize) {}
  TXMLArena(const TXMLArena&) = delete;
  TXMLArena& operator=(const TXMLArena&) = delete;

  // Room for n objects of type T, aligned for T (at most 16).
  template <class T>
  T* Allocate(std::size_t n) {
    return static_cast<T*>(Allocate(n * sizeof(T), alignof(T)));
  }
  void* Allocate(std::size_t bytes, std::size_t align);
  void AddReferences(std::size_t n) { References.fetch_add(n, std::memory_order_relaxed); }
  // Drops one reference; the last one frees the arena with all its blocks.
  void Release();

 private:
  ~TXMLArena();

  // Blocks stay below the size at which the C library maps memory of its own, so that the memory of
  // one document is reused for the next instead of being handed back to the system and faulted in
  // again.
 public:
  static constexpr std::size_t kMaxBlockSize = 64 * 1024 - 64;
  struct TBlock {
    TBlock* Next;
    std::size_t Size;
  };
  std::atomic<std::size_t> References{1};
  TBlock* Blocks = nullptr;
  unsigned char* Cursor = nullptr;
  unsigned char* Limit = nullptr;
  std::size_t NextBlockSize;
};

}  // namespace corvandel
