// The order list dialog: arranges the orders a commander's AI script runs. Rows are added from
// the list of every order, removed, and moved up and down; the script's references follow the
// rows at once.
#pragma once

#include <cstdint>

#include "editors/h_editor_dialog.h"

inline constexpr uint32_t ORDER_LIST_TEMPLATE = 301;

enum : uint32_t {
  ORDER_LIST_ID_REMOVE = 1061,
  ORDER_LIST_ID_ADD = 1095,
  ORDER_LIST_ID_CAPTION = 1180,
  ORDER_LIST_ID_SCRIPT = 1181,
  ORDER_LIST_ID_ROWS = 1182,
  ORDER_LIST_ID_ORDERS = 1184,
  ORDER_LIST_ID_UP = 1188,
  ORDER_LIST_ID_DOWN = 1189,
};

class h_order_list_dialog : public h_editor_dialog {
 public:
  // Shows the script of that slot of ai_scripts.
  explicit h_order_list_dialog(uint32_t script);

  // Runs the dialog over the parent window as its openers do: dialog_open is set first.
  static void Open(uint32_t script, plat::t_window parent);

 private:
  // Swaps the selected row's reference with the one `step` rows away, when that row exists.
  void Move(int32_t step);

  static const t_dialog_handler HANDLERS[];
  static int32_t OnInit(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);
  static int32_t OnClose(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);
  static int32_t OnScript(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);
  static int32_t OnAdd(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);
  static int32_t OnRemove(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);
  static int32_t OnUp(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);
  static int32_t OnDown(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);
  static int32_t OnRows(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);
  static int32_t OnOrders(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);
  static int32_t OnOk(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);

  uint32_t m_script;
};
