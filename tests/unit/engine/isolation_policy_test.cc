// Which responses isolate their document, and which web processes are
// launched with shared memory.
#include "engine/webkit/isolation_policy.h"

#include <gtest/gtest.h>

#include <string>

namespace engine::webkit {
namespace {

TEST(IsolatingHeaders, BothPoliciesAsBrowsersReadThem) {
  struct Case {
    const char* opener;
    const char* embedder;
    bool isolating;
  };
  const Case cases[] = {
      {"same-origin", "require-corp", true},
      {" same-origin ", "\trequire-corp", true},
      {"same-origin; report-to=\"coop\"", "require-corp;report-to=\"coep\"", true},
      {nullptr, "require-corp", false},
      {"same-origin", nullptr, false},
      {nullptr, nullptr, false},
      {"same-origin-allow-popups", "require-corp", false},
      {"unsafe-none", "require-corp", false},
      {"same-origin", "unsafe-none", false},
      {"same-origin", "credentialless", false},  // not isolating in this engine
      {"Same-Origin", "require-corp", false},    // tokens are case-sensitive
      {"same-origin", "REQUIRE-CORP", false},
      {"same-origin, same-origin", "require-corp", false},  // a repeated header
      {"same-origin", "require-corp, require-corp", false},
      {"", "", false},
      {";", "require-corp", false},
      {"\"same-origin\"", "require-corp", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.opener ? c.opener : "(none)") + " / " + (c.embedder ? c.embedder : "(none)"));
    EXPECT_EQ(IsolatingHeaders(c.opener, c.embedder), c.isolating);
  }
}

// Each test uses pages of its own: the choice is kept per page for the process.
class IsolationPolicy : public ::testing::Test {
 protected:
  static uint64_t NewPage() {
    static uint64_t next = 1000;
    return ++next;
  }
  // A navigation of page starts and WebKit launches its process.
  static bool Launch(uint64_t page) {
    NavigationStarts(page);
    return IsolatedLaunch();
  }
};

TEST_F(IsolationPolicy, AnIsolatingResponseInAPlainProcessIsLoadedAgainOnceWithSharedMemory) {
  const uint64_t page = NewPage();
  EXPECT_FALSE(Launch(page));
  EXPECT_EQ(OnMainFrameResponse(page, "http://a/play", true, true), ResponseStep::kRelaunch);
  EXPECT_TRUE(Launch(page));
  EXPECT_EQ(OnMainFrameResponse(page, "http://a/play", true, true), ResponseStep::kUse);
  PageCommitted(page);
  // A reload with the headers stays; one without them goes back to a plain process.
  EXPECT_EQ(OnMainFrameResponse(page, "http://a/play", true, true), ResponseStep::kUse);
  EXPECT_EQ(OnMainFrameResponse(page, "http://a/play", false, true), ResponseStep::kRelaunch);
  EXPECT_FALSE(Launch(page));
  EXPECT_EQ(OnMainFrameResponse(page, "http://a/play", false, true), ResponseStep::kUse);
}

TEST_F(IsolationPolicy, NoLoopWhenTheNewProcessIsNotTheOneAsked) {
  const uint64_t page = NewPage(), other = NewPage();
  EXPECT_EQ(OnMainFrameResponse(page, "http://a/play", true, true), ResponseStep::kRelaunch);
  // Another page's navigation took the launch: the document is used as it is.
  EXPECT_FALSE(Launch(other));
  EXPECT_EQ(OnMainFrameResponse(page, "http://a/play", true, true), ResponseStep::kUse);
  PageCommitted(page);
  // Its next navigation may try again.
  EXPECT_EQ(OnMainFrameResponse(page, "http://a/next", true, true), ResponseStep::kRelaunch);
}

TEST_F(IsolationPolicy, OnlyAPlainGetIsSentAgain) {
  const uint64_t page = NewPage();
  EXPECT_EQ(OnMainFrameResponse(page, "http://a/play", true, false), ResponseStep::kUse);
  EXPECT_FALSE(Launch(page));
  EXPECT_EQ(OnMainFrameResponse(page, "http://a/play", false, true), ResponseStep::kUse);
}

TEST_F(IsolationPolicy, ADocumentTheExtensionRefusedGetsNoSharedMemoryAgain) {
  const uint64_t page = NewPage();
  EXPECT_EQ(OnMainFrameResponse(page, "http://a/play", true, true), ResponseStep::kRelaunch);
  EXPECT_TRUE(Launch(page));
  EXPECT_EQ(OnMainFrameResponse(page, "http://a/play", true, true), ResponseStep::kUse);
  PageCommitted(page);
  ProcessEnded(page, "http://a/play");
  EXPECT_TRUE(Launch(page));  // the reload starts where the page was
  EXPECT_EQ(OnMainFrameResponse(page, "http://a/play", true, true), ResponseStep::kRelaunch);
  EXPECT_FALSE(Launch(page));
  EXPECT_EQ(OnMainFrameResponse(page, "http://a/play", true, true), ResponseStep::kUse);
  // Another isolating document of the page still gets it.
  PageCommitted(page);
  EXPECT_EQ(OnMainFrameResponse(page, "http://a/other", true, true), ResponseStep::kRelaunch);
  EXPECT_TRUE(Launch(page));
}

TEST_F(IsolationPolicy, AClosedPageAndAnUnknownOneLaunchPlainProcesses) {
  const uint64_t page = NewPage();
  EXPECT_EQ(OnMainFrameResponse(page, "http://a/play", true, true), ResponseStep::kRelaunch);
  EXPECT_TRUE(LoadingAgain(page));
  PageClosed(page);
  EXPECT_FALSE(LoadingAgain(page));
  EXPECT_FALSE(Launch(page));
  EXPECT_FALSE(Launch(0));
}

}  // namespace
}  // namespace engine::webkit
