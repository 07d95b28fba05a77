// The resources the resource object hands out: dialog templates and menus in the platform's
// resource text form, by type and id.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "ui_dialogs.h"

// A row of a menu made from named commands: a popup's title, an item with its command (a check
// item starts checked), a separator, or the end of a popup.
enum t_menu_row_kind { MENU_POPUP, MENU_ITEM, MENU_CHECKED_ITEM, MENU_SEPARATOR, MENU_END };
struct t_menu_row {
  t_menu_row_kind kind;
  uint32_t command;
  const char* text;
};
// The menu's resource text: the comment line, "menu", then the rows.
std::string menu_text(const char* comment, const t_menu_row* rows, size_t count);
template <size_t N>
std::string menu_text(const char* comment, const t_menu_row (&rows)[N]) {
  return menu_text(comment, rows, N);
}

// The module that holds every resource of the system's dialogs.
const plat::t_resource_module& system_resources();

// Adds the templates and menus of the program, script-block and buildings editors.
void add_editor_resources(plat::t_resource_module& module);

// Adds the templates of the missions editor's map-record dialogs (labels, buildings, technics,
// map objects, road, ground-work and zone points, sound sources).
void add_map_dialog_resources(plat::t_resource_module& module);

// Adds the templates of the missions editor's AI dialogs.
void add_ai_dialog_resources(plat::t_resource_module& module);

// Adds the buildings editor's menu and its dialogs (162, 194, 201, 202).
void add_buildings_editor_resources(plat::t_resource_module& module);
