// The label dialog (template 211): a map label's text and colour; new labels are placed at the
// clicked map position.
#pragma once

#include <cstdint>

#include "editors/h_editor_dialog.h"

inline constexpr uint32_t LABEL_DIALOG_TEMPLATE = 211;

enum : uint32_t {
  LABEL_ID_COLOR = 1058,
  LABEL_ID_TEXT = 1059,
  LABEL_ID_POSITION = 1066,
};

class h_label_dialog : public h_editor_dialog {
 public:
  // A label at (x, z) when current_label is null.
  h_label_dialog(float x, float z);

  uint32_t Color() const { return m_color; }

 private:
  static const t_dialog_handler HANDLERS[];
  static int32_t OnInit(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);
  static int32_t OnOk(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);
  static int32_t OnDelete(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);
  static int32_t OnColor(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);

  uint32_t m_color = 0xFF000000u;
  float m_x;
  float m_z;
};
