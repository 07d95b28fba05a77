// The collision service "i_coldet:coldet": it knows the world's moving objects (vehicles and
// infantry, the participants) only through the unit interface, and the static world through the
// terrain, the ground materials, the clip map, the flora manager and the outside buildings and
// shape-intersection services. Each physics tick it reports touching part pairs, buildings and
// flora to the participants' contact handlers, warns units of others ahead and fires trigger
// zones; callers trace shots and segments, apply explosions and dig pits through it.
//
// The operations keep this order after the object's own two (destructor, Message).
#pragma once

#include <cstdint>
#include <list>
#include <string>

#include "h_object.h"
#include "i_floraeff.h"
#include "t_colhit.h"
#include "t_math.h"

class h_unit;
struct t_ammo_data;
struct t_weapon_data;

// A zone that reports participants inside its horizontal radius to the tactics service every
// tick. A zone of kind 0 ignores infantry.
struct t_trigger_zone {
  uint32_t kind = 0;
  t_vec3 centre;
  float radius = 0;
  uint32_t word_a = 0;  // handed to the tactics service
  uint32_t word_b = 0;
};
static_assert(sizeof(t_trigger_zone) == 28);

// A smoke cloud that blocks line-of-sight tests until its time runs out.
struct t_smoke_cloud {
  t_vec3 centre;
  float size = 0;       // the cloud's size; the shape service tests a sphere of size / 1000 m
  float remaining = 0;  // seconds left
};
static_assert(sizeof(t_smoke_cloud) == 20);

// An element of the lists the area queries fill.
struct t_object_weight {
  h_unit* object = nullptr;
  float weight = 1.0f;
};

// The sector of collect_visible: only the direction's x and z are used; the angle is the full
// opening in radians.
struct t_view_sector {
  t_vec3 origin;
  t_vec3 direction;
  float range = 0;
  float angle = 0;
};
static_assert(sizeof(t_view_sector) == 32);

// A dig_pit request and, unchanged, one record of the pit log (88 bytes on the wire).
struct t_pit_spec {
  uint32_t pattern = 0;  // 0 the 9-point template, 1 the 15-point template; others count as 0
  float x = 0;           // pit centre
  float depth = 0;       // dig depth; also the y of the pit's centre point
  float z = 0;
  t_matrix orientation;   // only the upper 3x3 is used
  uint32_t material = 0;  // ground material of the pit (0..14)
  uint32_t word = 0;      // carried, not read
};
static_assert(sizeof(t_pit_spec) == 88);

using t_object_weights = std::list<t_object_weight>;

class i_coldet : public h_object {
 public:
  using h_object::h_object;

  // Runs the contact tests of the object (whose self-description is in query) against the
  // participants from index first on, the buildings and (vehicles only) the flora; contacts go
  // to query->on_contact as they are found. 1 when nothing was touched, else 0.
  virtual int32_t is_place_free(t_colhit* query, h_unit* object, int32_t first) = 0;
  // Makes the group (when given) the participant group and lists its units again. 0.
  virtual int32_t set_object_group(const std::string* group) = 0;
  // The first thing a shell's flight step meets: 0 hit (out filled), 1 none.
  virtual int32_t trace_shot(const t_segment* segment, t_colhit* out, h_unit* shooter, const t_weapon_data* weapon) = 0;
  // The first thing a segment meets: 0 hit, 1 none.
  virtual int32_t trace_segment(const t_segment* segment, t_colhit* query, h_unit* excluded, int32_t fine,
                                int32_t objects) = 0;
  // Applies an explosion: 0 applied, 1 too weak.
  virtual int32_t apply_explosion(const t_sphere* sphere, float speed, uint32_t unused, const float* powers,
                                  h_unit* shooter, const t_ammo_data* ammo, const t_weapon_data* weapon) = 0;
  // Appends the participants visible in the sector. 0.
  virtual int32_t collect_visible(t_object_weights* list, const t_view_sector* sector, h_unit* excluded) = 0;
  // Appends the participants within the radius. 0.
  virtual int32_t find_in_radius(const t_vec3* centre, float radius, t_object_weights* list) = 0;
  // Appends a copy of the zone (a null zone is ignored). 0.
  virtual int32_t add_trigger_zone(const t_trigger_zone* zone) = 0;
  // Tests query->object_a against query->object_b part by part (or one object against the
  // buildings, for a query of kind 3): 0 when a part-pair contact was reported, else 1.
  virtual int32_t test_contacts(t_colhit* query) = 0;
  // Digs a pit; returns the strongness of the pit's ground material.
  virtual float dig_pit(const t_pit_spec* pit) = 0;
  // 1 when a participant other than the excluded one is within the radius, else 0.
  virtual int32_t any_in_radius(const t_vec3* centre, float radius, h_unit* excluded) = 0;

  // Adds a smoke cloud to the live list.
  virtual void add_smoke_cloud(const t_smoke_cloud& cloud) = 0;
  // The live clouds, oldest first.
  virtual const std::list<t_smoke_cloud>& smoke_clouds() = 0;
};
