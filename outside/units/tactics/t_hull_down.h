// The hull-down search of the tactics service: a point on the ground near a vehicle from which,
// looking towards a threat, the ground ahead hides the vehicle's hull and its turret still sees
// over it (the turret's top clears every rise between the point and the threat).
//
// The threat is a direction (a threat seen level, whose distance is unknown: the turret's view
// is tested over the near ground, `view_reach`) or a point (its sight's height included: the
// lines of sight slope towards it, tested up to `sight_reach`). The candidates lie on rings around the
// vehicle, `step` metres apart, nearest first; a search tests at most `max_candidates` of them,
// each with one batch of ground heights along its line of sight (`sample` metres apart), and
// looks at `max_places` places at most, free or closed; with a grid, only the rings that reach
// the map are walked. Its cost is bounded whatever the radius and the centre asked.
#pragma once

#include <cstdint>
#include <vector>

#include "t_math.h"
#include "t_route_grid.h"

namespace outside {

struct t_hull_down_params {
  float hull = 1.6f;           // metres from the ground to the top of the hull
  float turret = 2.4f;         // metres from the ground to the top of the turret (its sights)
  float crest_reach = 30.0f;   // the rise that hides the hull lies within this distance
  float sight_reach = 300.0f;  // the turret's line of sight to a threat's point is tested this far
  float view_reach = 60.0f;    // and towards a threat known by its direction alone, this far
  float step = 2.0f;           // metres between candidates
  float sample = 1.0f;         // metres between the ground samples of a line of sight
  float settle = 6.0f;         // past the first ring with a hull-down point, rings this much further
                               // are searched too for the point with the widest margins
  uint32_t max_candidates = 1024;
  // Places on the rings looked at, on free cells or closed ones: a search whose rings find no
  // free cell (a vehicle walled in, or off the map) ends here.
  uint32_t max_places = 1u << 20;
};

struct t_threat {
  t_vec3 direction;        // horizontal direction from the vehicle towards the threat
  bool has_point = false;  // the threat's sight point is known
  t_vec3 point;            // the threat's sight point (world, its height included)
};

class t_hull_down_search {
 public:
  explicit t_hull_down_search(const t_hull_down_params& params = {}) : m_params(params) {}

  // A hull-down point near `centre` within `radius` (horizontal metres), its y on the ground,
  // into *out: false when no candidate tested is one. Of the points on the first ring that has
  // one and on the rings within `settle` beyond it, the one with the widest margin (the least of
  // how far the crest rises over the hull and the turret over the crest) is taken, so a vehicle
  // that stops a little short of it or past it is still hull-down. Candidates on closed cells of
  // the grid (when given) are passed over.
  bool find(const t_route_grid::t_height_fn& heights, const t_vec3& centre, float radius, const t_threat& threat,
            const t_route_grid* grid, t_vec3* out);
  // Whether a vehicle standing on the ground at (x, z) is hull-down from the threat; *ground
  // receives the ground's height there and *margin the point's margin (metres).
  bool is_hull_down(const t_route_grid::t_height_fn& heights, float x, float z, const t_threat& threat,
                    float* ground = nullptr, float* margin = nullptr);

  const t_hull_down_params& params() const { return m_params; }
  // Candidates tested by the last find.
  uint32_t tested() const { return m_tested; }
  // Places on the rings looked at by the last find, free or not.
  uint32_t looked() const { return m_looked; }

 private:
  t_hull_down_params m_params;
  std::vector<t_vec3> m_line;  // the ground samples of one line of sight, reused
  uint32_t m_tested = 0;
  uint32_t m_looked = 0;
};

}  // namespace outside
