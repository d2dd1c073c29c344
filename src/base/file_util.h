#pragma once
// Paths, directories and the environment. Paths are UTF-16 with '/' separators
// and reach the system as UTF-8. A path or name containing a NUL character is
// refused (false or nullopt): cut at the C boundary it would name something else.
// Environment names are exact, as the platform's are ("PATH" is not "path").
// Set variables before other threads start: the C library's environment is
// not safe to change while another thread reads it.

#include <optional>
#include <string>
#include <string_view>

namespace base {

// The directory of the running executable, ending with '/'; empty if unknown.
std::u16string GetExecutableDirectory();
bool PathExists(const std::u16string& path);
bool IsDirectory(const std::u16string& path);
// Creates path and every missing parent; true when the directory exists afterwards.
bool CreateDirectoryRecursive(const std::u16string& path);
// True when path is a directory this process may create files in.
bool IsWritableDirectory(const std::u16string& path);
// Reads a whole regular file; nullopt when it cannot be read or is not a
// regular file (a FIFO or device is never opened for blocking reads).
std::optional<std::string> ReadFileToString(const std::u16string& path);
// The same for a path in the system's own bytes (as a directory listing gives it).
std::optional<std::string> ReadFileToString(std::string_view native_path);

// Writes contents to path whole or not at all: into a temporary file beside
// it, flushed, then renamed over it, so a reader (or a crash midway) never
// sees half a file. False when it cannot be written.
bool WriteFileAtomically(const std::u16string& path, std::string_view contents, unsigned mode = 0600);

std::optional<std::u16string> GetEnvironmentVariable(const std::u16string& name);
bool SetEnvironmentVariable(const std::u16string& name, const std::u16string& value);

// Writes "caption: text" and a line break to standard error: how a message
// meant for a dialog reaches the user when no dialog can be shown.
void PrintMessageLine(const std::u16string& caption, const std::u16string& text);

}  // namespace base
