// The small types of the user-interface area: handles, message parameters, points and rectangles,
// and the window message numbers. Headers that only pass handles and message numbers along
// include this one alone.
//
// Message numbers, notification codes, styles and virtual-key codes have their Windows values,
// because some of them reach files, payloads and peers.
#pragma once

#include <cstdint>

#include "handles.h"

namespace plat {

using t_wparam = uintptr_t;
using t_lparam = intptr_t;
using t_lresult = intptr_t;

// A window procedure; a dialog procedure has the same form (its result is "handled").
using t_window_proc = t_lresult (*)(t_window window, uint32_t message, t_wparam wparam, t_lparam lparam);

struct t_point {
  int32_t x = 0, y = 0;
};
struct t_rect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  int32_t width() const { return right - left; }
  int32_t height() const { return bottom - top; }
};

constexpr uint16_t lo_word(uintptr_t v) { return static_cast<uint16_t>(v & 0xFFFF); }
constexpr uint16_t hi_word(uintptr_t v) { return static_cast<uint16_t>((v >> 16) & 0xFFFF); }
constexpr t_wparam make_wparam(uint32_t low, uint32_t high) {
  return static_cast<t_wparam>((low & 0xFFFF) | ((high & 0xFFFF) << 16));
}
constexpr t_lparam make_lparam(int32_t low, int32_t high) {
  return static_cast<t_lparam>(static_cast<uint32_t>((low & 0xFFFF) | ((high & 0xFFFF) << 16)));
}

// Handles of the area's records (null: none).
struct t_menu_rec;
using t_menu = t_menu_rec*;
struct t_font_rec;
using t_font = t_font_rec*;
struct t_tree_item_rec;
using t_tree_item = t_tree_item_rec*;
// A resource module: the dialog templates and menus a resource provider hands out (see ui_dialogs.h).
struct t_resource_module;
using t_instance = const t_resource_module*;
// Resource types.
enum : uint32_t { RT_MENU = 4, RT_DIALOG = 5 };

// ---- window messages ---------------------------------------------------------------------------
enum : uint32_t {
  WM_NULL = 0x0000,
  WM_CREATE = 0x0001,
  WM_DESTROY = 0x0002,
  WM_MOVE = 0x0003,
  WM_SIZE = 0x0005,
  WM_ACTIVATE = 0x0006,
  WM_SETFOCUS = 0x0007,
  WM_KILLFOCUS = 0x0008,
  WM_ENABLE = 0x000A,
  WM_SETTEXT = 0x000C,
  WM_GETTEXT = 0x000D,
  WM_GETTEXTLENGTH = 0x000E,
  WM_PAINT = 0x000F,
  WM_CLOSE = 0x0010,
  WM_QUIT = 0x0012,
  WM_SHOWWINDOW = 0x0018,
  WM_SETFONT = 0x0030,
  WM_GETFONT = 0x0031,
  WM_SETCURSOR = 0x0020,
  WM_NOTIFY = 0x004E,
  WM_NCDESTROY = 0x0082,
  WM_KEYDOWN = 0x0100,
  WM_KEYUP = 0x0101,
  WM_CHAR = 0x0102,
  WM_SYSKEYDOWN = 0x0104,
  WM_SYSKEYUP = 0x0105,
  WM_INITDIALOG = 0x0110,
  WM_COMMAND = 0x0111,
  WM_SYSCOMMAND = 0x0112,
  WM_TIMER = 0x0113,
  WM_HSCROLL = 0x0114,
  WM_VSCROLL = 0x0115,
  WM_MENUSELECT = 0x011F,
  WM_MOUSEMOVE = 0x0200,
  WM_LBUTTONDOWN = 0x0201,
  WM_LBUTTONUP = 0x0202,
  WM_LBUTTONDBLCLK = 0x0203,
  WM_RBUTTONDOWN = 0x0204,
  WM_RBUTTONUP = 0x0205,
  WM_MOUSEWHEEL = 0x020A,
  WM_CAPTURECHANGED = 0x0215,
  WM_USER = 0x0400,
  WM_APP = 0x8000,
};

// WM_ACTIVATE states.
enum : uint32_t { WA_INACTIVE = 0, WA_ACTIVE = 1, WA_CLICKACTIVE = 2 };

}  // namespace plat
