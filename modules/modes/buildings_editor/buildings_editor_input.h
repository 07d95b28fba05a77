// The buildings editor's keyboard, menu commands, input timer and mouse: the window messages the
// editor object hands on from its MSG_WINDOW handler. The object's own messages (activation,
// close, window set-up) and the file commands stay with the object and the file commands.
#pragma once

#include <cstdint>

class h_buildingseditor;
struct t_msg_window;

// WM_KEYDOWN.
void buildings_editor_key(h_buildingseditor* editor, const t_msg_window& msg);
// WM_COMMAND with an id that is not a file command.
void buildings_editor_command(h_buildingseditor* editor, const t_msg_window& msg);
// WM_TIMER: the 100 ms input timer.
void buildings_editor_timer(h_buildingseditor* editor, const t_msg_window& msg);
// WM_LBUTTONDOWN, WM_LBUTTONUP and WM_MOUSEWHEEL.
void buildings_editor_mouse(h_buildingseditor* editor, const t_msg_window& msg);
