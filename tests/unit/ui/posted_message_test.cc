#include <glib.h>
#include <gtest/gtest.h>

#include "ui/window_message.h"

namespace {

// Counts what reached it; the drop function counts what did not.
struct Receiver : ui::MessageTarget {
  int received = 0;
  ui::LRESULT OnPostedMessage(ui::UINT, ui::WPARAM, ui::LPARAM lparam) override {
    ++received;
    delete reinterpret_cast<int*>(lparam);  // the receiver owns a delivered pointer
    return 0;
  }
};

int dropped_count = 0;
void Drop(ui::LPARAM lparam) {
  ++dropped_count;
  delete reinterpret_cast<int*>(lparam);
}

void RunPending() {
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

TEST(PostedMessage, OwnedPointerIsFreedWhetherDeliveredOrNot) {
  dropped_count = 0;
  Receiver receiver;
  int handle_storage = 0, gone_storage = 0;
  ui::WindowHandle handle = &handle_storage, gone = &gone_storage;
  ui::RegisterMessageTarget(handle, &receiver);

  EXPECT_FALSE(ui::PostMessage(nullptr, ui::WM_USER, 0, reinterpret_cast<ui::LPARAM>(new int(1)), &Drop));
  EXPECT_EQ(dropped_count, 1);  // a null handle drops at once

  EXPECT_TRUE(ui::PostMessage(handle, ui::WM_USER, 0, reinterpret_cast<ui::LPARAM>(new int(2)), &Drop));
  EXPECT_TRUE(ui::PostMessage(gone, ui::WM_USER, 0, reinterpret_cast<ui::LPARAM>(new int(3)), &Drop));
  RunPending();
  EXPECT_EQ(receiver.received, 1);
  EXPECT_EQ(dropped_count, 2);  // nobody registered for `gone`

  // The window goes before the message's turn.
  EXPECT_TRUE(ui::PostMessage(handle, ui::WM_USER, 0, reinterpret_cast<ui::LPARAM>(new int(4)), &Drop));
  ui::UnregisterMessageTarget(handle);
  RunPending();
  EXPECT_EQ(receiver.received, 1);
  EXPECT_EQ(dropped_count, 3);
}

}  // namespace
