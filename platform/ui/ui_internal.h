// Records behind the user-interface handles, shared by the sources of the area (not a public
// header: code above the platform layer uses the ui_*.h headers).
#pragma once

#include <array>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ui_desktop.h"
#include "ui_user.h"

namespace plat {

// The state of a control, kept in its window record.
struct t_control_state {
  virtual ~t_control_state() = default;
};

}  // namespace plat

struct plat::t_window_rec {
  std::string class_name;
  t_window_proc proc = nullptr;
  t_window_proc dialog_proc = nullptr;  // dialogs: the procedure their owner gave
  std::string text;
  uint32_t style = 0;
  uint32_t ex_style = 0;
  uint32_t id = 0;
  t_window parent = nullptr;  // children: the parent; top-level windows: the owner
  std::vector<t_window> children;
  t_rect rect;  // children: in the parent's client area; top-level windows: on the screen
  intptr_t user_data = 0;
  t_menu menu = nullptr;
  t_font font = nullptr;
  bool destroying = false;
  std::unique_ptr<t_control_state> control;

  bool is_child() const { return (style & WS_CHILD) != 0; }
};

struct plat::t_menu_rec {
  struct t_item {
    uint32_t id = 0;
    uint32_t flags = 0;  // MF_*
    std::string text;
    t_menu popup = nullptr;  // owned
  };
  std::vector<t_item> items;
  bool popup = false;
};

struct plat::t_font_rec {
  t_font_desc desc;
};

namespace plat {

struct t_timer {
  t_window window;
  uintptr_t id;
  uint32_t interval;
  uint64_t due;
  t_timer_proc proc;
  bool queued;
};

struct t_ui_state {
  // Window classes by (upper-cased name, module that registered them), as each module has its
  // own classes; the built-in ones belong to this library.
  struct t_class {
    t_window_proc proc;
    std::string module_file;  // the file of the registering module, to tell a stale entry
  };
  std::map<std::pair<std::string, const void*>, t_class> classes;
  std::set<t_window> live;
  std::vector<t_window> top_levels;  // in z order, the top last
  std::deque<t_message> queue;
  t_window focus = nullptr;
  t_window active = nullptr;
  t_window capture = nullptr;
  std::vector<t_timer> timers;
  uintptr_t next_timer_id = 1;
  uint64_t clock_offset = 0;
  std::array<bool, 256> keys{};
  t_point cursor;
  t_point screen{1024, 768};
  std::set<t_font> fonts;
  std::set<t_menu> menus;  // every live menu, sub-menus included
  std::deque<t_user_step> steps;
  uint64_t idle_polls = 0;     // empty polls since the user closed the dialog below
  t_window closing = nullptr;  // the dialog the user closed when its steps ran out
  std::deque<t_ui_answer> answers;
  std::vector<std::string> message_names;  // registered window messages, from 0xC000
  int32_t cursor_count = 0;
  bool clipboard_open = false;
  std::string clipboard;
  std::vector<std::string> shown;
  std::string last_picker_title;   // the title of the last file picker shown
  std::string last_picker_folder;  // the folder of the last file chosen with a picker
  t_change_listener change_listener;
};

t_ui_state& ui_state();
void register_builtin_controls();
// The module (its load address) that holds a code address; null when none does.
const void* module_of(const void* address);
// create_window and the dialog creators on behalf of the module that called them.
t_window create_window_for(const void* module, const std::string& class_name, const std::string& text, uint32_t style,
                           int32_t x, int32_t y, int32_t width, int32_t height, t_window parent, uint32_t id,
                           void* create_param, uint32_t ex_style);
t_window create_dialog_for(const void* module, const t_dialog_template& tmpl, t_window parent,
                           t_window_proc dialog_proc, t_lparam param);
void register_dialog_class();
// Sends WM_COMMAND (notification, control) to the control's parent, when it has one.
void notify_parent_command(t_window control, uint32_t code);
// Sends WM_NOTIFY with the header (from, id and code filled here) to the control's parent.
t_lresult notify_parent(t_window control, t_nmhdr& hdr, uint32_t code);
// The screen position of a window's client origin.
t_point client_origin(t_window window);
std::string upper(std::string text);
bool equal_nocase(const std::string& a, const std::string& b);
bool prefix_nocase(const std::string& text, const std::string& prefix);
// Copies text into a caller's buffer of max bytes, NUL-ended and clipped; the bytes copied.
int32_t copy_text(const std::string& text, char* buffer, int32_t max);
void forget_menu_tree(t_menu menu);
// The character a key gives (0: none), as translate_message and to_ascii make it.
uint32_t char_of_key(uint32_t vkey, bool shift);

// The screen (ui_screen.cpp): takes its pending events (peek_message calls it), and forgets a
// window that is destroyed or retitles it.
void pump_screen();
void screen_window_destroyed(t_window window);
void screen_window_retitled(t_window window);
// The window was placed (set_window_pos): a popup over the whole screen (from its origin, at
// least the screen's size) shows full screen in the desktop's mode; any other place leaves full
// screen and gives the SDL window the window's size.
void screen_window_placed(t_window window);
// The screen's pointer (ui_mouse.cpp): the cursor goes to the client point of the window, which
// receives the message as the simulated user's would; the relative devices add the motion.
void screen_mouse_move(t_window window, t_point client, int32_t dx, int32_t dy);
void screen_mouse_button(t_window window, t_point client, uint32_t button, bool down);
void screen_mouse_wheel(t_window window, int32_t delta);

// The change signal (ui_desktop.h): the layer raises it after a record may have changed.
void signal_change(t_window window);
// The desktop presenter (ui_desktop_qt.cpp), when it runs: takes the desktop's events, turns
// what the person did into messages and mirrors the changed records (peek_message calls it).
void pump_desktop();
// Blocks until the desktop has something for the queue or the clock reaches the time (ui_clock
// milliseconds); false at once when no person is present.
bool wait_for_person(uint64_t until);
// A message box, picker or colour chooser put to the person; false when no person is present
// (the simulated user answers then). The result goes to answer / the record.
bool ask_person_message_box(t_window owner, const std::string& text, const std::string& caption, uint32_t type,
                            int32_t& answer);
bool ask_person_file(t_open_file_name& ofn, bool save, bool& chosen);
bool ask_person_folder(t_browse_info& info, std::string& path, bool& chosen);
bool ask_person_color(t_choose_color& cc, bool& chosen);

}  // namespace plat
