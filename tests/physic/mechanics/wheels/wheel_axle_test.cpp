// Wheels and axles of the wheeled running gear: the spring-damper force, ground contact along
// the axle's down axis, the fixed sub-steps, loads handed to the hull, rolling resistance, the
// friction and drive impulses and the display matrices.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "fake_matman.h"
#include "mechanics/wheels/h_axle.h"
#include "mechanics/wheels/h_wheel.h"
#include "mechanics/wheels/h_wheeled_hull.h"
#include "physic_test_util.h"

using namespace physic_fakes;

namespace {

// A level hull of 6 t at the origin with one axle whose wheels hang at x = -1 (A) and 1 (B).
struct AxleRig {
  t_fake_matman mat;
  h_wheeled_hull hull;
  h_axle axle;
  h_wheel a, b;

  AxleRig() {
    hull.mass = 6000;
    hull.inertia = {15000, 27000, 4500};
    hull.matman = &mat;
    axle.hull = &hull;
    axle.matman = &mat;
    axle.adhesion = 1;
    axle.wheel_a = &a;
    axle.wheel_b = &b;
    for (h_wheel* w : {&a, &b}) {
      w->axle = &axle;
      w->hull = &hull;
      w->mass = 100;
      w->radius = 0.5f;
      w->spring = 20000;
      w->damping_compression = 1000;
      w->damping_extension = 1000;
      w->max_damper_force = 500;
      w->min_travel = -0.2f;
      w->max_travel = 0.2f;
    }
    a.mount = {-1, -0.5f, 0};
    b.mount = {1, -0.5f, 0};
  }
  h_wheel& wheel(int k) { return k == 0 ? a : b; }
  // Puts wheel k at the given travel with its contact point where step() would leave it.
  void hang(int k, float travel) {
    h_wheel& w = wheel(k);
    w.travel = w.prev_travel = travel;
    w.offset = axle.down_axis_world() * travel;
    w.contact = vec3_transform_coord(w.mount, hull.rotation) + w.offset + hull.down_axis_world() * w.radius;
  }
  // Both wheels pressed into the ground by the given depth, through the axle's own passes.
  void press(float depth, float dt = 0.025f) {
    hang(0, 0);
    hang(1, 0);
    const float h = a.contact.y + depth;
    const t_vec3 points[2] = {{-1, h, 0}, {1, h, 0}};
    const t_vec3 normals[2] = {{0, -1, 0}, {0, -1, 0}};
    const t_vec3* p = points;
    const t_vec3* n = normals;
    axle.ground_contacts(&p, &n, dt);
  }
};

}  // namespace

TEST(WheelAxleTest, ConstructionDefaults) {
  h_wheel w;
  EXPECT_EQ(w.prev_dt, 1.0f);
  EXPECT_EQ(w.grip_scale, 1.0f);
  EXPECT_EQ(w.at_limit, 0);
  EXPECT_EQ(w.dust_distance, 0);
  EXPECT_EQ(w.trace_distance, 0);
  h_axle a;
  EXPECT_TRUE(VecNear(a.down_axis, {0, -1, 0}, 0));
  EXPECT_EQ(a.steer, 0);
  h_wheeled_hull h;
  EXPECT_EQ(h.brake, 1.0f);
  EXPECT_EQ(h.accelerator, 1.0f);
  EXPECT_EQ(h.drive_engagement, 1.0f);
  EXPECT_EQ(h.amphibious, 1);
  EXPECT_TRUE(VecNear(h.float_box_low, {2, -1, 4}, 0));
  EXPECT_TRUE(VecNear(h.float_box_high, {2, 1, 4}, 0));
  EXPECT_EQ(h.factors, &h.factor_table);
  const float table[FACTOR_TABLE_SIZE] = {1,  2,    1003, 1004, 1005, 1006, -5000, 8,  9,  10,
                                          11, 12,   13,   14,   1015, 16,   17,    18, 19, 20,
                                          21, 1022, 1026, 1023, 1024, 1025, 26,    1,  1,  1};
  for (int i = 0; i < FACTOR_TABLE_SIZE; ++i) EXPECT_EQ(h.factor_table.factors[i], table[i]) << i;
}

TEST(WheelAxleTest, SuspensionForce) {
  struct Case {
    const char* name;
    float rate, compression, extension, max_damper, spring, travel, grip, force;
  } cases[] = {
      // 1000 * (-0.5 - 0.25) = -750, cut to -500; the spring adds -2000.
      {"damper cut to its limit", -0.5f, 1000, 0, 500, 20000, -0.1f, 1, -2500},
      // 1000 * (0.5 + 0.25) = 750: exactly the limit, kept.
      {"damper exactly at its limit", 0.5f, 0, 1000, 750, 20000, 0, 1, 750},
      {"damper just over its limit", 0.5f, 0, 1000, 749, 20000, 0, 1, 749},
      {"compression coefficient while compressing", -0.1f, 1000, 5000, 1e6f, 0, 0, 1, -110},
      {"extension coefficient at rate 0 and above", 0.1f, 5000, 1000, 1e6f, 0, 0, 1, 110},
      {"extended spring", 0, 1000, 1000, 500, 20000, 0.1f, 1, 2000},
      {"half grip", -0.5f, 1000, 0, 500, 20000, -0.1f, 0.5f, -1250},
      {"no grip", -0.5f, 1000, 0, 500, 20000, -0.1f, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AxleRig r;
    h_wheel& w = r.a;
    w.rate = c.rate;
    w.damping_compression = c.compression;
    w.damping_extension = c.extension;
    w.max_damper_force = c.max_damper;
    w.spring = c.spring;
    w.travel = c.travel;
    w.grip_scale = c.grip;
    const t_vec3 f = w.suspension_force();
    EXPECT_NEAR(w.suspension_scalar, c.force, 1e-3f);
    // Along the hull's down axis: a compressed spring pushes the hull up.
    EXPECT_TRUE(VecNear(f, {0, -c.force, 0}, 1e-3f));
  }
  // On a rolled hull the force follows the hull's down axis.
  AxleRig r;
  matrix_rotation_yaw_pitch_roll(&r.hull.rotation, 0, 0, 0.5f);
  r.a.travel = -0.1f;
  r.a.rate = 0;
  EXPECT_TRUE(VecNear(r.a.suspension_force(), r.hull.down_axis_world() * -2000.0f, 1e-3f));
}

TEST(WheelAxleTest, GroundContact) {
  struct Case {
    const char* name;
    float travel;  // before the contact
    float depth;   // ground height above the contact point
    float grip;
    bool on_ground;
    float travel_after;
    int32_t at_limit;
  } cases[] = {
      {"exactly at the ground height", 0, 0, 1, false, 0, 0},
      {"above the ground", 0.05f, -0.1f, 1, false, 0.05f, 0},
      {"pressed in", 0, 0.1f, 1, true, -0.1f, 0},
      // Extended by 0.15 and lifted by 0.05: still hanging, so no load.
      {"hanging wheel touching", 0.15f, 0.05f, 1, false, 0.1f, 0},
      {"past the compressed limit", 0, 0.5f, 1, true, -0.2f, 1},
      {"limit shortened by the slope", 0, 0.15f, 0.5f, true, -0.1f, 1},
      {"hanging past the scaled limit", 0.2f, 0.05f, 0.5f, false, 0.1f, 1},
      {"side slope of 90 degrees", 0, 0.1f, 0, false, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AxleRig r;
    h_wheel& w = r.a;
    r.hang(0, c.travel);
    w.grip_scale = c.grip;
    w.at_limit = 0;
    const float ground = w.contact.y + c.depth;
    const bool on = w.ground_contact(ground - r.hull.position.y, 0.02f);
    EXPECT_EQ(on, c.on_ground);
    EXPECT_NEAR(w.travel, c.travel_after, 1e-6f);
    EXPECT_EQ(w.at_limit, c.at_limit);
    if (c.depth > 0) {
      EXPECT_NEAR(w.contact.y, ground, 1e-6f);  // pushed out along the axis
    }
    // The rate over the previous step's dt (1.0 on the first contact); this dt is kept.
    EXPECT_NEAR(w.rate, (w.travel - c.travel) / 1.0f, 1e-6f);
    EXPECT_EQ(w.prev_dt, 0.02f);
  }
}

TEST(WheelAxleTest, GroundContactsScaleGripByTheSideSlope) {
  struct Case {
    const char* name;
    t_vec3 normal;  // into the ground
    float grip;
  } cases[] = {
      {"level", {0, -1, 0}, 1},
      {"sloped along the hull", t_vec3(0, -1, 1).normalized(), 1},
      {"30 degrees across", {0.5f, -0.8660254f, 0}, 0.75f},
      {"unnormalised answer", {1, -1.7320508f, 0}, 0.75f},
      {"90 degrees across", {1, 0, 0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AxleRig r;
    r.hang(0, 0);
    r.hang(1, 0);
    const float h = r.a.contact.y + 0.1f;
    const t_vec3 points[2] = {{-1, h, 0}, {1, h, 0}};
    const t_vec3 normals[2] = {c.normal, {0, -1, 0}};
    const t_vec3* p = points;
    const t_vec3* n = normals;
    EXPECT_EQ(r.axle.ground_contacts(&p, &n, 0.025f), 0);
    EXPECT_EQ(p, points + 2);
    EXPECT_EQ(n, normals + 2);
    EXPECT_NEAR(r.a.grip_scale, c.grip, 1e-5f);
    EXPECT_EQ(r.b.grip_scale, 1.0f);
    EXPECT_EQ(r.axle.contact_b, 1);
    r.axle.sum_loads();
    if (c.grip == 0) {
      // No force and both limits 0: the wheel is at its limit with travel 0 and hands nothing.
      EXPECT_EQ(r.axle.contact_a, 0);
      EXPECT_EQ(r.a.travel, 0);
      EXPECT_EQ(r.a.at_limit, 1);
      r.a.rate = -3;
      EXPECT_TRUE(VecNear(r.a.suspension_force(), {0, 0, 0}, 0));
      EXPECT_EQ(r.axle.wheels_in_contact, 1);
      // The hull meets the ground itself at the wheel that ran out of travel.
      ASSERT_EQ(r.hull.wheel_ground_points.size(), 1u);
      EXPECT_TRUE(VecNear(r.hull.wheel_points[0], r.a.contact, 0));
    } else {
      EXPECT_EQ(r.axle.contact_a, 1);
      EXPECT_EQ(r.axle.wheels_in_contact, 2);
    }
  }
}

TEST(WheelAxleTest, StepRunsFixedSubSteps) {
  struct Case {
    float dt;
    std::vector<float> substeps;
  } cases[] = {
      {0.025f, {0.013f, 0.012f}}, {0.013f, {0.013f}},
      {0.026f, {0.013f, 0.013f}}, {0.04f, {0.013f, 0.013f, 0.013f, 0.001f}},
      {0.005f, {0.005f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dt);
    AxleRig r;
    matrix_rotation_yaw_pitch_roll(&r.hull.rotation, 0.3f, 0.1f, 0.2f);
    r.hang(0, 0.05f);
    h_wheel& w = r.a;
    w.rate = -0.4f;
    w.substep_time = 0.02f;  // the owner's parameter has no effect
    h_wheel manual = w;
    manual.velocity = r.axle.down_axis_world() * manual.rate;
    // The remainder as the loop leaves it, not as written above.
    float t = c.dt;
    size_t k = 0;
    if (t > 0.013f) {
      do {
        ASSERT_LT(k, c.substeps.size());
        EXPECT_EQ(c.substeps[k++], 0.013f);
        manual.substep(0.013f);
        t -= 0.013f;
      } while (t > 0.013f);
    }
    ASSERT_EQ(k + 1, c.substeps.size());
    EXPECT_NEAR(t, c.substeps[k], 1e-6f);
    manual.substep(t);

    const t_vec3 contact = w.step(c.dt);
    EXPECT_EQ(w.substep_time, 0.013f);
    EXPECT_EQ(w.prev_travel, 0.05f);
    EXPECT_EQ(w.travel, manual.travel);
    EXPECT_EQ(w.rate, manual.rate);
    // The contact: the mount turned by the hull, the travel along the axle's axis, the radius
    // along the hull's down axis.
    const t_vec3 expected = vec3_transform_coord(w.mount, r.hull.rotation) + r.axle.down_axis_world() * w.travel +
                            r.hull.down_axis_world() * 0.5f;
    EXPECT_TRUE(VecNear(contact, expected, 1e-6f));
    EXPECT_TRUE(VecNear(w.contact, contact, 0));
  }
}

TEST(WheelAxleTest, HangingWheelFallsToItsLimitAndStays) {
  AxleRig r;
  r.hang(0, 0);
  r.a.rate = 0;
  for (int i = 0; i < 200; ++i) r.a.step(0.025f);
  // Gravity against the spring: it comes to rest where 20000 x travel = 100 x 9.8.
  EXPECT_NEAR(r.a.travel, 0.049f, 0.002f);
  r.a.spring = 100;
  for (int i = 0; i < 100; ++i) r.a.step(0.025f);
  EXPECT_EQ(r.a.travel, 0.2f);
}

TEST(WheelAxleTest, SumLoadsHandsCompressedSpringsToTheHullAtTheMounts) {
  AxleRig r;
  r.press(0.1f);
  ASSERT_EQ(r.axle.contact_a, 1);
  ASSERT_EQ(r.axle.contact_b, 1);
  r.a.rate = r.b.rate = 0;
  r.axle.sum_loads();
  EXPECT_EQ(r.axle.wheels_in_contact, 2);
  ASSERT_EQ(r.hull.forces.size(), 2u);
  for (int k = 0; k < 2; ++k) {
    const t_force& f = r.hull.forces[static_cast<size_t>(k)];
    EXPECT_TRUE(VecNear(f.force, {0, 2000, 0}, 1e-2f));
    EXPECT_TRUE(VecNear(f.point, r.wheel(k).mount, 0));
    EXPECT_EQ(f.tag, 1);
  }
  EXPECT_NEAR(r.axle.load, 4000, 1e-2f);
  // Levers perpendicular to the down axis: 1 m each.
  EXPECT_NEAR(r.axle.load_moment, 4000, 1e-2f);

  // A wheel whose extension damper outweighs its compressed spring carries nothing.
  r.hull.forces.clear();
  r.a.rate = 2;
  r.a.damping_extension = 1000;
  r.a.max_damper_force = 1e6f;
  r.axle.sum_loads();
  EXPECT_EQ(r.axle.wheels_in_contact, 2);
  EXPECT_EQ(r.hull.forces.size(), 1u);
  EXPECT_NEAR(r.axle.load, 2000, 1e-2f);
}

TEST(WheelAxleTest, RollingResistance) {
  struct Case {
    const char* name;
    uint8_t id;
    float moving_resistance;  // written into the table under id (a bad id reads record 0)
    float speed;              // hull speed along +z
    float force;              // along z
  } cases[] = {
      {"quadratic in the speed", MAT_CLAY, 0.625f, 2, -25000},
      // 10000 x 0.625 x 4 x 4 = 100000: the limit itself keeps its length.
      {"exactly at the limit", MAT_CLAY, 0.625f, 4, -100000},
      {"cut to the limit", MAT_CLAY, 0.625f, 8, -100000},
      {"reversing", MAT_SAND, 0.25f, -2, 10000},
      {"bad id reads record 0", 200, 0.5f, 2, -20000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AxleRig r;
    r.mat.table[c.id < MAT_COUNT ? c.id : 0].moving_resistance = c.moving_resistance;
    r.press(0.1f);
    r.axle.sum_loads();
    r.hull.forces.clear();
    r.hull.velocity = {0, 0, c.speed};
    const uint8_t ids[2] = {c.id, c.id};
    const uint8_t* cursor = ids;
    r.axle.rolling_resistance(&cursor, 0.025f);
    EXPECT_EQ(cursor, ids + 2);
    ASSERT_EQ(r.hull.forces.size(), 2u);
    for (int k = 0; k < 2; ++k) {
      const t_force& f = r.hull.forces[static_cast<size_t>(k)];
      EXPECT_TRUE(VecNear(f.force, {0, 0, c.force}, 1e-6f * std::fabs(c.force)));
      EXPECT_EQ(f.force.length(), std::fabs(c.force));
      EXPECT_TRUE(VecNear(f.point, r.wheel(k).contact, 0));
      EXPECT_EQ(f.tag, 5);
      EXPECT_NEAR(r.wheel(k).dust_distance, -std::fabs(c.speed) * 0.025f, 1e-6f);
      EXPECT_EQ(r.wheel(k).trace_distance, r.wheel(k).dust_distance);
    }
  }
}

TEST(WheelAxleTest, UnloadedAxleSkipsItsRollingResistanceEntries) {
  // Two axles on one hull: the first off the ground, the second pressed in on its own ids.
  AxleRig front, rear;
  rear.hull.mass = front.hull.mass;
  h_wheeled_hull& hull = front.hull;
  rear.axle.hull = &hull;
  rear.axle.matman = &front.mat;
  for (h_wheel* w : {&rear.a, &rear.b}) w->hull = &hull;
  front.mat.table[MAT_ICE].moving_resistance = 0.1f;
  front.mat.table[MAT_SAND].moving_resistance = 0.2f;
  front.mat.table[MAT_CLAY].moving_resistance = 0.3f;
  front.hang(0, 0.1f);
  front.hang(1, 0.1f);
  rear.press(0.1f);
  front.axle.sum_loads();
  rear.axle.sum_loads();
  ASSERT_EQ(front.axle.load, 0);
  ASSERT_GT(rear.axle.load, 0);
  hull.forces.clear();
  hull.velocity = {0, 0, 1};
  front.mat.calls.clear();
  const uint8_t ids[4] = {MAT_ICE, MAT_ICE, MAT_SAND, MAT_CLAY};
  const uint8_t* cursor = ids;
  front.axle.rolling_resistance(&cursor, 0.025f);
  EXPECT_EQ(cursor, ids + 2);
  EXPECT_TRUE(hull.forces.empty());
  EXPECT_EQ(front.mat.calls.at_height, 0);
  rear.axle.rolling_resistance(&cursor, 0.025f);
  EXPECT_EQ(cursor, ids + 4);
  ASSERT_EQ(hull.forces.size(), 2u);
  EXPECT_NEAR(hull.forces[0].force.z, -2000, 1e-3f);  // sand under wheel A
  EXPECT_NEAR(hull.forces[1].force.z, -3000, 1e-3f);  // clay under wheel B
}

TEST(WheelAxleTest, FrictionImpulses) {
  // Clay: friction strength 0.01 (coefficient 1), rotation resistance 1.
  struct Case {
    const char* name;
    int wheels_down;  // 0, 1 (A) or 2
    t_vec3 velocity;  // of the hull
    float yaw_rate;   // about up
    float drive;      // requested
    float brake;
    float adhesion;
    float drive_after;
    t_vec3 impulse;  // the sum handed to the hull
    uint8_t id = MAT_CLAY;
  } cases[] = {
      {"both wheels off the ground", 0, {0, 0, 1}, 0, 100, 0, 1, 0, {0, 0, 0}},
      // 2000 N a wheel: at most 2000 x 1 x 0.025 = 50 N s a wheel along and across.
      {"free rolling drive within grip", 2, {0, 0, 0}, 0, 80, 0, 1, 80, {0, 0, 80}},
      // 300 requested, 100 granted.
      {"drive beyond grip", 2, {0, 0, 0}, 0, 300, 0, 1, 100, {0, 0, 100}},
      {"half adhesion", 2, {0, 0, 0}, 0, 300, 0, 0.5f, 50, {0, 0, 50}},
      // Sliding sideways at 0.01 m/s: 6000 x 0.01 = 60 N s, all granted; no drive to share.
      {"sideways slide stopped", 2, {0.01f, 0, 0}, 0, 0, 0, 1, 0, {-60, 0, 0}},
      // Rolling forward: free with brake 0, stopped with brake 1.
      {"rolling, brake off", 2, {0, 0, 0.01f}, 0, 0, 0, 1, 0, {0, 0, 0}},
      {"rolling, brake on", 2, {0, 0, 0.01f}, 0, 0, 1, 1, 0, {0, 0, -60}},
      {"one wheel down takes its drive", 1, {0, 0, 0}, 0, 50, 0, 1, 50, {0, 0, 50}},
      // An id the table does not know reads record 0, here with half the friction.
      {"bad id reads record 0", 2, {0, 0, 0}, 0, 300, 0, 1, 50, {0, 0, 50}, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AxleRig r;
    r.axle.adhesion = c.adhesion;
    r.press(0.1f);
    if (c.wheels_down < 2) r.axle.contact_b = 0;
    if (c.wheels_down < 1) r.axle.contact_a = 0;
    r.a.rate = r.b.rate = 0;
    r.axle.sum_loads();
    r.hull.velocity = c.velocity;
    r.hull.angular_velocity = {0, c.yaw_rate, 0};
    const uint8_t ids[2] = {c.id, c.id};
    r.mat.table[0].friction_strength = 0.005f;  // what a bad id reads
    const uint8_t* cursor = ids;
    float drive = c.drive;
    r.axle.friction_impulses(&cursor, r.hull.momentum(), r.hull.angular_momentum(), &drive, c.brake, 0.025f);
    EXPECT_EQ(cursor, ids + 2);
    EXPECT_NEAR(drive, c.drive_after, 1e-3f);
    t_vec3 sum;
    for (const t_force& f : r.hull.impulses) sum += f.force;
    EXPECT_TRUE(VecNear(sum, c.impulse, 1e-3f));
  }
}

TEST(WheelAxleTest, FrictionStopsYawAndSurvivesAZeroLoadMoment) {
  // Yawing on the spot: the two wheels push opposite ways along the hull and slow the turn.
  AxleRig r;
  r.press(0.1f);
  r.a.rate = r.b.rate = 0;
  r.axle.sum_loads();
  r.hull.angular_velocity = {0, 0.01f, 0};
  const uint8_t ids[2] = {MAT_CLAY, MAT_CLAY};
  const uint8_t* cursor = ids;
  float drive = 0;
  r.axle.friction_impulses(&cursor, r.hull.momentum(), r.hull.angular_momentum(), &drive, 1, 0.025f);
  ASSERT_EQ(r.hull.impulses.size(), 4u);
  r.hull.apply_impulses();
  EXPECT_LT(r.hull.angular_velocity.y, 0.01f);
  EXPECT_GE(r.hull.angular_velocity.y, 0);
  EXPECT_LT(r.hull.velocity.length(), 1e-6f);

  // Both wheels under the centre: no lever, no yaw part, and no division by the zero moment.
  AxleRig z;
  z.a.mount = z.b.mount = {0, -0.5f, 0};
  z.press(0.1f);
  z.a.rate = z.b.rate = 0;
  z.axle.sum_loads();
  ASSERT_EQ(z.axle.load_moment, 0);
  z.hull.velocity = {0.01f, 0, 0};
  z.hull.angular_velocity = {0, 0.5f, 0};
  cursor = ids;
  drive = 10;
  z.axle.friction_impulses(&cursor, z.hull.momentum(), z.hull.angular_momentum(), &drive, 0, 0.025f);
  t_vec3 sum;
  for (const t_force& f : z.hull.impulses) {
    ASSERT_TRUE(Finite(f.force));
    sum += f.force;
  }
  EXPECT_TRUE(VecNear(sum, {-60, 0, 10}, 1e-3f));
  EXPECT_NEAR(drive, 10, 1e-4f);
}

TEST(WheelAxleTest, SteeringAndRollingSpeed) {
  struct Case {
    float steer;
    t_vec3 forward;
  } cases[] = {
      {0, {0, 0, 1}},
      {0.5f, {std::sin(0.5f), 0, std::cos(0.5f)}},  // positive steer turns towards +x
      {-0.5f, {-std::sin(0.5f), 0, std::cos(0.5f)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.steer);
    AxleRig r;
    r.axle.set_steer(c.steer);
    EXPECT_TRUE(VecNear(r.axle.forward_world(), c.forward, 1e-6f));
    // Rolling straight on at 2 m/s: the steered axle's speed is the part along its direction.
    r.press(0.1f);
    r.hull.velocity = {0, 0, 2};
    EXPECT_NEAR(r.axle.rolling_speed(), 2 * c.forward.z, 1e-5f);
    EXPECT_NEAR(r.a.contact_forward_speed(), 2 * c.forward.z, 1e-5f);
    EXPECT_TRUE(VecNear(r.a.contact_forward_velocity(), c.forward * (2 * c.forward.z), 1e-5f));
  }
  // Of two wheels on the ground the faster counts; none on the ground gives 0.
  AxleRig r;
  r.press(0.1f);
  // Backing at 0.2 m/s and turning about up at 0.5 rad/s: A runs ahead at 0.3, B back at 0.7.
  r.hull.velocity = {0, 0, -0.2f};
  r.hull.angular_velocity = {0, 0.5f, 0};
  EXPECT_NEAR(r.axle.rolling_speed(), -0.7f, 1e-5f);
  r.axle.contact_b = 0;
  EXPECT_NEAR(r.axle.rolling_speed(), 0.3f, 1e-5f);
  r.axle.contact_a = 0;
  EXPECT_EQ(r.axle.rolling_speed(), 0);
  // Undriven wheels roll by their own contact's speed, in or out of contact.
  r.a.turn.x = r.b.turn.x = 0;
  r.axle.roll_wheels(0.1f);
  EXPECT_NEAR(r.a.turn.x, 0.3f * 0.1f / 0.5f, 1e-5f);
  EXPECT_NEAR(r.b.turn.x, -0.7f * 0.1f / 0.5f, 1e-5f);
  r.axle.spin_wheels(1);
  EXPECT_NEAR(r.a.turn.x, 2.06f, 1e-5f);
  EXPECT_NEAR(r.b.turn.x, 1.86f, 1e-5f);
}

TEST(WheelAxleTest, NodeMatrices) {
  // The axle node follows the midpoint of the wheel centres and rolls with their difference.
  struct Case {
    const char* name;
    t_vec3 a, b;
    float roll;
    t_vec3 translation;
  } cases[] = {
      {"level", {-1, 0, 0}, {1, 0, 0}, 0, {0, 0, 0}},
      {"wheel B higher", {-1, 0, 0}, {1, 0.2f, 0}, 0.0996687f, {0, 0.1f, 0}},
      {"wheel A higher", {-1, 0.2f, 0}, {1, 0, 0}, -0.0996687f, {0, 0.1f, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AxleRig r;
    r.axle.node_position = {0, -0.5f, 0};
    r.a.mount = c.a + r.axle.node_position;
    r.b.mount = c.b + r.axle.node_position;
    r.a.travel = r.b.travel = 0;
    const t_matrix m = r.axle.node_matrix();
    t_matrix expected;
    matrix_rotation_yaw_pitch_roll(&expected, 0, 0, c.roll);
    expected.translate(c.translation.x, c.translation.y, c.translation.z);
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) EXPECT_NEAR(m.m[i][j], expected.m[i][j], 1e-6f) << i << j;
  }
  // The travel moves a wheel centre along the axle's axis.
  AxleRig r;
  r.a.travel = 0.1f;
  EXPECT_TRUE(VecNear(r.a.centre_local(), r.a.mount + t_vec3(0, -0.1f, 0)));
  // A wheel node yaws with the steering and pitches with its spin.
  r.axle.steer = 0.3f;
  r.a.turn.x = 1.2f;
  const t_matrix w = r.a.node_matrix();
  t_matrix expected;
  matrix_rotation_yaw_pitch_roll(&expected, 0.3f, 1.2f, 0);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(w.m[i][j], expected.m[i][j]);
}
