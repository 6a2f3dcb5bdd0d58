/*
 * Builds an element tree in which each element holds a name, a value, a property list and the
 * children it owns. Elements that the reader places in an arena hold a reference on it; elements
 * made here live on the heap, and the destroying delete picks the right way to free each kind.
 * Loading reads a whole file or stream into one buffer and hands it to TXMLParser::Parse together
 * with the document. Teardown, purging, conversion between children and properties, and AsString
 * all walk the tree with explicit stacks instead of recursion, so a deep tree cannot exhaust the
 * call stack.
 */
#include "xml/TXMLObject.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <istream>
#include <limits>
#include <ostream>
#include <string_view>
#include <utility>

#include "xml/TXMLArena.h"
#include "xml/TXMLParser.h"

namespace corvandel {

namespace {

using TChildList = TXMLList<std::unique_ptr<TXMLObject>>;

bool HasPropOfType(const TXMLList<TXMLProperty>& props, TXMLPropertyType type) {
  return std::any_of(props.begin(), props.end(),
                     [type](const TXMLProperty& p) { return p.PropType() == type; });
}

// Only ASCII letters are raised and every other byte passes through unchanged; for example, "ab-c"
// becomes "AB-C".
void AppendUpper(std::string& out, std::string_view name) {
  for (char c : name)
    out.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c);
}

// Only prProp properties are written as attributes; AsString writes prAttr properties as child
// tags instead.
void AppendAttributes(std::string& out, const TXMLList<TXMLProperty>& props) {
  bool first = true;
  for (const TXMLProperty& p : props) {
    if (p.PropType() != prProp) continue;
    if (!first) out.push_back(' ');
    first = false;
    AppendUpper(out, p.Name());
    out += "=\"";
    for (char c : p.Value()) {
      out.push_back(c);
      // A quote inside a value is doubled, so a"b is written as "a""b".
      if (c == '"') out.push_back('"');
    }
    out.push_back('"');
  }
}

}  // namespace

// The size is rounded up to whole 8-byte words to meet the arena's rule; for example, 100 bytes
// takes 13 words, or 104 bytes.
void* TXMLObject::operator new(std::size_t size, TXMLArena& arena) {
  return arena.Allocate<std::uint64_t>((size + 7) / 8);
}

// The language calls this only when a constructor in an arena new-expression throws. It frees
// nothing, because the memory goes when the arena does.
void TXMLObject::operator delete(void*, TXMLArena&) noexcept {}

// The arena pointer is read before the destructor ends the object's lifetime. dynamic_cast<void*>
// gives the address of the most-derived object, which is what the heap branch must free. An arena
// element only gives back its reference.
void TXMLObject::operator delete(TXMLObject* p, std::destroying_delete_t) noexcept {
  TXMLArena* arena = p->Arena;
  void* block = dynamic_cast<void*>(p);
  p->~TXMLObject();
  if (arena) {
    arena->Release();
  } else {
    ::operator delete(block);
  }
}

std::ostream& operator<<(std::ostream& out, const TXMLName& name) {
  const std::string_view text = name.View();
  // The view is written with its length, so text without a terminating zero byte still prints
  // whole.
  return out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

TXMLObject::TXMLObject() = default;

TXMLObject::TXMLObject(std::string_view name) : Name(name) {}

TXMLObject::TXMLObject(std::string_view name, std::string_view value) : Name(name), Value(value) {}

TXMLObject::~TXMLObject() {
  // Take the subtree apart level by level so that a deep tree cannot exhaust the stack. Elements
  // the reader placed in an arena give their references back in one go per arena.
  TChildList pending = std::move(Childs);
  TXMLArena* arena = nullptr;
  std::size_t released = 0;
  while (!pending.empty()) {
    // release() takes the child out of its unique_ptr, so dropping the pointer does not delete the
    // child recursively.
    TXMLObject* child = pending.back().release();
    pending.truncate(pending.size() - 1);
    // Grandchildren move into pending, which turns the tree's depth into the list's length.
    for (auto& grandChild : child->Childs)
      pending.push_back(std::move(grandChild));
    // The child is left with no children, so its own destructor has nothing to walk.
    child->Childs.clear();
    if (!child->Arena) {
      delete child;
      continue;
    }
    // Consecutive children from one arena are counted and released with a single call. For
    // example, three children from arena A and then one from B give Release(3) on A and, at the
    // end, Release(1) on B.
    if (child->Arena != arena) {
      if (arena) arena->Release(released);
      arena = child->Arena;
      released = 0;
    }
    // Only the destructor runs for an arena child; its memory stays in the arena and its reference
    // is counted in released.
    child->~TXMLObject();
    ++released;
  }
  if (arena) arena->Release(released);
}

void TXMLObject::DoSpecialTag(TXMLObject& tag) {
  if (OnSpecialTag) OnSpecialTag(*this, tag);
}

// A negative or out-of-range index gives null instead of an out-of-bounds access.
TXMLObject* TXMLObject::GetChilds(int index) {
  return index >= 0 && static_cast<std::size_t>(index) < Childs.size() ? Childs[index].get() : nullptr;
}

const TXMLObject* TXMLObject::GetChilds(int index) const {
  return index >= 0 && static_cast<std::size_t>(index) < Childs.size() ? Childs[index].get() : nullptr;
}

TXMLProperty* TXMLObject::GetProps(int index) {
  return index >= 0 && static_cast<std::size_t>(index) < Props.size() ? &Props[index] : nullptr;
}

const TXMLProperty* TXMLObject::GetProps(int index) const {
  return index >= 0 && static_cast<std::size_t>(index) < Props.size() ? &Props[index] : nullptr;
}

void TXMLObject::XMLExtractProperty(std::string_view text, TXMLPos first, TXMLPos last) {
  TXMLParser::ExtractProperty(*this, text, first, last);
}

void TXMLObject::XMLReadProperties(std::string_view text, TXMLPos first, TXMLPos last) {
  TXMLParser::ReadProperties(*this, text, first, last);
}

std::string TXMLObject::XMLWriteProperties() const {
  std::string out;
  AppendAttributes(out, Props);
  return out;
}

// The child is heap-allocated. The returned pointer stays valid when the list grows, because only
// the unique_ptr moves.
TXMLObject* TXMLObject::ChildAdd(std::string_view name, std::string_view value) {
  Childs.push_back(std::make_unique<TXMLObject>(name, value));
  return Childs.back().get();
}

// An out-of-range index is ignored. The remaining children keep their order.
void TXMLObject::ChildDelete(int index) {
  if (index >= 0 && static_cast<std::size_t>(index) < Childs.size())
    Childs.erase(static_cast<std::size_t>(index));
}

// The caller takes ownership of the child; an out-of-range index gives null and leaves the list
// unchanged.
std::unique_ptr<TXMLObject> TXMLObject::ChildExtract(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= Childs.size()) return nullptr;
  std::unique_ptr<TXMLObject> child = std::move(Childs[static_cast<std::size_t>(index)]);
  Childs.erase(static_cast<std::size_t>(index));
  return child;
}

void TXMLObject::ChildsPurgeEmpty() {
  // Post-order walk: an element's children are purged before the element itself is judged.
  struct TFrame {
    TXMLObject* Element;
    bool Expanded;
  };
  std::vector<TFrame> stack{{this, false}};
  while (!stack.empty()) {
    // Expanded is set before the children are pushed, because push_back may move the stack and
    // leave frame dangling.
    TFrame& frame = stack.back();
    TXMLObject* element = frame.Element;
    if (!frame.Expanded) {
      frame.Expanded = true;
      for (auto& child : element->Childs)
        stack.push_back({child.get(), false});
      continue;
    }
    stack.pop_back();
    TChildList& childs = element->Childs;
    // An empty child is reset to null in place and the list is compacted afterwards. The element
    // the walk starts from is never removed, only its descendants.
    for (std::size_t i = childs.size(); i-- > 0;) {
      const TXMLObject& child = *childs[i];
      if (child.Childs.empty() && child.Props.empty() && child.Value.empty()) childs[i].reset();
    }
    // std::remove moves the non-null children to the front in their order, and truncate destroys
    // the null tail. For example, with <a><b/></a>, b goes first, and then a goes too if it has no
    // value or properties.
    childs.truncate(
        static_cast<std::size_t>(std::remove(childs.begin(), childs.end(), nullptr) - childs.begin()));
  }
}

void TXMLObject::Clear() {
  Name.clear();
  Value.clear();
  Props.clear();
  TChildList old = std::move(Childs);
  // Destroy through a temporary holder so that the non-recursive teardown of the destructor applies.
  TXMLObject holder;
  // holder is destroyed at the end of the scope, and its destructor frees the old children without
  // recursion.
  holder.Childs = std::move(old);
}

void TXMLObject::LoadFromStream(std::istream& stream, std::int64_t count) {
  // Read in steps so that a count larger than what the stream holds costs no more than the data.
  // The document keeps the buffer, so one larger than the data is cut to size.
  constexpr std::int64_t kFirstBlock = std::int64_t{256} << 20;
  std::unique_ptr<char[]> buffer;
  std::int64_t capacity = 0;
  std::int64_t size = 0;
  const auto resize = [&](std::int64_t to) {
    auto other = std::make_unique_for_overwrite<char[]>(static_cast<std::size_t>(to));
    if (size > 0) std::copy_n(buffer.get(), size, other.get());
    buffer = std::move(other);
    capacity = to;
  };
  while (size < count) {
    if (size == capacity) resize(std::min(count, capacity == 0 ? kFirstBlock : capacity * 2));
    stream.read(buffer.get() + size, static_cast<std::streamsize>(capacity - size));
    const std::streamsize got = stream.gcount();
    size += got;
    // Reading stops at the end of the stream, on a stream error, or on a read that brings nothing.
    if (got <= 0 || !stream) break;
  }
  // The parsed document keeps the buffer, so it is cut to exactly the bytes read. A count of zero
  // or less reads nothing and parses an empty text.
  if (size < capacity) resize(size);
  const std::string_view text(buffer.get(), static_cast<std::size_t>(size));
  TXMLParser::Parse(*this, text, 1, size, std::move(buffer));
}

TXMLFileResult TXMLObject::LoadFromFile(const std::string& path) {
  TXMLFileResult result;
  std::error_code error;
  // The error_code overload does not throw. If the check itself fails, the path is treated as not
  // a folder, and fopen then reports the problem.
  if (std::filesystem::is_directory(path, error)) {
    result.Reason = "it is a folder";
    return result;
  }
  // errno is cleared first so that a value left over from earlier is not given as the reason.
  errno = 0;
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) {
    result.Reason = errno != 0 ? std::strerror(errno) : "it cannot be opened";
    return result;
  }
  // Opened is set as soon as the file opens; Read is set only once the text has been handed to the
  // parser.
  result.Opened = true;
  // Only a file of known size is read, so that a device that never ends cannot exhaust memory.
  const std::uintmax_t expected = std::filesystem::file_size(path, error);
  if (error) {
    result.Reason = "it is not a regular file";
    return result;
  }
  // Unbuffered, so that the bytes go from the system straight into the document's buffer.
  std::setvbuf(file.get(), nullptr, _IONBF, 0);
  // Room for one byte more than the file's size, so that the end shows in the same read; a file
  // that grows meanwhile is read on to its end.
  std::unique_ptr<char[]> buffer;
  std::size_t size = 0;
  try {
    // The size is kept under half the largest ptrdiff_t, so the doubling below cannot overflow.
    // The bad_alloc thrown here ends in the same "too large" reason as a failed allocation.
    if (expected >= static_cast<std::uintmax_t>(std::numeric_limits<std::ptrdiff_t>::max() / 2)) {
      throw std::bad_alloc();
    }
    // For a 1000-byte file, capacity is 1001 and fread returns 1000, which is less than capacity,
    // so one pass ends the loop. If the file has grown to 1500 bytes, the buffer fills, doubles to
    // 2002, and the next read ends at 1500.
    std::size_t capacity = static_cast<std::size_t>(expected) + 1;
    buffer = std::make_unique_for_overwrite<char[]>(capacity);
    for (;;) {
      errno = 0;
      size += std::fread(buffer.get() + size, 1, capacity - size, file.get());
      if (size < capacity) break;
      auto larger = std::make_unique_for_overwrite<char[]>(capacity * 2);
      std::copy_n(buffer.get(), size, larger.get());
      buffer = std::move(larger);
      capacity *= 2;
    }
  } catch (const std::bad_alloc&) {
    result.Reason = "it is too large to be held in memory";
    return result;
  }
  // A short read means either end of file or an error, so ferror tells the two apart.
  if (std::ferror(file.get())) {
    result.Reason = errno != 0 ? std::strerror(errno) : "a read failed";
    return result;
  }
  const std::string_view text(buffer.get(), size);
  TXMLParser::Parse(*this, text, 1, static_cast<TXMLPos>(size), std::move(buffer));
  result.Read = true;
  return result;
}

// The property is appended as prProp without checking for an existing property of the same name.
void TXMLObject::PropAdd(std::string_view name, std::string_view value) {
  Props.emplace_back(name, value, prProp);
}

std::string_view TXMLObject::PropByName(std::string_view name) const {
  std::string_view result;
  for (const TXMLProperty& p : Props) {
    // The last matching property wins; for example, x="1" followed by x="2" gives "2".
    if (XMLSameText(p.Name(), name)) result = p.Value();
  }
  // The children are searched only when no matching property has a non-empty value, and the last
  // matching child wins.
  if (result.empty()) {
    for (const auto& child : Childs) {
      if (XMLSameText(child->Name, name)) result = child->GetValue();
    }
  }
  return result;
}

void TXMLObject::SaveToStream(std::ostream& stream) const {
  // otMemo gives CRLF line breaks and one space of indentation per level.
  const std::string text = AsString(0, otMemo);
  stream.write(text.data(), static_cast<std::streamsize>(text.size()));
}

void TXMLObject::SingleChildsToProps() {
  std::vector<TXMLObject*> pending{this};
  while (!pending.empty()) {
    TXMLObject* element = pending.back();
    pending.pop_back();
    TChildList& childs = element->Childs;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < childs.size(); ++i) {
      TXMLObject& child = *childs[i];
      // A child with children or properties is kept and visited later; a leaf child becomes a
      // prAttr property appended to the element, and its value is moved into the property.
      if (!child.Childs.empty() || !child.Props.empty()) {
        pending.push_back(&child);
        // Kept children slide forward in place, so their order is preserved.
        if (kept != i) childs[kept] = std::move(childs[i]);
        ++kept;
      } else {
        element->Props.push_back(TXMLProperty::Owning(std::string(child.Name), child.Value.Take(), prAttr));
        childs[i].reset();
      }
    }
    childs.truncate(kept);
  }
}

void TXMLObject::PropsToSingleChilds() {
  std::vector<TXMLObject*> pending{this};
  while (!pending.empty()) {
    TXMLObject* element = pending.back();
    pending.pop_back();
    TXMLList<TXMLProperty>& props = element->Props;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < props.size(); ++i) {
      if (props[i].PropType() == prAttr) {
        // Each prAttr property becomes a heap child appended after the existing children. For
        // example, children a (leaf), b (complex) and c (leaf) come back as b, a, c after
        // SingleChildsToProps and then this.
        element->Childs.push_back(std::make_unique<TXMLObject>(props[i].Name(), props[i].Value()));
      } else {
        if (kept != i) props[kept] = std::move(props[i]);
        ++kept;
      }
    }
    props.truncate(kept);
    // New children are visited too, but they carry no properties, so nothing changes for them.
    for (auto& child : element->Childs)
      pending.push_back(child.get());
  }
}

std::unique_ptr<TXMLObject> TXMLObject::CreateNewTag(std::string_view name) {
  return std::make_unique<TXMLObject>(name);
}

namespace {

// The first child of that name (and value, when one is given); with a list, every such child too.
template <typename TElement, typename TChilds>
TElement* FindChildIn(const TChilds& childs, std::string_view name, std::string_view value,
                      std::vector<TElement*>* list) {
  TElement* found = nullptr;
  for (const auto& child : childs) {
    // An empty value matches a child with any value.
    if (!XMLSameText(child->Name, name) || (!value.empty() && !XMLSameText(child->GetValue(), value)))
      continue;
    if (!found) found = child.get();
    // With a list, every match is appended to whatever the list already holds, and the first match
    // is still returned.
    if (!list) break;
    list->push_back(child.get());
  }
  return found;
}

}  // namespace

TXMLObject* TXMLObject::FindChild(std::string_view name, std::string_view value,
                                  std::vector<TXMLObject*>* list) {
  return FindChildIn(Childs, name, value, list);
}

const TXMLObject* TXMLObject::FindChild(std::string_view name, std::string_view value,
                                        std::vector<const TXMLObject*>* list) const {
  return FindChildIn(Childs, name, value, list);
}

void TXMLObject::XMLParse(std::string_view text, TXMLPos first, TXMLPos last) {
  TXMLParser::Parse(*this, text, first, last);
}

std::string TXMLObject::AsString(int level, TXMLOutputType type) const {
  // otFile uses "\n" and no indentation; the other types use CRLF and indent each level by one
  // space.
  const std::string_view lineBreak = type == otFile ? "\n" : "\r\n";
  std::string out;
  const auto indent = [&](std::int64_t n) {
    if (type != otFile && n > 0) out.append(static_cast<std::size_t>(n), ' ');
  };
  const auto closeTag = [&](std::string_view name) {
    out += "</";
    AppendUpper(out, name);
    out.push_back('>');
  };
  // Writes an element's head; true when the element is complex and its frame has to follow.
  const auto open = [&](const TXMLObject& e, std::int64_t n) {
    // An element is complex when it has children or prAttr properties; complex elements are
    // written as an open tag, body lines and a close tag.
    const bool complex = !e.Childs.empty() || HasPropOfType(e.Props, prAttr);
    const bool hasAttributes = HasPropOfType(e.Props, prProp);
    if (complex || !e.Value.empty()) {
      indent(n);
      // otList writes "name = value" lines with no tags.
      if (type == otList) {
        out += e.Name;
        out += " = ";
      } else {
        out.push_back('<');
        AppendUpper(out, e.Name);
        if (hasAttributes) {
          out.push_back(' ');
          AppendAttributes(out, e.Props);
        }
        out.push_back('>');
      }
      // A complex element's value is written right after its open tag, before the line break.
      out += e.GetValue();
      if (complex) {
        out += lineBreak;
        return true;
      }
      if (type != otList) closeTag(e.Name);
      return false;
    }
    // In otList, an element with no value and no children writes no head.
    if (type == otList) return false;
    indent(n);
    out.push_back('<');
    AppendUpper(out, e.Name);
    if (hasAttributes) {
      out.push_back(' ');
      AppendAttributes(out, e.Props);
      out += " />";
    } else {
      out += "/>";
    }
    return false;
  };
  // Writes the tail of a complex element: its prAttr properties as child tags, then the end tag.
  const auto close = [&](const TXMLObject& e, std::int64_t n) {
    // prAttr properties are written one level deeper, after all the element's children, and then
    // the end tag follows.
    for (const TXMLProperty& p : e.Props) {
      if (p.PropType() != prAttr) continue;
      indent(n + 1);
      out.push_back('<');
      AppendUpper(out, p.Name());
      if (p.Value().empty()) {
        out += "/>";
      } else {
        out.push_back('>');
        out += p.Value();
        closeTag(p.Name());
      }
      out += lineBreak;
    }
    indent(n);
    if (type != otList) closeTag(e.Name);
  };

  struct TFrame {
    const TXMLObject* Element;
    std::int64_t Level;
    std::size_t Next;
  };
  std::vector<TFrame> stack;
  // A root that is not complex is written as its head alone, with no trailing line break.
  if (open(*this, level)) stack.push_back({this, level, 0});
  while (!stack.empty()) {
    TFrame& frame = stack.back();
    if (frame.Next < frame.Element->Childs.size()) {
      // Next moves forward before the push, because push_back may move the stack and leave frame
      // dangling.
      const TXMLObject& child = *frame.Element->Childs[frame.Next++];
      const std::int64_t childLevel = frame.Level + 1;
      if (open(child, childLevel)) {
        stack.push_back({&child, childLevel, 0});
      } else {
        // A simple child ends its line at once; a complex child gets its line break only after its
        // end tag, at 1272.
        out += lineBreak;
      }
      continue;
    }
    close(*frame.Element, frame.Level);
    stack.pop_back();
    if (!stack.empty()) out += lineBreak;
  }
  return out;
}

}  // namespace corvandel
