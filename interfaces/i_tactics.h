// The tactics service "i_tactics:tactics" (an outside service): the side's plan of the battle.
// The world's services report to it (a participant inside a trigger zone) and read its colour
// grid of the map.
#pragma once

#include <cstdint>
#include <vector>

#include "h_object.h"
#include "t_colhit.h"

// A pit dug into the ground that the tactics plan should know of (the trench digger's report).
struct t_pit_report {
  t_vec3 from;
  t_vec3 to;  // the digger passes the same point twice
  uint32_t word = 0;
};

class i_tactics : public h_object {
 public:
  using h_object::h_object;

  // A participant is inside a trigger zone: its first part box, 1 for a zone of kind 0 (else 0)
  // and the zone's two words. 0.
  virtual int32_t trigger(const t_node_box* box, uint32_t vehicles_only, uint32_t word_a, uint32_t word_b) = 0;
  // The tactical colour grid (row by row, ARGB words); *size receives the cells per side. The
  // grid belongs to the service.
  virtual const uint32_t* get_color_grid(int32_t* size) = 0;
  // A pit was dug between the two points; the last word is 0. 0.
  virtual int32_t report_pit(const t_vec3* from, const t_vec3* to, uint32_t word, uint32_t) {
    (void)from, (void)to, (void)word;
    return 0;
  }
  // For tests: the pits reported, in order (a plan that keeps none answers none).
  virtual std::vector<t_pit_report> pits() { return {}; }
};
