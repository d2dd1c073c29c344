#pragma once
// Window messages of the kit: the Win32 message numbers and wParam/lParam
// packing, window handles, and posting a message to a window from any thread.
//
// A window handle is an opaque pointer (the GTK host uses the window's child
// container, which the engine layer accepts as a parent for browser views).
// A window registers itself as the target of its handle; PostMessage queues
// the message on the UI loop (the GLib default context) and the window gets it
// on a later turn, in posting order. Posting never runs the message at once.
// A message for a handle that is no longer registered when its turn comes is
// dropped; a pointer it carries is then the poster's loss (as on Win32).
//
//   ui::PostMessage(launcher, ui::WM_USER + 100, 0, reinterpret_cast<ui::LPARAM>(new std::u16string(url)));

#include <cstdint>

namespace ui {

using WindowHandle = void*;
using UINT = unsigned int;
using WPARAM = uint64_t;
using LPARAM = int64_t;
using LRESULT = int64_t;

// Messages.
inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_MOVE = 0x0003;
inline constexpr UINT WM_SIZE = 0x0005;
inline constexpr UINT WM_ACTIVATE = 0x0006;
inline constexpr UINT WM_SETFOCUS = 0x0007;
inline constexpr UINT WM_KILLFOCUS = 0x0008;
inline constexpr UINT WM_PAINT = 0x000F;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_SHOWWINDOW = 0x0018;
inline constexpr UINT WM_CANCELMODE = 0x001F;
inline constexpr UINT WM_SETCURSOR = 0x0020;
inline constexpr UINT WM_GETMINMAXINFO = 0x0024;
inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_KEYUP = 0x0101;
inline constexpr UINT WM_CHAR = 0x0102;
inline constexpr UINT WM_SYSKEYDOWN = 0x0104;
inline constexpr UINT WM_SYSKEYUP = 0x0105;
inline constexpr UINT WM_SYSCHAR = 0x0106;
inline constexpr UINT WM_TIMER = 0x0113;
inline constexpr UINT WM_MOUSEMOVE = 0x0200;
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;
inline constexpr UINT WM_LBUTTONUP = 0x0202;
inline constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
inline constexpr UINT WM_RBUTTONDOWN = 0x0204;
inline constexpr UINT WM_RBUTTONUP = 0x0205;
inline constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
inline constexpr UINT WM_MBUTTONDOWN = 0x0207;
inline constexpr UINT WM_MBUTTONUP = 0x0208;
inline constexpr UINT WM_MBUTTONDBLCLK = 0x0209;
inline constexpr UINT WM_MOUSEWHEEL = 0x020A;
inline constexpr UINT WM_CAPTURECHANGED = 0x0215;
inline constexpr UINT WM_MOUSELEAVE = 0x02A3;
inline constexpr UINT WM_USER = 0x0400;

// WM_SIZE size types, WM_ACTIVATE states.
inline constexpr WPARAM SIZE_RESTORED = 0;
inline constexpr WPARAM SIZE_MINIMIZED = 1;
inline constexpr WPARAM SIZE_MAXIMIZED = 2;
inline constexpr WPARAM WA_INACTIVE = 0;
inline constexpr WPARAM WA_ACTIVE = 1;
inline constexpr WPARAM WA_CLICKACTIVE = 2;

// Mouse-message wParam flags.
inline constexpr WPARAM MK_LBUTTON = 0x0001;
inline constexpr WPARAM MK_RBUTTON = 0x0002;
inline constexpr WPARAM MK_SHIFT = 0x0004;
inline constexpr WPARAM MK_CONTROL = 0x0008;
inline constexpr WPARAM MK_MBUTTON = 0x0010;
inline constexpr int WHEEL_DELTA = 120;

// SetWindowPos flags.
inline constexpr UINT SWP_NOSIZE = 0x0001;
inline constexpr UINT SWP_NOMOVE = 0x0002;
inline constexpr UINT SWP_NOZORDER = 0x0004;
inline constexpr UINT SWP_NOREDRAW = 0x0008;
inline constexpr UINT SWP_NOACTIVATE = 0x0010;
inline constexpr UINT SWP_SHOWWINDOW = 0x0040;
inline constexpr UINT SWP_HIDEWINDOW = 0x0080;

// Window styles the windows are created with.
inline constexpr uint32_t WS_MAXIMIZEBOX = 0x00010000;
inline constexpr uint32_t WS_MINIMIZEBOX = 0x00020000;
inline constexpr uint32_t WS_THICKFRAME = 0x00040000;
inline constexpr uint32_t WS_SYSMENU = 0x00080000;
inline constexpr uint32_t WS_CAPTION = 0x00C00000;
inline constexpr uint32_t WS_MAXIMIZE = 0x01000000;
inline constexpr uint32_t WS_CLIPCHILDREN = 0x02000000;
inline constexpr uint32_t WS_CLIPSIBLINGS = 0x04000000;
inline constexpr uint32_t WS_VISIBLE = 0x10000000;
inline constexpr uint32_t WS_MINIMIZE = 0x20000000;
inline constexpr uint32_t WS_EX_LAYERED = 0x00080000;

// Virtual-key codes the translation produces (letters and digits are their
// upper-case ASCII codes).
inline constexpr unsigned VK_BACK = 0x08, VK_TAB = 0x09, VK_CLEAR = 0x0C, VK_RETURN = 0x0D;
inline constexpr unsigned VK_SHIFT = 0x10, VK_CONTROL = 0x11, VK_MENU = 0x12, VK_PAUSE = 0x13;
inline constexpr unsigned VK_CAPITAL = 0x14, VK_ESCAPE = 0x1B, VK_SPACE = 0x20;
inline constexpr unsigned VK_PRIOR = 0x21, VK_NEXT = 0x22, VK_END = 0x23, VK_HOME = 0x24;
inline constexpr unsigned VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28;
inline constexpr unsigned VK_INSERT = 0x2D, VK_DELETE = 0x2E, VK_LWIN = 0x5B, VK_RWIN = 0x5C;
// A key the input method took (its text follows as characters).
inline constexpr unsigned VK_PROCESSKEY = 0xE5;
inline constexpr unsigned VK_NUMPAD0 = 0x60, VK_MULTIPLY = 0x6A, VK_ADD = 0x6B, VK_SEPARATOR = 0x6C;
inline constexpr unsigned VK_SUBTRACT = 0x6D, VK_DECIMAL = 0x6E, VK_DIVIDE = 0x6F, VK_F1 = 0x70;
inline constexpr unsigned VK_NUMLOCK = 0x90, VK_SCROLL = 0x91;
inline constexpr unsigned VK_LSHIFT = 0xA0, VK_RSHIFT = 0xA1, VK_LCONTROL = 0xA2, VK_RCONTROL = 0xA3;
inline constexpr unsigned VK_LMENU = 0xA4, VK_RMENU = 0xA5;
inline constexpr unsigned VK_F11 = 0x7A, VK_F12 = 0x7B;
// The US layout's "=+" and "-_" keys.
inline constexpr unsigned VK_OEM_PLUS = 0xBB, VK_OEM_MINUS = 0xBD;
// Bit 24 of a key message's lParam: the key is an extended key.
inline constexpr LPARAM kKeyExtendedBit = 0x01000000;

// Packing helpers.
constexpr LPARAM MakeLParam(int low, int high) {
  return static_cast<LPARAM>(static_cast<uint32_t>((static_cast<uint32_t>(low) & 0xFFFF) |
                                                   ((static_cast<uint32_t>(high) & 0xFFFF) << 16)));
}
constexpr int LowWord(uint64_t v) { return static_cast<int>(v & 0xFFFF); }
constexpr int HighWord(uint64_t v) { return static_cast<int>((v >> 16) & 0xFFFF); }
// Signed coordinates of a mouse message.
constexpr int GetXLParam(LPARAM l) { return static_cast<int16_t>(static_cast<uint16_t>(l & 0xFFFF)); }
constexpr int GetYLParam(LPARAM l) { return static_cast<int16_t>(static_cast<uint16_t>((l >> 16) & 0xFFFF)); }
constexpr int GetWheelDelta(WPARAM w) { return static_cast<int16_t>(static_cast<uint16_t>((w >> 16) & 0xFFFF)); }

// Something that receives the messages posted to a handle (a window).
class MessageTarget {
 public:
  virtual ~MessageTarget() = default;
  virtual LRESULT OnPostedMessage(UINT msg, WPARAM wparam, LPARAM lparam) = 0;
};

// UI thread only: makes target the receiver of handle's posted messages.
void RegisterMessageTarget(WindowHandle handle, MessageTarget* target);
void UnregisterMessageTarget(WindowHandle handle);
// UI thread only: the target of a live handle, or nullptr.
MessageTarget* FindMessageTarget(WindowHandle handle);
// Any thread. False for a null handle; otherwise the message is queued.
bool PostMessage(WindowHandle handle, UINT msg, WPARAM wparam, LPARAM lparam);
// As above for a message that owns what lparam points to: when the message is
// not delivered (a null handle, or no target when its turn comes) dropped
// runs with lparam (at once for a null handle, else on the UI thread), so the
// pointer is freed either way. A delivered message's receiver owns it.
//
//   ui::PostMessage(launcher, kOpenGame, 0, reinterpret_cast<ui::LPARAM>(new std::u16string(url)),
//                   [](ui::LPARAM p) { delete reinterpret_cast<std::u16string*>(p); });
bool PostMessage(WindowHandle handle, UINT msg, WPARAM wparam, LPARAM lparam, void (*dropped)(LPARAM));

// Key state as GetKeyState reports it: high bit set while down, low bit
// toggled. The window host keeps it from the key events it translates.
short GetKeyState(unsigned vk);
void SetKeyDown(unsigned vk, bool down);
void SetKeyToggled(unsigned vk, bool toggled);

}  // namespace ui
