// The tactics service "i_tactics:tactics" (an outside service): the side's plan of the battle.
// The world's services report to it (a participant inside a trigger zone) and read its colour
// grid of the map.
#pragma once

#include <cstdint>

#include "h_object.h"
#include "t_colhit.h"

class i_tactics : public h_object {
 public:
  using h_object::h_object;

  // A participant is inside a trigger zone: its first part box, 1 for a zone of kind 0 (else 0)
  // and the zone's two words. 0.
  virtual int32_t trigger(const t_node_box* box, uint32_t vehicles_only, uint32_t word_a, uint32_t word_b) = 0;
  // The tactical colour grid (row by row, ARGB words); *size receives the cells per side. The
  // grid belongs to the service.
  virtual const uint32_t* get_color_grid(int32_t* size) = 0;
};
