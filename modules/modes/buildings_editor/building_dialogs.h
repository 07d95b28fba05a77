// The buildings editor's four modal dialogs, each run over the owner window with the set-up the
// commands need; they work on the editing state of the editor given, whose resource object
// supplies their templates.
#pragma once

#include <cstdint>

#include "ui_types.h"

class h_buildingseditor;

void run_move_step_dialog(h_buildingseditor* editor, plat::t_window owner);       // command 161
void run_link_dialog(h_buildingseditor* editor, plat::t_window owner);            // command 193, two selected
void run_block_position_dialog(h_buildingseditor* editor, plat::t_window owner);  // key P
// Key Y: runs the type dialog and returns the type choice (the current block's type when not OK'd).
int32_t run_block_type_dialog(h_buildingseditor* editor, plat::t_window owner);
