#pragma once
// Kit events. A control raises an event with Control::SendEvent: the handlers
// attached to the control for that type (and for kEventAll) run first, then the
// bubbled handlers of the control and of each container above it, innermost
// first. A handler returning false stops the event there.
//
//   root->AttachBubbledEvent(ui::kEventClick, [](const ui::EventArgs& e) {
//     return OnClick(e.sender);   // any button inside the root
//   });

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "ui/geometry.h"

namespace ui {

class Control;

enum EventType {
  kEventNone = 0,  // never raised; document event names we do not know map here
  kEventAll,
  kEventKeyDown,
  kEventKeyUp,
  kEventChar,
  kEventSystemKey,
  kEventSetFocus,
  kEventKillFocus,
  kEventSetCursor,
  kEventMouseMove,
  kEventMouseEnter,
  kEventMouseLeave,
  kEventMouseHover,
  kEventMouseButtonDown,
  kEventMouseButtonUp,
  kEventMouseRightButtonDown,
  kEventMouseDoubleClick,
  kEventSelect,
  kEventUnSelect,
  kEventMouseMenu,
  kEventMouseScrollWheel,
  kEventScrollChange,
  kEventValueChange,
  kEventReturn,
  kEventTab,
  kEventWindowClose,
  // Raised by buttons and the other clickable kinds; documents cannot name it.
  kEventClick,
  // A control timer fired (wparam: the timer id); documents cannot name it.
  kEventTimer,
  kEventCount,
};

// The event of a document event name ("mouseenter"); kEventNone for any other name.
EventType EventTypeFromName(std::u16string_view name);
// The document name of an event type; empty for kEventNone and kEventClick.
std::u16string_view EventTypeName(EventType type);

struct EventArgs {
  EventType type = kEventNone;
  Control* sender = nullptr;  // the control that raised the event
  uint64_t wparam = 0;        // key code, wheel delta, previous value, ...
  int64_t lparam = 0;
  UiPoint mouse;              // window coordinates for mouse events
  char16_t ch = 0;            // typed character, for kEventChar
};

using EventCallback = std::function<bool(const EventArgs&)>;

// Modifier bits in the lparam of key and mouse-button events.
inline constexpr int64_t kModifierShift = 0x1;
inline constexpr int64_t kModifierControl = 0x2;
inline constexpr int64_t kModifierAlt = 0x4;

}  // namespace ui
