// The reader: trees, error codes and positions, attributes, special tags, the factory, streams,
// files and the nesting limit.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

#include "xml/TTempFile.h"
#include "xml/TTrickleBuf.h"
#include "xml/TXMLObject.h"
#include "xml/XMLReference.h"

namespace corvandel {
namespace {

using xmlref::CompareParse;
using xmlref::DiffOptions;
using xmlref::Dump;

struct ParseCase {
  const char* Label;
  std::string Input;
  std::string Tree;  // Dump of the document node
  int Code;
  TXMLPos Pos;
};

std::ostream& operator<<(std::ostream& out, const ParseCase& c) {
  return out << c.Label;
}

class ParseTable : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseTable, GivesTreeAndResult) {
  const ParseCase& c = GetParam();
  TXMLObject doc;
  doc.XMLParse(c.Input, 1, static_cast<TXMLPos>(c.Input.size()));
  EXPECT_EQ(Dump(doc), c.Tree);
  EXPECT_EQ(doc.ErrorCode, c.Code);
  EXPECT_EQ(doc.ErrorPos, c.Pos);
  // The same through the element-by-element procedure, with a handler and with a derived class.
  EXPECT_EQ(CompareParse(c.Input, {}), "");
  EXPECT_EQ(CompareParse(c.Input, {.Handler = true}), "");
  EXPECT_EQ(CompareParse(c.Input, {.Derived = true}), "");
  // A file holding the text loads to the same tree and result.
  const TTempFile file(c.Input);
  TXMLObject loaded;
  EXPECT_TRUE(loaded.LoadFromFile(file.Path()));
  EXPECT_EQ(Dump(loaded), c.Tree);
  EXPECT_EQ(loaded.ErrorCode, c.Code);
  EXPECT_EQ(loaded.ErrorPos, c.Pos);
}

// Positions count from 1; on success ErrorPos is what the last parsed element handed up.
INSTANTIATE_TEST_SUITE_P(
    Reader, ParseTable,
    ::testing::Values(
        ParseCase{"EmptyElement", "<a/>", "{a}", 0, 1}, ParseCase{"EmptyElementSpace", "<a />", "{a}", 0, 1},
        ParseCase{"StartAndEnd", "<a></a>", "{a}", 0, 4},
        ParseCase{"TwoAttributes", R"(<a x="1" y="p q"/>)", R"({a(x="1" y="p q")})", 0, 1},
        ParseCase{"SpacesAroundEquals", R"(<a x = "1"/>)", R"({a(="")})", 0, 1},
        ParseCase{"DoubledQuotes", R"(<a t="say ""hi"""/>)", R"({a(t="say "hi"")})", 0, 1},
        ParseCase{"TabDoesNotSeparate", "<a x=\"1\"\ty=\"2\"/>", R"({a(x="1")})", 0, 1},
        ParseCase{"UnquotedValueIsEmpty", "<a x=1/>", R"({a(x="")})", 0, 1},
        ParseCase{"QuotedGreaterThan", R"(<a x=">"/>)", R"({a(x=">")})", 0, 1},
        ParseCase{"LastTextRunIsValue", "<a> one <b/> two </a>", R"({a="two"{b}})", 0, 4},
        ParseCase{"InnerSpaceKept", "<a>\n  x  y \n</a>", R"({a="x  y"})", 0, 4},
        ParseCase{"TopLevelText", "<a>x</a>y<b/>z", R"(="z"{a="x" b})", 0, 4},
        ParseCase{"TextOnly", "  hello  ", R"(="hello")", 0, 1}, ParseCase{"Empty", "", "", 0, 1},
        ParseCase{"NestedPositionHandedUp", "<a><b></b></a>", "{a{b}}", 0, 7},
        ParseCase{"LineBreakAfterName", "<a\n/>", "", 1, 3}, ParseCase{"DotInName", "<a.b/>", "", 1, 3},
        ParseCase{"NameRunsToEnd", "<ab", "", 1, 3},
        ParseCase{"DeepLineBreak", "<r><s><t\n/></s></r>", "{r{s}}", 1, 9},
        ParseCase{"SpaceAfterLt", "< a/>", "", 2, 2}, ParseCase{"LoneLt", "<", "", 2, 2},
        ParseCase{"EndTagAtTop", "</a>", "", 2, 2}, ParseCase{"EndTagOtherCase", "<a></A>", "{a}", 3, 7},
        ParseCase{"Unclosed", "<a>", "{a}", 3, 3},
        ParseCase{"ChildOfOwnName", "<a><a>x</a></a>", "{a{a}}", 3, 7},
        // The inner end tag search looks one candidate past its empty stretch and finds the outer
        // end tag; the outer element's own end tag is then left over at the top.
        ParseCase{"ChildOfOwnNameEmpty", "<a><a></a></a>", "{a{a}}", 2, 12},
        ParseCase{"StrayQuoteHidesEndTag", R"(<a>it"s</a>)", "{a}", 3, 11},
        ParseCase{"QuotedTextShowsLaterEndTag", R"(<a>"</a>"</a>)", R"({a="""})", 2, 6},
        ParseCase{"EndTagInAttribute", R"(<a><b x="</a>"/></a>)", R"({a{b(x="</a>")}})", 0, 4},
        ParseCase{"SlashThenAttributes", R"(<a/ x="1">)", R"({a(x="1")})", 3, 10},
        ParseCase{"NoCloseInside", R"(<r><a x="1"</r>)", "{r}", 4, 11},
        ParseCase{"NoCloseAtTop", R"(<a x="1")", "", 4, 8},
        ParseCase{"SpecialTagsSkipped", R"(<?xml version="1.0"?><!-- c --><a/>)", "{a}", 0, 1},
        ParseCase{"CommentEndsAtFirstGt", "<r><!-- a > b --></r>", R"({r="b -->"})", 0, 4}));

TEST(Reader, SpecialTagsGoToTheHandlerAndStayOutOfTheTree) {
  struct Call {
    std::string Sender, Tag, Props;
    bool Linked;
  };
  std::vector<Call> calls;
  TXMLObject doc;
  doc.OnSpecialTag = [&calls](TXMLObject& sender, TXMLObject& tag) {
    calls.push_back({std::string(sender.Name), std::string(tag.Name), Dump(tag), tag.Parent == &sender});
  };
  const std::string text = R"(<?xml version="1.0" encoding="ISO-8859-1"?><r><!DOCTYPE r><a/></r>)";
  doc.XMLParse(text, 1, static_cast<TXMLPos>(text.size()));
  EXPECT_EQ(Dump(doc), "{r{a}}");
  EXPECT_EQ(doc.ErrorCode, 0);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].Sender, "");
  EXPECT_EQ(calls[0].Props, R"(?xml(version="1.0" encoding="ISO-8859-1"))");
  EXPECT_EQ(calls[1].Sender, "r");
  EXPECT_EQ(calls[1].Props, "!DOCTYPE");
  EXPECT_TRUE(calls[0].Linked && calls[1].Linked);
  // Every element made inside carries the handler.
  EXPECT_TRUE(doc.GetChilds(0)->GetChilds(0)->OnSpecialTag);
}

TEST(Reader, DerivedFactoryBuildsTheWholeTree) {
  long made = 0;
  xmlref::TCountingXMLObject doc(&made);
  const std::string text = "<!-- x --><r a=\"1\"><s><t/></s><u/></r>";
  doc.XMLParse(text, 1, static_cast<TXMLPos>(text.size()));
  EXPECT_EQ(Dump(doc), R"({r(a="1"){s{t} u}})");
  EXPECT_EQ(made, 5);  // the comment's temporary tag is made through the factory too
  std::vector<const TXMLObject*> pending{&doc};
  while (!pending.empty()) {
    const TXMLObject* e = pending.back();
    pending.pop_back();
    EXPECT_NE(dynamic_cast<const xmlref::TCountingXMLObject*>(e), nullptr) << e->Name;
    for (int i = 0; i < e->GetChildCount(); ++i)
      pending.push_back(e->GetChilds(i));
  }
}

TEST(Reader, LoadFromStreamAppendsAndReadsFromTheStreamPosition) {
  TXMLObject doc;
  doc.ChildAdd("pre", "");
  std::istringstream stream("skip<a x=\"1\"/><b>v</b>tail");
  stream.seekg(4);
  doc.LoadFromStream(stream, 18);  // up to and including "</b>"
  EXPECT_EQ(Dump(doc), R"({pre a(x="1") b="v"})");
  EXPECT_EQ(doc.ErrorCode, 0);
  EXPECT_EQ(doc.GetChilds(1)->Parent, &doc);
  EXPECT_EQ(doc.GetChilds(0)->Parent, nullptr);  // ChildAdd leaves Parent unset

  // A stream that ends early: only what it delivered is parsed.
  TXMLObject shortDoc;
  std::istringstream shortStream("<c/><d/>");
  shortDoc.LoadFromStream(shortStream, 1000);
  EXPECT_EQ(Dump(shortDoc), "{c d}");
  EXPECT_EQ(shortDoc.ErrorCode, 0);
}

// Whether the bytes sit in the stream's buffer or come one by one, the load leaves the stream
// where reading them would: right after the count, and not ended when the data ends exactly there.
TEST(Reader, LoadFromStreamLeavesTheStreamAsReadingTheBytesWould) {
  const std::string text = "<a x=\"1\"/><b>v</b>";
  for (const std::string& tail : {std::string("tail"), std::string()}) {
    std::istringstream held(text + tail);
    TTrickleBuf trickle(text + tail);
    std::istream trickled(&trickle);
    for (std::istream* stream : {static_cast<std::istream*>(&held), &trickled}) {
      SCOPED_TRACE(tail + (stream == &held ? " held" : " trickled"));
      TXMLObject doc;
      doc.LoadFromStream(*stream, static_cast<std::int64_t>(text.size()));
      EXPECT_EQ(Dump(doc), R"({a(x="1") b="v"})");
      EXPECT_TRUE(stream->good());
      EXPECT_EQ(stream->peek(), tail.empty() ? std::char_traits<char>::eof() : 't');
    }
  }
}

// A file load is a stream load of the whole file: it appends, and a handler or a derived class
// sees what it would see there.
TEST(Reader, LoadFromFileGivesWhatAStreamOverTheFileGives) {
  const std::string text = "<?xml version=\"1.0\"?>\r\n<a x=\"1\"><b>v</b></a>\n<c/><!-- end --> tail";
  const TTempFile file(text);
  const auto load = [&](TXMLObject& doc, bool fromFile) {
    std::vector<std::string> special;
    doc.OnSpecialTag = [&special](TXMLObject& sender, TXMLObject& tag) {
      special.push_back(std::string(sender.Name).append(tag.Name));
    };
    doc.ChildAdd("pre", "");
    if (fromFile) {
      const TXMLFileResult read = doc.LoadFromFile(file.Path());
      EXPECT_TRUE(read.Read && read.Opened && read.Reason.empty());
    } else {
      std::istringstream stream(text);
      doc.LoadFromStream(stream, static_cast<std::int64_t>(text.size()));
    }
    return Dump(doc) + " " + std::to_string(doc.ErrorCode) + ":" + std::to_string(doc.ErrorPos) + " " +
           std::to_string(special.size());
  };
  TXMLObject fromStream, fromFile;
  EXPECT_EQ(load(fromFile, true), load(fromStream, false));
  EXPECT_EQ(Dump(fromFile), R"(="tail"{pre a(x="1"){b="v"} c})");
  EXPECT_EQ(fromFile.GetChilds(1)->Parent, &fromFile);

  long made = 0;
  xmlref::TCountingXMLObject derived(&made);
  EXPECT_TRUE(derived.LoadFromFile(file.Path()));
  EXPECT_EQ(made, 5);  // a, b, c and the two special tags' temporary elements
}

TEST(Reader, AFileThatCannotBeReadLeavesTheElementAsItWasAndSaysWhy) {
  const TTempFile folderInside("");
  const std::string folder = std::filesystem::path(folderInside.Path()).parent_path().string();
  struct TCase {
    std::string Path;
    std::string Reason;
    bool Opened;
  };
  std::vector<TCase> cases = {
      {folder + "/corvandel-no-such-folder/Airport.xml", "No such file or directory", false},
      {folder, "it is a folder", false},
  };
  if (std::filesystem::exists("/dev/zero")) cases.push_back({"/dev/zero", "it is not a regular file", true});
  for (const auto& c : cases) {
    TXMLObject doc;
    doc.ChildAdd("kept", "");
    doc.ErrorCode = kXMLEndTagMissing;
    doc.ErrorPos = 7;
    const TXMLFileResult read = doc.LoadFromFile(c.Path);
    EXPECT_FALSE(read) << c.Path;
    EXPECT_EQ(read.Opened, c.Opened) << c.Path;
    EXPECT_EQ(read.Reason, c.Reason);
    EXPECT_EQ(Dump(doc), "{kept}");
    EXPECT_EQ(doc.ErrorCode, kXMLEndTagMissing);
    EXPECT_EQ(doc.ErrorPos, 7);
  }
}

std::string Nested(int levels, const std::string& inner = "") {
  std::string text;
  for (int i = 0; i < levels; ++i)
    text += "<e" + std::to_string(i) + ">";
  text += inner;
  for (int i = levels - 1; i >= 0; --i)
    text += "</e" + std::to_string(i) + ">";
  return text;
}

int Depth(const TXMLObject& doc) {
  int depth = 0;
  for (const TXMLObject* e = &doc; e->GetChildCount() > 0; e = e->GetChilds(0))
    ++depth;
  return depth;
}

TEST(Reader, NestingDeeperThanTheLimitStopsWithItsOwnCode) {
  for (bool handler : {false, true}) {
    SCOPED_TRACE(handler ? "exact procedure" : "forward build");
    TXMLObject ok;
    if (handler) ok.OnSpecialTag = [](TXMLObject&, TXMLObject&) {};
    const std::string fits = Nested(kXMLMaxDepth, "<leaf/>");  // the leaf is one level too deep
    ok.XMLParse(Nested(kXMLMaxDepth), 1, static_cast<TXMLPos>(Nested(kXMLMaxDepth).size()));
    EXPECT_EQ(ok.ErrorCode, 0);
    EXPECT_EQ(Depth(ok), kXMLMaxDepth);

    TXMLObject deep;
    if (handler) deep.OnSpecialTag = [](TXMLObject&, TXMLObject&) {};
    deep.XMLParse(fits, 1, static_cast<TXMLPos>(fits.size()));
    EXPECT_EQ(deep.ErrorCode, kXMLNestingTooDeep);
    EXPECT_EQ(deep.ErrorPos, static_cast<TXMLPos>(fits.find("<leaf/>")) + 1);
    EXPECT_EQ(Depth(deep), kXMLMaxDepth);
  }
  // Far deeper input neither recurses nor takes long, and the tree it leaves is torn down safely.
  TXMLObject huge;
  std::string text;
  for (int i = 0; i < 200000; ++i)
    text += "<e" + std::to_string(i) + ">";
  huge.XMLParse(text, 1, static_cast<TXMLPos>(text.size()));
  EXPECT_NE(huge.ErrorCode, 0);
  EXPECT_LE(Depth(huge), kXMLMaxDepth);
  EXPECT_EQ(XMLErrorDescription(kXMLNestingTooDeep, 9), "Elements nested too deep at position 9");
}

TEST(Reader, ParsesAStretchOfALargerText) {
  // Positions stay absolute in the whole text; bytes outside the stretch are not parsed.
  const std::string text = "xx<a><b/></a>yy<c></c>";
  TXMLObject doc;
  doc.XMLParse(text, 3, 13);
  EXPECT_EQ(Dump(doc), "{a{b}}");
  EXPECT_EQ(doc.ErrorPos, 6);
  EXPECT_EQ(CompareParse(text, {.First = 3, .Last = 13}), "");
  // Out-of-range positions are clamped to the text.
  TXMLObject clamped;
  clamped.XMLParse(text, -5, 1000);
  EXPECT_EQ(Dump(clamped), R"(="yy"{a{b} c})");
}

TEST(Reader, FindStringIsQuoteAware) {
  EXPECT_EQ(FindString("b", "a\"b\"b", 1, 5), 5);   // the first b is quoted
  EXPECT_EQ(FindString("b", "\"ab", 1, 3), 0);      // one quote hides the rest
  EXPECT_EQ(FindString("</a>", "x</a>", 2, 2), 2);  // the first candidate is always examined
  EXPECT_EQ(FindString("</a>", "x</a>", 3, 2), 0);
  EXPECT_EQ(FindString("", "abc", 1, 3), 0);
  EXPECT_EQ(FindString("abcd", "abc", 1, 3), 0);
  EXPECT_EQ(FindString("\"b", "a\"\"b", 1, 4), 3);  // a quote pattern is compared after its flip
  EXPECT_EQ(xmlref::CompareFindString("\"b", "a\"\"b", 1, 4), "");
}

}  // namespace
}  // namespace corvandel
