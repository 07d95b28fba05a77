// The tactics service "i_tactics:tactics" (an outside service): the side's plan of the battle.
// The world's services report to it (a participant inside a trigger zone) and read its colour
// grid of the map.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "h_object.h"
#include "t_colhit.h"

class h_unit;

// A pit dug into the ground that the tactics plan should know of (the trench digger's report).
struct t_pit_report {
  t_vec3 from;
  t_vec3 to;  // the digger passes the same point twice
  uint32_t word = 0;
};

// A defence point of the plan (the record i_tactics::get_unit answers; the service owns it).
struct t_defence_point {
  t_vec3 point;
  t_vec3 next;  // where a unit goes on to from the point
  uint32_t unused = 0;
  uint32_t taken = 0;  // 1 while a unit holds the point
};
static_assert(sizeof(t_defence_point) == 32);

// The question of i_tactics::request: the nearest free defence point within the radius.
struct t_point_request {
  t_vec3 position;
  float radius = 0;
};
static_assert(sizeof(t_point_request) == 16);

// The question of i_tactics::find_hull_down: a covered point within the radius from which a
// unit faces the direction.
struct t_hull_down_request {
  t_vec3 position;
  float radius = 0;
  t_vec3 direction;
  uint32_t word = 0;
};
static_assert(sizeof(t_hull_down_request) == 32);

// One point of a route (20 bytes). A route lists its points from the end: the last element is
// the first point to drive to, element 0 the destination.
struct t_route_point {
  t_vec3 position;
  float deviation = 0;  // how far a unit may pass from the point
  uint32_t word = 0;
};
static_assert(sizeof(t_route_point) == 20);

// The unit's own record handed to i_tactics::find_route with every question; only the service
// changes it.
struct t_route_request {
  uint32_t word[9] = {0, 0, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, 0, 0};
};

// Flags of i_tactics::find_route.
enum : uint32_t {
  ROUTE_TRACE = 1,     // the unit's route mode 3
  ROUTE_HIDDEN = 2,    // move hidden from the enemy
  ROUTE_SPECIAL = 16,  // the unit's type asks for the special route
};

// The formation request of i_tactics::report: a unit moving in formation says where it is and
// where it wants to go; the service answers a steering direction and whether it steered.
struct t_formation_request {
  uint32_t steered = 0;  // set by the service: non-zero when it chose the direction
  t_vec3 position;       // the unit's position
  t_vec3 direction;      // unit vector from the unit towards its goal
  t_vec3 to_leader;      // from the unit to the unit it follows (or its last target)
  t_vec3 answer;         // set by the service: the direction to steer
  int32_t side = 1;      // the side (1 or -1) the unit keeps to when passing others
};

// One tactical zone as the service hands it over: a rectangle on the ground between two corners,
// its corner colours and four numbers. The layout is shared with the service byte for byte.
struct t_tac_zone {
  float x0 = 0, z0 = 0;             // the first corner
  float x1 = 0, z1 = 0;             // the opposite corner
  uint32_t corner_colours[4] = {};  // (x0, z0), (x1, z0), (x1, z1), (x0, z1); the first colours the label
  uint32_t word = 0;                // not read by the overlay
  int32_t p = 0;
  int32_t w = 0;
  int32_t h = 0;
  int32_t number = 0;
};
static_assert(sizeof(t_tac_zone) == 52);
static_assert(offsetof(t_tac_zone, corner_colours) == 16);
static_assert(offsetof(t_tac_zone, word) == 32);
static_assert(offsetof(t_tac_zone, p) == 36);
static_assert(offsetof(t_tac_zone, w) == 40);
static_assert(offsetof(t_tac_zone, h) == 44);
static_assert(offsetof(t_tac_zone, number) == 48);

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
  // The nearest free defence point for the request: its index, or -1 for none.
  virtual int32_t request(const t_point_request* req, uint32_t word) {
    (void)req, (void)word;
    return -1;
  }
  // The record of a defence point index, or null when the plan does not know it.
  virtual t_defence_point* get_unit(int32_t index) {
    (void)index;
    return nullptr;
  }
  // A hull-down point for the request, written to *out: 0 when one was found.
  virtual int32_t find_hull_down(const t_hull_down_request* req, t_vec3* out) {
    (void)req, (void)out;
    return 1;
  }
  // A route from `from` to `to` into *route (last element first): 0 when one was found. The
  // unit passes its own record, itself and ROUTE_* flags.
  virtual int32_t find_route(std::vector<t_route_point>* route, const t_vec3* from, const t_vec3* to,
                             t_route_request* extra, h_unit* unit, uint32_t flags) {
    (void)route, (void)from, (void)to, (void)extra, (void)unit, (void)flags;
    return 1;
  }
  // A formation request: the service fills its answer and steering flag. 0.
  virtual int32_t report(t_formation_request* req) {
    (void)req;
    return 0;
  }
  // 16: fills the list with the plan's tactical zones. 0; 1 for a null list.
  virtual int32_t get_zones(std::vector<t_tac_zone>* zones) {
    if (!zones) return 1;
    zones->clear();
    return 0;
  }
  // For tests: the pits reported, in order (a plan that keeps none answers none).
  virtual std::vector<t_pit_report> pits() { return {}; }
};
