// The three flora operations that the flora manager and every flora kind offer, in this order,
// with the records they take: the sphere of a blast or a pit and the flora query of a segment.
//
// The manager ("i_floraman:floraman") forwards each call unchanged to the kinds of its flora
// group; a kind ("i_floraeff:<name>", an outside object: trees, second-layer plants, bushes)
// decides which of its plants a request fells and what blocks a segment.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "h_object.h"
#include "t_colhit.h"
#include "t_math.h"

class h_unit;

// A sphere {centre, radius} in world coordinates (metres): an explosion's blast or a pit.
struct t_sphere {
  t_vec3 centre;
  float radius = 0;
};
static_assert(sizeof(t_sphere) == 16);

// The query of a segment test. The caller fills from, to and mode; the clip map clears weight
// and kind and fills cell x and cell z; a flora kind that finds a plant on the segment writes
// weight, kind, point and distance.
struct t_flora_query {
  t_vec3 from;
  t_vec3 to;
  uint32_t mode = 0;   // 0 a shot, 1 any other segment
  float weight = 0;    // out: above 0 when flora was met (1.0 a tree, 0.6 a bush)
  uint32_t kind = 0;   // out: the collision kind in the low byte (5, flora)
  t_vec3 point;        // out: where the segment meets the plant
  float distance = 0;  // out: metres from `from` to the point
  int32_t cell_x = 0;  // the integer world coordinates of the clip-map cell being asked
  int32_t cell_z = 0;
};
static_assert(sizeof(t_flora_query) == 60);

// What a segment can meet of the flora: no plant reaches above top (world y, metres), and a
// plant that test_segment reports for a cell is met at most reach metres (horizontally) from
// the cell's coordinates. The clip map's walk asks no cell that lies clear of both.
struct t_flora_bounds {
  float top = 0;
  float reach = 0;
};

// The part of a segment from + d t (t in 0..1) near which flora of the given bounds can be met:
// a plant is met only at a point of the segment no higher than the top, and the cell asked
// about reports plants met at most the reach from it. A point (x, z) is placed on the segment by
// its projection on the segment's horizontal direction; near a vertical segment every point is.
// The metre of slack covers the rounding of points to integer cells and of a walk's steps.
struct t_flora_window {
  double lo = -std::numeric_limits<double>::infinity();
  double hi = std::numeric_limits<double>::infinity();
  double from_x = 0, from_z = 0;
  double dx = 0, dz = 0, flat2 = 0;  // the horizontal direction and its squared length

  // False when nothing of the segment can meet the flora. Bounds that are not finite leave the
  // whole segment open.
  bool build(const t_flora_bounds& b, const t_vec3& from, const t_vec3& d) {
    from_x = from.x;
    from_z = from.z;
    dx = d.x;
    dz = d.z;
    flat2 = dx * dx + dz * dz;
    if (!std::isfinite(b.top) || !std::isfinite(b.reach) || b.reach < 0.0f) return true;
    constexpr double SLACK = 1.0;
    const double top = double(b.top) + SLACK;
    double first = 0.0, last = 1.0;  // the part of the segment no higher than the top
    if (d.y > 0.0f) {
      last = std::min(1.0, (top - from.y) / d.y);
    } else if (d.y < 0.0f) {
      first = std::max(0.0, (top - from.y) / d.y);
    } else if (double(from.y) > top) {
      return false;
    }
    if (!(first <= last)) return false;
    if (!(flat2 > 0)) return true;
    const double margin = (double(b.reach) + SLACK) / std::sqrt(flat2);
    lo = first - margin;
    hi = last + margin;
    return true;
  }
  // Where the point lies along the segment (0 at from, 1 at to).
  double fraction(double x, double z) const {
    return flat2 > 0 ? ((x - from_x) * dx + (z - from_z) * dz) / flat2 : 0.0;
  }
  bool open(double t) const { return t >= lo && t <= hi; }
};

// The collision kind of flora, in the low byte of t_flora_query::kind.
inline constexpr uint8_t FLORA_KIND = 5;

class i_flora_ops : public h_object {
 public:
  using h_object::h_object;

  // Flattens the plants inside the sphere. a: growth speed (m/s), b and c: powers, d: a word the
  // kinds may read; callers pass (growth speed, power, power, 0) for explosions and
  // (0.1, 1.0, 0, 0) for pits. 0.
  virtual int32_t affect_sphere(const t_sphere* sphere, float a, float b, float c, uint32_t d) = 0;
  // Breaks the plants that a unit's part box runs into: the box, the unit's velocity (m/s) and
  // mass (kg), the unit, and a word passed through (0). 0 when flora was touched (the manager
  // always answers 0).
  virtual int32_t affect_shape(const t_node_box* box, const t_vec3* velocity, float mass, h_unit* object,
                               uint32_t c) = 0;
  // 0 when affect_shape of every box whose position lies within the world bounds lo..hi and whose
  // half extents are no longer than reach changes nothing (fells no plant, logs nothing), whatever
  // its velocity, mass, unit and word: *answer receives what each such call answers, and a caller
  // may leave the boxes unasked. 1 when a call may change something, or the kind cannot tell.
  virtual int32_t shape_clear(const t_vec3* lo, const t_vec3* hi, float reach, int32_t* answer) {
    (void)lo;
    (void)hi;
    (void)reach;
    (void)answer;
    return 1;
  }
  // 0 when flora blocks the query's segment near its cell (the result fields written), else 1.
  virtual int32_t test_segment(t_flora_query* query) = 0;
  // The bounds of every answer test_segment can give: 0 with *bounds written, 1 when they are
  // not known (every marked cell is then asked).
  virtual int32_t get_bounds(t_flora_bounds* bounds) {
    (void)bounds;
    return 1;
  }
};

// A flora kind: a member of the flora manager's group.
class i_floraeff : public i_flora_ops {
 public:
  using i_flora_ops::i_flora_ops;
};
