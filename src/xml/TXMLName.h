#pragma once

#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

namespace corvandel {

// The name of an element, read as a std::string_view. Twelve bytes, so that it shares sixteen with
// the element's error code: a name of up to eight bytes is kept inline and a longer one in a string
// of its own, while a name the reader read refers to the document's bytes, which the element keeps
// alive. A copy never refers to a document, so it may outlive the element it was taken from.
class alignas(4) TXMLName {
 public:
  TXMLName() noexcept = default;
  explicit TXMLName(std::string_view text) { Assign(text); }
  TXMLName(const TXMLName& other) { Assign(other.View()); }
  TXMLName& operator=(const TXMLName& other) {
    if (this != &other) *this = other.View();
    return *this;
  }
  TXMLName& operator=(std::string_view text) {
    if (Kind() == kOwned) {
      Owned()->assign(text);
    } else {
      Assign(text);
    }
    return *this;
  }
  ~TXMLName() {
    if (Kind() == kOwned) delete Owned();
  }

  std::string_view View() const noexcept {
    switch (Kind()) {
      case kInline:
        return {reinterpret_cast<const char*>(Bytes), Size()};
      case kView:
        return {Pointer<const char>(), Size()};
      default:
        return *Owned();
    }
  }
  operator std::string_view() const noexcept { return View(); }
  std::size_t size() const noexcept { return View().size(); }
  bool empty() const noexcept { return View().empty(); }
  void clear() { *this = std::string_view(); }

  friend bool operator==(const TXMLName& a, const TXMLName& b) noexcept { return a.View() == b.View(); }
  friend bool operator==(const TXMLName& a, std::string_view b) noexcept { return a.View() == b; }
  friend std::ostream& operator<<(std::ostream& out, const TXMLName& name);

 private:
  friend class TXMLObject;

  static constexpr std::uint32_t kSizeMask = 0x3FFFFFFFu;
  static constexpr std::uint32_t kInline = 0;
  static constexpr std::uint32_t kView = 1;
  static constexpr std::uint32_t kOwned = 2;
  static constexpr std::size_t kInlineSize = 8;

  struct TReferring {};
  // A name that refers to bytes which outlive it.
  TXMLName(TReferring, const char* text, std::size_t size) {
    if (size > kSizeMask) {
      Assign({text, size});
    } else {
      SetPointer(text);
      Info = (kView << 30) | static_cast<std::uint32_t>(size);
    }
  }

  std::uint32_t Kind() const noexcept { return Info >> 30; }
  std::size_t Size() const noexcept { return Info & kSizeMask; }
  template <class T>
  T* Pointer() const noexcept {
    T* p;
    std::memcpy(&p, Bytes, sizeof p);
    return p;
  }
  std::string* Owned() const noexcept { return Pointer<std::string>(); }
  void SetPointer(const void* p) noexcept { std::memcpy(Bytes, &p, sizeof p); }
  // Stores text in the way its size calls for; whatever was held before must not be owned.
  void Assign(std::string_view text) {
    if (text.size() <= kInlineSize) {
      if (!text.empty()) std::memmove(Bytes, text.data(), text.size());
      Info = static_cast<std::uint32_t>(text.size());
    } else {
      SetPointer(new std::string(text));
      Info = kOwned << 30;
    }
  }

  unsigned char Bytes[8]{};  // the text itself, or a pointer to it
  std::uint32_t Info = 0;    // the kind in the top two bits, below it the size (not for kOwned)
};

static_assert(sizeof(TXMLName) == 12);

}  // namespace corvandel
