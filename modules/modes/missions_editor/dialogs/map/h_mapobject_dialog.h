// The map object dialog (template 221): a tree, a bush or a mesh object, placed alone or
// scattered over a radius or between points, with its material, destruction, sound link,
// angles, age, width and technique; the mesh view can be started on the chosen mesh.
#pragma once

#include <cstdint>

#include "editors/h_editor_dialog.h"

inline constexpr uint32_t MAPOBJECT_DIALOG_TEMPLATE = 221;

enum : uint32_t {
  MAPOBJECT_ID_ANGLE_Y = 1055,
  MAPOBJECT_ID_ANGLE_Z = 1056,
  MAPOBJECT_ID_MESH = 1065,
  MAPOBJECT_ID_FLORA = 1066,
  MAPOBJECT_ID_DENSITY = 1067,
  MAPOBJECT_ID_RADIUS = 1068,
  MAPOBJECT_ID_MATERIAL = 1070,
  MAPOBJECT_ID_SOUND = 1071,
  MAPOBJECT_ID_HEIGHT = 1083,
  MAPOBJECT_ID_PLACEMENT = 1085,
  MAPOBJECT_ID_ANGLE_X = 1086,
  MAPOBJECT_ID_ORIENTATION = 1088,
  MAPOBJECT_ID_TECHNIQUE = 1089,
  MAPOBJECT_ID_AGE = 1101,
  MAPOBJECT_ID_WIDTH = 1104,
  MAPOBJECT_ID_VIEW = 1110,
  MAPOBJECT_ID_DESTRUCTION = 1122,
  MAPOBJECT_ID_IS_MESH = 1138,
  MAPOBJECT_ID_IS_FLORA = 1139,
  MAPOBJECT_ID_OPTION_1 = 1190,
  MAPOBJECT_ID_OPTION_2 = 1191,
};

class h_mapobject_dialog : public h_editor_dialog {
 public:
  // A map object at (x, z) when current_map_object is null.
  h_mapobject_dialog(float x, float z);

 private:
  static const t_dialog_handler HANDLERS[];
  static int32_t OnInit(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);
  static int32_t OnOk(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);
  static int32_t OnDelete(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);
  static int32_t OnMeshKind(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);
  static int32_t OnFloraKind(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);
  static int32_t OnMeshChoice(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);
  static int32_t OnFloraChoice(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);
  static int32_t OnPlacement(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);
  static int32_t OnView(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);

  void EnableAll(const uint32_t* ids, size_t count, bool enable) const;
  // "trees" or "bushes" for the flora choice.
  void ShowFloraTechnique() const;

  float m_x;
  float m_z;
};
