// The shape-intersection service "i_crossman:crossman" (an outside service): tests between the
// node boxes of units, segments and smoke clouds.
//
// Boxes are oriented: centre at the box's position, axes the first three rows of its matrix,
// half extents along them. Two boxes touch when no separating axis exists (the three axes of
// each box and their nine cross products); the contact point is the midpoint of the two boxes'
// points deepest inside the other along the axis of least overlap, the normal points from the
// second box to the first and the penetration is that least overlap (in the first component of
// the third output). A segment meets a box where it enters it (or at its start when it starts
// inside); the distance is metres from the segment's start. A smoke cloud is a sphere of radius
// size / 1000 m around its centre.
#pragma once

#include <cstdint>

#include "h_object.h"
#include "i_floraeff.h"
#include "t_colhit.h"

struct t_smoke_cloud;

class i_crossman : public h_object {
 public:
  using h_object::h_object;

  // 0 when the boxes touch: point receives the contact point, normal (when given) the contact
  // normal and depth (when given) the penetration in x. 1 otherwise, the outputs untouched.
  virtual int32_t shape_contact(const t_node_box* a, const t_node_box* b, t_vec3* point, t_vec3* normal,
                                t_vec3* depth) = 0;
  // 0 when the segment meets the box: point and distance (when given) receive where. The last
  // word is 0.
  virtual int32_t intersect(const t_segment* segment, const t_node_box* box, t_vec3* point, float* distance,
                            uint32_t flags) = 0;
  // 0 when the segment meets the cloud; point (when given) receives the entry point.
  virtual int32_t test_cloud(const t_segment* segment, const t_smoke_cloud* cloud, t_vec3* point) = 0;
  // 0 when some point of the segment lies within the sphere (the coarse shot test of a unit), 1
  // otherwise or for a null argument. A segment of zero length is its start point.
  virtual int32_t segment_hits_sphere(const t_segment* segment, const t_sphere* sphere) = 0;
  // The editors' test of two oriented boxes (centre, half extents, axes the first three rows of
  // the orientation): 0 when they overlap or touch, 1 otherwise or for a null argument.
  virtual int32_t boxes_overlap(const t_box* a, const t_box* b) = 0;
};
