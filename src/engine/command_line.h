#pragma once
// The engine's command line: the program's own arguments plus the switches the
// application adds, kept in the order they were added. A switch is stored as
// given ("--plugin-policy=allow" stays one name with an embedded value);
// AppendSwitchWithValue keeps name and value apart. The engine layer applies
// the switches it understands when it starts (see webkit/switches.h).

#include <string>
#include <utility>
#include <vector>

#include "engine/types.h"

namespace engine {

class CommandLine {
 public:
  struct Switch {
    String name;
    String value;
    bool has_value = false;
    bool operator==(const Switch&) const = default;
  };

  CommandLine() = default;
  // Reads the arguments of a process start; argv[0] is the program.
  CommandLine(int argc, const char* const* argv);

  void AppendSwitch(const String& name);
  void AppendSwitchWithValue(const String& name, const String& value);

  // Looks a switch up by its bare name ("type" matches "--type=renderer").
  bool HasSwitch(const String& name) const;
  String GetSwitchValue(const String& name) const;

  // The switches in the order they were given or added.
  const std::vector<Switch>& GetSwitches() const { return switches_; }
  const String& GetProgram() const { return program_; }
  const std::vector<String>& GetArguments() const { return arguments_; }

 private:
  String program_;
  std::vector<String> arguments_;  // non-switch arguments
  std::vector<Switch> switches_;
};

// Splits a switch as written ("--name=value", "-name", "name") into its bare
// name and value; has_value tells whether an '=' was present.
CommandLine::Switch ParseSwitch(const String& text);

}  // namespace engine
