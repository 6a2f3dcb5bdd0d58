#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>

namespace corvandel {

template <class T>
class TXMLList;

// How a property is written: prProp as an attribute inside the start tag, prAttr as a single child
// element holding the value as its text.
enum TXMLPropertyType : std::uint8_t { prProp = 0, prAttr = 1 };

// One name/value pair of an element; the value is stored unquoted.
//
// A document holds hundreds of thousands of these, so each is 24 bytes: the reader lets the name
// and the value of a parsed property refer to the document's bytes, which the elements keep alive,
// and only a text set later (or one the reader had to change) is a string of the property's own.
// A copy of a property always owns its texts, so it may outlive the document it was taken from.
class TXMLProperty {
 public:
  TXMLProperty() = default;
  TXMLProperty(std::string_view name, std::string_view value, TXMLPropertyType type = prProp)
      : TXMLProperty(Owning(std::string(name), std::string(value), type)) {}
  TXMLProperty(const TXMLProperty& other) : TXMLProperty(other.Name(), other.Value(), other.PropType()) {}
  TXMLProperty& operator=(const TXMLProperty& other) {
    if (this != &other) {
      SetName(other.Name());
      SetValue(other.Value());
      SetPropType(other.PropType());
    }
    return *this;
  }
  ~TXMLProperty() {
    if (Bits & kNameOwned) delete NameText.Owned;
    if (Bits & kValueOwned) delete ValueText.Owned;
  }

  // Valid until the property is changed or destroyed.
  std::string_view Name() const {
    return Bits & kNameOwned ? std::string_view(*NameText.Owned) : std::string_view(NameText.Bytes, NameSize);
  }
  std::string_view Value() const {
    return Bits & kValueOwned ? std::string_view(*ValueText.Owned)
                              : std::string_view(ValueText.Bytes, Bits & kSizeMask);
  }
  TXMLPropertyType PropType() const { return Bits & kAttr ? prAttr : prProp; }

  void SetName(std::string_view name) {
    if (Bits & kNameOwned) {
      NameText.Owned->assign(name);
    } else {
      NameText.Owned = new std::string(name);
      Bits |= kNameOwned;
    }
  }
  void SetValue(std::string_view value) {
    if (Bits & kValueOwned) {
      ValueText.Owned->assign(value);
    } else {
      ValueText.Owned = new std::string(value);
      Bits = (Bits & (kAttr | kNameOwned)) | kValueOwned;
    }
  }
  void SetPropType(TXMLPropertyType type) { Bits = (Bits & ~kAttr) | (type == prAttr ? kAttr : 0); }

 private:
  friend class TXMLList<TXMLProperty>;
  friend class TXMLObject;
  friend class TXMLParser;

  // The longest text a property refers to in place; longer ones are copied.
  static constexpr std::uint32_t kSizeMask = 0x1FFFFFFFu;
  static constexpr std::uint32_t kAttr = 0x20000000u;
  static constexpr std::uint32_t kNameOwned = 0x40000000u;
  static constexpr std::uint32_t kValueOwned = 0x80000000u;

  struct TReferring {};
  // Texts no longer than kSizeMask that outlive the property.
  TXMLProperty(TReferring, const char* name, std::size_t nameSize, const char* value, std::size_t valueSize) noexcept
      : NameText{name},
        ValueText{value},
        NameSize(static_cast<std::uint32_t>(nameSize)),
        Bits(static_cast<std::uint32_t>(valueSize)) {}
  // A property whose texts refer to bytes that outlive it (those of the document its element
  // belongs to); value is owned when given.
  static TXMLProperty Referring(std::string_view name, std::string_view value) {
    TXMLProperty p;
    if (name.size() <= kSizeMask) {
      p.NameText.Bytes = name.data();
      p.NameSize = static_cast<std::uint32_t>(name.size());
    } else {
      p.SetName(name);
    }
    if (value.size() <= kSizeMask) {
      p.ValueText.Bytes = value.data();
      p.Bits |= static_cast<std::uint32_t>(value.size());
    } else {
      p.SetValue(value);
    }
    return p;
  }
  // The same with a value of its own.
  static TXMLProperty Referring(std::string_view name, std::string&& value) {
    auto owned = std::make_unique<std::string>(std::move(value));
    TXMLProperty p = Referring(name, std::string_view());
    p.ValueText.Owned = owned.release();
    p.Bits |= kValueOwned;
    return p;
  }
  // A property that takes over both strings.
  static TXMLProperty Owning(std::string&& name, std::string&& value, TXMLPropertyType type) {
    auto ownedName = std::make_unique<std::string>(std::move(name));
    auto ownedValue = std::make_unique<std::string>(std::move(value));
    TXMLProperty p;
    p.NameText.Owned = ownedName.release();
    p.ValueText.Owned = ownedValue.release();
    p.Bits = kNameOwned | kValueOwned | (type == prAttr ? kAttr : 0);
    return p;
  }

  // Moving keeps texts that refer to the document as they are, so properties move only within
  // their document's tree.
  TXMLProperty(TXMLProperty&& other) noexcept
      : NameText(other.NameText), ValueText(other.ValueText), NameSize(other.NameSize), Bits(other.Bits) {
    other.Bits = 0;
    other.NameSize = 0;
    other.NameText.Bytes = nullptr;
    other.ValueText.Bytes = nullptr;
  }
  TXMLProperty& operator=(TXMLProperty&& other) noexcept {
    if (this != &other) {
      this->~TXMLProperty();
      ::new (static_cast<void*>(this)) TXMLProperty(std::move(other));
    }
    return *this;
  }

  union TText {
    const char* Bytes;    // when not owned: the first byte
    std::string* Owned;  // when owned
  };
  TText NameText{nullptr};
  TText ValueText{nullptr};
  std::uint32_t NameSize = 0;  // when the name is not owned
  std::uint32_t Bits = 0;      // the value's size when not owned, kAttr, kNameOwned, kValueOwned
};

static_assert(sizeof(TXMLProperty) == 24);

}  // namespace corvandel
