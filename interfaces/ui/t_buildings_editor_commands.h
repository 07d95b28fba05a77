// The buildings editor's menu commands: the ids of the items of menu 148 that the resource object
// hands out and that come back to the editor in WM_COMMAND's wParam. The menu and the editor name
// them here once; the values are those the menu resource carries, so they never change.
#pragma once

#include <cstdint>

// The menu resource that holds the commands.
inline constexpr uint32_t BUILDINGS_EDITOR_MENU_ID = 148;

enum t_buildings_editor_command : uint32_t {
  CMD_VIEW_BACK = 134,      // F4
  CMD_VIEW_LEFT = 152,      // F1
  CMD_VIEW_RIGHT = 153,     // F2
  CMD_VIEW_TOP = 154,       // F5
  CMD_VIEW_BOTTOM = 155,    // F6
  CMD_VIEW_FRONT = 156,     // F3
  CMD_DELETE_BLOCKS = 157,  // Backspace
  CMD_ADD_BLOCKS = 158,     // Space
  CMD_CLEAR_ALL_BLOCKS = 159,
  CMD_SNAP_MOVES = 160,  // check item, on from the start
  CMD_MOVE_STEP = 161,
  CMD_EXPORT_BUILDING = 171,
  CMD_IMPORT_BUILDING = 173,
  CMD_SAVE_BUILDING = 190,
  CMD_LOAD_BUILDING = 191,
  CMD_LINK_DIALOG = 193,        // K
  CMD_UPDATE_BOUNDS = 195,      // N
  CMD_SELECT_NEIGHBOURS = 198,  // W
  CMD_AUTO_LINK = 282,          // check item
  CMD_RELINK_ALL = 284,         // R
  CMD_CHECK_BUILDING = 285,
  CMD_CLEAR_ALL_LINKS = 40001,
};
