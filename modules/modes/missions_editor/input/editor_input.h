// The missions editor's keyboard, mouse and menu: what the window messages the editor receives
// do to the map and its records.
//
// Files: editor_keys.cpp (keys, wheel, view: pan, zoom, grid, whole-map view, centre),
// editor_mouse_input.cpp (left and right presses, the mouse timer's picking, panning, dragging
// and rubber band, paste, insert, delete), editor_commands.cpp (the menu commands).
#pragma once

#include <cstdint>

#include "t_missions_editor_commands.h"

class h_missionseditor;
struct t_view_settings;

// The input state beside the selection of map_objects.h and the hover state of map_view.h.
struct t_editor_input {
  int32_t button_up = 1;  // 1 while the left button is up and no press is pending
  int32_t press_x = 0;    // the cursor's map position at the last left press, truncated
  int32_t press_z = 0;
  int32_t band_x = 0;  // the rubber band's far corner, truncated
  int32_t band_z = 0;
  int32_t group_selection = 0;  // the selection was made by the rubber band
  float reference_x = 0.0f;     // the selection's mean point, then the dragging cursor
  float reference_z = 0.0f;
  float local_pan_x = 0.0f;  // the view the whole-map view returns to (with local_scale, local_grid)
  float local_pan_z = 0.0f;
};

// Resets the editor's input state (start-up).
void editor_input_reset(h_missionseditor* editor);

// ---- keys and view (editor_keys.cpp) ----
// The pan step of the arrow keys and the right-button drag at the view's map scale: 1 (10 with
// Ctrl), doubled above scale 128, times 5 above 256, doubled again above 512.
float editor_key_step(const t_view_settings& view);
// Sets the map scale and the editor's view matrix that shows it.
void editor_set_map_scale(h_missionseditor* editor, float scale);
void editor_key_down(h_missionseditor* editor, uint32_t vkey);
// A wheel message: zooms in when the wParam taken as signed 32-bit is 0 or less, else out.
void editor_wheel(h_missionseditor* editor, uintptr_t wparam);

// ---- mouse (editor_mouse_input.cpp) ----
void editor_left_down(h_missionseditor* editor);
void editor_left_up(h_missionseditor* editor);
void editor_right_down(h_missionseditor* editor);
void editor_timer(h_missionseditor* editor);
void editor_menu_select(h_missionseditor* editor);
// The dialog template of the record under the cursor that a right press opens (the record
// becomes the selected one), 0 when none lies there.
uint32_t editor_right_click_pick(h_missionseditor* editor);
// Paste (Space), insert a point (Insert, then paste) and delete (Delete) of the selection.
void editor_paste(h_missionseditor* editor);
void editor_insert_point(h_missionseditor* editor);
void editor_delete(h_missionseditor* editor);

// ---- menu commands (editor_commands.cpp) ----
// A WM_COMMAND: its whole wParam is the id; ids without an action do nothing.
void editor_command(h_missionseditor* editor, uintptr_t wparam);
