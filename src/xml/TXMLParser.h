#pragma once

// The reader behind TXMLObject::XMLParse and the attribute operations; used by TXMLObject only.

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "xml/TXMLObject.h"
#include "xml/XMLText.h"

namespace corvandel {

// Parses document text into a TXMLObject tree.
//
// The result is defined by a simple procedure: each element looks for its own end tag with the
// quote-aware FindString before its content is parsed, and the content is then parsed inside the
// stretch up to that end tag. Done literally that costs nesting depth times document length. The
// reader gets the same result in one forward pass instead: a scan that opens and closes elements as
// it meets their tags can vouch for an element's end tag being the first one the procedure would
// find, unless something between the two could hide or fake it (a "<" inside a tag, an end tag
// that does not close the innermost open element, an element nested in one of the same name, or an
// odd number of double quotes in the text between). Where it cannot vouch, the procedure's own
// search is used for that element.
class TXMLParser {
 public:
  static void Parse(TXMLObject& root, std::string_view text, TXMLPos first, TXMLPos last);
  // The same on bytes that bytes owns: the elements placed for them keep them, and their texts may
  // refer to them instead of being copied.
  static void Parse(TXMLObject& root, std::string_view text, TXMLPos first, TXMLPos last,
                    std::unique_ptr<char[]> bytes);
  static void ReadProperties(TXMLObject& element, std::string_view text, TXMLPos first, TXMLPos last);
  static void ExtractProperty(TXMLObject& element, std::string_view text, TXMLPos first, TXMLPos last);

  static TXMLList<std::unique_ptr<TXMLObject>>& ChildsOf(TXMLObject& element) { return element.Childs; }
  static TXMLList<TXMLProperty>& PropsOf(TXMLObject& element) { return element.Props; }
  // The element's value for writing; an element placed in arena keeps it there too.
  static std::string& ValueOf(TXMLObject& element, TXMLArena* arena = nullptr);
  // Constructs a property in storage whose texts refer to bytes that outlive it; a value given as
  // a string is its own.
  static void PlaceProperty(void* storage, std::string_view name, std::string_view value) {
    if (name.size() <= TXMLProperty::kSizeMask && value.size() <= TXMLProperty::kSizeMask) {
      PlaceShortProperty(storage, name.data(), name.size(), value.data(), value.size());
    } else {
      ::new (storage) TXMLProperty(TXMLProperty::Referring(name, value));
    }
  }
  static void PlaceProperty(void* storage, std::string_view name, std::string&& value) {
    ::new (storage) TXMLProperty(TXMLProperty::Referring(name, std::move(value)));
  }
  // The same for texts known to be no longer than TXMLProperty::kSizeMask.
  static void PlaceShortProperty(void* storage, const char* name, std::size_t nameSize, const char* value,
                                 std::size_t valueSize) noexcept {
    ::new (storage) TXMLProperty(TXMLProperty::TReferring{}, name, nameSize, value, valueSize);
  }
  // Moves a property to storage and ends it where it was.
  static void MoveProperty(void* storage, TXMLProperty& from) noexcept {
    ::new (storage) TXMLProperty(std::move(from));
    from.~TXMLProperty();
  }
  // Constructs a plain element in storage from arena (which it then holds a reference to), its
  // name referring to bytes that arena keeps.
  static TXMLObject* Place(void* storage, TXMLArena& arena, TXMLObject* parent, std::string_view name) {
    return ::new (storage) TXMLObject(TXMLObject::TPlaced{}, name.data(), name.size(), parent, &arena);
  }
};

}  // namespace corvandel
