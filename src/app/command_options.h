#pragma once
// What the player asked for on the command line. The engine starts its own
// processes from this executable with "--type=..."; such a start is left to
// the engine, whatever else it carries.
//
//   CommandOptions options = ParseCommandOptions(engine::MainArgs::FromCurrentProcess().argv);
//   if (options.action == CommandAction::kHelp) std::fputs(HelpText().c_str(), stdout);
//
// Options: --profile NAME (or --profile=NAME), --diagnostics, --version,
// --help (-h). Anything else is refused with a message naming it.

#include <string>
#include <vector>

namespace app {

enum class CommandAction {
  kRun,            // the client, for options.profile
  kEngineProcess,  // an engine sub-process start: the engine decides
  kHelp,
  kVersion,
  kDiagnostics,    // write the diagnostics archive for options.profile and end
  kError,          // options.error says what is wrong
};

struct CommandOptions {
  CommandAction action = CommandAction::kRun;
  std::u16string profile;  // empty: the default profile
  std::string error;       // for kError, one line for standard error
};

// argv[0] is the program.
CommandOptions ParseCommandOptions(const std::vector<std::string>& argv);

// The text of --help, ending with a newline.
std::string HelpText();

}  // namespace app
