// Buttons (push buttons, check boxes, radio buttons, group boxes) and static texts.
#include "ui_control_kit.h"

namespace plat {
namespace {

// Turns mouse, space-key and BM_* messages into check-state changes and BN_CLICKED notices to the
// parent. button_proc holds a pressed flag from button-down to button-up, and a completed press
// goes to click_button, which updates the check state before it notifies. state_of creates the
// state record on first use, so no set-up message has to come first. Static texts leave everything
// to def_window_proc.
struct t_button : t_control_state {
  uint32_t check = BST_UNCHECKED;
  bool pressed = false;
};

void click_button(t_window w) {
  auto* b = state_of<t_button>(w);
  uint32_t type = w->style & BS_TYPEMASK;
  if (type == BS_GROUPBOX) return;
  if (type == BS_AUTOCHECKBOX) b->check = b->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
  // Cycles 0, 1, 2 and back to 0: from BST_INDETERMINATE, (2 + 1) % 3 gives BST_UNCHECKED.
  if (type == BS_AUTO3STATE) b->check = (b->check + 1) % 3;
  if (type == BS_AUTORADIOBUTTON) {
    // The group: the siblings from the last WS_GROUP at or before this one to the next WS_GROUP.
    if (w->is_child()) {
      auto& sib = w->parent->children;
      auto me = std::find(sib.begin(), sib.end(), w);
      auto first = me;
      while (first != sib.begin() && !((*first)->style & WS_GROUP)) --first;
      // Starts one past this button so that its own WS_GROUP doesn't end the range. With siblings
      // A (WS_GROUP), B, C and D (WS_GROUP), a click on B covers A to C.
      auto last = me + 1;
      while (last != sib.end() && !((*last)->style & WS_GROUP)) ++last;
      for (auto it = first; it != last; ++it)
        if (*it != w && equal_nocase((*it)->class_name, UI_CLASS_BUTTON) &&
            ((*it)->style & BS_TYPEMASK) == BS_AUTORADIOBUTTON) {
          state_of<t_button>(*it)->check = BST_UNCHECKED;
          signal_change(*it);
        }
    }
    b->check = BST_CHECKED;
  }
  notify_parent_command(w, BN_CLICKED);
}

}  // namespace

t_lresult button_proc(t_window w, uint32_t msg, t_wparam wp, t_lparam lp) {
  auto* b = state_of<t_button>(w);
  switch (msg) {
    case BM_GETCHECK: return b->check;
    case BM_SETCHECK: b->check = static_cast<uint32_t>(wp); return 0;
    case BM_GETSTATE: return b->check | (b->pressed ? 0x4 : 0) | (get_focus() == w ? 0x8 : 0);
    case BM_SETSTATE: b->pressed = wp != 0; return 0;
    case BM_CLICK:
      send_message(w, WM_LBUTTONDOWN, 0, 0);
      send_message(w, WM_LBUTTONUP, 0, 0);
      return 0;
    case WM_LBUTTONDOWN:
      if ((w->style & BS_TYPEMASK) != BS_GROUPBOX) take_focus(w);
      b->pressed = true;
      return 0;
    case WM_LBUTTONUP:
      // A release counts as a click only while the flag is still set; BM_SETSTATE with 0 in
      // between cancels it.
      if (b->pressed) {
        b->pressed = false;
        click_button(w);
      }
      return 0;
    case WM_KEYUP:
      if (wp == VK_SPACE) click_button(w);
      return 0;
    default: return def_window_proc(w, msg, wp, lp);
  }
}

t_lresult static_proc(t_window w, uint32_t msg, t_wparam wp, t_lparam lp) { return def_window_proc(w, msg, wp, lp); }

}  // namespace plat
