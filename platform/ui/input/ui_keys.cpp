// Key state, the keyboard layout, the cursor and the clipboard.
#include "ui_internal.h"

namespace plat {

// Answers key, cursor and clipboard requests from the shared UI state, which the simulated user's
// actions write through set_key_down and set_cursor_pos. Key codes become characters in two
// stages: char_of_key handles letters, plain digits and control keys, and to_ascii turns to the
// punctuation table for what is left. Clipboard text can be read or changed only between
// open_clipboard and close_clipboard.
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

int16_t get_async_key_state(uint32_t vkey) { return get_key_state(vkey); }

int16_t get_key_state(uint32_t vkey) {
  const auto& keys = ui_state().keys;
  if (vkey >= keys.size()) return 0;
  bool down = keys[vkey];
  // The general Shift code also reads as down while only a left or right Shift is held, so a
  // caller need not test all three; Control works alike.
  if (vkey == VK_SHIFT) down = down || keys[VK_LSHIFT] || keys[VK_RSHIFT];
  if (vkey == VK_CONTROL) down = down || keys[VK_LCONTROL] || keys[VK_RCONTROL];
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

bool open_clipboard(t_window) {
  t_ui_state& s = ui_state();
  // A second open is refused until the clipboard is closed, even for the same window, since the
  // window is not recorded.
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
  // Going through get_key_state lets the general Shift and Control entries reflect their left and
  // right keys; its 0x8000 becomes the 0x80 bit that to_ascii tests.
  for (uint32_t k = 0; k < 256; ++k) state[k] = (get_key_state(k) & 0x8000) ? 0x80 : 0;
  return true;
}

t_keyboard_layout get_keyboard_layout(uint32_t) { return 0x04090409u; }

// The characters of the US layout's digit row with Shift and of its punctuation keys, plain and
// with Shift.
static uint32_t punctuation_of_key(uint32_t vkey, bool shift) {
  struct t_key_chars {
    uint32_t vkey;
    char plain, shifted;
  };
  static constexpr t_key_chars KEYS[] = {
      {'1', '1', '!'},   {'2', '2', '@'},  {'3', '3', '#'},   {'4', '4', '$'},  {'5', '5', '%'},  {'6', '6', '^'},
      {'7', '7', '&'},   {'8', '8', '*'},  {'9', '9', '('},   {'0', '0', ')'},  {0xBA, ';', ':'}, {0xBB, '=', '+'},
      {0xBC, ',', '<'},  {0xBD, '-', '_'}, {0xBE, '.', '>'},  {0xBF, '/', '?'}, {0xC0, '`', '~'}, {0xDB, '[', '{'},
      {0xDC, '\\', '|'}, {0xDD, ']', '}'}, {0xDE, '\'', '"'},
  };
  for (const t_key_chars& k : KEYS)
    if (k.vkey == vkey) return static_cast<uint8_t>(shift ? k.shifted : k.plain);
  return 0;
}

int32_t to_ascii(uint32_t vkey, uint32_t, const uint8_t state[256], char* out, uint32_t, t_keyboard_layout) {
  // Shift comes from the caller's array and not from the live keys; a null array means no Shift.
  bool shift = state && ((state[VK_SHIFT] | state[VK_LSHIFT] | state[VK_RSHIFT]) & 0x80);
  uint32_t c = char_of_key(vkey, shift);
  // Shifted digits get here because char_of_key answers 0 for them: '1' with Shift yields '!' from
  // the table, while plain '1' was already answered.
  if (!c) c = punctuation_of_key(vkey, shift);
  if (!c || !out) return 0;
  *out = static_cast<char>(c);
  return 1;
}

int32_t show_cursor(bool show) {
  t_ui_state& s = ui_state();
  s.cursor_count += show ? 1 : -1;
  return s.cursor_count;
}

}  // namespace plat
