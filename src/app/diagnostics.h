#pragma once
// The diagnostics archive a player sends with a report: one .tar.gz in the
// home folder, made in this process (no shell, no outside program), readable
// only by the player. It holds, in the folder morvane-diagnostics-STAMP/:
//
//   versions.txt      the client's, the engine's and the SWF runtime's versions
//   renderer.txt      how pages are drawn (GPU or software, and why)
//   terminations.txt  the last web-process ends from cef.log, with their reasons
//   cef.log           the engine's log (its last 16 MiB)
//   config.ini        the settings file(s), without the player's identifiers
//
// The identifiers "uid" and "filename" are removed from the settings, and
// their values (and uid/suid/filename in URLs) from the log.
//
//   DiagnosticsInput input = ...;
//   std::string error;
//   std::u16string path = WriteDiagnosticsArchive(input, u"/home/p/", &error);

#include <cstdint>
#include <string>
#include <vector>

namespace app {

// The client's own version ("1.0.0").
const char* ClientVersion();

struct DiagnosticsInput {
  std::string engine;       // "WebKitGTK 2.50.1"
  std::string swf_runtime;  // name and version, or why there is none
  std::string renderer;
  std::u16string profile;   // empty: the default profile
  std::u16string log_file;  // cef.log
  // config.ini beside the executable, then the player's own (either may be missing).
  std::u16string shipped_config;
  std::u16string user_config;
};

// One file of a tar archive.
struct ArchiveFile {
  std::string name;  // path inside the archive, at most 100 bytes
  std::string data;
};

// Writes the archive into dir (ending with '/'), named
// morvane-diagnostics-YYYYMMDD-HHMMSS[-PROFILE].tar.gz; a name that is taken
// gets "-2", "-3", ... An existing file is never replaced. Returns the path,
// or "" with a reason in error.
std::u16string WriteDiagnosticsArchive(const DiagnosticsInput& input, const std::u16string& dir, std::string* error);

// The pieces, for tests.
// The settings text with every "uid" and "filename" key's line replaced by a
// comment that says it was removed (any section, any case).
std::string RemoveIdentifiers(const std::string& config_text);
// The log with the identifier values and URL parameters uid, suid and
// filename replaced by "(removed)"; values shorter than 3 characters are only
// removed from URL parameters.
std::string RemoveIdentifiersFromLog(std::string log, const std::vector<std::string>& values);
// The log lines that report a web process's end, the last `limit` of them.
std::vector<std::string> RecentTerminations(const std::string& log, size_t limit);
// An uncompressed ustar archive of the files (mode 0600, the given time).
std::string MakeTar(const std::vector<ArchiveFile>& files, int64_t mtime);
// The gzip form of data.
bool Gzip(const std::string& data, std::string* out);

}  // namespace app
