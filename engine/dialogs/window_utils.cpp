/*
 * Places a window in the middle of a reference rectangle.
 */
#include "window_utils.h"

#include "ui_window.h"

void CenterWindow(plat::t_window parent, plat::t_window window) {
  plat::t_rect ref;
  if (!parent || !plat::get_window_rect(parent, ref)) {
    plat::t_point screen = plat::get_screen_size();
    ref = plat::t_rect{0, 0, screen.x, screen.y};
  }
  plat::t_rect r;
  if (!plat::get_window_rect(window, r)) return;
  int32_t w = r.width(), h = r.height();
  // With ref from 100 to 500 and w 200, left is 100 + 200 / 2 = 200.
  int32_t left = ref.left + (ref.right - w - ref.left) / 2;
  int32_t top = ref.top + (ref.bottom - h - ref.top) / 2;
  plat::move_window(window, left, top, w, h, true);
}
