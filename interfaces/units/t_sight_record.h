// A sight of one of a vehicle's four sight kinds (1 driver, 2 gunner, 3 commander, 4
// anti-aircraft), as h_unit::get_named_node hands it to the outside sight objects. The outside
// sight object reads the view fields and may change zoom, brightness and the matrix; the vehicle
// keeps the names, the node and the dirt levels.
//
// A new record (the part table's default) looks ahead along (0, 0, 1) with zoom and brightness
// 1.0 and an identity matrix; every other field is 0 or empty.
#pragma once

#include <cstdint>
#include <string>

#include "t_math.h"

struct t_sight_record {
  std::string name;       // the sight's name in the outside sight table ("1g46", "tkn3", "none")
  std::string node_name;  // its model node, as the part table names it
  uint32_t node = 0;      // that node's id; 0: the model has none

  // ---- the view ----
  t_vec3 direction{0, 0, 1};  // where the sight looks, in the node's frame
  t_matrix matrix;            // the node's world matrix while this is the selected sight
  float zoom = 1.0f;          // current zoom, kept between the two limits by the sight channels
  uint32_t zoom_index = 0;    // step of the sight data's zoom table: zoom = base + step x index
  float zoom_min = 0;         // limits of the sight data, taken when the sights are bound
  float zoom_max = 0;
  float brightness = 1.0f;

  // ---- the glass: dirt levels 0..1 ----
  float rain_dirt = 0;
  float splash_dirt = 0;

  uint32_t restore = 0;  // set by a restore channel; cleared when the sight is handed out

  float condition = 1.0f;  // 1.0 intact; sight damage lowers it towards 0
};
