// The buildings editor's menu commands and the block operations its keys share with them: adding,
// deleting and moving blocks, the selection commands, links, shading and the destruction test.
#include <cmath>
#include <cstdint>
#include <string>

#include "building_model.h"
#include "buildings_editor/building_dialogs.h"
#include "buildings_editor/buildings_editor_input.h"
#include "buildings_editor/buildings_editor_state.h"
#include "buildings_editor/h_buildingseditor.h"
#include "i_window.h"
#include "t_math.h"
#include "ui_dialogs.h"
#include "ui_menu.h"
#include "ui_window.h"

namespace {

constexpr float BUILDINGS_PI = 3.1415927f;
constexpr float BUILDINGS_HALF_PI = 1.5707964f;

t_building& EditedBuilding() { return beditor.edited_building; }

bool ConfirmBuildingEdit(const char* caption) {
  return plat::message_box(nullptr, "Are you sure?", caption, plat::MB_YESNO) == plat::IDYES;
}

void WorkingBlockBecomesCurrent() {
  clear_block_selection();
  beditor.current_block = beditor.working_block;
}

// Deletes one block and renumbers the rest so that the numbers stay consecutive; the block
// that becomes current after it.
t_building_block* DeleteOneBlock(t_building_block* block) {
  if (block == beditor.working_block) return block;
  t_building& b = EditedBuilding();
  const uint32_t number = block->index;
  t_building_block* before = remove_block(&b, block, true);
  for (t_building_block* at = b.blocks; at; at = at->next) {
    if (at->index > number) --at->index;
    for (t_block_link* l = at->links; l; l = l->next)
      if (l->neighbour >= number) --l->neighbour;
  }
  beditor.current_index = static_cast<int32_t>(block_position(&b, before));
  return before ? before : beditor.working_block;
}

void DeleteBlocks() {
  t_building& b = EditedBuilding();
  if (beditor.preview_mode || beditor.current_block == beditor.working_block || !b.blocks) return;
  if (plat::message_box(nullptr, "Are you sure?", "Clear", plat::MB_YESNO) != plat::IDYES) return;
  for_each_block_target([](t_building_block* block) { beditor.current_block = DeleteOneBlock(block); });
  clear_block_selection();
  update_bounds(&b);
  if (!b.blocks) beditor.destroyed = false;
}

void AddBlocks() {
  if (beditor.preview_mode) return;
  t_building& b = EditedBuilding();
  for_each_block_target([&b](t_building_block* source) {
    t_building_block* copy = add_block_copy(&b, source, false, beditor.auto_link);
    copy->index = block_position(&b, copy);
  });
}

void ClearAllBlocks() {
  if (!ConfirmBuildingEdit("Clear all blocks")) return;
  building_clear(&EditedBuilding());
  update_bounds(&EditedBuilding());
  WorkingBlockBecomesCurrent();
}

void ToggleSnapMoves(h_buildingseditor* editor) {
  beditor.snap_moves ^= SNAP_MOVES_ON;
  if (plat::t_menu menu = editor->Menu()) {
    plat::check_menu_item(menu, CMD_SNAP_MOVES, plat::MF_BYCOMMAND | static_cast<uint32_t>(beditor.snap_moves));
    plat::enable_menu_item(menu, CMD_MOVE_STEP,
                           plat::MF_BYCOMMAND | (beditor.snap_moves ? plat::MF_ENABLED : plat::MF_GRAYED));
  }
}

void ToggleAutoLink(h_buildingseditor* editor) {
  beditor.auto_link = !beditor.auto_link;
  if (plat::t_menu menu = editor->Menu())
    plat::check_menu_item(menu, CMD_AUTO_LINK,
                          plat::MF_BYCOMMAND | (beditor.auto_link ? plat::MF_CHECKED : plat::MF_UNCHECKED));
}

// The selection becomes the current block and the blocks it is linked to. A number that no
// block has, or a block that is there already, adds nothing: a block is never selected twice.
void SelectNeighbours() {
  clear_block_selection();
  t_building_block* current = beditor.current_block;
  if (!current || !current->links) return;
  select_block(current);
  for (const t_block_link* l = current->links; l; l = l->next)
    select_block(find_block(&EditedBuilding(), l->neighbour));
}

void SetView(h_buildingseditor* editor, float x, float y, float z) { editor->View().view_angles = t_vec3(x, y, z); }

}  // namespace

void move_block_targets(int32_t x, int32_t y, int32_t z) {
  for_each_block_target([x, y, z](t_building_block* block) {
    t_vec3& p = block->position;
    if (!beditor.snap_moves) {
      p.x += static_cast<float>(x) / 35.0f;
      p.z -= static_cast<float>(y) / 35.0f;
      beditor.needs_snapping = true;
      return;
    }
    const float step = beditor.move_step;
    if (beditor.needs_snapping) {
      p.x = step * std::trunc(p.x / step);
      p.z = step * std::trunc(p.z / step);
      beditor.needs_snapping = false;
    }
    if (x > 5) p.x += step;
    if (x < -5) p.x -= step;
    if (y > 5) p.z -= step;
    if (y < -5) p.z += step;
    if (z > 5) p.y += step;
    if (z < -5) p.y -= step;
  });
  update_bounds(&EditedBuilding());
}

void building_command(h_buildingseditor* editor, uint32_t id) {
  switch (id) {
    case CMD_VIEW_BACK: SetView(editor, 0.0f, BUILDINGS_PI, 0.0f); break;
    case CMD_VIEW_LEFT: SetView(editor, 0.0f, -BUILDINGS_HALF_PI, 0.0f); break;
    case CMD_VIEW_RIGHT: SetView(editor, 0.0f, BUILDINGS_HALF_PI, 0.0f); break;
    case CMD_VIEW_TOP: SetView(editor, -BUILDINGS_HALF_PI, 0.0f, 0.0f); break;
    case CMD_VIEW_BOTTOM: SetView(editor, BUILDINGS_HALF_PI, 0.0f, 0.0f); break;
    case CMD_VIEW_FRONT: SetView(editor, 0.0f, 0.0f, 0.0f); break;
    case CMD_DELETE_BLOCKS: DeleteBlocks(); break;
    case CMD_ADD_BLOCKS: AddBlocks(); break;
    case CMD_CLEAR_ALL_BLOCKS: ClearAllBlocks(); break;
    case CMD_SNAP_MOVES: ToggleSnapMoves(editor); break;
    case CMD_MOVE_STEP: run_move_step_dialog(editor->WindowHandle()); break;
    case CMD_LINK_DIALOG:
      if (beditor.selected_count == 2) run_link_dialog(editor->WindowHandle());
      break;
    case CMD_UPDATE_BOUNDS: update_bounds(&EditedBuilding()); break;
    case CMD_SELECT_NEIGHBOURS: SelectNeighbours(); break;
    case CMD_AUTO_LINK: ToggleAutoLink(editor); break;
    case CMD_RELINK_ALL:
      if (!beditor.preview_mode && ConfirmBuildingEdit("Relink all blocks")) relink_all(&EditedBuilding());
      break;
    case CMD_CLEAR_ALL_LINKS:
      if (ConfirmBuildingEdit("Clear all links")) clear_all_links(&EditedBuilding());
      break;
    default: break;
  }
}

void buildings_editor_command(h_buildingseditor* editor, const t_msg_window& msg) {
  building_command(editor, static_cast<uint32_t>(msg.wparam & 0xFFFFu));
}
