#include "xml/TXMLParser.h"

#include <algorithm>
#include <bit>
#include <cstring>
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

// What tells names apart before their bytes are compared: the first and the last byte (names are
// never empty).
std::uint32_t NameHash(const unsigned char* d, TIndex begin, std::uint32_t len) {
  return d[begin] | (std::uint32_t{d[begin + len - 1]} << 8);
}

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

// Index of the first byte in [from, last] whose class satisfies stop, or last + 1. The stretches
// between the bytes the reader looks for are short and follow the document's regular layout, so
// a plain loop whose branches the processor learns beats computing the position from a block of
// bytes: the next step does not have to wait for that computation.
template <class Stop>
CORVANDEL_XML_HOT TIndex FindFirst(const unsigned char* d, TIndex from, TIndex last, Stop stop) {
  for (; from + 3 <= last; from += 4) {
    if (stop(Cls(d[from]))) return from;
    if (stop(Cls(d[from + 1]))) return from + 1;
    if (stop(Cls(d[from + 2]))) return from + 2;
    if (stop(Cls(d[from + 3]))) return from + 3;
  }
  while (from <= last && !stop(Cls(d[from])))
    ++from;
  return from;
}

// The end of a tag name starting at from: the index of the first byte that is not one of
// cTagChars, or last when all before last are (the byte at last never belongs to a name).
CORVANDEL_XML_HOT TIndex ScanName(const unsigned char* d, TIndex from, TIndex last) {
  return FindFirst(d, from, last - 1, [](std::uint8_t k) { return !(k & kXMLClsTag); });
}

// Whether the n bytes at a and at b are the same; both stretches lie before last.
inline bool SameBytes(const unsigned char* d, TIndex a, TIndex b, std::uint32_t n, TIndex last) {
#ifdef CORVANDEL_XML_SSE2
  if (n <= 16 && a + 15 <= last && b + 15 <= last) {
    const unsigned same = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(Load(d, a), Load(d, b))));
    return ((~same) & ((1u << n) - 1)) == 0;
  }
#endif
  return std::memcmp(d + a, d + b, n) == 0;
}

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
  // Mostly a line break and indentation.
  from = FindFirst(d, from, last, [](std::uint8_t k) { return !(k & kXMLClsSkip); });
  if (from > last || d[from] == '<') return from;
#ifdef CORVANDEL_XML_SSE2
  for (; from + 15 <= last; from += 16) {
    const __m128i x = Load(d, from);
    const unsigned lt = Match(x, '<');
    const unsigned before = lt != 0 ? (lt & (0u - lt)) - 1 : 0xFFFFu;
    const unsigned skip = Match(x, ' ') | Match(x, '\n') | Match(x, '\r') | Match(x, '\t');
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
  TPropertySink(TXMLArena& arena, const unsigned char* d) : Arena(arena), Text(reinterpret_cast<const char*>(d)) {
    std::size_t room = 0;
    Begin = End = Arena.Reserve<TXMLProperty>(4, room);
    Limit = Arena.RoomEnd();
  }
  TPropertySink(const TPropertySink&) = delete;
  TPropertySink& operator=(const TPropertySink&) = delete;
  ~TPropertySink() {
    for (TXMLProperty* p = Begin; p != End; ++p)
      p->~TXMLProperty();
  }

  // A property from name bytes [nameBegin, nameEnd) and value bytes [valueBegin, valueEnd), the
  // value's doubled double quotes taken as one when doubled is set.
  CORVANDEL_XML_HOT void Add(TIndex nameBegin, TIndex nameEnd, TIndex valueBegin, TIndex valueEnd,
                             bool doubled, const unsigned char* d) {
    if (Room(End) == 0) Move();
    const std::string_view name(Text + nameBegin, static_cast<std::size_t>(nameEnd - nameBegin));
    if (!doubled) {
      TXMLParser::PlaceProperty(End, name,
                                std::string_view(Text + valueBegin, static_cast<std::size_t>(valueEnd - valueBegin)));
    } else {
      std::string value;
      AppendUnquoted(value, d, valueBegin, valueEnd);
      TXMLParser::PlaceProperty(End, name, std::move(value));
    }
    ++End;
  }
  // Add for a plain value, kept out of the code around it, which rarely needs it.
  [[gnu::noinline]] void AddCold(TIndex nameBegin, TIndex nameEnd, TIndex valueBegin, TIndex valueEnd,
                                 const unsigned char* d) {
    Add(nameBegin, nameEnd, valueBegin, valueEnd, false, d);
  }
  void Finish(TXMLList<TXMLProperty>& props) {
    const auto n = static_cast<std::size_t>(End - Begin);
    if (n == 0) return;
    Arena.Commit(End);
    props.lend(Begin, n, n);
    End = Begin;
  }
  // More properties than the room holds: continue in fresh room.
  void Move() {
    const auto n = static_cast<std::size_t>(End - Begin);
    Arena.Commit(End);
    std::size_t room = 0;
    TXMLProperty* fresh = Arena.Reserve<TXMLProperty>(n * 2, room);
    for (std::size_t k = 0; k < n; ++k)
      TXMLParser::MoveProperty(fresh + k, Begin[k]);
    Begin = fresh;
    End = fresh + n;
    Limit = Arena.RoomEnd();
  }
  // How many more properties fit after end.
  std::size_t Room(const TXMLProperty* end) const {
    const auto bytes = static_cast<std::size_t>(Limit - reinterpret_cast<const unsigned char*>(end));
    return bytes / sizeof(TXMLProperty);
  }

  // The properties constructed so far are Begin to End, in room that ends at Limit. Code that
  // constructs properties itself keeps End in a local while it cannot throw, and stores it back.
  TXMLProperty* Begin;
  TXMLProperty* End;
  const unsigned char* Limit;

 private:
  TXMLArena& Arena;
  const char* const Text;  // the document's bytes, which the properties refer to
};

// Reads the attribute text of a start tag from index from into the sink and returns the index of
// the closing ">" (-1 when there is none up to last). It finds the same ">" as FindTagEnd and the
// same properties as XMLReadProperties does on the text before it: segments end at spaces outside
// quotes, and as the search for ">" starts outside quotes at the first segment's first byte, a
// segment's own quote state always agrees with the tag's. A "/" before ">" joins the last segment
// here but cannot change what it yields: it is never "=", never a quote, and lies after any value.
// A tag that has no ">" loses its properties anyway, so each is added as soon as its "=" and value
// are known.
TIndex ReadAttributes(const unsigned char* d, TIndex from, TIndex last, TPropertySink& sink, bool& sawLt) {
  constexpr std::uint8_t kStop = kXMLClsQuote | kXMLClsLt | kXMLClsGt | kXMLClsSpace | kXMLClsEq;
  constexpr std::uint8_t kSegmentEnd = kXMLClsQuote | kXMLClsLt | kXMLClsGt | kXMLClsSpace;
  TIndex p = from;
  for (;;) {
    // p starts a segment: its first "=" outside quotes and the value after it make a property.
    const TIndex segment = p;
    {
      // Mostly NAME="VALUE" with a value free of "<" and doubled quotes.
      p = FindFirst(d, p, last, [](std::uint8_t k) { return (k & kStop) != 0; });
      if (p < last && d[p] == '=' && d[p + 1] == '"') {
        const TIndex close =
            FindFirst(d, p + 2, last, [](std::uint8_t k) { return (k & (kXMLClsQuote | kXMLClsLt)) != 0; });
        if (close < last && d[close] == '"' && d[close + 1] != '"') {
          sink.Add(segment, p, p + 2, close, false, d);
          p = close + 1;
          goto tail;
        }
      }
    }
    {
      TIndex eq = -1;
      for (;;) {
        while (p <= last && !(Cls(d[p]) & kStop))
          ++p;
        if (p > last) return -1;
        const unsigned char c = d[p];
        if (c == '=') {
          eq = p;
          break;
        }
        if (c == '>') return p;  // a segment without "=" adds nothing
        if (c == ' ') break;
        if (c == '<') {
          sawLt = true;
        } else {
          p = SkipQuoted(d, p + 1, last, sawLt);
          if (p < 0) return -1;
        }
        ++p;
      }
      if (eq < 0) {
        ++p;
        continue;
      }
      if (eq < last && d[eq + 1] == '"') {
        // The value runs to the next quote that is not doubled.
        TIndex close = SkipQuoted(d, eq + 2, last, sawLt);
        bool doubled = false;
        while (close >= 0 && close < last && d[close + 1] == '"') {
          doubled = true;
          close = SkipQuoted(d, close + 2, last, sawLt);
        }
        if (close < 0) return -1;
        sink.Add(segment, eq, eq + 2, close, doubled, d);
        p = close + 1;
      } else {
        sink.Add(segment, eq, 0, 0, false, d);
        p = eq + 1;
      }
    }
  tail:
    // The rest of the segment adds nothing; find its end (mostly right there).
    if (p <= last) {
      if (d[p] == ' ') {
        ++p;
        continue;
      }
      if (d[p] == '>') return p;
      if (d[p] == '/' && p < last && d[p + 1] == '>') return p + 1;
    }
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

#ifdef CORVANDEL_XML_SSE2
// The bytes of interest among the 48 bytes from some index, one bit per byte.
struct TTagWindow {
  std::uint64_t Quote, Eq, Space, Angle;  // Angle: "<" or ">"
};
constexpr unsigned kTagWindow = 48;

CORVANDEL_XML_HOT TTagWindow LoadTagWindow(const unsigned char* d, TIndex base) {
  TTagWindow w{0, 0, 0, 0};
  for (unsigned k = 0; k < kTagWindow / 16; ++k) {
    const __m128i x = Load(d, base + 16 * k);
    const unsigned shift = 16 * k;
    w.Quote |= std::uint64_t{Match(x, '"')} << shift;
    w.Eq |= std::uint64_t{Match(x, '=')} << shift;
    w.Space |= std::uint64_t{Match(x, ' ')} << shift;
    // "<" and ">" differ only in bit 1, and no other byte becomes ">" when that bit is set.
    w.Angle |= std::uint64_t{Match(_mm_or_si128(x, _mm_set1_epi8(2)), '>')} << shift;
  }
  return w;
}

// Hides a value's origin from the compiler, so that code using it does not wait for the
// computation the value was checked against.
#if defined(__GNUC__)
#define CORVANDEL_XML_OPAQUE(x) asm volatile("" : "+r"(x))
#else
#define CORVANDEL_XML_OPAQUE(x) ((void)0)
#endif

// The index of the lowest and of the highest set bit of x, which is not 0.
inline unsigned LowestBit(std::uint64_t x) {
#if defined(__GNUC__)
  return static_cast<unsigned>(__builtin_ctzll(x));
#else
  return static_cast<unsigned>(std::countr_zero(x));
#endif
}
inline unsigned HighestBit(std::uint64_t x) {
#if defined(__GNUC__)
  return static_cast<unsigned>(63 - __builtin_clzll(x));
#else
  return static_cast<unsigned>(63 - std::countl_zero(x));
#endif
}

// Bits 0 to k.
inline std::uint64_t BitsThrough(unsigned k) {
  return ~std::uint64_t{0} >> (63 - k);
}

// ReadAttributes for attribute text of the usual layout, read 48 bytes at a time: segments of the
// form NAME="VALUE" separated by single spaces, the last followed by ">" or "/>", no "<" anywhere
// and no doubled quotes. base is the index of the space that ends the tag name. A window is taken
// apart only when its layout is checked as a whole; anything else, and the end of the text, is left
// to ReadAttributes from the start of the segment concerned. Every window starts at a space outside
// quotes, so the quote state within it is known from its own bytes.
// The tags of sibling elements tend to have the same length: when the tag ends where guess (the
// length of the last tag read) says, the position handed back is worked out from the guess, so that
// the reader goes on to the next tag without waiting for the bytes to be searched.
[[gnu::noinline]] TIndex ReadAttributesByWindow(const unsigned char* d, TIndex base, TIndex last,
                                                TPropertySink& sink, bool& sawLt, TIndex guess) {
  const char* text = reinterpret_cast<const char*>(d);
  TIndex guessedGt = base + guess;
  while (base + kTagWindow - 1 <= last) {
    const TTagWindow w = LoadTagWindow(d, base);
    // From an opening quote up to its closing one: in the usual layout the opening quotes are the
    // ones right after "=", and each closing quote minus its opening one sets the bits between.
    // Checked below against the quotes themselves: the one mask whose bit changes are exactly the
    // quotes is the quote state.
    const std::uint64_t opening = w.Quote & (w.Eq << 1);
    const std::uint64_t inside = (w.Quote ^ opening) - opening;
    // The first "<" or ">" of the window, quoted or not: a quoted one stops the window below. Taken
    // from the raw bits, the position of the tag's end does not wait for the quote state, so the
    // reader can go on to the next tag while the checks are still being worked out.
    const std::uint64_t angles = w.Angle;
    const std::uint64_t spaces = w.Space & ~inside;
    std::uint64_t span;  // the bits read from this window: through the ">" or the last space
    if (angles != 0) {
      span = BitsThrough(LowestBit(angles));
    } else {
      if ((spaces & ~std::uint64_t{1}) == 0) break;  // one segment longer than the window
      span = BitsThrough(HighestBit(spaces));
    }
    const std::uint64_t opens = w.Quote & inside & span;
    const std::uint64_t closes = w.Quote & ~inside & span;
    if ((inside ^ (inside << 1)) != w.Quote || (w.Angle & inside & span) != 0 ||
        (w.Eq & ~inside & span) != opens >> 1) {
      break;
    }
    // Spaces exactly at the start and after each closing quote, except the one that ">" or "/>"
    // follows.
    std::uint64_t expectedSpaces = (std::uint64_t{1} | (closes << 1)) & span;
    TIndex gt = -1;
    if (angles != 0) {
      const unsigned end = LowestBit(angles);
      const unsigned tail = closes != 0 ? HighestBit(closes) + 1 : 1;
      gt = base + end;
      if (d[gt] != '>' || !(end == tail || (end == tail + 1 && d[base + tail] == '/'))) break;
      expectedSpaces &= ~(std::uint64_t{1} << tail);
    }
    if ((spaces & span) != expectedSpaces) break;
    // The window holds whole segments of the usual layout: read them.
    std::uint64_t quotes = opens | closes;
    TIndex segment = base + 1;
    TXMLProperty* end = sink.End;
    // A window holds at most kTagWindow / 4 segments (NAME="" and a space at the least).
    const bool room = sink.Room(end) >= kTagWindow / 4;
    while (quotes != 0) {
      const TIndex open = base + LowestBit(quotes);
      quotes &= quotes - 1;
      const TIndex close = base + LowestBit(quotes);  // every quote opened is closed in span
      quotes &= quotes - 1;
      const auto nameLength = static_cast<std::size_t>(open - 1 - segment);
      const auto valueLength = static_cast<std::size_t>(close - open - 1);
      if (!room) {
        sink.End = end;
        sink.AddCold(segment, open - 1, open + 1, close, d);
        end = sink.End;
      } else {
        TXMLParser::PlaceShortProperty(end, text + segment, nameLength, text + open + 1, valueLength);
        ++end;
      }
      segment = close + 2;
    }
    sink.End = end;
    if (gt >= 0) {
      if (gt == guessedGt) {
        CORVANDEL_XML_OPAQUE(guessedGt);
        return guessedGt;
      }
      return gt;
    }
    base += HighestBit(span);
  }
  return ReadAttributes(d, base + 1, last, sink, sawLt);
}
#endif

// The elements the forward scan builds, placed in one arena. Each element's children are gathered
// on a stack until its end tag tells how many there are, so that every list gets its exact size.
// Whatever has not been handed to the document node when the builder goes is destroyed.
class TTreeBuilder {
 public:
  TTreeBuilder(TXMLObject& root, TIndex size)
      : Root(root),
        Arena(new TXMLArena(
            std::clamp<std::size_t>(static_cast<std::size_t>(size), 1024, TXMLArena::kMaxBlockSize))) {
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

  // A new element, the last on the stack, its name referring to the document's bytes.
  CORVANDEL_XML_HOT TXMLObject* Add(TXMLObject* parent, std::string_view name) {
    Pending.push_back(nullptr);  // room first, so that a placed element is never lost
    TXMLObject* element = TXMLParser::Place(Arena->Allocate<TXMLObject>(1), *Arena, parent, name);
    Pending.back() = element;
    ++Placed;
    return element;
  }
  // Destroys the last element added.
  void DropLast() {
    Arena->AddReferences(1);  // the one its deletion gives back
    --Placed;
    delete Pending.back();
    Pending.pop_back();
  }
  std::size_t Mark() const { return Pending.size(); }
  // The element's end tag: the elements added since mark become its children.
  void Close(TXMLObject& element, std::size_t mark) {
    const std::size_t n = Pending.size() - mark;
    if (n == 0) return;
    auto* childs = Arena->Allocate<std::unique_ptr<TXMLObject>>(n);
    for (std::size_t k = 0; k < n; ++k)
      ::new (static_cast<void*>(childs + k)) std::unique_ptr<TXMLObject>(Pending[mark + k]);
    TXMLParser::ChildsOf(element).lend(childs, n, n);
    Pending.resize(mark);
  }
  // Appends the finished top-level elements to the document node; the elements keep the document's
  // bytes, which their texts refer to.
  void Commit(std::unique_ptr<char[]>& bytes) {
    Arena->Keep(std::move(bytes));
    TXMLList<std::unique_ptr<TXMLObject>>& childs = TXMLParser::ChildsOf(Root);
    childs.reserve(childs.size() + Pending.size());
    for (TXMLObject* element : Pending)
      childs.emplace_back(element);
    Pending.clear();
  }

  TXMLObject& Root;
  TXMLArena* const Arena;

 private:
  std::size_t Placed = 0;
  std::vector<TXMLObject*> Pending;  // owned until handed to a parent
};

// An element whose start tag the forward scan has met and whose end tag it has not.
struct TOpenTag {
  TXMLObject* Element;
  TIndex NameBegin;
  std::uint32_t NameLen;
  std::uint32_t NameHash;
  TXMLPos ErrorPos;  // what the element's ErrorPos ends up as when its content parses cleanly
  std::size_t Mark;  // where its children start on the builder's stack
  bool Parity;       // odd number of double quotes in text runs before the content start
};

// The forward scan that builds the tree itself. It answers whether the tree is the exact result;
// when it cannot vouch for it (see TXMLParser), nothing is kept and the answer is false.
// d are the bytes that bytes owns.
bool BuildTree(TXMLObject& root, const unsigned char* d, TIndex first, TIndex last,
               std::unique_ptr<char[]>& bytes) {
  TTreeBuilder builder(root, last + 1);
  std::vector<TOpenTag> open;
  open.reserve(32);
  TXMLObject* current = &root;
  TXMLPos rootErrorPos = first + 1;
  bool parity = false;
  // An error met at the top level: there the scan stands exactly where the procedure stands, with
  // the same bounds, so the error is the procedure's own.
  const auto topLevelError = [&](std::int32_t code, TXMLPos pos) {
    if (!open.empty()) return false;
    builder.Commit(bytes);
    root.ErrorCode = code;
    root.ErrorPos = pos;
    return true;
  };

  TIndex i = first;
  TIndex tagLength = 0;  // of the last start tag read by window, from the end of its name
  while (i <= last) {
    // Text up to the next "<": mostly a line break and indentation.
    TIndex lt = FindFirst(d, i, last, [](std::uint8_t k) { return !(k & kXMLClsSkip); });
    if (lt <= last && d[lt] != '<') {
      bool text = false;
      lt = ScanText(d, lt, last, parity, text);
      AssignStripped(*current, builder.Arena, d, i, lt);
    }
    if (lt > last) break;

    if (lt < last && d[lt + 1] == '/') {
      // An end tag: it has to close the innermost open element.
      if (open.empty()) return topLevelError(kXMLIllegalTagName, lt + 2);
      const TOpenTag& top = open.back();
      const TIndex gt = lt + 2 + top.NameLen;
      if (gt > last || d[gt] != '>' || !SameBytes(d, lt + 2, top.NameBegin, top.NameLen, last) ||
          parity != top.Parity) {
        return false;
      }
      for (std::size_t k = 0; k + 1 < open.size(); ++k) {
        const TOpenTag& outer = open[k];
        if (outer.NameHash == top.NameHash && outer.NameLen == top.NameLen &&
            std::memcmp(d + outer.NameBegin, d + top.NameBegin, top.NameLen) == 0) {
          return false;
        }
      }
      TXMLObject& element = *top.Element;
      element.ErrorCode = kXMLOk;
      element.ErrorPos = top.ErrorPos;
      builder.Close(element, top.Mark);
      open.pop_back();
      if (open.empty()) {
        rootErrorPos = element.ErrorPos;
        current = &root;
      } else {
        open.back().ErrorPos = element.ErrorPos;
        current = open.back().Element;
      }
      i = gt + 1;
      continue;
    }

    // A start tag: name, terminator, closing ">".
    const TIndex p = ScanName(d, lt + 1, last);
    if (p == lt + 1) return topLevelError(kXMLIllegalTagName, lt + 2);
    const unsigned char terminator = d[p];
    if (terminator != ' ' && terminator != '/' && terminator != '>') {
      return topLevelError(kXMLTagNameCharError, p + 1);
    }
    const bool special = d[lt + 1] == '!' || d[lt + 1] == '?';
    TXMLObject* element = nullptr;
    TIndex gt = p;
    bool sawLt = false;
    if (!special) {
      if (open.size() >= static_cast<std::size_t>(kXMLMaxDepth)) return false;
      element = builder.Add(
          current, std::string_view(reinterpret_cast<const char*>(d) + lt + 1, static_cast<std::size_t>(p - lt - 1)));
      if (terminator != '>') {
        TPropertySink sink(*builder.Arena, d);
#ifdef CORVANDEL_XML_SSE2
        gt = terminator == ' ' ? ReadAttributesByWindow(d, p, last, sink, sawLt, tagLength)
                               : ReadAttributes(d, p + 1, last, sink, sawLt);
#else
        gt = ReadAttributes(d, p + 1, last, sink, sawLt);
#endif
        if (gt >= 0) sink.Finish(TXMLParser::PropsOf(*element));
        tagLength = gt - p;
      }
      if (gt < 0) builder.DropLast();
    } else if (terminator != '>') {
      gt = FindTagEnd(d, p + 1, last, sawLt);
    }
    // Unfound, the procedure's search would look one byte past the stretch when the terminator is
    // its last byte; leave that to the procedure.
    if (gt < 0) return p < last && topLevelError(kXMLCloseTagMissing, last + 1);
    if (sawLt && !open.empty()) return false;
    if (special || d[gt - 1] == '/') {
      i = gt + 1;
      continue;
    }
    const auto nameLen = static_cast<std::uint32_t>(p - lt - 1);
    open.push_back({element, lt + 1, nameLen, NameHash(d, lt + 1, nameLen), gt + 2, builder.Mark(), parity});
    current = element;
    i = gt + 1;
  }
  if (!open.empty()) return false;
  builder.Commit(bytes);
  root.ErrorCode = kXMLOk;
  root.ErrorPos = rootErrorPos;
  return true;
}

// The forward scan without building: it collects an end-tag certificate for every element whose
// end tag it can vouch for, for the exact procedure.
void CollectCertificates(const unsigned char* d, TIndex first, TIndex last,
                         std::vector<TEndCertificate>& certificates) {
  std::vector<TOpenElement> open;
  open.reserve(32);
  bool parity = false;
  TIndex i = first;
  while (i <= last) {
    // Text up to the next "<".
    bool text = false;
    const TIndex lt = ScanText(d, i, last, parity, text);
    if (lt > last) break;

    if (lt < last && d[lt + 1] == '/') {
      // An end tag: it has to close the innermost open element.
      if (open.empty()) return;
      TOpenElement& top = open.back();
      const TIndex gt = lt + 2 + top.NameLen;
      if (gt > last || d[gt] != '>' || !SameBytes(d, lt + 2, top.NameBegin, top.NameLen, last) ||
          parity != top.Parity) {
        return;
      }
      for (std::size_t k = 0; k + 1 < open.size(); ++k) {
        TOpenElement& outer = open[k];
        if (outer.NameHash == top.NameHash && outer.NameLen == top.NameLen &&
            std::memcmp(d + outer.NameBegin, d + top.NameBegin, top.NameLen) == 0) {
          outer.Tainted = true;
        }
      }
      if (!top.Tainted) certificates[top.Certificate].End = lt + 1;
      open.pop_back();
      i = gt + 1;
      continue;
    }

    // A start tag: name, terminator, closing ">".
    const TIndex p = ScanName(d, lt + 1, last);
    if (p == lt + 1) return;
    const unsigned char terminator = d[p];
    if (terminator != ' ' && terminator != '/' && terminator != '>') return;
    const bool special = d[lt + 1] == '!' || d[lt + 1] == '?';
    if (!special && open.size() >= static_cast<std::size_t>(kXMLMaxDepth)) return;
    TIndex gt = p;
    bool sawLt = false;
    if (terminator != '>') gt = FindTagEnd(d, p + 1, last, sawLt);
    if (gt < 0) return;
    if (sawLt) {
      for (TOpenElement& outer : open)
        outer.Tainted = true;
    }
    if (special || d[gt - 1] == '/') {
      i = gt + 1;
      continue;
    }
    const auto nameLen = static_cast<std::uint32_t>(p - lt - 1);
    const std::size_t certificate = certificates.size();
    certificates.push_back({gt + 2, 0, lt + 2, nameLen});
    open.push_back(
        {nullptr, lt + 1, nameLen, NameHash(d, lt + 1, nameLen), gt + 2, certificate, 0, parity, false});
    i = gt + 1;
  }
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
  Parse(root, text, first, last, nullptr);
}

void TXMLParser::Parse(TXMLObject& root, std::string_view text, TXMLPos first, TXMLPos last,
                       std::unique_ptr<char[]> bytes) {
  const auto n = static_cast<TXMLPos>(text.size());
  first = std::max<TXMLPos>(first, 1);
  last = std::min(last, n);
  root.ErrorCode = kXMLOk;
  root.ErrorPos = first;
  if (first > last) return;
  const auto* d = reinterpret_cast<const unsigned char*>(text.data());

  // Without a handler and with plain elements nothing outside the tree can see how it was built, so
  // the forward scan may build it directly and give it up when it cannot vouch for the result.
  // Its texts refer to the document's bytes, so bytes that belong to someone else are copied first
  // (those up to the last position; the positions stay the same).
  if (!root.OnSpecialTag && typeid(root) == typeid(TXMLObject)) {
    const std::string keptValue = root.GetValue();
    const unsigned char* own = d;
    if (!bytes) {
      bytes = std::make_unique_for_overwrite<char[]>(static_cast<std::size_t>(last));
      std::memcpy(bytes.get(), text.data(), static_cast<std::size_t>(last));
      own = reinterpret_cast<const unsigned char*>(bytes.get());
    }
    if (BuildTree(root, own, first - 1, last - 1, bytes)) return;
    root.SetValue(keptValue);
    root.ErrorCode = kXMLOk;
    root.ErrorPos = first;
  }

  std::vector<TEndCertificate> certificates;
  CollectCertificates(d, first - 1, last - 1, certificates);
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
  std::string name(d + first - 1, static_cast<std::size_t>(eq - first));
  std::string value;
  // The value runs to the next double quote that is not doubled, or to the end of the segment.
  if (eq + 1 <= last && d[eq] == '"') {
    TXMLPos from = eq + 2;
    TXMLPos p = from;
    for (;;) {
      if (p > last) {
        value.append(d + from - 1, static_cast<std::size_t>(last + 1 - from));
        break;
      }
      if (d[p - 1] != '"') {
        ++p;
        continue;
      }
      value.append(d + from - 1, static_cast<std::size_t>(p - from));
      if (p + 1 > last || d[p] != '"') break;
      value.push_back('"');
      p += 2;
      from = p;
    }
  }
  element.Props.push_back(TXMLProperty::Owning(std::move(name), std::move(value), prProp));
}

}  // namespace corvandel
