// The buildings editor's mouse: the input timer (camera moves, view turns, dragging blocks), the
// left button's picking of the block under the cursor, and the wheel's zoom.
#include <cstdint>

#include "building_model.h"
#include "buildings_editor/buildings_editor_input.h"
#include "buildings_editor/buildings_editor_state.h"
#include "buildings_editor/h_buildingseditor.h"
#include "editors/editor_tools.h"
#include "gfx.h"
#include "i_camera.h"
#include "i_meshman.h"
#include "i_renderman.h"
#include "i_window.h"
#include "t_math.h"
#include "ui_window.h"

namespace {

// Where the search for the nearest block starts; a hit at this distance or farther is not picked.
constexpr float PICK_FARTHEST = 100000.0f;

bool BuildingMouseKeyHeld(uint32_t vkey) { return (plat::get_key_state(vkey) & 0x8000) != 0; }

// Runs on each timer message and uses the movement just read from the mouse. With no good reading
// it changes nothing, so old movement is not applied twice.
void MouseTimer(h_buildingseditor* editor) {
  t_buildings_editor_state& state = editor->State();
  if (editor_mouse_read() != 1) return;
  const plat::t_mouse_state& reading = editor_mouse_state;
  t_building_view_state& view = editor->View();
  const float dx = static_cast<float>(reading.x), dy = static_cast<float>(reading.y);
  // The second button moves the camera, 20 counts to a unit. A move of 40 to the right takes the
  // camera 2 units left, so the building follows the hand.
  if (!editor->StartPending() && (reading.buttons[1] & 0x80) != 0) {
    t_vec3 position = view.camera_position;
    position.x -= dx / 20.0f;
    position.y += dy / 20.0f;
    // The next tick starts from this copy, so the moves add up.
    view.camera_position = position;
    if (i_camera* camera = editor->Camera()) camera->set_position(&position);
  }
  if (!editor->StartPending() && state.rotation_mode) {
    // 100 counts turn the building by one radian: sideways movement is yaw, up and down is pitch.
    view.view_angles.y += dx / 100.0f;
    view.view_angles.x += dy / 100.0f;
  }
  // Needs both a block picked with the button still down and the moving mode switched on by M.
  if (state.dragging && state.moving_mode) move_block_targets(state, reading.x, reading.y, reading.z);
}

// The projection the device draws with, read back into the editor's copy.
void ReadBackProjection(h_buildingseditor* editor) {
  i_renderman* renderer = editor->Renderer();
  plat::t_device* device = renderer ? renderer->add_group(nullptr, nullptr) : nullptr;
  t_matrix projection;
  // If the device cannot give it, the former copy stays in use.
  if (device && device->get_transform(plat::TS_PROJECTION, &projection.m[0][0]) == plat::GFX_OK)
    editor->View().projection = projection;
}

// The block's mesh: its part's own, else the one of the part that carries its geometry.
plat::t_mesh* BlockMesh(h_buildingseditor* editor, const t_building_block* block) {
  i_meshman* meshes = editor->Meshes();
  if (!meshes || !block->part) return nullptr;
  const int32_t mesh = editor->View().mesh;
  // A part without a mesh of its own borrows one: load_part names the part that has the geometry,
  // and its mesh is tested instead.
  if (plat::t_mesh* own = meshes->get_part_mesh(mesh, block->part)) return own;
  void* source = meshes->load_part(mesh, block->part);
  return source ? meshes->get_part_mesh(mesh, source) : nullptr;
}

void LeftButtonDown(h_buildingseditor* editor, const t_msg_window& msg) {
  t_buildings_editor_state& state = editor->State();
  // Taken before picking, because block_ray_distance reports a miss for every block while the
  // window lacks the capture.
  plat::set_capture(msg.window);
  if (editor->StartPending() || state.dragging) return;
  // Must come before pick_block, whose ray is made from this projection.
  ReadBackProjection(editor);
  pick_block(editor);
}

void Wheel(h_buildingseditor* editor, uintptr_t wparam) {
  float& scale = editor->View().scale;
  // Only the sign counts. The wheel's movement is in the high word: 120 arrives as 0x00780000,
  // above zero, and -120 as 0xFF880000, below zero. The keys held, in the low word, do not change
  // that.
  if (static_cast<int32_t>(static_cast<uint32_t>(wparam)) > 0)
    scale += 0.1f;
  else if (scale > 0.1f)
    scale -= 0.1f;
}

}  // namespace

// Casts a ray from the cursor into the part's own space, where its mesh can be tested
// untransformed. A miss and every failure give -1, so callers test for 0 or more.
float block_ray_distance(h_buildingseditor* editor, const t_building_block* block) {
  const plat::t_window window = editor->WindowHandle();
  if (!block || !window || plat::get_capture() != window) return -1.0f;
  plat::t_point cursor;
  plat::t_rect client;
  if (!plat::get_cursor_pos(cursor) || !plat::screen_to_client(window, cursor) ||
      !plat::get_client_rect(window, client) || client.width() <= 0 || client.height() <= 0)
    return -1.0f;
  const t_building_view_state& view = editor->View();
  // Client pixels become -1 to 1 and then view space at depth 1: x = 600 of 800 gives 0.5, divided
  // by _11. The y is negated because rows count downwards.
  const float x =
      (2.0f * static_cast<float>(cursor.x) / static_cast<float>(client.width()) - 1.0f) / view.projection._11;
  const float y =
      -(2.0f * static_cast<float>(cursor.y) / static_cast<float>(client.height()) - 1.0f) / view.projection._22;

  // From view space back through the view, the building's turn and the block's placement.
  t_matrix camera_view;
  if (i_camera* camera = editor->Camera()) camera->get_view(&camera_view);
  t_matrix scaling;
  matrix_scaling(&scaling, view.scale, view.scale, view.scale);
  t_matrix turn;
  matrix_rotation_yaw_pitch_roll(&turn, view.view_angles.y, view.view_angles.x, view.view_angles.z);
  const t_matrix placement = block_matrix(block);
  t_matrix inverse_view, inverse_turn, inverse_placement;
  // The zoom is part of the view the blocks are drawn with, so it has to be undone too.
  const t_matrix scaled_view = scaling * camera_view;
  matrix_inverse(&inverse_view, nullptr, &scaled_view);
  matrix_inverse(&inverse_turn, nullptr, &turn);
  matrix_inverse(&inverse_placement, nullptr, &placement);
  // Vectors are rows and meet the left matrix first, so the steps of drawing are undone last to
  // first.
  const t_matrix m = inverse_view * inverse_turn * inverse_placement;
  // Row 3 is the viewer's place, the origin of view space, seen from the part.
  const t_vec3 origin = m.row(3);
  // The view direction (x, y, 1) carried over; row 3 is left out, since a direction has no place.
  const t_vec3 direction = m.row(0) * x + m.row(1) * y + m.row(2);

  plat::t_mesh* mesh = BlockMesh(editor, block);
  if (!mesh) return -1.0f;
  int32_t hit = 0;
  float distance = -1.0f;
  const float from[3] = {origin.x, origin.y, origin.z}, along[3] = {direction.x, direction.y, direction.z};
  if (plat::intersect_mesh(mesh, from, along, &hit, nullptr, nullptr, nullptr, &distance) != plat::GFX_OK || !hit)
    return -1.0f;
  return distance;
}

// Makes the block under the cursor current and starts the drag. The working block is tried first
// and wins even over a nearer block of the building.
void pick_block(h_buildingseditor* editor) {
  t_buildings_editor_state& state = editor->State();
  t_building_block* previous = state.current_block;
  if (state.working_block && block_ray_distance(editor, state.working_block) >= 0.0f) {
    state.current_block = state.working_block;
    state.dragging = true;
    state.status_word = STATUS_WORKING;
    clear_block_selection(state);
    return;
  }
  t_building_block* nearest = nullptr;
  int32_t nearest_index = 0;
  float best = PICK_FARTHEST;
  int32_t index = 0;
  for (t_building_block* block = state.edited_building.blocks; block; block = block->next, ++index) {
    const float distance = block_ray_distance(editor, block);
    // Strictly less, so of two blocks at equal distance the earlier in the list stays.
    if (distance >= 0.0f && distance < best) {
      best = distance;
      nearest = block;
      nearest_index = index;
    }
  }
  // A click on nothing keeps the former current block and starts no drag.
  if (nearest) {
    state.current_block = nearest;
    // The place in the list, which the destruction test later looks up.
    state.current_index = nearest_index;
    state.dragging = true;
    state.status_word = STATUS_FROM_BUILDING;
  }
  if (!BuildingMouseKeyHeld(plat::VK_SHIFT)) {
    clear_block_selection(state);
    return;
  }
  t_building_block* current = state.current_block;
  if (!current || state.selected_count >= BLOCK_SELECTION_MAX || block_is_selected(state, current)) return;
  // The first Shift click has to take in the block that was current before it: with A current and
  // B clicked, both are selected. With a selection begun, or no such building block before, only
  // the clicked one is added.
  if (state.selected_count > 0 || current == previous || previous == state.working_block || !previous) {
    select_block(state, current);
  } else {
    state.block_selection[0] = previous;
    state.block_selection[1] = current;
    state.selected_count = 2;
  }
}

void buildings_editor_timer(h_buildingseditor* editor, const t_msg_window&) { MouseTimer(editor); }

void buildings_editor_mouse(h_buildingseditor* editor, const t_msg_window& msg) {
  t_buildings_editor_state& state = editor->State();
  switch (msg.message) {
    case plat::WM_LBUTTONDOWN: LeftButtonDown(editor, msg); break;
    case plat::WM_LBUTTONUP:
      // Also undoes the capture of a press that picked nothing.
      plat::release_capture();
      state.dragging = false;
      break;
    case plat::WM_MOUSEWHEEL: Wheel(editor, msg.wparam); break;
    default: break;
  }
}
