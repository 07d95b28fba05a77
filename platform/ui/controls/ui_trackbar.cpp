// Track bars.
#include <algorithm>

#include "ui_control_kit.h"

namespace plat {
namespace {

// Holds a track bar's range and position, which trackbar_proc edits by message, pulling the
// position back into the range after each change. user_move_trackbar plays a person's drag: it
// sets the position, then sends the parent the scroll messages.
struct t_trackbar : t_control_state {
  int32_t min = 0, max = 100, pos = 0;
  // std::clamp needs its low bound no higher than its high one, so a reversed range shrinks to its
  // minimum: min 50 and max 10 give position 50.
  void clamp() { pos = std::clamp(pos, min, std::max(min, max)); }
};

}  // namespace

t_lresult trackbar_proc(t_window w, uint32_t msg, t_wparam wp, t_lparam lp) {
  auto* tb = state_of<t_trackbar>(w);
  switch (msg) {
    case TBM_GETPOS: return tb->pos;
    case TBM_GETRANGEMIN: return tb->min;
    case TBM_GETRANGEMAX: return tb->max;
    case TBM_SETPOS:
      tb->pos = static_cast<int32_t>(lp);
      tb->clamp();
      return 0;
    case TBM_SETRANGE:
      // Each half is signed: 0x0064FFF6 gives min -10 and max 100.
      tb->min = static_cast<int16_t>(lp & 0xFFFF);
      tb->max = static_cast<int16_t>((lp >> 16) & 0xFFFF);
      tb->clamp();
      return 0;
    case TBM_SETRANGEMIN:
      tb->min = static_cast<int32_t>(lp);
      tb->clamp();
      return 0;
    case TBM_SETRANGEMAX:
      tb->max = static_cast<int32_t>(lp);
      tb->clamp();
      return 0;
    case WM_LBUTTONDOWN: take_focus(w); return 0;
    default: return def_window_proc(w, msg, wp, lp);
  }
}

void user_move_trackbar(t_window trackbar, int32_t position) {
  if (!is_window(trackbar) || !is_window_enabled(trackbar)) return;
  take_focus(trackbar);
  send_message(trackbar, TBM_SETPOS, 1, position);
  // Read back because of the clamp: asking for 150 in 0..100 reports 100.
  auto pos = static_cast<int32_t>(send_message(trackbar, TBM_GETPOS, 0, 0));
  if (!trackbar->is_child()) return;
  uint32_t scroll = (trackbar->style & TBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
  auto lp = reinterpret_cast<t_lparam>(trackbar);
  send_message(trackbar->parent, scroll, make_wparam(TB_THUMBPOSITION, static_cast<uint32_t>(pos)), lp);
  // The parent's handler may have destroyed the track bar.
  if (is_window(trackbar)) send_message(trackbar->parent, scroll, make_wparam(TB_ENDTRACK, 0), lp);
}

}  // namespace plat
