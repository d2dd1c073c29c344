#pragma once
// Basic types of the engine API: the engine string, engine references, the
// rectangle and the enumerations the handlers and the runtime share.
//
// Engine objects are reference-counted: an engine reference is a shared_ptr.
// Objects handed to a handler stay valid while the handler holds the reference;
// a browser or frame whose view has gone answers false or empty everywhere.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

template <typename T>
using RefPtr = std::shared_ptr<T>;

// The engine's string type: UTF-16, as the application's wide strings.
using String = std::u16string;

using Closure = std::function<void()>;

// A window of the kit as the engine sees it: a GtkWidget container (a GtkFixed
// or any GtkContainer, or a GtkWindow). Null means no window.
using WindowHandle = void*;

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const Rect&) const = default;
};

enum class ProcessId { kBrowser, kRenderer };

// The engine's threads. Here the engine UI thread is the GTK main thread.
enum class ThreadId { kUI, kRenderer };

enum class PaintElementType { kView = 0, kPopup = 1 };

enum class WindowOpenDisposition {
  kUnknown,
  kCurrentTab,
  kNewForegroundTab,
  kNewBackgroundTab,
  kNewPopup,
  kNewWindow,
};

enum class TerminationStatus { kAbnormal, kKilled, kCrashed, kOutOfMemory };

// Load error codes (a subset of the usual network error numbers).
enum class ErrorCode {
  kNone = 0,
  kFailed = -2,
  kAborted = -3,
  kFileNotFound = -6,
  kTimedOut = -7,
  kConnectionRefused = -102,
  kNameNotResolved = -105,
  kInvalidUrl = -300,
  kUnknownUrlScheme = -302,
};

enum class CursorType { kPointer, kCross, kHand, kIBeam, kWait, kHelp, kMove, kNotAllowed, kCustom };

enum class FileDialogMode { kOpen, kOpenMultiple, kOpenFolder, kSave };

enum class JSDialogType { kAlert, kConfirm, kPrompt };

enum class ReturnValue { kCancel = 0, kContinue = 1, kContinueAsync = 2 };

// Event flags of mouse and key events.
enum EventFlags : uint32_t {
  kEventFlagNone = 0,
  kEventFlagCapsLockOn = 1 << 0,
  kEventFlagShiftDown = 1 << 1,
  kEventFlagControlDown = 1 << 2,
  kEventFlagAltDown = 1 << 3,
  kEventFlagLeftMouseButton = 1 << 4,
  kEventFlagMiddleMouseButton = 1 << 5,
  kEventFlagRightMouseButton = 1 << 6,
  kEventFlagCommandDown = 1 << 7,
  kEventFlagNumLockOn = 1 << 8,
  kEventFlagIsKeyPad = 1 << 9,
  kEventFlagIsLeft = 1 << 10,
  kEventFlagIsRight = 1 << 11,
};

}  // namespace engine
