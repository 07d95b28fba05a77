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

constexpr int32_t LAST_BLOCK_TEXTURE = BUILDING_TEXTURES - 1;
constexpr int32_t LAST_TEXTURE_CELL = 63;
// The step of the keypad's block nudges and camera moves.
constexpr float BLOCK_NUDGE = 0.01f;
constexpr float CAMERA_KEY_STEP = 0.5f;

bool BuildingKeyHeld(uint32_t vkey) { return (plat::get_key_state(vkey) & 0x8000) != 0; }

t_building& Building() { return beditor.edited_building; }

void ResetToWorkingBlock() {
  clear_block_selection();
  beditor.current_block = beditor.working_block;
}

// Sets the targets' yaw, or turns them by an angle step about one axis.
void SetTargetsYaw(float yaw) {
  for_each_block_target([yaw](t_building_block* block) { block->yaw = yaw; });
  update_bounds(&Building());
}
void TurnTargets(float t_building_block::*angle, float step) {
  for_each_block_target([angle, step](t_building_block* block) { block->*angle += step; });
  update_bounds(&Building());
}

void ApplyTexture() {
  const float inset = buildings_texture_inset();
  const uint32_t texture = static_cast<uint32_t>(beditor.current_texture);
  const float tu = static_cast<float>(beditor.current_cell % 8) / 8.0f + inset;
  const float tv = static_cast<float>(beditor.current_cell / 8) / 8.0f + inset;
  for_each_block_target([=](t_building_block* block) {
    block->mirror_flags = 0;
    block->texture = texture;
    block->tu = tu;
    block->tv = tv;
  });
}

// A key move fills one axis of a mouse reading.
void KeyMove(int32_t x, int32_t y, int32_t z) { move_block_targets(x, y, z); }

void DropTargetsToTop() {
  for_each_block_target([](t_building_block* block) { block->position.y = block->part_max.y; });
  update_bounds(&Building());
}

// Insert (down = true) and Delete: the texture with Shift, the current block's mirroring with
// Ctrl, else the texture cell.
void StepTextureChoice(bool down) {
  if (BuildingKeyHeld(plat::VK_SHIFT)) {
    beditor.current_texture = std::clamp(beditor.current_texture + (down ? -1 : 1), 0, LAST_BLOCK_TEXTURE);
  } else if (BuildingKeyHeld(plat::VK_CONTROL)) {
    if (beditor.current_block) beditor.current_block->mirror_flags ^= down ? BLOCK_MIRROR_U : BLOCK_MIRROR_V;
  } else {
    beditor.current_cell = std::clamp(beditor.current_cell + (down ? -1 : 1), 0, LAST_TEXTURE_CELL);
  }
}

void SelectAllOrNothing() {
  t_building& b = Building();
  if (b.blocks) beditor.current_block = b.blocks;
  if (static_cast<int32_t>(b.block_count) == beditor.selected_count) {
    ResetToWorkingBlock();
    return;
  }
  clear_block_selection();
  for (t_building_block* block = b.blocks; block && beditor.selected_count < BLOCK_SELECTION_MAX; block = block->next)
    beditor.block_selection[beditor.selected_count++] = block;
}

void SelectSimilar() {
  const t_building_block* current = beditor.current_block;
  if (!current) return;
  for (t_building_block* block = Building().blocks; block && beditor.selected_count < BLOCK_SELECTION_MAX;
       block = block->next)
    if (block->part == current->part && block->position.y == current->position.y) select_block(block);
}

// '[' (step -1) and ']' (+1): the template before or after the current one becomes the working
// and current block, unturned, at the place of the current block.
void StepTemplate(int32_t step) {
  const int32_t next = beditor.current_template + step;
  if (next < 0 || next >= beditor.template_count || next >= static_cast<int32_t>(beditor.block_templates.size()))
    return;
  const t_building_block* from = beditor.current_block ? beditor.current_block : beditor.working_block;
  const t_vec3 position = from ? from->position : t_vec3();
  t_building_block* chosen = beditor.block_templates[static_cast<size_t>(next)];
  beditor.working_block = beditor.current_block = chosen;
  beditor.current_template = next;
  chosen->yaw = chosen->pitch = chosen->roll = 0.0f;
  chosen->position = position;
}

// Q: each selected block's links go, and so do its neighbours' links back to it.
void ClearSelectedLinks() {
  if (plat::message_box(nullptr, "Are you sure?", "Clear selected blocks' links", plat::MB_YESNO) != plat::IDYES)
    return;
  for (int32_t i = 0; i < beditor.selected_count; ++i) {
    t_building_block* block = beditor.block_selection[i];
    for (const t_block_link* l = block->links; l; l = l->next) {
      t_building_block* neighbour = find_block(&Building(), l->neighbour);
      if (!neighbour) break;
      if (neighbour == block) continue;  // a link to itself has no other side
      if (neighbour->neighbour_count) --neighbour->neighbour_count;
      for (t_block_link** at = &neighbour->links; *at; at = &(*at)->next)
        if ((*at)->neighbour == block->index) {
          t_block_link* gone = *at;
          *at = gone->next;
          delete gone;
          break;
        }
    }
    clear_block_links(block);
  }
  ResetToWorkingBlock();
}

void ShadeInEngine() {
  const bool yes =
      plat::message_box(nullptr, "Shade selected blocks in engine?", "Shading", plat::MB_YESNO) == plat::IDYES;
  for (int32_t i = 0; i < beditor.selected_count; ++i) beditor.block_selection[i]->shade_in_engine = yes ? 1u : 0u;
  ResetToWorkingBlock();
}

// C: destroys the block at the current index with what hangs on it. The destruction frees
// blocks, so the selection is cleared with it.
void DestructionTest(h_buildingseditor* editor) {
  beditor.destroyed = true;
  i_renderman* renderer = editor->Renderer();
  plat::t_device* device = renderer ? renderer->add_group(nullptr, nullptr) : nullptr;
  if (beditor.current_index >= 0)
    if (t_building_block* block = block_at(&Building(), static_cast<uint32_t>(beditor.current_index)))
      destroy_block(&Building(), block, device, 0.0f, false);
  ResetToWorkingBlock();
}

// E: the blocks are re-made in texture order, so the selection, holding the old ones, is cleared.
void SortByTexture() {
  BuildingSortByTexture(&Building());
  ResetToWorkingBlock();
}

void ResetView(h_buildingseditor* editor) {
  t_building_view_state& view = editor->View();
  view.view_angles = t_vec3();
  if (i_camera* camera = editor->Camera()) {
    const t_vec3 position(0.0f, 2.0f, -20.0f);
    camera->set_position(&position);
  }
  view.scale = 1.0f;
}

void MoveCamera(h_buildingseditor* editor, float dz) {
  t_vec3 position = editor->View().camera_position;
  position.z += dz;
  if (i_camera* camera = editor->Camera()) camera->set_position(&position);
}

void NudgeCurrentBlock(float dx, float dz) {
  if (!beditor.current_block) return;
  beditor.current_block->position.x += dx;
  beditor.current_block->position.z += dz;
}

void ChooseBlockType(h_buildingseditor* editor) {
  const uint32_t type = static_cast<uint32_t>(run_block_type_dialog(editor->WindowHandle()));
  for_each_block_target([type](t_building_block* block) { block->type = type; });
}

void Toggle(bool& flag) { flag = !flag; }

}  // namespace

void buildings_editor_key(h_buildingseditor* editor, const t_msg_window& msg) {
  t_building_view_state& view = editor->View();
  switch (static_cast<uint32_t>(msg.wparam)) {
    case plat::VK_BACK: building_command(editor, CMD_DELETE_BLOCKS); break;
    case plat::VK_TAB: Toggle(beditor.rotation_mode); break;
    case plat::VK_CONTROL: ApplyTexture(); break;
    case plat::VK_ESCAPE:
      if (plat::message_box(nullptr, "Are you sure?", "Exit", plat::MB_YESNO) == plat::IDYES)
        beditor.exit_requested = true;
      break;
    case plat::VK_SPACE: building_command(editor, CMD_ADD_BLOCKS); break;
    case plat::VK_PRIOR: KeyMove(0, 0, 20); break;
    case plat::VK_NEXT: KeyMove(0, 0, -20); break;
    case plat::VK_END: DropTargetsToTop(); break;
    case plat::VK_LEFT: KeyMove(-20, 0, 0); break;
    case plat::VK_RIGHT: KeyMove(20, 0, 0); break;
    case plat::VK_UP: KeyMove(0, -20, 0); break;
    case plat::VK_DOWN: KeyMove(0, 20, 0); break;
    case plat::VK_INSERT: StepTextureChoice(true); break;
    case plat::VK_DELETE: StepTextureChoice(false); break;
    case '0': SetTargetsYaw(0.0f); break;
    case '1': SetTargetsYaw(1.5707964f); break;
    case '2': SetTargetsYaw(4.712389f); break;
    case '3': SetTargetsYaw(0.7853982f); break;
    case '4': SetTargetsYaw(-0.7853982f); break;
    case '9': SetTargetsYaw(3.1415927f); break;
    case 'A': Toggle(beditor.show_axes); break;
    case 'B':
      if (!beditor.mesh_viewer_mode) Toggle(beditor.show_bounding_boxes);
      break;
    case 'C': DestructionTest(editor); break;
    case 'D': Toggle(beditor.show_detail); break;
    case 'E': SortByTexture(); break;
    case 'F': view.fill_mode = (view.fill_mode + 1) & 3; break;
    case 'G': Toggle(beditor.show_grid); break;
    case 'H': Toggle(beditor.show_help); break;
    case 'I': ResetView(editor); break;
    case 'K': building_command(editor, CMD_LINK_DIALOG); break;
    case 'L': TurnTargets(&t_building_block::roll, BLOCK_ANGLE_STEP); break;
    case 'M': Toggle(beditor.moving_mode); break;
    case 'N': building_command(editor, CMD_UPDATE_BOUNDS); break;
    case 'O': Toggle(beditor.show_local_axes); break;
    case 'P':
      if (!beditor.preview_mode) run_block_position_dialog(editor->WindowHandle());
      break;
    case 'Q': ClearSelectedLinks(); break;
    case 'R': building_command(editor, CMD_RELINK_ALL); break;
    case 'S': SelectSimilar(); break;
    case 'T': Toggle(beditor.show_text); break;
    case 'U': ShadeInEngine(); break;
    case 'V': Toggle(beditor.show_links); break;
    case 'W': building_command(editor, CMD_SELECT_NEIGHBOURS); break;
    case 'Y':
      if (!beditor.preview_mode) ChooseBlockType(editor);
      break;
    case BKEY_NUMPAD1: view.view_angles.z -= BLOCK_ANGLE_STEP; break;
    case BKEY_NUMPAD3: view.view_angles.z += BLOCK_ANGLE_STEP; break;
    case BKEY_NUMPAD4: NudgeCurrentBlock(-BLOCK_NUDGE, 0.0f); break;
    case BKEY_NUMPAD6: NudgeCurrentBlock(BLOCK_NUDGE, 0.0f); break;
    case BKEY_NUMPAD2: NudgeCurrentBlock(0.0f, -BLOCK_NUDGE); break;
    case BKEY_NUMPAD8: NudgeCurrentBlock(0.0f, BLOCK_NUDGE); break;
    case plat::VK_ADD: MoveCamera(editor, CAMERA_KEY_STEP); break;
    case plat::VK_SUBTRACT: MoveCamera(editor, -CAMERA_KEY_STEP); break;
    case plat::VK_F1: building_command(editor, CMD_VIEW_LEFT); break;
    case plat::VK_F2: building_command(editor, CMD_VIEW_RIGHT); break;
    case plat::VK_F3: building_command(editor, CMD_VIEW_FRONT); break;
    case plat::VK_F4: building_command(editor, CMD_VIEW_BACK); break;
    case plat::VK_F5: building_command(editor, CMD_VIEW_TOP); break;
    case plat::VK_F6: building_command(editor, CMD_VIEW_BOTTOM); break;
    case BKEY_SEMICOLON: TurnTargets(&t_building_block::roll, -BLOCK_ANGLE_STEP); break;
    case BKEY_EQUALS: beditor.grid_step += 0.5f; break;
    case BKEY_COMMA: TurnTargets(&t_building_block::yaw, -BLOCK_ANGLE_STEP); break;
    case BKEY_MINUS:
      if (beditor.grid_step > 0.5f) beditor.grid_step -= 0.5f;
      break;
    case BKEY_PERIOD: TurnTargets(&t_building_block::yaw, BLOCK_ANGLE_STEP); break;
    case BKEY_SLASH: TurnTargets(&t_building_block::pitch, -BLOCK_ANGLE_STEP); break;
    case BKEY_QUOTE: TurnTargets(&t_building_block::pitch, BLOCK_ANGLE_STEP); break;
    case BKEY_GRAVE: SelectAllOrNothing(); break;
    case BKEY_OPEN_BRACKET: StepTemplate(-1); break;
    case BKEY_CLOSE_BRACKET: StepTemplate(1); break;
    default: break;
  }
}
