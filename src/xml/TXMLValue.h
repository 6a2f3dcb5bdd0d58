#pragma once

#include <cstdint>
#include <new>
#include <string>
#include <string_view>
#include <utility>

namespace corvandel {

// The text value of an element, kept out of line: most elements of a document have none, and a
// pointer is a quarter of the size of a string. The string lives on the heap, or in storage lent by
// the arena of a parsed document (which then outlives it); either way the value owns its text.
class TXMLValue {
 public:
  TXMLValue() = default;
  TXMLValue(std::string_view text) {
    if (!text.empty()) Text = Tag(new std::string(text), false);
  }
  TXMLValue(const TXMLValue&) = delete;
  TXMLValue& operator=(const TXMLValue&) = delete;
  ~TXMLValue() { Reset(); }

  const std::string& Get() const { return Text ? *String() : Empty(); }
  // Whether a string is held (it may be empty).
  bool held() const { return Text != 0; }
  bool empty() const { return !Text || String()->empty(); }
  void assign(std::string_view text) {
    if (Text) {
      String()->assign(text);
    } else if (!text.empty()) {
      Text = Tag(new std::string(text), false);
    }
  }
  void clear() {
    if (Text) String()->clear();
  }
  // The text for writing, made empty on the heap when there is none yet.
  std::string& Ref() {
    if (!Text) Text = Tag(new std::string, false);
    return *String();
  }
  // The text for writing; when there is none yet it is made empty in storage that someone else
  // owns and that outlives this value.
  std::string& RefIn(void* storage) {
    if (!Text) Text = Tag(::new (storage) std::string, true);
    return *String();
  }
  // Hands the text over, leaving the value empty.
  std::string Take() {
    if (!Text) return {};
    std::string out = std::move(*String());
    String()->clear();
    return out;
  }

 private:
  static const std::string& Empty() { return kEmpty; }
  static std::uintptr_t Tag(std::string* s, bool lent) {
    return reinterpret_cast<std::uintptr_t>(s) | (lent ? kLent : 0);
  }
  std::string* String() const { return reinterpret_cast<std::string*>(Text & ~kLent); }
  void Reset() {
    if (!Text) return;
    if (Text & kLent) {
      String()->~basic_string();
    } else {
      delete String();
    }
    Text = 0;
  }

  static inline const std::string kEmpty;
  static constexpr std::uintptr_t kLent = 1;  // the string's storage belongs to someone else
  std::uintptr_t Text = 0;                    // the string with the kLent bit, or 0 for none
};

}  // namespace corvandel
