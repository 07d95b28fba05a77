// The buildings editor's keyboard: the view switches, the block keys (angles, texture, moves,
// templates), the selection keys and the destruction test. Keys not handled do nothing.
#include <algorithm>
#include <cstdint>

#include "building_model.h"
#include "buildings_editor/building_dialogs.h"
#include "buildings_editor/buildings_editor_input.h"
#include "buildings_editor/buildings_editor_state.h"
#include "buildings_editor/h_buildingseditor.h"
#include "i_camera.h"
#include "i_renderman.h"
#include "i_window.h"
#include "t_math.h"
#include "ui_dialogs.h"
#include "ui_window.h"

namespace {

// Texture numbers run from 0 to this one; StepTextureChoice clamps to it, so the number fits the
// view's BUILDING_TEXTURES slots.
constexpr int32_t LAST_BLOCK_TEXTURE = BUILDING_TEXTURES - 1;
// The atlas is 8 x 8, its cells numbered row by row: 0 to 7 are the top row, 63 the last cell of
// the bottom row.
constexpr int32_t LAST_TEXTURE_CELL = 63;
// The step of the keypad's block nudges and camera moves.
constexpr float BLOCK_NUDGE = 0.01f;
// How far one keypad plus or minus moves the camera along z.
constexpr float CAMERA_KEY_STEP = 0.5f;

// The high bit of the key state tells that the key is down; the low bit is only its toggle state,
// so it is masked out.
bool BuildingKeyHeld(uint32_t vkey) { return (plat::get_key_state(vkey) & 0x8000) != 0; }

// Drops the selection and makes the working block current. Commands that free or re-make blocks
// end with this, because the selection and current_block are plain pointers that would otherwise
// still name the old blocks.
void ResetToWorkingBlock(t_buildings_editor_state& state) {
  clear_block_selection(state);
  state.current_block = state.working_block;
}

// Sets the targets' yaw, or turns them by an angle step about one axis.
void SetTargetsYaw(t_buildings_editor_state& state, float yaw) {
  // The yaw is set, not added, so pressing the same digit again changes nothing.
  for_each_block_target(state, [yaw](t_building_block* block) { block->yaw = yaw; });
  update_bounds(&state.edited_building);
}
// The member pointer names the angle to turn, so the same code serves the six keys for yaw, pitch
// and roll. The step is added to each target's own angle: targets that stood at different angles
// keep their difference.
void TurnTargets(t_buildings_editor_state& state, float t_building_block::*angle, float step) {
  for_each_block_target(state, [angle, step](t_building_block* block) { block->*angle += step; });
  update_bounds(&state.edited_building);
}

// Turns the chosen cell into the atlas offset of its tile and gives it to the targets. Cell 10 is
// column 10 % 8 = 2 and row 10 / 8 = 1, so tu = 0.25 and tv = 0.125, each plus the inset.
void ApplyTexture(t_buildings_editor_state& state) {
  // The drawing shrinks a tile by twice this inset, so starting one inset inside the cell leaves
  // an equal margin on both sides and keeps neighbouring cells from bleeding in.
  const float inset = buildings_texture_inset();
  const uint32_t texture = static_cast<uint32_t>(state.current_texture);
  const float tu = static_cast<float>(state.current_cell % 8) / 8.0f + inset;
  const float tv = static_cast<float>(state.current_cell / 8) / 8.0f + inset;
  for_each_block_target(state, [=](t_building_block* block) {
    // A freshly applied texture starts unmirrored; the offsets below are those of the plain tile.
    block->mirror_flags = 0;
    block->texture = texture;
    block->tu = tu;
    block->tv = tv;
  });
}

void DropTargetsToTop(t_buildings_editor_state& state) {
  for_each_block_target(state, [](t_building_block* block) { block->position.y = block->part_max.y; });
  update_bounds(&state.edited_building);
}

// Insert (down = true) and Delete: the texture with Shift, the current block's mirroring with
// Ctrl, else the texture cell.
void StepTextureChoice(t_buildings_editor_state& state, bool down) {
  // Shift is tested first, so with Shift and Ctrl both down the texture is stepped and the
  // mirroring stays.
  if (BuildingKeyHeld(plat::VK_SHIFT)) {
    // The choice stops at the ends and does not wrap: Insert at texture 0 leaves it at 0.
    state.current_texture = std::clamp(state.current_texture + (down ? -1 : 1), 0, LAST_BLOCK_TEXTURE);
  } else if (BuildingKeyHeld(plat::VK_CONTROL)) {
    // The exclusive or makes a second press undo the first. Insert flips U and Delete flips V, on
    // the current block alone and not on the rest of the selection.
    if (state.current_block) state.current_block->mirror_flags ^= down ? BLOCK_MIRROR_U : BLOCK_MIRROR_V;
  } else {
    state.current_cell = std::clamp(state.current_cell + (down ? -1 : 1), 0, LAST_TEXTURE_CELL);
  }
}

// Works as a switch by comparing counts: when as many blocks are selected as the building has, the
// selection is dropped, else it is filled from the list. An empty building has 0 of 0 and so takes
// the first way.
void SelectAllOrNothing(t_buildings_editor_state& state) {
  t_building& b = state.edited_building;
  if (b.blocks) state.current_block = b.blocks;
  if (static_cast<int32_t>(b.block_count) == state.selected_count) {
    ResetToWorkingBlock(state);
    return;
  }
  // Emptied first, so the loop fills the array from slot 0 and no block stands in it twice.
  clear_block_selection(state);
  for (t_building_block* block = b.blocks; block && state.selected_count < BLOCK_SELECTION_MAX; block = block->next)
    state.block_selection[state.selected_count++] = block;
}

// Adds to the selection, without clearing it, the blocks made from the current block's part at the
// same height. Heights are compared exactly: blocks at 5.0 and 5.01 do not match.
void SelectSimilar(t_buildings_editor_state& state) {
  const t_building_block* current = state.current_block;
  if (!current) return;
  for (t_building_block* block = state.edited_building.blocks; block && state.selected_count < BLOCK_SELECTION_MAX;
       block = block->next)
    if (block->part == current->part && block->position.y == current->position.y) select_block(state, block);
}

// '[' (step -1) and ']' (+1): the template before or after the current one becomes the working
// and current block, unturned, at the place of the current block.
void StepTemplate(t_buildings_editor_state& state, int32_t step) {
  // Checked against both ends, the count and the array, since it indexes the array below; at the
  // first or last template the key does nothing.
  const int32_t next = state.current_template + step;
  if (next < 0 || next >= state.template_count || next >= static_cast<int32_t>(state.block_templates.size())) return;
  const t_building_block* from = state.current_block ? state.current_block : state.working_block;
  // Copied before the chosen template is written to, so the place survives even if both pointers
  // name one block.
  const t_vec3 position = from ? from->position : t_vec3();
  t_building_block* chosen = state.block_templates[static_cast<size_t>(next)];
  state.working_block = state.current_block = chosen;
  state.current_template = next;
  // The working block is the template itself and not a copy. Only its angles and place are set
  // here; its other fields, such as texture and mirroring, keep what they hold.
  chosen->yaw = chosen->pitch = chosen->roll = 0.0f;
  chosen->position = position;
}

// Q: each selected block's links go, and so do its neighbours' links back to it.
void ClearSelectedLinks(t_buildings_editor_state& state) {
  // Any answer but Yes leaves both the links and the selection as they are.
  if (plat::message_box(nullptr, "Are you sure?", "Clear selected blocks' links", plat::MB_YESNO) != plat::IDYES)
    return;
  for (int32_t i = 0; i < state.selected_count; ++i) {
    t_building_block* block = state.block_selection[i];
    // Walks the block's own list while nodes are deleted from the neighbours' lists. A link to
    // itself must be skipped, or the deletion below could free the very node this loop stands on.
    for (const t_block_link* l = block->links; l; l = l->next) {
      t_building_block* neighbour = find_block(&state.edited_building, l->neighbour);
      if (!neighbour) break;
      if (neighbour == block) continue;  // a link to itself has no other side
      // The guard keeps the count from going below zero.
      if (neighbour->neighbour_count) --neighbour->neighbour_count;
      // Walks by the address of each pointer, so the first node and a later one are unlinked in
      // the same way. If block 3 links to 7, the node naming 3 leaves the list of 7.
      for (t_block_link** at = &neighbour->links; *at; at = &(*at)->next)
        if ((*at)->neighbour == block->index) {
          // Kept in a local, since the next line overwrites the pointer that led to the node.
          t_block_link* gone = *at;
          *at = gone->next;
          delete gone;
          break;
        }
    }
    // The block's own list goes last, because the loop above still reads it.
    clear_block_links(block);
  }
  ResetToWorkingBlock(state);
}

// No is an answer too: it clears the flag on the selected blocks. Either way the selection is then
// dropped. DrawBlock reads the flag to choose the subtracting texture stage.
void ShadeInEngine(t_buildings_editor_state& state) {
  const bool yes =
      plat::message_box(nullptr, "Shade selected blocks in engine?", "Shading", plat::MB_YESNO) == plat::IDYES;
  for (int32_t i = 0; i < state.selected_count; ++i) state.block_selection[i]->shade_in_engine = yes ? 1u : 0u;
  ResetToWorkingBlock(state);
}

// C: destroys the block at the current index with what hangs on it. The destruction frees
// blocks, so the selection is cleared with it.
void DestructionTest(h_buildingseditor* editor) {
  t_buildings_editor_state& state = editor->State();
  state.destroyed = true;
  i_renderman* renderer = editor->Renderer();
  plat::t_device* device = renderer ? renderer->add_group(nullptr, nullptr) : nullptr;
  // The index is a place in the building's list, as pick_block counts it. A negative index, or one
  // with no block behind it, destroys nothing.
  if (state.current_index >= 0)
    if (t_building_block* block = block_at(&state.edited_building, static_cast<uint32_t>(state.current_index)))
      destroy_block(&state.edited_building, block, device, 0.0f, false);
  ResetToWorkingBlock(state);
}

// E: the blocks are re-made in texture order, so the selection, holding the old ones, is cleared.
void SortByTexture(t_buildings_editor_state& state) {
  BuildingSortByTexture(&state.edited_building);
  ResetToWorkingBlock(state);
}

// Puts back the turn, camera place and scale that go with the start-up view; view_base is left
// alone, so a chosen side stays in force.
void ResetView(h_buildingseditor* editor) {
  t_building_view_state& view = editor->View();
  view.view_angles = t_vec3();
  if (i_camera* camera = editor->Camera()) {
    const t_vec3 position(0.0f, 2.0f, -20.0f);
    camera->set_position(&position);
  }
  view.scale = 1.0f;
}

// Only z changes. With the camera at z = -20 the keypad's plus asks for -19.5, which is nearer to
// the origin.
void MoveCamera(h_buildingseditor* editor, float dz) {
  t_vec3 position = editor->View().camera_position;
  position.z += dz;
  if (i_camera* camera = editor->Camera()) camera->set_position(&position);
}

// Moves the current block alone, in the ground plane, even when more blocks are selected.
void NudgeCurrentBlock(t_buildings_editor_state& state, float dx, float dz) {
  if (!state.current_block) return;
  state.current_block->position.x += dx;
  state.current_block->position.z += dz;
}

void ChooseBlockType(h_buildingseditor* editor) {
  t_buildings_editor_state& state = editor->State();
  // Asked once, before the loop, so all targets get the same type.
  const uint32_t type = static_cast<uint32_t>(run_block_type_dialog(editor, editor->WindowHandle()));
  for_each_block_target(state, [type](t_building_block* block) { block->type = type; });
}

void Toggle(bool& flag) { flag = !flag; }

}  // namespace

// Runs one action for the virtual key code in wparam. The code names the key and not a character,
// so 'A' stands for the key with or without Shift. Keys that have a CMD_ id go through
// building_command, the others act on the state or view directly; what they change shows in the
// next drawn frame.
void buildings_editor_key(h_buildingseditor* editor, const t_msg_window& msg) {
  t_buildings_editor_state& state = editor->State();
  t_building_view_state& view = editor->View();
  switch (static_cast<uint32_t>(msg.wparam)) {
    case plat::VK_BACK: building_command(editor, CMD_DELETE_BLOCKS); break;
    case plat::VK_TAB: Toggle(state.rotation_mode); break;
    // Ctrl by itself is the painting key; StepTextureChoice reads the same key as a modifier.
    case plat::VK_CONTROL: ApplyTexture(state); break;
    case plat::VK_ESCAPE:
      if (plat::message_box(nullptr, "Are you sure?", "Exit", plat::MB_YESNO) == plat::IDYES)
        state.exit_requested = true;
      break;
    case plat::VK_SPACE: building_command(editor, CMD_ADD_BLOCKS); break;
    // The three numbers stand for mouse movement: MouseTimer passes its x, y and z readings to the
    // same function, so a key press acts like a drag of 20 counts.
    case plat::VK_PRIOR: move_block_targets(state, 0, 0, 20); break;
    case plat::VK_NEXT: move_block_targets(state, 0, 0, -20); break;
    case plat::VK_END: DropTargetsToTop(state); break;
    case plat::VK_LEFT: move_block_targets(state, -20, 0, 0); break;
    case plat::VK_RIGHT: move_block_targets(state, 20, 0, 0); break;
    case plat::VK_UP: move_block_targets(state, 0, -20, 0); break;
    case plat::VK_DOWN: move_block_targets(state, 0, 20, 0); break;
    case plat::VK_INSERT: StepTextureChoice(state, true); break;
    case plat::VK_DELETE: StepTextureChoice(state, false); break;
    // The digits set fixed yaws in radians: 0, 90, 270, 45, -45 and, on 9, 180 degrees.
    case '0': SetTargetsYaw(state, 0.0f); break;
    case '1': SetTargetsYaw(state, 1.5707964f); break;
    case '2': SetTargetsYaw(state, 4.712389f); break;
    case '3': SetTargetsYaw(state, 0.7853982f); break;
    case '4': SetTargetsYaw(state, -0.7853982f); break;
    case '9': SetTargetsYaw(state, MATH_PI); break;
    case 'A': Toggle(state.show_axes); break;
    // The mesh viewer's frame ends before any boxes are drawn, so the switch is ignored there.
    case 'B':
      if (!state.mesh_viewer_mode) Toggle(state.show_bounding_boxes);
      break;
    case 'C': DestructionTest(editor); break;
    case 'D': Toggle(state.show_detail); break;
    case 'E': SortByTexture(state); break;
    // FILL_MODE_SOLID serves as a bit mask here. The modes go round only while its low bits are
    // all set: a mask of 3 gives 0, 1, 2, 3 and then 0 again, so renumbering it would break the
    // cycle.
    case 'F': view.fill_mode = (view.fill_mode + 1) & FILL_MODE_SOLID; break;
    case 'G': Toggle(state.show_grid); break;
    case 'H': Toggle(state.show_help); break;
    case 'I': ResetView(editor); break;
    case 'K': building_command(editor, CMD_LINK_DIALOG); break;
    case 'L': TurnTargets(state, &t_building_block::roll, BLOCK_ANGLE_STEP); break;
    case 'M': Toggle(state.moving_mode); break;
    case 'N': building_command(editor, CMD_UPDATE_BOUNDS); break;
    case 'O': Toggle(state.show_local_axes); break;
    case 'P':
      if (!state.preview_mode) run_block_position_dialog(editor, editor->WindowHandle());
      break;
    case 'Q': ClearSelectedLinks(state); break;
    case 'R': building_command(editor, CMD_RELINK_ALL); break;
    case 'S': SelectSimilar(state); break;
    case 'T': Toggle(state.show_text); break;
    case 'U': ShadeInEngine(state); break;
    case 'V': Toggle(state.show_links); break;
    case 'W': building_command(editor, CMD_SELECT_NEIGHBOURS); break;
    case 'Y':
      if (!state.preview_mode) ChooseBlockType(editor);
      break;
    // Turns the whole building in the view; the blocks' own angles stay as they are.
    case BKEY_NUMPAD1: view.view_angles.z -= BLOCK_ANGLE_STEP; break;
    case BKEY_NUMPAD3: view.view_angles.z += BLOCK_ANGLE_STEP; break;
    case BKEY_NUMPAD4: NudgeCurrentBlock(state, -BLOCK_NUDGE, 0.0f); break;
    case BKEY_NUMPAD6: NudgeCurrentBlock(state, BLOCK_NUDGE, 0.0f); break;
    case BKEY_NUMPAD2: NudgeCurrentBlock(state, 0.0f, -BLOCK_NUDGE); break;
    case BKEY_NUMPAD8: NudgeCurrentBlock(state, 0.0f, BLOCK_NUDGE); break;
    case plat::VK_ADD: MoveCamera(editor, CAMERA_KEY_STEP); break;
    case plat::VK_SUBTRACT: MoveCamera(editor, -CAMERA_KEY_STEP); break;
    case plat::VK_F1: building_command(editor, CMD_VIEW_LEFT); break;
    case plat::VK_F2: building_command(editor, CMD_VIEW_RIGHT); break;
    case plat::VK_F3: building_command(editor, CMD_VIEW_FRONT); break;
    case plat::VK_F4: building_command(editor, CMD_VIEW_BACK); break;
    case plat::VK_F5: building_command(editor, CMD_VIEW_TOP); break;
    case plat::VK_F6: building_command(editor, CMD_VIEW_BOTTOM); break;
    case BKEY_SEMICOLON: TurnTargets(state, &t_building_block::roll, -BLOCK_ANGLE_STEP); break;
    case BKEY_EQUALS: state.grid_step += 0.5f; break;
    case BKEY_COMMA: TurnTargets(state, &t_building_block::yaw, -BLOCK_ANGLE_STEP); break;
    // Lowered only from above 0.5: from 1.0 one press gives 0.5 and the next does nothing.
    // DrawGrid advances its loops by this step, so it has to stay above zero.
    case BKEY_MINUS:
      if (state.grid_step > 0.5f) state.grid_step -= 0.5f;
      break;
    case BKEY_PERIOD: TurnTargets(state, &t_building_block::yaw, BLOCK_ANGLE_STEP); break;
    case BKEY_SLASH: TurnTargets(state, &t_building_block::pitch, -BLOCK_ANGLE_STEP); break;
    case BKEY_QUOTE: TurnTargets(state, &t_building_block::pitch, BLOCK_ANGLE_STEP); break;
    case BKEY_GRAVE: SelectAllOrNothing(state); break;
    case BKEY_OPEN_BRACKET: StepTemplate(state, -1); break;
    case BKEY_CLOSE_BRACKET: StepTemplate(state, 1); break;
    default: break;
  }
}
