// The program editor's name dialog: shows a proposed full name split into its interface part
// (fixed) and its instance part (editable). OK with a non-empty text makes the result the
// interface part, ":" and the text (the text alone when nothing was proposed); Cancel, or
// closing the window, leaves the proposal as the result.
#pragma once

#include <cstdint>
#include <string>

#include "h_modal_dialog.h"

inline constexpr uint32_t NAME_DIALOG_TEMPLATE = 101;

enum : uint32_t {
  NAME_ID_OK = 1019,
  NAME_ID_INSTANCE = 1020,
  NAME_ID_INTERFACE = 1021,
  NAME_ID_CANCEL = 1022,
};

class h_name_dialog : public h_modal_dialog {
 public:
  explicit h_name_dialog(std::string proposal);

  const std::string& Result() const { return m_result; }

 private:
  static int32_t OnInit(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);
  static int32_t OnClose(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);
  static int32_t OnOk(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);

  std::string m_interface;
  std::string m_instance;
  bool m_proposed;
  std::string m_result;
};
