// The find order dialog: the label of an order is typed or picked, its description follows on a
// window timer, and OK opens the order dialog for the order of that label.
#pragma once

#include <cstdint>

#include "editors/h_editor_dialog.h"

inline constexpr uint32_t FIND_ORDER_TEMPLATE = 300;

enum : uint32_t {
  FIND_ORDER_ID_LABEL = 1177,
  FIND_ORDER_ID_CAPTION = 1180,
};

// The timer that refreshes the description, and its period.
inline constexpr uintptr_t FIND_ORDER_TIMER = 0xFFFF;
inline constexpr uint32_t FIND_ORDER_PERIOD_MS = 250;

class h_find_order_dialog : public h_editor_dialog {
 public:
  h_find_order_dialog();

  // Runs the dialog over the editor's window as its openers do: dialog_open is set first.
  static void Open();

 private:
  static const t_dialog_handler HANDLERS[];
  static int32_t OnInit(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);
  static int32_t OnClose(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);
  static int32_t OnTimer(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);
  static int32_t OnOk(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);
};
