// The vehicle and crew dialog (template 220): a technic's unit name, heading, height and
// position, its direction picker and picture, and the AI executor that crews it. A new technic
// creates its unit in the mission world under one of the offered names (or a typed one).
#pragma once

#include <cstdint>

#include "editors/h_editor_dialog.h"
#include "ui_gdi.h"

inline constexpr uint32_t TECHNIC_DIALOG_TEMPLATE = 220;

enum : uint32_t {
  TECHNIC_ID_HEADING = 1062,
  TECHNIC_ID_HEIGHT = 1083,
  TECHNIC_ID_NAME = 1084,
  TECHNIC_ID_PICTURE = 1097,
  TECHNIC_ID_PICK = 1099,
  TECHNIC_ID_PROPERTIES = 1100,
  TECHNIC_ID_EXECUTOR = 1106,
  TECHNIC_ID_NAME_TO_CREW = 1110,
  TECHNIC_ID_CREW = 1172,
};

// The timer that repaints the direction picture, and its period.
inline constexpr uintptr_t TECHNIC_PICTURE_TIMER = 0xFFFF;
inline constexpr uint32_t TECHNIC_PICTURE_PERIOD_MS = 100;

// The colour the picture's background is filled with (the button face).
inline constexpr uint32_t TECHNIC_PICTURE_BACKGROUND = plat::rgb(0xF0, 0xF0, 0xF0);

class h_technic_dialog : public h_editor_dialog {
 public:
  // A technic at (x, z) when current_technic is null.
  h_technic_dialog(float x, float z);

  // The clockwise angle in degrees from straight up of a point seen from a centre (screen y
  // grows downwards): 0 up, 90 right, -90 left, -180 straight down.
  static float direction_angle(plat::t_point cursor, plat::t_point centre);
  // The direction picture as last drawn.
  const plat::t_image& Picture() const { return m_picture; }

 private:
  static const t_dialog_handler HANDLERS[];
  static int32_t OnInit(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);
  static int32_t OnClose(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);
  static int32_t OnTimer(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);
  static int32_t OnOk(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);
  static int32_t OnDelete(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);
  static int32_t OnPick(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);
  static int32_t OnNameToCrew(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);
  static int32_t OnProperties(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);

  void DrawPicture();
  // Creates the crew's executor when the box asks for one and the technic has none; false when
  // the world refused it (the dialog then stays open).
  bool AddExecutor();

  float m_x;
  float m_z;
  plat::t_image m_picture;
};
