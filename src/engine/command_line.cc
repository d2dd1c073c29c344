/*
 * Sorts process arguments into switches and plain arguments and finds switches by bare name.
 * ParseSwitch serves the constructor and runs again at lookup, because AppendSwitch stores its
 * text unparsed. Lookups scan in insertion order, so the first match wins.
 */
#include "engine/command_line.h"

#include "base/string_util.h"

namespace engine {

CommandLine::Switch ParseSwitch(const String& text) {
  CommandLine::Switch result;
  size_t start = 0;
  // At most two dashes are dropped, so "---x" gives the name "-x".
  while (start < text.size() && start < 2 && text[start] == u'-')
    ++start;
  // Only the first '=' splits: "--a=b=c" gives name "a" and value "b=c".
  size_t equals = text.find(u'=', start);
  if (equals == String::npos) {
    result.name = text.substr(start);
  } else {
    result.name = text.substr(start, equals - start);
    result.value = text.substr(equals + 1);
    result.has_value = true;
  }
  return result;
}

CommandLine::CommandLine(int argc, const char* const* argv) {
  if (argc <= 0 || !argv)
    return;
  program_ = base::UTF8ToUTF16(argv[0] ? argv[0] : "");
  for (int i = 1; i < argc; ++i) {
    if (!argv[i])
      continue;
    String arg = base::UTF8ToUTF16(argv[i]);
    // A lone "-" fails the size test and stays a plain argument.
    if (arg.size() > 1 && arg[0] == u'-') {
      CommandLine::Switch parsed = ParseSwitch(arg);
      switches_.push_back(parsed);
    } else {
      arguments_.push_back(arg);
    }
  }
}

void CommandLine::AppendSwitch(const String& name) { switches_.push_back(Switch{name, String(), false}); }

void CommandLine::AppendSwitchWithValue(const String& name, const String& value) {
  switches_.push_back(Switch{name, value, true});
}

bool CommandLine::HasSwitch(const String& name) const {
  for (const CommandLine::Switch& s : switches_) {
    if (ParseSwitch(s.name).name == name)
      return true;
  }
  return false;
}

String CommandLine::GetSwitchValue(const String& name) const {
  for (const CommandLine::Switch& s : switches_) {
    CommandLine::Switch parsed = ParseSwitch(s.name);
    if (parsed.name == name)
      return s.has_value ? s.value : parsed.value;
  }
  return String();
}

}  // namespace engine
