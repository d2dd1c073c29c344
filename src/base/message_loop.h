#pragma once
// The kit's message loop: runs the GLib main context of the calling thread
// until Quit. A loop of type kUI runs the global default context, the one GTK
// and WebKit use, so it belongs on the process's main thread. A loop of type
// kDefault makes a context of its own and pushes it as the thread's default
// for its lifetime. A loop is made, run and destroyed on one thread; destroying
// it unregisters the thread from the ThreadManager if that was left undone.
//
//   base::MessageLoop loop;
//   base::ThreadManager::PostTask(0, [] { base::PostQuitMessage(3); });
//   int code = loop.Run();   // 3

#include <cstdint>

typedef struct _GMainContext GMainContext;
typedef struct _GMainLoop GMainLoop;

namespace base {

class MessageLoop {
 public:
  enum class Type { kDefault, kUI };

  explicit MessageLoop(Type type = Type::kDefault);
  ~MessageLoop();
  MessageLoop(const MessageLoop&) = delete;
  MessageLoop& operator=(const MessageLoop&) = delete;

  // Runs until Quit; returns the exit code given to Quit. Returns -1 at once
  // when called on another thread or while this loop already runs.
  int Run();
  // Ends Run after the current task; safe to call before Run (Run returns at
  // once). The first Quit of a run sets the exit code. Call it on the loop's
  // thread; from elsewhere, post a task that calls PostQuitMessage.
  void Quit(int exit_code = 0);
  bool IsRunning() const { return running_; }
  int exit_code() const { return exit_code_; }
  Type type() const { return type_; }

  // The loop of the calling thread, or null.
  static MessageLoop* Current();
  // Milliseconds on the loop's monotonic clock (what delayed tasks are timed by).
  static int64_t NowMs();

  GMainContext* context() const { return context_; }

 private:
  Type type_;
  GMainContext* context_ = nullptr;
  GMainLoop* loop_ = nullptr;
  MessageLoop* previous_ = nullptr;  // the thread's loop before this one
  bool running_ = false;
  bool quit_requested_ = false;
  int exit_code_ = 0;
};

// Quits the calling thread's loop with exit_code (the kit's PostQuitMessage).
// Does nothing on a thread without a loop.
void PostQuitMessage(int exit_code);

}  // namespace base
