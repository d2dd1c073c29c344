/*
 * Runs app::ParseCommandOptions over a table of argument lists and compares the action, the
 * profile and the error text it returns. A row leaves out the program path; the loop puts it in
 * front before parsing. Rows that expect kError match a part of the message, and the other rows
 * require the message to be empty.
 */
#include "app/command_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/string_util.h"

namespace {

using app::CommandAction;

// A repeated "--help" is accepted, but a repeated "--profile" is an error. The name limit is
// tested at 33 letters, one over, and with a single non-ASCII character, which is refused although
// its length would fit.
TEST(CommandOptions, ArgumentsGiveTheActionTheProfileOrAClearError) {
  struct Case {
    std::vector<std::string> args;  // after the program
    CommandAction action;
    // Error rows expect an empty profile too: "--profile a --profile b" must not hand back "a".
    const char16_t* profile;
    const char* error;  // a part of the message, for kError
  } cases[] = {
      {{}, CommandAction::kRun, u"", ""},
      {{"--profile", "b"}, CommandAction::kRun, u"b", ""},
      {{"--profile=alt_2-x"}, CommandAction::kRun, u"alt_2-x", ""},
      {{"--diagnostics", "--profile", "b"}, CommandAction::kDiagnostics, u"b", ""},
      {{"--version"}, CommandAction::kVersion, u"", ""},
      {{"--help"}, CommandAction::kHelp, u"", ""},
      {{"-h"}, CommandAction::kHelp, u"", ""},
      {{"--help", "--help"}, CommandAction::kHelp, u"", ""},
      // Engine sub-process starts are the engine's, whatever else they carry.
      {{"--type=renderer", "--frobnicate"}, CommandAction::kEngineProcess, u"", ""},
      {{"--frobnicate"}, CommandAction::kError, u"", "unknown option \"--frobnicate\""},
      {{"game.swf"}, CommandAction::kError, u"", "unknown option \"game.swf\""},
      {{"--type", "renderer"}, CommandAction::kError, u"", "unknown option \"--type\""},
      {{"--profile"}, CommandAction::kError, u"", "needs a name"},
      {{"--profile="}, CommandAction::kError, u"", "is not 1 to 32"},
      {{"--profile", "../x"}, CommandAction::kError, u"", "is not 1 to 32"},
      {{"--profile", "a/b"}, CommandAction::kError, u"", "is not 1 to 32"},
      {{"--profile", std::string(33, 'a')}, CommandAction::kError, u"", "is not 1 to 32"},
      {{"--profile", "名"}, CommandAction::kError, u"", "is not 1 to 32"},
      {{"--profile", "a", "--profile", "b"}, CommandAction::kError, u"", "twice"},
      {{"--version", "--help"}, CommandAction::kError, u"", "give one of"},
      // A control character is not written back to the terminal.
      {{"--\x1b[2Jx"}, CommandAction::kError, u"", "unknown option \"--?[2Jx\""},
  };
  for (const Case& c : cases) {
    // The empty row therefore still passes one element, the program path, and must give kRun.
    std::vector<std::string> argv{"/usr/lib/morvane/morvane"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const app::CommandOptions options = app::ParseCommandOptions(argv);
    // front() on an empty vector is undefined, so the row without arguments needs a label of its
    // own.
    const std::string shown = c.args.empty() ? "(none)" : c.args.front();
    EXPECT_EQ(options.action, c.action) << shown << ": " << options.error;
    EXPECT_EQ(options.profile, c.profile) << shown;
    if (c.action == CommandAction::kError)
      EXPECT_NE(options.error.find(c.error), std::string::npos) << shown << ": " << options.error;
    else
      EXPECT_TRUE(options.error.empty()) << shown << ": " << options.error;
  }
}

}  // namespace
