// The buildings editor's keyboard, menu commands, input timer and mouse: the window messages the
// editor object hands on from its MSG_WINDOW handler. The object's own messages (activation,
// close, window set-up) and the file commands stay with the object and the file commands.
//
// Files: building_keys.cpp (WM_KEYDOWN), building_commands.cpp (WM_COMMAND and the block
// operations that keys and commands share), building_mouse.cpp (the input timer, the left
// button's picking, the wheel).
//
// The targets of a block operation are the selected blocks, from the last selected to the first,
// or the current block alone when nothing is selected.
#pragma once

#include <cstdint>

#include "buildings_editor/buildings_editor_state.h"
#include "t_buildings_editor_commands.h"

class h_buildingseditor;
struct t_msg_window;

// Virtual-key codes (Windows values) of the keys the editor reads beyond those of ui_window.h.
enum : uint32_t {
  BKEY_NUMPAD1 = 0x61,
  BKEY_NUMPAD2 = 0x62,
  BKEY_NUMPAD3 = 0x63,
  BKEY_NUMPAD4 = 0x64,
  BKEY_NUMPAD6 = 0x66,
  BKEY_NUMPAD8 = 0x68,
  BKEY_SEMICOLON = 0xBA,
  BKEY_EQUALS = 0xBB,
  BKEY_COMMA = 0xBC,
  BKEY_MINUS = 0xBD,
  BKEY_PERIOD = 0xBE,
  BKEY_SLASH = 0xBF,
  BKEY_GRAVE = 0xC0,
  BKEY_OPEN_BRACKET = 0xDB,
  BKEY_CLOSE_BRACKET = 0xDD,
  BKEY_QUOTE = 0xDE,
};

// The 5-degree step of the angle keys.
inline constexpr float BLOCK_ANGLE_STEP = 0.087266475f;

// WM_KEYDOWN.
void buildings_editor_key(h_buildingseditor* editor, const t_msg_window& msg);
// WM_COMMAND with an id that is not a file command.
void buildings_editor_command(h_buildingseditor* editor, const t_msg_window& msg);
// WM_TIMER: the 100 ms input timer.
void buildings_editor_timer(h_buildingseditor* editor, const t_msg_window& msg);
// WM_LBUTTONDOWN, WM_LBUTTONUP and WM_MOUSEWHEEL.
void buildings_editor_mouse(h_buildingseditor* editor, const t_msg_window& msg);

// ---- operations the keys, commands and mouse share (building_commands.cpp) ----
// Runs a menu command by id.
void building_command(h_buildingseditor* editor, uint32_t id);
// Calls the function for each target of the state's selection or current block.
template <class F>
void for_each_block_target(const t_buildings_editor_state& state, F&& f) {
  if (state.selected_count > 0) {
    for (int32_t i = state.selected_count - 1; i >= 0; --i) f(state.block_selection[i]);
  } else if (state.current_block) {
    f(state.current_block);
  }
}
// Moves the targets by a mouse reading (motion x, y and wheel z), then updates the bounds.
void move_block_targets(t_buildings_editor_state& state, int32_t x, int32_t y, int32_t z);
// Picks the block under the cursor (building_mouse.cpp).
void pick_block(h_buildingseditor* editor);
// The distance along the cursor's ray at which it meets the block, -1 when it misses
// (building_mouse.cpp).
float block_ray_distance(h_buildingseditor* editor, const t_building_block* block);
