// The wheeled hull on the fake grounds, with two and with four axles: placing and settling,
// driving, shifting and steering, the brakes, the stable pose and recovery, floating and
// swimming, and the number of terrain and material queries per step.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "chassis_rig.h"
#include "fake_landman.h"
#include "fake_matman.h"
#include "physic_test_util.h"
#include "wheeled_chassis.h"

using namespace physic_fakes;

namespace {

constexpr float DT = 0.025f;
constexpr float GRAVITY_ACCEL = 9.8f;

bool FiniteHull(const t_wheeled_chassis& c) {
  const h_wheeled_hull& h = c.hull;
  bool ok = Finite(h.position) && Finite(h.velocity) && Finite(h.angular_velocity) && Finite(h.up) &&
            Finite(h.forward) && std::isfinite(h.submerged);
  for (const h_axle& a : c.axles) ok = ok && std::isfinite(a.load) && std::isfinite(a.load_moment);
  for (const h_wheel& w : c.wheels) ok = ok && std::isfinite(w.travel) && std::isfinite(w.turn.x);
  return ok;
}

// A wheeled chassis on a fake ground, its queries counted per step.
struct Rig : physic_test::t_chassis_rig<t_wheeled_chassis> {
  explicit Rig(const t_wheeled_spec& spec, const t_ground& ground = t_ground::flat(), float x = 0, float z = 0,
               float heading = 0)
      : t_chassis_rig(ground, x, z, heading, spec) {}
  // Steps for the given time; every step is checked for NaNs and its query count.
  void run(float seconds, float recover_after = 5.0f, int32_t recover = 1) {
    run_checked(seconds, DT, recover_after, recover, [this](int i) {
      ASSERT_TRUE(FiniteHull(c)) << "step " << i;
      // One batch for the wheels, one pair for the hull's own points and at most one more for
      // the wheels that ran out of travel; the materials of the wheels in one batch.
      EXPECT_EQ(mat.calls.materials, 1);
      EXPECT_EQ(mat.calls.material_points, 2 * c.spec.axle_count);
      EXPECT_GE(land.calls.normals, 2);
      EXPECT_LE(land.calls.normals, 3);
      EXPECT_EQ(land.calls.heights, land.calls.normals);
      EXPECT_EQ(land.calls.stray + mat.calls.stray, 0);
      EXPECT_EQ(c.hull.wheel_contact_count, 0);
    });
  }
  float speed() const { return c.hull.velocity.length(); }
  float forward_speed() const { return vec3_dot(c.hull.velocity, c.hull.forward); }
  int wheels_down() const {
    int n = 0;
    for (const h_axle& a : c.axles) n += a.wheels_in_contact;
    return n;
  }
};

// The chassis the scenarios run on.
struct Spec {
  const char* name;
  t_wheeled_spec spec;
};
const Spec SPECS[] = {{"four axles", t_wheeled_spec{}}, {"two axles", t_wheeled_spec::truck()}};

void PrintTo(const Spec& s, std::ostream* os) { *os << s.name; }

class WheeledHullTest : public testing::TestWithParam<Spec> {
 protected:
  const t_wheeled_spec& spec() const { return GetParam().spec; }
  // A chassis settled on flat ground at the given height.
  std::unique_ptr<Rig> settled(float base = 0) {
    auto r = std::make_unique<Rig>(spec(), t_ground::flat(base));
    r->run(3.0f);
    return r;
  }
};

}  // namespace

TEST_P(WheeledHullTest, PlaceOnGroundLiftsAndKeepsTheHeading) {
  Rig r(spec(), t_ground::flat(7.5f), 3, -4, 0.7f);
  const h_wheeled_hull& h = r.c.hull;
  EXPECT_TRUE(VecNear(h.position, {3, 9.0f, -4}));
  EXPECT_TRUE(VecNear(h.saved_position, {3, 9.5f, -4}));
  t_matrix expected;
  matrix_rotation_yaw_pitch_roll(&expected, 0.7f, 0, 0);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      EXPECT_NEAR(h.rotation.m[i][j], expected.m[i][j], 1e-6f);
      EXPECT_EQ(h.saved_rotation.m[i][j], h.rotation.m[i][j]);
    }
  EXPECT_EQ(h.stable_time, 0);
  EXPECT_EQ(r.land.calls.height_map, 1);
  EXPECT_EQ(r.land.calls.heights, 1);
}

TEST_P(WheeledHullTest, SettlesOnItsWheels) {
  auto r = settled(2.0f);
  const h_wheeled_hull& h = r->c.hull;
  EXPECT_LT(r->speed(), 0.05f);
  EXPECT_GT(h.up.y, 0.999f);
  EXPECT_EQ(r->wheels_down(), 2 * spec().axle_count);
  // The axles carry the weight within 3 %.
  EXPECT_NEAR(r->c.load(), h.mass * GRAVITY_ACCEL, 0.03f * h.mass * GRAVITY_ACCEL);
  // On its wheels, not on its box.
  EXPECT_GT(h.position.y + h.float_box_low.y, 2.0f);
  EXPECT_EQ(h.unloaded_time, 0);
}

TEST_P(WheeledHullTest, DrivesForwardAndShiftsUp) {
  auto r = settled();
  h_wheeled_hull& h = r->c.hull;
  t_engine& e = r->c.engine;
  const t_vec3 start = h.position;
  const float spin0 = r->c.wheels[0].turn.x;
  r->c.start_driving();
  uint32_t highest = 0;
  float fastest = 0;
  for (int i = 0; i < 800; ++i) {  // 20 s
    r->run(DT);
    if (testing::Test::HasFailure()) return;
    fastest = std::max(fastest, r->forward_speed());
    highest = std::max(highest, e.gear);
  }
  EXPECT_GT(h.position.z - start.z, 50.0f);
  EXPECT_LT(std::fabs(h.position.x - start.x), 1.0f);  // straight on
  EXPECT_GT(highest, 3u);
  EXPECT_GT(fastest, 5.0f);
  EXPECT_GT(r->c.wheels[0].turn.x - spin0, (h.position.z - start.z) / spec().radius * 0.5f);
  EXPECT_LT(r->c.wheels[0].dust_distance, -50.0f);
  for (const t_axle_entry& x : h.axles) EXPECT_GT(x.grip, 0);
}

TEST_P(WheeledHullTest, SteeredAxlesTurnTheHullTowardsTheSteer) {
  for (float steer : {0.3f, -0.3f}) {
    SCOPED_TRACE(steer);
    auto r = settled();
    h_wheeled_hull& h = r->c.hull;
    r->c.start_driving();
    r->run(4.0f);
    const float x0 = h.position.x;
    h.steer = steer;
    r->run(4.0f);
    // Turned towards +x for a positive steer, and moved that way.
    EXPECT_GT(h.forward.x * steer, 0.1f * std::fabs(steer));
    EXPECT_GT((h.position.x - x0) * steer, 0);
    for (size_t i = 0; i < h.axles.size(); ++i) EXPECT_EQ(r->c.axles[i].steer, h.axles[i].steered ? steer : 0.0f) << i;
  }
}

TEST_P(WheeledHullTest, NewSteerActsFromTheNextStep) {
  // Two hulls rolling alike; one is given a steer. The step that takes it moves both alike.
  auto a = settled(), b = settled();
  for (Rig* r : {a.get(), b.get()}) {
    r->c.start_driving();
    r->run(2.0f);
  }
  b->c.hull.steer = 0.4f;
  a->run(DT);
  b->run(DT);
  EXPECT_TRUE(VecNear(a->c.hull.position, b->c.hull.position, 0));
  EXPECT_TRUE(VecNear(a->c.hull.angular_velocity, b->c.hull.angular_velocity, 0));
  EXPECT_EQ(b->c.axles[0].steer, 0.4f);
  a->run(DT);
  b->run(DT);
  EXPECT_NE(a->c.hull.angular_velocity.y, b->c.hull.angular_velocity.y);
}

TEST_P(WheeledHullTest, BrakeAboveHalfDisengagesTheDrive) {
  struct Case {
    float brake;
    float engagement;
  } cases[] = {{0.5f, 1}, {0.51f, 0}, {1, 0}, {0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.brake);
    auto r = settled();
    r->c.hull.brake = c.brake;
    r->c.hull.drive_engagement = 1;  // the owner's separate control
    r->run(DT);
    EXPECT_EQ(r->c.hull.drive_engagement, c.engagement);
  }
}

TEST_P(WheeledHullTest, BrakeAboveFourFifthsStopsTheDrivenWheels) {
  struct Case {
    float brake;
    bool spinning;
  } cases[] = {{0.8f, true}, {0.81f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.brake);
    auto r = settled();
    r->c.start_driving();
    r->run(5.0f);
    ASSERT_GT(r->forward_speed(), 2.0f);
    r->c.hull.brake = c.brake;
    const float before = r->c.wheels[0].turn.x;
    r->run(DT);
    EXPECT_EQ(r->c.wheels[0].turn.x != before, c.spinning);
  }
}

TEST_P(WheeledHullTest, FullBrakeBringsTheHullToRest) {
  auto r = settled();
  r->c.start_driving();
  r->run(6.0f);
  ASSERT_GT(r->forward_speed(), 3.0f);
  r->c.set_brake(1);
  r->run(6.0f);
  EXPECT_LT(r->speed(), 0.05f);
  EXPECT_LT(r->c.hull.angular_velocity.length(), 0.05f);
}

TEST_P(WheeledHullTest, GripHandedToTheEngineWithoutDriveIsOne) {
  for (float drive : {0.0f, 0.00001f, -50.0f}) {
    SCOPED_TRACE(drive);
    auto r = settled();
    float g = -1;
    r->c.hull.distribute_drive(DT, drive, 0.25f, &g);
    EXPECT_EQ(g, 1.0f);
  }
  // A drive the ground takes whole: the ratio of drive granted to drive asked, per axle too.
  auto r = settled();
  h_wheeled_hull& h = r->c.hull;
  h.brake = 0;
  float g = -1;
  const float share = 1.0f / static_cast<float>(h.driven_axle_count);
  h.distribute_drive(DT, 10, share, &g);
  EXPECT_NEAR(g, share * 1.0f, 1e-4f);  // each driven axle took its share of the loads' part
  for (const t_axle_entry& x : h.axles) EXPECT_NEAR(x.grip, 1.0f, 1e-4f);
}

TEST_P(WheeledHullTest, NoDrivenAxleCountedDrivesNothing) {
  auto r = settled();
  h_wheeled_hull& h = r->c.hull;
  h.driven_axle_count = 0;
  r->c.start_driving();
  const t_vec3 start = h.position;
  r->run(4.0f);
  EXPECT_LT((h.position - start).length(), 0.05f);
}

TEST_P(WheeledHullTest, StablePoseIsSavedOnlyWhenSteadyForMoreThanTwoSeconds) {
  const float just_two = 2.0f - DT;
  ASSERT_EQ(just_two + DT, 2.0f);  // the step lands exactly on 2.0
  struct Case {
    const char* name;
    float stable_time;
    t_vec3 angular_velocity, velocity;
    float up_y;
    bool saved;
  } cases[] = {
      {"steady past 2.0 s", 2.0f, {0, 0, 0}, {0, 0, 0}, 1, true},
      {"exactly 2.0 s", just_two, {0, 0, 0}, {0, 0, 0}, 1, false},
      {"turning at 0.29", 2.0f, {0, 0.29f, 0}, {0, 0, 0}, 1, true},
      {"turning at 0.3", 2.0f, {0.3f, 0, 0}, {0, 0, 0}, 1, false},
      {"up.y at 0.71", 2.0f, {0, 0, 0}, {0, 0, 0}, 0.71f, true},
      {"up.y at 0.7", 2.0f, {0, 0, 0}, {0, 0, 0}, 0.7f, false},
      {"driving fast", 2.0f, {0, 0, 0}, {0, 0, 20}, 1, true},
      {"falling at 0.3", 2.0f, {0, 0, 0}, {0, -0.3f, 0}, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = settled();
    h_wheeled_hull& h = r->c.hull;
    h.saved_position = {0, -100, 0};
    h.stable_time = c.stable_time;
    h.angular_velocity = c.angular_velocity;
    h.velocity = c.velocity;
    h.up.y = c.up_y;
    const t_vec3 before = h.position;
    r->c.step();
    if (c.saved) {
      EXPECT_TRUE(VecNear(h.saved_position, before + t_vec3(0, 0.5f, 0)));
      EXPECT_EQ(h.stable_time, 0);
    } else {
      EXPECT_EQ(h.saved_position.y, -100);
      EXPECT_GT(h.stable_time, 2.0f - 1e-6f);
    }
  }
  // Resting long enough saves the pose by itself.
  Rig r(spec());
  r.c.hull.saved_position = {0, -100, 0};
  r.run(3.0f);
  EXPECT_NEAR(r.c.hull.saved_position.y, r.c.hull.position.y + 0.5f, 0.01f);
}

TEST_P(WheeledHullTest, RecoversAnOverturnedHull) {
  for (int32_t recover : {1, 0}) {
    SCOPED_TRACE(recover);
    Rig r(spec());
    h_wheeled_hull& h = r.c.hull;
    const t_vec3 saved = h.saved_position;
    // On its roof on the ground, its wheels in the air.
    matrix_rotation_yaw_pitch_roll(&h.rotation, 0, 0, 3.1415927f);
    h.position.y = 1.1f;
    h.up = vec3_transform_coord(t_vec3(0, 1, 0), h.rotation);
    h.prepare_contact_points();
    bool recovered = false;
    for (int i = 0; i < 160 && !recovered; ++i) {
      const float unloaded = h.unloaded_time;
      r.run(DT, 1.0f, recover);
      if (testing::Test::HasFailure()) return;
      if (h.up.y > 0.99f) {
        recovered = true;
        EXPECT_GT(unloaded, 1.0f);
        // Back at the saved pose, stopped; what moves it again is this step's own forces.
        EXPECT_TRUE(VecNear(h.position, saved, 1e-4f));
        EXPECT_LE(h.velocity.length(), GRAVITY_ACCEL * DT * 1.01f);
        EXPECT_LT(h.angular_velocity.length(), 0.05f);
      }
    }
    EXPECT_EQ(recovered, recover != 0);
    if (!recover) {
      EXPECT_LT(h.up.y, 0.5f);
      EXPECT_GT(h.unloaded_time, 3.0f);
    }
  }
}

// Lying on its side, the wheels of the lower side touch the ground edgeways: the hull is put
// back all the same, as on its roof.
TEST_P(WheeledHullTest, RecoversAHullLyingOnItsSide) {
  for (const float roll : {1.5707964f, -1.5707964f}) {
    SCOPED_TRACE(roll);
    Rig r(spec());
    h_wheeled_hull& h = r.c.hull;
    const t_vec3 saved = h.saved_position;
    matrix_rotation_yaw_pitch_roll(&h.rotation, 0, 0, roll);
    h.position.y = 1.6f;
    h.up = vec3_transform_coord(t_vec3(0, 1, 0), h.rotation);
    h.prepare_contact_points();
    bool recovered = false;
    for (int i = 0; i < 400 && !recovered; ++i) {
      r.run(DT, 1.0f, 1);
      if (testing::Test::HasFailure()) return;
      recovered = h.up.y > 0.99f && VecNear(h.position, saved, 1e-4f);
    }
    EXPECT_TRUE(recovered) << "up.y " << h.up.y << ", unloaded " << h.unloaded_time;
  }
}

TEST_P(WheeledHullTest, WaterAboveAndBelow) {
  // Higher above the water than the box reaches: no buoyancy.
  {
    auto r = settled();
    h_wheeled_hull& h = r->c.hull;
    const float reach = std::max(h.float_box_low.length(), h.float_box_high.length());
    h.water_level = h.position.y - reach - 0.01f;
    r->run(DT);
    EXPECT_EQ(h.submerged, 0);
    for (const t_force& f : h.forces) EXPECT_NE(f.tag, 0);  // gravity, springs and rolling only
  }
  // Entirely under: every edge fully submerged, and the full water drag.
  {
    auto r = settled();
    h_wheeled_hull& h = r->c.hull;
    h.water_level = 50;
    h.forces.clear();
    EXPECT_EQ(h.water_forces(), 1.0f);
    const t_vec3 lo = spec().box_low, hi = spec().box_high;
    EXPECT_FLOAT_EQ(h.edge_volume, (lo.x * lo.z + hi.x * hi.z) * (hi.y - lo.y) * 0.125f);
    ASSERT_EQ(h.forces.size(), 4u);
    for (const t_force& f : h.forces) EXPECT_TRUE(VecNear(f.force, {0, 10000.0f * h.edge_volume, 0}, 1e-2f));
    r->run(DT);
    EXPECT_EQ(h.submerged, 1.0f);
  }
  {
    // Far from the ground and deep under: the drag at full strength scales what the forces of
    // the step left, the turn by 1 - dt and the speed by 1 - 0.1 |v| dt.
    Rig r(spec());
    h_wheeled_hull& h = r.c.hull;
    h.position.y = 50;
    h.water_level = 100;
    h.angular_velocity = {0.1f, 0.4f, -0.2f};
    h.velocity = {1, -2, 3};
    const t_vec3 w0 = h.angular_velocity, v0 = h.velocity;
    r.run(DT);
    ASSERT_EQ(h.submerged, 1.0f);
    ASSERT_EQ(r.wheels_down(), 0);
    const t_vec3 w1 = w0 + h.angular_acceleration * DT, v1 = v0 + h.acceleration * DT;
    EXPECT_TRUE(VecNear(h.angular_velocity, w1 * (1 - DT), 1e-6f));
    EXPECT_TRUE(VecNear(h.velocity, v1 - v1 * (0.1f * v1.length() * DT), 1e-5f));
  }
  // Half way up the box: half of each edge.
  {
    Rig r(spec());
    h_wheeled_hull& h = r.c.hull;
    h.water_level = h.position.y + 0.5f * (spec().box_low.y + spec().box_high.y);
    EXPECT_FLOAT_EQ(h.water_forces(), 0.5f);
  }
}

TEST_P(WheeledHullTest, WaterThrustFollowsTheSteer) {
  struct Case {
    float steer;
    float left, right;  // rear left and rear right thrust, as a share of the most
  } cases[] = {
      {0, 0.9f, 0.9f}, {0.3f, 1, 0}, {-0.3f, 0, 1}, {0.1f, 1, 0.6f}, {-1, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.steer);
    Rig r(spec());
    h_wheeled_hull& h = r.c.hull;
    r.c.start_driving();
    r.c.engine.gear = 2;
    r.c.engine.omega = r.c.engine.min_rotation + 1;
    h.water_level = 50;
    h.steer = c.steer;
    h.forces.clear();
    h.water_forces();
    const float most = 0.1f * 10000.0f * h.edge_volume;
    float left = 0, right = 0;
    for (const t_force& f : h.forces) {
      if (f.force.y != 0) continue;  // buoyancy
      if (f.point.x < 0)
        left += f.force.z;
      else
        right += f.force.z;
    }
    EXPECT_NEAR(left, c.left * most, 1e-3f * most);
    EXPECT_NEAR(right, c.right * most, 1e-3f * most);
  }
  // In neutral nothing pushes.
  Rig r(spec());
  r.c.hull.water_level = 50;
  r.c.engine.gear = 1;
  r.c.engine.omega = 2000;
  r.c.hull.forces.clear();
  r.c.hull.water_forces();
  EXPECT_EQ(r.c.hull.forces.size(), 4u);
}

namespace {

// An amphibious hull in a wide pool 10 m deep whose surface is 1 m under the bank, on a float
// box that carries it with a third of its height under water.
struct Pool : Rig {
  explicit Pool(const t_wheeled_spec& s) : Rig(s, t_ground::basin(400, 10)) {
    h_wheeled_hull& h = c.hull;
    h.water_level = -1;
    // Fully under, the four edges carry 10000 x half width x half length x height newtons.
    const float half_area = h.mass * GRAVITY_ACCEL / (10000.0f * 3.0f / 3.0f);
    const float half_width = std::sqrt(half_area / 2);
    h.float_box_low = {half_width, -1, 2 * half_width};
    h.float_box_high = {half_width, 2, 2 * half_width};
    h.amphibious = 1;
  }
};

}  // namespace

TEST_P(WheeledHullTest, FloatsSwimsAndSteersInWater) {
  Pool p(spec());
  h_wheeled_hull& h = p.c.hull;
  for (int i = 0; i < 480; ++i) {
    p.run(DT);
    if (testing::Test::HasFailure()) return;
    EXPECT_EQ(p.wheels_down(), 0) << i;  // never on the floor
  }
  EXPECT_GT(h.position.y, -4.0f);
  EXPECT_GT(h.submerged, 0.1f);
  EXPECT_LT(h.submerged, 0.9f);
  EXPECT_GT(h.up.y, 0.99f);

  p.c.start_driving();
  const t_vec3 start = h.position;
  p.run(10.0f);
  EXPECT_GT(p.c.engine.gear, 1u);
  EXPECT_GT(h.position.z - start.z, 5.0f);
  EXPECT_LT(std::fabs(h.forward.x), 0.01f);
  // Steering to +x pushes with the left rear edge alone.
  h.steer = 0.3f;
  p.run(6.0f);
  EXPECT_GT(h.forward.x, 0.05f);
}

TEST_P(WheeledHullTest, SettlesOnASlope) {
  Rig r(spec(), t_ground::sloped(0.1f));
  r.run(4.0f);
  const h_wheeled_hull& h = r.c.hull;
  EXPECT_EQ(r.wheels_down(), 2 * spec().axle_count);
  EXPECT_LT(r.speed(), 0.1f);  // the brake holds it
  EXPECT_NEAR(h.up.x, -0.1f / std::sqrt(1.01f), 0.02f);
}

TEST_P(WheeledHullTest, ClimbsAStep) {
  Rig r(spec(), t_ground::stepped(6.0f, 0.2f), 0, 0, 1.5707964f);  // facing +x, the step ahead
  r.run(2.0f);
  r.c.start_driving();
  r.run(15.0f);
  EXPECT_GT(r.c.hull.position.x, 10.0f);
  EXPECT_GT(r.c.hull.up.y, 0.95f);
}

INSTANTIATE_TEST_SUITE_P(Chassis, WheeledHullTest, testing::ValuesIn(SPECS),
                         [](const testing::TestParamInfo<Spec>& info) {
                           return std::string(info.param.name[0] == 'f' ? "FourAxles" : "TwoAxles");
                         });
