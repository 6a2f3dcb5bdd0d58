/*
 * Each element, comment or declaration is built in Buffer and handed to the stream only once at
 * least kSpillBytes have gathered, so most calls just append to memory. OpenNames is the stack of
 * open element names: its size is the indentation depth, Close pops the name it writes, and
 * CanOpen searches it to refuse nesting an element inside one of the same name. Every check throws
 * TXMLWriteError before anything of that element is appended, so a refused call leaves the buffer
 * unchanged. The destructor writes nothing, so Finish must be called to hand over the last part.
 */
#include "xml/TXMLWriter.h"

#include <algorithm>
#include <ostream>

#include "xml/XMLText.h"

namespace corvandel {

namespace {

// Output is handed to the stream once this much has gathered.
constexpr std::size_t kSpillBytes = 1 << 20;

// Appends the comment-safe form of text (see TXMLWriter::Comment); a line feed starts a new line
// indented by indentation.
void AppendCommentText(std::string& out, std::string_view text, std::string_view indentation) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\n') {
      out += '\n';
      out += indentation;
    } else if (c == '<' || c == '>') {
      continue;
    } else if (c == '"') {
      out += '\'';
    } else if (c == '-') {
      // Keeps at most one "-" in a row in the output, so "--" never appears inside the comment;
      // "a---b" becomes "a-b".
      if (out.empty() || out.back() != '-') out += '-';
    } else if (c < 0x20 || c == 0x7F) {
      out += ' ';
    } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xA9) {
      out += "(c)";  // UTF-8
      ++i;
    } else if ((c & 0xC0) == 0x80 && i > 0 && static_cast<unsigned char>(text[i - 1]) >= 0x80) {
      continue;  // the rest of a UTF-8 character already written as "?"
    } else if (c == 0xA9) {
      out += "(c)";  // Latin-1
    } else if (c >= 0x80) {
      out += '?';
    } else {
      out += static_cast<char>(c);
    }
  }
}

}  // namespace

TXMLWriter::TXMLWriter(std::ostream& out) : Out(out) {
  // Spill writes only after the threshold is passed, so the buffer may grow past kSpillBytes by
  // the size of the last piece appended.
  Buffer.reserve(kSpillBytes + 4096);
}

TXMLWriter::~TXMLWriter() = default;

bool TXMLWriter::IsElementName(std::string_view name) {
  if (name.empty() || name.front() == '!' || name.front() == '?') return false;
  return std::all_of(name.begin(), name.end(), IsXMLTagChar);
}

bool TXMLWriter::CanOpen(std::string_view name) const {
  // Compares exactly, byte for byte, against every open name, innermost or not.
  return IsElementName(name) && std::find(OpenNames.begin(), OpenNames.end(), name) == OpenNames.end();
}

void TXMLWriter::Declaration() {
  Buffer += "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n";
}

void TXMLWriter::Comment(std::string_view text) {
  Indent();
  Buffer += "<!-- ";
  // The text's own lines line up under its first one.
  AppendCommentText(Buffer, text, std::string(Depth() + 5, ' '));
  Buffer += " -->\n";
  Spill();
}

void TXMLWriter::Open(std::string_view name, std::initializer_list<TXMLAttribute> attributes) {
  if (!IsElementName(name)) throw TXMLWriteError("\"" + std::string(name) + "\" is not an element name");
  if (!CanOpen(name)) {
    throw TXMLWriteError("element \"" + std::string(name) +
                         "\" cannot hold content inside an element of the same name");
  }
  StartTag(name, attributes);
  Buffer += ">\n";
  // Pushed only after the start tag is written, so the tag itself is indented at the outer depth
  // and its content one blank deeper.
  OpenNames.emplace_back(name);
  Spill();
}

void TXMLWriter::Empty(std::string_view name, std::initializer_list<TXMLAttribute> attributes) {
  if (!IsElementName(name)) throw TXMLWriteError("\"" + std::string(name) + "\" is not an element name");
  StartTag(name, attributes);
  Buffer += "/>\n";
  Spill();
}

void TXMLWriter::Close() {
  if (OpenNames.empty()) throw TXMLWriteError("no element is open");
  // Moved out before the pop; Indent then runs at the parent's depth, matching the start tag's
  // indentation.
  const std::string name = std::move(OpenNames.back());
  OpenNames.pop_back();
  Indent();
  Buffer += "</";
  Buffer += name;
  Buffer += ">\n";
  Spill();
}

bool TXMLWriter::Finish() {
  Out.write(Buffer.data(), static_cast<std::streamsize>(Buffer.size()));
  Buffer.clear();
  Out.flush();
  // Stream state is sticky, so this also reports a failure of any earlier Spill write, which
  // checks nothing itself.
  return static_cast<bool>(Out);
}

void TXMLWriter::StartTag(std::string_view name, std::initializer_list<TXMLAttribute> attributes) {
  // All attribute names are checked before Indent, so a bad one leaves no half-written tag in the
  // buffer.
  for (const TXMLAttribute& attribute : attributes) {
    if (!IsElementName(attribute.Name)) {
      throw TXMLWriteError("\"" + std::string(attribute.Name) + "\" is not an attribute name");
    }
  }
  Indent();
  Buffer += '<';
  Buffer += name;
  for (const TXMLAttribute& attribute : attributes) {
    Buffer += ' ';
    Buffer += attribute.Name;
    Buffer += "=\"";
    for (const char c : attribute.Value) {
      Buffer += c;
      // A value a"b is written as "a""b".
      if (c == '"') Buffer += '"';
    }
    Buffer += '"';
  }
}

void TXMLWriter::Indent() {
  Buffer.append(Depth(), ' ');
}

void TXMLWriter::Spill() {
  if (Buffer.size() < kSpillBytes) return;
  Out.write(Buffer.data(), static_cast<std::streamsize>(Buffer.size()));
  Buffer.clear();
}

}  // namespace corvandel
