// The math header's conventions: row vectors, translation in the fourth row, products
// composed left to right, roll-pitch-yaw order and the shortest angle difference.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "t_math.h"

namespace {

void ExpectNear(const t_matrix& a, const t_matrix& b, float eps = 1e-5f) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(a.m[i][j], b.m[i][j], eps) << i << "," << j;
}

void ExpectNear(const t_vec3& a, const t_vec3& b, float eps = 1e-5f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

TEST(MathTest, LayoutIsTheDeviceMatrix) {
  t_matrix m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
  const float* f = &m._11;
  for (int i = 0; i < 16; ++i) EXPECT_EQ(f[i], float(i + 1));
  EXPECT_EQ(m._23, 7.0f);
  EXPECT_EQ(m.m[3][0], 13.0f);
  EXPECT_EQ(offsetof(t_box, half_extents), 12u);
  EXPECT_EQ(offsetof(t_box, orientation), 24u);
}

TEST(MathTest, NormalizeThreshold) {
  t_vec3 v(3, 0, 4);
  v.normalize();
  ExpectNear(v, {0.6f, 0, 0.8f}, 1e-7f);
  t_vec3 zero;
  zero.normalize();
  EXPECT_EQ(zero, t_vec3(0, 0, 0));
  // The threshold is the single-precision 1e-7; a vector of exactly that length is kept.
  float limit = std::bit_cast<float>(0x33D6BF95u);
  EXPECT_EQ(limit, 1e-7f);
  t_vec3 tiny(limit, 0, 0);
  tiny.normalize();
  EXPECT_EQ(tiny.x, limit);
  t_vec3 above(std::nextafter(limit, 1.0f), 0, 0);
  above.normalize();
  EXPECT_FLOAT_EQ(above.x, 1.0f);
  EXPECT_FLOAT_EQ(t_vec3(2, 3, 6).length(), 7.0f);
}

TEST(MathTest, TranslateAfterScale) {
  t_matrix m;
  m.identity();
  m.translate(1, 2, 3);
  EXPECT_EQ(m.row(3), t_vec3(1, 2, 3));
  EXPECT_EQ(m._44, 1.0f);
  m.translate(1, 0, 0);
  EXPECT_EQ(m.row(3), t_vec3(2, 2, 3));

  // identity, scale, translate: a point is scaled and then moved.
  t_matrix s;
  s.identity();
  s.scale(2, 3, 4);
  s.translate(10, 20, 30);
  EXPECT_EQ(vec3_transform_coord({1, 1, 1}, s), t_vec3(12, 23, 34));
  // translate, then scale: the translation is scaled too.
  t_matrix t;
  t.identity();
  t.translate(10, 20, 30);
  t.scale(2, 3, 4);
  EXPECT_EQ(vec3_transform_coord({1, 1, 1}, t), t_vec3(22, 63, 124));
  // A direction ignores the translation.
  EXPECT_EQ(vec3_transform_normal({1, 1, 1}, s), t_vec3(2, 3, 4));
}

TEST(MathTest, YawPitchRollIsRollThenPitchThenYaw) {
  const float yaw = 0.7f, pitch = -0.4f, roll = 1.1f;
  t_matrix r, x, y, z, expect;
  matrix_rotation_yaw_pitch_roll(&r, yaw, pitch, roll);
  matrix_rotation_z(&z, roll);
  matrix_rotation_x(&x, pitch);
  matrix_rotation_y(&y, yaw);
  expect = z * x * y;
  ExpectNear(r, expect);

  // Yaw turns forward (z) toward right (x); pitch turns forward down; roll turns right up.
  t_matrix m;
  matrix_rotation_yaw_pitch_roll(&m, MATH_HALF_PI, 0, 0);
  ExpectNear(vec3_transform_normal({0, 0, 1}, m), {1, 0, 0});
  matrix_rotation_yaw_pitch_roll(&m, 0, MATH_HALF_PI, 0);
  ExpectNear(vec3_transform_normal({0, 0, 1}, m), {0, -1, 0});
  matrix_rotation_yaw_pitch_roll(&m, 0, 0, MATH_HALF_PI);
  ExpectNear(vec3_transform_normal({1, 0, 0}, m), {0, 1, 0});
  // The rows are the body axes: right, up, forward.
  matrix_rotation_yaw_pitch_roll(&m, MATH_HALF_PI, 0, 0);
  ExpectNear(m.row(2), {1, 0, 0});
  ExpectNear(m.row(0), {0, 0, -1});

  // rotate post-multiplies.
  t_matrix a;
  a.identity();
  a.translate(5, 0, 0);
  a.rotate(MATH_HALF_PI, 0, 0);
  ExpectNear(vec3_transform_coord({0, 0, 0}, a), {0, 0, -5});
}

TEST(MathTest, RotationAxisFormula) {
  t_vec3 axis(1, 2, 2);  // normalised first: (1/3, 2/3, 2/3)
  const float angle = 0.9f;
  t_matrix m;
  matrix_rotation_axis(&m, &axis, angle);
  const double ax = 1.0 / 3, ay = 2.0 / 3, az = 2.0 / 3, c = std::cos(angle), s = std::sin(angle), t = 1 - c;
  t_matrix expect(float(t * ax * ax + c), float(t * ax * ay + s * az), float(t * ax * az - s * ay), 0,
                  float(t * ax * ay - s * az), float(t * ay * ay + c), float(t * ay * az + s * ax), 0,
                  float(t * ax * az + s * ay), float(t * ay * az - s * ax), float(t * az * az + c), 0, 0, 0, 0, 1);
  ExpectNear(m, expect);
  // About y it is the yaw rotation; the axis itself is kept.
  t_vec3 up(0, 5, 0);
  t_matrix ry, yaw;
  matrix_rotation_axis(&ry, &up, angle);
  matrix_rotation_y(&yaw, angle);
  ExpectNear(ry, yaw);
  ExpectNear(vec3_transform_normal({1, 2, 2}, m), {1, 2, 2});
}

TEST(MathTest, InverseTimesMatrixIsIdentity) {
  t_matrix m;
  matrix_rotation_yaw_pitch_roll(&m, 0.3f, 1.2f, -0.5f);
  m.scale(2, 0.5f, 3);
  m.translate(7, -4, 12);
  t_matrix inv, prod, id;
  float det = 0;
  ASSERT_NE(matrix_inverse(&inv, &det, &m), nullptr);
  EXPECT_NEAR(det, 3.0f, 1e-4f);
  prod = inv * m;
  ExpectNear(prod, id);
  prod = m * inv;
  ExpectNear(prod, id);

  t_matrix singular;
  matrix_scaling(&singular, 1, 0, 1);
  t_matrix out(2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2), before = out;
  EXPECT_EQ(matrix_inverse(&out, &det, &singular), nullptr);
  EXPECT_EQ(det, 0.0f);
  ExpectNear(out, before, 0);
}

TEST(MathTest, TransformCoordDividesByW) {
  t_matrix p;
  matrix_ortho_lh(&p, 200, 100, 1, 101);
  ExpectNear(vec3_transform_coord({100, -50, 101}, p), {1, -1, 1});
  ExpectNear(vec3_transform_coord({0, 0, 1}, p), {0, 0, 0});
  t_matrix w;
  w._44 = 2;
  ExpectNear(vec3_transform_coord({2, 4, 6}, w), {1, 2, 3});
}

TEST(MathTest, ProjectRejectAndAngles) {
  t_vec3 v(3, 4, 5), d(0, 2, 0);
  EXPECT_EQ(vec3_project(v, d), t_vec3(0, 4, 0));
  EXPECT_EQ(vec3_reject(v, d), t_vec3(3, 0, 5));
  EXPECT_EQ(vec3_cross(t_vec3(1, 0, 0), t_vec3(0, 1, 0)), t_vec3(0, 0, 1));
  EXPECT_EQ(vec3_dot(v, v), 50.0f);

  EXPECT_NEAR(angle_diff(0.1f, 6.2f), 0.1f - 6.2f + 2 * MATH_PI, 1e-5f);
  EXPECT_NEAR(angle_diff(6.2f, 0.1f), 6.2f - 0.1f - 2 * MATH_PI, 1e-5f);
  EXPECT_FLOAT_EQ(angle_diff(1.0f, 0.5f), 0.5f);
  EXPECT_FLOAT_EQ(angle_diff(MATH_PI, 0), MATH_PI);  // a tie keeps d

  t_box b;
  b.orientation._11 = 5;
  b.set_corners({-1, 0, -2}, {3, 4, 2});
  EXPECT_EQ(b.centre, t_vec3(1, 2, 0));
  EXPECT_EQ(b.half_extents, t_vec3(2, 2, 2));
  EXPECT_EQ(b.orientation._11, 5.0f);
}

TEST(MathTest, PerspectiveMapsNearToZeroAndFarToOne) {
  t_matrix p;
  matrix_perspective_fov_lh(&p, 1.0471976f, 1.3333334f, 1.0f, 10000.0f);
  EXPECT_NEAR(p._11, 1.2990381f, 1e-5f);
  EXPECT_NEAR(p._22, 1.7320508f, 1e-5f);
  EXPECT_EQ(p._34, 1.0f);
  EXPECT_EQ(p._44, 0.0f);
  EXPECT_NEAR(vec3_transform_coord({0, 0, 1}, p).z, 0.0f, 1e-6f);
  EXPECT_NEAR(vec3_transform_coord({0, 0, 10000}, p).z, 1.0f, 1e-6f);
  // A point on the upper edge of the view at depth 250 lands on y = 1.
  EXPECT_NEAR(vec3_transform_coord({0, 250 / 1.7320508f, 250}, p).y, 1.0f, 1e-5f);
}

}  // namespace
