#include "xml/TXMLParser.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

#include "xml/TXMLArena.h"
#include "xml/TXMLObject.h"

#if defined(__SSE2__) && !defined(CORVANDEL_XML_SCALAR)
#include <emmintrin.h>
#define CORVANDEL_XML_SSE2 1
#endif

namespace corvandel {

namespace {

// The scanners below work on 0-based indexes into the document bytes; reported positions are
// index + 1.
using TIndex = std::int64_t;

#if defined(__GNUC__)
#define CORVANDEL_XML_HOT [[gnu::always_inline]] inline
#else
#define CORVANDEL_XML_HOT inline
#endif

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

// Text copied from the document. Short texts are copied with a fixed 15-byte move when that many
// bytes are readable, which the compiler turns into two register moves instead of a library call.
class TTextCopier {
 public:
  TTextCopier(const unsigned char* d, TIndex size) : Begin(reinterpret_cast<const char*>(d)), Size(size) {}
  CORVANDEL_XML_HOT std::string operator()(TIndex at, TIndex end) const {
    const auto n = static_cast<std::size_t>(end - at);
    return n <= 15 && Size - at >= 15 ? Short(Begin + at, n) : std::string(Begin + at, n);
  }

 private:
  CORVANDEL_XML_HOT static std::string Short(const char* s, std::size_t n) {
#if defined(__GNUC__)
    if (s == nullptr) __builtin_unreachable();  // spares the library's check for a null text
#endif
    std::string text(s, 15);
    text.resize(n);
    return text;
  }
  const char* Begin;
  TIndex Size;
};

// Makes bytes [begin, end) without leading and trailing cSkipChars the element's value, unless
// nothing is left of them.
void AssignStripped(TXMLObject& element, TXMLArena* arena, const unsigned char* d, TIndex begin, TIndex end) {
  while (begin < end && (Cls(d[begin]) & kXMLClsSkip))
    ++begin;
  while (end > begin && (Cls(d[end - 1]) & kXMLClsSkip))
    --end;
  if (begin < end) {
    TXMLParser::ValueOf(element, arena)
        .assign(reinterpret_cast<const char*>(d) + begin, static_cast<std::size_t>(end - begin));
  }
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

// Byte searches. Where SSE2 is there they look at 16 bytes at a time while a whole block lies
// before last, and finish byte by byte; the results are the same either way.
#ifdef CORVANDEL_XML_SSE2
inline unsigned Match(__m128i block, char c) {
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8(c))));
}
inline __m128i Load(const unsigned char* d, TIndex at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + at));
}
#endif

// Index of the first double quote or "<" in [from, last], or last + 1.
inline TIndex FindQuoteOrLt(const unsigned char* d, TIndex from, TIndex last) {
#ifdef CORVANDEL_XML_SSE2
  for (; from + 15 <= last; from += 16) {
    const __m128i x = Load(d, from);
    const unsigned m = Match(x, '"') | Match(x, '<');
    if (m != 0) return from + std::countr_zero(m);
  }
#endif
  while (from <= last && d[from] != '"' && d[from] != '<')
    ++from;
  return from;
}

// A text run: the index of the next "<" from from on (or last + 1); flips parity for every double
// quote before it and sets text when a byte outside cSkipChars comes before it.
inline TIndex ScanText(const unsigned char* d, TIndex from, TIndex last, bool& parity, bool& text) {
#ifdef CORVANDEL_XML_SSE2
  for (; from + 15 <= last; from += 16) {
    const __m128i x = Load(d, from);
    const unsigned lt = Match(x, '<');
    const unsigned before = lt != 0 ? (lt & (0u - lt)) - 1 : 0xFFFFu;
    // Mostly a line break and indentation: nothing but spaces and line feeds before the "<".
    const unsigned common = Match(x, ' ') | Match(x, '\n');
    if ((before & ~common) == 0) {
      if (lt != 0) return from + std::countr_zero(lt);
      continue;
    }
    const unsigned skip = common | Match(x, '\r') | Match(x, '\t');
    parity ^= (std::popcount(Match(x, '"') & before) & 1) != 0;
    text |= (~skip & before) != 0;
    if (lt != 0) return from + std::countr_zero(lt);
  }
#endif
  for (; from <= last; ++from) {
    const unsigned char c = d[from];
    if (c == '<') break;
    const std::uint8_t k = Cls(c);
    text |= !(k & kXMLClsSkip);
    parity ^= (k & kXMLClsQuote) != 0;
  }
  return from;
}

// The index of the double quote that closes a quoted stretch beginning at from, or -1; notes any
// "<" on the way.
inline TIndex SkipQuoted(const unsigned char* d, TIndex from, TIndex last, bool& sawLt) {
  for (;;) {
    from = FindQuoteOrLt(d, from, last);
    if (from > last) return -1;
    if (d[from] == '"') return from;
    sawLt = true;
    ++from;
  }
}

// The closing ">" of a tag whose attribute text starts at index from: the first ">" outside double
// quotes up to last, or -1. Notes any "<" on the way.
TIndex FindTagEnd(const unsigned char* d, TIndex from, TIndex last, bool& sawLt) {
  for (TIndex p = from; p <= last; ++p) {
    const std::uint8_t k = Cls(d[p]);
    if (!(k & (kXMLClsQuote | kXMLClsLt | kXMLClsGt))) continue;
    if (k & kXMLClsGt) return p;
    if (k & kXMLClsLt) {
      sawLt = true;
    } else {
      p = SkipQuoted(d, p + 1, last, sawLt);
      if (p < 0) return -1;
    }
  }
  return -1;
}

// The properties of one start tag, constructed one after the other in the arena's free room as
// the tag is read, so that they end up in one list of exact size. Until Finish hands them to the
// element they belong to the sink, which destroys them if it goes first.
class TPropertySink {
 public:
  TPropertySink(TXMLArena& arena, const TTextCopier& copy) : Arena(arena), Copy(copy) {
    Base = Arena.Reserve<TXMLProperty>(4, Room);
  }
  TPropertySink(const TPropertySink&) = delete;
  TPropertySink& operator=(const TPropertySink&) = delete;
  ~TPropertySink() {
    for (std::size_t k = 0; k < Count; ++k)
      Base[k].~TXMLProperty();
  }

  // A property from name bytes [nameBegin, nameEnd) and value bytes [valueBegin, valueEnd), the
  // value's doubled double quotes taken as one when doubled is set.
  CORVANDEL_XML_HOT void Add(TIndex nameBegin, TIndex nameEnd, TIndex valueBegin, TIndex valueEnd,
                             bool doubled, const unsigned char* d) {
    if (Count == Room) Move();
    TXMLProperty* slot = Base + Count;
    if (!doubled) {
      ::new (static_cast<void*>(slot))
          TXMLProperty{Copy(nameBegin, nameEnd), Copy(valueBegin, valueEnd), prProp};
    } else {
      std::string value;
      AppendUnquoted(value, d, valueBegin, valueEnd);
      ::new (static_cast<void*>(slot)) TXMLProperty{Copy(nameBegin, nameEnd), std::move(value), prProp};
    }
    ++Count;
  }
  void Finish(TXMLList<TXMLProperty>& props) {
    if (Count == 0) return;
    Arena.Commit(Base + Count);
    props.lend(Base, Count, Count);
    Count = 0;
  }

 private:
  // More properties than the room holds: continue in fresh room.
  void Move() {
    Arena.Commit(Base + Count);
    std::size_t room = 0;
    TXMLProperty* fresh = Arena.Reserve<TXMLProperty>(Count * 2, room);
    for (std::size_t k = 0; k < Count; ++k) {
      ::new (static_cast<void*>(fresh + k)) TXMLProperty(std::move(Base[k]));
      Base[k].~TXMLProperty();
    }
    Base = fresh;
    Room = room;
  }

  TXMLArena& Arena;
  const TTextCopier& Copy;
  TXMLProperty* Base;
  std::size_t Room = 0;
  std::size_t Count = 0;
};

// Reads the attribute text of a start tag from index from into the sink and returns the index of
// the closing ">" (-1 when there is none up to last). It finds the same ">" as FindTagEnd and the
// same properties as XMLReadProperties does on the text before it: segments end at spaces outside
// quotes, and as the search for ">" starts outside quotes at the first segment's first byte, a
// segment's own quote state always agrees with the tag's. A "/" before ">" joins the last segment
// here but cannot change what it yields: it is never "=", never a quote, and lies after any value.
// A tag that has no ">" loses its properties anyway, so each is added as soon as its "=" and value
// are known.
TIndex ScanAttributes(const unsigned char* d, TIndex from, TIndex last, TPropertySink& sink, bool& sawLt) {
  constexpr std::uint8_t kStop = kXMLClsQuote | kXMLClsLt | kXMLClsGt | kXMLClsSpace | kXMLClsEq;
  constexpr std::uint8_t kSegmentEnd = kXMLClsQuote | kXMLClsLt | kXMLClsGt | kXMLClsSpace;
  TIndex p = from;
  for (;;) {
    // p starts a segment. Find its first "=" outside quotes, or its end.
    const TIndex segment = p;
    TIndex eq = -1;
    TIndex close = -1;  // the value's closing quote, when the block below found it
#ifdef CORVANDEL_XML_SSE2
    if (p + 15 <= last) {
      // Mostly NAME="VALUE" within 16 bytes, the name free of quotes, spaces, "<" and ">".
      const __m128i x = Load(d, p);
      const unsigned eqs = Match(x, '=');
      const unsigned quotes = Match(x, '"');
      const unsigned lts = Match(x, '<');
      const unsigned stops = eqs | quotes | lts | Match(x, ' ') | Match(x, '>');
      const unsigned at = static_cast<unsigned>(std::countr_zero(stops | 0x10000u));
      if (((eqs & (quotes >> 1)) >> at) & 1) {
        eq = p + at;
        const unsigned inside = 0xFFFFu << (at + 2);  // the value's bytes within the block
        const unsigned ends = quotes & inside;
        const unsigned before = ends != 0 ? (ends & (0u - ends)) - 1 : 0xFFFFu;
        if (lts & inside & before) sawLt = true;
        close = ends != 0 ? p + std::countr_zero(ends) : SkipQuoted(d, p + 16, last, sawLt);
        if (close < 0) return -1;
      }
    }
#endif
    if (eq < 0) {
      for (;;) {
        while (p <= last && !(Cls(d[p]) & kStop))
          ++p;
        if (p > last) return -1;
        const unsigned char c = d[p];
        if (c == '=') break;
        if (c == '>') return p;
        if (c == ' ') break;
        if (c == '<') {
          sawLt = true;
        } else {
          p = SkipQuoted(d, p + 1, last, sawLt);
          if (p < 0) return -1;
        }
        ++p;
      }
      if (d[p] == ' ') {
        ++p;
        continue;  // a segment without "=" adds nothing
      }
      eq = p;
      if (eq < last && d[eq + 1] == '"') {
        close = SkipQuoted(d, eq + 2, last, sawLt);
        if (close < 0) return -1;
      }
    }
    if (close >= 0) {
      // The value runs to the next quote that is not doubled.
      bool doubled = false;
      while (close < last && d[close + 1] == '"') {
        doubled = true;
        close = SkipQuoted(d, close + 2, last, sawLt);
        if (close < 0) return -1;
      }
      sink.Add(segment, eq, eq + 2, close, doubled, d);
      p = close + 1;
    } else {
      sink.Add(segment, eq, 0, 0, false, d);
      p = eq + 1;
    }
    // The rest of the segment adds nothing; find its end (mostly right there).
    if (p < last && d[p] == '/' && d[p + 1] == '>') return p + 1;
    for (;;) {
      while (p <= last && !(Cls(d[p]) & kSegmentEnd))
        ++p;
      if (p > last) return -1;
      if (d[p] == '"') {
        p = SkipQuoted(d, p + 1, last, sawLt);
        if (p < 0) return -1;
      } else if (d[p] == '<') {
        sawLt = true;
      } else {
        break;
      }
      ++p;
    }
    if (d[p] == '>') return p;
    ++p;
  }
}

// The tree the forward scan builds: elements placed in one arena, each element's children gathered
// on a stack until its end tag tells how many there are, so that every list gets its exact size.
// Whatever has not been handed to the document node when the builder goes is destroyed.
class TTreeBuilder {
 public:
  TTreeBuilder(TXMLObject& root, const unsigned char* d, TIndex size)
      : Root(root),
        Storage(new TXMLArena(
            std::clamp<std::size_t>(static_cast<std::size_t>(size), 1024, TXMLArena::kMaxBlockSize))),
        Copy(d, size) {
    Pending.reserve(64);
  }
  TTreeBuilder(const TTreeBuilder&) = delete;
  TTreeBuilder& operator=(const TTreeBuilder&) = delete;
  ~TTreeBuilder() {
    Storage->AddReferences(Placed);
    for (TXMLObject* element : Pending) {
      if (element) delete element;
    }
    Storage->Release();
  }

  // A new element named by bytes [nameBegin, nameEnd), the last on the stack.
  TXMLObject* Add(TXMLObject* parent, TIndex nameBegin, TIndex nameEnd) {
    Pending.push_back(nullptr);
    TXMLObject* element = TXMLParser::NewInArena(*Storage, Copy(nameBegin, nameEnd));
    Pending.back() = element;
    ++Placed;
    element->Parent = parent;
    return element;
  }
  TPropertySink Properties() { return TPropertySink(*Storage, Copy); }
  TXMLArena* Arena() const { return Storage; }
  // Destroys the last element added.
  void DropLast() {
    Storage->AddReferences(1);  // the one its deletion gives back
    --Placed;
    delete Pending.back();
    Pending.pop_back();
  }
  std::size_t Mark() const { return Pending.size(); }
  // The element's end tag: the elements added since mark become its children.
  void Close(TXMLObject& element, std::size_t mark) {
    const std::size_t n = Pending.size() - mark;
    if (n == 0) return;
    TXMLList<std::unique_ptr<TXMLObject>>& childs = TXMLParser::ChildsOf(element);
    childs.lend(Storage->Allocate<std::unique_ptr<TXMLObject>>(n), n);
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
  TXMLArena* Storage;
  TTextCopier Copy;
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
  std::optional<TTreeBuilder> builder;
  if constexpr (Build) builder.emplace(root, d, last + 1);
  [[maybe_unused]] TXMLObject* current = &root;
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
    bool text = false;
    const TIndex lt = ScanText(d, i, last, parity, text);
    if constexpr (Build) {
      if (text) AssignStripped(*current, builder->Arena(), d, i, lt);
    }
    if (lt > last) break;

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
    if (!special && open.size() >= static_cast<std::size_t>(kXMLMaxDepth)) return false;
    TXMLObject* element = nullptr;
    TIndex gt = p;
    bool sawLt = false;
    if constexpr (Build) {
      if (!special) {
        element = builder->Add(current, lt + 1, p);
        if (terminator != '>') {
          TPropertySink sink = builder->Properties();
          gt = ScanAttributes(d, p + 1, last, sink, sawLt);
          if (gt >= 0) sink.Finish(TXMLParser::PropsOf(*element));
        }
        if (gt < 0) builder->DropLast();
      } else if (terminator != '>') {
        gt = FindTagEnd(d, p + 1, last, sawLt);
      }
    } else if (terminator != '>') {
      gt = FindTagEnd(d, p + 1, last, sawLt);
    }
    // Unfound, the procedure's search would look one byte past the stretch when the terminator is
    // its last byte; leave that to the procedure.
    if (gt < 0) return p < last && topLevelError(kXMLCloseTagMissing, last + 1);
    if (sawLt) {
      if constexpr (Build) {
        if (!open.empty()) return false;
      } else {
        for (TOpenElement& outer : open)
          outer.Tainted = true;
      }
    }
    if (special || d[gt - 1] == '/') {
      i = gt + 1;
      continue;
    }
    const auto nameLen = static_cast<std::uint32_t>(p - lt - 1);
    std::size_t certificate = 0;
    std::size_t mark = 0;
    if constexpr (Build) {
      mark = builder->Mark();
      current = element;
    } else {
      certificate = certificates->size();
      certificates->push_back({gt + 2, 0, lt + 2, nameLen});
    }
    open.push_back(
        {element, lt + 1, nameLen, NameHash(d, lt + 1, nameLen), gt + 2, certificate, mark, parity, false});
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

std::string& TXMLParser::ValueOf(TXMLObject& element, TXMLArena* arena) {
  if (arena && element.Arena == arena && !element.Value.held())
    return element.Value.RefIn(arena->Allocate<std::string>(1));
  return element.Value.Ref();
}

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
    const std::string keptValue = root.GetValue();
    if (Stream<true>(root, d, first - 1, last - 1, nullptr)) return;
    root.SetValue(keptValue);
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
      AssignStripped(element, nullptr, d, frame.Pos - 1, lt ? lt - 1 : frame.Last);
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
