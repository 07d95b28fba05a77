// The buckets of the collision service's segment tests without a shooter: each participant that
// such a test may meet, entered into the cells of a uniform grid over x and z that its shot
// sphere covers, grown by how far the participant can travel before the grid is made again (two
// seconds at its speed in the tick that made it, and a few metres more). A segment then looks
// only at the participants of the cells its own square covers, in list order, and at those the
// grid could not place; a segment that spans too many cells looks at them all.
//
// The grid is made at the end of the service's tick, after its contact pass, and holds until the
// next one: the units tick once in between, each moving by one tick of its travel.
#pragma once

#include <cstdint>
#include <vector>

#include "t_coldet_queries.h"

class t_probe_grid {
 public:
  // The shot sphere of the participant at index i as it is now, grown by its reach; false when
  // it cannot be known (the participant is then looked at by every segment).
  struct t_sphere {
    t_vec3 centre;
    float radius = 0;
  };

  // Makes the grid anew over the participants listed in looked_at (in list order), their shot
  // spheres from sphere(index, &sphere).
  template <class t_sphere_of>
  void build(const std::vector<uint32_t>& looked_at, t_sphere_of&& sphere_of) {
    m_spheres.clear();
    m_always.clear();
    for (uint32_t index : looked_at) {
      t_sphere s;
      if (sphere_of(index, &s)) {
        m_spheres.push_back({s, index});
      } else {
        m_always.push_back(index);
      }
    }
    Place();
    m_valid = true;
  }
  // The grid no longer tells where the participants are.
  void clear() { m_valid = false; }
  bool valid() const { return m_valid; }

  // The participants, in list order, that the segment may meet: false when the grid does not
  // hold or the segment spans more cells than it is worth (every participant is then looked at).
  bool candidates(const t_segment& segment, std::vector<uint32_t>* out) const;
  // The most participants candidates() gathers before it drops the repeats.
  size_t most_candidates() const { return m_members.size() + m_always.size(); }

 private:
  struct t_placed {
    t_sphere sphere;
    uint32_t index;
  };
  void Place();

  bool m_valid = false;
  std::vector<t_placed> m_spheres;  // the participants the grid places
  std::vector<uint32_t> m_always;   // the participants every segment looks at, in list order
  std::vector<float> m_sizes;       // the radii while the cell size is chosen
  std::vector<uint32_t> m_starts;   // per cell (row by row along z) the first of its members
  std::vector<uint32_t> m_members;  // participant indices, cell by cell
  std::vector<uint32_t> m_fill;     // per cell the next free place while the members are filled in
  float m_cell = 1.0f;              // metres
  float m_x0 = 0.0f, m_z0 = 0.0f;   // the grid's corner
  int64_t m_width = 0, m_height = 0;
};
