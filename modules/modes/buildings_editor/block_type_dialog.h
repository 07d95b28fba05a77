// The block type dialog (template 202): the type of the selected blocks, chosen from the eight
// type names. It starts on the current block's type; OK takes the chosen entry ("other" when none
// is chosen), the close box keeps the start value. The caller gives the choice to the blocks.
#pragma once

#include <cstdint>

#include "editors/h_editor_dialog.h"

inline constexpr uint32_t BLOCK_TYPE_DIALOG_TEMPLATE = 202;

enum : uint32_t {
  BLOCK_TYPE_ID_LIST = 1055,
};

class block_type_dialog : public h_editor_dialog {
 public:
  // Starts on the choice given; Choice() is what OK took, or the start value when the dialog was
  // closed otherwise.
  explicit block_type_dialog(int32_t choice);
  int32_t Choice() const { return m_choice; }

 private:
  static const t_dialog_handler HANDLERS[];
  static int32_t OnInit(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);
  static int32_t OnOk(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);

  int32_t m_choice;
};
