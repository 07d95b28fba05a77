// Records of the collision service: the collision record t_colhit, which serves as a unit's
// self-description, as the query of every test and as the result of every test; the segment of
// the segment tests; and the node box of a unit's part node or module.
#pragma once

#include <cstddef>
#include <cstdint>

#include "t_math.h"

class h_object;
class h_unit;
struct t_colhit;

// A line segment of the segment tests.
struct t_segment {
  t_vec3 from;
  t_vec3 to;
};
static_assert(sizeof(t_segment) == 24);

// A unit's part node or module as the model service reports it: world position, half extents
// along the node's own axes (x right, y up, z forward) and the world matrix (row vectors; the
// third row is the node's forward axis).
struct t_node_box {
  t_vec3 position;
  t_vec3 half_extents;
  t_matrix matrix;
};
static_assert(sizeof(t_node_box) == 88);

// A contact handler: called with the unit of the record, the other party (another unit, the
// buildings service object, or null) and the record that describes the contact.
using t_contact_handler = int32_t (*)(h_unit* unit, h_object* other, t_colhit* record);
// The second callback of a vehicle's self-description: the impulse that cancels the unit's
// velocity at a world point. The collision service never calls it.
using t_stop_impulse_handler = int32_t (*)(h_unit* unit, const t_vec3* point, t_vec3* out);

// Kinds of a collision record.
enum : uint8_t {
  COLHIT_NONE = 0,      // water hits and hits whose kind the outside service left at 0
  COLHIT_INFANTRY = 2,  // infantry body
  COLHIT_BUILDING = 3,
  COLHIT_VEHICLE = 4,  // vehicle body; part-pair contact; unit hit by the fine object test
  COLHIT_FLORA = 5,
  COLHIT_TERRAIN = 6,
  COLHIT_SMOKE = 9,
};

struct t_colhit {
  uint8_t kind = COLHIT_NONE;
  uint8_t material = 0;  // ground material id of the hit; units: armour or flesh
  t_vec3 velocity;       // units: body velocity (m/s)
  t_vec3 position;       // units: body position
  float mass = 0;        // units: body mass (kg)
  t_contact_handler on_contact = nullptr;
  t_stop_impulse_handler on_contact2 = nullptr;  // vehicles only
  uint32_t word = 0;                             // the buildings service's word for a building hit; else 0
  h_unit* object_a = nullptr;                    // first object of a contact, or the unit hit by a segment
  h_unit* object_b = nullptr;                    // second object of a contact, or null
  float factor = 1.1f;                           // 1.1 in fresh records and self-descriptions; 1.0 in contact results
  uint32_t instance = 0;                         // units: model instance id
  const uint32_t* parts = nullptr;               // units: part table of model node ids (0 = no node)
  uint32_t part_count = 0;
  t_vec3 point;              // contact or hit point
  t_vec3 vector1;            // second output of a shape contact
  t_vec3 vector2;            // third output of a shape contact
  uint32_t node1 = 0;        // part-table entry of one contact partner, or the node hit
  uint32_t node2 = 0;        // part-table entry of the other partner
  t_vec3 building_point;     // the buildings service's hit or contact point
  uint32_t static_only = 0;  // query flag: test no participants and no smoke clouds
  uint32_t user = 0;         // copied from the query into contact results (the tick's dt bits)

  // A fresh record: kind 0, factor 1.1, no handlers, objects, parts or flags.
  t_colhit() = default;
  // The builder of a unit's self-description (describe_body): the given fields in this order,
  // with both contact vectors, the static-only flag and the user word zero.
  t_colhit(uint8_t kind_, uint8_t material_, const t_vec3& position_, const t_vec3& velocity_, float mass_,
           t_contact_handler on_contact_, t_stop_impulse_handler on_contact2_, uint32_t word_, h_unit* object_a_,
           h_unit* object_b_, uint32_t instance_, const uint32_t* parts_, uint32_t part_count_, float factor_)
      : kind(kind_), material(material_), velocity(velocity_), position(position_), mass(mass_),
        on_contact(on_contact_), on_contact2(on_contact2_), word(word_), object_a(object_a_), object_b(object_b_),
        factor(factor_), instance(instance_), parts(parts_), part_count(part_count_) {}
};
// The field order of the collision service, and what a fresh record holds.
static_assert(offsetof(t_colhit, velocity) < offsetof(t_colhit, position) &&
              offsetof(t_colhit, word) < offsetof(t_colhit, object_a) &&
              offsetof(t_colhit, building_point) < offsetof(t_colhit, static_only) &&
              offsetof(t_colhit, static_only) < offsetof(t_colhit, user));
static_assert(t_colhit{}.kind == COLHIT_NONE && t_colhit{}.factor == 1.1f && t_colhit{}.on_contact == nullptr &&
              t_colhit{}.on_contact2 == nullptr && t_colhit{}.object_a == nullptr && t_colhit{}.parts == nullptr &&
              t_colhit{}.part_count + t_colhit{}.word + t_colhit{}.instance + t_colhit{}.static_only +
                      t_colhit{}.user ==
                  0);
