#include "xml/TXMLArena.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace corvandel {

void* TXMLArena::Allocate(std::size_t bytes, std::size_t align) {
  auto at = reinterpret_cast<std::uintptr_t>(Cursor);
  at = (at + align - 1) & ~(std::uintptr_t{align} - 1);
  if (!Cursor || at + bytes > reinterpret_cast<std::uintptr_t>(Limit)) {
    const std::size_t size = std::max(NextBlockSize, bytes + sizeof(TBlock) + 16);
    NextBlockSize = std::min<std::size_t>(NextBlockSize * 2, kMaxBlockSize);
    auto* block = static_cast<TBlock*>(std::malloc(size));
    if (!block) throw std::bad_alloc();
    block->Next = Blocks;
    block->Size = size;
    Blocks = block;
    Cursor = reinterpret_cast<unsigned char*>(block + 1);
    Limit = reinterpret_cast<unsigned char*>(block) + size;
    at = reinterpret_cast<std::uintptr_t>(Cursor);
    at = (at + align - 1) & ~(std::uintptr_t{align} - 1);
  }
  Cursor = reinterpret_cast<unsigned char*>(at + bytes);
  return reinterpret_cast<void*>(at);
}

void TXMLArena::Release() {
  if (References.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

TXMLArena::~TXMLArena() {
  while (Blocks) {
    TBlock* next = Blocks->Next;
    std::free(Blocks);
    Blocks = next;
  }
}

}  // namespace corvandel
