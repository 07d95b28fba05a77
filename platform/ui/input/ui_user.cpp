// The simulated user: its scripted steps and answers, and the actions of its hands.
#include "ui_internal.h"

namespace plat {

// Plays a user by queueing scripted steps and answers, and by sending windows the messages that
// clicks and keys produce. The actions on windows use send_message, so the handlers have run by
// the time an action returns. As a handler may destroy its window or move the focus, the actions
// check the target again between messages.
void set_user_steps(std::vector<t_user_step> steps) {
  t_ui_state& s = ui_state();
  s.steps.assign(std::make_move_iterator(steps.begin()), std::make_move_iterator(steps.end()));
  // Idle polls counted under the previous script must not count against the new one.
  s.idle_polls = 0;
}

void add_user_step(t_user_step step) { ui_state().steps.push_back(std::move(step)); }

size_t pending_user_steps() { return ui_state().steps.size(); }

void push_ui_answer(const t_ui_answer& answer) { ui_state().answers.push_back(answer); }

const std::vector<std::string>& ui_shown_log() { return ui_state().shown; }

// ---- the user's hands ---------------------------------------------------------------------------

static bool reachable(t_window w) {
  // A disabled window anywhere from the target up to its top-level window blocks the click; the
  // owner of a top-level window is not looked at.
  for (t_window p = w; is_window(p); p = p->is_child() ? p->parent : nullptr)
    if (!is_window_enabled(p)) return false;
  return is_window(w);
}

void user_click_at(t_window window, t_point client) {
  if (!reachable(window)) return;
  t_point screen = client;
  client_to_screen(window, screen);
  set_cursor_pos(screen.x, screen.y);
  // The key state changes before each message, so a handler that asks for the button sees it held
  // during the down and free during the up.
  set_key_down(VK_LBUTTON, true);
  t_lparam lp = make_lparam(client.x, client.y);
  send_message(window, WM_LBUTTONDOWN, 0, lp);
  set_key_down(VK_LBUTTON, false);
  if (is_window(window)) send_message(window, WM_LBUTTONUP, 0, lp);
}

void user_click(t_window window) {
  if (!is_window(window)) return;
  t_rect r;
  get_client_rect(window, r);
  user_click_at(window, t_point{r.right / 2, r.bottom / 2});
}

void user_double_click_at(t_window window, t_point client) {
  user_click_at(window, client);
  // The first click may have disabled or destroyed the window, in which case the second press is
  // dropped.
  if (!reachable(window)) return;
  t_lparam lp = make_lparam(client.x, client.y);
  send_message(window, WM_LBUTTONDBLCLK, 0, lp);
  if (is_window(window)) send_message(window, WM_LBUTTONUP, 0, lp);
}

void user_key(uint32_t vkey) {
  t_window target = get_focus();
  set_key_down(vkey, true);
  if (target) {
    send_message(target, WM_KEYDOWN, vkey, 1);
    // The character the key down translates into goes where the key down went.
    t_message km{target, WM_KEYDOWN, vkey, 1};
    size_t before = queued_message_count();
    translate_message(km);
    // A queue that has grown means the key gave a character; it is taken off the back and sent
    // now, ahead of older queued messages and before WM_KEYUP.
    auto& q = ui_state().queue;
    if (q.size() > before) {
      t_message ch = q.back();
      q.pop_back();
      send_message(ch.window, ch.message, ch.wparam, ch.lparam);
    }
  }
  set_key_down(vkey, false);
  if (is_window(target)) send_message(target, WM_KEYUP, vkey, static_cast<t_lparam>(0xC0000001u));
}

void user_retype_combo(t_window combo, const std::string& now) {
  if (!is_window(combo)) return;
  const std::string was = get_window_text(combo);
  size_t head = 0;
  while (head < was.size() && head < now.size() && was[head] == now[head]) ++head;
  if (get_focus() != combo) set_focus(combo);
  // Only the part after the common start is retyped: from "abcd" to "abxy" head is 2, so two
  // Backspaces go out, then 'x' and 'y'.
  for (size_t i = head; i < was.size(); ++i) {
    send_message(combo, WM_CHAR, VK_BACK, 1);
    if (!is_window(combo)) return;
  }
  for (size_t i = head; i < now.size(); ++i) {
    send_message(combo, WM_CHAR, static_cast<unsigned char>(now[i]), 1);
    if (!is_window(combo)) return;
  }
}

void user_type(const std::string& text) {
  for (char c : text) {
    // The focus is read anew for each character, as a handler may move it while the text is typed.
    t_window target = get_focus();
    if (!target) return;
    send_message(target, WM_CHAR, static_cast<unsigned char>(c), 1);
  }
}

}  // namespace plat
