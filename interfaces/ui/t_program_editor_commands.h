// The program editor's menu commands: the ids of the items of menu 102 that the resource object
// hands out and that come back to the editor in WM_COMMAND's wParam, and the ids the editor gives
// the recent levels it inserts into that menu. The menu and the editor name them here once; the
// values are those the menu resource carries, so they never change.
#pragma once

#include <cstddef>
#include <cstdint>

// The menu resource that holds the commands (the main window's dialog template has the same id).
inline constexpr uint32_t PROGRAM_EDITOR_MENU_ID = 102;

enum t_program_editor_command : uint32_t {
  EM_MENU_SAVE = 122,   // save the level, asking for the file
  EM_MENU_NEW = 123,    // empty the level (save prompt first)
  EM_MENU_OPEN = 126,   // empty the level and load a cache into it
  EM_MENU_CHECK = 128,  // the links that cannot be resolved, as a report
  EM_MENU_CREATE = 129,
  EM_MENU_DELETE = 130,
  EM_MENU_EDIT = 131,   // the selected object's property dialog
  EM_MENU_RESET = 132,  // the selected object's default parameters
  EM_MENU_ADD_TO_GROUPS = 133,
  EM_MENU_REMOVE_FROM_GROUP = 134,
  EM_MENU_DELETE_GROUP = 135,  // the current group with its objects (confirmed)
  EM_MENU_LINKS = 137,         // the link dialog of the selected object
  EM_MENU_EXIT = 138,
  EM_MENU_SET_ENTRY = 139,          // the selected object becomes the object the cache runs
  EM_MENU_RUN = 142,                // run the level in this process, then load it again
  EM_MENU_ADD = 146,                // load a cache into the level as it is
  EM_MENU_CREATE_WITH_LINKS = 263,  // create, with every object its critical links name
  EM_MENU_RECENT_FIRST = 40000,     // the first recent level; the others follow it
};

// Recent levels the menu lists, with the ids EM_MENU_RECENT_FIRST onwards, and the position in the
// menu's first popup where the first of them goes.
inline constexpr size_t EDITMODE_RECENT_MAX = 8;
inline constexpr int32_t EDITMODE_RECENT_POSITION = 8;
