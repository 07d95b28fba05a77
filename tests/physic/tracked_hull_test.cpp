// The tracked hull on the fake grounds: settling on its suspension, driving and shifting,
// pivoting by the levers, floating and swimming, recovery of an overturned hull, the engine's
// sub-steps and the number of terrain and material queries per step.
#include <gtest/gtest.h>

#include <cmath>

#include "chassis.h"
#include "fake_landman.h"
#include "fake_matman.h"
#include "physic_test_util.h"

using namespace physic_fakes;

namespace {

constexpr float kDt = 0.025f;
constexpr float kG = 9.8f;

bool FiniteHull(const h_tracked_hull& h) {
  return Finite(h.position) && Finite(h.velocity) && Finite(h.angular_velocity) && Finite(h.up) &&
         Finite(h.forward) && std::isfinite(h.left_track->load) && std::isfinite(h.right_track->load);
}

// A chassis on a fake ground, its queries counted per step.
struct Rig {
  t_fake_landman land;
  t_fake_matman mat;
  t_chassis c{&land, &mat};

  explicit Rig(const t_ground& ground = t_ground::flat(), float x = 0, float z = 0, float heading = 0) : land(ground) {
    c.place(x, z, heading);
  }
  // Steps for the given time; every step is checked for NaNs and its query count.
  void run(float seconds, float recover_after = 5.0f, int32_t recover = 1) {
    const int n = static_cast<int>(std::lround(seconds / kDt));
    for (int i = 0; i < n; ++i) {
      land.calls.clear();
      mat.calls.clear();
      const size_t gear_set = c.hull.wheel_ground_points.size();
      EXPECT_EQ(gear_set, 0u);
      c.step(kDt, recover_after, recover);
      ASSERT_TRUE(FiniteHull(c.hull)) << "step " << i;
      // One batch for the wheels; at most one pair for the wheels that bottomed out and one for
      // the hull's own points.
      EXPECT_EQ(mat.calls.materials, 1);
      EXPECT_LE(land.calls.normals, 3);
      EXPECT_GE(land.calls.normals, 2);
      EXPECT_EQ(land.calls.heights, land.calls.normals);
      EXPECT_EQ(land.calls.stray + mat.calls.stray, 0);
      if (testing::Test::HasFailure()) return;
    }
  }
  float speed() const { return c.hull.velocity.length(); }
  int contacts(int side) { return c.track(side).wheels_in_contact; }
  float load() const { return c.left.load + c.right.load; }
};

}  // namespace

TEST(TrackedHullTest, PlaceOnGround) {
  Rig r(t_ground::flat(7.5f), 3, -4, 0.7f);
  const h_tracked_hull& h = r.c.hull;
  EXPECT_TRUE(VecNear(h.position, {3, 9.5f, -4}));
  EXPECT_TRUE(VecNear(h.saved_position, {3, 10.0f, -4}));
  // Level, heading kept.
  EXPECT_NEAR(h.rotation.m[1][1], 1.0f, 1e-6f);
  t_matrix expected;
  matrix_rotation_yaw_pitch_roll(&expected, 0.7f, 0, 0);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(h.rotation.m[i][j], expected.m[i][j], 1e-6f);
  EXPECT_EQ(r.land.calls.height_map, 1);
  EXPECT_EQ(r.land.calls.heights, 1);
}

TEST(TrackedHullTest, SettlesOnFlatGround) {
  Rig r(t_ground::flat(2.0f));
  r.run(3.0f);
  const h_tracked_hull& h = r.c.hull;
  EXPECT_LT(r.speed(), 0.05f);
  EXPECT_GT(h.up.y, 0.999f);
  // The two tracks carry the weight within 3 %.
  EXPECT_NEAR(r.load(), h.mass * kG, 0.03f * h.mass * kG);
  EXPECT_EQ(r.contacts(0), 6);
  EXPECT_EQ(r.contacts(1), 6);
  // Resting on its wheels, not on its box.
  EXPECT_GT(h.position.y + h.float_box_low.y, 2.0f);
}
