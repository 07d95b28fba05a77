// The block dialog of the script-block editor: the whole text of a block (its header line
// "#BLOCK <name>", then its body) to edit, with a placeholder builder: a label, a kind (number
// with its range, text, or a word of one of the six lists) and Insert, which appends the
// placeholder to the text. Save stores the block in the library file (it comes last there).
#pragma once

#include <cstdint>
#include <string>

#include "h_modal_dialog.h"

inline constexpr uint32_t BLOCK_DIALOG_TEMPLATE = 404;

enum : uint32_t {
  BLOCK_ID_SAVE = 429,
  BLOCK_ID_CANCEL = 430,
  BLOCK_ID_TEXT_KIND = 431,
  BLOCK_ID_NUMBER_KIND = 432,
  BLOCK_ID_INSERT = 433,
  BLOCK_ID_TEXT = 434,
  BLOCK_ID_MINIMUM = 435,
  BLOCK_ID_MAXIMUM = 436,
  BLOCK_ID_COMMON_KIND = 480,
  BLOCK_ID_SYSTEM_KIND = 481,
  BLOCK_ID_MODIFICATOR_KIND = 483,
  BLOCK_ID_TRIGGER_KIND = 484,
  BLOCK_ID_MODIFICATOR_PARAM_KIND = 485,
  BLOCK_ID_PARAM_KIND = 487,
  BLOCK_ID_LABEL = 490,
};

class h_block_dialog : public h_modal_dialog {
 public:
  explicit h_block_dialog(std::string text);

 private:
  static int32_t OnInit(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);
  static int32_t OnClose(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);
  static int32_t OnKind(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);
  static int32_t OnInsert(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);
  static int32_t OnSave(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);

  void EnableRange(bool enable) const;
  bool Checked(uint32_t id) const;

  std::string m_text;
};
