#pragma once
// The environment as the process found it when it started. The client changes
// its own environment for the engine (its runtime folder first in PATH, the
// script engine's tuning, bus and GL stand-ins); programs it starts for the
// player get the player's environment back, not those.
//
//   int main() {
//     base::KeepStartEnvironment();   // first, before anything sets a variable
//     ...
//   }
//   for (const auto& [name, value] : base::StartEnvironment()) ...

#include <string>
#include <utility>
#include <vector>

namespace base {

// Copies the current environment as the start environment (once; later calls
// keep the first copy).
void KeepStartEnvironment();
// The kept start environment as (name, value) pairs in the order the process
// got them; the current environment when none was kept.
std::vector<std::pair<std::string, std::string>> StartEnvironment();

}  // namespace base
