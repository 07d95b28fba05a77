// Mouse input of the platform layer: a relative mouse device that a program polls, and the
// mouse of the simulated user that feeds it.
//
// The device reads motion since its previous reading, the wheel and eight buttons. A device of
// foreground cooperation reads only while its window is the active window: once the window
// loses activation the next reading answers MOUSE_ERR_INPUT_LOST and the device is no longer
// acquired; acquiring it again while the window is inactive answers
// MOUSE_ERR_OTHER_APP_HAS_PRIO, never MOUSE_ERR_INPUT_LOST, so a loop that acquires for as long
// as the answer is "input lost" always ends.
//
// The simulated user's mouse actions each move the cursor, post the window messages Windows
// would post, and add to the reading of every acquired device. The area lives in the
// user-interface library: one source of input per process. Result values are the Windows ones.
#pragma once

#include <cstdint>

#include "handles.h"

namespace plat {

constexpr int32_t MOUSE_OK = 0;
constexpr int32_t MOUSE_ERR_OTHER_APP_HAS_PRIO = static_cast<int32_t>(0x80070005u);
constexpr int32_t MOUSE_ERR_NOT_ACQUIRED = static_cast<int32_t>(0x8007000Cu);
constexpr int32_t MOUSE_ERR_NOT_INITIALIZED = static_cast<int32_t>(0x80070015u);
constexpr int32_t MOUSE_ERR_INPUT_LOST = static_cast<int32_t>(0x8007001Eu);
constexpr int32_t MOUSE_ERR_INVALID_PARAM = static_cast<int32_t>(0x80070057u);
constexpr int32_t MOUSE_ERR_GENERIC = static_cast<int32_t>(0x80004005u);

// The input version the system asks for.
constexpr uint32_t INPUT_VERSION = 0x0800;

// Cooperation flags.
enum : uint32_t { COOP_EXCLUSIVE = 1, COOP_NON_EXCLUSIVE = 2, COOP_FOREGROUND = 4, COOP_BACKGROUND = 8 };

// Data formats: the extended one has relative axes and eight buttons (a 20-byte reading).
enum : uint32_t { MOUSE_FORMAT_EXTENDED = 2 };

struct t_mouse_state {
  int32_t x = 0;  // motion since the previous reading
  int32_t y = 0;
  int32_t z = 0;            // wheel
  uint8_t buttons[8] = {};  // 0x80 while held: 0 left, 1 right, 2 middle
};
static_assert(sizeof(t_mouse_state) == 20);

class t_mouse {
 public:
  virtual ~t_mouse() = default;
  virtual uint32_t release() = 0;
  virtual int32_t set_data_format(uint32_t format) = 0;
  // A window is required for foreground cooperation.
  virtual int32_t set_cooperative_level(t_window window, uint32_t flags) = 0;
  virtual int32_t acquire() = 0;
  virtual int32_t unacquire() = 0;
  // Fills size bytes (20) with the reading and starts the next one.
  virtual int32_t get_state(uint32_t size, void* out) = 0;
};

class t_input {
 public:
  virtual ~t_input() = default;
  virtual uint32_t release() = 0;
  // The system mouse.
  virtual int32_t create_mouse(t_mouse** out) = 0;
};

int32_t create_input(uint32_t version, t_input** out);

// Makes the next count creations (the input object or a mouse) fail, for tests.
void mouse_fail_creates(uint32_t count);

// ---- the simulated user's mouse --------------------------------------------------------------
// Moves the cursor by (dx, dy) screen pixels (kept on the screen): WM_MOUSEMOVE to the window
// holding the capture, else to the window under the cursor, with client coordinates.
void user_mouse_move(int32_t dx, int32_t dy);
// Turns the wheel by delta (120 a notch): WM_MOUSEWHEEL to the window with the focus.
void user_mouse_wheel(int32_t delta);
// Presses (down) or releases a button (0 left, 1 right, 2 middle): its button message to the
// window holding the capture, else to the window under the cursor; the key state follows.
void user_mouse_button(uint32_t button, bool down);
// Releases every button and forgets the devices' pending motion (a fresh start for a test).
void reset_mouse();

}  // namespace plat
