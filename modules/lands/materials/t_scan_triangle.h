// A scan-line triangle rasteriser over vertices of four values (x, u, z, v): rows run along z,
// spans along x, and every covered point reaches a callback with its interpolated values.
#pragma once

#include <cmath>
#include <utility>

#include "terrain/t_terrain_grids.h"

// v rounded to the nearest integer, halves away from zero, made safe to convert.
inline int32_t nearest_int(float v) { return trunc_to_int(std::round(v)); }

struct t_scan_point {
  float x, u, z, v;

  t_scan_point operator-(const t_scan_point& o) const { return {x - o.x, u - o.u, z - o.z, v - o.v}; }
  t_scan_point& operator+=(const t_scan_point& o) {
    x += o.x;
    u += o.u;
    z += o.z;
    v += o.v;
    return *this;
  }
  // Each value divided by d; a step along no distance is no step.
  t_scan_point over(float d) const {
    if (d == 0.0f) return {0, 0, 0, 0};
    return {x / d, u / d, z / d, v / d};
  }
};

// Calls point(p) for the points of one span: from the end of smaller x, nearest(length) points
// one unit of x apart.
template <class F>
void scan_span(t_scan_point p, t_scan_point q, F& point) {
  if (q.x < p.x) std::swap(p, q);
  const t_scan_point step = (q - p).over(q.x - p.x);
  const int32_t n = nearest_int(q.x - p.x);
  for (int32_t k = 0; k < n; ++k) {
    point(p);
    p += step;
  }
}

// Rasterises a triangle given as three vertices of (x, u, z, v): the vertices are sorted by z
// into A, B, C; rows are drawn one unit of z apart from A, nearest(B.z - A.z) of them between the
// edges AB and AC, then on up to nearest(C.z - A.z) between BC and AC.
template <class F>
void scan_triangle(const float (&vertices)[3][4], F&& point) {
  t_scan_point s[3];
  for (int i = 0; i < 3; ++i) s[i] = {vertices[i][0], vertices[i][1], vertices[i][2], vertices[i][3]};
  for (int pass = 0; pass < 2; ++pass) {
    if (s[1].z < s[0].z) std::swap(s[0], s[1]);
    if (s[2].z < s[1].z) std::swap(s[1], s[2]);
  }
  const t_scan_point &a = s[0], &b = s[1], &c = s[2];
  const t_scan_point e_ab = (b - a).over(b.z - a.z), e_ac = (c - a).over(c.z - a.z);
  t_scan_point p = a, q = a;
  const int32_t rows_ab = nearest_int(b.z - a.z), rows = nearest_int(c.z - a.z);
  int32_t k = 0;
  for (; k < rows_ab; ++k) {
    scan_span(p, q, point);
    p += e_ab;
    q += e_ac;
  }
  p = b;
  const t_scan_point e_bc = (c - b).over(c.z - b.z);
  for (; k < rows; ++k) {
    scan_span(p, q, point);
    p += e_bc;
    q += e_ac;
  }
}
