#pragma once
// Paths, directories and the environment. Paths are UTF-16 with '/' separators.

#include <optional>
#include <string>

namespace base {

// The directory of the running executable, ending with '/'.
std::u16string GetExecutableDirectory();
bool PathExists(const std::u16string& path);
bool IsDirectory(const std::u16string& path);
// Creates path and every missing parent; true when the directory exists afterwards.
bool CreateDirectoryRecursive(const std::u16string& path);
// Reads a whole file; nullopt when it cannot be read.
std::optional<std::string> ReadFileToString(const std::u16string& path);

std::optional<std::u16string> GetEnvironmentVariable(const std::u16string& name);
bool SetEnvironmentVariable(const std::u16string& name, const std::u16string& value);

}  // namespace base
