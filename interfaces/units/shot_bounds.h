// A unit's shot bounds read where they live, and the test of a segment against them: one place
// for the vehicle's own answer (h_unit::shot_bounds) and for a caller that asks them of every
// unit for every segment (the collision service's segment tests), so both round alike.
#pragma once

#include <cmath>
#include <cstdint>

#include "segment_distance.h"
#include "t_colhit.h"
#include "t_math.h"

class i_crossman;
class i_meshtech;

// Where a unit keeps what its shot bounds are made of: the addresses of the unit's own members,
// valid while the unit lives, so a reader sees their values as they are at the moment it reads.
struct t_shot_bounds_source {
  i_meshtech* const* model = nullptr;     // the model service: none, and no segment meets the unit
  i_crossman* const* shapes = nullptr;    // the shape service whose sphere test guards the model's
  const t_vec3* const* centre = nullptr;  // the live centre (the body's position), or null
  const float* coarse_radius = nullptr;   // the radius of the unit's coarse sphere
};

// The radius with 0.1 % and 1 cm more: past that a path surely misses the coarse sphere, whatever
// the rounding of the shape service's own test. Not finite: not sure.
inline float shot_margin(float coarse_radius) { return std::fabs(coarse_radius) * 1.001f + 0.01f; }

// The shot bounds of a unit with a model, as of now: 1 when it has no centre or no shape service,
// else the centre and the margin.
inline int32_t read_shot_sphere(const t_shot_bounds_source& source, t_vec3* centre, float* radius) {
  const t_vec3* body = *source.centre;
  if (!body || !*source.shapes) return 1;
  *centre = *body;
  *radius = shot_margin(*source.coarse_radius);
  return 0;
}

// The shot bounds as of now (the contract of h_unit::shot_bounds): a radius below 0 when the unit
// has no model, else those of read_shot_sphere.
inline int32_t read_shot_bounds(const t_shot_bounds_source& source, t_vec3* centre, float* radius) {
  if (!*source.model) {
    *radius = -1.0f;
    return 0;
  }
  return read_shot_sphere(source, centre, radius);
}

// True when the bounds surely keep the segment off: a radius below 0, or the point of the segment
// nearest the centre farther than the radius. Not finite: not sure.
inline bool shot_keeps_off(const t_segment& segment, const t_vec3& centre, float radius) {
  if (radius < 0) return true;
  return segment_distance2(segment.from, segment.to, centre) > radius * radius;
}
