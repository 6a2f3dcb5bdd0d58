// The streaming writer: its exact layout, what the reader makes of everything it writes, and the
// names and nestings it refuses because the reader would not read them back as written.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "xml/TXMLObject.h"
#include "xml/TXMLWriter.h"

namespace corvandel {
namespace {

// Parses the whole text, passing its size as the end position. Any parse error fails the calling
// test without stopping it, and the document is still returned so later assertions show what was
// read.
std::unique_ptr<TXMLObject> Read(const std::string& text) {
  auto document = std::make_unique<TXMLObject>();
  document->XMLParse(text, 1, static_cast<TXMLPos>(text.size()));
  EXPECT_EQ(document->ErrorCode, kXMLOk) << XMLErrorDescription(document->ErrorCode, document->ErrorPos);
  return document;
}

// The expected text fixes the layout. Each nesting level indents by one space, attributes keep the
// order given, and a comment's second line lines up under its first. Several top-level elements
// may follow one another.
TEST(XMLWriter, WritesTheAirportFileLayout) {
  std::ostringstream out;
  TXMLWriter writer(out);
  writer.Declaration();
  writer.Comment("two\nlines");
  writer.Open("AIRPORTS");
  writer.Open("EDDN", {{"LAT", "N49 29.92"}, {"LON", "E011 04.65"}});
  writer.Open("RUNWAY");
  writer.Empty("10", {{"LAT", "49.500554"}, {"LENGTH", "8810"}});
  writer.Close();
  writer.Close();
  writer.Empty("EDDM");
  writer.Close();
  writer.Open("VORS");
  writer.Close();
  // Depth counts only elements that are still open. Empty adds none, so after every Open has been
  // closed it is back at 0.
  EXPECT_EQ(writer.Depth(), 0u);
  // ASSERT rather than EXPECT, so the text is not compared when the stream did not take
  // everything.
  ASSERT_TRUE(writer.Finish());
  EXPECT_EQ(out.str(),
            "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
            "<!-- two\n"
            "     lines -->\n"
            "<AIRPORTS>\n"
            " <EDDN LAT=\"N49 29.92\" LON=\"E011 04.65\">\n"
            "  <RUNWAY>\n"
            "   <10 LAT=\"49.500554\" LENGTH=\"8810\"/>\n"
            "  </RUNWAY>\n"
            " </EDDN>\n"
            " <EDDM/>\n"
            "</AIRPORTS>\n"
            "<VORS>\n"
            "</VORS>\n");
}

TEST(XMLWriter, EverythingWrittenReadsBackAsWritten) {
  std::ostringstream out;
  TXMLWriter writer(out);
  writer.Declaration();
  // A comment the reader would end early or split, were it written as it stands.
  writer.Comment("a > b, \"quoted\" -- (cf. <https://example.org/a>) \xA9 2013 \xC2\xA9 \xC3\xA9t\xC3\xA9");
  writer.Open("a");
  writer.Empty("b-1", {{"x", "say \"hi\""}, {"y", "two words > and <"}, {"z", ""}});
  writer.Open("c_2");
  writer.Empty("a");  // an empty element may carry its ancestor's name: it has no end tag
  writer.Close();
  writer.Close();
  ASSERT_TRUE(writer.Finish());
  // The comment is rewritten, not escaped. The expected text shows '>' dropped, double quotes
  // turned to single ones, the double hyphen cut to one, the angle brackets inside the parentheses
  // removed, and the bytes above ASCII replaced.
  const std::string text = out.str();
  EXPECT_NE(text.find("<!-- a  b, 'quoted' - (cf. https://example.org/a) (c) 2013 (c) ?t? -->"),
            std::string::npos)
      << text;

  // Attribute values holding quotes, '<', '>' or nothing at all must come back byte for byte, and
  // the children must keep their order.
  const auto document = Read(text);
  ASSERT_EQ(document->GetChildCount(), 1);
  const TXMLObject& a = *document->GetChilds(0);
  EXPECT_EQ(a.Name, "a");
  ASSERT_EQ(a.GetChildCount(), 2);
  const TXMLObject& b = *a.GetChilds(0);
  EXPECT_EQ(b.Name, "b-1");
  EXPECT_EQ(b.GetPropCount(), 3);
  EXPECT_EQ(b.PropByName("x"), "say \"hi\"");
  EXPECT_EQ(b.PropByName("y"), "two words > and <");
  EXPECT_EQ(b.PropByName("z"), "");
  const TXMLObject& c = *a.GetChilds(1);
  EXPECT_EQ(c.Name, "c_2");
  ASSERT_EQ(c.GetChildCount(), 1);
  EXPECT_EQ(c.GetChilds(0)->Name, "a");
}

// Each refused name must be rejected three ways: by IsElementName, by Open and Empty, and as an
// attribute name. Every name gets a fresh writer and stream, so one throw cannot affect the next
// case.
TEST(XMLWriter, RefusesNamesTheReaderWouldNotReadBack) {
  for (const char* name : {"", "!x", "?xml", "a.b", "a b", "a>b", "a\"b", "\xC4\xD6", "a/b", "a=b"}) {
    EXPECT_FALSE(TXMLWriter::IsElementName(name)) << name;
    std::ostringstream out;
    TXMLWriter writer(out);
    EXPECT_THROW(writer.Empty(name), TXMLWriteError) << name;
    EXPECT_THROW(writer.Open(name), TXMLWriteError) << name;
    EXPECT_THROW(writer.Empty("ok", {{name, "v"}}), TXMLWriteError) << name;
  }
  // Leading digits are accepted, as are '-', '_' and ':'. '!' is refused at the start of a name
  // but accepted at its end.
  for (const char* name : {"EDDN", "09L", "H1", "a-b", "a_b", "a:b", "x!", "13"})
    EXPECT_TRUE(TXMLWriter::IsElementName(name)) << name;
}

TEST(XMLWriter, RefusesContentInsideAnElementOfTheSameName) {
  std::ostringstream out;
  TXMLWriter writer(out);
  writer.Open("FIX");
  writer.Open("A");
  // The check covers every open ancestor, not only the innermost element: FIX is two levels up
  // here.
  EXPECT_FALSE(writer.CanOpen("FIX"));
  EXPECT_TRUE(writer.CanOpen("fix")) << "end tags are matched with their case";
  EXPECT_THROW(writer.Open("FIX"), TXMLWriteError);
  writer.Close();
  writer.Close();
  // Closing with nothing open throws, and afterwards the name is free again.
  EXPECT_THROW(writer.Close(), TXMLWriteError);
  EXPECT_TRUE(writer.CanOpen("FIX"));
}

TEST(XMLWriter, TellsAStreamThatFailed) {
  std::ostringstream out;
  out.setstate(std::ios::badbit);
  TXMLWriter writer(out);
  // With the stream already bad, Empty does not throw. The failure shows only in Finish's result.
  writer.Empty("A");
  EXPECT_FALSE(writer.Finish());
}

}  // namespace
}  // namespace corvandel
