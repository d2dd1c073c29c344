/*
 * Carries posted window messages through the GLib main loop and keeps a table of key states. A
 * post becomes an idle source holding a Posted record, and the handle is looked up when the source
 * runs, so a window unregistered by then misses the message. GLib releases the record through
 * DeletePosted, which decides whether the dropped callback has to run.
 */
#include "ui/window_message.h"

#include <glib.h>

#include <array>
#include <unordered_map>

namespace ui {
namespace {

std::unordered_map<WindowHandle, MessageTarget*>& Targets() {
  static std::unordered_map<WindowHandle, MessageTarget*> targets;
  return targets;
}

struct Posted {
  WindowHandle handle;
  UINT msg;
  WPARAM wparam;
  LPARAM lparam;
  void (*dropped)(LPARAM) = nullptr;
  bool delivered = false;
};

gboolean DeliverPosted(gpointer data) {
  auto* p = static_cast<Posted*>(data);
  if (MessageTarget* target = FindMessageTarget(p->handle)) {
    // Set before the call, because from here on the receiver owns what lparam points to and
    // dropped must not run.
    p->delivered = true;
    target->OnPostedMessage(p->msg, p->wparam, p->lparam);
  }
  // Removing the source makes GLib call DeletePosted, so the record is freed after its single
  // turn.
  return G_SOURCE_REMOVE;
}

void DeletePosted(gpointer data) {
  auto* p = static_cast<Posted*>(data);
  if (!p->delivered && p->dropped) p->dropped(p->lparam);
  delete p;
}

// For each key, bit 0 means down and bit 1 toggled. GetKeyState spreads them out: a stored 3 is
// reported as the bits 0x8001.
std::array<uint8_t, 256>& KeyStates() {
  static std::array<uint8_t, 256> states{};
  return states;
}

}  // namespace

void RegisterMessageTarget(WindowHandle handle, MessageTarget* target) {
  if (handle) Targets()[handle] = target;
}

void UnregisterMessageTarget(WindowHandle handle) { Targets().erase(handle); }

MessageTarget* FindMessageTarget(WindowHandle handle) {
  auto it = Targets().find(handle);
  return it == Targets().end() ? nullptr : it->second;
}

bool PostMessage(WindowHandle handle, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (!handle) return false;
  // Idle sources of one priority run in the order they were added, so posted
  // messages keep their order; g_idle_add_full is safe from any thread.
  g_idle_add_full(G_PRIORITY_DEFAULT, DeliverPosted, new Posted{handle, msg, wparam, lparam}, DeletePosted);
  return true;
}

bool PostMessage(WindowHandle handle, UINT msg, WPARAM wparam, LPARAM lparam, void (*dropped)(LPARAM)) {
  if (!handle) {
    if (dropped) dropped(lparam);
    return false;
  }
  g_idle_add_full(G_PRIORITY_DEFAULT, DeliverPosted, new Posted{handle, msg, wparam, lparam, dropped}, DeletePosted);
  return true;
}

short GetKeyState(unsigned vk) {
  if (vk > 255) return 0;
  uint8_t s = KeyStates()[vk];
  return static_cast<short>(((s & 1) ? 0x8000 : 0) | ((s & 2) ? 1 : 0));
}

void SetKeyDown(unsigned vk, bool down) {
  if (vk > 255) return;
  KeyStates()[vk] = static_cast<uint8_t>(down ? (KeyStates()[vk] | 1) : (KeyStates()[vk] & ~1));
}

void SetKeyToggled(unsigned vk, bool toggled) {
  if (vk > 255) return;
  KeyStates()[vk] = static_cast<uint8_t>(toggled ? (KeyStates()[vk] | 2) : (KeyStates()[vk] & ~2));
}

}  // namespace ui
