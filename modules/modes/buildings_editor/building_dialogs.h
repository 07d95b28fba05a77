// The buildings editor's four modal dialogs, each run over the editor's window with the set-up the
// commands need; they work on the module-wide editor state.
#pragma once

#include <cstdint>

#include "ui_types.h"

void run_move_step_dialog(plat::t_window owner);       // command 161
void run_link_dialog(plat::t_window owner);            // command 193, exactly two blocks selected
void run_block_position_dialog(plat::t_window owner);  // key P
// Key Y: runs the type dialog and returns the type choice (the current block's type when not OK'd).
int32_t run_block_type_dialog(plat::t_window owner);
