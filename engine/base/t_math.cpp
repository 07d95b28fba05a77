/*
 * Builds and combines 4x4 matrices and applies them to points and directions. Each builder
 * overwrites the whole of its output and returns that same pointer, so calls can be chained. The
 * member functions build a temporary matrix and multiply it on the right, so with row vectors the
 * newest step acts after those already in the matrix. Only the inverse can fail, which it reports
 * with a null result.
 */
#include "t_math.h"

void t_matrix::identity() { matrix_identity(this); }

void t_matrix::translate(float x, float y, float z) {
  t_matrix t;
  matrix_translation(&t, x, y, z);
  matrix_multiply(this, this, &t);
}

void t_matrix::scale(float x, float y, float z) {
  t_matrix s;
  matrix_scaling(&s, x, y, z);
  matrix_multiply(this, this, &s);
}

void t_matrix::rotate(float yaw, float pitch, float roll) {
  t_matrix r;
  matrix_rotation_yaw_pitch_roll(&r, yaw, pitch, roll);
  matrix_multiply(this, this, &r);
}

// The product is gathered in a local matrix first, since callers such as translate() pass the same
// matrix as input and output; writing in place would overwrite elements still to be read.
t_matrix* matrix_multiply(t_matrix* out, const t_matrix* a, const t_matrix* b) {
  t_matrix r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r.m[i][j] = a->m[i][0] * b->m[0][j] + a->m[i][1] * b->m[1][j] + a->m[i][2] * b->m[2][j] + a->m[i][3] * b->m[3][j];
  *out = r;
  return out;
}

t_matrix* matrix_identity(t_matrix* out) {
  *out = t_matrix();
  return out;
}

t_matrix* matrix_translation(t_matrix* out, float x, float y, float z) {
  *out = t_matrix();
  out->_41 = x;
  out->_42 = y;
  out->_43 = z;
  return out;
}

t_matrix* matrix_scaling(t_matrix* out, float x, float y, float z) {
  *out = t_matrix();
  out->_11 = x;
  out->_22 = y;
  out->_33 = z;
  return out;
}

t_matrix* matrix_rotation_x(t_matrix* out, float a) {
  float c = std::cos(a), s = std::sin(a);
  *out = t_matrix(1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1);
  return out;
}

t_matrix* matrix_rotation_y(t_matrix* out, float a) {
  float c = std::cos(a), s = std::sin(a);
  *out = t_matrix(c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1);
  return out;
}

t_matrix* matrix_rotation_z(t_matrix* out, float a) {
  float c = std::cos(a), s = std::sin(a);
  *out = t_matrix(c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
  return out;
}

t_matrix* matrix_rotation_yaw_pitch_roll(t_matrix* out, float yaw, float pitch, float roll) {
  t_matrix z, x, y;
  matrix_rotation_z(&z, roll);
  matrix_rotation_x(&x, pitch);
  matrix_rotation_y(&y, yaw);
  // With row vectors the leftmost factor acts first, so roll comes before pitch and yaw last;
  // another order gives another orientation.
  matrix_multiply(out, &z, &x);
  matrix_multiply(out, out, &y);
  return out;
}

t_matrix* matrix_rotation_axis(t_matrix* out, const t_vec3* axis, float angle) {
  // The formula below holds for a unit axis only, and normalized() leaves an axis of length 1e-7
  // or less as it is.
  t_vec3 a = axis->normalized();
  float c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
  *out = t_matrix(t * a.x * a.x + c, t * a.x * a.y + s * a.z, t * a.x * a.z - s * a.y, 0, t * a.x * a.y - s * a.z,
                  t * a.y * a.y + c, t * a.y * a.z + s * a.x, 0, t * a.x * a.z + s * a.y, t * a.y * a.z - s * a.x,
                  t * a.z * a.z + c, 0, 0, 0, 0, 1);
  return out;
}

// The left half of a starts as the source and the right half as the identity. Row steps that turn
// the left half into the identity turn the right half into the inverse.
t_matrix* matrix_inverse(t_matrix* out, float* det, const t_matrix* src) {
  // Gauss-Jordan elimination with partial pivoting, in double precision.
  double a[4][8];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      a[i][j] = src->m[i][j];
      a[i][j + 4] = (i == j) ? 1.0 : 0.0;
    }
  double d = 1.0;
  for (int col = 0; col < 4; ++col) {
    int pivot = col;
    // Taking the largest remaining element of the column as pivot keeps the divisions from
    // magnifying rounding errors.
    for (int r = col + 1; r < 4; ++r)
      if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
    // Only an exact zero counts as singular, so a nearly singular matrix still yields an inverse,
    // with very large elements. Nothing has been written to out yet.
    if (a[pivot][col] == 0.0) {
      if (det) *det = 0.0f;
      return nullptr;
    }
    if (pivot != col) {
      for (int j = 0; j < 8; ++j) std::swap(a[pivot][j], a[col][j]);
      // Each row swap flips the sign of the determinant, which is otherwise the product of the
      // pivots.
      d = -d;
    }
    double p = a[col][col];
    d *= p;
    for (int j = 0; j < 8; ++j) a[col][j] /= p;
    for (int r = 0; r < 4; ++r) {
      if (r == col) continue;
      double f = a[r][col];
      if (f == 0.0) continue;
      for (int j = 0; j < 8; ++j) a[r][j] -= f * a[col][j];
    }
  }
  if (det) *det = static_cast<float>(d);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) out->m[i][j] = static_cast<float>(a[i][j + 4]);
  return out;
}

// Depth zn maps to 0 and zf to 1. The sizes w and h must not be zero, and zn and zf must differ.
t_matrix* matrix_ortho_lh(t_matrix* out, float w, float h, float zn, float zf) {
  *out = t_matrix(2.0f / w, 0, 0, 0, 0, 2.0f / h, 0, 0, 0, 0, 1.0f / (zf - zn), 0, 0, 0, zn / (zn - zf), 1);
  return out;
}

// The 1 in the third row copies the view depth into w, so the later division by w shrinks distant
// points. With zn = 1 and zf = 101, depth 101 gives (101 * 1.01 - 1.01) / 101 = 1.
t_matrix* matrix_perspective_fov_lh(t_matrix* out, float fov_y, float aspect, float zn, float zf) {
  const float y_scale = 1.0f / std::tan(fov_y / 2.0f);
  const float x_scale = y_scale / aspect;
  *out = t_matrix(x_scale, 0, 0, 0, 0, y_scale, 0, 0, 0, 0, zf / (zf - zn), 1, 0, 0, -zn * zf / (zf - zn), 0);
  return out;
}

t_vec3 vec3_transform_coord(const t_vec3& v, const t_matrix& m) {
  float x = v.x * m._11 + v.y * m._21 + v.z * m._31 + m._41;
  float y = v.x * m._12 + v.y * m._22 + v.z * m._32 + m._42;
  float z = v.x * m._13 + v.y * m._23 + v.z * m._33 + m._43;
  float w = v.x * m._14 + v.y * m._24 + v.z * m._34 + m._44;
  // For matrices made of rotations, scales and translations w is 1 and the division changes
  // nothing; a projection needs it.
  return {x / w, y / w, z / w};
}

t_vec3 vec3_transform_normal(const t_vec3& v, const t_matrix& m) {
  return {v.x * m._11 + v.y * m._21 + v.z * m._31, v.x * m._12 + v.y * m._22 + v.z * m._32,
          v.x * m._13 + v.y * m._23 + v.z * m._33};
}
