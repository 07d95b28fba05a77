// Menus: bars and popups of items, found by id (searching sub-menus) or by position.
#include <algorithm>

#include "ui_internal.h"

namespace plat {

// Keeps trees of menu items and lets callers build, query, change and destroy them. A menu made
// here is entered in ui_state().menus, and the functions that take a menu handle look it up there,
// directly or through find_item, before they read it, so null and dead handles are refused. A
// popup item holds the handle of its sub-menu, and freeing a menu frees the sub-menus below it. A
// person's choice enters at user_menu_command and leaves as WM_COMMAND to the window.
static bool live_menu(t_menu menu) { return menu && ui_state().menus.count(menu) != 0; }

static t_menu new_menu(bool popup) {
  auto* m = new t_menu_rec;
  m->popup = popup;
  ui_state().menus.insert(m);
  return m;
}

t_menu create_menu() { return new_menu(false); }
t_menu create_popup_menu() { return new_menu(true); }

// Sub-menus go first, while the items that name them still exist. The live test ends the walk at a
// handle no longer registered, so a sub-menu destroyed earlier on its own is not freed twice.
void forget_menu_tree(t_menu menu) {
  if (!live_menu(menu)) return;
  for (auto& item : menu->items)
    if (item.popup) forget_menu_tree(item.popup);
  ui_state().menus.erase(menu);
  delete menu;
}

bool destroy_menu(t_menu menu) {
  if (!live_menu(menu)) return false;
  // A window that shows the menu forgets it.
  for (t_window w : ui_state().live)
    if (w->menu == menu) w->menu = nullptr;
  forget_menu_tree(menu);
  signal_change(nullptr);
  return true;
}

bool set_menu(t_window window, t_menu menu) {
  // A null menu is accepted and takes the menu off the window; a dead handle is refused. The menu
  // that was there before is not destroyed.
  if (!is_window(window) || (menu && !live_menu(menu))) return false;
  window->menu = menu;
  signal_change(window);
  return true;
}

// The stored handle is tested again because delete_menu can free a menu without clearing the
// windows that point to it.
t_menu get_menu(t_window window) { return is_window(window) && live_menu(window->menu) ? window->menu : nullptr; }

bool draw_menu_bar(t_window window) { return is_window(window); }

t_menu get_sub_menu(t_menu menu, int32_t position) {
  if (!live_menu(menu) || position < 0 || static_cast<size_t>(position) >= menu->items.size()) return nullptr;
  return menu->items[static_cast<size_t>(position)].popup;
}

// -1 marks a dead handle; a live menu without items gives 0.
int32_t get_menu_item_count(t_menu menu) { return live_menu(menu) ? static_cast<int32_t>(menu->items.size()) : -1; }

uint32_t get_menu_item_id(t_menu menu, int32_t position) {
  if (!live_menu(menu) || position < 0 || static_cast<size_t>(position) >= menu->items.size()) return MENU_NOT_FOUND;
  const auto& item = menu->items[static_cast<size_t>(position)];
  return item.popup ? MENU_NOT_FOUND : item.id;
}

// The item named by id (in the menu or its sub-menus) or by position; with the menu that holds it.
static t_menu_rec::t_item* find_item(t_menu menu, uint32_t item, uint32_t flags, t_menu* holder = nullptr,
                                     size_t* index = nullptr) {
  if (!live_menu(menu)) return nullptr;
  if (flags & MF_BYPOSITION) {
    if (item >= menu->items.size()) return nullptr;
    if (holder) *holder = menu;
    if (index) *index = item;
    return &menu->items[item];
  }
  for (size_t i = 0; i < menu->items.size(); ++i) {
    auto& it = menu->items[i];
    // A separator is passed over even though make_item stores an id for it (0 from
    // load_menu_text), so a search for id 0 cannot land on one. The walk is depth-first in item
    // order: of two items with the same id the earlier is found.
    if (!it.popup && !(it.flags & MF_SEPARATOR) && it.id == item) {
      if (holder) *holder = menu;
      if (index) *index = i;
      return &it;
    }
    if (it.popup)
      if (auto* found = find_item(it.popup, item, flags, holder, index)) return found;
  }
  return nullptr;
}

uint32_t get_menu_state(t_menu menu, uint32_t item, uint32_t flags) {
  auto* it = find_item(menu, item, flags);
  if (!it) return MENU_NOT_FOUND;
  uint32_t state = it->flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_SEPARATOR);
  // make_item leaves MF_POPUP out of the stored flags, so it is added here, with the sub-menu's
  // item count from bit 8 up: an otherwise unflagged popup of 3 items gives 0x10 | 0x300 = 0x310.
  if (it->popup) state |= MF_POPUP | (static_cast<uint32_t>(it->popup->items.size()) << 8);
  return state;
}

std::string get_menu_string(t_menu menu, uint32_t item, uint32_t flags) {
  auto* it = find_item(menu, item, flags);
  return it ? it->text : std::string();
}

uint32_t check_menu_item(t_menu menu, uint32_t item, uint32_t flags) {
  auto* it = find_item(menu, item, flags);
  if (!it) return MENU_NOT_FOUND;
  uint32_t old = it->flags & MF_CHECKED;
  it->flags = (it->flags & ~MF_CHECKED) | (flags & MF_CHECKED);
  signal_change(nullptr);
  return old;
}

uint32_t enable_menu_item(t_menu menu, uint32_t item, uint32_t flags) {
  auto* it = find_item(menu, item, flags);
  if (!it) return MENU_NOT_FOUND;
  uint32_t old = it->flags & (MF_GRAYED | MF_DISABLED);
  // Both bits are replaced together. MF_ENABLED is 0, so passing it clears them: a grayed item
  // then returns 1 and is left enabled.
  it->flags = (it->flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
  signal_change(nullptr);
  return old;
}

static bool make_item(uint32_t flags, uintptr_t id_or_popup, const std::string& text, t_menu_rec::t_item& out) {
  out.flags = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_SEPARATOR);
  out.text = (flags & MF_SEPARATOR) ? std::string() : text;
  if (flags & MF_POPUP) {
    auto sub = reinterpret_cast<t_menu>(id_or_popup);
    if (!live_menu(sub)) return false;
    out.popup = sub;
  } else {
    out.id = static_cast<uint32_t>(id_or_popup);
  }
  return true;
}

bool insert_menu(t_menu menu, uint32_t position, uint32_t flags, uintptr_t id_or_popup, const std::string& text) {
  if (!live_menu(menu)) return false;
  t_menu_rec::t_item item;
  if (!make_item(flags, id_or_popup, text, item)) return false;
  if ((flags & MF_BYPOSITION) || position == 0xFFFFFFFFu) {
    // Clamping makes any position past the end an append: 9 in a menu of 3 items becomes 3, and so
    // does 0xFFFFFFFF.
    size_t at = std::min<size_t>(position, menu->items.size());
    menu->items.insert(menu->items.begin() + static_cast<ptrdiff_t>(at), std::move(item));
    signal_change(nullptr);
    return true;
  }
  t_menu holder = nullptr;
  size_t index = 0;
  if (!find_item(menu, position, MF_BYCOMMAND, &holder, &index)) return false;
  // The holder may be a sub-menu of the menu passed in, since the search by id goes down into
  // popups; the new item lands beside the one found.
  holder->items.insert(holder->items.begin() + static_cast<ptrdiff_t>(index), std::move(item));
  signal_change(nullptr);
  return true;
}

bool append_menu(t_menu menu, uint32_t flags, uintptr_t id_or_popup, const std::string& text) {
  return insert_menu(menu, 0xFFFFFFFFu, flags | MF_BYPOSITION, id_or_popup, text);
}

bool delete_menu(t_menu menu, uint32_t item, uint32_t flags) {
  t_menu holder = nullptr;
  size_t index = 0;
  if (!find_item(menu, item, flags, &holder, &index)) return false;
  // The handle is copied out first because the erase destroys the item that holds it.
  t_menu sub = holder->items[index].popup;
  holder->items.erase(holder->items.begin() + static_cast<ptrdiff_t>(index));
  if (sub) forget_menu_tree(sub);
  signal_change(nullptr);
  return true;
}

bool user_menu_command(t_window window, uint32_t id) {
  t_menu menu = get_menu(window);
  // A window without a live menu gives null here, which find_item answers with null, so no command
  // is sent.
  auto* it = find_item(menu, id, MF_BYCOMMAND);
  if (!it || (it->flags & (MF_GRAYED | MF_DISABLED)) || !is_window_enabled(window)) return false;
  send_message(window, WM_COMMAND, make_wparam(id, 0), 0);
  return true;
}

}  // namespace plat
