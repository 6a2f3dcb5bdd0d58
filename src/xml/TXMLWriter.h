#pragma once

#include <cstddef>
#include <initializer_list>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace corvandel {

// What the writer refuses: a name the reader would not read back as written, or a close without an
// open element.
class TXMLWriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One attribute of a start tag; the value is written with each double quote doubled.
struct TXMLAttribute {
  std::string_view Name;
  std::string_view Value;
};

// Writes a document to a stream element by element, without building a tree, in the layout of the
// airport file: one element per line, one blank of indentation per level, line feeds, names as
// given, attributes in the given order, empty elements as <NAME A="v"/>. Everything it writes
// reads back through TXMLObject as the same elements, names, attributes and values: it refuses
// names the reader would cut or misread, and an element with content inside an open element of the
// same name (the reader would end the outer one at the inner end tag). Output is buffered and
// handed to the stream in large pieces; Finish hands over the rest.
class TXMLWriter {
 public:
  explicit TXMLWriter(std::ostream& out);
  ~TXMLWriter();
  TXMLWriter(const TXMLWriter&) = delete;
  TXMLWriter& operator=(const TXMLWriter&) = delete;

  // <?xml version="1.0" encoding="ISO-8859-1"?>: the bytes written are taken as Latin-1.
  void Declaration();
  // <!-- text -->, each line of text on its own line. The reader ends a comment at its first ">"
  // outside double quotes, so the text is made safe: "<" and ">" are left out, a double quote
  // becomes "'", runs of "-" become one, control characters become blanks, and the comment stays
  // 7-bit: a copyright sign (Latin-1 or UTF-8) becomes "(c)", other bytes above 127 "?".
  void Comment(std::string_view text);
  // The start tag of an element with content; Close writes its end tag.
  void Open(std::string_view name, std::initializer_list<TXMLAttribute> attributes = {});
  // An element without content.
  void Empty(std::string_view name, std::initializer_list<TXMLAttribute> attributes = {});
  // The end tag of the innermost open element.
  void Close();
  // Hands everything written so far to the stream and flushes it; false when the stream failed.
  bool Finish();

  // Number of open elements.
  std::size_t Depth() const { return OpenNames.size(); }
  // True when the reader takes the text whole as the name of an ordinary element: one or more of the
  // reader's name characters (cTagChars), the first not "!" or "?" (those start declarations and
  // comments).
  static bool IsElementName(std::string_view name);
  // True when an element of that name could be opened now: a valid name and no open element
  // carries it.
  bool CanOpen(std::string_view name) const;

 private:
  void StartTag(std::string_view name, std::initializer_list<TXMLAttribute> attributes);
  void Indent();
  void Spill();

  std::ostream& Out;
  std::string Buffer;
  std::vector<std::string> OpenNames;
};

}  // namespace corvandel
