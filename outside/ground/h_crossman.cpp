// The shape-intersection service: oriented boxes by separating axes, segments against boxes by
// slabs and smoke clouds as spheres.
#include <algorithm>
#include <cmath>

#include "h_factory.h"
#include "i_coldet.h"
#include "i_crossman.h"
#include "segment_distance.h"

namespace {

// Axes closer to parallel than this give no separating direction of their own.
constexpr float PARALLEL = 1e-6f;

// Half the length of the box's projection on the axis.
float Reach(const t_node_box& b, const t_vec3& axis) {
  float r = 0;
  // The absolute values add up each half extent as if the farthest corner had been picked. The
  // axis must be of unit length: half extents (1, 2, 3) of an unrotated box on the axis (0.6, 0.8,
  // 0) give 0.6 + 1.6 = 2.2.
  for (int i = 0; i < 3; ++i) r += std::fabs(vec3_dot(b.matrix.row(i), axis)) * b.half_extents[i];
  return r;
}

// The corner of the box farthest along the direction.
t_vec3 Support(const t_node_box& b, const t_vec3& direction) {
  t_vec3 p = b.position;
  for (int i = 0; i < 3; ++i) {
    t_vec3 axis = b.matrix.row(i);
    p += axis * (vec3_dot(axis, direction) >= 0 ? b.half_extents[i] : -b.half_extents[i]);
  }
  return p;
}

class h_crossman final : public i_crossman {
 public:
  explicit h_crossman(t_create_ctx* ctx) : i_crossman(ctx->objman, "i_crossman:" + ctx->instance, OF_CACHED) {
    LoadFields(ctx);
  }

  // Returns 0 when the boxes meet and 1 when they are apart. The normal points from b towards a,
  // and the depth is a length in x alone, not a vector along the normal.
  int32_t shape_contact(const t_node_box* a, const t_node_box* b, t_vec3* point, t_vec3* normal,
                        t_vec3* depth) override {
    if (!a || !b) return 1;
    const t_vec3 between = a->position - b->position;
    t_vec3 axes[15];
    int count = 0;
    for (int i = 0; i < 3; ++i) axes[count++] = a->matrix.row(i);
    for (int i = 0; i < 3; ++i) axes[count++] = b->matrix.row(i);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) axes[count++] = vec3_cross(a->matrix.row(i), b->matrix.row(j));
    float least = INFINITY;
    t_vec3 best;
    for (int k = 0; k < count; ++k) {
      float len = axes[k].length();
      // The cross product of two nearly parallel edges is almost zero, and dividing by its length
      // would give a meaningless axis.
      if (len < PARALLEL) continue;
      t_vec3 axis = axes[k] / len;
      float overlap = Reach(*a, axis) + Reach(*b, axis) - std::fabs(vec3_dot(between, axis));
      // One separating axis settles it. Boxes that just touch have an overlap of 0 and still count
      // as meeting.
      if (overlap < 0) return 1;
      // The axis of least overlap becomes the normal. With half extents of 1 and a 1.5 along x
      // from b, x gives 1 + 1 - 1.5 = 0.5. On a tie the earlier axis stays, so faces win over edge
      // pairs.
      if (overlap < least) {
        least = overlap;
        best = vec3_dot(between, axis) >= 0 ? axis : axis * -1.0f;
      }
    }
    if (!std::isfinite(least)) return 1;  // degenerate boxes
    // Midway between a's corner deepest towards b and b's corner deepest towards a.
    if (point) *point = (Support(*a, best * -1.0f) + Support(*b, best)) * 0.5f;
    if (normal) *normal = best;
    if (depth) *depth = t_vec3(least, 0, 0);
    return 0;
  }

  int32_t boxes_overlap(const t_box* a, const t_box* b) override {
    if (!a || !b) return 1;
    const t_node_box na{a->centre, a->half_extents, a->orientation};
    const t_node_box nb{b->centre, b->half_extents, b->orientation};
    return shape_contact(&na, &nb, nullptr, nullptr, nullptr);
  }

  int32_t intersect(const t_segment* segment, const t_node_box* box, t_vec3* point, float* distance,
                    uint32_t) override {
    if (!segment || !box) return 1;
    const t_vec3 delta = segment->to - segment->from;
    // The part of the segment inside all slabs so far, as fractions of its length. Since lo starts
    // at 0, a segment that begins inside the box is hit at its own start, at distance 0.
    float lo = 0, hi = 1;
    for (int i = 0; i < 3; ++i) {
      t_vec3 axis = box->matrix.row(i);
      float start = vec3_dot(segment->from - box->position, axis);
      float step = vec3_dot(delta, axis);
      float h = box->half_extents[i];
      // A segment running along the slab never crosses its faces, so it is either between them
      // throughout or misses the box; dividing by step would be useless here.
      if (std::fabs(step) < 1e-9f) {
        if (start < -h || start > h) return 1;
        continue;
      }
      // From -3 to 3 through a slab of half width 1, step is 6 and the fractions are 1/3 and 2/3.
      // A negative step yields them in reverse, hence the swap.
      float t0 = (-h - start) / step, t1 = (h - start) / step;
      if (t0 > t1) std::swap(t0, t1);
      lo = std::max(lo, t0);
      hi = std::min(hi, t1);
      if (lo > hi) return 1;
    }
    if (point) *point = segment->from + delta * lo;
    if (distance) *distance = delta.length() * lo;
    return 0;
  }

  int32_t test_cloud(const t_segment* segment, const t_smoke_cloud* cloud, t_vec3* point) override {
    if (!segment || !cloud) return 1;
    const float r = cloud->size / 1000.0f;
    const t_vec3 d = segment->to - segment->from;
    const t_vec3 f = segment->from - cloud->centre;
    const float a = vec3_dot(d, d), b = 2 * vec3_dot(f, d), c = vec3_dot(f, f) - r * r;
    float t = 0;
    // A start inside the sphere leaves t at 0, so the point is the start itself. From outside, the
    // smaller root is the entry.
    if (c > 0) {
      if (a <= 0) return 1;
      float disc = b * b - 4 * a * c;
      if (disc < 0) return 1;
      t = (-b - std::sqrt(disc)) / (2 * a);
      if (t < 0 || t > 1) return 1;
    }
    if (point) *point = segment->from + d * t;
    return 0;
  }

  int32_t segment_hits_sphere(const t_segment* segment, const t_sphere* sphere) override {
    if (!segment || !sphere) return 1;
    // Compares squares to spare the root; a segment that only grazes the sphere hits it.
    return segment_distance2(segment->from, segment->to, sphere->centre) <= sphere->radius * sphere->radius ? 0 : 1;
  }
};

h_object* Create(t_create_ctx* ctx) { return new h_crossman(ctx); }

}  // namespace

REGISTER_CLASS("i_crossman", Create);
