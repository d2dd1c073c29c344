/*
 * Turns the argument list into one CommandOptions value, which holds an action, a profile and an
 * error text. A scan for engine switches comes first and ends the parse when it finds one.
 * Otherwise the arguments are read left to right, and the first bad one ends the parse with
 * kError. With no arguments the defaults stand: kRun and the empty profile.
 */
#include "app/command_options.h"

#include "app/user_folders.h"
#include "base/string_util.h"

namespace app {
namespace {

constexpr char kTryHelp[] = " (morvane --help lists the options)";

// Looks at every argument after the program name, because an engine switch may stand anywhere and
// must win before the parser refuses its neighbours as unknown.
bool IsEngineProcessStart(const std::vector<std::string>& argv) {
  for (size_t i = 1; i < argv.size(); ++i) {
    if (argv[i].rfind("--type=", 0) == 0)
      return true;
  }
  return false;
}

// Starts from fresh options, so a profile read before the mistake is not carried along with the
// error.
CommandOptions Error(std::string text) {
  CommandOptions options;
  options.action = CommandAction::kError;
  options.error = std::move(text);
  return options;
}

}  // namespace

CommandOptions ParseCommandOptions(const std::vector<std::string>& argv) {
  CommandOptions options;
  if (IsEngineProcessStart(argv)) {
    options.action = CommandAction::kEngineProcess;
    return options;
  }
  bool have_action = false;
  bool have_profile = false;
  for (size_t i = 1; i < argv.size(); ++i) {
    const std::string& arg = argv[i];
    CommandAction action = CommandAction::kRun;
    if (arg == "--help" || arg == "-h") {
      action = CommandAction::kHelp;
    } else if (arg == "--version") {
      action = CommandAction::kVersion;
    } else if (arg == "--diagnostics") {
      action = CommandAction::kDiagnostics;
    } else if (arg == "--profile" || arg.rfind("--profile=", 0) == 0) {
      std::string name;
      if (arg == "--profile") {
        if (i + 1 >= argv.size())
          return Error("--profile needs a name" + std::string(kTryHelp));
        // Takes the next argument whatever it looks like: in "--profile --help" the name is
        // "--help". The increment keeps the loop from reading it again as an option.
        name = argv[++i];
      } else {
        name = arg.substr(10);
      }
      if (have_profile)
        return Error("--profile is given twice");
      const std::u16string profile = base::UTF8ToUTF16(name);
      // Converting back must give the same bytes, so a name that the conversion altered is refused
      // rather than silently becoming another profile.
      if (!IsProfileName(profile) || base::UTF16ToUTF8(profile) != name) {
        return Error("the profile name \"" + base::UTF16ToUTF8(base::UTF8ToUTF16(name.substr(0, 64))) +
                     "\" is not 1 to 32 letters, digits, '-' or '_'");
      }
      options.profile = profile;
      have_profile = true;
      continue;
    } else {
      // Outside text is shown cut and as UTF-8, so a terminal gets no control bytes.
      std::string shown;
      // Without the unsigned cast, a byte such as 0xC3 would be negative where char is signed and
      // turn into '?'.
      for (char c : arg.substr(0, 64))
        shown += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
      return Error("unknown option \"" + shown + "\"" + kTryHelp);
    }
    // Repeating the same action passes; only two different ones clash.
    if (have_action && action != options.action)
      return Error("give one of --help, --version and --diagnostics" + std::string(kTryHelp));
    options.action = action;
    have_action = true;
  }
  return options;
}

// The name rule is also spelled out in the parser's error text, so both must change along with
// IsProfileName.
std::string HelpText() {
  return "Usage: morvane [--profile NAME] [--diagnostics]\n"
         "       morvane --version | --help\n"
         "\n"
         "Starts the Morvane game client. A second start of the same profile brings\n"
         "the running client's window to the front and ends.\n"
         "\n"
         "  --profile NAME  a separate client with its own logins, saves, page data\n"
         "                  and cache (NAME: 1 to 32 letters, digits, '-' or '_');\n"
         "                  its windows' titles show the name\n"
         "  --diagnostics   write a diagnostics archive (versions, renderer, recent\n"
         "                  page crashes, cef.log, config.ini without the player's\n"
         "                  identifiers) to the home folder, print its path and end\n"
         "  --version       print the client's, the engine's and the SWF runtime's\n"
         "                  versions\n"
         "  -h, --help      print this text\n"
         "\n"
         "Settings are read from config.ini ([client] section); see morvane(6)\n"
         "or docs/settings.md.\n";
}

}  // namespace app
