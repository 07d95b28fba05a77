// The test unit of the module "testunit": a box-shaped rigid body that answers the unit
// interface and logs every call, for the tests of the services that call units.
//
// Class "i_testunit". Creation stream (after the link names): position (3 floats), half extents
// (3 floats), mass (float), infantry flag (u32), side (u32); MSG_SAVE writes the same. Without a
// stream: a vehicle at the origin, half extents (1.5, 1, 3), mass 1000 kg, side 1.
// MSG_GET_EDIT / MSG_SET_EDIT carry its heading and position (t_unit_placement); in object modes 2
// and 3 MSG_PACK_STATE appends position, velocity, angular velocity and integrity, and in the
// other modes MSG_UNPACK_STATE reads them; MSG_TICK moves the body by its velocity.
// Its self-description names a contact handler that logs an "on_contact" call, with a copy of
// the record, on the unit it is called for and returns 0. Part table: one node, id 1, unless set_parts sets one.
#pragma once

#include <string>
#include <vector>

#include "h_unit.h"

// One call of the unit interface as the test unit saw it.
struct t_unit_call {
  std::string op;                 // the operation's name
  std::vector<double> values;     // its numeric arguments in order, vectors as three numbers
  const void* pointer = nullptr;  // its first object or record argument, or null
  t_hit hit;                      // a copy of the record of a hit call
  t_colhit record;                // a copy of the record of set_collision_record or of a contact
};

class i_test_unit : public h_unit {
 public:
  using h_unit::h_unit;

  virtual const std::vector<t_unit_call>& calls() = 0;
  virtual void clear_calls() = 0;
  // The calls of one operation, in order.
  std::vector<t_unit_call> calls_of(const std::string& op) {
    std::vector<t_unit_call> out;
    for (const t_unit_call& c : calls())
      if (c.op == op) out.push_back(c);
    return out;
  }

  virtual void set_body(const t_vec3& position, const t_vec3& half_extents, float mass) = 0;
  virtual void set_motion(const t_vec3& velocity, const t_vec3& spin) = 0;
  virtual void set_heading(float heading) = 0;
  virtual void set_infantry(bool infantry) = 0;
  // The part table (node ids, 0 = no node) and the world box of each part; a part without a box
  // of its own answers the body's box. An empty table leaves one entry 0.
  virtual void set_parts(const std::vector<uint32_t>& parts, const std::vector<t_node_box>& boxes) = 0;
  // The module list: the world box of each module (refresh_modules, module_count and
  // get_module_position answer it). An empty list is the default: one module, the body's box.
  virtual void set_modules(const std::vector<t_node_box>& modules) = 0;
  // The status block's class word; 0 takes it from the infantry flag again.
  virtual void set_class_word(uint32_t word) = 0;
  // What get_damaged_modules answers (0 by default) and the flag word of get_placement.
  virtual void set_damaged_modules(uint32_t bits) = 0;
  virtual void set_placement_flag(uint32_t flag) = 0;
  // What shot_bounds answers (1, no bounds, by default) and the sphere it writes with 0. The
  // call is not recorded.
  virtual void set_shot_bounds(int32_t answer, const t_vec3& centre, float radius) = 0;
  virtual t_vec3 velocity() = 0;
  virtual t_vec3 spin() = 0;
  virtual float integrity() = 0;
};
