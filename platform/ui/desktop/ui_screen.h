// The game window on the desktop: where a display is present, a top-level window of this area can
// be shown on the screen in a real window (SDL2), which then shows the frames presented to it and
// turns the person's keyboard and mouse into this area's messages (WM_KEYDOWN and WM_KEYUP with
// virtual-key codes, WM_CHAR, WM_MOUSEMOVE in client pixels, the button messages, WM_MOUSEWHEEL)
// and into the relative mouse device's readings. Closing it posts WM_CLOSE to its window.
//
// Everything else runs headless exactly as before: no display (neither DISPLAY nor
// WAYLAND_DISPLAY), CORE_HEADLESS=1, the setting "Window" of the key "SOFTWARE\Ferrum" at 0, or a
// build without SDL2 keep every window in memory alone, and the calls below do nothing.
//
// One screen at a time; everything on the thread that runs the queue. The screen's events are
// taken whenever peek_message looks at the queue.
#pragma once

#include <cstdint>
#include <string>

#include "ui_types.h"

namespace plat {

struct t_image;

// The key and value of the setting that turns the window off (0) where a display is present.
inline constexpr const char* SCREEN_SETTINGS_KEY = "SOFTWARE\\Ferrum";
inline constexpr const char* SCREEN_SETTINGS_VALUE = "Window";
// The value of the same key that shows the game window full screen (1): the frames fill the
// desktop, scaled with their proportions kept (black bars beside them).
inline constexpr const char* SCREEN_FULL_SETTINGS_VALUE = "FullScreen";

// Whether a window would open: built with SDL2, CORE_HEADLESS is not 1, a display is named and
// the setting "Window" is not 0 (a dword 0 or the text "0"). It reads the settings store, so it
// is linked with the rest of the layer (ui_screen_wanted.cpp), not into the window system.
bool screen_wanted();
// Whether the setting "FullScreen" asks for the full screen (a dword 1 or the text "1"). Read
// with the settings store, like screen_wanted.
bool screen_full_wanted();
// Whether this build can open a window at all.
bool screen_built();

enum t_screen_state : int32_t { SCREEN_HEADLESS = 0, SCREEN_OPEN = 1, SCREEN_FAILED = 2 };
// Shows a top-level window on the screen at its size with its text as the title, or full screen
// (the caller asks screen_wanted first, and screen_full_wanted for full_screen). SCREEN_HEADLESS in a build without
// SDL2, SCREEN_FAILED (the reason in error) when the display refused it or another window is on the screen already; the
// window then stays headless.
t_screen_state open_screen(t_window window, std::string& error, bool full_screen = false);
// Whether the window (null: any) is shown on the screen.
bool screen_open(t_window window = nullptr);
// Shows the image in the window's screen, scaled to the screen window's size with its
// proportions kept (screen_frame_rect). false when the window is not on the screen.
bool present_screen(t_window window, const t_image& image);
// Closes the window's screen (destroying the window does so too).
void close_screen(t_window window);

// Relative mouse: the pointer is hidden and held in the window, and moves report the motion
// alone (the client position of WM_MOUSEMOVE then moves by the motion without bounds, wrapping
// at 16 bits). Kept when no screen is open and applied to the next one.
void set_relative_mouse(bool on);
bool relative_mouse();

// Sound through the screen's audio device: 16-bit stereo frames at the rate given. Queued behind
// what is still playing; false when no screen is open or the device cannot be opened (the
// samples are then dropped). A queue longer than half a second drops the new samples, so the
// sound never lags far behind the world.
bool screen_audio_play(const int16_t* samples, uint32_t frames, uint32_t rate);

// ---- what the screen's input is made of (pure functions, tested without a display) ----------
// The virtual-key code of a key by its USB HID usage code (SDL's scancode); 0 for a key without
// one.
uint32_t vkey_of_scancode(uint32_t scancode);
// The characters of UTF-8 text in code page 1251 (ASCII, Cyrillic and the punctuation and signs of
// the code page); others are dropped (ui_codepage.cpp).
std::string cp1251_of_utf8(const std::string& text);
// Where a frame of frame_width x frame_height is shown in an area of area_width x area_height:
// the largest rectangle of the frame's proportions, centred (bars left and right, or above and
// below). An empty rectangle when a size is not positive. Mouse positions in the area are taken
// back into the frame's pixels through the same rectangle.
t_rect screen_frame_rect(int32_t frame_width, int32_t frame_height, int32_t area_width, int32_t area_height);
// A point of the area in the frame's pixels (clamped to the frame) through that rectangle.
t_point screen_area_to_frame(const t_rect& shown, int32_t frame_width, int32_t frame_height, int32_t x, int32_t y);
// WM_KEYDOWN lparam bit the screen sets on a key whose character comes separately (with WM_CHAR
// from the typed text): translate_message makes no WM_CHAR for it.
inline constexpr t_lparam SCREEN_KEY_TEXT_APART = t_lparam(1) << 25;

}  // namespace plat
