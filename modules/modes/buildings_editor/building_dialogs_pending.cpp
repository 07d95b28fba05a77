// Stand-ins of the editor's dialogs until they are built: they show nothing and change nothing.
#include "building_model.h"
#include "buildings_editor/building_dialogs.h"
#include "buildings_editor/buildings_editor_state.h"

void run_move_step_dialog(plat::t_window) {}
void run_link_dialog(plat::t_window) {}
void run_block_position_dialog(plat::t_window) {}
int32_t run_block_type_dialog(plat::t_window) {
  return beditor.current_block ? static_cast<int32_t>(beditor.current_block->type) : static_cast<int32_t>(BLOCK_OTHER);
}
