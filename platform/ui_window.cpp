// Windows, messages, the queue, timers, focus and activation of the user-interface area.
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "ui_internal.h"

namespace plat {

// Keeps a headless window system in one process-wide state object: a set of live handles,
// z-ordered top-level windows, a message queue, timers, focus, activation and capture. Code
// creates windows through a class lookup, then sends messages straight to their procedures or
// posts them to the queue, which a peek, translate and dispatch loop drains. When the queue runs
// dry, peeking first queues due timers and then lets a scripted user act, so modal loops can end
// unattended. Handles are raw pointers checked against the live set before use, because a message
// handler may destroy windows in the middle of a call.
t_ui_state& ui_state() {
  static t_ui_state state;
  static bool builtins = false;
  if (!builtins) {
    // Set before the registration call, because register_class itself calls ui_state(); with the
    // flag still false that nested call would start the registration again.
    builtins = true;
    register_builtin_controls();
  }
  return state;
}

// Changes ASCII letters only ('a' 97 becomes 'A' 65); other bytes pass through, so the result does
// not depend on the locale.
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

// Copies at most max - 1 bytes and ends them with a NUL; the result is the count without it.
// "hello" with max 4 stores "hel" and returns 3. A null buffer or a max of 0 or less writes
// nothing.
int32_t copy_text(const std::string& text, char* buffer, int32_t max) {
  if (!buffer || max <= 0) return 0;
  int32_t n = static_cast<int32_t>(std::min<size_t>(text.size(), static_cast<size_t>(max - 1)));
  std::memcpy(buffer, text.data(), static_cast<size_t>(n));
  buffer[n] = '\0';
  return n;
}

// ---- classes and windows ---------------------------------------------------------------------

const void* module_of(const void* address) {
  Dl_info info{};
  // dladdr returns 0 when the address lies in no loaded object. The load base it reports otherwise
  // serves as the identity of the module.
  if (!address || !dladdr(address, &info)) return nullptr;
  return info.dli_fbase;
}

static std::string module_file_of(const void* address) {
  Dl_info info{};
  if (!address || !dladdr(address, &info) || !info.dli_fname) return {};
  return info.dli_fname;
}

// A class whose module was unloaded (its procedure no longer lies in the module that registered
// it) is forgotten, so that a module loaded again can register its class anew.
static bool class_is_live(const void* module, const t_ui_state::t_class& c) {
  // The base address alone is not enough: after an unload another library may be mapped at the
  // same place, so the file path recorded at registration must match too.
  return module_of(reinterpret_cast<const void*>(c.proc)) == module &&
         module_file_of(reinterpret_cast<const void*>(c.proc)) == c.module_file;
}

// Classes are keyed by upper-case name and the module that holds the procedure, so two modules can
// use one name without clashing. A live duplicate is refused; a stale entry is dropped and
// replaced.
bool register_class(const std::string& name, t_window_proc proc) {
  if (!proc) return false;
  const void* module = module_of(reinterpret_cast<const void*>(proc));
  auto& classes = ui_state().classes;
  auto key = std::make_pair(upper(name), module);
  auto it = classes.find(key);
  if (it != classes.end()) {
    if (class_is_live(module, it->second)) return false;
    classes.erase(it);
  }
  classes.emplace(key, t_ui_state::t_class{proc, module_file_of(reinterpret_cast<const void*>(proc))});
  return true;
}

// Looks the pointer up without dereferencing it, so a handle whose window was already freed can be
// passed here.
bool is_window(t_window window) { return window && ui_state().live.count(window) != 0; }

// The class as the module sees it: its own, else a built-in one.
static t_window_proc find_class(const void* module, const std::string& name) {
  auto& classes = ui_state().classes;
  std::string key = upper(name);
  // The module holding this code, found from the address of one of its own functions. It is the
  // fallback owner in the lookup below, and its base cannot change while this code is loaded.
  static const void* const self = module_of(reinterpret_cast<const void*>(&module_of));
  // The caller's module comes first, so its own class hides a built-in one of the same name. Stale
  // entries met on the way are erased.
  for (const void* m : {module, self}) {
    auto it = classes.find(std::make_pair(key, m));
    if (it == classes.end()) continue;
    if (class_is_live(m, it->second)) return it->second.proc;
    classes.erase(it);
  }
  return nullptr;
}

t_window create_window(const std::string& class_name, const std::string& text, uint32_t style, int32_t x,
                       int32_t y, int32_t width, int32_t height, t_window parent, uint32_t id,
                       void* create_param, uint32_t ex_style) {
  // The return address lies in the calling code, which tells whose classes to search. It has to be
  // read in this function itself; in a helper it would point back into this module.
  return create_window_for(module_of(__builtin_return_address(0)), class_name, text, style, x, y, width, height,
                           parent, id, create_param, ex_style);
}

// Returns null for an unknown class, a dead parent, a child style without a parent, or a window
// that did not survive its own creation. A window without the child style may still have a parent,
// which then acts as its owner.
t_window create_window_for(const void* module, const std::string& class_name, const std::string& text,
                           uint32_t style, int32_t x, int32_t y, int32_t width, int32_t height, t_window parent,
                           uint32_t id, void* create_param, uint32_t ex_style) {
  t_ui_state& s = ui_state();
  t_window_proc proc = find_class(module, class_name);
  if (!proc) return nullptr;
  if (parent && !is_window(parent)) return nullptr;
  if ((style & WS_CHILD) && !parent) return nullptr;
  auto* w = new t_window_rec;
  w->class_name = class_name;
  w->proc = proc;
  w->text = text;
  w->style = style;
  w->ex_style = ex_style;
  w->id = id;
  w->parent = parent;
  // Negative sizes become empty rectangles: x 10 with width -5 gives left 10 and right 10.
  w->rect = t_rect{x, y, x + std::max(width, 0), y + std::max(height, 0)};
  // The window must be in the live set and linked to its parent or the z-order before WM_CREATE,
  // since send_message ignores handles that are not live and the handler may already look the
  // window up.
  s.live.insert(w);
  if (w->is_child())
    parent->children.push_back(w);
  else
    s.top_levels.push_back(w);
  // A reply of -1 vetoes the creation. The window is then taken down in the normal way, so its
  // procedure still gets WM_DESTROY and WM_NCDESTROY.
  if (send_message(w, WM_CREATE, 0, reinterpret_cast<t_lparam>(create_param)) == -1) {
    destroy_window(w);
    return nullptr;
  }
  // The handler may have destroyed the window without returning -1; w would then point to freed
  // memory.
  if (!is_window(w)) return nullptr;
  if ((style & WS_VISIBLE) && !w->is_child()) set_active_window(w);
  return w;
}

// Takes a window down in a fixed order: owned top-level windows, WM_DESTROY to the window, its
// children, WM_NCDESTROY, then unlinking and freeing. The window stays live until the end so that
// both messages reach its procedure. Handlers run in between and may destroy other windows, hence
// the repeated is_window checks.
static void destroy_tree(t_window w) {
  t_ui_state& s = ui_state();
  // Makes destroy_window refuse this window from now on, so a handler that destroys it again
  // cannot cause a second delete.
  w->destroying = true;
  // Owned top-level windows go first, as their owner's do.
  std::vector<t_window> owned;
  // Collected into a separate list first, because each nested destroy_tree erases from top_levels
  // and would invalidate this iteration.
  for (t_window t : s.top_levels)
    if (t->parent == w && !t->destroying) owned.push_back(t);
  for (t_window t : owned)
    if (is_window(t)) destroy_tree(t);
  if (s.focus == w) s.focus = nullptr;
  if (s.capture == w) s.capture = nullptr;
  if (s.active == w) s.active = nullptr;
  if (s.closing == w) s.closing = nullptr;
  send_message(w, WM_DESTROY, 0, 0);
  // A copy, since every destroyed child removes itself from the parent's own list.
  std::vector<t_window> kids = w->children;
  for (t_window c : kids)
    if (is_window(c) && !c->destroying) destroy_tree(c);
  send_message(w, WM_NCDESTROY, 0, 0);
  // Unlink and free.
  if (w->is_child() && is_window(w->parent)) {
    auto& siblings = w->parent->children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), w), siblings.end());
  }
  s.top_levels.erase(std::remove(s.top_levels.begin(), s.top_levels.end(), w), s.top_levels.end());
  // Timers and queued messages hold the raw window pointer, so they have to go before the window
  // is freed; otherwise a later peek could hand out a dangling handle.
  s.timers.erase(std::remove_if(s.timers.begin(), s.timers.end(), [w](const t_timer& t) { return t.window == w; }),
                 s.timers.end());
  s.queue.erase(std::remove_if(s.queue.begin(), s.queue.end(), [w](const t_message& m) { return m.window == w; }),
                s.queue.end());
  if (w->menu) destroy_menu(w->menu);
  s.live.erase(w);
  delete w;
}

bool destroy_window(t_window window) {
  if (!is_window(window) || window->destroying) return false;
  destroy_tree(window);
  return true;
}

// Calls the procedure directly and returns its answer; the queue is not involved. A dead or null
// window yields 0, which lets callers send to a window that an earlier handler may have destroyed.
t_lresult send_message(t_window window, uint32_t message, t_wparam wparam, t_lparam lparam) {
  if (!is_window(window) || !window->proc) return 0;
  return window->proc(window, message, wparam, lparam);
}

// A null window is accepted and means a message for no window, as WM_QUIT is; a non-null handle
// must be live.
bool post_message(t_window window, uint32_t message, t_wparam wparam, t_lparam lparam) {
  if (window && !is_window(window)) return false;
  ui_state().queue.push_back(t_message{window, message, wparam, lparam});
  return true;
}

// The quit request queues behind whatever was posted earlier. It has no window, so a peek that
// filters by window does not return it.
void post_quit_message(int32_t code) { post_message(nullptr, WM_QUIT, static_cast<t_wparam>(code), 0); }

size_t queued_message_count() { return ui_state().queue.size(); }

uint64_t ui_clock() {
  using namespace std::chrono;
  auto now = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  return static_cast<uint64_t>(now) + ui_state().clock_offset;
}

// Shifts the clock without waiting, so timers can be made due at once by the next peek.
void advance_ui_clock(uint64_t milliseconds) { ui_state().clock_offset += milliseconds; }

static void queue_due_timers() {
  t_ui_state& s = ui_state();
  uint64_t now = ui_clock();
  for (t_timer& t : s.timers) {
    if (t.queued || now < t.due) continue;
    // At most one WM_TIMER per timer waits in the queue; the flag is cleared when peek_message
    // removes it.
    t.queued = true;
    // Counted from now and not from the missed due time, so late polls do not cause a burst. With
    // interval 50 and due 100, a poll at 270 queues one message and sets due to 320.
    t.due = now + t.interval;
    s.queue.push_back(t_message{t.window, WM_TIMER, t.id, reinterpret_cast<t_lparam>(t.proc)});
  }
}

// A dialog that waits for the user: visible, and without an owner or with its owner disabled
// (a modal dialog disables its owner; a modeless one beside a working window is left alone).
static bool waiting_dialog(t_window w) {
  return w->class_name == UI_CLASS_DIALOG && (w->style & WS_VISIBLE) &&
         (!w->parent || !is_window_enabled(w->parent));
}

// The top-most waiting dialog, the window a user who gives up closes.
static t_window top_dialog() {
  t_ui_state& s = ui_state();
  // The active window is preferred even when another waiting dialog lies above it in the z-order;
  // otherwise the list is searched from its back, which is the top.
  if (is_window(s.active) && waiting_dialog(s.active)) return s.active;
  for (auto it = s.top_levels.rbegin(); it != s.top_levels.rend(); ++it)
    if (waiting_dialog(*it)) return *it;
  return nullptr;
}

// The simulated user's turn: the next step, or, once they are used up, closing the dialog.
static void user_turn() {
  t_ui_state& s = ui_state();
  if (!s.steps.empty()) {
    // The step is moved out and removed before it runs: it may open a dialog whose own loop polls
    // again, and that inner poll must get the following step, not this one.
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
  // A different dialog than last time starts its own count, so it gets its own WM_CLOSE and the
  // full number of polls.
  if (dialog != s.closing) {
    s.closing = dialog;
    s.idle_polls = 0;
  }
  // WM_CLOSE is posted on the first poll only, not on each one. The 100001st poll for the same
  // dialog posts WM_QUIT and resets the count, so a further poll would begin with WM_CLOSE again.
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
  // Scans the queue up to three times: as it stands, after due timers were added, and after the
  // simulated user's turn. Posted messages thus come before timers, and the user acts only when
  // nothing else matches. When false is returned, out is unchanged.
  for (int round = 0; round < 3; ++round) {
    for (auto it = s.queue.begin(); it != s.queue.end(); ++it) {
      if (window && it->window != window) continue;
      out = *it;
      if (remove & PM_REMOVE) {
        // Only a removing peek lets the timer queue its next message; a message merely looked at
        // is still waiting.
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

// Relies on letter and digit key codes being equal to their ASCII codes: 'A' (65) without shift
// gives 97, 'a'. Shifted digits and keys not listed give 0, meaning no character.
uint32_t char_of_key(uint32_t vkey, bool shift) {
  if (vkey >= 'A' && vkey <= 'Z') return shift ? vkey : vkey + 32;
  if (vkey >= '0' && vkey <= '9' && !shift) return vkey;
  switch (vkey) {
    case VK_SPACE: return ' ';
    case VK_RETURN: return '\r';
    case VK_ESCAPE: return 0x1B;
    case VK_BACK: return 0x08;
    case VK_TAB: return '\t';
    default: return 0;
  }
}

void translate_message(const t_message& msg) {
  if (msg.message != WM_KEYDOWN) return;
  uint32_t c = char_of_key(static_cast<uint32_t>(msg.wparam), (get_key_state(VK_SHIFT) & 0x8000) != 0);
  // Goes to the end of the queue, so WM_CHAR arrives after the key message now being handled and
  // after anything already waiting.
  if (c) post_message(msg.window, WM_CHAR, c, msg.lparam);
}

t_lresult dispatch_message(const t_message& msg) {
  if (msg.message == WM_TIMER && msg.lparam) {
    // For a timer with a callback lparam carries the function pointer; the window procedure is
    // bypassed, which is what makes timers without a window work.
    auto proc = reinterpret_cast<t_timer_proc>(msg.lparam);
    proc(msg.window, WM_TIMER, msg.wparam, static_cast<uint32_t>(ui_clock()));
    return 0;
  }
  // Messages without a window, WM_QUIT among them, are dropped here, so a message loop must test
  // for quitting itself.
  if (!msg.window) return 0;
  return send_message(msg.window, msg.message, msg.wparam, msg.lparam);
}

t_lresult call_window_proc(t_window_proc proc, t_window window, uint32_t message, t_wparam wparam,
                           t_lparam lparam) {
  if (!proc) return 0;
  return proc(window, message, wparam, lparam);
}

// The fallback for what a window procedure does not handle. It works on the window record
// directly, so a procedure that keeps its text or font elsewhere has to answer those messages
// itself.
t_lresult def_window_proc(t_window window, uint32_t message, t_wparam wparam, t_lparam lparam) {
  if (!is_window(window)) return 0;
  switch (message) {
    case WM_SETTEXT:
      window->text = lparam ? reinterpret_cast<const char*>(lparam) : "";
      return 1;
    case WM_GETTEXT:
      // wparam is the buffer size including the terminator, and the result leaves the terminator
      // out.
      return copy_text(window->text, reinterpret_cast<char*>(lparam), static_cast<int32_t>(wparam));
    case WM_GETTEXTLENGTH:
      return static_cast<t_lresult>(window->text.size());
    case WM_SETFONT:
      window->font = reinterpret_cast<t_font>(wparam);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<t_lresult>(window->font);
    case WM_CLOSE:
      // Frees the window record, so nothing may touch it after this call.
      destroy_window(window);
      return 0;
    default:
      return 0;
  }
}

intptr_t get_window_long(t_window window, int32_t index) {
  if (!is_window(window)) return 0;
  switch (index) {
    case GWLP_WNDPROC: return reinterpret_cast<intptr_t>(window->proc);
    case GWLP_ID: return window->id;
    case GWL_STYLE: return window->style;
    case GWL_EXSTYLE: return window->ex_style;
    case GWLP_USERDATA: return window->user_data;
    default: return 0;
  }
}

// Returns the previous value. A 0 can mean a dead window, an unknown index or simply an old value
// of 0. Only the field is written: no message is sent, and a changed style does not show, hide or
// activate anything.
intptr_t set_window_long(t_window window, int32_t index, intptr_t value) {
  if (!is_window(window)) return 0;
  intptr_t old = get_window_long(window, index);
  switch (index) {
    case GWLP_WNDPROC: window->proc = reinterpret_cast<t_window_proc>(value); break;
    case GWLP_ID: window->id = static_cast<uint32_t>(value); break;
    case GWL_STYLE: window->style = static_cast<uint32_t>(value); break;
    case GWL_EXSTYLE: window->ex_style = static_cast<uint32_t>(value); break;
    case GWLP_USERDATA: window->user_data = value; break;
    default: return 0;
  }
  return old;
}

// Asks through messages instead of reading the field, so a procedure with its own text is
// respected.
std::string get_window_text(t_window window) {
  if (!is_window(window)) return {};
  auto n = send_message(window, WM_GETTEXTLENGTH, 0, 0);
  if (n <= 0) return {};
  std::string buffer(static_cast<size_t>(n) + 1, '\0');
  auto got = send_message(window, WM_GETTEXT, buffer.size(), reinterpret_cast<t_lparam>(buffer.data()));
  // The reply comes from a window procedure and is not taken at its word: it is limited to 0..n,
  // which also cuts off the terminator. For "abc" the buffer has 4 bytes and ends up as 3.
  buffer.resize(static_cast<size_t>(std::clamp<t_lresult>(got, 0, n)));
  return buffer;
}

bool set_window_text(t_window window, const std::string& text) {
  if (!is_window(window)) return false;
  // Passed as a C string, so text after an embedded NUL is lost. The result is whatever the
  // procedure makes of WM_SETTEXT.
  return send_message(window, WM_SETTEXT, 0, reinterpret_cast<t_lparam>(text.c_str())) != 0;
}

std::string get_class_name(t_window window) { return is_window(window) ? window->class_name : std::string(); }

t_window get_parent(t_window window) { return is_window(window) ? window->parent : nullptr; }

t_window get_dlg_item(t_window dialog, uint32_t id) {
  if (!is_window(dialog)) return nullptr;
  // Looks at direct children only; with duplicate ids the one created first is found.
  for (t_window c : dialog->children)
    if (c->id == id) return c;
  return nullptr;
}

uint32_t get_dlg_ctrl_id(t_window window) { return is_window(window) ? window->id : 0; }

std::vector<t_window> get_children(t_window window) {
  // Returns a copy, so callers can destroy children while walking the list.
  return is_window(window) ? window->children : std::vector<t_window>{};
}

// An empty argument matches anything. The class ignores case while the text must match exactly,
// and the search runs from the bottom of the z-order upwards.
t_window find_window(const std::string& class_name, const std::string& text) {
  for (t_window w : ui_state().top_levels) {
    if (!class_name.empty() && !equal_nocase(w->class_name, class_name)) continue;
    if (!text.empty() && w->text != text) continue;
    return w;
  }
  return nullptr;
}

bool enable_window(t_window window, bool enable) {
  if (!is_window(window)) return false;
  bool was_disabled = (window->style & WS_DISABLED) != 0;
  // No change means no WM_ENABLE. The result tells whether the window was disabled before, not
  // whether the call succeeded.
  if (was_disabled == !enable) return was_disabled;
  if (enable) {
    window->style &= ~WS_DISABLED;
  } else {
    window->style |= WS_DISABLED;
    t_ui_state& s = ui_state();
    // The focus is simply dropped; no WM_KILLFOCUS is sent on this path.
    if (s.focus == window) s.focus = nullptr;
  }
  send_message(window, WM_ENABLE, enable ? 1 : 0, 0);
  return was_disabled;
}

bool is_window_enabled(t_window window) { return is_window(window) && !(window->style & WS_DISABLED); }

bool show_window(t_window window, int32_t command) {
  if (!is_window(window)) return false;
  bool was = (window->style & WS_VISIBLE) != 0;
  bool show = command != SW_HIDE;
  if (show) {
    window->style |= WS_VISIBLE;
    if (!window->is_child()) {
      auto& z = ui_state().top_levels;
      // Taking the window out and appending it raises it to the top, as the back of top_levels is
      // the front of the screen. SW_SHOW and SW_SHOWNA raise without activating.
      z.erase(std::remove(z.begin(), z.end(), window), z.end());
      z.push_back(window);
      if (command != SW_SHOWNA && command != SW_SHOW) set_active_window(window);
    }
  } else {
    window->style &= ~WS_VISIBLE;
  }
  if (was != show) send_message(window, WM_SHOWWINDOW, show ? 1 : 0, 0);
  return was;
}

bool is_window_visible(t_window window) {
  // A child counts as visible only if its whole parent chain is; the walk stops at the top-level
  // window, so a hidden owner does not matter.
  for (t_window w = window; is_window(w); w = w->is_child() ? w->parent : nullptr)
    if (!(w->style & WS_VISIBLE)) return false;
  return is_window(window);
}

// Child rectangles are relative to their parent, so the offsets add up: a child at (10, 20) in a
// window at (100, 50) starts at (110, 70). Windows have no frame here, so this is also the
// window's own corner.
t_point client_origin(t_window window) {
  t_point p;
  for (t_window w = window; is_window(w); w = w->is_child() ? w->parent : nullptr) {
    p.x += w->rect.left;
    p.y += w->rect.top;
  }
  return p;
}

bool get_window_rect(t_window window, t_rect& out) {
  if (!is_window(window)) return false;
  t_point o = client_origin(window);
  out = t_rect{o.x, o.y, o.x + window->rect.width(), o.y + window->rect.height()};
  return true;
}

bool get_client_rect(t_window window, t_rect& out) {
  if (!is_window(window)) return false;
  out = t_rect{0, 0, window->rect.width(), window->rect.height()};
  return true;
}

bool move_window(t_window window, int32_t x, int32_t y, int32_t width, int32_t height, bool repaint) {
  if (!is_window(window)) return false;
  window->rect = t_rect{x, y, x + std::max(width, 0), y + std::max(height, 0)};
  // The messages follow the change, so handlers that query the rectangle see the new one.
  send_message(window, WM_MOVE, 0, make_lparam(x, y));
  send_message(window, WM_SIZE, 0, make_lparam(width, height));
  if (repaint) invalidate_rect(window, nullptr, true);
  return true;
}

bool client_to_screen(t_window window, t_point& point) {
  if (!is_window(window)) return false;
  t_point o = client_origin(window);
  point.x += o.x;
  point.y += o.y;
  return true;
}

bool screen_to_client(t_window window, t_point& point) {
  if (!is_window(window)) return false;
  t_point o = client_origin(window);
  point.x -= o.x;
  point.y -= o.y;
  return true;
}

// Nothing is drawn, so invalidating and updating only report whether the window exists.
bool invalidate_rect(t_window window, const t_rect*, bool) { return is_window(window); }
bool update_window(t_window window) { return is_window(window); }

t_point get_screen_size() { return ui_state().screen; }
void set_screen_size(int32_t width, int32_t height) { ui_state().screen = t_point{width, height}; }

static bool contains(const t_rect& r, t_point p) {
  // Left and top edges belong to the rectangle, right and bottom do not, so adjoining windows
  // never both claim a point.
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// Descends to the deepest visible child under the point, trying later children first as they lie
// on top. A child's part outside its parent cannot be hit, since the parent has to contain the
// point first.
static t_window child_from_point(t_window w, t_point screen) {
  for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) {
    t_window c = *it;
    t_rect r;
    if (!(c->style & WS_VISIBLE) || !get_window_rect(c, r) || !contains(r, screen)) continue;
    return child_from_point(c, screen);
  }
  return w;
}

t_window window_from_point(t_point screen) {
  auto& z = ui_state().top_levels;
  for (auto it = z.rbegin(); it != z.rend(); ++it) {
    t_rect r;
    if (!((*it)->style & WS_VISIBLE) || !get_window_rect(*it, r) || !contains(r, screen)) continue;
    return child_from_point(*it, screen);
  }
  return nullptr;
}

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
    // Activation comes first, so WM_ACTIVATE handlers run before the focus messages.
    if (top != s.active) set_active_window(top);
  }
  // Stored before any focus message is sent, so that handlers asking for the focus already get the
  // new window.
  s.focus = window;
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
  // A child stands for the top-level window that contains it; null stays null and deactivates the
  // current window.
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
  // Sent only when the capture really changes hands, and after the new holder is stored. A null or
  // dead window simply ends the capture.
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

uintptr_t set_timer(t_window window, uintptr_t id, uint32_t milliseconds, t_timer_proc proc) {
  t_ui_state& s = ui_state();
  if (window && !is_window(window)) return 0;
  // A timer without a window gets a fresh id in place of the one passed in; the caller needs the
  // returned id to kill it.
  if (!window) id = s.next_timer_id++;
  for (t_timer& t : s.timers)
    if (t.window == window && t.id == id) {
      // Setting an existing timer again restarts it with the new interval and callback instead of
      // adding a second one.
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
  // A message already queued would still fire after the kill, so it is removed as well.
  s.queue.erase(std::remove_if(s.queue.begin(), s.queue.end(),
                               [&](const t_message& m) {
                                 return m.message == WM_TIMER && m.window == window && m.wparam == id;
                               }),
                s.queue.end());
  return true;
}

t_font create_font(const t_font_desc& desc) {
  auto* f = new t_font_rec{desc};
  ui_state().fonts.insert(f);
  return f;
}

bool delete_font(t_font font) {
  auto& fonts = ui_state().fonts;
  // Erasing from the set first tells whether the handle is known, so a font already deleted is
  // refused without touching its memory.
  if (!fonts.erase(font)) return false;
  delete font;
  return true;
}

const t_font_desc* font_desc(t_font font) { return ui_state().fonts.count(font) ? &font->desc : nullptr; }

int16_t get_async_key_state(uint32_t vkey) { return get_key_state(vkey); }

int16_t get_key_state(uint32_t vkey) {
  const auto& keys = ui_state().keys;
  if (vkey >= keys.size()) return 0;
  bool down = keys[vkey];
  // The general key counts as down when it or either of its left and right variants is down.
  if (vkey == VK_SHIFT) down = down || keys[VK_LSHIFT] || keys[VK_RSHIFT];
  if (vkey == VK_CONTROL) down = down || keys[VK_LCONTROL] || keys[VK_RCONTROL];
  // Only the top bit is used, which makes the value negative as an int16_t; test it with & 0x8000.
  return down ? static_cast<int16_t>(0x8000) : 0;
}

void set_key_down(uint32_t vkey, bool down) {
  auto& keys = ui_state().keys;
  if (vkey < keys.size()) keys[vkey] = down;
}

bool get_cursor_pos(t_point& out) {
  out = ui_state().cursor;
  return true;
}

bool set_cursor_pos(int32_t x, int32_t y) {
  ui_state().cursor = t_point{x, y};
  return true;
}

void notify_parent_command(t_window control, uint32_t code) {
  if (!is_window(control) || !control->is_child()) return;
  send_message(control->parent, WM_COMMAND, make_wparam(control->id, code), reinterpret_cast<t_lparam>(control));
}

// Fills in the header for the caller and returns the parent's answer. The message is sent, not
// posted, so hdr need only live until this call returns.
t_lresult notify_parent(t_window control, t_nmhdr& hdr, uint32_t code) {
  if (!is_window(control) || !control->is_child()) return 0;
  hdr.from = control;
  hdr.id_from = control->id;
  hdr.code = code;
  return send_message(control->parent, WM_NOTIFY, control->id, reinterpret_cast<t_lparam>(&hdr));
}

bool set_window_pos(t_window window, t_window, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t flags) {
  if (!is_window(window)) return false;
  t_rect r = window->rect;
  // Parts the flags exclude are filled from the current rectangle, so one move_window call serves
  // moving, sizing or both.
  if (flags & SWP_NOMOVE) {
    x = r.left;
    y = r.top;
  }
  if (flags & SWP_NOSIZE) {
    width = r.width();
    height = r.height();
  }
  if ((flags & (SWP_NOMOVE | SWP_NOSIZE)) != (SWP_NOMOVE | SWP_NOSIZE))
    move_window(window, x, y, width, height, true);
  if (flags & SWP_SHOWWINDOW) show_window(window, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOWNORMAL);
  // Runs after the show step, so with both flags given the window ends up hidden.
  if (flags & SWP_HIDEWINDOW) show_window(window, SW_HIDE);
  return true;
}

bool set_foreground_window(t_window window) {
  if (!is_window(window)) return false;
  set_active_window(window);
  return true;
}

int32_t get_system_metrics(int32_t index) {
  t_point screen = get_screen_size();
  return index == SM_CXSCREEN ? screen.x : index == SM_CYSCREEN ? screen.y : 0;
}

uint32_t register_window_message(const std::string& name) {
  auto& names = ui_state().message_names;
  if (name.empty()) return 0;
  // A name seen before, in any letter case, gets its old number, so separate callers agree on it.
  // Numbers are 0xC000 plus the list position: the third name gets 0xC002.
  for (size_t i = 0; i < names.size(); ++i)
    if (equal_nocase(names[i], name)) return 0xC000u + static_cast<uint32_t>(i);
  // Full at 0x3FFF names, which makes 0xFFFE the highest number handed out and keeps them within
  // 16 bits.
  if (names.size() >= 0x3FFF) return 0;
  names.push_back(name);
  return 0xC000u + static_cast<uint32_t>(names.size() - 1);
}

bool begin_paint(t_window window, t_paint& paint) { return get_client_rect(window, paint.area); }
bool end_paint(t_window window, const t_paint&) { return is_window(window); }

bool open_clipboard(t_window) {
  t_ui_state& s = ui_state();
  // The clipboard has one open flag and no owner: a second open fails until someone closes it, and
  // reading, writing and emptying need it open.
  if (s.clipboard_open) return false;
  s.clipboard_open = true;
  return true;
}

bool empty_clipboard() {
  t_ui_state& s = ui_state();
  if (!s.clipboard_open) return false;
  s.clipboard.clear();
  return true;
}

bool set_clipboard_text(const std::string& text) {
  t_ui_state& s = ui_state();
  if (!s.clipboard_open) return false;
  s.clipboard = text;
  return true;
}

bool get_clipboard_text(std::string& out) {
  t_ui_state& s = ui_state();
  if (!s.clipboard_open) return false;
  out = s.clipboard;
  return true;
}

bool close_clipboard() {
  t_ui_state& s = ui_state();
  bool was = s.clipboard_open;
  s.clipboard_open = false;
  return was;
}

bool get_keyboard_state(uint8_t state[256]) {
  for (uint32_t k = 0; k < 256; ++k) state[k] = (get_key_state(k) & 0x8000) ? 0x80 : 0;
  return true;
}

t_keyboard_layout get_keyboard_layout(uint32_t) { return 0x04090409u; }

int32_t to_ascii(uint32_t vkey, uint32_t, const uint8_t state[256], char* out, uint32_t, t_keyboard_layout) {
  // Shift is taken from the caller's array, not from the current keys; a null array means no
  // shift.
  bool shift = state && ((state[VK_SHIFT] | state[VK_LSHIFT] | state[VK_RSHIFT]) & 0x80);
  uint32_t c = char_of_key(vkey, shift);
  if (!c || !out) return 0;
  *out = static_cast<char>(c);
  return 1;
}

int32_t show_cursor(bool show) {
  t_ui_state& s = ui_state();
  // A running count rather than a flag; hiding more often than showing takes it below zero.
  s.cursor_count += show ? 1 : -1;
  return s.cursor_count;
}

// Brings the state back to its start between runs, but keeps registered classes, the clock offset
// and the timer id counter. Windows go first, while fonts, menus and the queue still exist for
// their handlers; what those handlers post is cleared afterwards.
void reset_ui() {
  t_ui_state& s = ui_state();
  while (!s.top_levels.empty()) {
    t_window w = s.top_levels.back();
    // destroy_window refuses a window already being destroyed, as when a reset is called from its
    // handler; without dropping it from the list here the loop would not end.
    if (w->destroying) {
      s.top_levels.pop_back();
      continue;
    }
    destroy_window(w);
  }
  // Works on a copy and checks each handle again, because destroying one menu may remove others
  // from the set.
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
