// What the built-in controls share: their geometry, their state records and their procedures
// (not a public header).
#pragma once

#include <memory>

#include "ui_internal.h"

namespace plat {

// Geometry of the drawn-nowhere controls, so that clicks and rectangles agree.
constexpr int32_t ROW_HEIGHT = 16;       // list box, list view and drop-down rows
constexpr int32_t HEADER_HEIGHT = 20;    // the list view's column header
constexpr int32_t CHECK_BOX_WIDTH = 16;  // a list view's check box, at the left of its first column

template <class T>
T* state_of(t_window w) {
  if (!w->control) w->control = std::make_unique<T>();
  return static_cast<T*>(w->control.get());
}

inline const char* text_arg(t_lparam lparam) { return lparam ? reinterpret_cast<const char*>(lparam) : ""; }

inline t_point point_of(t_lparam lparam) {
  return t_point{static_cast<int16_t>(lparam & 0xFFFF), static_cast<int16_t>((lparam >> 16) & 0xFFFF)};
}

// Mouse clicks give focusable controls the focus.
inline void take_focus(t_window w) {
  if (get_focus() != w) set_focus(w);
}

t_lresult button_proc(t_window w, uint32_t msg, t_wparam wp, t_lparam lp);
t_lresult static_proc(t_window w, uint32_t msg, t_wparam wp, t_lparam lp);
t_lresult edit_proc(t_window w, uint32_t msg, t_wparam wp, t_lparam lp);
t_lresult richedit_proc(t_window w, uint32_t msg, t_wparam wp, t_lparam lp);
t_lresult listbox_proc(t_window w, uint32_t msg, t_wparam wp, t_lparam lp);
t_lresult combo_proc(t_window w, uint32_t msg, t_wparam wp, t_lparam lp);
t_lresult listview_proc(t_window w, uint32_t msg, t_wparam wp, t_lparam lp);
t_lresult treeview_proc(t_window w, uint32_t msg, t_wparam wp, t_lparam lp);
t_lresult tab_proc(t_window w, uint32_t msg, t_wparam wp, t_lparam lp);
t_lresult trackbar_proc(t_window w, uint32_t msg, t_wparam wp, t_lparam lp);

}  // namespace plat
