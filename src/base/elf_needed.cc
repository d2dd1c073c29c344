#include "base/elf_needed.h"

#include <elf.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace base {

namespace {

// Reads exactly `size` bytes at `offset`, or nothing.
bool ReadAt(int fd, uint64_t offset, void* out, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t got = pread(fd, static_cast<char*>(out) + done, size - done, static_cast<off_t>(offset + done));
    if (got <= 0)
      return false;
    done += static_cast<size_t>(got);
  }
  return true;
}

class Fd {
 public:
  explicit Fd(const std::string& path) : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~Fd() {
    if (fd_ >= 0)
      close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

constexpr size_t kMaxProgramHeaders = 256;
constexpr size_t kMaxDynamicEntries = 4096;
constexpr size_t kMaxNameLength = 4096;

}  // namespace

std::vector<std::string> ElfNeededLibraries(const std::string& path) {
  Fd fd(path);
  if (fd.get() < 0)
    return {};
  Elf64_Ehdr header;
  if (!ReadAt(fd.get(), 0, &header, sizeof header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
      header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != ELFDATA2LSB ||
      header.e_phentsize != sizeof(Elf64_Phdr) || header.e_phnum == 0 || header.e_phnum > kMaxProgramHeaders)
    return {};
  std::vector<Elf64_Phdr> segments(header.e_phnum);
  if (!ReadAt(fd.get(), header.e_phoff, segments.data(), segments.size() * sizeof(Elf64_Phdr)))
    return {};

  // The dynamic section holds the needed names as offsets into the string
  // table, which it gives as a load address: the loadable segments map that
  // back to the file.
  const Elf64_Phdr* dynamic = nullptr;
  for (const Elf64_Phdr& segment : segments) {
    if (segment.p_type == PT_DYNAMIC)
      dynamic = &segment;
  }
  if (!dynamic || dynamic->p_filesz < sizeof(Elf64_Dyn))
    return {};
  const size_t count = std::min<size_t>(dynamic->p_filesz / sizeof(Elf64_Dyn), kMaxDynamicEntries);
  std::vector<Elf64_Dyn> entries(count);
  if (!ReadAt(fd.get(), dynamic->p_offset, entries.data(), count * sizeof(Elf64_Dyn)))
    return {};
  uint64_t strings_address = 0;
  uint64_t strings_size = 0;
  bool has_strings = false;
  std::vector<uint64_t> needed;
  for (const Elf64_Dyn& entry : entries) {
    if (entry.d_tag == DT_NULL)
      break;
    if (entry.d_tag == DT_NEEDED)
      needed.push_back(entry.d_un.d_val);
    else if (entry.d_tag == DT_STRTAB)
      strings_address = entry.d_un.d_ptr, has_strings = true;
    else if (entry.d_tag == DT_STRSZ)
      strings_size = entry.d_un.d_val;
  }
  if (!has_strings)
    return {};
  uint64_t strings_offset = 0;
  bool mapped = false;
  for (const Elf64_Phdr& segment : segments) {
    if (segment.p_type == PT_LOAD && strings_address >= segment.p_vaddr &&
        strings_address - segment.p_vaddr < segment.p_filesz) {
      strings_offset = segment.p_offset + (strings_address - segment.p_vaddr);
      mapped = true;
      break;
    }
  }
  if (!mapped)
    return {};

  std::vector<std::string> names;
  for (uint64_t name_offset : needed) {
    if (strings_size && name_offset >= strings_size)
      continue;
    std::string name;
    bool terminated = false;
    char chunk[64];
    for (uint64_t at = strings_offset + name_offset; !terminated && name.size() < kMaxNameLength;
         at += sizeof chunk) {
      // The table may end sooner than a whole chunk.
      const ssize_t got = pread(fd.get(), chunk, sizeof chunk, static_cast<off_t>(at));
      if (got <= 0)
        break;
      const void* end = std::memchr(chunk, '\0', static_cast<size_t>(got));
      terminated = end != nullptr;
      name.append(chunk, static_cast<size_t>(terminated ? static_cast<const char*>(end) - chunk : got));
    }
    // A name the file ends inside is no name.
    if (terminated && !name.empty() && name.size() < kMaxNameLength)
      names.push_back(std::move(name));
  }
  return names;
}

}  // namespace base
