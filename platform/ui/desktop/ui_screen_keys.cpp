// What the screen's keys become: virtual-key codes by the keys' USB usage codes (the position of
// a key, whatever the layout, as the profiles' key bindings expect); and where a frame is shown in
// the screen's window, and which of its pixels a mouse position there is.
#include <cstdint>

#include "ui_screen.h"
#include "ui_window.h"

namespace plat {

namespace {

struct t_key_range {
  uint32_t first_scancode, last_scancode, first_vkey;
};

// Runs of keys whose codes follow each other on both sides.
constexpr t_key_range KEY_RANGES[] = {
    {4, 29, 'A'},      // A .. Z
    {30, 38, '1'},     // 1 .. 9 (0 follows them)
    {58, 69, VK_F1},   // F1 .. F12
    {89, 97, 0x61},    // keypad 1 .. 9
    {104, 115, 0x7C},  // F13 .. F24
};

struct t_key_pair {
  uint32_t scancode, vkey;
};

constexpr t_key_pair KEY_SINGLES[] = {
    {39, '0'},         {40, VK_RETURN}, {41, VK_ESCAPE}, {42, VK_BACK}, {43, VK_TAB},      {44, VK_SPACE},
    {45, 0xBD},        {46, 0xBB},      {47, 0xDB},      {48, 0xDD},    {49, 0xDC},        {50, 0xDC},
    {51, 0xBA},        {52, 0xDE},      {53, 0xC0},      {54, 0xBC},    {55, 0xBE},        {56, 0xBF},
    {57, 0x14},        {70, 0x2C},      {71, 0x91},      {72, 0x13},    {73, VK_INSERT},   {74, VK_HOME},
    {75, VK_PRIOR},    {76, VK_DELETE}, {77, VK_END},    {78, VK_NEXT}, {79, VK_RIGHT},    {80, VK_LEFT},
    {81, VK_DOWN},     {82, VK_UP},     {83, 0x90},      {84, 0x6F},    {85, 0x6A},        {86, 0x6D},
    {87, 0x6B},        {88, VK_RETURN}, {98, 0x60},      {99, 0x6E},    {100, 0xE2},       {101, 0x5D},
    {224, VK_CONTROL}, {225, VK_SHIFT}, {226, VK_MENU},  {227, 0x5B},   {228, VK_CONTROL}, {229, VK_SHIFT},
    {230, VK_MENU},    {231, 0x5C},
};

}  // namespace

uint32_t vkey_of_scancode(uint32_t scancode) {
  for (const t_key_range& r : KEY_RANGES)
    if (scancode >= r.first_scancode && scancode <= r.last_scancode)
      return r.first_vkey + (scancode - r.first_scancode);
  for (const t_key_pair& p : KEY_SINGLES)
    if (p.scancode == scancode) return p.vkey;
  return 0;
}

t_rect screen_frame_rect(int32_t frame_width, int32_t frame_height, int32_t area_width, int32_t area_height) {
  if (frame_width <= 0 || frame_height <= 0 || area_width <= 0 || area_height <= 0) return t_rect{};
  // The side that limits: the frame as wide as the area, unless it would then be too high.
  int64_t width = area_width;
  int64_t height = int64_t(area_width) * frame_height / frame_width;
  if (height > area_height) {
    height = area_height;
    width = int64_t(area_height) * frame_width / frame_height;
  }
  t_rect r;
  r.left = static_cast<int32_t>((area_width - width) / 2);
  r.top = static_cast<int32_t>((area_height - height) / 2);
  r.right = r.left + static_cast<int32_t>(width);
  r.bottom = r.top + static_cast<int32_t>(height);
  return r;
}

t_point screen_area_to_frame(const t_rect& shown, int32_t frame_width, int32_t frame_height, int32_t x, int32_t y) {
  if (shown.width() <= 0 || shown.height() <= 0 || frame_width <= 0 || frame_height <= 0) return t_point{x, y};
  auto along = [](int32_t at, int32_t from, int32_t length, int32_t pixels) {
    const int64_t p = int64_t(at - from) * pixels / length;
    return static_cast<int32_t>(p < 0 ? 0 : p >= pixels ? pixels - 1 : p);
  };
  return t_point{along(x, shown.left, shown.width(), frame_width), along(y, shown.top, shown.height(), frame_height)};
}

}  // namespace plat
