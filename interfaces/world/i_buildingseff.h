// The buildings service "i_buildingseff:buildingseff" (an outside service): the world's
// buildings as the collision service asks about them.
#pragma once

#include <cstdint>
#include <vector>

#include "h_object.h"
#include "t_colhit.h"

class i_buildingseff : public h_object {
 public:
  using h_object::h_object;

  // 0 when the part query->node1 of the unit the query describes touches a building; out's
  // building_point receives the building's contact point.
  virtual int32_t contact(const t_colhit* query, t_colhit* out) = 0;
  // 0 when contact answers 1 (and writes nothing) for every query whose position, and the
  // positions of whose unit's part boxes, lie within the world bounds lo..hi, the boxes' half
  // extents being no longer than reach: a caller may then leave the unit's parts unasked. 1 when
  // a part may touch a building, or the service cannot tell.
  virtual int32_t contact_clear(const t_vec3* lo, const t_vec3* hi, float reach) {
    (void)lo;
    (void)hi;
    (void)reach;
    return 1;
  }
  // 0 when the box touches a building.
  virtual int32_t test_shape(const t_colhit* query, const t_node_box* box) = 0;
  // 0 when the segment meets a building: out.building_point is the hit point; the service may
  // set other fields of out (its word for the building).
  virtual int32_t trace(const t_segment* segment, t_colhit* out) = 0;
  // A blast at the centre with the radius and a strength from 0 to 1. 0.
  virtual int32_t explode(const t_vec3* centre, float radius, float strength) = 0;
  // Damages the building of the word (a trace result's word) by the amount. 0.
  virtual int32_t damage(uint32_t building, float amount) = 0;

  // The world boxes of every standing block, into *boxes (replacing what it held). 0; 1 for a
  // null list or a service that keeps no blocks.
  virtual int32_t list_blocks(std::vector<t_node_box>* boxes) {
    if (boxes) boxes->clear();
    return 1;
  }
  // A number that changes whenever a block falls or the buildings are placed anew: a caller that
  // keeps what list_blocks gave asks again when it changes.
  virtual uint32_t revision() { return 0; }
};
