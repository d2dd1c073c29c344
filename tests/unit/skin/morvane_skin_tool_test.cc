// Runs the skin author's tool and checks its JSON and exit codes.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "test_util.h"

namespace {

// What one run of the tool produced; the code is -1 if the process did not exit normally, for
// instance when a signal ended it.
struct Result {
  std::string out;
  int code;
};

// Wraps a string in single quotes for the shell. An apostrophe closes the quotes, is added escaped
// and opens them again, so it's becomes 'it'\''s'.
std::string ShellQuote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// The tool's standard output as it is, and its exit code.
Result RunToolRaw(const std::string& args) {
  // The arguments reach the shell as they are, so callers must quote them. Error output is
  // discarded and only standard output is compared.
  const std::string command = std::string(MORVANE_DIST_DIR) + "/morvane-skin " + args + " 2>/dev/null";
  Result r;
  FILE* pipe = popen(command.c_str(), "r");
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof(buf), pipe)) > 0) r.out.append(buf, n);
  // The pipe has been read to its end before this, so the tool is not cut off while it is still
  // writing.
  const int status = pclose(pipe);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// The same without the final newline.
Result RunTool(const std::string& args) {
  Result r = RunToolRaw(args);
  // At most one newline goes, so an extra one printed by the tool would still fail a comparison.
  if (!r.out.empty() && r.out.back() == '\n') r.out.pop_back();
  return r;
}

class MorvaneSkinTool : public ::testing::Test {
 protected:
  // The path comes back already quoted, ready to be joined into a command line.
  std::string Path(const std::string& name) { return ShellQuote((dir_.path() / name).string()); }
  skin_test::ScratchDir dir_;
};

TEST_F(MorvaneSkinTool, ParsePrintsTheTree) {
  // The leading byte order mark must not show up in the tree, whereas the line feed before the
  // first child is kept as the text of Window.
  dir_.Write("w.xml", "\xEF\xBB\xBF<Window size=\"1,2\">\n<Label text=\"a&quot;b\">hi &amp;</Label><HBox/></Window>");
  const Result r = RunTool("parse " + Path("w.xml"));
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out,
            "{\"ok\":true,\"root\":{\"name\":\"Window\",\"attrs\":[[\"size\",\"1,2\"]],\"text\":\"\\n\",\"children\":["
            "{\"name\":\"Label\",\"attrs\":[[\"text\",\"a\\\"b\"]],\"text\":\"hi &\",\"children\":[]},"
            "{\"name\":\"HBox\",\"attrs\":[],\"text\":\"\",\"children\":[]}]}}");
}

TEST_F(MorvaneSkinTool, ParseReportsErrorsAndExitsWithOne) {
  // The location is the input left over after the part that matched: "Boxes>" begins with the open
  // name "Box", so "es>" remains.
  dir_.Write("bad.xml", "<Box></Boxes>");
  struct Case {
    std::string args;
    std::string out;
  } cases[] = {
      {"parse " + Path("bad.xml"), "{\"ok\":false,\"error\":\"Unmatched closing tag\",\"location\":\"es>\"}"},
      // Markup text is not special: it is a file name.
      {"parse '<r/>'", "{\"ok\":false,\"error\":\"Error opening file\",\"location\":\"\"}"},
  };
  for (const auto& c : cases) {
    const Result r = RunTool(c.args);
    EXPECT_EQ(r.code, 1) << c.args;
    EXPECT_EQ(r.out, c.out);
  }
}

TEST_F(MorvaneSkinTool, LangPrintsValuesAsLookUpReturnsThem) {
  // B comes before A in the file but after it in the output, which is sorted by key. The last line
  // splits into three pieces and is left out.
  dir_.Write("gdstrings.ini", "; c\nB=两行\\n文本\nA = 1\nbad=x=y\n");
  Result r = RunTool("lang " + Path("gdstrings.ini"));
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "{\"strings\":{\"A\":\"1\",\"B\":\"两行\\n文本\"}}");
  r = RunTool("lang " + Path("missing.ini"));
  EXPECT_EQ(r.code, 1);
  // A missing file still prints valid JSON with an empty table; only the exit code tells it from
  // an empty file.
  EXPECT_EQ(r.out, "{\"strings\":{}}");
}

TEST_F(MorvaneSkinTool, GlobalPrintsTheTables) {
  dir_.Write("theme/global.xml",
             "<Global disabledfontcolor=\"grey\"><Font name=\"system\" size=\"14\" bold=\"true\" default=\"true\"/>"
             "<TextColor name=\"grey\" value=\"#80a1a1a1\"/><Class name=\"c\" width=\"1\"/></Global>");
  Result r = RunTool("global " + Path("theme"));
  EXPECT_EQ(r.code, 0);
  // The output shows loaded values, not the source text: the font gets id "0" and its real face
  // name, the colour is printed in upper case, and the text colour not given in the file shows its
  // built-in name.
  EXPECT_EQ(r.out,
            "{\"fonts\":[{\"id\":\"0\",\"name\":\"Noto Sans CJK SC\",\"size\":14,\"bold\":true,\"underline\":false,"
            "\"italic\":false}],\"default_font\":\"0\",\"colors\":{\"grey\":\"#80A1A1A1\"},\"classes\":{\"c\":"
            "\"width=\\\"1\\\"\"},\"default_text_color\":\"textdefaultcolor\",\"disabled_text_color\":\"grey\"}");
  r = RunTool("global " + Path("none"));
  EXPECT_EQ(r.code, 1);
}

// The odd results follow from number and list readers that step over exactly one character between
// items. In '1 ,2,3,4' the space after 1 is that character, the comma then reads as 0, and 2 and 3
// fill the last two places. In the list, the second of two spaces likewise becomes part of the key
// " b".
TEST(MorvaneSkinToolValue, PrintsHowEachKindReads) {
  struct Case {
    std::string args;
    std::string out;
  } cases[] = {
      {"value int 120px", "{\"int\":120}"},
      {"value pair 400,300", "{\"pair\":[400,300]}"},
      {"value rect '1 ,2,3,4'", "{\"rect\":[1,0,2,3]}"},
      {"value bool True", "{\"bool\":false}"},
      {"value image \"file='a.png' fade='300'\"",
       "{\"image\":{\"file\":\"a.png\",\"dest\":[-1,-1,-1,-1],\"source\":[-1,-1,-1,-1],\"corner\":[0,0,0,0],"
       "\"fade\":44,\"xtiled\":false,\"ytiled\":false,\"playcount\":-1}}"},
      {"value list 'a=\"1\"  b=\"2\" c=\"3\"'", "{\"list\":[[\"a\",\"1\"],[\" b\",\"2\"],[\"c\",\"3\"]]}"},
  };
  for (const auto& c : cases) {
    const Result r = RunTool(c.args);
    EXPECT_EQ(r.code, 0) << c.args;
    EXPECT_EQ(r.out, c.out);
  }
  // A misused command line exits with 2, which keeps it apart from input that could not be read,
  // which exits with 1.
  EXPECT_EQ(RunTool("value colour x").code, 2);
}

// The skin author's reference is checked in; it must be what the attribute
// tables now say.
TEST(MorvaneSkinToolReference, MatchesTheCheckedInReference) {
  // The raw output is needed here because the comparison is byte for byte, including the final
  // newline.
  const Result r = RunToolRaw("reference");
  ASSERT_EQ(r.code, 0);
  std::ifstream in(std::string(MORVANE_SOURCE_DIR) + "/docs/skin-reference.md", std::ios::binary);
  const std::string checked_in((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_TRUE(r.out == checked_in)
      << "docs/skin-reference.md is not what `morvane-skin reference` prints; after changing an attribute "
         "table, regenerate it from the source folder with: build/dist/morvane-skin reference > "
         "docs/skin-reference.md";
  EXPECT_EQ(RunTool("reference extra").code, 2);
}

}  // namespace
