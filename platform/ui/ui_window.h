// The message model and windows of the user-interface area.
//
// The code above this layer is written against a message model: a window handle, a message
// number and two pointer-sized parameters, window procedures, messages sent at once or posted to
// a queue, and modal loops that poll that queue. This area offers that model. It draws nothing:
// every window and control keeps its state in memory, so it runs headless, and a test plays the
// user by sending the messages that clicks and keys would produce (ui_user.h) and reads the
// controls back. Records passed through messages are our own (t_rect, t_nmhdr, t_lv_item, ...).
//
// Everything runs on one thread; nothing here is locked.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui_types.h"

namespace plat {

// ---- window styles -------------------------------------------------------------------------------
enum : uint32_t {
  WS_OVERLAPPED = 0x00000000,
  WS_POPUP = 0x80000000,
  WS_CHILD = 0x40000000,
  WS_MINIMIZE = 0x20000000,
  WS_VISIBLE = 0x10000000,
  WS_DISABLED = 0x08000000,
  WS_CLIPSIBLINGS = 0x04000000,
  WS_CLIPCHILDREN = 0x02000000,
  WS_MAXIMIZE = 0x01000000,
  WS_CAPTION = 0x00C00000,
  WS_BORDER = 0x00800000,
  WS_DLGFRAME = 0x00400000,
  WS_VSCROLL = 0x00200000,
  WS_HSCROLL = 0x00100000,
  WS_SYSMENU = 0x00080000,
  WS_THICKFRAME = 0x00040000,
  WS_GROUP = 0x00020000,
  WS_TABSTOP = 0x00010000,
};

// Indexes of get_window_long / set_window_long.
enum : int32_t {
  GWLP_WNDPROC = -4,
  GWLP_ID = -12,
  GWL_STYLE = -16,
  GWL_EXSTYLE = -20,
  GWLP_USERDATA = -21,
};

// show_window commands.
enum : int32_t { SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_SHOW = 5, SW_SHOWNA = 8 };

// ---- virtual keys -----------------------------------------------------------------------------
enum : uint32_t {
  VK_LBUTTON = 0x01,
  VK_RBUTTON = 0x02,
  VK_BACK = 0x08,
  VK_TAB = 0x09,
  VK_RETURN = 0x0D,
  VK_SHIFT = 0x10,
  VK_CONTROL = 0x11,
  VK_MENU = 0x12,
  VK_ESCAPE = 0x1B,
  VK_SPACE = 0x20,
  VK_PRIOR = 0x21,
  VK_NEXT = 0x22,
  VK_END = 0x23,
  VK_HOME = 0x24,
  VK_LEFT = 0x25,
  VK_UP = 0x26,
  VK_RIGHT = 0x27,
  VK_DOWN = 0x28,
  VK_INSERT = 0x2D,
  VK_DELETE = 0x2E,
  VK_ADD = 0x6B,       // numpad +
  VK_SUBTRACT = 0x6D,  // numpad -
  VK_F1 = 0x70,
  VK_F2,
  VK_F3,
  VK_F4,
  VK_F5,
  VK_F6,
  VK_F7,
  VK_F8,
  VK_F9,
  VK_F10,
  VK_F11,
  VK_F12,
  VK_OEM_PLUS = 0xBB,   // + of the main keyboard
  VK_OEM_MINUS = 0xBD,  // - of the main keyboard
  VK_LSHIFT = 0xA0,
  VK_RSHIFT = 0xA1,
  VK_LCONTROL = 0xA2,
  VK_RCONTROL = 0xA3,
};

// ---- window classes and windows -------------------------------------------------------------
// Registers a window class under a name (compared ignoring case) for the module that holds the
// procedure, as each module has its own classes. false when that module has the name already.
// A class whose module has been unloaded is forgotten, so a module loaded again registers anew.
bool register_class(const std::string& name, t_window_proc proc);

// Creates a window of a class of the calling module, or of a built-in class. A child (WS_CHILD) is placed in its
// parent's client area; any other window is placed on the screen, its parent (if any) being its owner. The procedure
// receives WM_CREATE; null when the class is unknown or WM_CREATE answers -1.
t_window create_window(const std::string& class_name, const std::string& text, uint32_t style, int32_t x, int32_t y,
                       int32_t width, int32_t height, t_window parent, uint32_t id, void* create_param = nullptr,
                       uint32_t ex_style = 0);
// Destroys a window, its owned windows and children: WM_DESTROY to each (parent first), then
// the record is freed. false for a window that does not exist.
bool destroy_window(t_window window);
// Whether the handle names a live window.
bool is_window(t_window window);

t_lresult send_message(t_window window, uint32_t message, t_wparam wparam = 0, t_lparam lparam = 0);
// Queues a message for a window (or, with a null window, for the queue alone). false for a
// window that does not exist.
bool post_message(t_window window, uint32_t message, t_wparam wparam = 0, t_lparam lparam = 0);
// Posts WM_QUIT with the exit code.
void post_quit_message(int32_t code);

struct t_message {
  t_window window = nullptr;
  uint32_t message = 0;
  t_wparam wparam = 0;
  t_lparam lparam = 0;
};
enum : uint32_t { PM_NOREMOVE = 0, PM_REMOVE = 1 };
// Takes the first queued message for the window (null: any) when there is one. When the queue
// is empty, due timers are queued first, and then the simulated user takes its next step.
bool peek_message(t_message& out, t_window window = nullptr, uint32_t remove = PM_REMOVE);
// Key downs of printable characters also queue their WM_CHAR.
void translate_message(const t_message& msg);
// Hands the message to its window's procedure (a WM_TIMER with a callback calls it instead).
t_lresult dispatch_message(const t_message& msg);

t_lresult call_window_proc(t_window_proc proc, t_window window, uint32_t message, t_wparam wparam, t_lparam lparam);
// The default handling of every message a procedure does not handle itself.
t_lresult def_window_proc(t_window window, uint32_t message, t_wparam wparam, t_lparam lparam);

intptr_t get_window_long(t_window window, int32_t index);
// Returns the previous value; GWLP_WNDPROC replaces the procedure (subclassing).
intptr_t set_window_long(t_window window, int32_t index, intptr_t value);

std::string get_window_text(t_window window);
bool set_window_text(t_window window, const std::string& text);
std::string get_class_name(t_window window);

t_window get_parent(t_window window);
t_window get_dlg_item(t_window dialog, uint32_t id);
uint32_t get_dlg_ctrl_id(t_window window);
std::vector<t_window> get_children(t_window window);
// The first top-level window of the class and text (either may be empty: any).
t_window find_window(const std::string& class_name, const std::string& text);

bool enable_window(t_window window, bool enable);  // the previous disabled state
bool is_window_enabled(t_window window);
// SW_SHOWNORMAL also activates a top-level window; SW_SHOW and SW_SHOWNA leave the active
// window as it is (the caller gives the focus where it wants it). The previous visibility.
bool show_window(t_window window, int32_t command);
bool is_window_visible(t_window window);

// Geometry. Window rectangles are in screen coordinates; client rectangles start at (0, 0).
// Our windows have no frame: the client area is the window rectangle.
bool get_window_rect(t_window window, t_rect& out);
bool get_client_rect(t_window window, t_rect& out);
bool move_window(t_window window, int32_t x, int32_t y, int32_t width, int32_t height, bool repaint = true);
bool client_to_screen(t_window window, t_point& point);
bool screen_to_client(t_window window, t_point& point);
bool invalidate_rect(t_window window, const t_rect* rect, bool erase);
bool update_window(t_window window);
t_point get_screen_size();
// The deepest visible, enabled window under a screen point (top-level windows last shown
// first), or null.
t_window window_from_point(t_point screen);

t_window set_focus(t_window window);  // the window that had the focus
t_window get_focus();
t_window set_active_window(t_window window);  // the previously active window
t_window get_active_window();
t_window set_capture(t_window window);
bool release_capture();
t_window get_capture();

// Timers: WM_TIMER is queued for the window when the queue is empty and the time has come (the
// callback, when given, is called by dispatch_message instead of the window procedure).
using t_timer_proc = void (*)(t_window window, uint32_t message, uintptr_t id, uint32_t time);
uintptr_t set_timer(t_window window, uintptr_t id, uint32_t milliseconds, t_timer_proc proc = nullptr);
bool kill_timer(t_window window, uintptr_t id);
// The milliseconds the timers see: the real clock plus what advance_ui_clock added.
uint64_t ui_clock();

// Moves, sizes, shows or hides a window (the insert-after window is not used: our windows
// overlap in the order they were last shown).
enum : uint32_t {
  SWP_NOSIZE = 0x0001,
  SWP_NOMOVE = 0x0002,
  SWP_NOZORDER = 0x0004,
  SWP_NOACTIVATE = 0x0010,
  SWP_SHOWWINDOW = 0x0040,
  SWP_HIDEWINDOW = 0x0080,
};
bool set_window_pos(t_window window, t_window insert_after, int32_t x, int32_t y, int32_t width, int32_t height,
                    uint32_t flags);
bool set_foreground_window(t_window window);
enum : int32_t { SM_CXSCREEN = 0, SM_CYSCREEN = 1 };
int32_t get_system_metrics(int32_t index);
// A message number of our own for a name: the same number for the same name (ignoring case),
// from 0xC000 up.
uint32_t register_window_message(const std::string& name);

// Painting: nothing is drawn on a window, so the area to paint is its client area.
struct t_paint {
  t_rect area;
};
bool begin_paint(t_window window, t_paint& paint);
bool end_paint(t_window window, const t_paint& paint);

// The clipboard holds text; open_clipboard must come first and close_clipboard last.
bool open_clipboard(t_window owner);
bool empty_clipboard();
bool set_clipboard_text(const std::string& text);
bool get_clipboard_text(std::string& out);
bool close_clipboard();

// ---- fonts ------------------------------------------------------------------------------------
struct t_font_rec;
struct t_font_desc {
  std::string face;
  int32_t height = 0, width = 0, weight = 400;
  uint8_t italic = 0, underline = 0, strike_out = 0, char_set = 1, out_precision = 0, clip_precision = 0, quality = 0,
          pitch_and_family = 0;
};
t_font create_font(const t_font_desc& desc);
bool delete_font(t_font font);
// The description of a live font; null for one that was deleted.
const t_font_desc* font_desc(t_font font);

// ---- keys and the cursor ---------------------------------------------------------------------
// The key state the simulated user sets: 0x8000 while the key is down.
int16_t get_async_key_state(uint32_t vkey);
int16_t get_key_state(uint32_t vkey);
// The state of every key: 0x80 while down.
bool get_keyboard_state(uint8_t state[256]);
// The keyboard layout: one, the US layout, whose code is its Windows layout handle value.
using t_keyboard_layout = uintptr_t;
t_keyboard_layout get_keyboard_layout(uint32_t thread);
// The character a key gives with the key state (letters, digits, space, Enter, Esc, Backspace,
// Tab): 1 with the character, 0 for a key without one.
int32_t to_ascii(uint32_t vkey, uint32_t scan_code, const uint8_t state[256], char* out, uint32_t flags,
                 t_keyboard_layout layout);
// The display counter of the system cursor: shown while it is 0 or more. The new count.
int32_t show_cursor(bool show);
// Shift and Control also report their left-hand keys.
bool get_cursor_pos(t_point& out);
bool set_cursor_pos(int32_t x, int32_t y);

}  // namespace plat
