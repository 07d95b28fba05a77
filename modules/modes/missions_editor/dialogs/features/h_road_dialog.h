// The road point dialog (template 224): a road point's type, width, slope and its ground,
// posts, traffic signs and gutters switches; it also builds the road point by point.
#pragma once

#include <cstdint>

#include "missions_editor/dialogs/features/h_feature_dialog.h"

inline constexpr uint32_t ROAD_DIALOG_TEMPLATE = 224;

enum : uint32_t {
  ROAD_ID_TYPE = 1065,
  ROAD_ID_WIDTH = 1104,
  ROAD_ID_SLOPE = 1105,
  ROAD_ID_PLANE_GROUND = 1106,
  ROAD_ID_POSTS = 1107,
  ROAD_ID_TRAFFIC_SIGNS = 1108,
  ROAD_ID_GUTTERS = 1109,
  ROAD_ID_APPEND = 1110,
  ROAD_ID_INSERT = 1113,
};

class h_road_dialog : public h_feature_dialog<t_road_point_node> {
 public:
  // A new road at (x, z) when current_road_point is null.
  h_road_dialog(float x, float z);

 private:
  static const t_dialog_handler HANDLERS[];
  static int32_t OnInit(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);
  static void Store(const h_feature_dialog& dialog, t_road_point_node& point);
};
