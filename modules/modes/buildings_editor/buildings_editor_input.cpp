// Until the keyboard, command and mouse handlers exist, the editor takes these messages and
// does nothing with them.
#include "buildings_editor/buildings_editor_input.h"

void buildings_editor_key(h_buildingseditor*, const t_msg_window&) {}
void buildings_editor_command(h_buildingseditor*, const t_msg_window&) {}
void buildings_editor_timer(h_buildingseditor*, const t_msg_window&) {}
void buildings_editor_mouse(h_buildingseditor*, const t_msg_window&) {}
