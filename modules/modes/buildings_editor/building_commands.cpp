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

constexpr float BUILDINGS_HALF_PI = 1.5707964f;

bool ConfirmBuildingEdit(const char* caption) {
  return plat::message_box(nullptr, "Are you sure?", caption, plat::MB_YESNO) == plat::IDYES;
}

// Used after the building has been emptied: neither the selection nor current_block may go on
// pointing at blocks that were in the list.
void WorkingBlockBecomesCurrent(t_buildings_editor_state& state) {
  clear_block_selection(state);
  state.current_block = state.working_block;
}

// Deletes one block and renumbers the rest so that the numbers stay consecutive; the block
// that becomes current after it.
t_building_block* DeleteOneBlock(t_buildings_editor_state& state, t_building_block* block) {
  // The working block is never removed; it is the fallback when no other block can be current.
  if (block == state.working_block) return block;
  t_building& b = state.edited_building;
  // The number is copied first because the block must not be read once remove_block has taken it
  // out.
  const uint32_t number = block->index;
  t_building_block* before = remove_block(&b, block, true);
  // Links name their neighbours by number, so they shift together with the blocks. After block 3
  // is deleted, blocks 4 and 5 become 3 and 4, and a link to 5 becomes a link to 4.
  for (t_building_block* at = b.blocks; at; at = at->next) {
    if (at->index > number) --at->index;
    for (t_block_link* l = at->links; l; l = l->next)
      if (l->neighbour >= number) --l->neighbour;
  }
  state.current_index = static_cast<int32_t>(block_position(&b, before));
  return before ? before : state.working_block;
}

void DeleteBlocks(t_buildings_editor_state& state) {
  t_building& b = state.edited_building;
  // Checked before the question, so the user is not asked when nothing could be deleted.
  if (state.preview_mode || state.current_block == state.working_block || !b.blocks) return;
  if (plat::message_box(nullptr, "Are you sure?", "Clear", plat::MB_YESNO) != plat::IDYES) return;
  for_each_block_target(state,
                        [&state](t_building_block* block) { state.current_block = DeleteOneBlock(state, block); });
  // The selection may still name blocks that were just removed, so it is emptied before anything
  // else uses it.
  clear_block_selection(state);
  update_bounds(&b);
  // The destroyed flag blocks saving and exporting. With no blocks left the mark no longer
  // applies, and blocks added from here on can be saved.
  if (!b.blocks) state.destroyed = false;
}

void AddBlocks(t_buildings_editor_state& state) {
  if (state.preview_mode) return;
  t_building& b = state.edited_building;
  for_each_block_target(state, [&b, &state](t_building_block* source) {
    t_building_block* copy = add_block_copy(&b, source, false, state.auto_link);
    // The number can be set only after the copy is in the list, since it is the copy's position
    // there. This keeps to the consecutive numbering that DeleteOneBlock maintains.
    copy->index = block_position(&b, copy);
  });
}

void ClearAllBlocks(t_buildings_editor_state& state) {
  if (!ConfirmBuildingEdit("Clear all blocks")) return;
  building_clear(&state.edited_building);
  update_bounds(&state.edited_building);
  WorkingBlockBecomesCurrent(state);
}

void ToggleSnapMoves(h_buildingseditor* editor) {
  t_buildings_editor_state& state = editor->State();
  // The field switches between 0 and SNAP_MOVES_ON, and its value is passed straight to
  // check_menu_item as the check flag, so it cannot be treated as a plain boolean. The state
  // changes even when there is no menu. The step command is enabled only with snapping on, the
  // only mode in which moves use the step.
  state.snap_moves ^= SNAP_MOVES_ON;
  if (plat::t_menu menu = editor->Menu()) {
    plat::check_menu_item(menu, CMD_SNAP_MOVES, plat::MF_BYCOMMAND | static_cast<uint32_t>(state.snap_moves));
    plat::enable_menu_item(menu, CMD_MOVE_STEP,
                           plat::MF_BYCOMMAND | (state.snap_moves ? plat::MF_ENABLED : plat::MF_GRAYED));
  }
}

void ToggleAutoLink(h_buildingseditor* editor) {
  t_buildings_editor_state& state = editor->State();
  // AddBlocks passes this setting on for each copy it makes, so a change affects later additions
  // and not existing links.
  state.auto_link = !state.auto_link;
  if (plat::t_menu menu = editor->Menu())
    plat::check_menu_item(menu, CMD_AUTO_LINK,
                          plat::MF_BYCOMMAND | (state.auto_link ? plat::MF_CHECKED : plat::MF_UNCHECKED));
}

// The selection becomes the current block and the blocks it is linked to. A number that no
// block has, or a block that is there already, adds nothing: a block is never selected twice.
void SelectNeighbours(t_buildings_editor_state& state) {
  clear_block_selection(state);
  t_building_block* current = state.current_block;
  // A current block without links leaves the selection empty. Otherwise the current block goes in
  // first: block 2 with links to 1 and 5 gives the selection 2, 1, 5.
  if (!current || !current->links) return;
  select_block(state, current);
  for (const t_block_link* l = current->links; l; l = l->next)
    select_block(state, find_block(&state.edited_building, l->neighbour));
}

// The angles are in radians: the top and bottom views turn about x, the others about y.
void SetView(h_buildingseditor* editor, float x, float y, float z) { editor->View().view_angles = t_vec3(x, y, z); }

}  // namespace

// Moves the target blocks, freely or by fixed steps. The arguments map to different axes of the
// position: x to x, y to z with the sign reversed, and z to the height p.y.
void move_block_targets(t_buildings_editor_state& state, int32_t x, int32_t y, int32_t z) {
  for_each_block_target(state, [&state, x, y, z](t_building_block* block) {
    t_vec3& p = block->position;
    if (!state.snap_moves) {
      // 35 units of input make 1.0 of position, so x = 70 moves a block by 2.0. The z argument has
      // no effect in this mode.
      p.x += static_cast<float>(x) / 35.0f;
      p.z -= static_cast<float>(y) / 35.0f;
      // A free move can leave a position between steps, so the next snapped move is told to align
      // first.
      state.needs_snapping = true;
      return;
    }
    const float step = state.move_step;
    if (state.needs_snapping) {
      // Truncation rounds toward zero: with a step of 0.5, 1.7 becomes 1.5 and -1.7 becomes -1.5.
      // The height is not aligned. The step is a divisor, so it must not be 0.
      p.x = step * std::trunc(p.x / step);
      p.z = step * std::trunc(p.z / step);
      state.needs_snapping = false;
    }
    // Inputs from -5 to 5 are ignored, and anything beyond moves exactly one step whatever its
    // size: 6 and 60 both add one step, 5 adds none.
    if (x > 5) p.x += step;
    if (x < -5) p.x -= step;
    if (y > 5) p.z -= step;
    if (y < -5) p.z += step;
    if (z > 5) p.y += step;
    if (z < -5) p.y -= step;
  });
  update_bounds(&state.edited_building);
}

// The editor must not be null. An id without a case here is ignored.
void building_command(h_buildingseditor* editor, uint32_t id) {
  t_buildings_editor_state& state = editor->State();
  switch (id) {
    case CMD_VIEW_BACK: SetView(editor, 0.0f, MATH_PI, 0.0f); break;
    case CMD_VIEW_LEFT: SetView(editor, 0.0f, -BUILDINGS_HALF_PI, 0.0f); break;
    case CMD_VIEW_RIGHT: SetView(editor, 0.0f, BUILDINGS_HALF_PI, 0.0f); break;
    case CMD_VIEW_TOP: SetView(editor, -BUILDINGS_HALF_PI, 0.0f, 0.0f); break;
    case CMD_VIEW_BOTTOM: SetView(editor, BUILDINGS_HALF_PI, 0.0f, 0.0f); break;
    case CMD_VIEW_FRONT: SetView(editor, 0.0f, 0.0f, 0.0f); break;
    case CMD_DELETE_BLOCKS: DeleteBlocks(state); break;
    case CMD_ADD_BLOCKS: AddBlocks(state); break;
    case CMD_CLEAR_ALL_BLOCKS: ClearAllBlocks(state); break;
    case CMD_SNAP_MOVES: ToggleSnapMoves(editor); break;
    case CMD_MOVE_STEP: run_move_step_dialog(editor, editor->WindowHandle()); break;
    case CMD_LINK_DIALOG:
      // The link dialog works on a pair, so any other selection count does nothing.
      if (state.selected_count == 2) run_link_dialog(editor, editor->WindowHandle());
      break;
    case CMD_UPDATE_BOUNDS: update_bounds(&state.edited_building); break;
    case CMD_SELECT_NEIGHBOURS: SelectNeighbours(state); break;
    case CMD_AUTO_LINK: ToggleAutoLink(editor); break;
    case CMD_RELINK_ALL:
      // The preview test comes first, so no question appears in the preview.
      if (!state.preview_mode && ConfirmBuildingEdit("Relink all blocks")) relink_all(&state.edited_building);
      break;
    case CMD_CLEAR_ALL_LINKS:
      if (ConfirmBuildingEdit("Clear all links")) clear_all_links(&state.edited_building);
      break;
    default: break;
  }
}

void buildings_editor_command(h_buildingseditor* editor, const t_msg_window& msg) {
  // The low 16 bits of wparam carry the command id, and the upper bits are dropped: 0x000100A1
  // gives 161.
  building_command(editor, static_cast<uint32_t>(msg.wparam & 0xFFFFu));
}
