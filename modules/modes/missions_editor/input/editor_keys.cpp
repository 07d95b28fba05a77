/*
 * Turns key presses and wheel messages into view changes, menu commands and edits of the
 * selection. editor_key_down first looks the key up in a table of menu commands and hands a hit to
 * editor_command; other keys reach its switch. Zooming and the whole-map view set the scale
 * through editor_set_map_scale, which keeps the stored scale and the view matrix in step. Modifier
 * keys are read at the moment a step is computed, so Ctrl and Shift enlarge steps without key
 * events of their own.
 */
#include <cstdint>

#include "missions_editor/editor_settings.h"
#include "missions_editor/editor_startup.h"
#include "missions_editor/h_missionseditor.h"
#include "missions_editor/input/editor_input.h"
#include "missions_editor/map_objects.h"
#include "t_math.h"
#include "ui_dialogs.h"
#include "ui_window.h"

namespace {

// The high bit of the key state means the key is down; the low bit, which the mask drops, is the
// toggle state.
bool Held(uint32_t vkey) { return (plat::get_key_state(vkey) & 0x8000) != 0; }

// The zoom step: 1, 10 with Ctrl, 100 with Shift (Shift wins).
float ZoomStep() {
  if (Held(plat::VK_SHIFT)) return 100.0f;
  return Held(plat::VK_CONTROL) ? 10.0f : 1.0f;
}

void ZoomIn(h_missionseditor* editor) {
  t_missions_editor_state& state = editor->State();
  const float step = ZoomStep();
  const float scale = state.view_settings.map_scale;
  // A step that would bring the scale to 1 or below is refused, not shortened: with Ctrl, 12
  // becomes 2 but 11 stays 11.
  if (step + 1.0f < scale && scale > 2.0f) editor_set_map_scale(editor, scale - step);
}

void ZoomOut(h_missionseditor* editor) {
  editor_set_map_scale(editor, editor->State().view_settings.map_scale + ZoomStep());
}

// The lettered grid of 205 m squares on or off; the numbered grid's step is kept meanwhile.
void ToggleGridMode(t_missions_editor_state& state, t_map_view_state& view) {
  t_view_settings& v = state.view_settings;
  if (v.grid_mode == GRID_NUMBERED) {
    // The numbered step must be saved before 205 overwrites it, as the way back reads it from
    // here.
    view.numbered_grid_step = v.map_grid;
    v.map_grid = 205.0f;
    view.local_grid = 205.0f;
  } else {
    v.map_grid = view.numbered_grid_step;
  }
  // The flip comes last because the branch above decides by the old mode.
  v.grid_mode ^= 1;
}

// The whole-map view: the whole level at scale 1900 with a coarse grid, or back to the local view.
void ToggleWholeMap(h_missionseditor* editor) {
  t_missions_editor_state& state = editor->State();
  t_view_settings& v = state.view_settings;
  t_map_view_state& view = editor->MapView();
  t_editor_input& in = editor->Input();
  // No flag records the whole-map view: a grid of 50 or a scale of 1900 is itself the sign that
  // the next call goes back.
  if (v.map_grid == 50.0f || v.map_scale == 1900.0f) {
    if (v.grid_mode == GRID_NUMBERED) v.map_grid = view.local_grid;
    v.pan_x = in.local_pan_x;
    v.pan_z = in.local_pan_z;
    editor_set_map_scale(editor, view.local_scale);
    return;
  }
  // Scale, grid and pan are saved before they are overwritten below; the branch above restores
  // them.
  view.local_scale = v.map_scale;
  view.local_grid = v.map_grid;
  in.local_pan_x = v.pan_x;
  in.local_pan_z = v.pan_z;
  v.map_grid = v.grid_mode != GRID_NUMBERED ? 205.0f : 50.0f;
  v.pan_x = v.pan_z = 0.0f;
  editor_set_map_scale(editor, 1900.0f);
}

void Centre(t_missions_editor_state& state, const t_editor_input& in) {
  // The pan is the negated map position of the view's centre: a point at x = 300 needs pan_x =
  // -300. A group is centred on its mean point.
  if (in.group_selection) {
    state.view_settings.pan_x = -in.reference_x;
    state.view_settings.pan_z = -in.reference_z;
  } else {
    state.view_settings.pan_x = -state.selected_x;
    state.view_settings.pan_z = -state.selected_z;
  }
}

void GridStep(t_missions_editor_state& state, bool more) {
  t_view_settings& v = state.view_settings;
  if (v.grid_mode != GRID_NUMBERED) return;
  // The step down is taken only when the grid exceeds it, so the grid stays above 0: with Ctrl, 11
  // becomes 1 and 10 stays 10.
  const float amount = Held(plat::VK_CONTROL) ? 10.0f : 1.0f;
  if (more)
    v.map_grid += amount;
  else if (v.map_grid > amount)
    v.map_grid -= amount;
}

// Keys that run a menu command.
struct t_key_command {
  uint32_t vkey;
  uint32_t command;
};
// These keys are matched before the switch in editor_key_down, so a key listed here never reaches
// a case there.
constexpr t_key_command KEY_COMMANDS[] = {
    {'A', CMD_SHOW_AI},
    {'B', CMD_SHOW_BUILDINGS},
    {'G', CMD_SHOW_GRID},
    {'J', CMD_SHOW_TRENCHES},
    {'N', CMD_SHOW_ZONES},
    {'O', CMD_SHOW_OBJECTS},
    {'R', CMD_SHOW_ROADS},
    {'S', CMD_STEPPED_MOVE},
    {'X', CMD_SHOW_POINTS},
    {'Z', CMD_SHOW_PLANT_ZONES},
    {plat::VK_F1, CMD_ADD_ROAD_POINT},
    {plat::VK_F2, CMD_ADD_TRENCH_POINT},
    {plat::VK_F3, CMD_ADD_BUILDING},
    {plat::VK_F4, CMD_ADD_TECHNIC},
    {plat::VK_F5, CMD_ADD_LABEL},
    {plat::VK_F6, CMD_ADD_MAP_OBJECT},
    {plat::VK_F7, CMD_NEW_AI_OBJECT},
    {plat::VK_F8, CMD_ADD_ZONE_POINT},
    {plat::VK_F9, CMD_ADD_SOUND},
    {plat::VK_F11, CMD_ADD_ORDER},
};

}  // namespace

void editor_input_reset(h_missionseditor* editor) { editor->Input() = t_editor_input{}; }

float editor_key_step(const t_view_settings& view) {
  float step = Held(plat::VK_CONTROL) ? 10.0f : 1.0f;
  const float scale = view.map_scale;
  // The factors add up as the scale passes each bound: at scale 600 with Ctrl the step is 10 * 2 *
  // 5 * 2 = 200.
  if (scale > 128.0f) step *= 2.0f;
  if (scale > 256.0f) step *= 5.0f;
  if (scale > 512.0f) step *= 2.0f;
  return step;
}

void editor_set_map_scale(h_missionseditor* editor, float scale) {
  t_missions_editor_state& state = editor->State();
  state.view_settings.map_scale = scale;
  // The scale is the view's shift along z. Writing map_scale alone would leave the matrix showing
  // the old zoom.
  matrix_translation(&editor->MapView().matrices.view, 0.0f, 0.0f, scale);
}

void editor_wheel(h_missionseditor* editor, uintptr_t wparam) {
  // The wheel delta is in the high word of wParam, so its sign is bit 31: a delta of -120 (high
  // word FF88) reads as negative whatever key flags the low word holds.
  if (static_cast<int32_t>(static_cast<uint32_t>(wparam)) <= 0)
    ZoomIn(editor);
  else
    ZoomOut(editor);
}

void editor_key_down(h_missionseditor* editor, uint32_t vkey) {
  t_missions_editor_state& state = editor->State();
  for (const t_key_command& k : KEY_COMMANDS) {
    if (k.vkey != vkey) continue;
    editor_command(editor, k.command);
    return;
  }
  t_view_settings& v = state.view_settings;
  t_map_view_state& view = editor->MapView();
  switch (vkey) {
    case plat::VK_ESCAPE: editor->ConfirmExit(); break;
    // The pan runs against the view's position, so moving the view left adds to pan_x.
    case plat::VK_LEFT: v.pan_x += editor_key_step(v); break;
    case plat::VK_RIGHT: v.pan_x -= editor_key_step(v); break;
    case plat::VK_UP: v.pan_z -= editor_key_step(v); break;
    case plat::VK_DOWN: v.pan_z += editor_key_step(v); break;
    case plat::VK_SPACE: editor_paste(editor); break;
    case plat::VK_INSERT: editor_insert_point(editor); break;
    case plat::VK_DELETE: editor_delete(editor); break;
    case 'C': Centre(state, editor->Input()); break;
    case 'E': view.show_map = !view.show_map; break;
    case 'H': view.show_help = !view.show_help; break;
    case 'I': ToggleGridMode(state, view); break;
    case 'T': view.show_text = !view.show_text; break;
    case 'W': ToggleWholeMap(editor); break;
    case plat::VK_ADD: ZoomIn(editor); break;
    case plat::VK_SUBTRACT: ZoomOut(editor); break;
    case plat::VK_OEM_PLUS: GridStep(state, true); break;
    case plat::VK_OEM_MINUS: GridStep(state, false); break;
    default: break;
  }
}
