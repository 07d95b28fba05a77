// The fixed-function rasteriser: clipping at the near and far planes, culling, the fill modes,
// perspective-correct interpolation, two texture stages, alpha test, depth test and blending.
#include "gfx_raster.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <mutex>

#include "gfx_raster_bands.h"
#include "gfx_raster_lanes.h"
#include "gfx_raster_ops.h"
#include "gfx_raster_span.h"

// The attribute planes of a triangle's set-up are made four to a register where the processor
// has SSE2 (every x86-64 does).
#if defined(__SSE2__)
#define RASTER_SSE 1
#include <emmintrin.h>
#else
#define RASTER_SSE 0
#endif

namespace plat::raster {

namespace {

constexpr float MIN_W = 1e-6f;

// A vertex on the screen: pixel position, depth, 1/w and the attributes divided by w.
struct t_screen_vertex {
  float x, y, z, rw;
  uint32_t diffuse;         // the vertex's colour as given
  float c[4];               // a, r, g, b (0-255) over w
  float uv[GFX_STAGES][2];  // over w
};

// Whether the fast paths run (tests turn them off to compare with the per-pixel path).
std::atomic<bool> g_fast_paths{true};

// Screen positions are snapped to 1/16 of a pixel and the edges evaluated exactly in integers
// at the pixel centres, so two triangles that share an edge cover each pixel centre on it once,
// whatever the order of their vertices (the top-left rule decides the pixels on an edge).
constexpr int64_t SUBPIXELS = 16;
// Positions stay within this many pixels of the target (the guard band the clipping keeps),
// so the edge products fit easily in 64 bits.
constexpr float GUARD_BAND = 16.0f;
// A screen position beyond this (pixels) is not drawn: the clipping keeps every real one within.
constexpr float MAX_SCREEN = 1e6f;

// The nearest sixteenth, halves away from zero (as llround gives): v times 16 is exact in double,
// so the fraction taken off is too.
inline int64_t snap(float v) {
  const double d = static_cast<double>(v) * SUBPIXELS;
  int64_t i = static_cast<int64_t>(d);
  const double rest = d - static_cast<double>(i);
  if (rest >= 0.5) ++i;
  if (rest <= -0.5) --i;
  return i;
}

// Floor and ceiling of a / SUBPIXELS, a power of two: an arithmetic shift floors.
constexpr int SUBPIXEL_BITS = 4;
static_assert(SUBPIXELS == int64_t{1} << SUBPIXEL_BITS);
inline int64_t floor_pixels(int64_t a) { return a >> SUBPIXEL_BITS; }
inline int64_t ceil_pixels(int64_t a) { return -(-a >> SUBPIXEL_BITS); }

// Floor of a / k for k > 0, from an estimate through the reciprocal, made exact by the remainder.
inline int64_t floor_div_by(int64_t a, int64_t k, double reciprocal) {
  const double estimate = static_cast<double>(a) * reciprocal;
  int64_t q = static_cast<int64_t>(estimate);
  q -= static_cast<double>(q) > estimate ? 1 : 0;
  int64_t r = a - q * k;
  while (r < 0) {
    --q;
    r += k;
  }
  while (r >= k) {
    ++q;
    r -= k;
  }
  return q;
}

// A triangle's edge from one snapped vertex to the next; a pixel is inside where the value
// dx (py - ay) - dy (px - ax) is positive, or zero on a top or left edge.
struct t_fixed_edge {
  int64_t ax, ay, dx, dy;
  bool top_left;
  // Set up by start(): along a row the value is c - k x with px = SUBPIXELS x + SUBPIXELS / 2,
  // c taken one less on an edge that is not top-left so that inside is c - k x >= 0 on every
  // edge, and c grows by step from row to row. Where k is not 0 the row's bound is
  // q = floor(c / |k|), kept with its remainder r and stepped by dq, dr.
  int64_t c = 0, k = 0, step = 0, span = 0, q = 0, r = 0, dq = 0, dr = 0;

  // c, k and step alone: enough to test pixels one by one.
  void start_values(int64_t py) {
    c = dx * (py - ay) - dy * (SUBPIXELS / 2 - ax) - (top_left ? 0 : 1);
    k = dy * SUBPIXELS;
    step = dx * SUBPIXELS;
  }
  void start(int64_t py) {
    start_values(py);
    if (k == 0) return;
    span = k < 0 ? -k : k;
    const double reciprocal = 1.0 / static_cast<double>(span);
    q = floor_div_by(c, span, reciprocal);
    r = c - q * span;
    dq = floor_div_by(step, span, reciprocal);
    dr = step - dq * span;
  }
  // The columns of the current row inside the edge, narrowed into from..to; then the next row.
  // False when none is.
  bool narrow(int64_t& from, int64_t& to) {
    if (k == 0) {
      const bool inside = c >= 0;
      c += step;
      return inside;
    }
    if (k < 0)  // rising along the row: c + |k| x >= 0
      from = std::max(from, -q);
    else  // falling: c - k x >= 0
      to = std::min(to, q);
    r += dr;
    const int64_t carry = r >= span ? 1 : 0;
    q += dq + carry;
    r -= carry * span;
    return from <= to;
  }
};

// The edges of a triangle whose bounds are the columns x0..x1 and rows y0..y1 (fewer than
// SMALL_SIDE each) as the vector unit tests its pixel centres, in 32-bit lanes. Where an edge
// changes by less than 2^29 over the bounds, its value at the first centre is clamped to 2^30
// either way, which keeps the sign of every value over the bounds; false (the rows are walked
// instead) for an edge that changes by more.
bool small_cover(const int32_t sx[3], const int32_t sy[3], int64_t x0, int64_t x1, int64_t y0, int64_t y1,
                 t_small_cover& cover) {
  constexpr int64_t CHANGE = int64_t{1} << 29, CLAMP = int64_t{1} << 30;
  // The centre of (x0, y0) in sixteenths.
  const int64_t px = x0 * SUBPIXELS + SUBPIXELS / 2, py = y0 * SUBPIXELS + SUBPIXELS / 2;
  for (int i = 0; i < 3; ++i) {
    // t_fixed_edge's value there: dx (py - ay) - dy (px - ax), one less off a top or left edge.
    const int q = i == 2 ? 0 : i + 1;
    const int64_t dx = int64_t{sx[q]} - sx[i], dy = int64_t{sy[q]} - sy[i];
    if ((std::abs(dx) + std::abs(dy)) * SUBPIXELS * (SMALL_SIDE - 1) > CHANGE) return false;
    const bool top_left = (dy == 0 && dx > 0) || dy < 0;
    const int64_t value = dx * (py - sy[i]) - dy * (px - sx[i]) - (top_left ? 0 : 1);
    cover.edge[i] = static_cast<int32_t>(std::clamp(value, -CLAMP, CLAMP));
    cover.across[i] = static_cast<int32_t>(-dy * SUBPIXELS);
    cover.down[i] = static_cast<int32_t>(dx * SUBPIXELS);
  }
  cover.x0 = static_cast<int32_t>(x0);
  cover.y0 = static_cast<int32_t>(y0);
  cover.columns = static_cast<int32_t>(x1 - x0 + 1);
  cover.rows = static_cast<int32_t>(y1 - y0 + 1);
  return true;
}

inline bool depth_in_range(float z) { return !(z < 0.0f || z > 1.0f); }

// The depth plane is monotonic along a row (each rounded step is), so the pixels in the depth
// range form one run. That holds while no value can overflow; larger planes keep the test at
// every pixel.
bool depth_exact(const t_plane& pz) {
  constexpr float PLANE_LIMIT = 1e25f;
  return std::fabs(pz.base) <= PLANE_LIMIT && std::fabs(pz.gx) <= PLANE_LIMIT && std::fabs(pz.gy) <= PLANE_LIMIT;
}

// Whether the plane lies within 0..1 at every pixel centre of columns x0..x1 and rows y0..y1,
// however its value is rounded there: the exact plane takes its least and greatest values at
// the corners, and a value worked out in float lies within a few units of its last place of
// the sum of the terms' sizes.
bool depth_inside(const t_plane& pz, int64_t x0, int64_t x1, int64_t y0, int64_t y1) {
  const double left = static_cast<double>(x0) + 0.5, right = static_cast<double>(x1) + 0.5;
  const double top = static_cast<double>(y0) + 0.5, bottom = static_cast<double>(y1) + 0.5;
  const double base = pz.base, gx = pz.gx, gy = pz.gy;
  const double ax = gx * left, bx = gx * right, ay = gy * top, by = gy * bottom;
  const double low = base + std::min(ax, bx) + std::min(ay, by), high = base + std::max(ax, bx) + std::max(ay, by);
  const double size = std::fabs(base) + std::max(std::fabs(ax), std::fabs(bx)) + std::max(std::fabs(ay), std::fabs(by));
  const double margin = size * 1e-6;
  return low - margin >= 0.0 && high + margin <= 1.0;
}

// The first x in lo..hi where pass(x) holds, given that pass holds from some x on, holds at hi
// and not at lo: a gallop out from the guess, then halving.
template <typename t_pass>
int64_t first_passing(int64_t lo, int64_t hi, int64_t guess, const t_pass& pass) {
  guess = std::clamp(guess, lo + 1, hi);
  int64_t step = 1;
  if (pass(guess)) {
    hi = guess;
    while (hi - lo > 1) {
      const int64_t c = std::max(lo + 1, hi - step);
      if (!pass(c)) {
        lo = c;
        break;
      }
      hi = c;
      step *= 2;
    }
  } else {
    lo = guess;
    while (hi - lo > 1) {
      const int64_t c = std::min(hi - 1, lo + step);
      if (pass(c)) {
        hi = c;
        break;
      }
      lo = c;
      step *= 2;
    }
  }
  while (hi - lo > 1) {
    const int64_t mid = lo + (hi - lo) / 2;
    if (pass(mid))
      hi = mid;
    else
      lo = mid;
  }
  return hi;
}

// Narrows from..to to the pixels where pass() holds, given that it holds on a suffix of the
// row (rising) or a prefix; boundary is about where it changes. False when no pixel passes.
template <typename t_pass>
bool narrow(int64_t& from, int64_t& to, bool rising, float boundary, const t_pass& pass) {
  if (from > to) return false;
  const int64_t guess = floor_to_int(boundary - 0.5f);
  if (rising) {
    if (!pass(to)) return false;
    if (!pass(from)) from = first_passing(from, to, guess + 1, pass);
  } else {
    if (!pass(from)) return false;
    if (!pass(to)) to = first_passing(from, to, guess + 1, [&](int64_t x) { return !pass(x); }) - 1;
  }
  return true;
}

// Narrows the row's pixels from..to to those whose depth lies in 0..1.
bool depth_span(const t_plane& pz, float py, int64_t& from, int64_t& to) {
  auto centre = [](int64_t x) { return static_cast<float>(x) + 0.5f; };
  auto above_zero = [&](int64_t x) { return !(pz.at(centre(x), py) < 0.0f); };
  auto below_one = [&](int64_t x) { return !(pz.at(centre(x), py) > 1.0f); };
  if (pz.gx == 0) return from <= to && depth_in_range(pz.at(centre(from), py));
  const bool up = pz.gx > 0;
  const float rest = pz.base + pz.gy * py;
  return narrow(from, to, up, -rest / pz.gx, above_zero) && narrow(from, to, !up, (1.0f - rest) / pz.gx, below_one);
}

// A triangle set up for drawing: its snapped vertices (clockwise), the columns and rows of the
// target its pixel centres may lie on, and its attribute planes. A draw sets each triangle up
// once; every band its rows cross reads it and walks only its own rows.
struct t_triangle_setup {
  int32_t sx[3], sy[3];  // in sixteenths of a pixel (within MAX_SCREEN: they fit)
  int32_t x0, x1, y0, y1;
  t_plane pz, prw;
  t_plane pc[4];               // a, r, g, b over w; set where the triangle is not of one colour
  t_plane puv[GFX_STAGES][2];  // over w; set for the stages that have a texture
  uint32_t diffuse;            // the first vertex's colour
  bool flat;                   // every vertex of one colour: no colour planes
  bool depth_spans;            // the depth plane is monotonic along a row: one span per row
};

// Sets the triangle up for a target of width x height, culled by its winding on the snapped
// positions (y down: a positive area is clockwise) where cull asks. False when it is culled or
// covers no pixel centre of the target.
bool set_up(const t_screen_vertex& a, const t_screen_vertex& b, const t_screen_vertex& c, const t_state& state,
            int32_t width, int32_t height, t_triangle_setup& t) {
  const t_screen_vertex* v[3] = {&a, &b, &c};
  int64_t sx[3], sy[3];
  // Not a number, infinite or beyond MAX_SCREEN: not drawn.
  for (int i = 0; i < 3; ++i)
    if (!(std::fabs(v[i]->x) <= MAX_SCREEN) || !(std::fabs(v[i]->y) <= MAX_SCREEN)) return false;
#if RASTER_SSE
  // snap() of the six, in floats: within MAX_SCREEN a position times 16 is exact in a float and
  // its whole part fits 32 bits and is exact as a float again, so the fraction taken off is too.
  static_assert(MAX_SCREEN * SUBPIXELS < 16777216.0f);
  {
    const __m128 scale = _mm_set1_ps(static_cast<float>(SUBPIXELS));
    auto snap3 = [&](float p0, float p1, float p2, int64_t out[3]) {
      const __m128 d = _mm_mul_ps(_mm_setr_ps(p0, p1, p2, 0.0f), scale);
      const __m128i whole = _mm_cvttps_epi32(d);
      const __m128 rest = _mm_sub_ps(d, _mm_cvtepi32_ps(whole));
      // A comparison that holds is -1 in its lane: up one at a half or more, down one at minus a half or less.
      const __m128i up = _mm_castps_si128(_mm_cmpge_ps(rest, _mm_set1_ps(0.5f)));
      const __m128i down = _mm_castps_si128(_mm_cmple_ps(rest, _mm_set1_ps(-0.5f)));
      alignas(16) int32_t snapped[4];
      _mm_store_si128(reinterpret_cast<__m128i*>(snapped), _mm_add_epi32(_mm_sub_epi32(whole, up), down));
      for (int i = 0; i < 3; ++i) out[i] = snapped[i];
    };
    snap3(v[0]->x, v[1]->x, v[2]->x, sx);
    snap3(v[0]->y, v[1]->y, v[2]->y, sy);
  }
#else
  for (int i = 0; i < 3; ++i) {
    sx[i] = snap(v[i]->x);
    sy[i] = snap(v[i]->y);
  }
#endif
  int64_t area2 = (sx[1] - sx[0]) * (sy[2] - sy[0]) - (sx[2] - sx[0]) * (sy[1] - sy[0]);
  if (area2 == 0 || (state.cull == CULL_CCW && area2 < 0) || (state.cull == CULL_CW && area2 > 0)) return false;
  if (area2 < 0) {
    std::swap(v[1], v[2]);
    std::swap(sx[1], sx[2]);
    std::swap(sy[1], sy[2]);
    area2 = -area2;
  }
  // The rows and columns whose pixel centres lie within the triangle's bounds.
  constexpr int64_t HALF = SUBPIXELS / 2;
  const int64_t x0 = std::max<int64_t>(0, ceil_pixels(std::min({sx[0], sx[1], sx[2]}) - HALF));
  const int64_t x1 = std::min<int64_t>(width - 1, floor_pixels(std::max({sx[0], sx[1], sx[2]}) - HALF));
  const int64_t y0 = std::max<int64_t>(0, ceil_pixels(std::min({sy[0], sy[1], sy[2]}) - HALF));
  const int64_t y1 = std::min<int64_t>(height - 1, floor_pixels(std::max({sy[0], sy[1], sy[2]}) - HALF));
  if (x0 > x1 || y0 > y1) return false;
  for (int i = 0; i < 3; ++i) {
    t.sx[i] = static_cast<int32_t>(sx[i]);
    t.sy[i] = static_cast<int32_t>(sy[i]);
  }
  t.x0 = static_cast<int32_t>(x0);
  t.x1 = static_cast<int32_t>(x1);
  t.y0 = static_cast<int32_t>(y0);
  t.y1 = static_cast<int32_t>(y1);
  // Every attribute is a plane over the screen, made from the snapped positions. The weight
  // of vertex 0 is edge 1's value, of vertex 1 edge 2's, of vertex 2 edge 0's (over the area);
  // edge i runs from vertex i to the next.
  constexpr float PIXEL = 1.0f / SUBPIXELS;
  const float inv = static_cast<float>(static_cast<double>(SUBPIXELS * SUBPIXELS) / static_cast<double>(area2));
  // A triangle of one colour needs no colour interpolation.
  t.diffuse = v[0]->diffuse;
  t.flat = v[0]->diffuse == v[1]->diffuse && v[0]->diffuse == v[2]->diffuse;
  // Only a stage with a texture reads its coordinates.
  const bool texture[GFX_STAGES] = {state.stages[0].texture != nullptr, state.stages[1].texture != nullptr};
  static_assert(GFX_STAGES == 2);
  constexpr t_plane NONE{0, 0, 0};
#if RASTER_SSE
  // The edges in lanes 0..2 (each position and difference fits 32 bits and converts to the float
  // the scalar set-up's conversion gives): ex, ey the vertices, edx, edy the edges from them.
  const __m128i ix = _mm_setr_epi32(static_cast<int32_t>(sx[0]), static_cast<int32_t>(sx[1]),
                                    static_cast<int32_t>(sx[2]), static_cast<int32_t>(sx[0]));
  const __m128i iy = _mm_setr_epi32(static_cast<int32_t>(sy[0]), static_cast<int32_t>(sy[1]),
                                    static_cast<int32_t>(sy[2]), static_cast<int32_t>(sy[0]));
  const __m128 pixel = _mm_set1_ps(PIXEL);
  const __m128 ex = _mm_mul_ps(_mm_cvtepi32_ps(ix), pixel), ey = _mm_mul_ps(_mm_cvtepi32_ps(iy), pixel);
  const __m128 edx =
      _mm_mul_ps(_mm_cvtepi32_ps(_mm_sub_epi32(_mm_shuffle_epi32(ix, _MM_SHUFFLE(1, 0, 2, 1)), ix)), pixel);
  const __m128 edy =
      _mm_mul_ps(_mm_cvtepi32_ps(_mm_sub_epi32(_mm_shuffle_epi32(iy, _MM_SHUFFLE(1, 0, 2, 1)), iy)), pixel);
  const __m128 cross = _mm_sub_ps(_mm_mul_ps(edy, ex), _mm_mul_ps(edx, ey));
  const __m128 minus_edy = _mm_xor_ps(edy, _mm_set1_ps(-0.0f));
  // Four attributes' planes to a register, each lane by plane()'s operations in plane()'s order:
  // vertex i weighs by edge (i + 1) % 3.
  const __m128 fx[3] = {_mm_shuffle_ps(minus_edy, minus_edy, 0x55), _mm_shuffle_ps(minus_edy, minus_edy, 0xAA),
                        _mm_shuffle_ps(minus_edy, minus_edy, 0x00)};
  const __m128 fy[3] = {_mm_shuffle_ps(edx, edx, 0x55), _mm_shuffle_ps(edx, edx, 0xAA), _mm_shuffle_ps(edx, edx, 0x00)};
  const __m128 fb[3] = {_mm_shuffle_ps(cross, cross, 0x55), _mm_shuffle_ps(cross, cross, 0xAA),
                        _mm_shuffle_ps(cross, cross, 0x00)};
  const __m128 by = _mm_set1_ps(inv);
  auto planes4 = [&](const __m128 vals[3], t_plane* const out[4]) {
    __m128 gx = _mm_setzero_ps(), gy = _mm_setzero_ps(), base = _mm_setzero_ps();
    for (int i = 0; i < 3; ++i) {
      gx = _mm_add_ps(gx, _mm_mul_ps(_mm_mul_ps(vals[i], fx[i]), by));
      gy = _mm_add_ps(gy, _mm_mul_ps(_mm_mul_ps(vals[i], fy[i]), by));
      base = _mm_add_ps(base, _mm_mul_ps(_mm_mul_ps(vals[i], fb[i]), by));
    }
    alignas(16) float b[4], x[4], y[4];
    _mm_store_ps(b, base);
    _mm_store_ps(x, gx);
    _mm_store_ps(y, gy);
    for (int j = 0; j < 4; ++j) *out[j] = {b[j], x[j], y[j]};
  };
  t_plane unused;  // the planes of lanes no attribute takes
  // Two adjacent floats into the low or the high half (z and rw are read as one pair).
  static_assert(offsetof(t_screen_vertex, rw) == offsetof(t_screen_vertex, z) + sizeof(float));
  auto low = [](const float* p) { return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))); };
  auto high = [](__m128 to, const float* p) { return _mm_loadh_pi(to, reinterpret_cast<const __m64*>(p)); };
  {
    const __m128 vals[3] = {high(low(&v[0]->z), v[0]->uv[0]), high(low(&v[1]->z), v[1]->uv[0]),
                            high(low(&v[2]->z), v[2]->uv[0])};
    t_plane* const out[4] = {&t.pz, &t.prw, &t.puv[0][0], &t.puv[0][1]};
    planes4(vals, out);
  }
  if (!t.flat) {
    const __m128 vals[3] = {_mm_loadu_ps(v[0]->c), _mm_loadu_ps(v[1]->c), _mm_loadu_ps(v[2]->c)};
    t_plane* const out[4] = {&t.pc[0], &t.pc[1], &t.pc[2], &t.pc[3]};
    planes4(vals, out);
  } else {
    for (t_plane& c : t.pc) c = NONE;
  }
  if (texture[1]) {
    const __m128 vals[3] = {low(v[0]->uv[1]), low(v[1]->uv[1]), low(v[2]->uv[1])};
    t_plane* const out[4] = {&t.puv[1][0], &t.puv[1][1], &unused, &unused};
    planes4(vals, out);
  }
  for (uint32_t s = 0; s < GFX_STAGES; ++s)
    if (!texture[s]) t.puv[s][0] = t.puv[s][1] = NONE;
#else
  float ex[3], ey[3], edx[3], edy[3];
  for (int i = 0; i < 3; ++i) {
    const int q = (i + 1) % 3;
    ex[i] = static_cast<float>(sx[i]) * PIXEL;
    ey[i] = static_cast<float>(sy[i]) * PIXEL;
    edx[i] = static_cast<float>(sx[q] - sx[i]) * PIXEL;
    edy[i] = static_cast<float>(sy[q] - sy[i]) * PIXEL;
  }
  auto plane = [&](float a0, float a1, float a2) {
    const int w[3] = {1, 2, 0};
    const float vals[3] = {a0, a1, a2};
    t_plane p{0, 0, 0};
    for (int i = 0; i < 3; ++i) {
      const int k = w[i];
      p.gx += vals[i] * -edy[k] * inv;
      p.gy += vals[i] * edx[k] * inv;
      p.base += vals[i] * (edy[k] * ex[k] - edx[k] * ey[k]) * inv;
    }
    return p;
  };
  t.pz = plane(v[0]->z, v[1]->z, v[2]->z);
  t.prw = plane(v[0]->rw, v[1]->rw, v[2]->rw);
  for (int k = 0; k < 4; ++k) t.pc[k] = t.flat ? NONE : plane(v[0]->c[k], v[1]->c[k], v[2]->c[k]);
  for (uint32_t s = 0; s < GFX_STAGES; ++s)
    for (int k = 0; k < 2; ++k) t.puv[s][k] = texture[s] ? plane(v[0]->uv[s][k], v[1]->uv[s][k], v[2]->uv[s][k]) : NONE;
#endif
  t.depth_spans = depth_exact(t.pz);
  return true;
}

class t_rasteriser {
 public:
  // Draws into the rows first_row..last_row of the target alone (triangles; lines and points
  // reach every row); painter is the fast path's scratch.
  t_rasteriser(const t_target& target, const t_state& state, t_span_painter& painter, int32_t first_row,
               int32_t last_row)
      : m_image(*target.color), m_state(state), m_width(target.color->width), m_height(target.color->height),
        m_first_row(first_row), m_last_row(last_row), m_painter(painter) {
    if (target.depth && target.depth->size() == static_cast<size_t>(m_width) * m_height && state.z_enable)
      m_depth = target.depth->data();
    m_plain = g_fast_paths && plain(state);
    m_plain_lanes = m_plain && block_lanes();
    m_shaded_lanes = g_fast_paths && !m_plain && untextured(state) && block_lanes();
    m_textured_lanes = g_fast_paths && !m_plain && !m_shaded_lanes && textures_in_lanes(state) && block_lanes();
    if (m_plain_lanes || m_shaded_lanes || m_textured_lanes) {
      m_small_flat = small_kernel(state, !m_plain, m_depth != nullptr, false, m_textured_lanes);
      m_small_smooth = small_kernel(state, !m_plain, m_depth != nullptr, true, m_textured_lanes);
      m_small_lanes = m_small_flat && m_small_smooth;
      m_small_state = small_state(state, !m_plain, m_textured_lanes);
    }
  }

  // Whether the state's pixels come from the vertex colours alone: filled, and no stage that
  // runs reads a texture (the effects' blended sprites, tracers and marks).
  static bool untextured(const t_state& s) {
    if (s.fill != FILL_SOLID) return false;
    for (uint32_t i = 0; i < active_stages(s); ++i)
      if (s.stages[i].texture && wants_texture(s.stages[i])) return false;
    return true;
  }

  // Whether the state writes each pixel's vertex colour as it is: the stages pass the diffuse
  // colour through, with no alpha test and no blend (the world's opaque drawing).
  static bool plain(const t_state& s) {
    if (s.blend || s.alpha_test || s.fill != FILL_SOLID) return false;
    const t_stage& first = s.stages[0];
    if (first.color_op == TOP_DISABLE) return true;
    return first.color_op == TOP_SELECT_ARG1 && (first.color_arg1 & 0xF) == TA_DIFFUSE &&
           first.alpha_op == TOP_SELECT_ARG1 && (first.alpha_arg1 & 0xF) == TA_DIFFUSE &&
           s.stages[1].color_op == TOP_DISABLE;
  }

  // One pixel: shading, alpha test, depth test, blending.
  void pixel(int32_t x, int32_t y, float z, uint32_t diffuse, const float uv[GFX_STAGES][2]) {
    const size_t at = static_cast<size_t>(y) * m_width + x;
    if (m_depth && !compare(m_state.z_func, z, m_depth[at])) return;
    const uint32_t src = shade(m_state, diffuse, uv);
    if (!alpha_passes(m_state, src)) return;
    if (m_depth && m_state.z_write) m_depth[at] = z;
    uint32_t& dst = m_image.pixels[at];
    dst = blend(m_state, src, dst);
  }

  // The attributes of a screen point from weighted vertices (weights of the screen position).
  void attributes(const t_screen_vertex* const* v, const float* l, int n, float& z, uint32_t& diffuse,
                  float uv[GFX_STAGES][2]) const {
    float rw = 0, c[4] = {0, 0, 0, 0};
    z = 0;
    for (int i = 0; i < n; ++i) {
      rw += l[i] * v[i]->rw;
      z += l[i] * v[i]->z;
    }
    const float w = rw != 0 ? 1.0f / rw : 0.0f;
    for (int k = 0; k < 4; ++k) {
      for (int i = 0; i < n; ++i) c[k] += l[i] * v[i]->c[k];
      c[k] = std::clamp(c[k] * w, 0.0f, 255.0f);
    }
    diffuse = pack(round_channel(c[0]), round_channel(c[1]), round_channel(c[2]), round_channel(c[3]));
    for (uint32_t s = 0; s < GFX_STAGES; ++s)
      for (int k = 0; k < 2; ++k) {
        float a = 0;
        for (int i = 0; i < n; ++i) a += l[i] * v[i]->uv[s][k];
        uv[s][k] = a * w;
      }
  }

  // The rows of a set-up triangle that lie within this rasteriser's rows.
  void triangle(const t_triangle_setup& t) {
    const int64_t x0 = t.x0, x1 = t.x1;
    const int64_t y0 = std::max(t.y0, m_first_row), y1 = std::min(t.y1, m_last_row);
    if (y0 > y1) return;
    // A triangle of a few pixels whose state the vector unit draws: all its pixels at once.
    if (m_small_lanes && x1 - x0 < SMALL_SIDE && y1 - y0 < SMALL_SIDE) {
      t_small_cover cover;
      if (small_cover(t.sx, t.sy, x0, x1, y0, y1, cover)) {
        t_plain_planes planes = row_planes(t.pz, t.prw, t.flat ? nullptr : t.pc, t.diffuse);
        if (m_textured_lanes) planes.uv = t.puv;
        (t.flat ? m_small_flat : m_small_smooth)(planes, m_small_state, cover, m_image.pixels.data(), m_depth,
                                                 static_cast<size_t>(m_width));
        return;
      }
    }
    walk(t, y0, y1);
  }

  // The rows y0..y1 of a set-up triangle, edge by edge (kept apart from triangle(), whose small
  // triangles need none of its state).
  __attribute__((noinline)) void walk(const t_triangle_setup& t, int64_t y0, int64_t y1) {
    const int64_t x0 = t.x0, x1 = t.x1;
    t_fixed_edge fe[3];
    for (int i = 0; i < 3; ++i) {
      const int p = i, q = (i + 1) % 3;
      fe[i] = {t.sx[p], t.sy[p], int64_t{t.sx[q]} - t.sx[p], int64_t{t.sy[q]} - t.sy[p], false};
      fe[i].top_left = (fe[i].dy == 0 && fe[i].dx > 0) || fe[i].dy < 0;
    }
    constexpr int64_t HALF = SUBPIXELS / 2;
    const t_plane& pz = t.pz;
    const t_plane& prw = t.prw;
    const t_plane* pc = t.pc;
    const auto& puv = t.puv;
    const bool flat = t.flat;
    const uint32_t diffuse0 = t.diffuse;
    const bool textured = m_state.stages[0].texture || m_state.stages[1].texture;
    // Where the depth stays in range each row's pixels are one span; the fast path paints the
    // spans of the common states.
    const bool depth_spans = t.depth_spans;
    t_span_painter* painter = nullptr;
    if (g_fast_paths && depth_spans && t_span_painter::takes(m_state, m_depth != nullptr, flat)) {
      t_triangle_planes planes;
      planes.rw = prw;
      for (uint32_t s = 0; s < GFX_STAGES; ++s)
        for (int k = 0; k < 2; ++k) planes.uv[s][k] = puv[s][k];
      planes.diffuse = diffuse0;
      m_painter.begin(m_image, m_state, planes, static_cast<int32_t>(x0), static_cast<int32_t>(x1),
                      static_cast<int32_t>(y0), static_cast<int32_t>(y1));
      painter = &m_painter;
    }
    // Where every pixel centre of the bounds lies safely inside the depth range, no row needs
    // its depth span.
    const bool depth_rows = depth_spans && !depth_inside(pz, x0, x1, y0, y1);
    float uv[GFX_STAGES][2] = {};
    // The pixels from..to of row y, all inside the triangle's edges.
    auto row = [&](int64_t y, int64_t from, int64_t to) {
      const float pyf = static_cast<float>(y) + 0.5f;
      if (depth_rows && !depth_span(pz, pyf, from, to)) return;
      if (painter) {
        painter->paint(static_cast<int32_t>(y), static_cast<int32_t>(from), static_cast<int32_t>(to));
        return;
      }
      if (m_plain) {
        plain_row(y, from, to, pyf, pz, prw, flat ? nullptr : pc, diffuse0);
        return;
      }
      if (m_shaded_lanes || m_textured_lanes) {
        shaded_row(y, from, to, pyf, pz, prw, flat ? nullptr : pc, diffuse0, m_textured_lanes ? puv : nullptr);
        return;
      }
      for (int64_t x = from; x <= to; ++x) {
        const float px = static_cast<float>(x) + 0.5f;
        const float z = pz.at(px, pyf);
        if (!depth_in_range(z)) continue;
        const float w = plane_w(prw.at(px, pyf));
        uint32_t diffuse = diffuse0;
        if (!flat) {
          uint32_t ch[4];
          for (int k = 0; k < 4; ++k) ch[k] = round_channel(std::clamp(pc[k].at(px, pyf) * w, 0.0f, 255.0f));
          diffuse = pack(ch[0], ch[1], ch[2], ch[3]);
        }
        if (textured)
          for (uint32_t s = 0; s < GFX_STAGES; ++s)
            for (int k = 0; k < 2; ++k) uv[s][k] = puv[s][k].at(px, pyf) * w;
        pixel(static_cast<int32_t>(x), static_cast<int32_t>(y), z, diffuse, uv);
      }
    };
    if (x1 - x0 < SMALL_SIDE && y1 - y0 < SMALL_SIDE) {
      // A triangle of a few pixel centres (the bounds the vector unit's kernel takes where the
      // state lets it) tests each of them against its edges: cheaper than setting up each edge's
      // bounds along the rows, and the same test (c - k x >= 0).
      for (int i = 0; i < 3; ++i) fe[i].start_values(y0 * SUBPIXELS + HALF);
      for (int64_t y = y0; y <= y1; ++y) {
        // The centres inside are one run: the edges' values step by -k along the row, and a
        // centre is inside where none of the three is negative.
        int64_t e0 = fe[0].c - fe[0].k * x0, e1 = fe[1].c - fe[1].k * x0, e2 = fe[2].c - fe[2].k * x0;
        int64_t from = x1 + 1, to = x0 - 1;
        for (int64_t x = x0; x <= x1; ++x, e0 -= fe[0].k, e1 -= fe[1].k, e2 -= fe[2].k) {
          if ((e0 | e1 | e2) >= 0) {
            from = std::min(from, x);
            to = x;
          } else if (to >= x0) {
            break;
          }
        }
        for (t_fixed_edge& e : fe) e.c += e.step;
        if (from <= to) row(y, from, to);
      }
      return;
    }
    for (int i = 0; i < 3; ++i) fe[i].start(y0 * SUBPIXELS + HALF);
    for (int64_t y = y0; y <= y1; ++y) {
      int64_t from = x0, to = x1;
      // Every edge steps to the next row whether or not this one has pixels.
      const bool in0 = fe[0].narrow(from, to), in1 = fe[1].narrow(from, to), in2 = fe[2].narrow(from, to);
      if (!in0 || !in1 || !in2 || from > to) continue;
      row(y, from, to);
    }
  }

  // A row of a plain state's triangle: what pixel() gives for each, without shading; in blocks of
  // eight lanes where the processor has the vector unit.
  void plain_row(int64_t y, int64_t from, int64_t to, float pyf, const t_plane& pz, const t_plane& prw,
                 const t_plane* pc, uint32_t diffuse) {
    const size_t row = static_cast<size_t>(y) * m_width;
    uint32_t* colour = m_image.pixels.data() + row;
    float* depth = m_depth ? m_depth + row : nullptr;
    if (m_plain_lanes) {
      plain_row_lanes(row_planes(pz, prw, pc, diffuse), pyf, colour, depth, static_cast<size_t>(from),
                      static_cast<size_t>(to), static_cast<size_t>(m_width));
      return;
    }
    const bool write_depth = depth && m_state.z_write;
    for (int64_t x = from; x <= to; ++x) {
      const float px = static_cast<float>(x) + 0.5f;
      const float z = pz.at(px, pyf);
      if (!depth_in_range(z)) continue;
      if (depth && !compare(m_state.z_func, z, depth[x])) continue;
      uint32_t c = diffuse;
      if (pc) {
        const float w = plane_w(prw.at(px, pyf));
        uint32_t ch[4];
        for (int k = 0; k < 4; ++k) ch[k] = round_channel(std::clamp(pc[k].at(px, pyf) * w, 0.0f, 255.0f));
        c = pack(ch[0], ch[1], ch[2], ch[3]);
      }
      if (write_depth) depth[x] = z;
      colour[x] = c;
    }
  }

  // What the vector unit's rows take of a triangle: its planes (pc null: every pixel takes
  // diffuse) and the state's depth test.
  t_plain_planes row_planes(const t_plane& pz, const t_plane& prw, const t_plane* pc, uint32_t diffuse) const {
    t_plain_planes planes;
    planes.z = &pz;
    planes.rw = &prw;
    planes.colour = pc;
    planes.diffuse = diffuse;
    planes.z_func = m_state.z_func;
    planes.z_write = m_state.z_write;
    return planes;
  }

  // A row of a triangle of a state the vector unit shades (uv null: its stages read no texture) in
  // blocks of eight lanes: what pixel() gives for each.
  void shaded_row(int64_t y, int64_t from, int64_t to, float pyf, const t_plane& pz, const t_plane& prw,
                  const t_plane* pc, uint32_t diffuse, const t_plane (*uv)[2]) {
    const size_t row = static_cast<size_t>(y) * m_width;
    t_plain_planes planes = row_planes(pz, prw, pc, diffuse);
    planes.uv = uv;
    shaded_row_lanes(planes, m_state, pyf, m_image.pixels.data() + row, m_depth ? m_depth + row : nullptr,
                     static_cast<size_t>(from), static_cast<size_t>(to), static_cast<size_t>(m_width));
  }

  // A line from a up to (not including) b: one pixel per step along the major axis, at the
  // pixel centres.
  void line(const t_screen_vertex& a, const t_screen_vertex& b) {
    const float dx = b.x - a.x, dy = b.y - a.y;
    if (!std::isfinite(dx) || !std::isfinite(dy)) return;
    const bool major_x = std::fabs(dx) >= std::fabs(dy);
    const float from = major_x ? a.x : a.y, to = major_x ? b.x : b.y, d = major_x ? dx : dy;
    if (d == 0) return;
    const int64_t first = floor_to_int(std::min(from, to) - 0.5f) + 1, last = floor_to_int(std::max(from, to) - 0.5f);
    const int64_t limit = major_x ? m_width : m_height;
    const t_screen_vertex* v[2] = {&a, &b};
    for (int64_t i = std::max<int64_t>(first, 0); i <= std::min<int64_t>(last, limit - 1); ++i) {
      const float centre = static_cast<float>(i) + 0.5f;
      const float t = (centre - from) / d;
      if (t < 0 || t >= 1) continue;
      const float minor = major_x ? a.y + t * dy : a.x + t * dx;
      const int64_t j = floor_to_int(minor);
      const int64_t x = major_x ? i : j, y = major_x ? j : i;
      if (x < 0 || y < 0 || x >= m_width || y >= m_height) continue;
      const float l[2] = {1 - t, t};
      float z;
      uint32_t diffuse;
      float uv[GFX_STAGES][2];
      attributes(v, l, 2, z, diffuse, uv);
      if (z < 0.0f || z > 1.0f) continue;
      pixel(static_cast<int32_t>(x), static_cast<int32_t>(y), z, diffuse, uv);
    }
  }

  void point(const t_screen_vertex& a) {
    const int64_t x = floor_to_int(a.x), y = floor_to_int(a.y);
    if (x < 0 || y < 0 || x >= m_width || y >= m_height || a.z < 0 || a.z > 1) return;
    const t_screen_vertex* v[1] = {&a};
    const float l[1] = {1};
    float z;
    uint32_t diffuse;
    float uv[GFX_STAGES][2];
    attributes(v, l, 1, z, diffuse, uv);
    pixel(static_cast<int32_t>(x), static_cast<int32_t>(y), z, diffuse, uv);
  }

  // project() for a filled triangle's set-up, which reads the colours over w only of a triangle
  // not of one colour (colours() adds them) and the coordinates only of the stages with a texture.
  void project_filled(const t_vertex& c, t_screen_vertex& s) const {
    const float rw = 1.0f / c.w;
    s.x = (c.x * rw + 1.0f) * 0.5f * static_cast<float>(m_width);
    s.y = (1.0f - c.y * rw) * 0.5f * static_cast<float>(m_height);
    s.z = c.z * rw;
    s.rw = rw;
    s.diffuse = c.diffuse;
    for (float& channel : s.c) channel = 0.0f;
    // (Those of a stage without a texture are not read.)
    for (uint32_t i = 0; i < GFX_STAGES; ++i)
      for (int k = 0; k < 2; ++k) s.uv[i][k] = c.uv[i][k] * rw;
  }
  // The colours over w that project() gives.
  static void colours(t_screen_vertex& s) {
    const float col[4] = {static_cast<float>(channel(s.diffuse, 24)), static_cast<float>(channel(s.diffuse, 16)),
                          static_cast<float>(channel(s.diffuse, 8)), static_cast<float>(channel(s.diffuse, 0))};
    for (int k = 0; k < 4; ++k) s.c[k] = col[k] * s.rw;
  }

  t_screen_vertex project(const t_vertex& c) const {
    t_screen_vertex s{};
    project_filled(c, s);
    colours(s);
    return s;
  }

 private:
  t_image& m_image;
  const t_state& m_state;
  int32_t m_width, m_height;
  float* m_depth = nullptr;
  bool m_plain = false;           // the state is plain (and the fast paths are on)
  bool m_plain_lanes = false;     // and its rows go through the vector unit
  bool m_shaded_lanes = false;    // an untextured state that is not plain, its rows through the vector unit
  bool m_textured_lanes = false;  // a textured state whose textures the vector unit reads, its rows through it
  bool m_small_lanes = false;     // one of those three: small triangles go through the vector unit whole
  t_small_kernel m_small_flat = nullptr, m_small_smooth = nullptr;  // their kernels, of one colour or not
  t_small_state m_small_state;                                      // and what the kernels read of the state
  int32_t m_first_row, m_last_row;
  t_span_painter& m_painter;
};

// Interpolates two clip-space vertices (colours per channel).
t_vertex lerp(const t_vertex& a, const t_vertex& b, float t) {
  t_vertex r;
  r.x = a.x + (b.x - a.x) * t;
  r.y = a.y + (b.y - a.y) * t;
  r.z = a.z + (b.z - a.z) * t;
  r.w = a.w + (b.w - a.w) * t;
  r.diffuse = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const float ca = static_cast<float>(channel(a.diffuse, shift)), cb = static_cast<float>(channel(b.diffuse, shift));
    r.diffuse |= static_cast<uint32_t>(std::clamp(std::lround(ca + (cb - ca) * t), 0l, 255l)) << shift;
  }
  for (uint32_t i = 0; i < GFX_STAGES; ++i)
    for (int k = 0; k < 2; ++k) r.uv[i][k] = a.uv[i][k] + (b.uv[i][k] - a.uv[i][k]) * t;
  return r;
}

// The clip planes as distances: inside where non-negative. The first three bound depth; the
// last four are the guard band about the target, which keeps screen positions small enough
// for exact edges.
constexpr int CLIP_PLANES = 7, DEPTH_PLANES = 3;
float plane(int which, const t_vertex& v) {
  switch (which) {
    case 0: return v.z;          // near
    case 1: return v.w - v.z;    // far
    case 2: return v.w - MIN_W;  // behind the eye
    case 3: return GUARD_BAND * v.w - v.x;
    case 4: return GUARD_BAND * v.w + v.x;
    case 5: return GUARD_BAND * v.w - v.y;
    default: return GUARD_BAND * v.w + v.y;
  }
}

// Whether the vertex lies inside every clip plane.
bool inside_planes(const t_vertex& v) {
#if RASTER_SSE
  // The seven distances of plane() (by the same operations: a - b is a + -b) four to a register:
  // z - 0, w - z, w - MIN_W (twice), then the guard band's 16 w - x, 16 w + x, 16 w - y, 16 w + y.
  static_assert(offsetof(t_vertex, y) == 4 && offsetof(t_vertex, z) == 8 && offsetof(t_vertex, w) == 12);
  const __m128 p = _mm_loadu_ps(&v.x);  // x, y, z, w
  const __m128 depth = _mm_sub_ps(_mm_shuffle_ps(p, p, _MM_SHUFFLE(3, 3, 3, 2)), _mm_setr_ps(0.0f, v.z, MIN_W, MIN_W));
  const __m128 band = _mm_mul_ps(_mm_set1_ps(GUARD_BAND), _mm_shuffle_ps(p, p, _MM_SHUFFLE(3, 3, 3, 3)));
  const __m128 sides = _mm_xor_ps(_mm_shuffle_ps(p, p, _MM_SHUFFLE(1, 1, 0, 0)), _mm_setr_ps(-0.0f, 0.0f, -0.0f, 0.0f));
  const __m128 zero = _mm_setzero_ps();
  return (_mm_movemask_ps(_mm_cmpge_ps(depth, zero)) & _mm_movemask_ps(_mm_cmpge_ps(_mm_add_ps(band, sides), zero))) ==
         0xF;
#else
  // Every plane tested, without a branch for each (a vertex is nearly always inside).
  bool inside = true;
  for (int p = 0; p < CLIP_PLANES; ++p) inside &= plane(p, v) >= 0;
  return inside;
#endif
}

// Clips a polygon against the planes; the result replaces it.
void clip_polygon(std::vector<t_vertex>& poly, std::vector<t_vertex>& out) {
  for (int p = 0; p < CLIP_PLANES && !poly.empty(); ++p) {
    out.clear();
    for (size_t i = 0; i < poly.size(); ++i) {
      const t_vertex& a = poly[i];
      const t_vertex& b = poly[(i + 1) % poly.size()];
      const float da = plane(p, a), db = plane(p, b);
      if (!std::isfinite(da) || !std::isfinite(db)) {
        out.clear();
        break;
      }
      if (da >= 0) out.push_back(a);
      if ((da >= 0) != (db >= 0)) out.push_back(lerp(a, b, da / (da - db)));
    }
    poly.swap(out);
  }
}

bool clip_segment(t_vertex& a, t_vertex& b) {
  for (int p = 0; p < DEPTH_PLANES; ++p) {
    const float da = plane(p, a), db = plane(p, b);
    if (!std::isfinite(da) || !std::isfinite(db) || (da < 0 && db < 0)) return false;
    if (da < 0)
      a = lerp(a, b, da / (da - db));
    else if (db < 0)
      b = lerp(a, b, da / (da - db));
  }
  return true;
}

// A draw runs on one thread for every this many pixels of its triangles' bounds together (the
// caller's counted): below twice this the caller draws it alone. A thread of the pool given a
// smaller share costs more CPU (its wake, its sleep, the rows it shares with the caller's cache)
// than it saves; in the demo frame this takes only its two largest draws into bands.
constexpr uint64_t AREA_PER_THREAD = uint64_t{1} << 20;
// Bands per thread of the pool: more bands than threads even out rows that cost more than others.
constexpr uint32_t BANDS_PER_SLOT = 4;

// A draw's triangles and bands, kept from draw to draw so that a warm frame takes no memory.
struct t_draw_scratch {
  std::vector<t_vertex> poly, clipped;
  std::vector<t_triangle_setup> triangles;  // set up once, read by every band they reach
  std::vector<std::vector<uint32_t>> bins;  // for each band, the triangles reaching its rows in draw order
  std::vector<t_span_painter> painters;     // for each slot of the pool
  // The draw the bands run.
  const t_target* target = nullptr;
  const t_state* state = nullptr;
  int32_t band_rows = 0;
};

std::atomic<t_bands> g_bands{t_bands::AUTO};
std::mutex g_scratch_lock;

t_draw_scratch& shared_scratch() {
  static t_draw_scratch scratch;
  return scratch;
}

// One band: its triangles clipped to its rows, with the slot's painter.
void draw_band(void* context, uint32_t slot, uint32_t band) {
  auto& s = *static_cast<t_draw_scratch*>(context);
  const int32_t height = s.target->color->height;
  const int32_t first = static_cast<int32_t>(band) * s.band_rows;
  const int32_t last = std::min(height, first + s.band_rows) - 1;
  t_rasteriser r(*s.target, *s.state, s.painters[slot], first, last);
  for (uint32_t i : s.bins[band]) r.triangle(s.triangles[i]);
}

// A draw of more triangles than this decides its threads from the bounds of its first this many
// (their area scaled to the whole draw's count) rather than from all of them; one that takes one
// thread then draws each triangle as it sets it up, so that a draw of very many small triangles
// keeps no list of set-up triangles (a triangle's set-up is most of its cost, and a list of
// hundreds of thousands is read back from memory rather than from the cache).
constexpr size_t DECIDING_TRIANGLES = 2048;
// A draw reads its source this many vertices at a time (whole triangles).
constexpr size_t SOURCE_PART = 3 * 256;

// The vertices of a list the caller holds.
class t_list_source final : public t_vertex_source {
 public:
  explicit t_list_source(const t_vertex* list) : m_list(list) {}
  const t_vertex* vertices(size_t first, size_t) override { return m_list + first; }

 private:
  const t_vertex* m_list;
};

// A list of filled triangles: clipped and projected by the caller, then drawn band by band by
// the pool where the draw is large enough, else by the caller.
void draw_filled(t_draw_scratch& s, bool pooled, const t_target& target, const t_state& state, t_vertex_source& source,
                 size_t count) {
  const int32_t width = target.color->width, height = target.color->height;
  if (s.painters.empty()) s.painters.resize(pooled ? t_band_pool::shared().slots() : 1);
  t_rasteriser projector(target, state, s.painters[0], 0, height - 1);
  s.triangles.clear();
  const t_bands mode = g_bands.load(std::memory_order_relaxed);
  const bool may_band = pooled && mode != t_bands::OFF;
  const uint32_t slots = may_band ? t_band_pool::shared().slots() : 1;
  // The threads a draw of this area takes, the caller's included.
  auto threads_for = [&](uint64_t area) {
    if (!may_band) return uint32_t{1};
    if (mode == t_bands::ALWAYS) return slots;
    return static_cast<uint32_t>(std::clamp<uint64_t>(area / AREA_PER_THREAD, 1, slots));
  };
  // Each clip plane adds at most one vertex to the triangle's three.
  std::array<t_screen_vertex, 3 + CLIP_PLANES> screen;
  uint64_t area = 0;
  bool direct = !may_band;  // each triangle drawn by the caller as it is set up
  const size_t listed = count / 3;
  const t_vertex* part = nullptr;
  size_t part_first = 0;
  for (size_t i = 0; i + 2 < count; i += 3) {
    if (i % SOURCE_PART == 0) {
      part = source.vertices(i, std::min(SOURCE_PART, count / 3 * 3 - i));
      part_first = i;
    }
    if (!direct && i == DECIDING_TRIANGLES * 3 && mode != t_bands::ALWAYS) {
      const double whole = static_cast<double>(area) * static_cast<double>(listed) / DECIDING_TRIANGLES;
      if (threads_for(static_cast<uint64_t>(std::min(whole, 1e18))) == 1) {
        for (const t_triangle_setup& t : s.triangles) projector.triangle(t);
        s.triangles.clear();
        direct = true;
      }
    }
    const t_vertex* tri = part + (i - part_first);
    size_t n = 0;
    if (inside_planes(tri[0]) && inside_planes(tri[1]) && inside_planes(tri[2])) {
      for (int k = 0; k < 3; ++k) projector.project_filled(tri[k], screen[n++]);
    } else {
      s.poly.assign(tri, tri + 3);
      clip_polygon(s.poly, s.clipped);
      if (s.poly.size() < 3 || s.poly.size() > screen.size()) continue;
      for (const t_vertex& v : s.poly) projector.project_filled(v, screen[n++]);
    }
    // Set-up reads the colours over w of a triangle that is not of one colour.
    bool one_colour = true;
    for (size_t k = 1; k < n; ++k) one_colour = one_colour && screen[k].diffuse == screen[0].diffuse;
    if (!one_colour)
      for (size_t k = 0; k < n; ++k) t_rasteriser::colours(screen[k]);
    for (size_t k = 1; k + 1 < n; ++k) {
      t_triangle_setup t;
      if (!set_up(screen[0], screen[k], screen[k + 1], state, width, height, t)) continue;
      if (direct) {
        projector.triangle(t);
        continue;
      }
      area += static_cast<uint64_t>(t.x1 - t.x0 + 1) * static_cast<uint64_t>(t.y1 - t.y0 + 1);
      s.triangles.push_back(t);
    }
  }
  if (direct) return;
  // The threads the draw runs on, the caller's included: all of the pool's where the bands are
  // always taken, else as many as its size asks.
  const uint32_t threads = threads_for(area);
  uint32_t bands = 1;
  if (mode == t_bands::ALWAYS || threads > 1)
    bands = std::min<uint32_t>(static_cast<uint32_t>(height), threads * BANDS_PER_SLOT);
  s.target = &target;
  s.state = &state;
  s.band_rows = (height + static_cast<int32_t>(bands) - 1) / static_cast<int32_t>(bands);
  bands = static_cast<uint32_t>((height + s.band_rows - 1) / s.band_rows);
  if (bands == 1) {
    for (const t_triangle_setup& t : s.triangles) projector.triangle(t);
    return;
  }
  if (s.bins.size() < bands) s.bins.resize(bands);
  for (uint32_t b = 0; b < bands; ++b) s.bins[b].clear();
  for (size_t i = 0; i < s.triangles.size(); ++i) {
    const t_triangle_setup& t = s.triangles[i];
    for (int32_t b = t.y0 / s.band_rows; b <= t.y1 / s.band_rows; ++b)
      s.bins[static_cast<size_t>(b)].push_back(static_cast<uint32_t>(i));
  }
  t_band_pool::shared().run(&draw_band, &s, bands, threads - 1);
}

}  // namespace

void set_fast_paths(bool on) { g_fast_paths = on; }

void set_bands(t_bands mode) { g_bands = mode; }

void draw(const t_target& target, const t_state& state, uint32_t type, t_vertex_source& source, size_t count) {
  if (!target.color || target.color->width <= 0 || target.color->height <= 0) return;
  if (type == PT_TRIANGLE_LIST && state.fill != FILL_POINT && state.fill != FILL_WIREFRAME) {
    // One draw at a time uses the pool and the shared scratch; a draw on another thread meanwhile
    // is drawn by its caller alone.
    std::unique_lock<std::mutex> lock(g_scratch_lock, std::try_to_lock);
    if (lock.owns_lock()) {
      draw_filled(shared_scratch(), true, target, state, source, count);
    } else {
      t_draw_scratch own;
      draw_filled(own, false, target, state, source, count);
    }
    return;
  }
  draw(target, state, type, source.vertices(0, count), count);
}

void draw(const t_target& target, const t_state& state, uint32_t type, const t_vertex* vertices, size_t count) {
  if (!target.color || target.color->width <= 0 || target.color->height <= 0) return;
  if (type == PT_TRIANGLE_LIST && state.fill != FILL_POINT && state.fill != FILL_WIREFRAME) {
    t_list_source list(vertices);
    draw(target, state, type, list, count);
    return;
  }
  t_span_painter painter;
  t_rasteriser r(target, state, painter, 0, target.color->height - 1);
  if (type == PT_POINT_LIST) {
    for (size_t i = 0; i < count; ++i) {
      t_vertex a = vertices[i];
      if (plane(0, a) >= 0 && plane(1, a) >= 0 && plane(2, a) >= 0) r.point(r.project(a));
    }
    return;
  }
  if (type == PT_LINE_LIST) {
    for (size_t i = 0; i + 1 < count; i += 2) {
      t_vertex a = vertices[i], b = vertices[i + 1];
      if (clip_segment(a, b)) r.line(r.project(a), r.project(b));
    }
    return;
  }
  if (type != PT_TRIANGLE_LIST) return;
  // Points and wireframes of triangles.
  std::vector<t_vertex> poly, scratch;
  std::array<t_screen_vertex, 3 + CLIP_PLANES> screen_vertices;
  for (size_t i = 0; i + 2 < count; i += 3) {
    const t_vertex* tri = vertices + i;
    size_t n = 0;
    if (inside_planes(tri[0]) && inside_planes(tri[1]) && inside_planes(tri[2])) {
      for (int k = 0; k < 3; ++k) screen_vertices[n++] = r.project(tri[k]);
    } else {
      poly.assign(tri, tri + 3);
      clip_polygon(poly, scratch);
      if (poly.size() < 3 || poly.size() > screen_vertices.size()) continue;
      for (const t_vertex& v : poly) screen_vertices[n++] = r.project(v);
    }
    const t_screen_vertex* screen = screen_vertices.data();
    // Culling by the winding on the screen (y down): positive area is clockwise.
    float area = 0;
    for (size_t k = 0; k < n; ++k) {
      const t_screen_vertex& p = screen[k];
      const t_screen_vertex& q = screen[(k + 1) % n];
      area += p.x * q.y - q.x * p.y;
    }
    if (state.cull == CULL_CCW && area < 0) continue;
    if (state.cull == CULL_CW && area > 0) continue;
    if (state.fill == FILL_POINT) {
      for (size_t k = 0; k < n; ++k) r.point(screen[k]);
    } else {
      for (size_t k = 0; k < n; ++k) r.line(screen[k], screen[(k + 1) % n]);
    }
  }
}

}  // namespace plat::raster
