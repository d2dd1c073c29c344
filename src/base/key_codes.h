#pragma once
// The one table between GDK key values (X keysyms) and Windows virtual-key
// codes, for the kit's key messages and the engine's key events. Plain
// numbers: no GDK here.
//
//   base::VirtualKeyFromKeyval(0xff51)  // GDK_KEY_Left: {0x25 (VK_LEFT), extended}
//   base::KeyvalFromVirtualKey(0x25)    // 0xff51

namespace base {

struct VirtualKey {
  unsigned vk = 0;  // 0: no code of its own
  bool extended = false;  // the extended-key bit of a key message
  bool operator==(const VirtualKey&) const = default;
};

// The code a US keyboard sends for keyval (letters of either case give their
// capital's code, shifted digits their digit's); {0, false} for a key
// without one.
VirtualKey VirtualKeyFromKeyval(unsigned keyval);

// The keyval a key with code vk sends unshifted: the main block's key rather
// than the keypad's, the left one of a pair, lower-case letters. 0 for a code
// without a key in the table.
unsigned KeyvalFromVirtualKey(unsigned vk);

}  // namespace base
