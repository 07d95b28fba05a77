// The zone point dialog (template 229): a zone point's switchable groups (height, material,
// blur, texture, colours, tillage), its plant switches, options and index; it also builds the
// zone point by point.
#pragma once

#include <cstdint>

#include "missions_editor/dialogs/features/h_feature_dialog.h"

inline constexpr uint32_t ZONE_DIALOG_TEMPLATE = 229;

enum : uint32_t {
  ZONE_ID_TEXTURE_Y = 1043,
  ZONE_ID_OPTION_2 = 1051,
  ZONE_ID_OPTION_0 = 1054,
  ZONE_ID_TILLAGE_HEIGHT = 1055,
  ZONE_ID_SOIL = 1070,
  ZONE_ID_HEIGHT = 1083,
  ZONE_ID_HEIGHT_ON = 1106,
  ZONE_ID_TEXTURE_ON = 1107,
  ZONE_ID_BLUR_ON = 1108,
  ZONE_ID_MATERIAL_ON = 1109,
  ZONE_ID_UPPER_PICK = 1110,
  ZONE_ID_APPEND = 1113,
  ZONE_ID_INSERT = 1114,
  ZONE_ID_LOWER_PICK = 1115,
  ZONE_ID_BLUR_RADIUS = 1124,
  ZONE_ID_BLUR_KIND = 1125,
  ZONE_ID_PLANE = 1128,
  ZONE_ID_FLOWERS = 1129,
  ZONE_ID_GRASS_SMALL = 1130,
  ZONE_ID_GRASS_BIG = 1131,
  ZONE_ID_TILLAGE_ON = 1132,
  ZONE_ID_TILLAGE_ANGLE = 1133,
  ZONE_ID_TILLAGE_STEP = 1134,
  ZONE_ID_COLORS_ON = 1135,
  ZONE_ID_UPPER = 1136,
  ZONE_ID_LOWER = 1137,
  ZONE_ID_TEXTURE_X = 1142,
  ZONE_ID_TEXTURE_SCALE = 1143,
  ZONE_ID_HEIGHT_MODE_1 = 1146,
  ZONE_ID_HEIGHT_MODE_2 = 1147,
  ZONE_ID_HEIGHT_MODE_3 = 1148,
  ZONE_ID_OPTION_1 = 1154,
  ZONE_ID_OPTION_3 = 1155,
  ZONE_ID_INDEX = 1156,
  ZONE_ID_COLOR_MODE_0 = 1157,
  ZONE_ID_COLOR_MODE_1 = 1158,
};

// A zone point's HeightOptions: the height off, or one of the three height modes, numbered as
// the dialog's height radio buttons.
enum : int32_t {
  ZONE_HEIGHT_OFF = 0,
  ZONE_HEIGHT_FIRST_MODE = 1,
  ZONE_HEIGHT_LAST_MODE = 3,
};

// Bits of the group word, one per switchable group.
enum : uint32_t {
  ZONE_GROUP_HEIGHT = 1,
  ZONE_GROUP_MATERIAL = 2,
  ZONE_GROUP_BLUR = 4,
  ZONE_GROUP_TEXTURE = 8,
  ZONE_GROUP_COLORS = 16,
  ZONE_GROUP_TILLAGE = 32,
};

class h_zone_dialog : public h_feature_dialog<t_zone_point_node> {
 public:
  // A new zone at (x, z) when current_zone_point is null.
  h_zone_dialog(float x, float z);

  uint32_t Groups() const { return m_groups; }
  // A colour as typed: hexadecimal after "0x", else decimal (0 when there is no number).
  static uint32_t parse_color(const std::string& text);

 private:
  static const t_dialog_handler HANDLERS[];
  static int32_t OnInit(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);
  static int32_t OnGroup(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);
  static int32_t OnPickColor(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);
  static void Store(const h_feature_dialog& dialog, t_zone_point_node& point);
  // Checks each group's switch from the group word and enables its controls exactly then.
  void EnableGroups() const;

  uint32_t m_groups = 0;
};
