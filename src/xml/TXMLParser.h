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
  static void ReadProperties(TXMLObject& element, std::string_view text, TXMLPos first, TXMLPos last);
  static void ExtractProperty(TXMLObject& element, std::string_view text, TXMLPos first, TXMLPos last);

  static TXMLList<std::unique_ptr<TXMLObject>>& ChildsOf(TXMLObject& element) { return element.Childs; }
  static TXMLList<TXMLProperty>& PropsOf(TXMLObject& element) { return element.Props; }
  // The element's value for writing; an element placed in arena keeps it there too.
  static std::string& ValueOf(TXMLObject& element, TXMLArena* arena = nullptr);
  // Constructs a plain element in storage from arena (which it then holds a reference to), its
  // name made by makeName.
  template <class F>
  static TXMLObject* Place(void* storage, TXMLArena& arena, TXMLObject* parent, F&& makeName) {
    return ::new (storage) TXMLObject(TXMLObject::TPlaced{}, std::forward<F>(makeName), parent, &arena);
  }
};

}  // namespace corvandel
