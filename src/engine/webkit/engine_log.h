#pragma once
// The engine's log file (cef.log). The runtime opens it at start and closes
// it at shut-down; from then on GLib's messages (the engine's own among them)
// and every line the engine layer writes go there. Writing before it is open
// or after it is closed does nothing.
//
//   OpenEngineLog("/path/cef_temp/cef.log");
//   WriteEngineLog("WARNING", "engine", "web process ended");
//   CloseEngineLog();

#include <string>

namespace engine::webkit {

// Opens (appending) the file at path, making its folder; routes GLib's
// messages to it. False when the file cannot be opened.
bool OpenEngineLog(const std::string& path);
void CloseEngineLog();
// One line: "[MMDD/HHMMSS:level:domain] message". Safe from any thread.
void WriteEngineLog(const char* level, const char* domain, const char* message);

}  // namespace engine::webkit
