// The unit interface: every unit of a mission, vehicle or soldier, is an engine object that also
// answers these operations. The collision and shell services, the screens, other units and the
// outside AI, tactics, camera and sight objects hold plain pointers to units and call them here;
// they never look at a unit's class.
//
// The operations keep one fixed order in every unit class, after the object's own two
// (destructor, Message). Each returns 0 for done unless its comment says otherwise. A
// getter-setter takes a value or -1, which only reads.
//
// Units live in other module libraries than most of their callers: a caller reaches a unit by
// name through the object manager and converts the h_object* it gets with dynamic_cast (typed
// links do this for it).
#pragma once

#include <cstdint>

#include "h_object.h"
#include "t_colhit.h"
#include "t_math.h"
#include "t_unit_channel.h"
#include "t_unit_records.h"

// Records of the unit classes that callers only pass through by pointer.
struct t_weapon_station;  // one of a vehicle's eight weapon stations
struct t_sight_record;    // a sight of one of the four sight kinds
struct t_dashboard;       // the dashboard record of a tracked vehicle
struct t_init_params;     // the record of init_params
struct t_order;           // an AI order
// Where a unit keeps its shot bounds (shot_bounds.h).
struct t_shot_bounds_source;

// What the operations answer where they answer more than done.
enum t_unit_result : int32_t {
  UNIT_DONE = 0,
  UNIT_REFUSED = 1,      // not done: a null record, a missing node, no such item, a dead crew
  UNIT_UNSUPPORTED = 3,  // the class has no such operation
};

class h_unit : public h_object {
 public:
  using h_object::h_object;

  // Channels: the class answers its own set; any other channel leaves the record as the
  // caller filled it and still returns 0. The third argument is ignored.
  virtual int32_t query(int32_t channel, t_unit_value* value, uint32_t unused) = 0;
  virtual int32_t command(int32_t channel, t_unit_value* value, uint32_t unused) = 0;
  // Velocity, world matrix, flag word and bounding box of the body the kind chooses.
  virtual int32_t get_placement(int32_t kind, t_body_placement* out) = 0;
  // Writes the unit's whole collision record (its self-description for the collision service).
  virtual int32_t describe_body(t_colhit* out) = 0;
  virtual int32_t get_mesh_id(t_mesh_ids* out) = 0;
  // The impulse that cancels the body's velocity at the world point.
  virtual int32_t stop_impulse(const t_vec3* point, t_vec3* out) = 0;
  // The body's velocity at the world point.
  virtual int32_t point_velocity(const t_vec3* point, t_vec3* out) = 0;
  // The body's effective mass at the world point along the direction.
  virtual float effective_mass(const t_vec3* point, const t_vec3* direction) = 0;
  virtual int32_t get_position(t_vec3* out) = 0;
  // Applies the impulse at the world point as the rigid body does. With push 0 (the collision
  // and shell services pass 0, null, 0) nothing else of the unit changes.
  virtual int32_t apply_impulse(const t_vec3* point, const t_vec3* impulse, uint32_t push, h_unit* other,
                                uint32_t user) = 0;
  // The unit takes the hit. Callers ignore the result (a soldier answers 1 for a hit it ignores).
  virtual int32_t hit(const t_hit* hit) = 0;
  // The world box of the index-th entry of the part table that describe_body reported: 0 when
  // out was filled; non-zero for a missing node (1 when there is no such node).
  virtual int32_t get_part_node_info(int32_t index, t_node_box* out) = 0;
  // 0 when the segment meets the unit (out.point is the hit point), 1 otherwise. Never a hit on
  // the unit's own shooter. With shooter and weapon record both given, the passing fire also
  // changes the unit's fire activity.
  virtual int32_t test_shot(const t_segment* segment, t_colhit* out, h_unit* shooter, const t_weapon_data* weapon) = 0;
  // Where test_shot without a shooter or weapon record can meet the unit: 0 with a sphere that
  // every such segment touching the unit touches (a segment that keeps off it gets 1 from
  // test_shot and changes nothing, so a caller may leave the unit unasked), or a radius below 0
  // when no segment can meet the unit at all; 1 when the unit gives no bounds (every segment
  // is its to test). The sphere includes the margin the unit's own test needs for rounding.
  virtual int32_t shot_bounds(t_vec3* /*centre*/, float* /*radius*/) { return 1; }
  // Where the unit keeps what shot_bounds reads (shot_bounds.h): 0 with out filled, the addresses
  // valid while the unit lives, when read_shot_bounds over them answers as shot_bounds does at
  // any moment; 1 when the unit hands over no such source (ask shot_bounds).
  virtual int32_t shot_bounds_source(t_shot_bounds_source* /*out*/) { return 1; }
  // The current sight line: two vectors, the eye point and a far point on the line of sight.
  // Valid while the unit lives.
  virtual t_vec3* get_aim_vector() = 0;
  // The module boxes, refreshed; *count receives their number. Valid until the next call.
  virtual t_node_box* refresh_modules(int32_t* count) = 0;
  // Selects the sight of the kind and index (see get_named_node); null when there is none.
  virtual t_sight_record* select_node(int32_t kind, int32_t index) = 0;
  // The index-th sight of kind 1 driver, 2 gunner, 3 commander, 4 anti-aircraft, or null.
  virtual t_sight_record* get_named_node(int32_t kind, int32_t index) = 0;
  // The index-th weapon station (0 to 7), or null.
  virtual t_weapon_station* get_equipment(int32_t index) = 0;
  // Returns the side held before the call; sets it unless -1.
  virtual int32_t side(int32_t value) = 0;
  // Returns the controller held before the call; replaces it when keep is 0.
  virtual h_object* controller(int32_t keep, h_object* object) = 0;
  // Integrity fraction x maximum strength; below 0.01 counts as dead.
  virtual float get_strength() = 0;
  // Raises the fire activity level; returns the new level.
  virtual float add_fire_activity(float x) = 0;
  virtual t_status_block* get_status_block() = 0;
  virtual int32_t module_count() = 0;
  // World position of a module node: 0, or 1 when the module has no node.
  virtual int32_t get_module_position(int32_t index, t_vec3* out) = 0;
  // The unit's characteristics block: 30 floats.
  virtual float* get_setup_block() = 0;
  // Appends a route point (the first starts the route); null clears the route.
  virtual int32_t add_path_point(const t_vec3* point) = 0;
  // The unit to follow (or null) and the offset to keep (null: none).
  virtual int32_t set_follow(h_unit* unit, const t_vec3* offset) = 0;
  // The unit found ahead, or null.
  virtual h_unit* get_obstacle() = 0;
  // The crew seats; *count receives their number (null when there are none).
  virtual t_seat* get_seats(int32_t* count) = 0;
  // A soldier boards or leaves the vehicle; vehicles answer 1 (not supported).
  virtual int32_t board(h_unit* vehicle, int32_t* seat, int32_t inside) = 0;
  // The seat with its node matrix refreshed, or null for a bad index or a seat without node.
  virtual t_seat* get_seat(int32_t index) = 0;
  virtual int32_t notify_crew(uint32_t flags) = 0;
  // 0 to ignore a contact with the other unit, 1 to accept it.
  virtual int32_t accept_contact(h_unit* other) = 0;
  virtual bool seats_ready() = 0;
  // The three state words of the status block: set unless -1; return the value after the call.
  virtual int32_t state_word(int32_t value) = 0;
  virtual int32_t life_state(int32_t value) = 0;
  virtual int32_t aux_state(int32_t value) = 0;
  // Stores the chase camera's settings and copies the current view matrix to out; returns out.
  virtual t_matrix* get_view_matrix(t_matrix* out, uint32_t view_kind, uint32_t chase, float ahead, float height,
                                    float yaw_offset) = 0;
  // The dashboard record; 1 where the class has none.
  virtual int32_t get_status(t_dashboard* out) = 0;
  // The live crew count (a soldier: 1 while alive).
  virtual int32_t is_alive() = 0;
  virtual float get_indexed_value(int32_t index) = 0;
  virtual bool is_infantry() = 0;
  // Keeps the other unit and the flags (1 beside; 2 or 3 ahead on one or the other side) for
  // 0.3 s, during which the unit's own driving or walking reacts to them.
  virtual int32_t contact_unit(h_unit* other, uint32_t flags) = 0;
  // Keeps a copy of a contact record for the unit's next physics sub-step.
  virtual int32_t set_collision_record(const t_colhit* record) = 0;
  // UNIT_UNSUPPORTED where the class does not support it.
  virtual int32_t init_params(const t_init_params* record) = 0;
  virtual bool is_exposed() = 0;
  virtual bool is_user_controlled() = 0;
  // 1 for a null order.
  virtual int32_t order(const t_order* order) = 0;
  virtual bool not_hit_by_user() = 0;
  virtual int32_t set_hit_by_user() = 0;
  // The damage zone that a fraction r (0..1) of the zones' total weight falls into.
  virtual int32_t pick_hit_zone(float r) = 0;
  virtual int32_t hit_zone_position(t_vec3* out, int32_t index) = 0;
  // Mask of the damaged module kinds.
  virtual uint32_t get_damaged_modules() = 0;
  virtual bool get_switch(int32_t index) = 0;
  virtual int32_t set_switch(int32_t index, int32_t on) = 0;
  // False when describe_body would report no part (a part count of 0), as for a crew member
  // seated inside a vehicle: the unit then takes part in no pair, building or flora test of the
  // collision service's contact pass, which may leave it undescribed. True when it has parts or
  // cannot tell without describing itself. Read from what describe_body reads, so always current.
  virtual bool has_contact_parts() { return true; }
};
