/*
 * Adds malloc'd blocks to the front of a chain as allocations need them, and frees the whole chain
 * when the last reference is dropped.
 */
#include "xml/TXMLArena.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace corvandel {

void TXMLArena::NewBlock(std::size_t bytes) {
  // A block is NextBlockSize bytes, or larger when the request plus the header does not fit in
  // that size.
  const std::size_t size = std::max(NextBlockSize, bytes + sizeof(TBlock));
  // Block sizes double up to kMaxBlockSize; for example, 4096 becomes 8192. The free room left in
  // the previous block is not used again.
  NextBlockSize = std::min(NextBlockSize * 2, kMaxBlockSize);
  auto* block = static_cast<TBlock*>(std::malloc(size));
  if (!block) throw std::bad_alloc();
  block->Next = Blocks;
  Blocks = block;
  // Usable room starts right after the header, which is 16-byte aligned.
  Cursor = reinterpret_cast<unsigned char*>(block + 1);
  Limit = reinterpret_cast<unsigned char*>(block) + size;
}

void TXMLArena::Release(std::size_t n) {
  // fetch_sub returns the count before the subtraction, so a result equal to n means this call
  // dropped the last reference.
  if (References.fetch_sub(n, std::memory_order_acq_rel) == n) delete this;
}

TXMLArena::~TXMLArena() {
  while (Blocks) {
    TBlock* next = Blocks->Next;
    std::free(Blocks);
    Blocks = next;
  }
}

}  // namespace corvandel
