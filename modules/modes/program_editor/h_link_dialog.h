// The program editor's link dialog: one row per link of an object, its interface part under
// "Class" and its instance part under "Name". A row's name is edited in place in a pop-up text
// box (Enter or a focus loss commits a non-empty text, Esc drops it); OK gives the object the
// edited links, Cancel leaves them.
#pragma once

#include <cstdint>

#include "h_modal_dialog.h"

class i_objman;
class h_object;

inline constexpr uint32_t LINK_DIALOG_TEMPLATE = 141;

enum : uint32_t {
  LINK_ID_OK = 1034,
  LINK_ID_CANCEL = 1035,
  LINK_ID_LIST = 1040,
  LINK_ID_LABEL = 1041,
};

class h_link_dialog : public h_modal_dialog {
 public:
  h_link_dialog(i_objman* objman, h_object* object);
  ~h_link_dialog() override;

  // The pop-up text box (tests).
  plat::t_window GetEditor() const { return m_edit; }

 private:
  static int32_t OnInit(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);
  static int32_t OnClose(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);
  static int32_t OnOk(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);
  static int32_t OnActivate(h_dialog* d, plat::t_window window, plat::t_wparam code, plat::t_lparam lparam);
  static plat::t_lresult EditProc(plat::t_window window, uint32_t message, plat::t_wparam wparam,
                                  plat::t_lparam lparam);
  void Commit();
  void Abandon();

  i_objman* m_objman;
  h_object* m_object;
  plat::t_window m_edit = nullptr;
  plat::t_window_proc m_prev_edit_proc = nullptr;
  plat::t_font m_font = nullptr;
  int32_t m_row = -1;
  bool m_editing = false;
};
