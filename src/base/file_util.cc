/*
 * Wraps the POSIX calls for paths, files and the environment so that callers work with UTF-16
 * names. Paths and names pass ToNative on their way to the system, except in the ReadFileToString
 * overload that takes native bytes and does its own NUL check. Failures come back as false,
 * nullopt or an empty string, without a message, so the caller decides what a missing file means.
 * No state is kept between calls.
 */
#include "base/file_util.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "base/string_util.h"

namespace base {

namespace {

// Converts a path or name for a system call. A NUL inside would silently cut
// the text at the C boundary and name something else, so such text is refused.
bool ToNative(const std::u16string& text, std::string* out) {
  if (text.find(u'\0') != std::u16string::npos)
    return false;
  *out = UTF16ToUTF8(text);
  return true;
}

// Follows symbolic links, so a dangling link counts as missing. On false, st is not filled in and
// must not be read.
bool StatPath(const std::u16string& path, struct stat* st) {
  std::string native;
  if (path.empty() || !ToNative(path, &native))
    return false;
  return ::stat(native.c_str(), st) == 0;
}

}  // namespace

std::u16string GetExecutableDirectory() {
  std::vector<char> buffer(256);
  while (true) {
    ssize_t len = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (len < 0)
      return std::u16string();
    // readlink cuts a long target silently and adds no terminator, so a completely full buffer may
    // hold a partial path. Only a shorter result is accepted; sizes double from 256 up to 1 MiB
    // before giving up.
    if (static_cast<size_t>(len) < buffer.size()) {
      std::string path(buffer.data(), static_cast<size_t>(len));
      size_t slash = path.rfind('/');
      if (slash == std::string::npos)
        return std::u16string();
      return UTF8ToUTF16(std::string_view(path).substr(0, slash + 1));
    }
    if (buffer.size() >= (1u << 20))
      return std::u16string();
    buffer.resize(buffer.size() * 2);  // the link may have been cut; try a larger buffer
  }
}

bool PathExists(const std::u16string& path) {
  struct stat st;
  return StatPath(path, &st);
}

bool IsDirectory(const std::u16string& path) {
  struct stat st;
  return StatPath(path, &st) && S_ISDIR(st.st_mode);
}

bool CreateDirectoryRecursive(const std::u16string& path) {
  std::string native;
  if (path.empty() || !ToNative(path, &native))
    return false;
  // Walk the components from the root, making each one that is missing.
  size_t pos = 0;
  while (pos != std::string::npos) {
    pos = native.find('/', pos + 1);
    std::string prefix = native.substr(0, pos);
    // For "/a//b" the prefixes are "/a", "/a/" (skipped here) and "/a//b"; a trailing '/' is
    // skipped the same way.
    if (prefix.empty() || prefix.back() == '/')
      continue;  // doubled separator
    // EEXIST also comes back when a plain file has the name, which is why the result rests on the
    // IsDirectory check at the end.
    if (::mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST)
      return false;
  }
  return IsDirectory(path);
}

bool IsWritableDirectory(const std::u16string& path) {
  std::string native;
  if (!IsDirectory(path) || !ToNative(path, &native))
    return false;
  // Creating an entry needs search permission on the directory as well as write permission.
  return ::access(native.c_str(), W_OK | X_OK) == 0;
}

std::optional<std::string> ReadFileToString(const std::u16string& path) {
  std::string native;
  if (path.empty() || !ToNative(path, &native))
    return std::nullopt;
  return ReadFileToString(std::string_view(native));
}

std::optional<std::string> ReadFileToString(std::string_view native_path) {
  if (native_path.empty() || native_path.find('\0') != std::string_view::npos)
    return std::nullopt;
  const std::string native(native_path);
  // Non-blocking open so that a FIFO in place of a file cannot stall the caller.
  int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0)
    return std::nullopt;
  struct stat st;
  // Checked on the open descriptor rather than the path, so the file tested is the one that gets
  // read.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  std::string content;
  // The size is only a hint for the allocation; the loop reads to end of file, even when the
  // reported size is zero.
  if (st.st_size > 0)
    content.reserve(static_cast<size_t>(st.st_size));
  char buffer[16384];
  while (true) {
    ssize_t got = ::read(fd, buffer, sizeof(buffer));
    if (got < 0) {
      if (errno == EINTR)
        continue;
      ::close(fd);
      return std::nullopt;
    }
    if (got == 0)
      break;
    content.append(buffer, static_cast<size_t>(got));
  }
  ::close(fd);
  return content;
}

bool WriteFileAtomically(const std::u16string& path, std::string_view contents, unsigned mode) {
  std::string native;
  if (path.empty() || !ToNative(path, &native))
    return false;
  // The temporary name stays in the target's directory because rename cannot cross file systems.
  std::string temp = native + ".XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0)
    return false;
  bool ok = fchmod(fd, static_cast<mode_t>(mode)) == 0;
  for (size_t done = 0; ok && done < contents.size();) {
    const ssize_t n = write(fd, contents.data() + done, contents.size() - done);
    if (n < 0 && errno == EINTR)
      continue;
    // A short write is continued from done; a result of zero counts as failure, so the loop cannot
    // spin.
    ok = n > 0;
    if (ok)
      done += static_cast<size_t>(n);
  }
  // The data must reach the disk before the rename, or a crash could leave the new name on an
  // incomplete file.
  ok = ok && fsync(fd) == 0;
  // close comes first in the expression so that the descriptor is released even after an earlier
  // failure.
  ok = close(fd) == 0 && ok;
  ok = ok && rename(temp.c_str(), native.c_str()) == 0;
  if (!ok)
    unlink(temp.c_str());
  return ok;
}

std::optional<std::u16string> GetEnvironmentVariable(const std::u16string& name) {
  std::string native;
  if (name.empty() || name.find(u'=') != std::u16string::npos || !ToNative(name, &native))
    return std::nullopt;
  const char* value = ::getenv(native.c_str());
  if (value == nullptr)
    return std::nullopt;
  // A variable set to nothing gives an empty string, distinct from nullopt for an unset one.
  return UTF8ToUTF16(value);
}

bool SetEnvironmentVariable(const std::u16string& name, const std::u16string& value) {
  std::string native_name, native_value;
  if (name.empty() || name.find(u'=') != std::u16string::npos || !ToNative(name, &native_name) ||
      !ToNative(value, &native_value))
    return false;
  // The 1 replaces an existing value; an empty value sets the variable to empty rather than
  // removing it.
  return ::setenv(native_name.c_str(), native_value.c_str(), 1) == 0;
}

void PrintMessageLine(const std::u16string& caption, const std::u16string& text) {
  std::fprintf(stderr, "%s: %s\n", UTF16ToUTF8(caption).c_str(), UTF16ToUTF8(text).c_str());
  std::fflush(stderr);
}

}  // namespace base
