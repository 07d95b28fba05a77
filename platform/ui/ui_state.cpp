// The state the user-interface area shares, text helpers, notifications and the reset between tests.
#include <algorithm>
#include <cstring>

#include "ui_internal.h"

namespace plat {

// Gives the user-interface area one shared state record and the helpers built on it. The first
// access creates the record and registers the built-in controls; the flag is set beforehand, so a
// nested call made during registration does not start it again. Controls report to their parent
// through the two notify functions, which do nothing for a window that is gone or is not a child.
// reset_ui destroys the windows before it clears queues and input state, and does not touch the
// change listener.
t_ui_state& ui_state() {
  static t_ui_state state;
  static bool builtins = false;
  if (!builtins) {
    builtins = true;
    register_builtin_controls();
  }
  return state;
}

std::string upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return text;
}

static char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool equal_nocase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (fold(a[i]) != fold(b[i])) return false;
  return true;
}

bool prefix_nocase(const std::string& text, const std::string& prefix) {
  if (prefix.size() > text.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (fold(text[i]) != fold(prefix[i])) return false;
  return true;
}

// Returns the characters copied, without the terminator, which takes one place of max: "monitor"
// with max 5 leaves "moni" and returns 4.
int32_t copy_text(const std::string& text, char* buffer, int32_t max) {
  if (!buffer || max <= 0) return 0;
  int32_t n = static_cast<int32_t>(std::min<size_t>(text.size(), static_cast<size_t>(max - 1)));
  std::memcpy(buffer, text.data(), static_cast<size_t>(n));
  buffer[n] = '\0';
  return n;
}

void notify_parent_command(t_window control, uint32_t code) {
  if (!is_window(control) || !control->is_child()) return;
  send_message(control->parent, WM_COMMAND, make_wparam(control->id, code), reinterpret_cast<t_lparam>(control));
}

t_lresult notify_parent(t_window control, t_nmhdr& hdr, uint32_t code) {
  if (!is_window(control) || !control->is_child()) return 0;
  hdr.from = control;
  hdr.id_from = control->id;
  hdr.code = code;
  return send_message(control->parent, WM_NOTIFY, control->id, reinterpret_cast<t_lparam>(&hdr));
}

void set_change_listener(t_change_listener listener) { ui_state().change_listener = std::move(listener); }

void signal_change(t_window window) {
  const t_change_listener& listener = ui_state().change_listener;
  if (listener) listener(window);
}

std::vector<t_window> top_level_windows() { return ui_state().top_levels; }

void reset_ui() {
  t_ui_state& s = ui_state();
  while (!s.top_levels.empty()) {
    t_window w = s.top_levels.back();
    // A window already being destroyed is just dropped from the list; if it stayed there, the loop
    // would not end.
    if (w->destroying) {
      s.top_levels.pop_back();
      continue;
    }
    destroy_window(w);
  }
  // The handles are copied first because destroy_menu may change the set, and count skips a menu
  // that went away with another.
  for (t_menu m : std::vector<t_menu>(s.menus.begin(), s.menus.end()))
    if (s.menus.count(m)) destroy_menu(m);
  for (t_font f : s.fonts) delete f;
  s.fonts.clear();
  s.queue.clear();
  s.timers.clear();
  s.focus = s.active = s.capture = nullptr;
  s.keys.fill(false);
  s.cursor = t_point{};
  s.screen = t_point{1024, 768};
  s.steps.clear();
  s.idle_polls = 0;
  s.closing = nullptr;
  s.answers.clear();
  s.shown.clear();
  s.message_names.clear();
  s.cursor_count = 0;
  s.clipboard_open = false;
  s.clipboard.clear();
}

}  // namespace plat
