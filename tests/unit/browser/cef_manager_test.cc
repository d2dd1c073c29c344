/*
 * Checks that the shared manager fills the engine settings, starts the engine, and ends the UI
 * loop once no browser is open. Each test runs on the loop and fake runtime of the base fixture,
 * where the runtime's fields decide whether the process counts as a sub-process and whether
 * initialisation succeeds. The manager is one instance for the whole test program, so its folders,
 * off-screen choice and browser count carry over from test to test unless a test sets them.
 */
#include "browser/runtime/cef_manager.h"

#include <gtest/gtest.h>

#include "base/file_util.h"
#include "base/message_loop.h"
#include "base/string_util.h"
#include "fake_engine.h"

namespace {

using browser_test::EngineTest;
using comp::CefManager;

class CefManagerTest : public EngineTest {
 protected:
  // The clock in the name keeps a folder left by an earlier run from satisfying the existence
  // checks. Nothing is created here, and the closing slash lets a test append a file name
  // directly.
  std::u16string FreshDir(const char* name) {
    std::u16string dir = base::UTF8ToUTF16(::testing::TempDir()) + u"cef_manager_" +
                         base::UTF8ToUTF16(name) + u"_" +
                         base::UTF8ToUTF16(std::to_string(base::MessageLoop::NowMs())) + u"/cef_temp/";
    return dir;
  }
};

TEST_F(CefManagerTest, BrowserProcessFillsTheFiveSettingsAndMakesTheCacheFolder) {
  for (bool offscreen : {false, true}) {
    const std::u16string dir = FreshDir(offscreen ? "osr" : "windowed");
    engine::Settings settings;
    EXPECT_TRUE(CefManager::Instance()->StartEngine(dir, settings, offscreen));
    EXPECT_TRUE(base::IsDirectory(dir));
    EXPECT_EQ(settings.no_sandbox, 0);
    EXPECT_EQ(settings.cache_path, dir + u"CefLocalStorage");
    EXPECT_EQ(settings.log_file, dir + u"cef.log");
    EXPECT_EQ(settings.multi_threaded_message_loop, 1);
    EXPECT_EQ(settings.windowless_rendering_enabled, offscreen ? 1 : 0);
    EXPECT_EQ(CefManager::Instance()->IsOffscreenRendering(), offscreen);
  }
}

TEST_F(CefManagerTest, FoldersOutsideTheCacheDirectoryReplaceItsCacheAndLog) {
  auto* manager = CefManager::Instance();
  manager->SetEngineFolders(CefManager::EngineFolders{u"/c/morvane", u"/d/morvane", u"/d/morvane/cef.log"});
  engine::Settings settings;
  manager->FillSettings(FreshDir("folders"), settings);
  // Cleared at once because the manager outlives the test; the second half also relies on it to
  // get the default paths back.
  manager->SetEngineFolders(std::nullopt);
  EXPECT_EQ(settings.cache_path, u"/c/morvane");
  EXPECT_EQ(settings.data_path, u"/d/morvane");
  EXPECT_EQ(settings.log_file, u"/d/morvane/cef.log");

  const std::u16string dir = FreshDir("back");
  engine::Settings plain;
  manager->FillSettings(dir, plain);
  EXPECT_EQ(plain.cache_path, dir + u"CefLocalStorage");
  EXPECT_TRUE(plain.data_path.empty()) << "the cache folder holds the page data too";
}

TEST_F(CefManagerTest, SubProcessStartFillsNothingAndMakesNoFolder) {
  // With a process type set, the fake's ExecuteProcess returns 0 instead of -1, so the start has
  // to end before folders, settings or Initialize are touched.
  runtime.process_type = u"renderer";
  const std::u16string dir = FreshDir("sub");
  engine::Settings settings;
  EXPECT_FALSE(CefManager::Instance()->StartEngine(dir, settings, false));
  EXPECT_FALSE(base::PathExists(dir));
  EXPECT_TRUE(settings.cache_path.empty());
  EXPECT_EQ(runtime.initialize_calls, 0);
  EXPECT_TRUE(runtime.command_line.GetSwitches().empty()) << "a sub-process gets none of our switches";
}

TEST_F(CefManagerTest, FailedInitialisationIsReported) {
  runtime.initialize_result = false;
  engine::Settings settings;
  EXPECT_FALSE(CefManager::Instance()->StartEngine(FreshDir("fail"), settings, false));
}

TEST_F(CefManagerTest, QuitComesOnTheThirdRecheckAfterTheLastBrowserCloses) {
  auto* manager = CefManager::Instance();
  manager->open_browser_count = 1;
  const int64_t start = base::MessageLoop::NowMs();
  int64_t closed_at = 0;
  int64_t quit_seen_at = 0;
  base::ThreadManager::PostDelayedTask(
      base::kThreadUI,
      [&] {
        manager->open_browser_count = 0;
        closed_at = base::MessageLoop::NowMs();
      },
      1200);
  // Posted rather than called, so the waiting starts inside the running loop. With the browser
  // closing at 1200 ms, the checks at 500 and 1000 ms still count one browser.
  base::ThreadManager::PostTask(base::kThreadUI, [&] { manager->QuitWhenBrowsersClosed(5); });
  // The quit message arrives while the loop runs; the time is read on its clock.
  const int exit_code = loop.Run();
  quit_seen_at = base::MessageLoop::NowMs();
  EXPECT_EQ(exit_code, 5);
  ASSERT_GT(closed_at, 0);
  EXPECT_GE(quit_seen_at, closed_at);
  // Re-checks at 500, 1000 and 1500 ms: the third one sees no browser. Only
  // the lower bound is checked; a loaded machine may run every timer late.
  EXPECT_GE(quit_seen_at - start, 1500);
}

TEST_F(CefManagerTest, QuitWithNoBrowserComesFromAPostedTask) {
  CefManager::Instance()->open_browser_count = 0;
  bool later_task_ran = false;
  base::ThreadManager::PostTask(base::kThreadUI, [&] {
    CefManager::Instance()->QuitWhenBrowsersClosed(0);
    EXPECT_TRUE(loop.IsRunning()) << "never quits synchronously";
    // Queued behind the quit task, so it would run only if the loop went on past the quit.
    base::ThreadManager::PostTask(base::kThreadUI, [&] { later_task_ran = true; });
  });
  EXPECT_EQ(loop.Run(), 0);
  EXPECT_FALSE(later_task_ran) << "the quit task was queued first";
}

}  // namespace
