#include "base/thread_manager.h"

#include <glib.h>

#include <climits>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "base/message_loop.h"

namespace base {

namespace {

// The tasks of one registered thread. Posters on any thread insert under the
// mutex and wake the context; only the owner thread runs, drops or touches
// the GSource.
struct TaskQueue {
  explicit TaskQueue(MessageLoop* owner) : loop(owner), context(g_main_context_ref(owner->context())) {}
  ~TaskQueue() { g_main_context_unref(context); }

  std::mutex mutex;
  // Keyed by (due time in microseconds, posting sequence): due time first,
  // ties in posting order.
  std::map<std::pair<int64_t, uint64_t>, Closure> tasks;
  uint64_t next_sequence = 0;
  bool closed = false;

  MessageLoop* const loop;
  GMainContext* const context;  // a reference of our own, so a wake-up is always safe
  GSource* source = nullptr;    // owned by the context; used on the owner thread only
};

struct TaskSource {
  GSource base;
  std::shared_ptr<TaskQueue>* queue;
};

// Ready state of the first task; fills *timeout_ms with the wait until it is due.
bool FirstTaskDue(TaskQueue& queue, int* timeout_ms) {
  std::lock_guard<std::mutex> lock(queue.mutex);
  if (queue.tasks.empty()) {
    *timeout_ms = -1;
    return false;
  }
  // A fresh clock rather than the context's cached one: a task posted during
  // this turn must not look as if it were due in the future.
  const int64_t due = queue.tasks.begin()->first.first;
  const int64_t now = g_get_monotonic_time();
  if (due <= now) {
    *timeout_ms = 0;
    return true;
  }
  const int64_t wait = (due - now + 999) / 1000;
  *timeout_ms = wait > INT_MAX ? INT_MAX : static_cast<int>(wait);
  return false;
}

gboolean TaskSourcePrepare(GSource* source, gint* timeout) {
  return FirstTaskDue(**reinterpret_cast<TaskSource*>(source)->queue, timeout);
}

gboolean TaskSourceCheck(GSource* source) {
  int timeout = 0;
  return FirstTaskDue(**reinterpret_cast<TaskSource*>(source)->queue, &timeout);
}

// Runs one task per turn of the loop, so a Quit inside a task ends the loop
// before the next one. noexcept: a throwing task must not unwind through GLib.
gboolean TaskSourceDispatch(GSource* source, GSourceFunc, gpointer) noexcept {
  // The task may unregister the thread; keep the queue alive until we return.
  std::shared_ptr<TaskQueue> queue = *reinterpret_cast<TaskSource*>(source)->queue;
  Closure task;
  {
    std::lock_guard<std::mutex> lock(queue->mutex);
    if (queue->closed || queue->tasks.empty() || queue->tasks.begin()->first.first > g_get_monotonic_time())
      return G_SOURCE_CONTINUE;
    auto first = queue->tasks.begin();
    task = std::move(first->second);
    queue->tasks.erase(first);
  }
  task();
  return G_SOURCE_CONTINUE;
}

void TaskSourceFinalize(GSource* source) { delete reinterpret_cast<TaskSource*>(source)->queue; }

GSourceFuncs kTaskSourceFuncs = {TaskSourcePrepare, TaskSourceCheck, TaskSourceDispatch, TaskSourceFinalize, nullptr,
                                 nullptr};

struct Registry {
  std::mutex mutex;
  std::unordered_map<int, std::shared_ptr<TaskQueue>> threads;
};

// Never destroyed: threads may still post while static objects are torn down.
Registry& GetRegistry() {
  static Registry* registry = new Registry;
  return *registry;
}

thread_local std::shared_ptr<TaskQueue> tls_queue;
thread_local int tls_thread_id = -1;

std::shared_ptr<TaskQueue> FindQueue(int id) {
  Registry& registry = GetRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  auto it = registry.threads.find(id);
  return it == registry.threads.end() ? nullptr : it->second;
}

// Adds 'delay_ms' to 'now_us' without overflow; negative delays count as none.
int64_t DueTime(int64_t now_us, int64_t delay_ms) {
  if (delay_ms <= 0)
    return now_us;
  if (delay_ms > (INT64_MAX - now_us) / 1000)
    return INT64_MAX;
  return now_us + delay_ms * 1000;
}

}  // namespace

namespace internal {
void DetachThreadFromLoop(MessageLoop* loop) {
  if (tls_queue && tls_queue->loop == loop)
    ThreadManager::UnregisterThread();
}
}  // namespace internal

bool ThreadManager::RegisterThread(int id) {
  MessageLoop* loop = MessageLoop::Current();
  if (id < 0 || loop == nullptr)
    return false;
  if (tls_queue)
    return tls_thread_id == id;  // one identifier per thread

  auto queue = std::make_shared<TaskQueue>(loop);
  {
    Registry& registry = GetRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    if (!registry.threads.emplace(id, queue).second)
      return false;
  }
  GSource* source = g_source_new(&kTaskSourceFuncs, sizeof(TaskSource));
  reinterpret_cast<TaskSource*>(source)->queue = new std::shared_ptr<TaskQueue>(queue);
  g_source_set_name(source, "base::ThreadManager tasks");
  // Nested loops (a modal dialog run from a task) keep running posted tasks,
  // as a modal loop keeps dispatching posted messages.
  g_source_set_can_recurse(source, TRUE);
  // Just above the default priority: a task posted on the thread to itself
  // (a page's call to a native function, a posted callback) runs on the next
  // turn without that turn first preparing and polling every default-priority
  // source (the display's events among them), which costs a few syscalls.
  // Those sources run on the turns when no task is ready.
  g_source_set_priority(source, G_PRIORITY_DEFAULT - 1);
  g_source_attach(source, loop->context());
  g_source_unref(source);
  queue->source = source;

  tls_queue = std::move(queue);
  tls_thread_id = id;
  return true;
}

bool ThreadManager::UnregisterThread() {
  if (!tls_queue)
    return false;
  std::shared_ptr<TaskQueue> queue = std::move(tls_queue);
  tls_queue.reset();
  {
    Registry& registry = GetRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    auto it = registry.threads.find(tls_thread_id);
    if (it != registry.threads.end() && it->second == queue)
      registry.threads.erase(it);
  }
  tls_thread_id = -1;
  std::map<std::pair<int64_t, uint64_t>, Closure> dropped;
  {
    std::lock_guard<std::mutex> lock(queue->mutex);
    queue->closed = true;
    dropped.swap(queue->tasks);
  }
  g_source_destroy(queue->source);
  queue->source = nullptr;
  // 'dropped' is destroyed here, on the owner thread and outside every lock,
  // so a task's captures may post or unregister in their destructors.
  return true;
}

int ThreadManager::QueryThreadId() { return tls_thread_id; }

bool ThreadManager::PostTask(int id, Closure task) { return PostDelayedTask(id, std::move(task), 0); }

bool ThreadManager::PostDelayedTask(int id, Closure task, int64_t delay_ms) {
  if (!task)
    return false;
  std::shared_ptr<TaskQueue> queue = FindQueue(id);
  if (!queue)
    return false;
  bool queued = false;
  {
    std::lock_guard<std::mutex> lock(queue->mutex);
    if (!queue->closed) {
      // The clock is read under the lock so that due times follow posting order.
      const int64_t due = DueTime(g_get_monotonic_time(), delay_ms);
      queue->tasks.emplace(std::make_pair(due, queue->next_sequence++), std::move(task));
      queued = true;
    }
  }
  if (!queued)
    return false;  // the thread unregistered meanwhile; the task is dropped here
  // The owner thread prepares its sources again before it next waits.
  if (queue != tls_queue)
    g_main_context_wakeup(queue->context);
  return true;
}

}  // namespace base
