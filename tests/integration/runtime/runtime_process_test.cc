// Process starts of the runtime host in a directory of its own: the runtime
// folder missing or replaced by a file, an engine sub-process start, and a
// browser-process run that leaves the engine's cache and log behind.
#include <glib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <glib/gstdio.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct HostRun {
  int exit_code = -1;
  std::string err;
};

class RuntimeProcessTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    gchar* dir = g_dir_make_tmp("morvane-runtime-XXXXXX", nullptr);
    ASSERT_NE(dir, nullptr);
    dir_ = dir;
    g_free(dir);
    // A copy, not a link: the host finds its folder from its own file.
    gchar* contents = nullptr;
    gsize length = 0;
    ASSERT_TRUE(g_file_get_contents(GetParam(), &contents, &length, nullptr));
    host_ = dir_ + "/morvane";
    ASSERT_TRUE(g_file_set_contents(host_.c_str(), contents, static_cast<gssize>(length), nullptr));
    g_free(contents);
    g_chmod(host_.c_str(), 0755);
  }
  void TearDown() override {
    std::string command = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(system(command.c_str()), 0);
  }

  void LinkRuntimeFolder() {
    ASSERT_EQ(symlink(MORVANE_DIST_DIR "/cef", (dir_ + "/cef").c_str()), 0);
  }

  // Runs the host with a time-out that fails the test instead of hanging.
  HostRun Start(std::vector<std::string> args = {}) {
    std::vector<std::string> argv = {"timeout", "60", host_};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> raw;
    for (auto& a : argv)
      raw.push_back(a.data());
    raw.push_back(nullptr);
    gchar** env = g_get_environ();
    env = g_environ_setenv(env, "MORVANE_NONINTERACTIVE", "1", TRUE);
    gchar* out = nullptr;
    gchar* err = nullptr;
    gint status = 0;
    HostRun run;
    GError* error = nullptr;
    const bool spawned = g_spawn_sync(dir_.c_str(), raw.data(), env, G_SPAWN_SEARCH_PATH, nullptr, nullptr, &out,
                                      &err, &status, &error);
    g_strfreev(env);
    EXPECT_TRUE(spawned) << (error ? error->message : "");
    if (error)
      g_error_free(error);
    if (spawned && WIFEXITED(status))
      run.exit_code = WEXITSTATUS(status);
    run.err = err ? err : "";
    g_free(out);
    g_free(err);
    EXPECT_NE(run.exit_code, 124) << "the host did not end in time";
    return run;
  }

  bool IsDir(const std::string& path) { return g_file_test(path.c_str(), G_FILE_TEST_IS_DIR); }
  bool Exists(const std::string& path) { return g_file_test(path.c_str(), G_FILE_TEST_EXISTS); }

  std::string dir_;
  std::string host_;
};

TEST_P(RuntimeProcessTest, MissingRuntimeFolderTellsTheUserAndExitsWithZero) {
  struct Case {
    const char* name;
    bool file_in_place;
  };
  for (const Case& c : {Case{"missing", false}, Case{"a file named cef", true}}) {
    SCOPED_TRACE(c.name);
    if (c.file_in_place) {
      ASSERT_TRUE(g_file_set_contents((dir_ + "/cef").c_str(), "not a folder", -1, nullptr));
    }
    HostRun run = Start();
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_NE(run.err.find("提示: 请解压Cef.rar压缩包"), std::string::npos) << run.err;
    EXPECT_FALSE(Exists(dir_ + "/cef_temp"));
  }
}

TEST_P(RuntimeProcessTest, EngineSubProcessStartExitsWithZeroAndMakesNothing) {
  LinkRuntimeFolder();
  HostRun run = Start({"--type=renderer"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_FALSE(Exists(dir_ + "/cef_temp"));
}

// The normal run needs an executable that ends by itself: the host, whose UI
// loop quits after a short turn.
using RuntimeHostProcessTest = RuntimeProcessTest;

TEST_P(RuntimeHostProcessTest, BrowserProcessRunLeavesCacheAndLogInCefTemp) {
  LinkRuntimeFolder();
  HostRun run = Start();
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_TRUE(IsDir(dir_ + "/cef_temp/CefLocalStorage"));
  EXPECT_TRUE(g_file_test((dir_ + "/cef_temp/cef.log").c_str(), G_FILE_TEST_IS_REGULAR));
}

// The start-up rules hold for the small host and for the client itself.
std::string ExecutableName(const ::testing::TestParamInfo<const char*>& info) {
  return std::string(info.param) == MORVANE_CLIENT ? "client" : "host";
}
INSTANTIATE_TEST_SUITE_P(Executables, RuntimeProcessTest, ::testing::Values(RUNTIME_TEST_HOST, MORVANE_CLIENT),
                         ExecutableName);
INSTANTIATE_TEST_SUITE_P(Host, RuntimeHostProcessTest, ::testing::Values(RUNTIME_TEST_HOST), ExecutableName);

}  // namespace
