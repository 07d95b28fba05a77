// A sight of one of a vehicle's four sight kinds (1 driver, 2 gunner, 3 commander, 4
// anti-aircraft), as h_unit::get_named_node hands it to the outside sight objects.
#pragma once

#include <cstdint>
#include <string>

struct t_sight_record {
  std::string name;       // the sight's name in the outside sight table
  std::string node_name;  // its model node, as the part table names it
  uint32_t node = 0;      // that node's id; 0: the model has none
  uint32_t restore = 0;   // set by a restore channel; cleared when the sight is handed out
};
