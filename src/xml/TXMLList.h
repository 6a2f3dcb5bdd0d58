#pragma once

#include <algorithm>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <utility>

namespace corvandel {

// The owning list behind an element's children and properties: a plain growable array whose
// storage is either its own (heap) or lent by the element's arena, where the reader places a
// parsed document's lists at their exact size. Lent storage is never freed by the list.
template <class T>
class TXMLList {
 public:
  TXMLList() = default;
  TXMLList(const TXMLList&) = delete;
  TXMLList& operator=(const TXMLList&) = delete;
  TXMLList(TXMLList&& other) noexcept { Take(other); }
  TXMLList& operator=(TXMLList&& other) noexcept {
    if (this != &other) {
      Reset();
      Take(other);
    }
    return *this;
  }
  ~TXMLList() { Reset(); }

  std::size_t size() const { return Count; }
  bool empty() const { return Count == 0; }
  T& operator[](std::size_t i) { return Data[i]; }
  const T& operator[](std::size_t i) const { return Data[i]; }
  T* begin() { return Data; }
  T* end() { return Data + Count; }
  const T* begin() const { return Data; }
  const T* end() const { return Data + Count; }
  T& back() { return Data[Count - 1]; }

  template <class... A>
  T& emplace_back(A&&... args) {
    if (Count == Capacity()) Grow(std::size_t{Count} + 1);
    T* slot = ::new (static_cast<void*>(Data + Count)) T(std::forward<A>(args)...);
    ++Count;
    return *slot;
  }
  // Constructs the new last entry straight from what make returns.
  template <class F>
  T& emplace_back_from(F&& make) {
    if (Count == Capacity()) Grow(std::size_t{Count} + 1);
    T* slot = ::new (static_cast<void*>(Data + Count)) T(make());
    ++Count;
    return *slot;
  }
  void push_back(T&& value) { emplace_back(std::move(value)); }
  void reserve(std::size_t n) {
    if (n > Capacity()) Grow(n);
  }
  // Removes the entry at index, keeping the order of the others.
  void erase(std::size_t index) {
    std::move(Data + index + 1, Data + Count, Data + index);
    Data[--Count].~T();
  }
  // Drops the entries from index n on.
  void truncate(std::size_t n) {
    while (Count > n)
      Data[--Count].~T();
  }
  void clear() { truncate(0); }
  // Takes storage for n entries that someone else owns and outlives the list, the first
  // constructed of them already in place (the list owns those from now on); the list must be empty
  // and own no storage.
  void lend(T* storage, std::size_t n, std::size_t constructed = 0) {
    Data = storage;
    Count = static_cast<std::uint32_t>(constructed);
    CapacityAndLent = static_cast<std::uint32_t>(n) | kLent;
  }

 private:
  void Grow(std::size_t need) {
    constexpr std::size_t kMax = UINT32_MAX / 2;
    if (need > kMax) throw std::length_error("TXMLList too long");
    const std::size_t capacity =
        std::min(kMax, std::max<std::size_t>({need, std::size_t{Capacity()} * 2, 4}));
    T* fresh = static_cast<T*>(::operator new(capacity * sizeof(T)));
    for (std::uint32_t i = 0; i < Count; ++i) {
      ::new (static_cast<void*>(fresh + i)) T(std::move(Data[i]));
      Data[i].~T();
    }
    if (!(CapacityAndLent & kLent)) ::operator delete(Data);
    Data = fresh;
    CapacityAndLent = static_cast<std::uint32_t>(capacity);
  }
  void Reset() {
    clear();
    if (!(CapacityAndLent & kLent)) ::operator delete(Data);
    Data = nullptr;
    CapacityAndLent = 0;
  }
  void Take(TXMLList& other) {
    Data = std::exchange(other.Data, nullptr);
    Count = std::exchange(other.Count, 0);
    CapacityAndLent = std::exchange(other.CapacityAndLent, 0);
  }
  std::uint32_t Capacity() const { return CapacityAndLent & ~kLent; }

  static constexpr std::uint32_t kLent = 0x80000000u;  // the storage belongs to someone else
  T* Data = nullptr;
  std::uint32_t Count = 0;
  std::uint32_t CapacityAndLent = 0;
};

}  // namespace corvandel
