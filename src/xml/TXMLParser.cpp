#include "xml/TXMLParser.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

#include "xml/TXMLArena.h"
#include "xml/TXMLObject.h"

namespace corvandel {

namespace {

// The scanners below work on 0-based indexes into the document bytes; reported positions are
// index + 1.
using TIndex = std::int64_t;

inline std::uint8_t Cls(unsigned char c) {
  return kXMLChars.Cls[c];
}

// An end tag proven to be the first one the end-tag search finds from ContentStart for the element
// named at NamePos (all 1-based positions). End is 0 while unproven.
struct TEndCertificate {
  TXMLPos ContentStart;
  TXMLPos End;
  TXMLPos NamePos;
  std::uint32_t NameLen;
};

// One attribute segment of a start tag, as byte ranges [begin, end).
struct TAttrSpan {
  TIndex NameBegin;
  TIndex NameEnd;
  TIndex ValueBegin;  // -1: empty value
  TIndex ValueEnd;
  bool Doubled;  // the value holds doubled double quotes
};

// An element whose start tag the forward scan has met and whose end tag it has not.
struct TOpenElement {
  TXMLObject* Element;
  TIndex NameBegin;
  std::uint32_t NameLen;
  std::uint32_t NameHash;
  TXMLPos ErrorPos;  // what the element's ErrorPos ends up as when its content parses cleanly
  std::size_t Certificate;
  std::size_t Mark;  // where its children start on the builder's stack
  bool Parity;       // odd number of double quotes in text runs before the content start
  bool Tainted;      // something inside could hide or fake its end tag
};

std::uint32_t NameHash(const unsigned char* d, TIndex begin, std::uint32_t len) {
  std::uint32_t h = 2166136261u;
  for (std::uint32_t k = 0; k < len; ++k)
    h = (h ^ d[begin + k]) * 16777619u;
  return h;
}

void AssignStripped(std::string& target, const unsigned char* d, TIndex begin, TIndex end) {
  while (begin < end && (Cls(d[begin]) & kXMLClsSkip))
    ++begin;
  while (end > begin && (Cls(d[end - 1]) & kXMLClsSkip))
    --end;
  if (begin < end)
    target.assign(reinterpret_cast<const char*>(d) + begin, static_cast<std::size_t>(end - begin));
}

// Appends value bytes [begin, end) with every doubled double quote taken as one.
void AppendUnquoted(std::string& target, const unsigned char* d, TIndex begin, TIndex end) {
  const char* s = reinterpret_cast<const char*>(d);
  while (begin < end) {
    const auto* quote =
        static_cast<const char*>(std::memchr(s + begin, '"', static_cast<std::size_t>(end - begin)));
    const TIndex stop = quote ? (quote - s) + 1 : end;  // include one quote of the pair
    target.append(s + begin, static_cast<std::size_t>(stop - begin));
    begin = quote ? stop + 1 : end;
  }
}

// The closing ">" of a tag whose attribute text starts at index from: the first ">" outside double
// quotes up to last, or -1. Notes any "<" on the way.
TIndex FindTagEnd(const unsigned char* d, TIndex from, TIndex last, bool& sawLt) {
  TIndex p = from;
  bool inside = false;
  for (; p <= last; ++p) {
    const std::uint8_t k = Cls(d[p]);
    if (!(k & (kXMLClsQuote | kXMLClsLt | kXMLClsGt))) continue;
    if (k & kXMLClsQuote) {
      inside = !inside;
    } else if (k & kXMLClsLt) {
      sawLt = true;
    } else if (!inside) {
      return p;
    }
  }
  return -1;
}

// The attribute segments of one start tag, gathered before the element is made.
class TSpanBuffer {
 public:
  TSpanBuffer() : Spans(16) {}
  void Clear() { Count = 0; }
  void Push(const TAttrSpan& span) {
    if (Count == Spans.size()) Spans.resize(Spans.size() * 2);
    Spans[Count++] = span;
  }
  std::size_t Size() const { return Count; }
  const TAttrSpan* begin() const { return Spans.data(); }
  const TAttrSpan* end() const { return Spans.data() + Count; }

 private:
  std::vector<TAttrSpan> Spans;
  std::size_t Count = 0;
};

// The index of the double quote that closes a quoted stretch beginning at from, or -1; notes any
// "<" on the way.
inline TIndex SkipQuoted(const unsigned char* d, TIndex from, TIndex last, bool& sawLt) {
  bool lt = false;
  TIndex v = from;
  for (; v <= last; ++v) {
    const unsigned char c = d[v];
    if (c == '"') break;
    lt |= c == '<';
  }
  sawLt |= lt;
  return v <= last ? v : -1;
}

// As FindTagEnd, collecting the attribute segments on the way. The segments end at spaces outside
// quotes; as the search for ">" starts outside quotes at the same byte as the first segment, a
// segment's own quote state always agrees with the tag's. A "/" before ">" joins the last segment
// here but cannot change what it yields: it is never "=", never a quote, and lies after any value.
TIndex ScanAttributes(const unsigned char* d, TIndex from, TIndex last, TSpanBuffer& spans, bool& sawLt) {
  constexpr std::uint8_t kStop = kXMLClsQuote | kXMLClsLt | kXMLClsGt | kXMLClsSpace | kXMLClsEq;
  TIndex p = from;
  TAttrSpan span{from, -1, -1, -1, false};
  for (;;) {
    while (p <= last && !(Cls(d[p]) & kStop))
      ++p;
    if (p > last) return -1;
    switch (d[p]) {
      case '>':
        if (span.NameEnd >= 0) spans.Push(span);
        return p;
      case ' ':
        if (span.NameEnd >= 0) spans.Push(span);
        ++p;
        span = TAttrSpan{p, -1, -1, -1, false};
        break;
      case '<':
        sawLt = true;
        ++p;
        break;
      case '=':
        if (span.NameEnd < 0) {
          span.NameEnd = p;
          if (p < last && d[p + 1] == '"') {
            // The value: up to the next quote that is not doubled.
            TIndex close = SkipQuoted(d, p + 2, last, sawLt);
            while (close >= 0 && close < last && d[close + 1] == '"') {
              span.Doubled = true;
              close = SkipQuoted(d, close + 2, last, sawLt);
            }
            if (close < 0) return -1;
            span.ValueBegin = p + 2;
            span.ValueEnd = close;
            p = close + 1;
            break;
          }
        }
        ++p;
        break;
      default: {  // a double quote outside a value
        const TIndex close = SkipQuoted(d, p + 1, last, sawLt);
        if (close < 0) return -1;
        p = close + 1;
        break;
      }
    }
  }
}

void AddProperties(TXMLList<TXMLProperty>& props, const unsigned char* d, const TSpanBuffer& spans) {
  const char* s = reinterpret_cast<const char*>(d);
  for (const TAttrSpan& span : spans) {
    const std::string_view name(s + span.NameBegin, static_cast<std::size_t>(span.NameEnd - span.NameBegin));
    if (span.ValueBegin < 0 || !span.Doubled) {
      const std::string_view value =
          span.ValueBegin < 0 ? std::string_view()
                              : std::string_view(s + span.ValueBegin,
                                                 static_cast<std::size_t>(span.ValueEnd - span.ValueBegin));
      props.emplace_back_from([&] { return TXMLProperty{std::string(name), std::string(value), prProp}; });
    } else {
      std::string value;
      AppendUnquoted(value, d, span.ValueBegin, span.ValueEnd);
      props.emplace_back_from([&] { return TXMLProperty{std::string(name), std::move(value), prProp}; });
    }
  }
}

// The tree the forward scan builds: elements placed in one arena, each element's children gathered
// on a stack until its end tag tells how many there are, so that every list gets its exact size.
// Whatever has not been handed to the document node when the builder goes is destroyed.
class TTreeBuilder {
 public:
  TTreeBuilder(TXMLObject& root, std::size_t textSize)
      : Root(root), Arena(new TXMLArena(std::clamp<std::size_t>(textSize, 1024, TXMLArena::kMaxBlockSize))) {
    Pending.reserve(64);
  }
  TTreeBuilder(const TTreeBuilder&) = delete;
  TTreeBuilder& operator=(const TTreeBuilder&) = delete;
  ~TTreeBuilder() {
    Arena->AddReferences(Placed);
    for (TXMLObject* element : Pending) {
      if (element) delete element;
    }
    Arena->Release();
  }

  TXMLObject* Add(TXMLObject* parent, const unsigned char* d, TIndex nameBegin, std::uint32_t nameLen,
                  const TSpanBuffer& spans) {
    Pending.push_back(nullptr);
    auto* element =
        new (*Arena) TXMLObject(std::string_view(reinterpret_cast<const char*>(d) + nameBegin, nameLen));
    Pending.back() = element;
    TXMLParser::PlaceIn(*element, Arena);
    ++Placed;
    if (spans.Size() > 0) {
      TXMLList<TXMLProperty>& props = TXMLParser::PropsOf(*element);
      props.lend(Arena->Allocate<TXMLProperty>(spans.Size()), spans.Size());
      AddProperties(props, d, spans);
    }
    element->Parent = parent;
    return element;
  }
  std::size_t Mark() const { return Pending.size(); }
  // The element's end tag: the elements added since mark become its children.
  void Close(TXMLObject& element, std::size_t mark) {
    const std::size_t n = Pending.size() - mark;
    if (n == 0) return;
    TXMLList<std::unique_ptr<TXMLObject>>& childs = TXMLParser::ChildsOf(element);
    childs.lend(Arena->Allocate<std::unique_ptr<TXMLObject>>(n), n);
    for (std::size_t k = mark; k < Pending.size(); ++k)
      childs.emplace_back(Pending[k]);
    Pending.resize(mark);
  }
  // Appends the finished top-level elements to the document node.
  void Commit() {
    TXMLList<std::unique_ptr<TXMLObject>>& childs = TXMLParser::ChildsOf(Root);
    childs.reserve(childs.size() + Pending.size());
    for (TXMLObject* element : Pending)
      childs.emplace_back(element);
    Pending.clear();
  }

 private:
  TXMLObject& Root;
  TXMLArena* Arena;
  std::size_t Placed = 0;
  std::vector<TXMLObject*> Pending;  // owned until handed to a parent
};

// The forward scan. With Build set it builds the tree itself and answers whether the tree is the
// exact result (false: something it cannot vouch for; nothing is kept then).
// Without Build it only collects end-tag certificates for the exact procedure.
template <bool Build>
bool Stream(TXMLObject& root, const unsigned char* d, TIndex first, TIndex last,
            std::vector<TEndCertificate>* certificates) {
  std::vector<TOpenElement> open;
  open.reserve(32);
  TSpanBuffer spans;
  std::optional<TTreeBuilder> builder;
  if constexpr (Build) {
    builder.emplace(root, static_cast<std::size_t>(last - first + 1));
  }
  [[maybe_unused]] TXMLObject* current = &root;
  [[maybe_unused]] std::string* currentValue = &TXMLParser::ValueOf(root);
  [[maybe_unused]] TXMLPos rootErrorPos = first + 1;
  bool parity = false;
  // An error met at the top level: there the scan stands exactly where the procedure stands, with
  // the same bounds, so the error is the procedure's own.
  const auto topLevelError = [&](std::int32_t code, TXMLPos pos) {
    if (!Build || !open.empty()) return false;
    builder->Commit();
    root.ErrorCode = code;
    root.ErrorPos = pos;
    return true;
  };

  TIndex i = first;
  while (i <= last) {
    // Text up to the next "<".
    TIndex j = i;
    [[maybe_unused]] bool text = false;
    for (; j <= last; ++j) {
      const unsigned char c = d[j];
      if (c == '<') break;
      const std::uint8_t k = Cls(c);
      if constexpr (Build) text |= !(k & kXMLClsSkip);
      parity ^= (k & kXMLClsQuote) != 0;
    }
    if constexpr (Build) {
      if (text) AssignStripped(*currentValue, d, i, j);
    }
    if (j > last) break;
    const TIndex lt = j;

    if (lt < last && d[lt + 1] == '/') {
      // An end tag: it has to close the innermost open element.
      if (open.empty()) return topLevelError(kXMLIllegalTagName, lt + 2);
      TOpenElement& top = open.back();
      const TIndex gt = lt + 2 + top.NameLen;
      if (gt > last || d[gt] != '>' || std::memcmp(d + lt + 2, d + top.NameBegin, top.NameLen) != 0 ||
          parity != top.Parity) {
        return false;
      }
      for (std::size_t k = 0; k + 1 < open.size(); ++k) {
        TOpenElement& outer = open[k];
        if (outer.NameHash == top.NameHash && outer.NameLen == top.NameLen &&
            std::memcmp(d + outer.NameBegin, d + top.NameBegin, top.NameLen) == 0) {
          if constexpr (Build) return false;
          outer.Tainted = true;
        }
      }
      if constexpr (Build) {
        TXMLObject& element = *top.Element;
        element.ErrorCode = kXMLOk;
        element.ErrorPos = top.ErrorPos;
        builder->Close(element, top.Mark);
        open.pop_back();
        if (open.empty()) {
          rootErrorPos = element.ErrorPos;
          current = &root;
        } else {
          open.back().ErrorPos = element.ErrorPos;
          current = open.back().Element;
        }
        currentValue = &TXMLParser::ValueOf(*current);
      } else {
        if (!top.Tainted) (*certificates)[top.Certificate].End = lt + 1;
        open.pop_back();
      }
      i = gt + 1;
      continue;
    }

    // A start tag: name, terminator, closing ">".
    TIndex p = lt + 1;
    while (p < last && (Cls(d[p]) & kXMLClsTag))
      ++p;
    if (p == lt + 1) return topLevelError(kXMLIllegalTagName, lt + 2);
    const unsigned char terminator = d[p];
    if (terminator != ' ' && terminator != '/' && terminator != '>') {
      return topLevelError(kXMLTagNameCharError, p + 1);
    }
    const bool special = d[lt + 1] == '!' || d[lt + 1] == '?';
    TIndex gt = p;
    if constexpr (Build) spans.Clear();
    if (terminator != '>') {
      bool sawLt = false;
      if constexpr (Build) {
        gt = special ? FindTagEnd(d, p + 1, last, sawLt) : ScanAttributes(d, p + 1, last, spans, sawLt);
      } else {
        gt = FindTagEnd(d, p + 1, last, sawLt);
      }
      // Unfound, the procedure's search would look one byte past the stretch when the terminator
      // is its last byte; leave that to the procedure.
      if (gt < 0) return p < last && topLevelError(kXMLCloseTagMissing, last + 1);
      if (sawLt) {
        if constexpr (Build) {
          if (!open.empty()) return false;
        } else {
          for (TOpenElement& element : open)
            element.Tainted = true;
        }
      }
    }
    if (special) {
      i = gt + 1;
      continue;
    }
    if (open.size() >= static_cast<std::size_t>(kXMLMaxDepth)) return false;
    const bool empty = d[gt - 1] == '/';
    const auto nameLen = static_cast<std::uint32_t>(p - lt - 1);
    TXMLObject* element = nullptr;
    if constexpr (Build) element = builder->Add(current, d, lt + 1, nameLen, spans);
    if (empty) {
      i = gt + 1;
      continue;
    }
    std::size_t certificate = 0;
    if constexpr (!Build) {
      certificate = certificates->size();
      certificates->push_back({gt + 2, 0, lt + 2, nameLen});
    }
    std::size_t mark = 0;
    if constexpr (Build) mark = builder->Mark();
    open.push_back(
        {element, lt + 1, nameLen, NameHash(d, lt + 1, nameLen), gt + 2, certificate, mark, parity, false});
    if constexpr (Build) {
      current = element;
      currentValue = &TXMLParser::ValueOf(*element);
    }
    i = gt + 1;
  }
  if constexpr (Build) {
    if (!open.empty()) return false;
    builder->Commit();
    root.ErrorCode = kXMLOk;
    root.ErrorPos = rootErrorPos;
  }
  return true;
}

// Answers the end-tag search of the exact procedure from the certificates, or searches.
class TEndTagFinder {
 public:
  TEndTagFinder(std::string_view text, const std::vector<TEndCertificate>& certificates)
      : Text(text), Certificates(certificates) {}

  // FindString("</" + name + ">", text, from, last) for the name at namePos.
  TXMLPos Find(TXMLPos namePos, std::size_t nameLen, TXMLPos from, TXMLPos last) {
    const auto m = static_cast<TXMLPos>(nameLen + 3);
    const auto it =
        std::lower_bound(Certificates.begin(), Certificates.end(), from,
                         [](const TEndCertificate& c, TXMLPos at) { return c.ContentStart < at; });
    if (it != Certificates.end() && it->ContentStart == from && it->End > 0 && it->NameLen == nameLen &&
        std::memcmp(Text.data() + it->NamePos - 1, Text.data() + namePos - 1, nameLen) == 0) {
      return it->End <= std::max(from, last - m + 1) ? it->End : 0;
    }
    Pattern.assign("</");
    Pattern.append(Text.data() + namePos - 1, nameLen);
    Pattern.push_back('>');
    return FindString(Pattern, Text, from, last);
  }

 private:
  std::string_view Text;
  const std::vector<TEndCertificate>& Certificates;
  std::string Pattern;
};

}  // namespace

void TXMLParser::Parse(TXMLObject& root, std::string_view text, TXMLPos first, TXMLPos last) {
  const auto n = static_cast<TXMLPos>(text.size());
  first = std::max<TXMLPos>(first, 1);
  last = std::min(last, n);
  root.ErrorCode = kXMLOk;
  root.ErrorPos = first;
  if (first > last) return;
  const auto* d = reinterpret_cast<const unsigned char*>(text.data());

  // Without a handler and with plain elements nothing outside the tree can see how it was built, so
  // the forward scan may build it directly and give it up when it cannot vouch for the result.
  if (!root.OnSpecialTag && typeid(root) == typeid(TXMLObject)) {
    const std::string keptValue = root.Value;
    if (Stream<true>(root, d, first - 1, last - 1, nullptr)) return;
    root.Value = keptValue;
    root.ErrorCode = kXMLOk;
    root.ErrorPos = first;
  }

  std::vector<TEndCertificate> certificates;
  Stream<false>(root, d, first - 1, last - 1, &certificates);
  TEndTagFinder endTags(text, certificates);

  // The exact procedure, with an explicit stack of the elements whose content is being parsed.
  struct TFrame {
    TXMLObject* Element;
    TXMLPos Last;    // last position of the element's content
    TXMLPos Pos;     // next position to parse
    TXMLPos Resume;  // where the content continues after the child being parsed
  };
  std::vector<TFrame> stack;
  stack.reserve(32);
  stack.push_back({&root, last, first, 0});
  const auto fail = [&](std::int32_t code, TXMLPos pos) {
    // The error travels up unchanged to the element the parse was started on.
    for (TFrame& frame : stack) {
      frame.Element->ErrorCode = code;
      frame.Element->ErrorPos = pos;
    }
    stack.clear();
  };
  while (!stack.empty()) {
    TFrame& frame = stack.back();
    TXMLObject& element = *frame.Element;
    TXMLPos lt = 0;
    if (frame.Pos <= frame.Last) {
      const auto* hit = static_cast<const unsigned char*>(
          std::memchr(d + frame.Pos - 1, '<', static_cast<std::size_t>(frame.Last - frame.Pos + 1)));
      lt = hit ? (hit - d) + 1 : 0;
      AssignStripped(element.Value, d, frame.Pos - 1, lt ? lt - 1 : frame.Last);
    }
    if (lt == 0) {
      // The content is done: hand the result up.
      const TXMLObject* done = frame.Element;
      stack.pop_back();
      if (stack.empty()) break;
      TFrame& parent = stack.back();
      parent.Element->ErrorCode = done->ErrorCode;
      parent.Element->ErrorPos = done->ErrorPos;
      parent.Pos = parent.Resume;
      continue;
    }
    TXMLPos p = lt + 1;
    while (p < frame.Last && IsXMLTagChar(static_cast<char>(d[p - 1])))
      ++p;
    if (p == lt + 1) {
      fail(kXMLIllegalTagName, lt + 1);
      break;
    }
    const unsigned char terminator = d[p - 1];
    if (terminator != ' ' && terminator != '/' && terminator != '>') {
      fail(kXMLTagNameCharError, p);
      break;
    }
    const std::string_view name(text.data() + lt, static_cast<std::size_t>(p - lt - 1));
    std::unique_ptr<TXMLObject> created = element.CreateNewTag(name);
    created->Parent = &element;
    created->OnSpecialTag = element.OnSpecialTag;
    TXMLPos gt = p;
    if (terminator != '>') {
      gt = FindString(">", text, p + 1, frame.Last);
      if (gt == 0) {
        created.reset();
        fail(kXMLCloseTagMissing, frame.Last);
        break;
      }
      created->XMLReadProperties(text, p + 1, d[gt - 2] == '/' ? gt - 2 : gt - 1);
    }
    if (name[0] == '!' || name[0] == '?') {
      element.DoSpecialTag(*created);
      created.reset();
      frame.Pos = gt + 1;
      continue;
    }
    if (stack.size() > static_cast<std::size_t>(kXMLMaxDepth)) {
      created.reset();
      fail(kXMLNestingTooDeep, lt);
      break;
    }
    TXMLObject* child = created.get();
    element.Childs.push_back(std::move(created));
    if (d[gt - 2] == '/') {
      frame.Pos = gt + 1;
      continue;
    }
    const TXMLPos end = endTags.Find(lt + 1, name.size(), gt + 1, frame.Last);
    if (end == 0) {
      fail(kXMLEndTagMissing, frame.Last);
      break;
    }
    frame.Resume = end + static_cast<TXMLPos>(name.size()) + 3;
    child->ErrorCode = kXMLOk;
    child->ErrorPos = gt + 1;
    stack.push_back({child, end - 1, gt + 1, 0});
  }
}

void TXMLParser::ReadProperties(TXMLObject& element, std::string_view text, TXMLPos first, TXMLPos last) {
  first = std::max<TXMLPos>(first, 1);
  last = std::min(last, static_cast<TXMLPos>(text.size()));
  const char* d = text.data();
  TXMLPos p = first;
  while (p <= last) {
    // One segment: up to the next space outside double quotes.
    const TXMLPos segment = p;
    bool inside = false;
    TXMLPos eq = 0;
    for (; p <= last; ++p) {
      const char c = d[p - 1];
      if (c == '"') {
        inside = !inside;
      } else if (!inside) {
        if (c == ' ') break;
        if (c == '=' && eq == 0) eq = p;
      }
    }
    if (eq != 0) ExtractProperty(element, text, segment, p - 1);
    ++p;
  }
}

void TXMLParser::ExtractProperty(TXMLObject& element, std::string_view text, TXMLPos first, TXMLPos last) {
  first = std::max<TXMLPos>(first, 1);
  last = std::min(last, static_cast<TXMLPos>(text.size()));
  if (last < first) return;
  const TXMLPos eq = FindString("=", text, first, last);
  if (eq == 0) return;
  const char* d = text.data();
  TXMLProperty& prop = element.Props.emplace_back();
  prop.Name.assign(d + first - 1, static_cast<std::size_t>(eq - first));
  if (eq + 1 > last || d[eq] != '"') return;
  // The value runs to the next double quote that is not doubled, or to the end of the segment.
  TXMLPos from = eq + 2;
  TXMLPos p = from;
  while (p <= last) {
    if (d[p - 1] != '"') {
      ++p;
      continue;
    }
    prop.Value.append(d + from - 1, static_cast<std::size_t>(p - from));
    if (p + 1 > last || d[p] != '"') return;
    prop.Value.push_back('"');
    p += 2;
    from = p;
  }
  prop.Value.append(d + from - 1, static_cast<std::size_t>(last + 1 - from));
}

}  // namespace corvandel
