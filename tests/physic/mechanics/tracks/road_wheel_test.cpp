// Road wheels: the spring-damper force, sub-stepped suspension, ground contact along the
// suspension axis, the spin angle and the display matrices.
#include <gtest/gtest.h>

#include <cmath>

#include "mechanics/tracks/h_road_wheel.h"
#include "mechanics/tracks/h_track.h"
#include "mechanics/tracks/h_tracked_hull.h"
#include "physic_test_util.h"

namespace {

// A level hull at the origin, a track and one wheel hanging from the hull's origin.
struct WheelRig {
  h_tracked_hull hull;
  h_track track;
  h_road_wheel wheel;

  explicit WheelRig(const t_vec3& axis = {0, -1, 0}) {
    track.hull = &hull;
    track.susp_axis = axis;
    wheel.hull = &hull;
    wheel.track = &track;
    wheel.mass = 50;
    wheel.radius = 0.3f;
    wheel.spring = 100000;
    wheel.damping_compression = 2000;
    wheel.damping_extension = 2000;
    wheel.damping_linear = 1;
    wheel.max_damper_force = 5000;
    wheel.min_travel = -0.2f;
    wheel.max_travel = 0.2f;
    wheel.rate = 0;
  }
};

TEST(RoadWheelTest, ConstructionDefaults) {
  h_road_wheel w;
  EXPECT_EQ(w.grip_scale, 1.0f);
  EXPECT_EQ(w.damping_linear, 1.0f);
  EXPECT_EQ(w.rate, 1.0f);
  EXPECT_EQ(w.prev_dt, 1.0f);
  EXPECT_EQ(w.at_limit, 0);
  EXPECT_EQ(w.mass, 1.0f);  // the body's
  h_track t;
  EXPECT_TRUE(VecNear(t.susp_axis, t_vec3(0, -1, 0.3f) * (1.0f / std::sqrt(1.09f))));
  EXPECT_EQ(t.sprocket_index, -1);
}

TEST(RoadWheelTest, SuspensionForce) {
  struct Case {
    const char* name;
    float travel, rate, grip, force;
  } cases[] = {
      {"compressed at rest", -0.1f, 0, 1, -10000},
      {"half grip", -0.1f, 0, 0.5f, -5000},
      {"extended", 0.05f, 0, 1, 5000},
      // 2000 * (-2 - 4) = -12000, limited to -5000.
      {"fast compression limited", 0, -2, 1, -5000},
      // 2000 * (0.5 + 0.25) = 1500 plus the spring.
      {"extending", 0.01f, 0.5f, 1, 2500},
      {"fast extension limited", 0, 10, 1, 5000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WheelRig r;
    r.wheel.travel = c.travel;
    r.wheel.rate = c.rate;
    r.wheel.grip_scale = c.grip;
    t_vec3 f = r.wheel.suspension_force();
    EXPECT_NEAR(r.wheel.suspension_scalar, c.force, 1e-2f);
    // Along the hull's down axis: a compressed spring pushes the hull up.
    EXPECT_TRUE(VecNear(f, {0, -c.force, 0}, 1e-2f));
    EXPECT_TRUE(VecNear(r.wheel.suspension_vector, f, 0));
  }
  // The damper coefficient follows the direction of the rate.
  WheelRig r;
  r.wheel.damping_compression = 100;
  r.wheel.damping_extension = 300;
  r.wheel.rate = -1;
  r.wheel.suspension_force();
  EXPECT_FLOAT_EQ(r.wheel.suspension_scalar, 100 * (-1 - 1));
  r.wheel.rate = 1;
  r.wheel.suspension_force();
  EXPECT_FLOAT_EQ(r.wheel.suspension_scalar, 300 * (1 + 1));
}

TEST(RoadWheelTest, SubStep) {
  WheelRig r;
  r.wheel.spring = 10000;
  r.wheel.damping_compression = r.wheel.damping_extension = 0;
  r.wheel.travel = 0.1f;
  // F = 1000: the rate drops by 1000 / 50 * 0.01 and the travel moves by h (delta / 2 + rate).
  r.wheel.substep(0.01f);
  EXPECT_FLOAT_EQ(r.wheel.rate, -0.2f);
  EXPECT_FLOAT_EQ(r.wheel.travel, 0.1f + 0.01f * (-0.1f - 0.2f));
  // The travel stays within the limits, scaled by the grip.
  r.wheel.grip_scale = 0.5f;
  r.wheel.travel = 0.099f;
  r.wheel.rate = 10;
  r.wheel.substep(0.01f);
  EXPECT_FLOAT_EQ(r.wheel.travel, 0.1f);
  r.wheel.rate = -100;
  r.wheel.substep(0.01f);
  EXPECT_FLOAT_EQ(r.wheel.travel, -0.1f);
}

TEST(RoadWheelTest, StepSubStepsAndPlacesTheContact) {
  WheelRig r(t_vec3(0, -1, 0.3f).normalized());
  r.wheel.mount = {1, 0.5f, 2};
  r.wheel.travel = 0.05f;
  r.wheel.rate = 0.2f;
  // 0.025 s: a sub-step of 0.013 s and one of 0.012 s.
  h_road_wheel manual = r.wheel;
  manual.substep(0.013f);
  manual.substep(0.012f);
  const t_vec3 axis = r.track.world_axis();
  t_vec3 c = r.wheel.step(0.025f);
  EXPECT_FLOAT_EQ(r.wheel.travel, manual.travel);
  EXPECT_FLOAT_EQ(r.wheel.rate, manual.rate);
  EXPECT_EQ(r.wheel.prev_travel, 0.05f);
  EXPECT_TRUE(VecNear(r.wheel.velocity, axis * 0.2f));
  EXPECT_EQ(r.wheel.substep_time, 0.013f);
  EXPECT_TRUE(VecNear(r.wheel.offset, axis * r.wheel.travel));
  EXPECT_TRUE(VecNear(c, t_vec3(1, 0.5f, 2) + axis * r.wheel.travel + t_vec3(0, -0.35f, 0)));
  EXPECT_TRUE(VecNear(r.wheel.contact, c, 0));

  // 0.013 s or less: one sub-step with the whole step; 0.00001 s or less: none.
  for (float dt : {0.013f, 0.005f}) {
    WheelRig s;
    s.wheel.travel = 0.05f;
    h_road_wheel one = s.wheel;
    one.substep(dt);
    s.wheel.step(dt);
    EXPECT_FLOAT_EQ(s.wheel.travel, one.travel) << dt;
  }
  for (float dt : {0.00001f, 0.0f, -0.025f}) {
    WheelRig s;
    s.wheel.travel = 0.05f;
    s.wheel.rate = 0.3f;
    t_vec3 cc = s.wheel.step(dt);
    EXPECT_EQ(s.wheel.travel, 0.05f) << dt;
    EXPECT_EQ(s.wheel.rate, 0.3f) << dt;
    EXPECT_TRUE(VecNear(cc, {0, -0.05f - 0.35f, 0})) << dt;
  }
}

TEST(RoadWheelTest, GroundContact) {
  // Exactly at the ground: no contact, only the rate is recomputed from the last step's travel.
  WheelRig at;
  at.wheel.travel = 0.02f;
  at.wheel.prev_travel = 0.01f;
  at.wheel.prev_dt = 0.5f;
  at.wheel.contact = {0, -0.3f, 0};
  EXPECT_FALSE(at.wheel.ground_contact(-0.3f, 0.025f));
  EXPECT_FLOAT_EQ(at.wheel.rate, 0.02f);
  EXPECT_EQ(at.wheel.prev_dt, 0.025f);
  EXPECT_EQ(at.wheel.travel, 0.02f);

  // 0.1 m into the ground on a vertical axis: pushed up by 0.1, travel -0.1, compressed.
  WheelRig in;
  in.wheel.contact = {0, -0.35f, 0};
  in.wheel.prev_dt = 0.025f;
  EXPECT_TRUE(in.wheel.ground_contact(-0.25f, 0.025f));
  EXPECT_NEAR(in.wheel.travel, -0.1f, 1e-6f);
  EXPECT_NEAR(in.wheel.contact.y, -0.25f, 1e-6f);
  EXPECT_TRUE(VecNear(in.wheel.offset, {0, 0.1f, 0}));
  EXPECT_EQ(in.wheel.at_limit, 0);
  EXPECT_NEAR(in.wheel.rate, -0.1f / 0.025f, 1e-4f);

  // Past the compressed limit the travel stops there and the wheel is marked.
  WheelRig lim;
  lim.wheel.min_travel = -0.05f;
  lim.wheel.contact = {0, -0.35f, 0};
  EXPECT_TRUE(lim.wheel.ground_contact(-0.25f, 0.025f));
  EXPECT_FLOAT_EQ(lim.wheel.travel, -0.05f);
  EXPECT_EQ(lim.wheel.at_limit, 1);

  // A tilted axis moves the contact by the depth times a.y squared.
  WheelRig tilt(t_vec3(0, -1, 0.3f).normalized());
  tilt.wheel.contact = {0, -0.35f, 0};
  tilt.wheel.ground_contact(-0.25f, 0.025f);
  EXPECT_NEAR(tilt.wheel.contact.y, -0.35f + 0.1f / 1.09f, 1e-6f);
  EXPECT_NEAR(tilt.wheel.contact.z, -0.1f * 0.3f / 1.09f, 1e-6f);

  // A horizontal axis cannot lift the wheel.
  WheelRig flat(t_vec3(0, 0, 1));
  flat.wheel.contact = {0, -0.35f, 0};
  flat.wheel.travel = 0.03f;
  EXPECT_FALSE(flat.wheel.ground_contact(-0.25f, 0.025f));
  EXPECT_EQ(flat.wheel.travel, 0.03f);
  EXPECT_NEAR(flat.wheel.contact.y, -0.35f, 0);
}

// One physics step of a wheel over ground at height h (relative to the hull).
bool Tick(WheelRig& r, float h) {
  r.wheel.step(0.025f);
  return r.wheel.ground_contact(h, 0.025f);
}

TEST(RoadWheelTest, SpringsOverTheGroundAndSettles) {
  WheelRig r;
  // Rest contact at -0.35: ground at -0.25 compresses the spring by 0.1 and holds it there.
  bool on = false;
  for (int i = 0; i < 80; ++i) on = Tick(r, -0.25f);
  EXPECT_TRUE(on);
  EXPECT_NEAR(r.wheel.travel, -0.1f, 0.005f);
  EXPECT_NEAR(r.wheel.contact.y, -0.25f, 1e-5f);
  // Asked after the contact, as the track does, it pushes the hull up with about spring * 0.1.
  EXPECT_NEAR(r.wheel.suspension_force().y, 10000.0f, 500.0f);

  // The ground falls away: the wheel springs back to its rest point and the motion dies out.
  float peak = 0;
  for (int i = 0; i < 120; ++i) {
    on = Tick(r, -10.0f);
    EXPECT_FALSE(on);
    if (i > 40) peak = std::max(peak, std::fabs(r.wheel.travel));
  }
  EXPECT_LT(peak, 0.01f);
  EXPECT_NEAR(r.wheel.contact.y, -0.35f, 0.01f);
}

TEST(RoadWheelTest, Spin) {
  struct Case {
    float distance, start, angle;
    int turns;
  } cases[] = {
      {3 * MATH_PI * 0.3f, 0, MATH_PI, 1},
      {-3 * MATH_PI * 0.3f, 0, -MATH_PI, -1},
      {0.3f, 0.5f, 1.5f, 0},
      {13 * MATH_PI * 0.3f, 0, MATH_PI, 6},
  };
  for (const Case& c : cases) {
    WheelRig r;
    r.wheel.turn.x = c.start;
    EXPECT_EQ(r.wheel.spin(c.distance), c.turns) << c.distance;
    EXPECT_NEAR(r.wheel.turn.x, c.angle, 2e-5f) << c.distance;
  }
}

TEST(RoadWheelTest, DisplayMatricesAndForwardVelocity) {
  WheelRig r(t_vec3(0, -1, 0.3f).normalized());
  r.wheel.mount = {1.2f, -0.4f, 2.5f};
  r.wheel.travel = 0.1f;
  r.wheel.turn.x = 0.3f;
  const t_vec3 a = r.track.susp_axis;
  t_matrix m = r.wheel.node_matrix();
  EXPECT_TRUE(VecNear(vec3_transform_coord({0, 0, 0}, m), a * 0.1f));
  // The node spins about its axle (x): forward goes to (0, -sin, cos).
  EXPECT_TRUE(VecNear(vec3_transform_normal({0, 0, 1}, m), {0, -std::sin(0.3f), std::cos(0.3f)}));
  EXPECT_TRUE(VecNear(r.wheel.contact_point(), {0.1f * a.x, 0.1f * a.y, 2.5f}));

  r.hull.velocity = {1, 0, 2};
  r.hull.angular_velocity = {0, 1, 0};
  r.wheel.contact = {1, 0, 0};
  // (1,0,2) + (0,1,0) x (1,0,0) = (1,0,1): along forward, (0,0,1).
  EXPECT_TRUE(VecNear(r.wheel.contact_forward_velocity(), {0, 0, 1}));
}

}  // namespace
