// The block position dialog (template 201): the current block's position, shown with four
// decimals and stored on OK, after which the building's bounds are recomputed. Each field is read
// from its first eight characters, so a longer number is cut before it is converted.
#pragma once

#include <cstdint>

#include "building_model.h"
#include "editors/h_editor_dialog.h"

inline constexpr uint32_t BLOCK_POSITION_DIALOG_TEMPLATE = 201;

enum : uint32_t {
  BLOCK_POSITION_ID_X = 1042,
  BLOCK_POSITION_ID_Y = 1053,
  BLOCK_POSITION_ID_Z = 1054,
};

class block_position_dialog : public h_editor_dialog {
 public:
  // The block placed and the building whose bounds follow it.
  block_position_dialog(t_building& building, t_building_block& block);

 private:
  static const t_dialog_handler HANDLERS[];
  static int32_t OnInit(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);
  static int32_t OnOk(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);

  t_building& m_building;
  t_building_block& m_block;
};
