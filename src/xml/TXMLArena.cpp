#include "xml/TXMLArena.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace corvandel {

void TXMLArena::NewBlock(std::size_t bytes) {
  const std::size_t size = std::max(NextBlockSize, bytes + sizeof(TBlock));
  NextBlockSize = std::min(NextBlockSize * 2, kMaxBlockSize);
  auto* block = static_cast<TBlock*>(std::malloc(size));
  if (!block) throw std::bad_alloc();
  block->Next = Blocks;
  Blocks = block;
  Cursor = reinterpret_cast<unsigned char*>(block + 1);
  Limit = reinterpret_cast<unsigned char*>(block) + size;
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
