// The answers that the soldier and the vehicles give alike to the scheduler's priority query and
// to the editor's placement messages, whatever members each keeps its priority and placement in.
#pragma once

#include <cstdint>

#include "t_math.h"
#include "t_msg.h"
#include "t_unit_records.h"

// MSG_GET_PRIORITY: the unit's priority into the record's first word. 1, writing nothing, when
// the record is absent or too short to carry a word.
inline int32_t answer_priority(t_msg* msg, int32_t priority) {
  t_msg_data* data = AsData(msg, 1);
  if (!data) return 1;
  data->word[0] = static_cast<uintptr_t>(static_cast<uint32_t>(priority));
  return 0;
}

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
