#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "xml/TXMLList.h"
#include "xml/TXMLName.h"
#include "xml/TXMLProperty.h"
#include "xml/TXMLValue.h"
#include "xml/XMLText.h"

namespace corvandel {

class TXMLArena;
class TXMLObject;

// What came of LoadFromFile. Read when the file was read whole and parsed (how the parse went is in
// the element's ErrorCode and ErrorPos, as for any parse); otherwise Opened tells whether the file
// could be opened at all, and Reason says in words why it could not be read ("No such file or
// directory", "it is a folder", ...).
struct TXMLFileResult {
  bool Read = false;
  bool Opened = false;
  std::string Reason;

  explicit operator bool() const { return Read; }
};

// Layout of the writer's output: otFile (LF, no indentation), otMemo (CR LF, one space per level),
// otList ("name = value" lines, CR LF).
enum TXMLOutputType : std::uint8_t { otFile = 0, otMemo = 1, otList = 2 };

// Receives tags whose name begins with "!" or "?". Sender is the element in whose content the tag
// stands; ATag is a temporary element with the tag's name and attributes, valid only during the call.
// Any callable bound to its receiver can be assigned; copies (the parser gives every element made
// inside an element a copy of that element's handler) share one callback. One pointer wide, so that
// the many elements of a large document carry it cheaply.
class TSpecialTagEvent {
 public:
  using TFunction = std::function<void(TXMLObject& Sender, TXMLObject& ATag)>;

  TSpecialTagEvent() = default;
  TSpecialTagEvent(std::nullptr_t) {}
  template <class F>
  requires(std::is_invocable_v<F&, TXMLObject&, TXMLObject&> &&
           !std::is_same_v<std::remove_cvref_t<F>, TSpecialTagEvent>) TSpecialTagEvent(F&& function) {
    TFunction f(std::forward<F>(function));
    if (f) Shared = new THolder{1, std::move(f)};
  }
  TSpecialTagEvent(const TSpecialTagEvent& other) noexcept : Shared(other.Shared) {
    if (Shared) Shared->References.fetch_add(1, std::memory_order_relaxed);
  }
  TSpecialTagEvent(TSpecialTagEvent&& other) noexcept : Shared(std::exchange(other.Shared, nullptr)) {}
  TSpecialTagEvent& operator=(TSpecialTagEvent other) noexcept {
    std::swap(Shared, other.Shared);
    return *this;
  }
  ~TSpecialTagEvent() {
    if (Shared && Shared->References.fetch_sub(1, std::memory_order_acq_rel) == 1) delete Shared;
  }

  explicit operator bool() const { return Shared != nullptr; }
  void operator()(TXMLObject& sender, TXMLObject& tag) const {
    if (Shared) Shared->Function(sender, tag);
  }

 private:
  struct THolder {
    std::atomic<std::size_t> References;
    const TFunction Function;
  };
  THolder* Shared = nullptr;  // never holds an empty function
};

// One element of a document tree; the object a document is loaded on serves as the document node,
// its children being the document's top-level elements. An element owns its children and properties.
//
// The reader places the elements it builds for a plain TXMLObject document in one arena that lives
// until the last of them is destroyed, together with the document's bytes, which their names and
// the names and values of their properties refer to; they behave like any other element (a child
// taken out with ChildExtract keeps the arena alive). Classes derived from TXMLObject must not declare their own
// operator new or delete.
class TXMLObject {
 public:
  static void* operator new(std::size_t size) { return ::operator new(size); }
  static void* operator new(std::size_t size, TXMLArena& arena);
  static void operator delete(void* p, TXMLArena& arena) noexcept;
  // Destroys the element and returns its memory to wherever it came from.
  static void operator delete(TXMLObject* p, std::destroying_delete_t) noexcept;

  TXMLObject();
  explicit TXMLObject(std::string_view name);
  TXMLObject(std::string_view name, std::string_view value);
  TXMLObject(const TXMLObject&) = delete;
  TXMLObject& operator=(const TXMLObject&) = delete;
  // Frees the children (the whole subtree, without recursion), then the properties.
  virtual ~TXMLObject();

  // Hands a special tag to OnSpecialTag (Sender = this element) when a handler is set.
  void DoSpecialTag(TXMLObject& tag);

  // The child at index, or null when the index lies outside 0 to count - 1.
  TXMLObject* GetChilds(int index);
  const TXMLObject* GetChilds(int index) const;
  int GetChildCount() const { return static_cast<int>(Childs.size()); }
  // The property at index, or null; valid until the property list changes.
  TXMLProperty* GetProps(int index);
  const TXMLProperty* GetProps(int index) const;
  int GetPropCount() const { return static_cast<int>(Props.size()); }

  // Reads one attribute segment (name, "=", double-quoted value) between the two positions of text
  // and appends it as a prProp property; a segment without "=" outside quotes adds nothing.
  void XMLExtractProperty(std::string_view text, TXMLPos first, TXMLPos last);
  // Splits the attribute text of a start tag at spaces outside quotes and reads each segment.
  void XMLReadProperties(std::string_view text, TXMLPos first, TXMLPos last);
  // The prProp properties as attribute text: NAME="value" joined by single spaces, quotes doubled.
  std::string XMLWriteProperties() const;

  // Appends a new plain element; its Parent stays null.
  TXMLObject* ChildAdd(std::string_view name, std::string_view value);
  // Removes and destroys the child at index; an index out of range does nothing.
  void ChildDelete(int index);
  // Removes the child at index and hands it over; null when out of range.
  std::unique_ptr<TXMLObject> ChildExtract(int index);
  // Removes elements without children, properties and value from the whole subtree.
  void ChildsPurgeEmpty();
  // Empties Name and Value and destroys all properties and children; Parent, handler and error stay.
  void Clear();
  // Reads count bytes from the stream's position and parses them into this element, appending to
  // the children it already has. When the stream ends early only the bytes it delivered are parsed.
  void LoadFromStream(std::istream& stream, std::int64_t count);
  // Reads the file at path whole, once, into a buffer that the elements built keep, and parses it
  // there: the element ends up as LoadFromStream leaves it on a stream over the same file and its
  // size. When the file
  // cannot be opened or read to its end the element stays as it was and the result says why.
  TXMLFileResult LoadFromFile(const std::string& path);
  void PropAdd(std::string_view name, std::string_view value);
  // The value of the last property of that name (ignoring case); when that is empty, the value of
  // the last direct child of that name; else empty. Valid until the tree changes.
  std::string_view PropByName(std::string_view name) const;
  // Writes AsString(0, otMemo), without terminator.
  void SaveToStream(std::ostream& stream) const;
  // Turns leaf children (no children, no properties) into prAttr properties, whole subtree.
  void SingleChildsToProps();
  // Turns prAttr properties back into plain leaf children appended at the end, whole subtree.
  void PropsToSingleChilds();
  // The one factory the parser makes elements with; a derived class makes the parser build its own.
  virtual std::unique_ptr<TXMLObject> CreateNewTag(std::string_view name);
  // The first direct child whose name matches (ignoring case) and, when value is not empty, whose
  // value matches too; every match is appended to list when one is given.
  TXMLObject* FindChild(std::string_view name, std::string_view value = {},
                        std::vector<TXMLObject*>* list = nullptr);
  const TXMLObject* FindChild(std::string_view name, std::string_view value = {},
                              std::vector<const TXMLObject*>* list = nullptr) const;
  // Parses positions first to last of text into this element: top-level elements become children,
  // the last non-empty text run between them the value. Sets ErrorCode and ErrorPos; stops at the
  // first error and keeps what was built. Positions are clamped to the text.
  void XMLParse(std::string_view text, TXMLPos first, TXMLPos last);
  // Writes this element and its subtree at an indentation level in one of the three layouts.
  std::string AsString(int level, TXMLOutputType type) const;
  void SetValue(std::string_view value) { Value.assign(value); }
  const std::string& GetValue() const { return Value.Get(); }

  TXMLName Name;
  // Result of the last XMLParse on this element (kXMLOk or a kXML... code) and its position. The
  // code is declared beside the name so that the two share sixteen bytes.
  std::int32_t ErrorCode = kXMLOk;
  // The element in whose content the parser found this one; never set by ChildAdd or CreateNewTag.
  TXMLObject* Parent = nullptr;
  // Copied by the parser from an element to every element created inside it.
  TSpecialTagEvent OnSpecialTag;
  TXMLPos ErrorPos = 0;

 private:
  friend class TXMLParser;
  struct TPlaced {};
  // An element the reader places in an arena; its name refers to the document's bytes, which the
  // arena keeps.
  TXMLObject(TPlaced, const char* name, std::size_t nameSize, TXMLObject* parent, TXMLArena* arena)
      : Name(TXMLName::TReferring{}, name, nameSize), Parent(parent), Arena(arena) {}

  TXMLList<std::unique_ptr<TXMLObject>> Childs;
  TXMLList<TXMLProperty> Props;
  TXMLValue Value;
  TXMLArena* Arena = nullptr;  // where the element lives, when the reader placed it
};

}  // namespace corvandel
