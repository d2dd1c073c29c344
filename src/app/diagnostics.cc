/*
 * Builds the archive in memory before touching the output folder: WriteDiagnosticsArchive reads
 * the identifier values from the settings, takes them out of the log, picks the recent web-process
 * ends from that log, and passes the collected texts through MakeTar and Gzip. The order matters,
 * since terminations.txt is drawn from the log and would otherwise carry values that cef.log no
 * longer has. The output file is created once compression has succeeded, and is deleted again if
 * writing it fails.
 */
#include "app/diagnostics.h"

#include <gio/gio.h>

#include <cstdio>
#include <cstring>
#include <ctime>

#include "base/file_util.h"
#include "base/profile.h"
#include "base/string_util.h"
#include "engine/runtime.h"

namespace app {
namespace {

constexpr size_t kMaxLogBytes = 16u << 20;
constexpr size_t kTerminationLines = 20;
constexpr char kRemoved[] = "(removed)";

std::string Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
    text.remove_suffix(1);
  return std::string(text);
}

// Changes ASCII letters only, whatever the locale, and keeps the byte length, so the result can be
// compared with a name of the same size.
std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

void ReplaceAll(std::string* text, const std::string& from, const std::string& to) {
  if (from.empty())
    return;
  // The search goes on after the inserted text, so a replacement that contains the searched text
  // is not replaced again. An empty search text would match everywhere without end, hence the
  // early return.
  for (size_t at = text->find(from); at != std::string::npos; at = text->find(from, at + to.size()))
    text->replace(at, from.size(), to);
}

// Writes value as width-1 octal digits and a NUL (values too large keep their low digits).
void Octal(char* field, size_t width, uint64_t value) {
  // Digits are filled from the right: width 8 and value 0600 give "0000600" and the NUL.
  field[width - 1] = '\0';
  for (size_t i = width - 1; i-- > 0; value >>= 3)
    field[i] = static_cast<char>('0' + (value & 7));
}

std::string ReadOrEmpty(const std::u16string& path) {
  return path.empty() ? std::string() : base::ReadFileToString(path).value_or(std::string());
}

}  // namespace

const char* ClientVersion() { return MORVANE_VERSION; }

// Works line by line and keeps the line endings, so the other settings stay as they were. "UID =
// 42" becomes "; uid removed"; a line without '=' has an empty key and is copied.
std::string RemoveIdentifiers(const std::string& config_text) {
  std::string out;
  size_t start = 0;
  while (start < config_text.size()) {
    size_t end = config_text.find('\n', start);
    const bool last = end == std::string::npos;
    if (last)
      end = config_text.size();
    const std::string line = config_text.substr(start, end - start);
    const size_t equals = line.find('=');
    const std::string key = equals == std::string::npos ? std::string() : Lower(Trimmed(line.substr(0, equals)));
    if (key == "uid" || key == "filename")
      out += "; " + key + " removed" + (!line.empty() && line.back() == '\r' ? "\r" : "");
    else
      out += line;
    if (!last)
      out += '\n';
    // On a last line without a newline this steps past the size, which ends the loop.
    start = end + 1;
  }
  return out;
}

std::string RemoveIdentifiersFromLog(std::string log, const std::vector<std::string>& values) {
  for (const std::string& value : values) {
    // A very short value such as "7" would match unrelated numbers all over the log.
    if (value.size() >= 3)
      ReplaceAll(&log, value, kRemoved);
  }
  // The login URL carries the identifiers as uid= and suid=. One pass, no
  // regular expression: the log may hold megabytes and the menu waits for it.
  static const std::string kParameters[] = {"uid=", "suid=", "filename="};
  std::string out;
  out.reserve(log.size());
  size_t i = 0;
  while (i < log.size()) {
    const char c = log[i++];
    out += c;
    // A name is looked for only after a separator, so the "uid=" inside "suid=" is not taken for a
    // parameter of its own. The ';' also covers URLs written with "&amp;".
    if (c != '?' && c != '&' && c != ';')
      continue;
    for (const std::string& name : kParameters) {
      if (log.size() - i < name.size() || Lower(log.substr(i, name.size())) != name)
        continue;
      out.append(log, i, name.size());
      i += name.size();
      // Skips the value up to a delimiter, which stays for the outer loop: "?uid=42&x=1" becomes
      // "?uid=(removed)&x=1". strchr also finds its string's closing NUL, so a NUL byte in the log
      // ends the value too.
      while (i < log.size() && std::strchr("&#\"'<> \t\r\n", log[i]) == nullptr)
        ++i;
      out += kRemoved;
      break;
    }
  }
  return out;
}

std::vector<std::string> RecentTerminations(const std::string& log, size_t limit) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < log.size()) {
    size_t end = log.find('\n', start);
    if (end == std::string::npos)
      end = log.size();
    std::string line = log.substr(start, end - start);
    if (line.find(engine::kWebProcessEndedMarker) != std::string::npos)
      lines.push_back(std::move(line));
    start = end + 1;
  }
  // The oldest lines go and the order stays: with 25 lines and a limit of 20, the first 5 are
  // dropped.
  if (lines.size() > limit)
    lines.erase(lines.begin(), lines.end() - static_cast<std::ptrdiff_t>(limit));
  return lines;
}

std::string MakeTar(const std::vector<ArchiveFile>& files, int64_t mtime) {
  std::string tar;
  for (const ArchiveFile& file : files) {
    char header[512] = {};
    std::snprintf(header, 100, "%s", file.name.c_str());
    Octal(header + 100, 8, 0600);
    Octal(header + 108, 8, 0);
    Octal(header + 116, 8, 0);
    Octal(header + 124, 12, file.data.size());
    // A negative time would turn into a huge unsigned number, so it is stored as 0.
    Octal(header + 136, 12, static_cast<uint64_t>(mtime < 0 ? 0 : mtime));
    header[156] = '0';  // a regular file
    // Six bytes, because the NUL after "ustar" belongs to the field.
    std::memcpy(header + 257, "ustar", 6);
    std::memcpy(header + 263, "00", 2);
    // The checksum is taken with its own field as spaces.
    std::memset(header + 148, ' ', 8);
    // Every other header field must be set by now. The bytes are summed as unsigned, so the total
    // is at most 512 * 255 = 130560, which fits the six octal digits written below; a NUL and a
    // space fill the rest of the field.
    unsigned sum = 0;
    for (unsigned char c : header)
      sum += c;
    Octal(header + 148, 7, sum);
    header[155] = ' ';
    tar.append(header, sizeof(header));
    tar += file.data;
    // Pads the data to whole 512-byte blocks: 700 bytes get 324 more. The outer remainder makes
    // the padding 0 when the size is already a multiple, or when the file is empty.
    tar.append((512 - file.data.size() % 512) % 512, '\0');
  }
  tar.append(1024, '\0');  // two empty blocks end the archive
  return tar;
}

bool Gzip(const std::string& data, std::string* out) {
  GZlibCompressor* compressor = g_zlib_compressor_new(G_ZLIB_COMPRESSOR_FORMAT_GZIP, -1);
  out->clear();
  char buffer[64 * 1024];
  size_t offset = 0;
  bool ok = true;
  // Each round continues where the last one stopped reading and appends up to 64 KiB of output.
  // The end-of-input flag is right from the first call because all the data is already in memory.
  // After an error, out may hold a partial result, so the return value has to be checked.
  while (true) {
    gsize read = 0, written = 0;
    GError* error = nullptr;
    const GConverterResult result =
        g_converter_convert(G_CONVERTER(compressor), data.data() + offset, data.size() - offset, buffer,
                            sizeof(buffer), G_CONVERTER_INPUT_AT_END, &read, &written, &error);
    if (result == G_CONVERTER_ERROR) {
      g_error_free(error);
      ok = false;
      break;
    }
    offset += read;
    out->append(buffer, written);
    if (result == G_CONVERTER_FINISHED)
      break;
  }
  g_object_unref(compressor);
  return ok;
}

std::u16string WriteDiagnosticsArchive(const DiagnosticsInput& input, const std::u16string& dir, std::string* error) {
  std::string ignored;
  if (!error)
    error = &ignored;
  const std::time_t now = std::time(nullptr);
  char stamp[32] = {};
  std::strftime(stamp, sizeof(stamp), "%Y%m%d-%H%M%S", std::localtime(&now));
  std::string base_name = std::string("morvane-diagnostics-") + stamp;
  if (!input.profile.empty())
    base_name += "-" + base::UTF16ToUTF8(input.profile);
  const std::string folder = base_name + "/";

  // The identifiers, to take out of the log as well.
  std::vector<std::string> identifiers;
  // Both settings files are read, because the log may hold the values of either.
  for (const std::u16string& config : {input.shipped_config, input.user_config}) {
    if (config.empty() || !base::PathExists(config))
      continue;
    for (const char16_t* key : {u"uid", u"filename"})
      identifiers.push_back(base::UTF16ToUTF8(base::GetPrivateProfileString(u"mrvn", key, u"", config, 4096)));
  }

  std::string log = ReadOrEmpty(input.log_file);
  std::string log_note;
  if (log.size() > kMaxLogBytes) {
    log.erase(0, log.size() - kMaxLogBytes);
    // The cut can fall inside a line, so the rest of that line goes too. If there is no newline,
    // npos + 1 is 0 and nothing more is erased.
    log.erase(0, log.find('\n') + 1);
    log_note = "(the log's last 16 MiB)\n";
  }
  log = RemoveIdentifiersFromLog(std::move(log), identifiers);

  std::vector<ArchiveFile> files;
  files.push_back({folder + "versions.txt", std::string("client: Morvane ") + ClientVersion() + "\n" +
                                                "engine: " + input.engine + "\n" +
                                                "SWF runtime: " + input.swf_runtime + "\n" +
                                                "profile: " + (input.profile.empty() ? std::string("(default)")
                                                                                      : base::UTF16ToUTF8(input.profile)) +
                                                "\n"});
  files.push_back({folder + "renderer.txt", input.renderer + "\n"});
  std::string terminations;
  for (const std::string& line : RecentTerminations(log, kTerminationLines))
    terminations += line + "\n";
  files.push_back({folder + "terminations.txt",
                   terminations.empty() ? std::string("no web process has ended in cef.log\n") : terminations});
  files.push_back({folder + "cef.log", log_note + (log.empty() ? std::string("(no log yet)\n") : log)});
  const std::string shipped = ReadOrEmpty(input.shipped_config);
  files.push_back({folder + "config.ini", shipped.empty() ? std::string("; no config.ini beside the executable\n")
                                                          : RemoveIdentifiers(shipped)});
  if (const std::string user = ReadOrEmpty(input.user_config); !user.empty())
    files.push_back({folder + "user-config.ini", RemoveIdentifiers(user)});

  std::string archive;
  if (!Gzip(MakeTar(files, now), &archive)) {
    *error = "the archive could not be compressed";
    return {};
  }
  // A new file only (never through a link), readable by the player alone.
  const std::string dir8 = base::UTF16ToUTF8(dir);
  // The first try uses the plain name, later ones add "-2" up to "-99". Only a name that is taken
  // leads to another try; other failures end the search at once.
  for (int attempt = 1; attempt < 100; ++attempt) {
    const std::string path =
        dir8 + base_name + (attempt == 1 ? std::string() : "-" + std::to_string(attempt)) + ".tar.gz";
    GFile* file = g_file_new_for_path(path.c_str());
    GError* create_error = nullptr;
    GFileOutputStream* stream = g_file_create(file, G_FILE_CREATE_PRIVATE, nullptr, &create_error);
    if (!stream) {
      // Has to be read before the error is cleared below.
      const bool exists = g_error_matches(create_error, G_IO_ERROR, G_IO_ERROR_EXISTS);
      *error = create_error ? create_error->message : "cannot create the file";
      g_clear_error(&create_error);
      g_object_unref(file);
      if (exists)
        continue;
      return {};
    }
    gsize written = 0;
    // Closing counts as part of the write, since it can still report a failure.
    const bool ok = g_output_stream_write_all(G_OUTPUT_STREAM(stream), archive.data(), archive.size(), &written,
                                              nullptr, &create_error) &&
                    g_output_stream_close(G_OUTPUT_STREAM(stream), nullptr, &create_error);
    if (!ok) {
      *error = create_error ? create_error->message : "cannot write the file";
      g_clear_error(&create_error);
      g_file_delete(file, nullptr, nullptr);
    }
    g_object_unref(stream);
    g_object_unref(file);
    if (!ok)
      return {};
    // An earlier try may have left its "exists" message here.
    error->clear();
    return base::UTF8ToUTF16(path);
  }
  *error = "too many archives of the same second";
  return {};
}

}  // namespace app
