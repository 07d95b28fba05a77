// The building dialog (template 218): a building's file from the catalogue, its rotation by
// right angles, height offset, material and sound link; the buildings editor can be started
// on the chosen file.
#pragma once

#include <cstdint>

#include "editors/h_editor_dialog.h"

inline constexpr uint32_t BUILDING_DIALOG_TEMPLATE = 218;

enum : uint32_t {
  BUILDING_ID_ROTATION = 1062,
  BUILDING_ID_FILE = 1065,
  BUILDING_ID_MATERIAL = 1070,
  BUILDING_ID_OFFSET = 1082,
  BUILDING_ID_EDITOR = 1110,
  BUILDING_ID_NUMBER = 1211,
  BUILDING_ID_SOUND = 1213,
};

class h_building_dialog : public h_editor_dialog {
 public:
  // A building at (x, z) when current_building is null.
  h_building_dialog(float x, float z);

  // The rotation choice (0..3) of an angle: its exact bits as the dialog stores them, else 0.
  static int32_t rotation_choice(float angle);
  static float rotation_angle(int32_t choice);

 private:
  static const t_dialog_handler HANDLERS[];
  static int32_t OnInit(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);
  static int32_t OnOk(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);
  static int32_t OnDelete(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);
  static int32_t OnEditor(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);

  float m_x;
  float m_z;
};
