#pragma once
// Which web processes get shared memory (see isolated_pages.h): the choice
// per page, without WebKit, so that it can be tested on its own.

#include <cstdint>
#include <string>

namespace engine::webkit {

// True when a response's Cross-Origin-Opener-Policy and
// Cross-Origin-Embedder-Policy values isolate its document, as browsers read
// them: COOP "same-origin" and COEP "require-corp", each a single token,
// optionally with parameters. Null means absent. (COEP "credentialless"
// isolates in browsers, not in this engine.)
bool IsolatingHeaders(const char* opener_policy, const char* embedder_policy);

// The page's navigation starts: a process launched now is its.
void NavigationStarts(uint64_t page_id);
// A process is launched: true when it is for a page that waits for shared memory.
bool IsolatedLaunch();

enum class ResponseStep { kUse, kRelaunch };
// The main frame's response of page_id for uri. get: the request can be sent
// again as it was.
ResponseStep OnMainFrameResponse(uint64_t page_id, const std::string& uri, bool isolating, bool get);
void PageCommitted(uint64_t page_id);
// The page's process ended abnormally while showing uri. With shared memory,
// that is the extension's refusal of a document that is not isolated
// although its headers said so: uri is not given shared memory again.
void ProcessEnded(uint64_t page_id, const std::string& uri);
void PageClosed(uint64_t page_id);
// True while the page is to load a document again (not closed since).
bool LoadingAgain(uint64_t page_id);

}  // namespace engine::webkit
