#include "engine/webkit/engine_log.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <cstdio>
#include <ctime>
#include <mutex>
#include <utility>

namespace engine::webkit {

namespace {

std::mutex& LogMutex() {
  static std::mutex mutex;
  return mutex;
}

std::FILE*& LogFile() {
  static std::FILE* file = nullptr;
  return file;
}

// GLib's messages of every domain: warnings and worse always, information
// and debug lines only where G_MESSAGES_DEBUG asks for them.
GLogWriterOutput WriteGLibMessage(GLogLevelFlags level, const GLogField* fields, gsize n_fields, gpointer) {
  const char* domain = nullptr;
  const char* message = nullptr;
  for (gsize i = 0; i < n_fields; ++i) {
    if (g_strcmp0(fields[i].key, "GLIB_DOMAIN") == 0 && fields[i].length < 0)
      domain = static_cast<const char*>(fields[i].value);
    else if (g_strcmp0(fields[i].key, "MESSAGE") == 0 && fields[i].length < 0)
      message = static_cast<const char*>(fields[i].value);
  }
  const char* name = (level & G_LOG_LEVEL_ERROR)      ? "ERROR"
                     : (level & G_LOG_LEVEL_CRITICAL) ? "CRITICAL"
                     : (level & G_LOG_LEVEL_WARNING)  ? "WARNING"
                     : (level & G_LOG_LEVEL_MESSAGE)  ? "MESSAGE"
                     : (level & G_LOG_LEVEL_INFO)     ? "INFO"
                                                      : "DEBUG";
  const bool verbose = level & (G_LOG_LEVEL_INFO | G_LOG_LEVEL_DEBUG);
  if (!verbose || !g_log_writer_default_would_drop(level, domain)) WriteEngineLog(name, domain, message);
  if (level & (G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL)) return g_log_writer_default(level, fields, n_fields, nullptr);
  return G_LOG_WRITER_HANDLED;
}

}  // namespace

bool OpenEngineLog(const std::string& path) {
  gchar* dir = g_path_get_dirname(path.c_str());
  g_mkdir_with_parents(dir, 0700);
  g_free(dir);
  std::FILE* file = std::fopen(path.c_str(), "a");
  {
    std::lock_guard<std::mutex> lock(LogMutex());
    if (LogFile()) std::fclose(LogFile());
    LogFile() = file;
  }
  static std::once_flag writer_once;
  std::call_once(writer_once, [] { g_log_set_writer_func(WriteGLibMessage, nullptr, nullptr); });
  return file != nullptr;
}

void CloseEngineLog() {
  WriteEngineLog("INFO", "engine", "shut down");
  std::lock_guard<std::mutex> lock(LogMutex());
  if (std::FILE* file = std::exchange(LogFile(), nullptr)) std::fclose(file);
}

void WriteEngineLog(const char* level, const char* domain, const char* message) {
  std::lock_guard<std::mutex> lock(LogMutex());
  std::FILE* file = LogFile();
  if (!file) return;
  std::time_t now = std::time(nullptr);
  char stamp[32] = {};
  std::strftime(stamp, sizeof(stamp), "%m%d/%H%M%S", std::localtime(&now));
  std::fprintf(file, "[%s:%s:%s] %s\n", stamp, level, domain ? domain : "", message ? message : "");
  std::fflush(file);
}

}  // namespace engine::webkit
