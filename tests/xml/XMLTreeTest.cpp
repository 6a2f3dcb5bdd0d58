// The writer, the properties of a read document, the conversions between properties and single
// children, the lookups, the child list operations, the number converters and the error texts.

#include <gtest/gtest.h>

#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "xml/TTempFile.h"
#include "xml/TXMLObject.h"
#include "xml/XMLReference.h"

namespace corvandel {
namespace {

using xmlref::Dump;

// Parses the whole text into a fresh document node. A nonzero ErrorCode fails the test with its
// description, but the document is still returned.
std::unique_ptr<TXMLObject> Parsed(const std::string& text) {
  auto doc = std::make_unique<TXMLObject>();
  doc->XMLParse(text, 1, static_cast<TXMLPos>(text.size()));
  EXPECT_EQ(doc->ErrorCode, 0) << XMLErrorDescription(doc->ErrorCode, doc->ErrorPos);
  return doc;
}

// One row of the writer table.
struct WriteCase {
  const char* Label;
  std::string Input;  // parsed; its first top-level element is written
  TXMLOutputType Type;
  // Indentation level the element is written at.
  int Level;
  std::string Output;
};

// Lets the test framework print a failing row by its label.
std::ostream& operator<<(std::ostream& out, const WriteCase& c) {
  return out << c.Label;
}

class WriteTable : public ::testing::TestWithParam<WriteCase> {};

// Writes the first top-level element; the assertion stops the test before GetChilds(0) when
// nothing was read.
TEST_P(WriteTable, WritesByteExact) {
  const WriteCase& c = GetParam();
  auto doc = Parsed(c.Input);
  ASSERT_GT(doc->GetChildCount(), 0);
  EXPECT_EQ(doc->GetChilds(0)->AsString(c.Level, c.Type), c.Output);
}

// Quotes are read as single quotes and doubled again on writing. A leaf with only an attribute
// writes nothing in the list layout.
INSTANTIATE_TEST_SUITE_P(
    Writer, WriteTable,
    ::testing::Values(
        WriteCase{"LeafWithAttributeFile", R"(<rwy len="100"/>)", otFile, 0, R"(<RWY LEN="100" />)"},
        WriteCase{"LeafWithoutAttributes", "<rwy/>", otMemo, 2, "  <RWY/>"},
        WriteCase{"LeafWithValue", R"(<n a="1">text</n>)", otFile, 0, R"(<N A="1">text</N>)"},
        WriteCase{"ChildMemo", "<r><c/></r>", otMemo, 0, "<R>\r\n <C/>\r\n</R>"},
        WriteCase{"ChildFile", "<r><c/></r>", otFile, 0, "<R>\n<C/>\n</R>"},
        WriteCase{"NestedMemo", "<r><s><t/></s></r>", otMemo, 1,
                  " <R>\r\n  <S>\r\n   <T/>\r\n  </S>\r\n </R>"},
        WriteCase{"QuotesDoubled", R"(<a t="say ""hi"""/>)", otFile, 0, R"(<A T="say ""hi""" />)"},
        WriteCase{"ListKeepsNameCase", "<r>v<c>w</c><e/></r>", otList, 0, "r = v\r\n c = w\r\n\r\n"},
        WriteCase{"ListLeafIsEmpty", R"(<a x="1"/>)", otList, 0, ""}));

// All three leaves become properties and are written as child tags in their order.
TEST(Writer, ChildrenComeBeforeAttributeChildrenAndSaveToStreamUsesMemo) {
  auto doc = Parsed("<r><lat>N49 29.87</lat><c/><none></none></r>");
  TXMLObject& r = *doc->GetChilds(0);
  r.SingleChildsToProps();
  EXPECT_EQ(r.AsString(0, otMemo), "<R>\r\n <LAT>N49 29.87</LAT>\r\n <C/>\r\n <NONE/>\r\n</R>");
  // A real child added afterwards is written before those property tags.
  r.ChildAdd("k", "");
  EXPECT_EQ(r.AsString(0, otFile), "<R>\n<K/>\n<LAT>N49 29.87</LAT>\n<C/>\n<NONE/>\n</R>");
  // The document node has no name of its own and is written as a tag with an empty name.
  auto small = Parsed("<a/>");
  // SaveToStream writes the document node in the memo layout from level 0.
  std::ostringstream out;
  small->SaveToStream(out);
  EXPECT_EQ(out.str(), "<>\r\n <A/>\r\n</>");
  // No properties give an empty attribute text.
  EXPECT_EQ(small->XMLWriteProperties(), "");
  TXMLObject props;
  props.PropAdd("a", "1");
  // Written with upper-cased names, one space between, and the inner quote doubled.
  props.PropAdd("b", "x\"y");
  EXPECT_EQ(props.XMLWriteProperties(), R"(A="1" B="x""y")");
}

// Children with neither properties nor children of their own become prAttr properties. Turning
// them back appends them after the remaining children.
TEST(Conversions, SingleChildsAndPropsRoundTrip) {
  auto doc = Parsed(R"(<r><lat>1</lat><b x="2"/><c><d>3</d></c><e/></r>)");
  doc->SingleChildsToProps();
  EXPECT_EQ(Dump(*doc), R"({r(@lat="1" @e=""){b(x="2") c(@d="3")}})");
  doc->PropsToSingleChilds();
  EXPECT_EQ(Dump(*doc), R"({r{b(x="2") c{d="3"} lat="1" e}})");
  // The test checks that a child rebuilt from a property has no Parent set.
  EXPECT_EQ(doc->GetChilds(0)->GetChilds(2)->Parent, nullptr);
}

// Emptiness is judged after purging children, so c and f go once their leaves are gone.
TEST(Conversions, PurgeEmptyRemovesWhatBecomesEmpty) {
  auto doc = Parsed(R"(<r><a/><b x="1"/><c><d/></c><e>t</e><f><g/><h/></f></r>)");
  doc->ChildsPurgeEmpty();
  EXPECT_EQ(Dump(*doc), R"({r{b(x="1") e="t"}})");
}

// Names match case-insensitively. An empty property gives way to a child, a non-empty one wins,
// and the later of two properties wins.
TEST(Lookups, PropByNamePrecedence) {
  TXMLObject e;
  e.PropAdd("LAT", "");
  e.ChildAdd("lat", "N49 29.87");
  EXPECT_EQ(e.PropByName("Lat"), "N49 29.87");  // an empty property gives way to the child
  e.PropAdd("lat", "1.5");
  EXPECT_EQ(e.PropByName("LAT"), "1.5");  // a non-empty property wins
  e.PropAdd("Lat", "2.5");
  EXPECT_EQ(e.PropByName("lat"), "2.5");  // the later of two properties
  // Of two children matching case-insensitively, the later value is returned.
  e.ChildAdd("LON", "a");
  e.ChildAdd("lon", "b");
  EXPECT_EQ(e.PropByName("lon"), "b");
  EXPECT_EQ(e.PropByName("nothing"), "");
  // Latin-1 letters fold as ASCII ones do, whatever the process locale; sharp s has no partner.
  e.PropAdd("\xC4RA", "x");
  EXPECT_EQ(e.PropByName("\xE4ra"), "x");
  e.PropAdd("\xDF", "y");
  EXPECT_EQ(e.PropByName("\xDF"), "y");
  // These two bytes differ only by 0x20, like a case pair, yet must not match.
  EXPECT_FALSE(XMLSameText("\xD7", "\xF7"));
  EXPECT_FALSE(XMLSameText("a", "ab"));
}

// Names and values match case-insensitively. The first match is returned, and every match is
// appended to the list.
TEST(Lookups, FindChildWithValueAndList) {
  auto doc = Parsed("<x>v1</x><X>V1</X><y/><x>v2</x>");
  std::vector<TXMLObject*> list;
  // An empty value matches any value, so all three x elements are listed.
  EXPECT_EQ(doc->FindChild("x", "", &list), doc->GetChilds(0));
  EXPECT_EQ(list.size(), 3u);
  list.clear();
  EXPECT_EQ(doc->FindChild("X", "v1", &list), doc->GetChilds(0));
  EXPECT_EQ(list, (std::vector<TXMLObject*>{doc->GetChilds(0), doc->GetChilds(1)}));
  EXPECT_EQ(doc->FindChild("x", "v2"), doc->GetChilds(3));
  EXPECT_EQ(doc->FindChild("z"), nullptr);
}

// Bad indexes return nullptr or do nothing; valid ones still work after them.
TEST(ChildList, IndexesOutOfRangeDoNothing) {
  auto doc = Parsed(R"(<a/><b x="1"/><c/>)");
  EXPECT_EQ(doc->GetChilds(-1), nullptr);
  EXPECT_EQ(doc->GetChilds(3), nullptr);
  EXPECT_EQ(doc->GetChilds(1)->GetProps(1), nullptr);
  // An index past the end deletes nothing.
  doc->ChildDelete(7);
  EXPECT_EQ(doc->ChildExtract(3), nullptr);
  std::unique_ptr<TXMLObject> b = doc->ChildExtract(1);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->Name, "b");
  doc->ChildDelete(0);
  EXPECT_EQ(Dump(*doc), "{c}");
  doc->Name = "n";
  doc->SetValue("v");
  doc->ErrorCode = 3;
  // Clear drops name, value and children but not the error fields.
  doc->Clear();
  EXPECT_EQ(Dump(*doc), "");
  EXPECT_EQ(doc->ErrorCode, 3);  // error fields survive Clear
}

// The reader keeps a document's elements and values together; an element taken out keeps them alive.
TEST(ChildList, ExtractedElementsOutliveTheirDocumentWithTheirValues) {
  // The long value needs storage of its own, so it tests values outliving the document.
  auto doc = Parsed(R"(<a x="1">text of a, longer than a short string<b>v</b><c/></a><d>w</d>)");
  std::unique_ptr<TXMLObject> a = doc->ChildExtract(0);
  doc.reset();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->GetValue(), "text of a, longer than a short string");
  // Values of extracted children can still be replaced.
  a->GetChilds(0)->SetValue("a value long enough to need memory of its own");
  a->GetChilds(1)->SetValue("c");
  a->SetValue("");
  EXPECT_EQ(Dump(*a), R"(a(x="1"){b="a value long enough to need memory of its own" c="c"})");
  // A grandchild is taken out and its parent freed as well.
  std::unique_ptr<TXMLObject> b = a->ChildExtract(0);
  a.reset();
  b->Clear();
  EXPECT_EQ(Dump(*b), "");
}

// The properties the reader builds refer to the document's bytes, which every kind of load keeps
// for as long as an element of the document lives, whatever becomes of the file, stream or text it
// came from. They change like any other property, and a copy owns its texts.
struct LoadKind {
  // A label for test names and a function that loads the text into a fresh document.
  const char* Label;
  // Returns the document; the test asserts on its ErrorCode.
  std::unique_ptr<TXMLObject> (*Load)(const std::string& text);
};

std::ostream& operator<<(std::ostream& out, const LoadKind& k) {
  return out << k.Label;
}

class ReadProperties : public ::testing::TestWithParam<LoadKind> {};

// Properties are changed after loading, then the document is dropped. Copies taken before the
// changes must keep their old texts.
TEST_P(ReadProperties, ChangeAndOutliveWhereTheyCameFrom) {
  const std::string text =
      R"(<a x="1" long="a value longer than any short string" q="say ""hi"""><b y="2"/></a><c z="3"/>)";
  std::unique_ptr<TXMLObject> doc = GetParam().Load(text);
  ASSERT_EQ(doc->ErrorCode, 0);
  ASSERT_EQ(Dump(*doc), R"({a(x="1" long="a value longer than any short string" q="say "hi""){b(y="2")} c(z="3")})");
  TXMLObject& a = *doc->GetChilds(0);
  // Copied before any change and checked after the document is gone.
  const TXMLProperty copied = *a.GetProps(1);
  // Starts with texts of its own, then takes over q's name, value and type.
  TXMLProperty assigned("n", "v", prAttr);
  assigned = *a.GetProps(2);
  a.GetProps(0)->SetValue("a changed value, longer than any short string");
  a.GetProps(2)->SetName("said");
  // The property now counts as attribute-like: Dump marks it '@' and the file layout writes it as
  // a child tag after B.
  a.GetProps(1)->SetPropType(prAttr);
  a.PropAdd("added", "4");  // the list moves from the document's memory to its own
  a.GetChilds(0)->GetProps(0)->SetName("why");
  // An empty value still keeps the property.
  doc->GetChilds(1)->GetProps(0)->SetValue("");
  EXPECT_EQ(a.PropByName("LONG"), "a value longer than any short string");
  // A copy of the name taken before the rename.
  const TXMLName copiedName = doc->GetChilds(1)->Name;
  doc->GetChilds(1)->Name = "renamed, longer than eight bytes";

  // The extracted element alone must keep every text alive once the document is freed.
  std::unique_ptr<TXMLObject> extracted = doc->ChildExtract(0);
  doc.reset();
  EXPECT_EQ(Dump(*extracted),
            R"(a(x="a changed value, longer than any short string" @long="a value longer than any short )"
            R"(string" said="say "hi"" added="4"){b(why="2")})");
  // In the file layout, attributes are written in the start tag with doubled quotes, and LONG
  // follows the children as a tag.
  EXPECT_EQ(extracted->AsString(0, otFile),
            "<A X=\"a changed value, longer than any short string\" SAID=\"say \"\"hi\"\"\" ADDED=\"4\">\n"
            "<B WHY=\"2\" />\n<LONG>a value longer than any short string</LONG>\n</A>");
  // After the last element is freed, only the copies remain.
  extracted.reset();
  EXPECT_EQ(copied.Name(), "long");
  EXPECT_EQ(copied.Value(), "a value longer than any short string");
  EXPECT_EQ(copied.PropType(), prProp);
  EXPECT_EQ(assigned.Name(), "q");
  EXPECT_EQ(assigned.Value(), "say \"hi\"");
  EXPECT_EQ(assigned.PropType(), prProp);
  EXPECT_EQ(copiedName, "c");
}

// File, stream and in-memory loads must all give the same tree and properties.
INSTANTIATE_TEST_SUITE_P(
    Loads, ReadProperties,
    ::testing::Values(LoadKind{"FromFile",
                               [](const std::string& text) {
                                 auto doc = std::make_unique<TXMLObject>();
                                 // The temporary file object is destroyed when the lambda returns,
                                 // before the test reads the document.
                                 const TTempFile file(text);
                                 EXPECT_TRUE(doc->LoadFromFile(file.Path()));
                                 return doc;
                               }},
                      LoadKind{"FromStreamThatEndsEarly",
                               [](const std::string& text) {
                                 auto doc = std::make_unique<TXMLObject>();
                                 std::istringstream stream(text);
                                 // The stream holds far fewer bytes than the 1 << 20 passed.
                                 doc->LoadFromStream(stream, 1 << 20);
                                 return doc;
                               }},
                      LoadKind{"FromTextInMemory",
                               [](const std::string& text) {
                                 auto doc = std::make_unique<TXMLObject>();
                                 std::string copy = text;
                                 doc->XMLParse(copy, 1, static_cast<TXMLPos>(copy.size()));
                                 // Overwriting the parsed string checks that the document no
                                 // longer reads from it.
                                 copy.assign(copy.size(), 'x');
                                 return doc;
                               }}),
    [](const ::testing::TestParamInfo<LoadKind>& c) { return std::string(c.param.Label); });

// Names of any length, assignment from a view into the same name, copies and stream output.
TEST(Names, HoldAnyTextAndTakeTheirOwnParts) {
  TXMLObject e("a name longer than eight bytes");
  EXPECT_EQ(e.Name, "a name longer than eight bytes");
  // Bytes 2 to 5 of the old name are "name".
  e.Name = std::string_view(e.Name).substr(2, 4);  // a part of itself
  EXPECT_EQ(e.Name, "name");
  e.Name = std::string_view(e.Name).substr(1);
  EXPECT_EQ(e.Name, "ame");
  // The copy must stay "ame" after the original is cleared.
  TXMLName copy = e.Name;
  e.Name = "";
  EXPECT_TRUE(e.Name.empty());
  EXPECT_EQ(copy, "ame");
  // An eight-byte name keeps its full size.
  copy = TXMLName("exactly8");
  EXPECT_EQ(copy.size(), 8u);
  std::ostringstream out;
  out << copy << TXMLName(std::string(40, 'x'));
  EXPECT_EQ(out.str(), "exactly8" + std::string(40, 'x'));
}

// A chain of 100001 elements, written, converted, purged and freed.
TEST(ChildList, DeepTreesBuiltByHandAreWrittenAndFreedWithoutRecursion) {
  auto root = std::make_unique<TXMLObject>("r");
  TXMLObject* e = root.get();
  for (int i = 0; i < 100000; ++i)
    e = e->ChildAdd("n", "");
  e->SetValue("v");
  const std::string text = root->AsString(0, otFile);
  EXPECT_EQ(text.size(), 100000u * 9 + 8);  // 100000 times "<N>\n" ... "\n</N>", then "<N>v</N>"
  // Each call walks the whole chain.
  root->SingleChildsToProps();
  root->PropsToSingleChilds();
  root->ChildsPurgeEmpty();
  root.reset();
}

// Makes LC_NUMERIC German; builds the locale in a temporary folder when it is not installed.
bool SetGermanNumbers() {
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "German"}) {
    if (std::setlocale(LC_NUMERIC, name)) return true;
  }
  const auto dir = std::filesystem::temp_directory_path() / ("corvandel-locale-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string command =
      "localedef -i de_DE -f UTF-8 '" + (dir / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
  // Goes on when localedef succeeded or its LC_NUMERIC file exists despite a nonzero exit.
  if (std::system(command.c_str()) != 0 && !std::filesystem::exists(dir / "de_DE.UTF-8" / "LC_NUMERIC")) {
    return false;
  }
  // LOCPATH is set only for this one setlocale call.
  setenv("LOCPATH", dir.c_str(), 1);
  const bool ok = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
  unsetenv("LOCPATH");
  // The built locale is removed once setlocale has run.
  std::filesystem::remove_all(dir);
  return ok;
}

// With a decimal comma set for the C library, the converters must still read points and ignore
// commas.
TEST(Numbers, ConvertersIgnoreTheProcessLocale) {
  if (!SetGermanNumbers()) GTEST_SKIP() << "no German locale available (package 'locales')";
  char shown[16];
  std::snprintf(shown, sizeof shown, "%.1f", 1.5);
  ASSERT_STREQ(shown, "1,5");  // the C library now writes and reads a decimal comma
  EXPECT_DOUBLE_EQ(XMLStrToFloat("49.4978"), 49.4978);
  EXPECT_DOUBLE_EQ(XMLStrToFloat("  -2.5e3"), -2500.0);
  EXPECT_DOUBLE_EQ(XMLStrToFloat("+.5"), 0.5);
  EXPECT_DOUBLE_EQ(XMLStrToFloat("1,5"), 1.0);  // the comma ends the number
  EXPECT_DOUBLE_EQ(XMLStrToFloat("7e"), 7.0);
  EXPECT_DOUBLE_EQ(XMLStrToFloat(""), 0.0);
  EXPECT_DOUBLE_EQ(XMLStrToFloat("abc"), 0.0);
  // An overflowing exponent gives infinity and an underflowing one gives zero.
  EXPECT_EQ(XMLStrToFloat("1e999"), std::numeric_limits<double>::infinity());
  EXPECT_EQ(XMLStrToFloat("-1e-999"), 0.0);
  EXPECT_EQ(XMLStrToInt("  -42"), -42);
  EXPECT_EQ(XMLStrToInt("+7"), 7);
  // "$", "x" and "0X" prefixes read hexadecimal.
  EXPECT_EQ(XMLStrToInt("$FF"), 255);
  EXPECT_EQ(XMLStrToInt("x1f"), 31);
  EXPECT_EQ(XMLStrToInt("0X10"), 16);
  // Eight hex digits wrap to a negative 32-bit value.
  EXPECT_EQ(XMLStrToInt("$FFFFFFFF"), -1);
  EXPECT_EQ(XMLStrToInt("-0x10"), 0);  // a sign is for decimals only
  // Decimal overflow is clamped to the largest int.
  EXPECT_EQ(XMLStrToInt("99999999999"), 2147483647);
  EXPECT_EQ(XMLStrToInt(""), 0);
  // Puts numbers back to the C locale for later tests.
  std::setlocale(LC_NUMERIC, "C");
}

// Codes 0 to 5 have texts, each with the position except 0 and 5.
TEST(Errors, Descriptions) {
  EXPECT_EQ(XMLErrorDescription(0, 5), "XML definition is OK");
  EXPECT_EQ(XMLErrorDescription(1, 2), "tagname character error at position 2");
  EXPECT_EQ(XMLErrorDescription(2, 2), "Illegal tag name at position 2");
  EXPECT_EQ(XMLErrorDescription(3, 120), "End tag missing at position 120");
  EXPECT_EQ(XMLErrorDescription(4, 9), "Close tag missing at position 9");
  EXPECT_EQ(XMLErrorDescription(5, 9), "Only one root object allowed");
  // 7 and -1 stand for codes without a text of their own.
  EXPECT_EQ(XMLErrorDescription(7, 9), "Unknown error");
  EXPECT_EQ(XMLErrorDescription(-1, 9), "Unknown error");
}

}  // namespace
}  // namespace corvandel
