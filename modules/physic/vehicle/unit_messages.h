// The answers that the soldier and the vehicles give alike to the editor's placement messages,
// whatever members each keeps its placement in (the scheduler's priority query is answered by
// answer_priority of i_physprior.h, as the physics services answer it).
#pragma once

#include <cstdint>

#include "i_physprior.h"  // answer_priority, shared with the physics services
#include "t_math.h"
#include "t_msg.h"
#include "t_unit_records.h"

// MSG_GET_EDIT: the unit's heading (radians about y) and position (metres) into the placement
// record. 1, writing nothing, when the record is not a placement record.
inline int32_t answer_placement(t_msg* msg, float heading, const t_vec3& position) {
  t_unit_placement* p = AsRecord<t_unit_placement>(msg);
  if (!p) return 1;
  p->heading = heading;
  p->x = position.x;
  p->y = position.y;
  p->z = position.z;
  return 0;
}

// MSG_SET_EDIT: the heading and position the editor gives. 1, changing neither, when the record
// is not a placement record.
inline int32_t take_placement(t_msg* msg, float* heading, t_vec3* position) {
  const t_unit_placement* p = AsRecord<t_unit_placement>(msg);
  if (!p) return 1;
  *heading = p->heading;
  *position = {p->x, p->y, p->z};
  return 0;
}
