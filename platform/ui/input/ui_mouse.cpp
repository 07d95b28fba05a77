// The relative mouse device and the simulated user's mouse.
#include "ui_mouse.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "ui_internal.h"
#include "ui_types.h"
#include "ui_user.h"
#include "ui_window.h"

namespace plat {

namespace {

// Messages of the middle button (the others are in ui_types.h).
constexpr uint32_t MIDDLE_DOWN = 0x0207, MIDDLE_UP = 0x0208;
constexpr uint32_t KEY_MIDDLE = 0x04;
// WM_SETCURSOR's lparam for a move over the client area: the hit code in the low word, the
// message in the high word.
constexpr t_lparam HIT_CLIENT_MOVE = make_lparam(1, WM_MOUSEMOVE);
// Button flags of the mouse messages' wparam.
constexpr uint32_t FLAG_LEFT = 0x1, FLAG_RIGHT = 0x2, FLAG_MIDDLE = 0x10;

class t_mouse_impl;

struct t_mouse_world {
  std::set<t_mouse_impl*> devices;
  uint8_t buttons[8] = {};
  uint32_t fail_creates = 0;
};

t_mouse_world& world() {
  static t_mouse_world w;
  return w;
}

bool take_failure() {
  if (world().fail_creates == 0) return false;
  --world().fail_creates;
  return true;
}

// The top-level window a window belongs to.
t_window top_level(t_window w) {
  while (w && get_parent(w) && (get_window_long(w, GWL_STYLE) & WS_CHILD)) w = get_parent(w);
  return w;
}

class t_mouse_impl final : public t_mouse {
 public:
  t_mouse_impl() { world().devices.insert(this); }
  ~t_mouse_impl() override { world().devices.erase(this); }

  uint32_t release() override {
    delete this;
    return 0;
  }
  int32_t set_data_format(uint32_t format) override {
    if (format != MOUSE_FORMAT_EXTENDED) return MOUSE_ERR_INVALID_PARAM;
    m_format = format;
    return MOUSE_OK;
  }
  int32_t set_cooperative_level(t_window window, uint32_t flags) override {
    const bool exclusive = flags & COOP_EXCLUSIVE, shared = flags & COOP_NON_EXCLUSIVE;
    const bool fore = flags & COOP_FOREGROUND, back = flags & COOP_BACKGROUND;
    if (exclusive == shared || fore == back || (fore && !is_window(window))) return MOUSE_ERR_INVALID_PARAM;
    m_window = window;
    m_foreground = fore;
    return MOUSE_OK;
  }
  int32_t acquire() override {
    if (!m_format) return MOUSE_ERR_NOT_INITIALIZED;
    if (m_foreground && !Active()) return MOUSE_ERR_OTHER_APP_HAS_PRIO;
    if (!m_acquired) m_pending = t_mouse_state{};
    m_acquired = true;
    return MOUSE_OK;
  }
  int32_t unacquire() override {
    m_acquired = false;
    return MOUSE_OK;
  }
  int32_t get_state(uint32_t size, void* out) override {
    if (!out || size != sizeof(t_mouse_state)) return MOUSE_ERR_INVALID_PARAM;
    if (!m_acquired) return MOUSE_ERR_NOT_ACQUIRED;
    if (m_foreground && !Active()) {
      m_acquired = false;
      return MOUSE_ERR_INPUT_LOST;
    }
    t_mouse_state s = m_pending;
    std::memcpy(s.buttons, world().buttons, sizeof s.buttons);
    std::memcpy(out, &s, sizeof s);
    m_pending = t_mouse_state{};
    return MOUSE_OK;
  }

  void add(int32_t dx, int32_t dy, int32_t dz) {
    if (!m_acquired) return;
    m_pending.x += dx;
    m_pending.y += dy;
    m_pending.z += dz;
  }
  void forget() { m_pending = t_mouse_state{}; }

 private:
  bool Active() const {
    const t_window active = get_active_window();
    return is_window(m_window) && active && top_level(m_window) == top_level(active);
  }

  uint32_t m_format = 0;
  t_window m_window = nullptr;
  bool m_foreground = false;
  bool m_acquired = false;
  t_mouse_state m_pending;
};

class t_input_impl final : public t_input {
 public:
  uint32_t release() override {
    delete this;
    return 0;
  }
  int32_t create_mouse(t_mouse** out) override {
    if (!out) return MOUSE_ERR_INVALID_PARAM;
    *out = nullptr;
    if (take_failure()) return MOUSE_ERR_GENERIC;
    *out = new t_mouse_impl;
    return MOUSE_OK;
  }
};

// The window that receives a button or move message: the capture, else the one under the
// cursor.
t_window pointer_target(t_point screen) {
  const t_window capture = get_capture();
  return capture ? capture : window_from_point(screen);
}

uintptr_t button_flags() {
  const t_mouse_world& w = world();
  return (w.buttons[0] ? FLAG_LEFT : 0) | (w.buttons[1] ? FLAG_RIGHT : 0) | (w.buttons[2] ? FLAG_MIDDLE : 0);
}

}  // namespace

int32_t create_input(uint32_t version, t_input** out) {
  if (!out) return MOUSE_ERR_INVALID_PARAM;
  *out = nullptr;
  if (version != INPUT_VERSION) return MOUSE_ERR_INVALID_PARAM;
  if (take_failure()) return MOUSE_ERR_GENERIC;
  *out = new t_input_impl;
  return MOUSE_OK;
}

void mouse_fail_creates(uint32_t count) { world().fail_creates = count; }

namespace {

// The cursor is at a screen point after a motion: the move message (to the capture, the window
// under the cursor or else the fallback) and the devices' motion. A real pointer's move is
// preceded by WM_SETCURSOR, as a window that tracks the pointer there (the game's menu: its hover
// and slider drags) expects, and as the world's scripted user sends it.
void moved_to(t_point at, int32_t dx, int32_t dy, t_window fallback = nullptr, bool set_cursor_first = false) {
  set_cursor_pos(at.x, at.y);
  t_window target = pointer_target(at);
  if (!target) target = fallback;
  if (target) {
    t_point client = at;
    screen_to_client(target, client);
    if (set_cursor_first) post_message(target, WM_SETCURSOR, reinterpret_cast<t_wparam>(target), HIT_CLIENT_MOVE);
    post_message(target, WM_MOUSEMOVE, button_flags(), make_lparam(client.x, client.y));
  }
  for (t_mouse_impl* m : world().devices) m->add(dx, dy, 0);
}

// A button pressed or released with the cursor where it is.
void press(uint32_t button, bool down, t_window fallback = nullptr) {
  static const uint32_t messages[3][2] = {
      {WM_LBUTTONUP, WM_LBUTTONDOWN}, {WM_RBUTTONUP, WM_RBUTTONDOWN}, {MIDDLE_UP, MIDDLE_DOWN}};
  static const uint32_t keys[3] = {VK_LBUTTON, VK_RBUTTON, KEY_MIDDLE};
  world().buttons[button] = down ? 0x80 : 0;
  set_key_down(keys[button], down);
  t_point at;
  get_cursor_pos(at);
  t_window target = pointer_target(at);
  if (!target) target = fallback;
  if (target) {
    t_point client = at;
    screen_to_client(target, client);
    post_message(target, messages[button][down ? 1 : 0], button_flags(), make_lparam(client.x, client.y));
  }
}

void turn_wheel(int32_t delta, t_window fallback);

t_point on_screen(t_window window, t_point client) {
  t_point at = client;
  client_to_screen(window, at);
  return at;
}

}  // namespace

void user_mouse_move(int32_t dx, int32_t dy) {
  t_point at;
  get_cursor_pos(at);
  const t_point screen = get_screen_size();
  at.x = std::clamp(at.x + dx, 0, std::max(0, screen.x - 1));
  at.y = std::clamp(at.y + dy, 0, std::max(0, screen.y - 1));
  moved_to(at, dx, dy);
}

void screen_mouse_move(t_window window, t_point client, int32_t dx, int32_t dy) {
  moved_to(on_screen(window, client), dx, dy, window, true);
}

void screen_mouse_button(t_window window, t_point client, uint32_t button, bool down) {
  if (button > 2) return;
  const t_point at = on_screen(window, client);
  set_cursor_pos(at.x, at.y);
  press(button, down, window);
}

void screen_mouse_wheel(t_window window, int32_t delta) { turn_wheel(delta, window); }

void user_mouse_wheel(int32_t delta) { turn_wheel(delta, nullptr); }

namespace {

// The wheel turned: WM_MOUSEWHEEL to the focus (else the fallback) and the devices' wheel.
void turn_wheel(int32_t delta, t_window fallback) {
  t_point at;
  get_cursor_pos(at);
  t_window target = get_focus();
  if (!target) target = fallback;
  if (target) {
    const uintptr_t wparam =
        (static_cast<uintptr_t>(static_cast<uint16_t>(static_cast<int16_t>(delta))) << 16) | button_flags();
    post_message(target, WM_MOUSEWHEEL, wparam, make_lparam(at.x, at.y));
  }
  for (t_mouse_impl* m : world().devices) m->add(0, 0, delta);
}

}  // namespace

void user_mouse_button(uint32_t button, bool down) {
  if (button > 2) return;
  press(button, down);
}

void reset_mouse() {
  t_mouse_world& w = world();
  for (uint32_t b = 0; b < 3; ++b)
    if (w.buttons[b]) set_key_down(b == 0 ? VK_LBUTTON : b == 1 ? VK_RBUTTON : KEY_MIDDLE, false);
  std::memset(w.buttons, 0, sizeof w.buttons);
  for (t_mouse_impl* m : w.devices) m->forget();
  w.fail_creates = 0;
}

}  // namespace plat
