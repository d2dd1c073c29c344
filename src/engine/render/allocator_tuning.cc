#include "engine/render/allocator_tuning.h"

#include <dlfcn.h>
#include <malloc.h>

#include <cstdint>

namespace engine::render {

namespace {

constexpr int kKeptHeapBytes = 8 * 1024 * 1024;
// How long the engine's allocator keeps memory that has become free before it
// gives it back to the system, in nanoseconds.
constexpr uint64_t kKeptFreeMemoryNs = 10ull * 1000 * 1000 * 1000;

}  // namespace

// WebKit's allocator (libpas) gives memory back to the system from a
// scavenger that wakes every 100 ms: it returns the pages that have become
// empty since it last looked, and memory that has stayed free for 300 ms.
// Script strings and objects of a page's bridge traffic are freed and made
// again many times a second, so each wake returns pages that are needed again
// at once, and every one is faulted in anew (about 140 faults a second on the
// page's thread at steady traffic; on virtual machines a fault costs as much
// as copying the page many times). Waking every 10 s and keeping free memory
// for 10 s, memory that keeps being reused stays in place (7 faults a
// second), and memory a page no longer uses still goes back within about
// 20 s. This starts with a page's first bridge message, so that start-up's
// freed memory goes back as before.
// The settings are the allocator's own variables, not a published interface:
// they are looked up at run time and changed only when they hold a plausible
// value of the same unit.
void KeepFreeEngineMemoryLonger() {
  static bool done = false;
  if (done)
    return;
  done = true;
  auto* max_epoch_delta = static_cast<uint64_t*>(dlsym(RTLD_DEFAULT, "pas_scavenger_max_epoch_delta"));
  constexpr uint64_t kMillisecondNs = 1000 * 1000;
  if (max_epoch_delta && *max_epoch_delta >= kMillisecondNs && *max_epoch_delta < kKeptFreeMemoryNs)
    *max_epoch_delta = kKeptFreeMemoryNs;
  auto* period_ms = static_cast<double*>(dlsym(RTLD_DEFAULT, "pas_scavenger_period_in_milliseconds"));
  constexpr double kScavengerPeriodMs = kKeptFreeMemoryNs / kMillisecondNs;
  if (period_ms && *period_ms >= 1 && *period_ms < kScavengerPeriodMs)
    *period_ms = kScavengerPeriodMs;
}

void KeepBridgeMessagesInHeap() {
  // Bridge messages of up to a few MiB come and go many times a second: keep
  // their memory in the heap instead of mapping and trimming it each time
  // (page faults and TLB flushes cost more than the copies themselves).
  mallopt(M_MMAP_THRESHOLD, kKeptHeapBytes);
  mallopt(M_TRIM_THRESHOLD, kKeptHeapBytes);
}

}  // namespace engine::render
