// The chase camera of the player's tank: the snap, the 100 m clamp, the short way round, the
// placement's half turn and the ground under the eye.
#include <gtest/gtest.h>

#include <cmath>

#include "quiet_coldet.h"
#include "tracked_world.h"

namespace {

using tracked_test::t_tracked_world;

constexpr float CAMERA_DT = 0.025f;

// Segment traces meet a level ground at the given height; everything else answers nothing.
class t_ground_coldet final : public test_support::t_quiet_coldet {
 public:
  t_ground_coldet(i_objman* man, const std::string& name, float height)
      : t_quiet_coldet(man, "i_coldet:" + name), m_y(height) {}
  int32_t trace_segment(const t_segment* s, t_colhit* out, h_unit*, int32_t, int32_t) override {
    const float a = s->from.y - m_y, b = s->to.y - m_y;
    if (a * b > 0 || a == b) return 1;
    out->point = s->from + (s->to - s->from) * (a / (a - b));
    return 0;
  }

 private:
  float m_y;
};

// A tank at rest, level, heading +z, with the camera 10 behind and 10 above.
h_tracked* LevelTank(t_tracked_world& w, uint32_t view_kind = 0) {
  h_tracked* t = w.Ready();
  t->hull.rotation = t_matrix();
  t->hull.velocity = t_vec3(0, 0, 0);
  t->get_view_matrix(nullptr, view_kind, 0, -10.0f, 10.0f, 0.0f);
  return t;
}

t_matrix CameraView(h_tracked* t) {
  t_matrix m;
  t->get_view_matrix(&m, t->m_view_kind, t->m_chase, t->m_camera_ahead, t->m_camera_height, t->m_camera_yaw_offset);
  return m;
}

TEST(ChaseCameraTest, TheFirstStepSnapsBehindAndAbove) {
  t_tracked_world w;
  h_tracked* t = LevelTank(w);
  t->chase_camera_step(CAMERA_DT);
  const t_matrix m = CameraView(t);
  const t_vec3 p = t->hull.position;
  EXPECT_NEAR(m._41, p.x, 1e-4f);
  EXPECT_NEAR(m._42, p.y + 10.0f, 1e-4f);
  EXPECT_NEAR(m._43, p.z - 10.0f, 1e-4f);
  const float rows[3][3] = {{1, 0, 0}, {0, 0.8944272f, 0.4472136f}, {0, -0.4472136f, 0.8944272f}};
  const float got[3][3] = {{m._11, m._12, m._13}, {m._21, m._22, m._23}, {m._31, m._32, m._33}};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[r][c], rows[r][c], 1e-5f) << r << c;
  EXPECT_EQ(t->m_camera_valid, 1u);

  // Switched on at rest: the spring holds the place.
  t->get_view_matrix(nullptr, 0, 1, -10.0f, 10.0f, 0.0f);
  for (int i = 0; i < 40; ++i) t->chase_camera_step(CAMERA_DT);
  EXPECT_NEAR((t->m_camera_point - (p + t_vec3(0, 10, -10))).length(), 0.0f, 1e-3f);
}

TEST(ChaseCameraTest, AFarCameraIsPulledToAHundredMetres) {
  t_tracked_world w;
  h_tracked* t = LevelTank(w);
  t->chase_camera_step(CAMERA_DT);
  t->get_view_matrix(nullptr, 0, 1, -10.0f, 10.0f, 0.0f);
  t->hull.velocity = t_vec3(0, 0, 4);
  const t_vec3 wanted = t->hull.position + t_vec3(0, 10, -10);
  t->m_camera_point = wanted + t_vec3(500, 0, 0);
  t->chase_camera_step(CAMERA_DT);
  EXPECT_NEAR((t->m_camera_point - wanted).length(), 100.0f, 1e-3f);
  EXPECT_EQ(t->m_camera_velocity, t_vec3(0, 0, 4));
}

TEST(ChaseCameraTest, TheYawTurnsTheShortWayRound) {
  t_tracked_world w;
  h_tracked* t = LevelTank(w);
  t->chase_camera_step(CAMERA_DT);
  t->get_view_matrix(nullptr, 0, 1, -10.0f, 10.0f, 0.0f);
  const float wanted = t->m_camera_angles.y;
  const float degree = 3.1415927f / 180.0f;
  t->m_camera_angles.y = wanted - 350.0f * degree;  // 350 degrees to turn: -10 the short way
  t->chase_camera_step(CAMERA_DT);
  EXPECT_LT(t->m_camera_rates.y, 0.0f);
  EXPECT_GT(t->m_camera_rates.y, -std::sqrt(40 * 0.6f * 10 * degree));
}

TEST(ChaseCameraTest, AFlaggedPlacementTurnsTheCameraHalfATurn) {
  t_tracked_world w;
  h_tracked* t = LevelTank(w);
  t_body_placement body;
  ASSERT_EQ(t->get_placement(4, &body), 0);
  if (body.flag == 0) GTEST_SKIP() << "the tank has the node of view kind 4";
  t->get_view_matrix(nullptr, 4, 0, -10.0f, 10.0f, 0.0f);
  t->chase_camera_step(CAMERA_DT);
  const t_vec3 at(body.world._41, body.world._42, body.world._43);
  const t_vec3 f = vec3_transform_normal(t_vec3(0, 0, 1), body.world);
  // Behind the body turned half a turn: ahead of the body's own forward axis.
  const t_vec3 offset = t->m_camera_point - at;
  EXPECT_GT(offset.x * f.x + offset.z * f.z, 9.0f);
}

TEST(ChaseCameraTest, GroundUnderTheCameraLiftsTheEyeOnly) {
  t_tracked_world w;
  h_tracked* t = LevelTank(w);
  const t_vec3 p = t->hull.position;
  auto* ground = new t_ground_coldet(&w.man, "near", p.y + 9.5f);  // 0.5 below the camera point
  w.man.AddToGroup(ground, nullptr);
  t->m_coldet = ground;
  t->chase_camera_step(CAMERA_DT);
  const t_matrix m = CameraView(t);
  const t_vec3 up = t_vec3(0, 1, 0.1f) * (1.0f / t_vec3(0, 1, 0.1f).length());
  // The trace runs along U = (0, 1, 0.1): it meets the ground 0.05 behind the camera point.
  EXPECT_NEAR(m._42, p.y + 9.5f + 0.75f * up.y, 1e-4f);
  EXPECT_NEAR(m._43, p.z - 10.0f - 0.05f + 0.75f * up.z, 1e-4f);
  EXPECT_NEAR(t->m_camera_point.y, p.y + 10.0f, 1e-5f);
  // Ground more than 0.75 below leaves the eye at the camera point.
  t->m_coldet = new t_ground_coldet(&w.man, "far", p.y + 9.0f);
  w.man.AddToGroup(t->m_coldet, nullptr);
  t->chase_camera_step(CAMERA_DT);
  EXPECT_NEAR(CameraView(t)._42, p.y + 10.0f, 1e-4f);
}

}  // namespace
