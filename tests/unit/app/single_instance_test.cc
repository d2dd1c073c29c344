/*
 * Plays both sides of the single-instance handshake in one process. The first SingleInstance takes
 * the lock in a profile folder and listens on a socket; a later one finds the lock held, asks over
 * that socket and waits for an answer. The first answers only while the main context runs, so the
 * tests have to turn that loop by hand, and put the waiting side on another thread where an answer
 * is expected. The remaining tests cover stale files, unknown messages, long paths and failures.
 */
#include "app/single_instance.h"

#include <gtest/gtest.h>
#include <glib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <future>
#include <string>

#include "base/string_util.h"

namespace {

using app::SingleInstance;

class SingleInstanceTest : public testing::Test {
 protected:
  // Only the parent folder exists after this; Acquire has to make state/ itself. The trailing
  // slash matters because file names are appended directly.
  void SetUp() override {
    char pattern[] = "/tmp/morvane_instance_XXXXXX";
    dir_ = std::string(mkdtemp(pattern)) + "/state/";
  }
  void TearDown() override {
    // 7 is the length of "/state/", so this leaves the folder that mkdtemp made.
    const std::string parent = dir_.substr(0, dir_.size() - 7);
    for (const std::string& path : {dir_ + "instance.lock", dir_ + "instance.sock"})
      unlink(path.c_str());
    rmdir(dir_.c_str());
    rmdir(parent.c_str());
  }
  // A later start, on a thread, while this thread runs the main context for the first.
  SingleInstance::Result LaterStart(const std::string& dir, std::string* error) {
    // Acquire blocks for up to 3000 ms for an answer that only this thread's loop can produce;
    // called here directly it would time out. The lambda holds references to dir and error, which
    // is fine because get() below waits for its end.
    auto later = std::async(std::launch::async, [&] {
      SingleInstance second;
      return second.Acquire(base::UTF8ToUTF16(dir), error, 3000);
    });
    // Neither the wait nor the iteration blocks, so the loop keeps serving the first instance and
    // still notices when the thread is done.
    while (later.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
      g_main_context_iteration(nullptr, FALSE);
    return later.get();
  }
  // The address of the instance socket in dir_.
  sockaddr_un SocketAddress() const {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string path = dir_ + "instance.sock";
    // Copying one byte less than the array holds leaves the zero from the initialiser as
    // terminator.
    std::strncpy(addr.sun_path, path.c_str(), sizeof(addr.sun_path) - 1);
    return addr;
  }
  // A first start in dir that counts how often later starts ask it.
  void StartFirst(SingleInstance* first, const std::string& dir, int* activations) {
    std::string error;
    // A failed ASSERT only leaves this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
    // stop as well.
    ASSERT_EQ(first->Acquire(base::UTF8ToUTF16(dir), &error), SingleInstance::Result::kFirst) << error;
    first->Listen([activations] { ++*activations; });
  }
  std::string dir_;
};

TEST_F(SingleInstanceTest, ALaterStartAsksTheFirstToComeForwardAndIsToldItWasDone) {
  SingleInstance first;
  int activations = 0;
  ASSERT_NO_FATAL_FAILURE(StartFirst(&first, dir_, &activations));
  std::string error;
  EXPECT_EQ(LaterStart(dir_, &error), SingleInstance::Result::kForwarded) << error;
  EXPECT_EQ(activations, 1);
  EXPECT_EQ(LaterStart(dir_, &error), SingleInstance::Result::kForwarded) << error;
  EXPECT_EQ(activations, 2);
}

TEST_F(SingleInstanceTest, TheLockGoesWithTheFirstAndItsSocketFileIsReplaced) {
  {
    // Leaving the scope destroys it and must release the lock, or the next start could not be
    // kFirst.
    SingleInstance first;
    ASSERT_EQ(first.Acquire(base::UTF8ToUTF16(dir_), nullptr), SingleInstance::Result::kFirst);
  }
  // A socket file left behind (a client that crashed) does not block the next start.
  const int stale = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr = SocketAddress();
  // bind creates the socket file and fails if the path exists, so this also shows that the first
  // instance left none.
  ASSERT_EQ(bind(stale, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
  // Closing does not remove the file, which leaves a path nobody listens on.
  close(stale);
  SingleInstance next;
  int activations = 0;
  ASSERT_NO_FATAL_FAILURE(StartFirst(&next, dir_, &activations));
  std::string error;
  EXPECT_EQ(LaterStart(dir_, &error), SingleInstance::Result::kForwarded) << error;
  EXPECT_EQ(activations, 1);
}

TEST_F(SingleInstanceTest, AnythingButTheOneMessageIsDroppedUnanswered) {
  SingleInstance first;
  int activations = 0;
  ASSERT_NO_FATAL_FAILURE(StartFirst(&first, dir_, &activations));
  for (const char* message : {"activate", "activat\n", "activate\nactivate\n", "ACTIVATE\n", "quit\n",
                              "a much longer message than the one line\n"}) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr = SocketAddress();
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    ASSERT_GT(send(fd, message, std::strlen(message), 0), 0);
    // Ends only the sending direction: the client sees the end of the input, while the answer or
    // close can still be received.
    shutdown(fd, SHUT_WR);
    // The client closes the connection without an answer (or after 2 s for a half message).
    char answer[8] = {};
    ssize_t got = -1;
    // Longer than the 2 s a half message may take, so a slow drop does not count as a failure.
    const gint64 end = g_get_monotonic_time() + 4 * G_USEC_PER_SEC;
    while (g_get_monotonic_time() < end) {
      g_main_context_iteration(nullptr, FALSE);
      got = recv(fd, answer, sizeof(answer), MSG_DONTWAIT);
      if (got >= 0)
        break;
      g_usleep(1000);
    }
    close(fd);
    // 0 means the connection was closed in order, a positive count would be an answer, and -1
    // means that the time ran out or receiving failed.
    EXPECT_EQ(got, 0) << message;
  }
  EXPECT_EQ(activations, 0);
}

TEST_F(SingleInstanceTest, AFolderTooDeepForASocketPathUsesAnAbstractName) {
  // A Unix socket path on Linux holds 108 bytes, so a folder of 120 or more cannot fit.
  std::string deep = dir_;
  while (deep.size() < 120)
    deep += "deeper-folder/";
  // A leading zero byte marks an abstract name on Linux. The name must be the same for each start
  // with one folder, or a later start would not find the first, and must differ between folders.
  EXPECT_EQ(SingleInstance::SocketAddressFor(deep).front(), '\0');
  EXPECT_EQ(SingleInstance::SocketAddressFor(deep), SingleInstance::SocketAddressFor(deep));
  EXPECT_NE(SingleInstance::SocketAddressFor(deep), SingleInstance::SocketAddressFor(deep + "x/"));
  EXPECT_EQ(SingleInstance::SocketAddressFor(dir_), dir_ + "instance.sock");

  SingleInstance first;
  int activations = 0;
  ASSERT_NO_FATAL_FAILURE(StartFirst(&first, deep, &activations));
  std::string error;
  EXPECT_EQ(LaterStart(deep, &error), SingleInstance::Result::kForwarded) << error;
  EXPECT_EQ(activations, 1);
  // The deep folders go before the test's folder.
  unlink((deep + "instance.lock").c_str());
  // Goes up one folder per round: the search starts before the trailing slash, and the + 1 keeps
  // the slash it finds, so a/b/ becomes a/. It stops at dir_, which TearDown removes.
  for (std::string d = deep; d.size() > dir_.size(); d = d.substr(0, d.rfind('/', d.size() - 2) + 1))
    rmdir(d.c_str());
}

TEST_F(SingleInstanceTest, AHeldProfileWhoseClientDoesNotAnswerIsBusy) {
  SingleInstance first;  // holds the lock, never listens
  ASSERT_EQ(first.Acquire(base::UTF8ToUTF16(dir_), nullptr), SingleInstance::Result::kFirst);
  SingleInstance second;
  std::string error;
  // No second thread is needed, as no answer is expected and the wait ends after 300 ms. The lock
  // has to hold between two objects of the same process for this to work.
  EXPECT_EQ(second.Acquire(base::UTF8ToUTF16(dir_), &error, 300), SingleInstance::Result::kBusy);
  EXPECT_NE(error.find("did not answer"), std::string::npos) << error;
}

TEST_F(SingleInstanceTest, AFolderThatCannotBeMadeFailsWithAReason) {
  SingleInstance instance;
  std::string error;
  // Folders cannot be created under /proc even by root, so this fails whoever runs the test.
  EXPECT_EQ(instance.Acquire(u"/proc/no-such-folder/state/", &error), SingleInstance::Result::kFailed);
  EXPECT_NE(error.find("cannot make"), std::string::npos) << error;
}

}  // namespace
