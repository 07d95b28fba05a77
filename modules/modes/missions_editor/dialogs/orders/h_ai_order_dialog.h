// The AI order dialog: edits current_order, or a new order at the map point it was opened on.
// Its fields and the routines that fill and store them are in order_dialog_fields.h; this class
// adds the buttons: OK, store and new, go to another order, delete, and the colour chooser.
#pragma once

#include <cstdint>

#include "editors/h_editor_dialog.h"

inline constexpr uint32_t AI_ORDER_TEMPLATE = 294;

class h_ai_order_dialog : public h_editor_dialog {
 public:
  // The map point of a new order.
  h_ai_order_dialog(float x, float z);

  // Runs the dialog over the editor's window as its openers do: dialog_open is set first.
  static void Open(float x, float z);

 private:
  static const t_dialog_handler HANDLERS[];
  static int32_t OnInit(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);
  static int32_t OnClose(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);
  static int32_t OnChoice(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);
  static int32_t OnGo(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);
  static int32_t OnOk(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);
  static int32_t OnStoreAndNew(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);
  static int32_t OnDelete(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);
  static int32_t OnColor(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);

  float m_x;
  float m_z;
};
