// Menus of the user-interface area: menu bars and pop-up menus, made in code or loaded from a
// resource module (ui_dialogs.h gives the text form).
#pragma once

#include <cstdint>
#include <string>

#include "ui_window.h"

namespace plat {

enum : uint32_t {
  MF_STRING = 0x0000,
  MF_BYCOMMAND = 0x0000,
  MF_ENABLED = 0x0000,
  MF_UNCHECKED = 0x0000,
  MF_GRAYED = 0x0001,
  MF_DISABLED = 0x0002,
  MF_CHECKED = 0x0008,
  MF_POPUP = 0x0010,
  MF_BYPOSITION = 0x0400,
  MF_SEPARATOR = 0x0800,
};
constexpr uint32_t MENU_NOT_FOUND = 0xFFFFFFFFu;

t_menu create_menu();
t_menu create_popup_menu();
bool destroy_menu(t_menu menu);
// Parses the menu of that id in the instance; null when it is absent or malformed.
t_menu load_menu(t_instance instance, uint32_t menu_id);
t_menu load_menu_text(const std::string& text, std::string* error = nullptr);
bool set_menu(t_window window, t_menu menu);
t_menu get_menu(t_window window);
bool draw_menu_bar(t_window window);
t_menu get_sub_menu(t_menu menu, int32_t position);
int32_t get_menu_item_count(t_menu menu);
uint32_t get_menu_item_id(t_menu menu, int32_t position);  // MENU_NOT_FOUND for a popup or none
// The item's flags (MF_CHECKED, MF_GRAYED, ...), MENU_NOT_FOUND when absent. Items are found
// by id (searching sub-menus) or, with MF_BYPOSITION, by position.
uint32_t get_menu_state(t_menu menu, uint32_t item, uint32_t flags);
std::string get_menu_string(t_menu menu, uint32_t item, uint32_t flags);
uint32_t check_menu_item(t_menu menu, uint32_t item, uint32_t flags);   // the previous check state
uint32_t enable_menu_item(t_menu menu, uint32_t item, uint32_t flags);  // the previous state
// Inserts before the item named by position (MF_BYPOSITION; -1 or past the end appends) or
// by id. With MF_POPUP the id is the sub-menu handle.
bool insert_menu(t_menu menu, uint32_t position, uint32_t flags, uintptr_t id_or_popup, const std::string& text);
bool append_menu(t_menu menu, uint32_t flags, uintptr_t id_or_popup, const std::string& text);
// Removes the item and destroys its sub-menu.
bool delete_menu(t_menu menu, uint32_t item, uint32_t flags);

}  // namespace plat
