#include "base/message_loop.h"

#include <glib.h>

namespace base {

namespace internal {
// Defined by the thread manager: unregisters the calling thread if it is
// registered with this loop, before the loop's context goes away.
void DetachThreadFromLoop(MessageLoop* loop);
}  // namespace internal

namespace {
thread_local MessageLoop* tls_current_loop = nullptr;
}  // namespace

MessageLoop::MessageLoop(Type type) : type_(type) {
  if (type_ == Type::kUI) {
    context_ = g_main_context_ref(g_main_context_default());
  } else {
    context_ = g_main_context_new();
    g_main_context_push_thread_default(context_);
  }
  loop_ = g_main_loop_new(context_, FALSE);
  previous_ = tls_current_loop;
  tls_current_loop = this;
}

MessageLoop::~MessageLoop() {
  internal::DetachThreadFromLoop(this);
  if (tls_current_loop == this)
    tls_current_loop = previous_;
  g_main_loop_unref(loop_);
  if (type_ != Type::kUI)
    g_main_context_pop_thread_default(context_);
  g_main_context_unref(context_);
}

int MessageLoop::Run() {
  if (running_ || tls_current_loop != this)
    return -1;
  if (!quit_requested_) {
    running_ = true;
    g_main_loop_run(loop_);
    running_ = false;
  }
  quit_requested_ = false;  // the loop may be run again
  return exit_code_;
}

void MessageLoop::Quit(int exit_code) {
  if (quit_requested_)
    return;
  quit_requested_ = true;
  exit_code_ = exit_code;
  g_main_loop_quit(loop_);
}

MessageLoop* MessageLoop::Current() { return tls_current_loop; }

int64_t MessageLoop::NowMs() { return g_get_monotonic_time() / 1000; }

void PostQuitMessage(int exit_code) {
  if (MessageLoop* loop = MessageLoop::Current())
    loop->Quit(exit_code);
}

}  // namespace base
