/*
 * Checks the value list, the command line and the options read from it, with stress on what
 * happens for absent or mistyped data. A command line is filled from argv, from appended switches
 * or from both, and OptionsFromCommandLine then turns its switches into settings.
 */
#include <gtest/gtest.h>

#include "engine/command_line.h"
#include "engine/options.h"
#include "engine/values.h"

namespace {

using engine::CommandLine;
using engine::ListValue;
using engine::ValueType;

TEST(ListValue, WrongTypesAndMissingIndexesGiveEmptyValues) {
  ListValue list;
  // Setting index 2 of an empty list grows it to three entries, and the two skipped ones are null.
  list.SetString(2, u"text");
  EXPECT_EQ(list.GetSize(), 3u);
  EXPECT_EQ(list.GetType(0), ValueType::kNull);
  EXPECT_EQ(list.GetInt(2), 0);
  EXPECT_FALSE(list.GetBool(2));
  EXPECT_EQ(list.GetString(0), u"");
  // Reading past the end is allowed and gives the same empty answers as a null entry.
  EXPECT_EQ(list.GetString(99), u"");
  EXPECT_EQ(list.GetType(99), ValueType::kNull);
  list.SetInt(0, -7);
  EXPECT_EQ(list.GetInt(0), -7);
}

// Taking a string moves it out as UTF-8 whichever way it was set, and leaves
// an empty string; other types give an empty text and stay as they are.
TEST(ListValue, TakeStringMovesTheTextOut) {
  ListValue list;
  list.SetStringUTF8(0, std::string(100, 'x'));
  // One UTF-16 unit that becomes the three bytes E4 BD A0 when taken as UTF-8.
  list.SetString(1, u"\u4F60");
  list.SetInt(2, 5);
  EXPECT_EQ(list.TakeStringUTF8(0), std::string(100, 'x'));
  EXPECT_EQ(list.TakeStringUTF8(1), "\xE4\xBD\xA0");
  EXPECT_EQ(list.TakeStringUTF8(2), "");
  EXPECT_EQ(list.TakeStringUTF8(9), "");
  EXPECT_EQ(list.GetType(0), ValueType::kString);
  EXPECT_EQ(list.GetStringUTF8(0), "");
  EXPECT_EQ(list.GetInt(2), 5);
}

// The first entry of argv is the program, and entries with one or two dashes are switches. The
// rest are arguments.
TEST(CommandLine, SwitchesKeepTheirOrderAndAreFoundByBareName) {
  const char* argv[] = {"/opt/morvane", "--type=renderer", "page", "-v"};
  CommandLine cl(4, argv);
  cl.AppendSwitch(u"--plugin-policy=allow");
  cl.AppendSwitchWithValue(u"enable-webgl", u"1");
  EXPECT_EQ(cl.GetProgram(), u"/opt/morvane");
  EXPECT_EQ(cl.GetArguments(), std::vector<engine::String>{u"page"});
  EXPECT_EQ(cl.GetSwitchValue(u"type"), u"renderer");
  EXPECT_EQ(cl.GetSwitchValue(u"plugin-policy"), u"allow");
  EXPECT_EQ(cl.GetSwitchValue(u"enable-webgl"), u"1");
  EXPECT_TRUE(cl.HasSwitch(u"v"));
  // The value after the equals sign must not be found as a switch of its own.
  EXPECT_FALSE(cl.HasSwitch(u"allow"));
  ASSERT_EQ(cl.GetSwitches().size(), 4u);
  // Index 2 follows the two switches from argv. Lookup ignores the dashes and the value, but the
  // stored name keeps both.
  EXPECT_EQ(cl.GetSwitches()[2].name, u"--plugin-policy=allow") << "kept as given";
}

TEST(EngineOptions, SwitchesBecomeSettings) {
  CommandLine cl;
  cl.AppendSwitch(u"--plugin-policy=allow");
  // A relative path is joined to the folder passed below, and its backslash becomes a slash.
  cl.AppendSwitchWithValue(u"ppapi-flash-path", u"plugins\\pepflashplayer32_29_0_0_171");
  cl.AppendSwitchWithValue(u"ppapi-flash-version", u"99.0.0.999");
  cl.AppendSwitch(u"process-per-site");
  // The value counts, not just the presence of the switch: 0 turns off what is on by default.
  cl.AppendSwitchWithValue(u"enable-webgl", u"0");
  cl.AppendSwitchWithValue(u"force-device-scale-factor", u"1");
  engine::EngineOptions options = engine::OptionsFromCommandLine(cl, u"/opt/morvane/");
  EXPECT_TRUE(options.plugins_allowed);
  EXPECT_EQ(options.flash_path, u"/opt/morvane/plugins/pepflashplayer32_29_0_0_171");
  EXPECT_EQ(options.flash_version, u"99.0.0.999");
  EXPECT_TRUE(options.process_per_site);
  EXPECT_FALSE(options.enable_webgl);
  EXPECT_DOUBLE_EQ(options.device_scale_factor, 1.0);

  engine::EngineOptions defaults = engine::OptionsFromCommandLine(CommandLine(), u"/opt/morvane/");
  EXPECT_FALSE(defaults.plugins_allowed);
  EXPECT_TRUE(defaults.enable_webgl);
  EXPECT_TRUE(defaults.flash_path.empty());
}

}  // namespace
