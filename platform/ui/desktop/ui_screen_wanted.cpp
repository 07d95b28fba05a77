// Whether the game window opens on the desktop, full screen or not, and whether the desktop
// presenter starts: the environment and the settings store decide.
#include <cstdlib>
#include <cstring>

#include "settings.h"
#include "ui_desktop.h"
#include "ui_screen.h"

namespace plat {

namespace {

bool named(const char* variable) {
  const char* v = std::getenv(variable);
  return v && *v;
}

// The setting "Window": 0 (a dword, or a text that reads 0) keeps every window headless.
bool turned_off_by_setting() {
  uint32_t value = 1;
  if (settings_get_dword(SCREEN_SETTINGS_KEY, SCREEN_SETTINGS_VALUE, value)) return value == 0;
  std::string text;
  if (settings_get_string(SCREEN_SETTINGS_KEY, SCREEN_SETTINGS_VALUE, text)) return text == "0";
  return false;
}

// The setting "FullScreen": 1 (a dword, or a text that reads 1) shows the window full screen.
bool turned_on_full() {
  uint32_t value = 0;
  if (settings_get_dword(SCREEN_SETTINGS_KEY, SCREEN_FULL_SETTINGS_VALUE, value)) return value == 1;
  std::string text;
  if (settings_get_string(SCREEN_SETTINGS_KEY, SCREEN_FULL_SETTINGS_VALUE, text)) return text == "1";
  return false;
}

// Neither CORE_HEADLESS=1 nor the setting is against a window, and a display is named.
bool display_wanted() {
  const char* headless = std::getenv("CORE_HEADLESS");
  if (headless && std::strcmp(headless, "1") == 0) return false;
  if (!named("DISPLAY") && !named("WAYLAND_DISPLAY")) return false;
  return !turned_off_by_setting();
}

}  // namespace

bool screen_full_wanted() { return turned_on_full(); }

bool screen_wanted() { return screen_built() && display_wanted(); }

bool desktop_wanted() { return desktop_built() && display_wanted(); }

}  // namespace plat
