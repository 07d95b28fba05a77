// The move step dialog (template 162): the step of the keyboard and snapped mouse moves, typed or
// taken from five presets and stored on OK. The presets only fill the field; the close box leaves
// the step as it was.
#pragma once

#include <cstdint>

#include "editors/h_editor_dialog.h"

inline constexpr uint32_t MOVE_STEP_DIALOG_TEMPLATE = 162;

enum : uint32_t {
  MOVE_STEP_ID_STEP = 1019,
  MOVE_STEP_ID_1_5 = 1048,
  MOVE_STEP_ID_1_0 = 1049,
  MOVE_STEP_ID_0_5 = 1050,
  MOVE_STEP_ID_0_05 = 1052,
  MOVE_STEP_ID_0_025 = 1053,
};

class move_step_dialog : public h_editor_dialog {
 public:
  // The step shown and, on OK with an acceptable value, replaced.
  explicit move_step_dialog(float& step);

  // A step the snapped moves can divide by: finite and above 0. Others are refused on OK.
  static bool AcceptableStep(float step);

 private:
  static const t_dialog_handler HANDLERS[];
  static int32_t OnInit(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);
  static int32_t OnOk(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);
  static int32_t OnPreset(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);

  float& m_step;
};
