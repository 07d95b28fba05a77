// The ground-work point dialog (template 226): a ground-work point's kind, soil, width, depth,
// and for a tank trench its slope and orientation; it also builds the ground work point by
// point.
#pragma once

#include <cstdint>

#include "missions_editor/dialogs/features/h_feature_dialog.h"

inline constexpr uint32_t TRENCH_DIALOG_TEMPLATE = 226;

enum : uint32_t {
  TRENCH_ID_KIND = 1065,
  TRENCH_ID_SOIL = 1070,
  TRENCH_ID_WIDTH = 1104,
  TRENCH_ID_SLOPE = 1105,
  TRENCH_ID_APPEND = 1110,
  TRENCH_ID_INSERT = 1113,
  TRENCH_ID_DEPTH = 1114,
  TRENCH_ID_ORIENTATION = 1120,
};

// The kind whose slope and orientation count.
inline constexpr int32_t TRENCH_KIND_TANK_TRENCH = 2;

// The soils of ground-work and zone points, by number.
const t_strings& soil_names();

class h_trench_dialog : public h_feature_dialog<t_trench_point_node> {
 public:
  // A new ground work at (x, z) when current_trench_point is null.
  h_trench_dialog(float x, float z);

 private:
  static const t_dialog_handler HANDLERS[];
  static int32_t OnInit(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);
  static int32_t OnKind(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);
  static void Store(const h_feature_dialog& dialog, t_trench_point_node& point);
  void EnableTankTrench(bool enable) const;
};
