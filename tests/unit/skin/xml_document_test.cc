/*
 * Feeds small texts, UTF-16 strings and files to ui::XmlDocument and compares the tree, or the
 * error message and location, with the expected ones. Trees are compared as one line of text: Dump
 * prints an element with its attributes and children, and DumpDocument joins the top-level
 * elements. The tests on files share a fixture that points the global resource path at a scratch
 * directory, because relative paths are looked up there. A document object can be loaded again,
 * and each load replaces the result of the one before.
 */
#include "skin/xml_document.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "skin/global_manager.h"
#include "test_util.h"

namespace {

using skin_test::U16;
using skin_test::U8;

std::string Name(const ui::XmlNode& n) { return U8(n.GetName()); }

// Prints an element tree compactly: name(attr=value,...)[children].
std::string Dump(const ui::XmlNode& node) {
  std::string out = Name(node);
  if (node.GetAttributeCount() > 0) {
    out += "(";
    for (int i = 0; i < node.GetAttributeCount(); ++i) {
      if (i) out += ",";
      out += U8(node.GetAttributeName(i)) + "=" + U8(node.GetAttributeValue(i));
    }
    out += ")";
  }
  // The brackets show that children exist, even if they print as nothing: a child with an empty
  // name gives "r[]".
  if (node.HasChildren()) {
    out += "[";
    for (ui::XmlNode c = node.GetChild(); c.IsValid(); c = c.GetSibling()) {
      if (c != node.GetChild()) out += " ";
      // Calls itself once per level, so it suits shallow trees; the test with 200000 levels walks
      // the tree in a loop instead.
      out += Dump(c);
    }
    out += "]";
  }
  return out;
}

std::string DumpDocument(const ui::XmlDocument& doc) {
  std::string out;
  // Further top-level elements are siblings of the root, so walking on from GetRoot reaches them.
  for (ui::XmlNode n = doc.GetRoot(); n.IsValid(); n = n.GetSibling()) {
    if (!out.empty()) out += " ";
    out += Dump(n);
  }
  return out;
}

TEST(XmlDocument, ReadsTheTreeInDocumentOrder) {
  ui::XmlDocument doc;
  ASSERT_TRUE(doc.LoadFromFileData(
      "<Window size=\"400,300\" caption=\"0,0,0,30\">\n"
      "  <VBox>\n"
      "    <Label name=\"title\" text=\"hi\"/>\n"
      "    <HBox><Button name=\"closebtn\"/><Control /></HBox>\n"
      "  </VBox>\n"
      "</Window>\n"));
  EXPECT_EQ(DumpDocument(doc),
            "Window(size=400,300,caption=0,0,0,30)[VBox[Label(name=title,text=hi) HBox[Button(name=closebtn) Control]]]");
  // From Window down to VBox and Label, across to HBox, then down to Button.
  const ui::XmlNode button = doc.GetRoot().GetChild().GetChild().GetSibling().GetChild();
  EXPECT_EQ(Name(button), "Button");
  EXPECT_EQ(Name(button.GetParent()), "HBox");
  EXPECT_EQ(Name(button.GetParent().GetParent().GetParent()), "Window");
  EXPECT_FALSE(doc.GetRoot().GetParent().IsValid());
}

TEST(XmlDocument, KeepsEveryTopLevelElementAsSiblingOfTheRoot) {
  ui::XmlDocument doc;
  ASSERT_TRUE(doc.LoadFromFileData("<a/><b x=\"1\"></b>\n<c/>"));
  EXPECT_EQ(DumpDocument(doc), "a b(x=1) c");
}

struct ParseCase {
  const char* name;
  // A std::string, so that a NUL inside the input survives when the length is given:
  // "<r>\0<a/></r>" is 12 characters long.
  std::string input;
  std::string expected_tree;
};

TEST(XmlDocument, AcceptsTheLenientForms) {
  // Input that ends where an end tag is due is forgiven for a top-level element, and for a child
  // of the first one that holds just text: "<r><a>text" loads. One level deeper it is an error, as
  // "<r><a><b>text" shows among the error cases.
  const ParseCase cases[] = {
      {"empty element without space", "<r><Control/></r>", "r[Control]"},
      {"empty element with space", "<r><Control /></r>", "r[Control]"},
      {"empty element after attribute and space", "<r><Control a=\"1\" /></r>", "r[Control(a=1)]"},
      {"comment between elements", "<r><a/><!-- note <b/> --><c/></r>", "r[a c]"},
      {"declaration before root", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<r/>", "r"},
      {"comment before root", "<!-- skin -->\n<r/>", "r"},
      {"missing root end tag", "<r><a/>", "r[a]"},
      {"missing end tag of a root child", "<r><a>text", "r[a]"},
      {"space inside tags", "< r  a = \"1\" ></ r >", "r(a=1)"},
      {"attributes split over lines", "<r\n\ta=\"1\"\n\tb=\"2\"/>", "r(a=1,b=2)"},
      {"end tag with spaces before '>'", "<r></r   >", "r"},
      {"stray end tag at top level ends reading", "<a/></x><b/>", "a"},
      {"unterminated comment at top level", "<a/><!-- open", "a"},
      {"empty element name", "<r>< ></></r>", "r[]"},
      {"repeated attribute names all kept", "<r a=\"1\" a=\"2\"/>", "r(a=1,a=2)"},
      {"empty attribute name", "<r =\"1\"/>", "r(=1)"},
      {"no space between attributes", "<r a=\"1\"b=\"2\"/>", "r(a=1,b=2)"},
      {"second top-level element left open", "<a/><b>x", "a b"},
      {"non-ASCII names", "<窗口 标题=\"好\"/>", "窗口(标题=好)"},
      {"NUL is white space", std::string("<r>\0<a/></r>", 12), "r[a]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ui::XmlDocument doc;
    // Stops the test on a failed load, with the parser's message as the reason, since there would
    // be no tree to compare.
    ASSERT_TRUE(doc.LoadFromFileData(c.input)) << U8(doc.GetLastErrorMessage());
    EXPECT_EQ(DumpDocument(doc), c.expected_tree);
  }
}

struct ErrorCase {
  std::string input;
  std::string message;
  // The input from the point where reading failed, empty if the input ran out. For "</Boxes>"
  // against Box the first three letters match, so the location starts at "es>".
  std::string location;
};

TEST(XmlDocument, ReportsEachErrorWithItsLocation) {
  const ErrorCase cases[] = {
      {"<r a='1'/>", "Expected attribute value", "'1'/>"},
      {"<r a=1/>", "Expected attribute value", "1/>"},
      {"<r a/>", "Error while parsing attributes", "/>"},
      {"<r a b=\"1\"/>", "Error while parsing attributes", "b=\"1\"/>"},
      {"<r a=\"1/>", "Error while parsing attribute string", ""},
      {"<r", "Error parsing element name", ""},
      {"<r><a", "Error parsing element name", ""},
      {"<r a=\"1\"", "Expected start-tag closing", ""},
      {"<r / >", "Expected start-tag closing", "/ >"},
      {"<Box></Boxes>", "Unmatched closing tag", "es>"},
      {"<Box></Bo>", "Unmatched closing tag", "Bo>"},
      {"<Box></Box x>", "Unmatched closing tag", "x>"},
      {"<Box></Box", "Unmatched closing tag", ""},
      {"<r><a/>text<b/></r>", "Expected start tag", "text<b/></r>"},
      {"<r><a/></r>tail", "Expected start tag", "tail"},
      {"hello", "Expected start tag", "hello"},
      {"<r><a><b/>", "Expected start tag", ""},
      {"<r><a><b>", "Expected end-tag start", ""},
      {"<r><a><b>text", "Expected end-tag start", ""},
      {"<a/><b><c>x", "Expected end-tag start", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    ui::XmlDocument doc;
    EXPECT_FALSE(doc.LoadFromFileData(c.input));
    EXPECT_EQ(U8(doc.GetLastErrorMessage()), c.message);
    EXPECT_EQ(U8(doc.GetLastErrorLocation()), c.location);
    // No partial tree is left after an error, even when whole elements came before it, as in
    // "<r><a/></r>tail".
    EXPECT_FALSE(doc.IsValid());
    EXPECT_FALSE(doc.GetRoot().IsValid());
  }
}

TEST(XmlDocument, ErrorLocationHoldsAtMost49Characters) {
  ui::XmlDocument doc;
  // Text is not allowed after a child element, so the error lies at the first x, and the 100
  // letters push the end tag beyond the cut.
  EXPECT_FALSE(doc.LoadFromFileData("<r><a/>" + std::string(100, 'x') + "</r>"));
  EXPECT_EQ(U8(doc.GetLastErrorLocation()), std::string(49, 'x'));
  // Counted in UTF-16 units: 24 characters outside the BMP take 48 units, and
  // the 25th does not fit in the one unit left.
  std::string wide;
  for (int i = 0; i < 30; ++i) wide += "\xF0\x9F\x98\x80";
  EXPECT_FALSE(doc.LoadFromFileData("<r><a/>" + wide + "</r>"));
  EXPECT_EQ(doc.GetLastErrorLocation().size(), 48u);
}

TEST(XmlDocument, EveryTruncatedPrefixFailsWithATableErrorOrLoadsLeniently) {
  // The errors a cut text may give. The messages about missing, empty or oversized files are
  // absent because no file is read here.
  const std::set<std::string> messages = {
      "Expected start tag",   "Error parsing element name",         "Expected start-tag closing",
      "Expected end-tag start", "Unmatched closing tag",            "Error while parsing attributes",
      "Expected attribute value", "Error while parsing attribute string"};
  const std::string full =
      "<?xml version=\"1.0\"?><Window size=\"1,2\"><!-- c --><VBox a=\"&amp;\">t<Label text=\"x\"/>"
      "<HBox><Button/></HBox></VBox></Window>";
  int failures = 0;
  // Stops short of the full text, so the 122 proper prefixes are tried, beginning with the empty
  // one.
  for (size_t n = 0; n < full.size(); ++n) {
    SCOPED_TRACE(n);
    ui::XmlDocument doc;
    // A prefix that loads is a valid outcome too and has no message to check; the empty prefix is
    // one of these.
    if (doc.LoadFromFileData(full.substr(0, n))) continue;
    ++failures;
    EXPECT_TRUE(messages.count(U8(doc.GetLastErrorMessage()))) << U8(doc.GetLastErrorMessage());
    EXPECT_LE(doc.GetLastErrorLocation().size(), 49u);
  }
  EXPECT_GT(failures, 50);  // most cuts fail; those inside the root's own content load
  // Cut inside the grand-child level: the content of VBox is not tolerated.
  ui::XmlDocument doc;
  // Adding 6, the length of "<HBox>", puts the cut right behind that tag, so an element two levels
  // below the root lacks its end tag.
  EXPECT_FALSE(doc.LoadFromFileData(full.substr(0, full.find("<HBox>") + 6)));
  EXPECT_EQ(U8(doc.GetLastErrorMessage()), "Expected end-tag start");
}

// Values and text are scanned 16 bytes at a time, names four bytes per step:
// every kind of stop (end of name, quote, entity, '<', NUL, a non-ASCII letter, the
// end of the text) at every offset of a block reads as it would byte by byte.
TEST(XmlDocument, BlockScansStopAtEveryOffset) {
  // Up to 40 characters is more than two blocks of 16, so a stop is met at each offset, both in
  // the first block and after a whole block has been passed.
  for (size_t n = 1; n <= 40; ++n) {
    SCOPED_TRACE(testing::Message() << "run of " << n);
    const std::string run(n, 'x');
    // Also n characters long. The last letter is upper case, so both letter ranges occur in names
    // and the upper-case one lies next to the stop.
    const std::string name = std::string(n - 1, 'a') + "Z";
    const std::string space(n, ' ');
    struct Case {
      std::string xml;
      // Empty where the load has to fail. A loaded tree prints at least the "|", so the two
      // outcomes cannot be confused. The text of an element is what stands before its first child:
      // the spaces behind <c/> are not part of it.
      std::string expected;  // Dump of the root, then "|" and its text
    } cases[] = {
        {"<" + name + space + "k" + space + "=" + space + "\"" + run + "\"/>", name + "(k=" + run + ")|"},
        {"<r " + name + "_:9=\"" + run + "&amp;" + run + "\"/>", "r(" + name + "_:9=" + run + "&" + run + ")|"},
        {"<r a=\"" + run + "&bad;" + run + "&lt;\"/>", "r(a=" + run + "&bad;" + run + "<)|"},
        {"<r>" + run + "&quot;" + run + "</r>", "r|" + run + "\"" + run},
        {"<r>" + space + "<c/>" + space + "</r" + space + ">", "r[c]|" + space},
        {"<r>" + run + "&" + run, "r|" + run + "&" + run},
        {"<r>" + space + run + "&amp;</r>", "r|" + space + run + "&"},
        {"<r>" + space, "r|" + space},
        {"<" + name + "\xC3\xA9" + run + " a=\"\xC3\xA9\"/>", name + "\xC3\xA9" + run + "(a=\xC3\xA9)|"},
        {"<" + name + "\xE2\x80\x94/>", ""},  // an em dash is no letter: start tag not closed
        {"<r a=\"" + run, ""},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.xml);
      ui::XmlDocument doc;
      const bool loaded = doc.LoadFromFileData(c.xml);
      EXPECT_EQ(loaded ? Dump(doc.GetRoot()) + "|" + U8(doc.GetRoot().GetValue()) : "", c.expected);
    }
    // A NUL inside text or a value is kept as a character.
    ui::XmlDocument doc;
    // The NUL is added as a single character because a string literal passed as a C string would
    // end at it.
    ASSERT_TRUE(doc.LoadFromFileData(std::string("<r a=\"") + run + '\0' + run + "\">" + run + '\0' + run + "</r>"));
    EXPECT_EQ(doc.GetRoot().GetAttributeValueUtf8(0), run + '\0' + run);
    EXPECT_EQ(doc.GetRoot().GetValueUtf8(), run + '\0' + run);
  }
}

TEST(XmlDocument, DecodesTheFiveEntitiesOnly) {
  struct Case {
    std::string written;
    // Decoding is one pass: "&amp;lt;" becomes "&lt;" and is not decoded again to "<". An
    // ampersand that starts none of the five names stays as written, and so do numeric references.
    std::string read;
  } cases[] = {
      {"&amp;&lt;", "&<"},
      {"&gt;&quot;&apos;", ">\"'"},
      {"a&nbsp;b", "a&nbsp;b"},
      {"&#65;&#x41;", "&#65;&#x41;"},
      {"&amp;lt;", "&lt;"},
      {"&&amp;&", "&&&"},
      {"&lt", "&lt"},
      {"tail&", "tail&"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.written);
    ui::XmlDocument doc;
    // The same text is used as attribute value and as element text, since both have to decode
    // alike.
    ASSERT_TRUE(doc.LoadFromFileData("<r v=\"" + c.written + "\">" + c.written + "</r>"));
    EXPECT_EQ(U8(doc.GetRoot().GetAttributeValue(0)), c.read);
    EXPECT_EQ(U8(doc.GetRoot().GetValue()), c.read);
  }
}

TEST(XmlDocument, KeepsWhiteSpaceOfValuesAndText) {
  ui::XmlDocument doc;
  ASSERT_TRUE(doc.LoadFromFileData("<r v=\"  a\r\n\tb  \">\n  x  y\n<c/></r>"));
  // The carriage return, line feed and tab survive. The XML standard would have line ends unified
  // and white space in attributes turned into spaces, so code that uses these values must expect
  // the raw characters.
  EXPECT_EQ(U8(doc.GetRoot().GetAttributeValue(0)), "  a\r\n\tb  ");
  EXPECT_EQ(U8(doc.GetRoot().GetValue()), "\n  x  y\n");
  EXPECT_EQ(U8(doc.GetRoot().GetChild().GetValue()), "");
}

TEST(XmlDocument, ExposesAtMost64Attributes) {
  std::string tag = "<r";
  // Names run from a0 to a69, so the number in a name equals its index and a63 is the last one
  // within the limit.
  for (int i = 0; i < 70; ++i) tag += " a" + std::to_string(i) + "=\"v" + std::to_string(i) + "\"";
  tag += "/>";
  ui::XmlDocument doc;
  // More attributes than the limit is no error; the surplus is just not reachable.
  ASSERT_TRUE(doc.LoadFromFileData(tag));
  const ui::XmlNode root = doc.GetRoot();
  EXPECT_EQ(root.GetAttributeCount(), 64);
  EXPECT_EQ(U8(root.GetAttributeName(63)), "a63");
  EXPECT_EQ(U8(root.GetAttributeValue(63)), "v63");
  // An index outside the range, above or below, gives an empty string.
  EXPECT_EQ(root.GetAttributeName(64), u"");
  EXPECT_EQ(root.GetAttributeValue(-1), u"");
  std::u16string value;
  // a65 stands in the text but lies past the 64th attribute, and lookup by name ends at the same
  // limit as access by index.
  EXPECT_FALSE(root.GetAttributeValue(u"a65", &value));
}

TEST(XmlDocument, LooksUpAttributesByExactName) {
  ui::XmlDocument doc;
  ASSERT_TRUE(doc.LoadFromFileData("<r Name=\"big\" name=\"small\" name=\"second\" x=\"&quot;q&quot;\"/>"));
  const ui::XmlNode root = doc.GetRoot();
  std::u16string value;
  EXPECT_TRUE(root.GetAttributeValue(u"name", &value));
  EXPECT_EQ(value, u"small");  // the first of the same name
  EXPECT_TRUE(root.GetAttributeValue(u"Name", &value));
  EXPECT_EQ(value, u"big");
  // Case counts: this matches neither "Name" nor "name".
  EXPECT_FALSE(root.GetAttributeValue(u"NAME", &value));
  EXPECT_TRUE(root.GetAttributeValue(u"x", &value));
  // Lookup by name returns the decoded value, with entities already replaced.
  EXPECT_EQ(value, u"\"q\"");
  EXPECT_TRUE(root.HasAttribute(u"x"));
  EXPECT_FALSE(root.HasAttribute(u"y"));
}

TEST(XmlDocument, CutsValuesLookedUpByNameAt499Characters) {
  ui::XmlDocument doc;
  // The values lie around the cut: 600 is well over it, 499 just fits, and 498 letters plus a
  // surrogate pair make 500 units, one too many.
  ASSERT_TRUE(doc.LoadFromFileData("<r long=\"" + std::string(600, 'v') + "\" exact=\"" + std::string(499, 'e') +
                                   "\" wide=\"" + std::string(498, 'w') + "\xF0\x9F\x98\x80\"/>"));
  const ui::XmlNode root = doc.GetRoot();
  std::u16string value;
  ASSERT_TRUE(root.GetAttributeValue(u"long", &value));
  EXPECT_EQ(value.size(), 499u);
  ASSERT_TRUE(root.GetAttributeValue(u"exact", &value));
  EXPECT_EQ(value.size(), 499u);
  // A surrogate pair is never split: the pair that would straddle the cut goes.
  ASSERT_TRUE(root.GetAttributeValue(u"wide", &value));
  EXPECT_EQ(value, std::u16string(498, u'w'));
  // Index access gives the whole value.
  EXPECT_EQ(root.GetAttributeValue(0).size(), 600u);
}

TEST(XmlDocument, DecodesUtf8WithReplacementCharacters) {
  struct Case {
    const char* name;
    std::string bytes;
    // The number of replacement characters depends on the kind of fault. A sequence that begins
    // correctly and breaks off gives one for all its bytes, as for E6 8F. Bytes that can begin or
    // continue no valid sequence give one each: two for C0 AF, four for F4 90 80 80.
    std::u16string text;
  } cases[] = {
      {"Chinese", "\xE6\x8F\x90\xE7\xA4\xBA", u"提示"},
      {"outside the BMP", "\xF0\x9F\x98\x80", u"\U0001F600"},
      {"stray continuation", "a\x80" "b", u"a\uFFFDb"},
      {"truncated sequence before a tag character", "\xE6\x8F", u"\uFFFD"},
      {"overlong form", "\xC0\xAF", u"\uFFFD\uFFFD"},
      {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ui::XmlDocument doc;
    ASSERT_TRUE(doc.LoadFromFileData("<r v=\"" + c.bytes + "\">" + c.bytes + "</r>"));
    EXPECT_EQ(doc.GetRoot().GetAttributeValue(0), c.text);
    EXPECT_EQ(doc.GetRoot().GetValue(), c.text);
  }
  // An invalid byte ends an element name, as U+FFFD is not a letter.
  ui::XmlDocument doc;
  EXPECT_FALSE(doc.LoadFromFileData("<a\xFF/>"));
  // The name ends after "a", and what follows is then read as an attribute, which explains this
  // message.
  EXPECT_EQ(U8(doc.GetLastErrorMessage()), "Error while parsing attributes");
}

TEST(XmlDocument, LoadsFromUtf16Text) {
  ui::XmlDocument doc;
  ASSERT_TRUE(doc.LoadFromString(u"<HBox><Label text=\"提示\"/></HBox>"));
  EXPECT_EQ(doc.GetRoot().GetChild().GetAttributeValue(0), u"提示");
  // A byte-order mark in text handed over as text is not skipped.
  EXPECT_FALSE(doc.LoadFromString(u"\uFEFF<r/>"));
  // Here the mark is an ordinary character standing where a tag is due. Loading from a file
  // differs: there the mark is skipped.
  EXPECT_EQ(U8(doc.GetLastErrorMessage()), "Expected start tag");
}

TEST(XmlDocument, EmptyOrBlankTextLoadsWithoutRoot) {
  for (const char* text : {"", "  \r\n", "<!-- only a comment -->", "<?xml version=\"1.0\"?>"}) {
    ui::XmlDocument doc;
    // Success does not promise a root, so a caller has to test GetRoot before it uses the tree.
    EXPECT_TRUE(doc.LoadFromFileData(text)) << text;
    EXPECT_FALSE(doc.GetRoot().IsValid());
  }
}

TEST(XmlDocument, DeepNestingDoesNotExhaustTheStack) {
  // With this many levels, code that calls itself once per level would be likely to overrun a
  // usual thread stack.
  const int depth = 200000;
  std::string text;
  for (int i = 0; i < depth; ++i) text += "<a>";
  for (int i = 0; i < depth; ++i) text += "</a>";
  ui::XmlDocument doc;
  ASSERT_TRUE(doc.LoadFromFileData(text));
  int levels = 0;
  for (ui::XmlNode n = doc.GetRoot(); n.IsValid(); n = n.GetChild()) ++levels;
  EXPECT_EQ(levels, depth);
  // Unclosed, it fails at the first level that needs an end tag.
  EXPECT_FALSE(doc.LoadFromFileData(text.substr(0, depth * 3)));
  // "<a>" has three bytes, so the cut at depth * 3 kept all start tags and no end tag.
  EXPECT_EQ(U8(doc.GetLastErrorMessage()), "Expected end-tag start");
}

TEST(XmlDocument, FailedLoadDiscardsThePreviousDocument) {
  ui::XmlDocument doc;
  ASSERT_TRUE(doc.LoadFromFileData("<a/>"));
  EXPECT_FALSE(doc.LoadFromFileData("<a"));
  // The old tree must not outlive a failed load, or a caller could take it for the new one.
  EXPECT_FALSE(doc.GetRoot().IsValid());
  ASSERT_TRUE(doc.LoadFromFileData("<b/>"));
  // A successful load also clears the message left by the failed one.
  EXPECT_EQ(doc.GetLastErrorMessage(), u"");
  EXPECT_EQ(Name(doc.GetRoot()), "b");
}

// Gives each test its own theme directory. The directory exists before SetUp runs and is removed
// after TearDown, so the global path is reset while the folder it names still exists.
class XmlFileTest : public ::testing::Test {
 protected:
  void SetUp() override { ui::GlobalManager::SetResourcePath(dir_.path16()); }
  void TearDown() override { ui::GlobalManager::SetResourcePath(u""); }
  skin_test::ScratchDir dir_;
};

TEST_F(XmlFileTest, ReadsRelativePathsInsideTheThemeDirectory) {
  dir_.Write("cef/basic.xml", "<Window><Label/></Window>");
  ui::XmlDocument doc;
  EXPECT_TRUE(doc.LoadFromFile(u"cef/basic.xml"));
  EXPECT_EQ(DumpDocument(doc), "Window[Label]");
  // Backslashes in a path are accepted as separators.
  EXPECT_TRUE(doc.LoadFromFile(u"cef\\basic.xml"));
  // An absolute path is opened as it stands, without the theme directory in front.
  EXPECT_TRUE(doc.LoadFromFile(U16((dir_.path() / "cef/basic.xml").string())));
}

TEST_F(XmlFileTest, SkipsTheByteOrderMark) {
  // EF BB BF is U+FEFF in UTF-8. The two files differ in this mark alone, so equal dumps show that
  // it leaves no trace in the tree.
  dir_.Write("bom.xml", "\xEF\xBB\xBF<r a=\"\xE5\xA5\xBD\"/>");
  dir_.Write("plain.xml", "<r a=\"\xE5\xA5\xBD\"/>");
  ui::XmlDocument with_bom, without_bom;
  ASSERT_TRUE(with_bom.LoadFromFile(u"bom.xml"));
  ASSERT_TRUE(without_bom.LoadFromFile(u"plain.xml"));
  EXPECT_EQ(DumpDocument(with_bom), DumpDocument(without_bom));
}

TEST_F(XmlFileTest, FileErrorsHaveNoLocation) {
  dir_.Write("empty.xml", "");
  // A folder under the requested name must count as a failure to open and not pass for an empty
  // file.
  std::filesystem::create_directories(dir_.path() / "folder.xml");
  struct Case {
    std::u16string path;
    std::string message;
  } cases[] = {
      {u"missing.xml", "Error opening file"},
      {u"folder.xml", "Error opening file"},
      {u"empty.xml", "File is empty"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    ui::XmlDocument doc;
    EXPECT_FALSE(doc.LoadFromFile(c.path));
    EXPECT_EQ(U8(doc.GetLastErrorMessage()), c.message);
    EXPECT_EQ(doc.GetLastErrorLocation(), u"");
  }
}

TEST_F(XmlFileTest, AcceptsFilesUpTo4MiB) {
  const size_t limit = ui::XmlDocument::kMaxFileSize;
  ASSERT_EQ(limit, 4194304u);
  std::string body = "<r>";
  // Leaves four bytes for "</r>", so the file is exactly as long as the limit.
  body.resize(limit - 4, 'x');
  body += "</r>";
  ASSERT_EQ(body.size(), limit);
  dir_.Write("limit.xml", body);
  // One byte more than the limit. The added space would be harmless to the parser, so the size
  // alone makes this load fail.
  dir_.Write("over.xml", body + " ");
  ui::XmlDocument doc;
  EXPECT_TRUE(doc.LoadFromFile(u"limit.xml"));
  // The limit less three bytes for "<r>" and four for "</r>".
  EXPECT_EQ(doc.GetRoot().GetValueUtf8().size(), limit - 7);
  EXPECT_FALSE(doc.LoadFromFile(u"over.xml"));
  EXPECT_EQ(U8(doc.GetLastErrorMessage()), "File too large");
}

}  // namespace
