// The helicopter rotor's lumped forces on an identity body at the origin, its blade pitches
// around the disc, and the landing-gear wheel on its own: the ground contact and the sub-step
// length it takes from the owner.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "mechanics/rotors/h_gear_wheel.h"
#include "mechanics/rotors/h_heli_body.h"
#include "mechanics/rotors/h_rotor.h"
#include "phys_math.h"
#include "physic_test_util.h"

namespace {

// A main rotor on an identity body at the origin: hub (0, 2, 0), disc radius 5, speed 10,
// collective 0.1 and no cyclic.
struct RotorRig {
  h_heli_body body;
  h_rotor rotor;
  RotorRig() {
    rotor.body = &body;
    rotor.hub = {0, 2, 0};
    rotor.disc_radius = 5;
    rotor.speed = 10;
  }
  void apply(float lift = 30000) {
    body.forces.clear();
    rotor.apply_forces(0.025f, lift);
    body.sum_forces();
  }
};

TEST(HeliRotor, LevelDiscLiftsEvenlyAndTurnsTheBodyByItsReaction) {
  RotorRig r;
  r.apply();
  ASSERT_EQ(r.body.forces.size(), 7u);
  // Lift direction (0, 1.5, 0) x 30000 x 0.1 x 10 at each of the four sides of the disc.
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(VecNear(r.body.forces[i].force, {0, 45000, 0}, 0.01f)) << i;
  EXPECT_TRUE(VecNear(r.body.force_sum, {0, 180000, 0}, 0.05f));
  EXPECT_TRUE(VecNear(r.body.torque_sum, {0, -15000, 0}, 0.01f));
  EXPECT_FLOAT_EQ(r.rotor.reaction_torque, 15000);
  EXPECT_FLOAT_EQ(r.rotor.hub_distance, 2);
  EXPECT_FLOAT_EQ(r.rotor.side_force, 0);
}

TEST(HeliRotor, CyclicTiltsAndAStoppedRotorOnlyPushesSideways) {
  {
    RotorRig r;
    r.rotor.cyclic_pitch = 0.2f;
    r.apply();
    EXPECT_NEAR(r.body.forces[0].force.y, 0, 1e-3f);      // front
    EXPECT_NEAR(r.body.forces[1].force.y, 90000, 0.05f);  // rear
    EXPECT_NEAR(r.body.torque_sum.x, 22500, 0.05f);       // about right
    EXPECT_NEAR(r.body.forces[2].force.y, r.body.forces[3].force.y, 1e-3f);
  }
  {
    // Rolled to the right: more lift on the left.
    RotorRig r;
    r.rotor.cyclic_roll = 0.1f;
    r.apply();
    EXPECT_LT(r.body.forces[2].force.y, r.body.forces[3].force.y);
    EXPECT_LT(r.body.torque_sum.z, 0);
  }
  {
    RotorRig r;
    r.rotor.speed = 0;
    r.rotor.tilt_rate = 2;
    r.rotor.tilt_reference = 0.5f;
    r.apply();
    ASSERT_EQ(r.body.forces.size(), 7u);
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(VecNear(r.body.forces[i].force, {})) << i;
    EXPECT_TRUE(VecNear(r.body.forces[6].force, {-45000, 0, 0}, 0.01f));
    EXPECT_FLOAT_EQ(r.rotor.side_force, 45000);
    EXPECT_FLOAT_EQ(r.rotor.reaction_torque, 0);
  }
  {
    // A zero disc puts the lift at the hub: no tilting moment, no reaction couple.
    RotorRig r;
    r.rotor.disc_radius = 0;
    r.rotor.cyclic_pitch = 0.2f;
    r.apply();
    EXPECT_NEAR(r.body.torque_sum.length(), 0, 1e-3f);
    EXPECT_FLOAT_EQ(r.rotor.reaction_torque, 0);
  }
}

TEST(HeliRotor, BladesTakeThePitchOfTheirAzimuth) {
  h_rotor rotor;
  h_rotor_blade blades[3];
  for (h_rotor_blade& b : blades) rotor.blades.push_back(&b);
  rotor.speed = 10;
  rotor.tilt_rate = 1;
  rotor.cyclic_roll = 0.3f;
  rotor.cyclic_pitch = 0.2f;
  rotor.step(0.1f);
  EXPECT_FLOAT_EQ(rotor.azimuth, 1.0f);
  EXPECT_FLOAT_EQ(rotor.tilt, 0.1f);
  const double two_pi = 6.283185307179586;
  for (int i = 0; i < 3; ++i) {
    const double theta = 1.0 - i * two_pi / 3;
    const double pitch = 0.1 - 0.5 * (0.3 * std::sin(theta) + 0.2 * std::cos(theta));
    EXPECT_NEAR(blades[i].pitch, pitch, 1e-5) << i;
  }
  // Without cyclic every blade gets the collective.
  rotor.cyclic_roll = rotor.cyclic_pitch = 0;
  rotor.step(0.1f);
  for (const h_rotor_blade& b : blades) EXPECT_FLOAT_EQ(b.pitch, 0.1f);

  h_rotor bare;  // no blades: only the angles move
  bare.step(0.5f);
  EXPECT_FLOAT_EQ(bare.azimuth, 0.5f);
}

// A gear wheel under an identity body standing at the origin.
struct GearWheelRig {
  h_heli_body body;
  h_gear_wheel wheel;
  GearWheelRig() {
    wheel.body = &body;
    wheel.mount = {0, -1, 0};
    wheel.radius = 0.3f;
    wheel.mass = 40;
    wheel.spring = 150000;
    wheel.damping_compression = wheel.damping_extension = 20000;
    wheel.max_damper_force = 30000;
    wheel.min_travel = -0.3f;
    wheel.max_travel = 0.2f;
    wheel.travel = -0.1f;
    wheel.rate = 0.4f;
  }
};

TEST(HeliGearWheel, GroundLiftsTheWheelByTheWholePenetration) {
  GearWheelRig r;
  r.wheel.step(0.025f);
  const float y = r.wheel.contact.y;
  // The ground 0.1 m above the contact: lifted to it, compressed.
  EXPECT_TRUE(r.wheel.ground_contact(y + 0.1f, 0.025f));
  EXPECT_EQ(r.wheel.in_ground, 1);
  EXPECT_NEAR(r.wheel.contact.y, y + 0.1f, 1e-5f);
  const float t = r.wheel.travel;
  EXPECT_LT(t, 0);
  EXPECT_NEAR(r.wheel.rate, 0.8f * (t - r.wheel.prev_travel) / 1.0f, 1e-5f);  // the first prev_dt is 1
  EXPECT_FLOAT_EQ(r.wheel.prev_dt, 0.025f);
  // Deep in the ground the travel stops at its limit.
  r.wheel.step(0.025f);
  EXPECT_TRUE(r.wheel.ground_contact(r.wheel.contact.y + 2, 0.025f));
  EXPECT_FLOAT_EQ(r.wheel.travel, r.wheel.min_travel);
  // In the air: no contact and no spin.
  r.wheel.step(0.025f);
  EXPECT_FALSE(r.wheel.ground_contact(r.wheel.contact.y - 1, 0.025f));
  EXPECT_EQ(r.wheel.in_ground, 0);
  r.wheel.spin(1);
  EXPECT_FLOAT_EQ(r.wheel.turn.x, 0);

  // A gear axis without a vertical part cannot lift the wheel.
  GearWheelRig side;
  side.body.gear_axis = {1, 0, 0};
  side.wheel.step(0.025f);
  const t_vec3 c = side.wheel.contact;
  EXPECT_FALSE(side.wheel.ground_contact(c.y + 0.1f, 0.025f));
  EXPECT_EQ(side.wheel.in_ground, 0);
  EXPECT_TRUE(VecNear(side.wheel.contact, c));
}

TEST(HeliGearWheel, UnusableSubStepLengthsTakeTheFixedStep) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The sub-step length a step of 0.025 s must use; the sub-steps are run by hand on a copy.
  struct Case {
    float length;
    float used;
  };
  const Case cases[] = {{0, 0.013f},       {-1, 0.013f},     {nan, 0.013f},  {inf, 0.013f},    {1e-6f, 0.013f},
                        {0.0009f, 0.013f}, {0.001f, 0.001f}, {0.02f, 0.02f}, {0.025f, 0.025f}, {0.1f, 0.1f}};
  for (const Case& c : cases) {
    GearWheelRig a, b;
    a.wheel.substep_time = c.length;
    a.wheel.step(0.025f);
    b.wheel.velocity = t_vec3(0, -1, 0) * b.wheel.rate;
    float t = 0.025f;
    while (t > c.used) {
      b.wheel.substep(c.used);
      t -= c.used;
    }
    if (t > PHYS_EPSILON) b.wheel.substep(t);
    EXPECT_FLOAT_EQ(a.wheel.travel, b.wheel.travel) << c.length;
    EXPECT_FLOAT_EQ(a.wheel.rate, b.wheel.rate) << c.length;
    EXPECT_TRUE(std::isfinite(a.wheel.contact.y)) << c.length;
  }
}

}  // namespace
