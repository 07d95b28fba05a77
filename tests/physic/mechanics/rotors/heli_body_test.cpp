// The helicopter body on the fake grounds: placing, standing on its gear, the rotor running
// down and the engine switched by it, lift-off and hover on the autopilot, landing, the heading
// hold, damage to the rotors, the counters, the gear's rolling resistance and friction, and the
// number of terrain and material queries per step.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "fake_landman.h"
#include "fake_matman.h"
#include "mechanics/core/t_engine.h"
#include "mechanics/rotors/h_gear_wheel.h"
#include "mechanics/rotors/h_heli_body.h"
#include "mechanics/rotors/h_rotor.h"
#include "physic_test_util.h"

using namespace physic_fakes;

namespace {

constexpr float DT = h_heli_body::STEP;
constexpr float GRAVITY_ACCEL = 9.8f;

// A helicopter as its owner builds it: a body of the given mass on a nose wheel and two main
// wheels that share its weight evenly, the eight corners of its fuselage as its own contact
// points, a main rotor above the centre and a tail rotor 6 m behind, a running engine in neutral
// and the module list of 37 intact entries, placed on the ground at the origin.
struct HeliRig {
  t_fake_landman land;
  t_fake_matman mat;
  t_engine engine;
  h_rotor main_rotor, tail_rotor;
  h_gear_wheel wheels[3];
  h_heli_body body;

  explicit HeliRig(float mass = 8000, const t_ground& ground = t_ground::flat(), float heading = 0) : land(ground) {
    body.mass = mass;
    body.inertia = {5.0f * mass, 6.0f * mass, 2.0f * mass};
    body.engine = &engine;
    body.landman = &land;
    body.matman = &mat;
    body.main_rotor = &main_rotor;
    body.tail_rotor = &tail_rotor;
    body.modules.assign(h_heli_body::MODULE_COUNT, t_heli_module{1.0f, 0});

    main_rotor.body = &body;
    main_rotor.hub = {0, 2, 0};
    main_rotor.disc_radius = 5;
    main_rotor.speed = 0;
    tail_rotor.body = &body;
    tail_rotor.hub = {0, 1, -6};
    tail_rotor.disc_radius = 1;
    tail_rotor.speed = tail_rotor.tilt_rate = tail_rotor.tilt_reference = 0;
    tail_rotor.collective = tail_rotor.cyclic_gain = 0;

    for (float y : {-0.9f, 1.5f})
      for (float x : {-1.0f, 1.0f})
        for (float z : {-4.0f, 4.0f}) body.body_points.push_back({x, y, z});
    const t_vec3 mounts[3] = {{0, -1.2f, 3}, {-2.5f, -1.2f, -1.5f}, {2.5f, -1.2f, -1.5f}};
    for (int i = 0; i < 3; ++i) {
      h_gear_wheel& w = wheels[i];
      w.body = &body;
      w.mount = mounts[i];
      w.radius = 0.3f;
      w.mass = 40;
      w.inertia = {2, 2, 2};
      w.spring = 150000;
      w.damping_compression = w.damping_extension = 20000;
      w.max_damper_force = 30000;
      w.min_travel = -0.3f;
      w.max_travel = 0.2f;
      w.substep_time = 0.013f;
      body.gears.push_back({&w, w.mount, 0});
    }

    engine.power = 600000;
    engine.moment = 20;
    engine.min_rotation = 200;
    engine.max_rotation = 600;
    engine.reset();
    body.turn.y = heading;
    body.place_on_ground(0, 0, 0);
    engine.fit_torque_curve();
    engine.omega = engine.min_rotation;
    body.prepare_contact_points();
  }

  float ground_height() const { return land.ground.height(body.position.x, body.position.z); }
  float heading() const {
    const t_vec3 f = body.rotation.row(2);
    return std::atan2(f.x, f.z);
  }
  bool finite() const {
    bool ok = Finite(body.position) && Finite(body.velocity) && Finite(body.angular_velocity) && Finite(body.up) &&
              Finite(body.forward) && std::isfinite(body.gear_load) && std::isfinite(body.yaw_integral) &&
              std::isfinite(main_rotor.speed) && std::isfinite(tail_rotor.tilt_rate) && std::isfinite(engine.omega);
    for (const h_gear_wheel& w : wheels) ok = ok && std::isfinite(w.travel) && std::isfinite(w.turn.x);
    return ok;
  }
  // One step as the owner runs it, its contact points refilled after it, checked for NaNs and for
  // its queries: one batch of heights and one of materials for the gear, one height pair for the
  // look-ahead, one batch of heights and normals for the fuselage, the gear's material records.
  void step() {
    land.calls.clear();
    mat.calls.clear();
    body.step(DT);
    body.prepare_contact_points();
    ASSERT_TRUE(finite());
    EXPECT_EQ(land.calls.heights, 3);
    EXPECT_EQ(land.calls.height_points, 3 + 2 + 8);
    EXPECT_EQ(land.calls.normals, 1);
    EXPECT_EQ(land.calls.stray + mat.calls.stray + mat.calls.at_height, 0);
    EXPECT_EQ(mat.calls.materials, 1);
    EXPECT_EQ(mat.calls.material_points, 3);
    EXPECT_EQ(mat.calls.material, body.gear_load > 0.00001f && body.gear_load_moment > 0.00001f ? 6 : 3);
  }
  void run(float seconds) {
    const int n = static_cast<int>(std::lround(seconds / DT));
    for (int i = 0; i < n && !testing::Test::HasFatalFailure(); ++i) step();
  }
  // Lifts the body to the given height above the ground, at rest.
  void lift_to(float height) {
    body.position.y = ground_height() + height;
    body.velocity = body.angular_velocity = {};
    body.prepare_contact_points();
  }
  // Rotor speeds that about carry the body: the main rotor's lift 18000 x speed, the tail's
  // thrust input 1.73 times it as the autopilot moves them.
  void hover_speeds() {
    main_rotor.speed = body.mass * GRAVITY_ACCEL / 18000.0f;
    tail_rotor.tilt_rate = 1.73f * main_rotor.speed;
  }
};

TEST(HeliBody, PlacedTwoMetresAboveTheGroundLevelAndAtRest) {
  HeliRig r(8000, t_ground::flat(5), 1.0f);
  EXPECT_FLOAT_EQ(r.body.position.y, 7);
  EXPECT_TRUE(VecNear(r.body.velocity, {}));
  EXPECT_NEAR(r.heading(), 1.0f, 1e-5f);
  EXPECT_NEAR(r.body.up.y, 1, 1e-6f);
  EXPECT_EQ(r.body.airborne, 1);
  EXPECT_EQ(r.land.calls.height_map, 1);
}

TEST(HeliBody, SettlesOnItsGear) {
  HeliRig r;
  r.run(6);
  EXPECT_EQ(r.body.airborne, 0);
  EXPECT_NEAR(r.body.gear_load, r.body.mass * GRAVITY_ACCEL, 0.05f * r.body.mass * GRAVITY_ACCEL);
  EXPECT_LT(r.body.velocity.length(), 0.05f);
  EXPECT_GT(r.body.up.y, 0.999f);
  for (const t_gear_entry& e : r.body.gears) EXPECT_EQ(e.on_ground, 1);
  const float h = r.body.position.y - r.ground_height();
  EXPECT_GT(h, 1.0f);
  EXPECT_LT(h, 1.5f);
  EXPECT_EQ(r.body.unloaded_time, 0);
}

TEST(HeliBody, WithoutTheAutopilotTheRotorRunsDownToRest) {
  HeliRig r;
  r.main_rotor.speed = 3;
  r.run(2);
  EXPECT_NEAR(r.main_rotor.speed, 2, 1e-3f);
  r.run(5);
  EXPECT_EQ(r.main_rotor.speed, 0);
  EXPECT_EQ(r.tail_rotor.tilt_rate, 0);
  EXPECT_EQ(r.body.air_damping, 0);
}

TEST(HeliBody, EngineStopsAfterTheRotorStoodForThirtySeconds) {
  HeliRig r;
  int steps = 0;
  while (r.body.rotor_stopped_time <= 30.0f && steps < 2000) {
    r.step();
    ++steps;
    if (r.body.rotor_stopped_time <= 30.0f) {
      ASSERT_EQ(r.engine.running, 1) << steps;
    }
  }
  EXPECT_EQ(steps, 1201);  // 30 s and one step more
  EXPECT_EQ(r.engine.running, 0);
  for (int i = 0; i < 40; ++i) {
    r.engine.running = 1;  // whatever the owner did, the body switches it off again
    r.step();
    ASSERT_EQ(r.engine.running, 0) << i;
  }
  r.main_rotor.speed = 5;
  r.step();
  EXPECT_EQ(r.body.rotor_stopped_time, 0);
  EXPECT_EQ(r.engine.running, 1);
}

TEST(HeliBody, LiftsOffAndHoldsItsHeight) {
  HeliRig r;
  r.body.autopilot = 1;
  r.body.hover_height = 20;
  r.step();
  const float start_error = std::fabs(r.body.height_ahead - 20);
  float highest = 0;
  for (int i = 0; i < static_cast<int>(120 / DT) && !HasFatalFailure(); ++i) {
    r.step();
    highest = std::max(highest, r.body.position.y - r.ground_height());
  }
  EXPECT_EQ(r.body.airborne, 1);
  EXPECT_GT(highest, 10);
  EXPECT_LT(std::fabs(r.body.height_ahead - 20), 0.25f * start_error);
  EXPECT_GT(r.body.up.y, 0.9f);
}

TEST(HeliBody, AutopilotHoldsTheRotorAtItsTargetHeight) {
  HeliRig r;
  r.body.autopilot = 1;
  r.body.hover_height = 20;
  r.lift_to(20);
  r.main_rotor.speed = 4;
  r.tail_rotor.tilt_rate = 7;
  r.body.flight_forces(DT);
  EXPECT_FLOAT_EQ(r.body.height_ahead, 20);
  EXPECT_FLOAT_EQ(r.main_rotor.speed, 4);
  EXPECT_FLOAT_EQ(r.tail_rotor.tilt_rate, 7);
  EXPECT_EQ(r.body.airborne, 1);

  // Below the target and sinking, the rotor speeds up; above it and climbing, it slows down.
  r.body.position.y -= 5;
  r.body.velocity.y = -1;
  r.body.flight_forces(DT);
  EXPECT_GT(r.main_rotor.speed, 4);
  r.lift_to(30);
  r.main_rotor.speed = 4;
  r.body.velocity.y = 1;
  r.body.flight_forces(DT);
  EXPECT_LT(r.main_rotor.speed, 4);
}

TEST(HeliBody, LandsOnItsGear) {
  HeliRig r;
  r.body.autopilot = 1;
  r.body.hover_height = -10;
  r.lift_to(20);
  r.hover_speeds();
  float seconds = 0;
  while (r.body.airborne && seconds < 180 && !HasFatalFailure()) {
    r.step();
    seconds += DT;
  }
  EXPECT_EQ(r.body.airborne, 0) << seconds;
  r.run(10);
  EXPECT_EQ(r.body.airborne, 0);
  EXPECT_LT(r.body.velocity.length(), 0.1f);
  EXPECT_GT(r.body.up.y, 0.99f);
}

TEST(HeliBody, HeadingHoldTurnsTheShortWay) {
  HeliRig r;
  r.body.autopilot = 1;
  r.body.hover_height = 20;
  r.body.target_heading = 350.0f * MATH_PI / 180.0f;
  r.lift_to(20);
  r.hover_speeds();
  r.step();
  EXPECT_NEAR(r.body.yaw_integral, -0.0087266f, 2e-6f);
  const float start_error = std::fabs(r.heading() + 10.0f * MATH_PI / 180.0f);
  r.run(60);
  EXPECT_LT(r.heading(), 0.0f);  // turned to the left, towards -10 degrees
  EXPECT_LT(std::fabs(r.heading() + 10.0f * MATH_PI / 180.0f), 0.5f * start_error);

  // A target of several turns is flown modulo a turn.
  HeliRig s;
  s.body.target_heading = 4 * MATH_PI + 0.5f;
  s.body.flight_forces(DT);
  EXPECT_NEAR(s.body.target_heading, 0.5f, 1e-5f);
}

TEST(HeliBody, DestroyedMainModuleStopsTheLift) {
  struct Case {
    const char* name;
    float condition;
    bool empty_list;
    float main_max, tail_max;
  };
  const Case cases[] = {{"destroyed", 0, false, 4, 6}, {"half", 0.5f, false, 8, 15.5f}, {"no list", 0, true, 12, 25}};
  for (const Case& c : cases) {
    HeliRig r;
    if (c.empty_list)
      r.body.modules.clear();
    else
      r.body.modules[0].condition = c.condition;
    r.lift_to(50);
    r.body.autopilot = 1;
    r.body.hover_height = 100;  // far below: the controller asks for more
    r.main_rotor.speed = 30;
    r.tail_rotor.tilt_rate = 30;
    r.body.flight_forces(DT);
    EXPECT_FLOAT_EQ(r.main_rotor.speed, c.main_max) << c.name;
    EXPECT_FLOAT_EQ(r.tail_rotor.tilt_rate, c.tail_max) << c.name;
    r.body.sum_forces();
    if (c.condition == 0 && !c.empty_list)
      EXPECT_NEAR(r.body.force_sum.y, -r.body.mass * GRAVITY_ACCEL, 0.01f) << c.name;  // gravity alone
    else
      EXPECT_GT(r.body.force_sum.y, -0.9f * r.body.mass * GRAVITY_ACCEL) << c.name;
  }
}

TEST(HeliBody, UnloadedTimeRestartsAfterTenSeconds) {
  HeliRig r;
  r.lift_to(1000);
  float highest = 0;
  bool restarted = false;
  for (int i = 0; i < static_cast<int>(12 / DT) && !HasFatalFailure(); ++i) {
    const float before = r.body.unloaded_time;
    r.step();
    highest = std::max(highest, r.body.unloaded_time);
    if (r.body.unloaded_time < before) {
      restarted = true;
      EXPECT_GT(before, 10.0f);
      EXPECT_FLOAT_EQ(r.body.unloaded_time, DT);
    }
  }
  EXPECT_TRUE(restarted);
  EXPECT_LT(highest, 10.0f + 2 * DT);
}

TEST(HeliBody, GearRollingResistanceIsDroppedFromOneHundredKilonewtons) {
  struct Case {
    float moving_resistance;
    float speed;
    bool dropped;
  };
  // F = 10000 x resistance x v^2 per wheel.
  const Case cases[] = {{0.5f, 2, false}, {0.5f, 4.5f, true}, {1000, 0.5f, true}, {0.01f, 5, false}};
  for (const Case& c : cases) {
    HeliRig r;
    r.run(4);
    ASSERT_EQ(r.body.airborne, 0);
    r.mat.table[r.mat.field_id].moving_resistance = c.moving_resistance;
    r.body.velocity = {0, 0, c.speed};
    r.body.flight_forces(DT);
    int n = 0;
    for (const t_force& f : r.body.forces) {
      if (f.tag != 5) continue;
      ++n;
      const float expected = 10000.0f * c.moving_resistance * c.speed * c.speed;
      if (c.dropped) {
        EXPECT_TRUE(VecNear(f.force, {})) << c.speed;
      } else {
        EXPECT_NEAR(f.force.z, -expected, 0.01f * expected) << c.speed;
        EXPECT_NEAR(f.force.x, 0, 1e-3f);
      }
    }
    EXPECT_EQ(n, 3);
  }
}

TEST(HeliBody, GearFrictionHoldsSidewaysAndTheBrakeForwards) {
  HeliRig r;
  r.run(4);
  r.body.velocity = {1, 0, 0};
  r.run(1);
  EXPECT_LT(std::fabs(r.body.velocity.x), 0.1f);

  HeliRig free;
  free.body.gear_brake = 0;
  free.mat.table[free.mat.field_id].moving_resistance = 0;
  free.run(4);
  free.body.velocity = {0, 0, 1};
  free.run(1);
  EXPECT_GT(free.body.velocity.z, 0.8f);
  for (const h_gear_wheel& w : free.wheels) {
    EXPECT_GT(w.turn.x, 0.5f / w.radius);  // rolled forwards about a metre
    EXPECT_LT(w.dust_distance, -0.5f);
  }

  HeliRig braked;
  braked.mat.table[braked.mat.field_id].moving_resistance = 0;
  braked.run(4);
  braked.body.velocity = {0, 0, 1};
  braked.run(1);
  EXPECT_LT(braked.body.velocity.z, 0.1f);
}

TEST(HeliBody, StandsOnSlopedGround) {
  HeliRig r(8000, t_ground::sloped(0.1f));
  r.run(10);
  EXPECT_EQ(r.body.airborne, 0);
  EXPECT_LT(r.body.velocity.length(), 0.2f);
  EXPECT_GT(r.body.up.y, 0.98f);
}

}  // namespace
