#pragma once
// The kit's message loop: runs the GLib main context of the calling thread
// until Quit. The UI thread's loop is also the loop GTK and WebKit use.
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

  // Runs until Quit; returns the exit code given to Quit.
  int Run();
  // Ends Run after the current task; safe to call before Run (Run returns at once).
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
  bool running_ = false;
  bool quit_requested_ = false;
  int exit_code_ = 0;
};

// Quits the calling thread's loop with exit_code (the kit's PostQuitMessage).
// Does nothing on a thread without a loop.
void PostQuitMessage(int exit_code);

}  // namespace base
