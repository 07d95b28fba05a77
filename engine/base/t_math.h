// The math header: the three-float vector t_vec3, the 4x4 matrix t_matrix and the oriented box
// t_box, with the matrix routines the system calls (Direct3D conventions: row vectors, a point p
// transforms as p x M, translation in the fourth row, products composed left to right).
#pragma once

#include <cmath>
#include <cstdint>

struct t_vec3 {
  float x = 0, y = 0, z = 0;

  constexpr t_vec3() = default;
  constexpr t_vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

  // The sum of squares is rounded to a float before the root is taken.
  float length() const {
    float sq = x * x + y * y + z * z;
    return std::sqrt(sq);
  }
  float length_sq() const { return x * x + y * y + z * z; }
  // Unit length only when longer than 1e-7; a shorter vector is left unchanged.
  void normalize() {
    float len = length();
    if (len > 1e-7f) {
      float inv = 1.0f / len;
      x *= inv;
      y *= inv;
      z *= inv;
    }
  }
  t_vec3 normalized() const {
    t_vec3 v = *this;
    v.normalize();
    return v;
  }

  constexpr t_vec3 operator+(const t_vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr t_vec3 operator-(const t_vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr t_vec3 operator-() const { return {-x, -y, -z}; }
  constexpr t_vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr t_vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
  t_vec3& operator+=(const t_vec3& o) {
    x += o.x;
    y += o.y;
    z += o.z;
    return *this;
  }
  t_vec3& operator-=(const t_vec3& o) {
    x -= o.x;
    y -= o.y;
    z -= o.z;
    return *this;
  }
  t_vec3& operator*=(float s) {
    x *= s;
    y *= s;
    z *= s;
    return *this;
  }
  constexpr bool operator==(const t_vec3& o) const { return x == o.x && y == o.y && z == o.z; }
  constexpr bool operator!=(const t_vec3& o) const { return !(*this == o); }
  float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
  float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
};
static_assert(sizeof(t_vec3) == 12);

constexpr t_vec3 operator*(float s, const t_vec3& v) { return v * s; }
constexpr float vec3_dot(const t_vec3& a, const t_vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
constexpr t_vec3 vec3_cross(const t_vec3& a, const t_vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// The component of v along d: d^ (v . d^), with d^ = d normalised.
inline t_vec3 vec3_project(const t_vec3& v, const t_vec3& d) {
  t_vec3 n = d.normalized();
  return n * vec3_dot(v, n);
}
// The component of v perpendicular to b: v - b (v . b) / (b . b). Undefined for a zero b.
inline t_vec3 vec3_reject(const t_vec3& v, const t_vec3& b) { return v - b * (vec3_dot(v, b) / vec3_dot(b, b)); }
// True when no component is infinite or NaN.
inline bool vec3_finite(const t_vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

struct t_matrix {
  union {
    struct {
      float _11, _12, _13, _14;
      float _21, _22, _23, _24;
      float _31, _32, _33, _34;
      float _41, _42, _43, _44;
    };
    float m[4][4];
  };

  constexpr t_matrix() : m{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}} {}
  constexpr t_matrix(float a11, float a12, float a13, float a14, float a21, float a22, float a23, float a24, float a31,
                     float a32, float a33, float a34, float a41, float a42, float a43, float a44)
      : m{{a11, a12, a13, a14}, {a21, a22, a23, a24}, {a31, a32, a33, a34}, {a41, a42, a43, a44}} {}

  void identity();
  // The matrix becomes itself x T(x, y, z).
  void translate(float x, float y, float z);
  // The matrix becomes itself x S(x, y, z).
  void scale(float x, float y, float z);
  // The matrix becomes itself x R(yaw, pitch, roll).
  void rotate(float yaw, float pitch, float roll);

  // Rows as vectors: the body axes right (0), up (1), forward (2) and the position (3).
  t_vec3 row(int i) const { return {m[i][0], m[i][1], m[i][2]}; }
  void set_row(int i, const t_vec3& v) {
    m[i][0] = v.x;
    m[i][1] = v.y;
    m[i][2] = v.z;
  }
};
static_assert(sizeof(t_matrix) == 64);

// True when no element is infinite or NaN.
inline bool matrix_finite(const t_matrix& m) {
  for (const auto& row : m.m)
    for (float f : row)
      if (!std::isfinite(f)) return false;
  return true;
}

struct t_box {
  t_vec3 centre;
  t_vec3 half_extents;
  t_matrix orientation;

  // centre = (a + b) / 2, half extents = (b - a) / 2; the orientation is not touched.
  void set_corners(const t_vec3& a, const t_vec3& b) {
    centre = (a + b) * 0.5f;
    half_extents = (b - a) * 0.5f;
  }
};

// ---- matrix routines (the D3DX operations, written for these conventions) --------------------

// out = a x b (out may be a or b).
t_matrix* matrix_multiply(t_matrix* out, const t_matrix* a, const t_matrix* b);
t_matrix* matrix_identity(t_matrix* out);
t_matrix* matrix_translation(t_matrix* out, float x, float y, float z);
t_matrix* matrix_scaling(t_matrix* out, float x, float y, float z);
// Roll about z, then pitch about x, then yaw about y.
t_matrix* matrix_rotation_yaw_pitch_roll(t_matrix* out, float yaw, float pitch, float roll);
t_matrix* matrix_rotation_x(t_matrix* out, float angle);
t_matrix* matrix_rotation_y(t_matrix* out, float angle);
t_matrix* matrix_rotation_z(t_matrix* out, float angle);
// Rotation about an axis (normalised first) by an angle.
t_matrix* matrix_rotation_axis(t_matrix* out, const t_vec3* axis, float angle);
// The inverse; null when the matrix is singular (out unchanged). det receives the determinant.
t_matrix* matrix_inverse(t_matrix* out, float* det, const t_matrix* m);
// Left-handed orthographic projection of a w x h view between the near and far planes.
t_matrix* matrix_ortho_lh(t_matrix* out, float w, float h, float zn, float zf);
// Left-handed perspective projection: vertical field of view (radians), aspect width / height,
// near and far planes. A view-space point at depth zn maps to depth 0, one at zf to depth 1.
t_matrix* matrix_perspective_fov_lh(t_matrix* out, float fov_y, float aspect, float zn, float zf);

// The point (x, y, z, 1) times m, divided by the resulting w.
t_vec3 vec3_transform_coord(const t_vec3& v, const t_matrix& m);
// The direction (x, y, z, 0) times m: the upper 3 x 3 part only.
t_vec3 vec3_transform_normal(const t_vec3& v, const t_matrix& m);

inline t_matrix operator*(const t_matrix& a, const t_matrix& b) {
  t_matrix r;
  matrix_multiply(&r, &a, &b);
  return r;
}

// The shortest difference of two angles: of d, d + 2 pi and d - 2 pi, the one of smallest magnitude.
inline float angle_diff(float to, float from) {
  constexpr float TWO_PI = 6.28318530717958647692f;
  float d = to - from;
  float best = d;
  if (std::fabs(d + TWO_PI) < std::fabs(best)) best = d + TWO_PI;
  if (std::fabs(d - TWO_PI) < std::fabs(best)) best = d - TWO_PI;
  return best;
}

inline constexpr float MATH_PI = 3.14159265358979323846f;
// pi written to six places (3.141593), a float one step above MATH_PI: the half turn the
// building and mission files store and the editors write, compared exactly with stored angles.
inline constexpr float MATH_PI_SIX_PLACES = 3.141593f;
inline constexpr float MATH_HALF_PI = 1.57079632679489661923f;
inline constexpr float MATH_DEG_TO_RAD = MATH_PI / 180.0f;
inline constexpr float MATH_KMH_TO_MS = 1.0f / 3.6f;
