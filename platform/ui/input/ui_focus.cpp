// The focus, the active window and the mouse capture.
#include "ui_internal.h"

namespace plat {

// Keeps the focus, the active window and the mouse capture as three handles in the shared UI state
// and tells the windows concerned through send_message. Each new handle is stored before its own
// messages go out, so a handler that asks sees the new state and may change it again. Giving a
// window the focus first activates its top-level window. The getters answer null for a handle that
// is no longer a live window.
static t_window top_level_of(t_window w) {
  while (is_window(w) && w->is_child()) w = w->parent;
  return w;
}

t_window set_focus(t_window window) {
  t_ui_state& s = ui_state();
  t_window old = s.focus;
  if (window && !is_window(window)) return old;
  if (window == old) return old;
  if (window) {
    t_window top = top_level_of(window);
    if (top != s.active) set_active_window(top);
  }
  s.focus = window;
  // The old window is checked because it may be null, or destroyed by a handler that ran during
  // the activation above.
  if (is_window(old)) send_message(old, WM_KILLFOCUS, reinterpret_cast<t_wparam>(window), 0);
  // The focus may have moved again while the old window let it go.
  if (window && s.focus == window) send_message(window, WM_SETFOCUS, reinterpret_cast<t_wparam>(old), 0);
  return is_window(old) ? old : nullptr;
}

t_window get_focus() {
  t_ui_state& s = ui_state();
  return is_window(s.focus) ? s.focus : nullptr;
}

t_window set_active_window(t_window window) {
  t_ui_state& s = ui_state();
  t_window old = is_window(s.active) ? s.active : nullptr;
  if (window && !is_window(window)) return old;
  // A child stands for its top-level window here; null passes through unchanged and deactivates
  // the current one.
  window = top_level_of(window);
  if (window == old) return old;
  s.active = window;
  if (old) send_message(old, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<t_lparam>(window));
  if (window) send_message(window, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<t_lparam>(old));
  return old;
}

t_window get_active_window() {
  t_ui_state& s = ui_state();
  return is_window(s.active) ? s.active : nullptr;
}

t_window set_capture(t_window window) {
  t_ui_state& s = ui_state();
  t_window old = is_window(s.capture) ? s.capture : nullptr;
  s.capture = is_window(window) ? window : nullptr;
  // Capturing again with the same window sends nothing; a dead or null window ends the capture,
  // and the old holder gets a null lparam.
  if (old && old != s.capture) send_message(old, WM_CAPTURECHANGED, 0, reinterpret_cast<t_lparam>(s.capture));
  return old;
}

bool release_capture() {
  set_capture(nullptr);
  return true;
}

t_window get_capture() {
  t_ui_state& s = ui_state();
  return is_window(s.capture) ? s.capture : nullptr;
}

bool set_foreground_window(t_window window) {
  if (!is_window(window)) return false;
  set_active_window(window);
  return true;
}

}  // namespace plat
