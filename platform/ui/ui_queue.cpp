// Sent and posted messages, the queue, modal polling with the simulated user, and timers.
#include <algorithm>
#include <chrono>
#include <cstdio>

#include "ui_internal.h"
#include "ui_screen.h"

namespace plat {

t_lresult send_message(t_window window, uint32_t message, t_wparam wparam, t_lparam lparam) {
  if (!is_window(window) || !window->proc) return 0;
  const t_lresult result = window->proc(window, message, wparam, lparam);
  signal_change(window);
  return result;
}

bool post_message(t_window window, uint32_t message, t_wparam wparam, t_lparam lparam) {
  if (window && !is_window(window)) return false;
  ui_state().queue.push_back(t_message{window, message, wparam, lparam});
  return true;
}

void post_quit_message(int32_t code) { post_message(nullptr, WM_QUIT, static_cast<t_wparam>(code), 0); }

size_t queued_message_count() { return ui_state().queue.size(); }

uint64_t ui_clock() {
  using namespace std::chrono;
  auto now = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  return static_cast<uint64_t>(now) + ui_state().clock_offset;
}

void advance_ui_clock(uint64_t milliseconds) { ui_state().clock_offset += milliseconds; }

static void queue_due_timers() {
  t_ui_state& s = ui_state();
  uint64_t now = ui_clock();
  for (t_timer& t : s.timers) {
    if (t.queued || now < t.due) continue;
    t.queued = true;
    t.due = now + t.interval;
    s.queue.push_back(t_message{t.window, WM_TIMER, t.id, reinterpret_cast<t_lparam>(t.proc)});
  }
}

// When the first timer that is not queued yet comes due; a while ahead when there is none, so
// that a waiting loop still looks around now and then.
static uint64_t next_timer_due() {
  constexpr uint64_t LOOK_AROUND_MS = 100;
  uint64_t due = ui_clock() + LOOK_AROUND_MS;
  for (const t_timer& t : ui_state().timers)
    if (!t.queued) due = std::min(due, t.due);
  return due;
}

// A dialog that waits for the user: visible, and without an owner or with its owner disabled
// (a modal dialog disables its owner; a modeless one beside a working window is left alone).
static bool waiting_dialog(t_window w) {
  return w->class_name == UI_CLASS_DIALOG && (w->style & WS_VISIBLE) && (!w->parent || !is_window_enabled(w->parent));
}

// The top-most waiting dialog, the window a user who gives up closes.
static t_window top_dialog() {
  t_ui_state& s = ui_state();
  if (is_window(s.active) && waiting_dialog(s.active)) return s.active;
  for (auto it = s.top_levels.rbegin(); it != s.top_levels.rend(); ++it)
    if (waiting_dialog(*it)) return *it;
  return nullptr;
}

// The simulated user's turn: the next step, or, once they are used up, closing the dialog.
static void user_turn() {
  t_ui_state& s = ui_state();
  if (!s.steps.empty()) {
    t_user_step step = std::move(s.steps.front());
    s.steps.pop_front();
    s.idle_polls = 0;
    if (step) step();
    return;
  }
  t_window dialog = top_dialog();
  if (!dialog) {
    s.idle_polls = 0;
    return;
  }
  // A person in front of the desktop closes the dialog themselves: the loop sleeps until they
  // act or the next timer is due.
  if (wait_for_person(next_timer_due())) {
    s.idle_polls = 0;
    return;
  }
  if (dialog != s.closing) {
    s.closing = dialog;
    s.idle_polls = 0;
  }
  if (s.idle_polls == 0) post_message(dialog, WM_CLOSE, 0, 0);
  // A dialog that refuses to close is left after a while, so that no headless run hangs.
  if (++s.idle_polls > 100000) {
    std::fprintf(stderr, "ui: a modal loop kept polling after its dialog was closed; quitting it\n");
    s.idle_polls = 0;
    post_quit_message(0);
  }
}

bool peek_message(t_message& out, t_window window, uint32_t remove) {
  t_ui_state& s = ui_state();
  // What the person did at the window on the screen, if one is open, and on the desktop's
  // windows joins the queue first.
  pump_screen();
  pump_desktop();
  for (int round = 0; round < 3; ++round) {
    for (auto it = s.queue.begin(); it != s.queue.end(); ++it) {
      if (window && it->window != window) continue;
      out = *it;
      if (remove & PM_REMOVE) {
        if (out.message == WM_TIMER)
          for (t_timer& t : s.timers)
            if (t.window == out.window && t.id == out.wparam) t.queued = false;
        s.queue.erase(it);
      }
      return true;
    }
    if (round == 0)
      queue_due_timers();
    else if (round == 1)
      user_turn();
  }
  return false;
}

void translate_message(const t_message& msg) {
  if (msg.message != WM_KEYDOWN) return;
  // The screen's keys that type a character bring it along in the typed text.
  if (msg.lparam & SCREEN_KEY_TEXT_APART) return;
  uint32_t c = char_of_key(static_cast<uint32_t>(msg.wparam), (get_key_state(VK_SHIFT) & 0x8000) != 0);
  if (c) post_message(msg.window, WM_CHAR, c, msg.lparam);
}

t_lresult dispatch_message(const t_message& msg) {
  if (msg.message == WM_TIMER && msg.lparam) {
    auto proc = reinterpret_cast<t_timer_proc>(msg.lparam);
    proc(msg.window, WM_TIMER, msg.wparam, static_cast<uint32_t>(ui_clock()));
    return 0;
  }
  if (!msg.window) return 0;
  return send_message(msg.window, msg.message, msg.wparam, msg.lparam);
}

t_lresult call_window_proc(t_window_proc proc, t_window window, uint32_t message, t_wparam wparam, t_lparam lparam) {
  if (!proc) return 0;
  return proc(window, message, wparam, lparam);
}

uintptr_t set_timer(t_window window, uintptr_t id, uint32_t milliseconds, t_timer_proc proc) {
  t_ui_state& s = ui_state();
  if (window && !is_window(window)) return 0;
  if (!window) id = s.next_timer_id++;
  for (t_timer& t : s.timers)
    if (t.window == window && t.id == id) {
      t.interval = milliseconds;
      t.due = ui_clock() + milliseconds;
      t.proc = proc;
      return id ? id : 1;
    }
  s.timers.push_back(t_timer{window, id, milliseconds, ui_clock() + milliseconds, proc, false});
  return id ? id : 1;
}

bool kill_timer(t_window window, uintptr_t id) {
  t_ui_state& s = ui_state();
  auto it = std::find_if(s.timers.begin(), s.timers.end(),
                         [&](const t_timer& t) { return t.window == window && t.id == id; });
  if (it == s.timers.end()) return false;
  s.timers.erase(it);
  s.queue.erase(
      std::remove_if(s.queue.begin(), s.queue.end(),
                     [&](const t_message& m) { return m.message == WM_TIMER && m.window == window && m.wparam == id; }),
      s.queue.end());
  return true;
}

uint32_t register_window_message(const std::string& name) {
  auto& names = ui_state().message_names;
  if (name.empty()) return 0;
  for (size_t i = 0; i < names.size(); ++i)
    if (equal_nocase(names[i], name)) return 0xC000u + static_cast<uint32_t>(i);
  if (names.size() >= 0x3FFF) return 0;
  names.push_back(name);
  return 0xC000u + static_cast<uint32_t>(names.size() - 1);
}

}  // namespace plat
