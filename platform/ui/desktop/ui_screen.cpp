// The game window on the desktop, through SDL2: one SDL window (of the game window's size, or
// full screen when the settings ask or the window is made a popup over the whole screen) with a renderer and a
// streaming texture that each presented frame is copied into, its events turned into this area's messages, and its
// audio device for the sound library. Built without SDL2, every call keeps the headless path.
#include "ui_screen.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "ui_gdi.h"
#include "ui_internal.h"
#include "ui_mouse.h"
#include "ui_window.h"

#ifdef CORE_HAVE_SDL
#include <SDL.h>
#endif

namespace plat {

namespace {

bool g_relative = false;  // what set_relative_mouse asked for

}  // namespace

bool relative_mouse() { return g_relative; }

#ifndef CORE_HAVE_SDL

bool screen_built() { return false; }
t_screen_state open_screen(t_window, std::string&, bool) { return SCREEN_HEADLESS; }
bool screen_open(t_window) { return false; }
bool present_screen(t_window, const t_image&) { return false; }
void close_screen(t_window) {}
void set_relative_mouse(bool on) { g_relative = on; }
bool screen_audio_play(const int16_t*, uint32_t, uint32_t) { return false; }
void pump_screen() {}
void screen_window_destroyed(t_window) {}
void screen_window_retitled(t_window) {}
void screen_window_placed(t_window) {}

#else

namespace {

// Windows virtual-key codes of the side keys whose state get_key_state folds into Shift and Ctrl,
// and of the Alt keys.
constexpr uint32_t VK_LMENU_CODE = 0xA4, VK_RMENU_CODE = 0xA5, VK_F10_CODE = 0x79;
// Key message lparam bits: the previous state (a repeat) and the transition (a release).
constexpr t_lparam KEY_WAS_DOWN = t_lparam(1) << 30, KEY_RELEASED = t_lparam(1) << 31;
// How far ahead the sound may be queued, and the silence a new device starts with (seconds).
constexpr double AUDIO_QUEUE_MAX = 0.5, AUDIO_LEAD = 0.06;

struct t_screen {
  t_window window = nullptr;
  SDL_Window* sdl = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int texture_width = 0, texture_height = 0;
  t_point relative_at;  // the client position moves make in relative mode
  std::array<bool, SDL_NUM_SCANCODES> held{};
  SDL_AudioDeviceID audio = 0;
  uint32_t audio_rate = 0;
  bool audio_failed = false;
};

t_screen* g_screen = nullptr;

std::string sdl_error(const char* what) { return std::string(what) + ": " + SDL_GetError(); }

// The key state a scancode's key sets: the side key for Shift and Ctrl (get_key_state folds them
// into the plain ones), both the plain and the side key for Alt.
void set_key_held(uint32_t scancode, uint32_t vkey, bool down) {
  switch (scancode) {
    case SDL_SCANCODE_LSHIFT: set_key_down(VK_LSHIFT, down); return;
    case SDL_SCANCODE_RSHIFT: set_key_down(VK_RSHIFT, down); return;
    case SDL_SCANCODE_LCTRL: set_key_down(VK_LCONTROL, down); return;
    case SDL_SCANCODE_RCTRL: set_key_down(VK_RCONTROL, down); return;
    case SDL_SCANCODE_LALT: set_key_down(VK_LMENU_CODE, down); break;
    case SDL_SCANCODE_RALT: set_key_down(VK_RMENU_CODE, down); break;
    default: break;
  }
  set_key_down(vkey, down);
}

// The window keys and characters go to: the focus, else the screen's window.
t_window key_target() {
  const t_window focus = get_focus();
  return is_window(focus) ? focus : g_screen->window;
}

void key(uint32_t scancode, bool down, bool repeat) {
  const uint32_t vkey = vkey_of_scancode(scancode);
  if (!vkey || scancode >= g_screen->held.size()) return;
  if (!down && !g_screen->held[scancode]) return;  // a release whose press went elsewhere
  g_screen->held[scancode] = down;
  set_key_held(scancode, vkey, down);
  const bool alt = (get_key_state(VK_MENU) & 0x8000) != 0;
  const bool system = alt || vkey == VK_MENU || vkey == VK_F10_CODE;
  t_lparam lparam = 1 | static_cast<t_lparam>((scancode & 0xFF) << 16);
  if (down) {
    if (repeat) lparam |= KEY_WAS_DOWN;
    // A key that types a character gets it from the typed text, in the layout the person uses.
    if (char_of_key(vkey, false) >= 0x20) lparam |= SCREEN_KEY_TEXT_APART;
    post_message(key_target(), system ? WM_SYSKEYDOWN : WM_KEYDOWN, vkey, lparam);
  } else {
    post_message(key_target(), system ? WM_SYSKEYUP : WM_KEYUP, vkey, lparam | KEY_WAS_DOWN | KEY_RELEASED);
  }
}

// Lets go of every key and button still held: the window lost the keyboard, so their releases
// would never come.
void release_everything() {
  for (uint32_t s = 0; s < g_screen->held.size(); ++s)
    if (g_screen->held[s]) key(s, false, false);
  t_point at;
  get_cursor_pos(at);
  screen_to_client(g_screen->window, at);
  const uint32_t keys[3] = {VK_LBUTTON, VK_RBUTTON, 0x04};
  for (uint32_t b = 0; b < 3; ++b)
    if (get_key_state(keys[b]) & 0x8000) screen_mouse_button(g_screen->window, at, b, false);
}

// A point of the SDL window in the game window's client pixels: the frame is shown scaled, its
// proportions kept, in the middle of the SDL window.
t_point client_point(int32_t x, int32_t y) {
  if (g_relative) return g_screen->relative_at;
  t_rect client;
  get_client_rect(g_screen->window, client);
  int w = 0, h = 0;
  SDL_GetWindowSize(g_screen->sdl, &w, &h);
  if (w <= 0 || h <= 0) return t_point{x, y};
  const t_rect shown = screen_frame_rect(client.width(), client.height(), w, h);
  return screen_area_to_frame(shown, client.width(), client.height(), x, y);
}

// In relative mode the client position moves by the motion, wrapping as the message's 16-bit
// words do.
void move_relative(int32_t dx, int32_t dy) {
  t_point& at = g_screen->relative_at;
  at.x = static_cast<int16_t>(static_cast<uint16_t>(at.x + dx));
  at.y = static_cast<int16_t>(static_cast<uint16_t>(at.y + dy));
}

// The frame in the middle of the window, scaled with its proportions kept; black around it.
void show_texture() {
  SDL_SetRenderDrawColor(g_screen->renderer, 0, 0, 0, 255);
  SDL_RenderClear(g_screen->renderer);
  int w = 0, h = 0;
  if (g_screen->texture && SDL_GetRendererOutputSize(g_screen->renderer, &w, &h) == 0) {
    const t_rect r = screen_frame_rect(g_screen->texture_width, g_screen->texture_height, w, h);
    const SDL_Rect to{r.left, r.top, r.width(), r.height()};
    SDL_RenderCopy(g_screen->renderer, g_screen->texture, nullptr, &to);
  }
  SDL_RenderPresent(g_screen->renderer);
}

void take_event(const SDL_Event& e) {
  const t_window window = g_screen->window;
  switch (e.type) {
    case SDL_QUIT: post_message(window, WM_CLOSE, 0, 0); break;
    case SDL_WINDOWEVENT:
      if (e.window.windowID != SDL_GetWindowID(g_screen->sdl)) break;
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE: post_message(window, WM_CLOSE, 0, 0); break;
        case SDL_WINDOWEVENT_FOCUS_LOST: release_everything(); break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED: show_texture(); break;
        default: break;
      }
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: key(static_cast<uint32_t>(e.key.keysym.scancode), e.type == SDL_KEYDOWN, e.key.repeat != 0); break;
    case SDL_TEXTINPUT:
      for (char c : cp1251_of_utf8(e.text.text)) post_message(key_target(), WM_CHAR, static_cast<uint8_t>(c), 1);
      break;
    case SDL_MOUSEMOTION:
      if (g_relative) move_relative(e.motion.xrel, e.motion.yrel);
      screen_mouse_move(window, client_point(e.motion.x, e.motion.y), e.motion.xrel, e.motion.yrel);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      const int button = e.button.button == SDL_BUTTON_LEFT     ? 0
                         : e.button.button == SDL_BUTTON_RIGHT  ? 1
                         : e.button.button == SDL_BUTTON_MIDDLE ? 2
                                                                : -1;
      if (button >= 0)
        screen_mouse_button(window, client_point(e.button.x, e.button.y), static_cast<uint32_t>(button),
                            e.type == SDL_MOUSEBUTTONDOWN);
      break;
    }
    case SDL_MOUSEWHEEL: {
      const int32_t notches = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
      if (notches) screen_mouse_wheel(window, notches * 120);
      break;
    }
    default: break;
  }
}

void apply_relative() {
  if (!g_screen) return;
  if (g_relative) {
    t_rect client;
    get_client_rect(g_screen->window, client);
    g_screen->relative_at = t_point{client.width() / 2, client.height() / 2};
  }
  SDL_SetRelativeMouseMode(g_relative ? SDL_TRUE : SDL_FALSE);
}

void close_audio() {
  if (g_screen->audio) {
    SDL_CloseAudioDevice(g_screen->audio);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  g_screen->audio = 0;
}

bool open_audio(uint32_t rate) {
  if (g_screen->audio) return g_screen->audio_rate == rate;
  if (g_screen->audio_failed) return false;
  g_screen->audio_failed = true;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    std::fprintf(stderr, "ui: %s; the sound plays nowhere\n", sdl_error("no sound device").c_str());
    return false;
  }
  SDL_AudioSpec want{};
  want.freq = static_cast<int>(rate);
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = 1024;
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
  if (!device) {
    std::fprintf(stderr, "ui: %s; the sound plays nowhere\n", sdl_error("the sound device does not open").c_str());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  g_screen->audio = device;
  g_screen->audio_rate = rate;
  g_screen->audio_failed = false;
  // A little silence first, so that the mix the world makes frame by frame arrives before the
  // device runs dry.
  const std::string lead(static_cast<size_t>(AUDIO_LEAD * rate) * 4, '\0');
  SDL_QueueAudio(device, lead.data(), static_cast<uint32_t>(lead.size()));
  SDL_PauseAudioDevice(device, 0);
  return true;
}

// Whether the renderer draws through an OpenGL that runs on the processor (Mesa's llvmpipe or
// softpipe, where the machine has no graphics unit). The frames are drawn on the processor
// already: such a GL only adds work to each (the texture's upload, its own threads drawing the
// copy, the copy of its back buffer to the window), where SDL's software renderer copies the
// frame to the window's surface once.
bool gl_on_the_processor(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name || std::strncmp(info.name, "opengl", 6) != 0)
    return false;
  using t_get_string = const unsigned char* (*)(unsigned int);
  constexpr unsigned int GL_RENDERER_NAME = 0x1F01;
  const auto get_string = reinterpret_cast<t_get_string>(SDL_GL_GetProcAddress("glGetString"));
  const unsigned char* name = get_string ? get_string(GL_RENDERER_NAME) : nullptr;
  if (!name) return false;
  const std::string renderer_name(reinterpret_cast<const char*>(name));
  for (const char* software : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast"})
    if (renderer_name.find(software) != std::string::npos) return true;
  return false;
}

}  // namespace

bool screen_built() { return true; }

t_screen_state open_screen(t_window window, std::string& error, bool full_screen) {
  if (g_screen) {
    error = "another window is on the screen already";
    return SCREEN_FAILED;
  }
  t_rect rect;
  if (!get_window_rect(window, rect) || rect.width() <= 0 || rect.height() <= 0) {
    error = "the window has no size";
    return SCREEN_FAILED;
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    error = sdl_error("no display");
    return SCREEN_FAILED;
  }
  // Frames keep their pixels: a window of the frame's size shows them as drawn, another size
  // scales them by the nearest pixel.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  auto* s = new t_screen;
  s->window = window;
  // Full screen takes the desktop as it is (no change of the display's mode): the frames are
  // scaled to it. The window is also made borderless over the whole display, so that it covers
  // the screen where no window manager puts it into its full-screen state.
  SDL_Rect place{static_cast<int>(SDL_WINDOWPOS_CENTERED), static_cast<int>(SDL_WINDOWPOS_CENTERED), rect.width(),
                 rect.height()};
  uint32_t flags = SDL_WINDOW_RESIZABLE;
  if (full_screen) {
    flags = SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS;
    SDL_Rect display{};
    if (SDL_GetDisplayBounds(0, &display) == 0 && display.w > 0 && display.h > 0) place = display;
  }
  s->sdl = SDL_CreateWindow(get_window_text(window).c_str(), place.x, place.y, place.w, place.h, flags);
  if (s->sdl) {
    s->renderer = SDL_CreateRenderer(s->sdl, -1, 0);
    if (s->renderer && gl_on_the_processor(s->renderer)) {
      SDL_DestroyRenderer(s->renderer);
      s->renderer = nullptr;
      // The window's surface too, which SDL would otherwise keep in a texture of that same GL.
      SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    if (!s->renderer) s->renderer = SDL_CreateRenderer(s->sdl, -1, SDL_RENDERER_SOFTWARE);
  }
  if (!s->sdl || !s->renderer) {
    error = sdl_error(s->sdl ? "no renderer for the window" : "the window does not open");
    if (s->sdl) SDL_DestroyWindow(s->sdl);
    delete s;
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return SCREEN_FAILED;
  }
  g_screen = s;
  SDL_StartTextInput();
  apply_relative();
  show_texture();
  return SCREEN_OPEN;
}

bool screen_open(t_window window) { return g_screen && (!window || g_screen->window == window); }

bool present_screen(t_window window, const t_image& image) {
  if (!g_screen || g_screen->window != window || image.width <= 0 || image.height <= 0 ||
      image.pixels.size() < size_t(image.width) * size_t(image.height))
    return false;
  if (!g_screen->texture || g_screen->texture_width != image.width || g_screen->texture_height != image.height) {
    if (g_screen->texture) SDL_DestroyTexture(g_screen->texture);
    // The frame's pixels are 0xAARRGGBB words; the alpha byte is not shown.
    g_screen->texture = SDL_CreateTexture(g_screen->renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                          image.width, image.height);
    g_screen->texture_width = g_screen->texture ? image.width : 0;
    g_screen->texture_height = g_screen->texture ? image.height : 0;
    if (!g_screen->texture) return false;
  }
  SDL_UpdateTexture(g_screen->texture, nullptr, image.pixels.data(), image.width * 4);
  show_texture();
  return true;
}

void close_screen(t_window window) {
  if (!g_screen || g_screen->window != window) return;
  t_screen* s = g_screen;
  // A close request the person made before the screen goes (a window that moves from the game
  // window's screen to the desktop's presenter when it gets its menu bar) still reaches the
  // window: the events the screen has not taken yet are read now, the close among them kept.
  if (is_window(window) && !window->destroying) {
    SDL_PumpEvents();
    SDL_Event e;
    while (SDL_PollEvent(&e))
      if (e.type == SDL_QUIT || (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE &&
                                 e.window.windowID == SDL_GetWindowID(s->sdl)))
        post_message(window, WM_CLOSE, 0, 0);
  }
  close_audio();
  SDL_StopTextInput();
  SDL_SetRelativeMouseMode(SDL_FALSE);
  // The desktop gets its own mode back before the window goes.
  if (SDL_GetWindowFlags(s->sdl) & SDL_WINDOW_FULLSCREEN) SDL_SetWindowFullscreen(s->sdl, 0);
  if (s->texture) SDL_DestroyTexture(s->texture);
  SDL_DestroyRenderer(s->renderer);
  SDL_DestroyWindow(s->sdl);
  g_screen = nullptr;
  delete s;
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  // Once nothing of SDL is in use, its own connections (the session bus) go too.
  if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}

void set_relative_mouse(bool on) {
  if (g_relative == on) return;
  g_relative = on;
  apply_relative();
}

bool screen_audio_play(const int16_t* samples, uint32_t frames, uint32_t rate) {
  if (!g_screen || !samples || !open_audio(rate)) return false;
  const uint32_t bytes = frames * 4;
  if (SDL_GetQueuedAudioSize(g_screen->audio) + bytes > static_cast<uint32_t>(AUDIO_QUEUE_MAX * rate) * 4) return true;
  return SDL_QueueAudio(g_screen->audio, samples, bytes) == 0;
}

void pump_screen() {
  if (!g_screen) return;
  SDL_Event e;
  // An event may close the screen (a destroyed window): the loop stops then.
  while (g_screen && SDL_PollEvent(&e)) take_event(e);
}

void screen_window_destroyed(t_window window) { close_screen(window); }

void screen_window_retitled(t_window window) {
  if (g_screen && g_screen->window == window) SDL_SetWindowTitle(g_screen->sdl, get_window_text(window).c_str());
}

void screen_window_placed(t_window window) {
  if (!g_screen || g_screen->window != window) return;
  t_rect rect;
  if (!get_window_rect(window, rect) || rect.width() <= 0 || rect.height() <= 0) return;
  const t_point screen = get_screen_size();
  const bool popup = (static_cast<uint32_t>(get_window_long(window, GWL_STYLE)) & WS_POPUP) != 0;
  const bool whole = rect.left <= 0 && rect.top <= 0 && rect.right >= screen.x && rect.bottom >= screen.y;
  SDL_Window* sdl = g_screen->sdl;
  if (popup && whole) {
    // The desktop as it is (no change of the display's mode), borderless over the display.
    SDL_SetWindowBordered(sdl, SDL_FALSE);
    SDL_Rect display{};
    if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(sdl), &display) == 0 && display.w > 0 && display.h > 0) {
      SDL_SetWindowPosition(sdl, display.x, display.y);
      SDL_SetWindowSize(sdl, display.w, display.h);
    }
    SDL_SetWindowFullscreen(sdl, SDL_WINDOW_FULLSCREEN_DESKTOP);
  } else {
    if (SDL_GetWindowFlags(sdl) & SDL_WINDOW_FULLSCREEN) SDL_SetWindowFullscreen(sdl, 0);
    SDL_SetWindowBordered(sdl, popup ? SDL_FALSE : SDL_TRUE);
    SDL_SetWindowSize(sdl, rect.width(), rect.height());
  }
  show_texture();
}

#endif

}  // namespace plat
