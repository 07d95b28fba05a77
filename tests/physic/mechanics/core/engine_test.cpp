// The engine and gearbox: the fitted torque curve, torque and rotation steps, stalling and the
// idle governor, the starter, drive impulses and load, and the automatic gear choice.
#include <gtest/gtest.h>

#include <cmath>

#include "mechanics/core/t_engine.h"

namespace {

// An engine of 2000 torque units between 800 and 2600 rotation, flywheel 5.
t_engine Fitted(float moment = 5.0f) {
  t_engine e;
  e.reset();
  e.power = 2000;
  e.moment = moment;
  e.min_rotation = 800;
  e.max_rotation = 2600;
  e.fit_torque_curve();
  return e;
}

// A fitted engine running at omega in the gear (its previous gear too), its shift timer at the
// given seconds.
t_engine InGear(uint32_t gear, float omega, float shift_timer = 0.0f) {
  t_engine e = Fitted();
  e.running = 1;
  e.gear = e.prev_gear = gear;
  e.omega = omega;
  e.shift_timer = shift_timer;
  return e;
}

TEST(EngineTest, ResetDefaults) {
  t_engine e;
  e.omega = 123;
  e.moment = 7;
  e.gear = 5;
  e.gear_ratio[3] = 9;
  e.fuel = 1;
  e.charge = 3;
  e.running = 1;
  e.reset();
  EXPECT_EQ(e.omega, 123.0f);  // kept
  EXPECT_EQ(e.inertia_used, 7.0f);
  EXPECT_EQ(e.gear, 1u);
  EXPECT_EQ(e.prev_gear, 1u);
  EXPECT_EQ(e.top_gear, 7u);
  EXPECT_EQ(e.running, 0);
  EXPECT_EQ(e.no_stall, 1);
  EXPECT_EQ(e.fuel, 1000.0);
  EXPECT_EQ(e.charge, 60.0f);
  EXPECT_EQ(e.temperature, 293.0f);
  EXPECT_EQ(e.gear_ratio[3], 1.6f);
  EXPECT_EQ(e.gear_coupling[8], 0.25f);
}

TEST(EngineTest, TorqueCurveFit) {
  t_engine e = Fitted();
  EXPECT_EQ(e.inertia_used, 5.0f);
  EXPECT_NEAR(e.friction_linear, 7.2134995e-4, 1e-9);
  EXPECT_NEAR(e.friction_quartic / 4.0540508e-13, 1.0, 1e-4);
  EXPECT_NEAR(e.torque_scale, 180.0327, 0.01);
  // Net torque (drive less friction) is the power at mid-range and zero at maximum rotation.
  auto net = [&](float w) {
    return e.torque_scale *
           (std::pow(w - 720.0f, 0.4f) - e.friction_linear * w - e.friction_quartic * std::pow(w, 4.0f));
  };
  EXPECT_NEAR(net(1700), 2000.0f, 0.5f);
  EXPECT_NEAR(net(2600), 0.0f, 0.5f);
  EXPECT_DOUBLE_EQ(e.fuel_per_torque, 1.0 / 2000.0f);
  EXPECT_FLOAT_EQ(e.downshift_rotation, 1160);
  EXPECT_FLOAT_EQ(e.rev_match_floor, 1340);
  EXPECT_FLOAT_EQ(e.upshift_rotation, 2420);
  EXPECT_FLOAT_EQ(e.rate_limit, 360);
  EXPECT_FLOAT_EQ(e.rate_scale, 2000.0f / 1800.0f);
  t_engine weak = Fitted();
  weak.power = 0.5f;
  weak.fit_torque_curve();
  EXPECT_EQ(weak.fuel_per_torque, 1.0);
}

TEST(EngineTest, TorqueCases) {
  const float k = Fitted().torque_scale;
  struct Case {
    const char* name;
    float omega;
    int running, no_stall, starter, destroyed, disabled;
    float charge, temperature;
    double fuel;
    float throttle, torque;
    int running_after, lugging;
  } cases[] = {
      {"starter", 0, 0, 1, 1, 0, 0, 60, 293, 1000, 0, 400, 0, 0},
      {"starter without charge", 0, 0, 1, 1, 0, 0, 0, 293, 1000, 0, 0, 0, 0},
      {"idle boost", 400, 1, 0, 0, 0, 0, 60, 293, 1000, 1, 200, 1, 0},
      {"no boost without stalling", 400, 1, 1, 0, 0, 0, 60, 293, 1000, 1, 0, 1, 0},
      {"lugging", 900, 1, 1, 0, 0, 0, 60, 293, 1000, 1, k * std::pow(180.0f, 0.4f), 1, 1},
      {"half throttle", 1720, 1, 1, 0, 0, 0, 60, 293, 1000, 0.5f,
       0.5f * k * 1000.0f / 1000.0f * std::pow(1000.0f, 0.4f), 1, 0},
      {"hot", 1720, 1, 1, 0, 0, 0, 60, 381, 1000, 1, 0.5f * k * std::pow(1000.0f, 0.4f), 1, 0},
      {"destroyed", 1720, 1, 1, 0, 1, 0, 60, 293, 1000, 1, 0, 0, 0},
      {"transmission out", 1720, 1, 1, 0, 0, 1, 60, 293, 1000, 1, 0, 0, 0},
      {"no fuel", 1720, 1, 1, 0, 0, 0, 60, 293, -0.1, 1, 0, 0, 0},
      {"starter on a running engine", 1720, 1, 1, 1, 0, 0, 60, 293, 1000, 0, 400, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    t_engine e = Fitted();
    e.omega = c.omega;
    e.running = c.running;
    e.no_stall = c.no_stall;
    e.starter_engaged = static_cast<uint8_t>(c.starter);
    e.destroyed = c.destroyed;
    e.drive_disabled = c.disabled;
    e.charge = c.charge;
    e.temperature = c.temperature;
    e.fuel = c.fuel;
    EXPECT_NEAR(e.torque(c.throttle), c.torque, 0.01f);
    EXPECT_EQ(e.running, c.running_after);
    EXPECT_EQ(e.lugging, c.lugging);
  }
}

TEST(EngineTest, StepIntegratesFuelAndTemperature) {
  t_engine e = Fitted();
  e.running = 1;
  e.omega = 1700;
  e.idle_fuel_rate = 0.2f;
  e.step(400, 0.5f);
  // Fuel: 0.25 * 400 / 2000 * 0.5 + 0.2 * 0.5.
  EXPECT_NEAR(e.fuel, 1000.0 - 0.025 - 0.1, 1e-6);
  // Temperature: T1 = 293 + 0.5 * 1740 / 2600, then cooled by 3.3 * 0.5 * (T1 - 293) / 293.
  const float t1 = 293.0f + 0.5f * 1740.0f / 2600.0f;
  EXPECT_NEAR(e.temperature, t1 - 1.65f * (t1 - 293.0f) / 293.0f, 1e-4f);
  EXPECT_FLOAT_EQ(e.run_time, 0.5f);
  // Rotation: +400 * 0.5 / 5, then friction at 1740.
  const float s = 1740.0f;
  const float f = (e.friction_quartic * s * s * s * s + e.friction_linear * s) * e.torque_scale;
  EXPECT_NEAR(e.omega, 1740.0f - f * 0.5f / 5.0f, 0.01f);
}

TEST(EngineTest, FrictionNeverReversesTheRotation) {
  for (float w : {0.1f, -0.1f, 3.0f, -3.0f}) {
    t_engine e = Fitted(0.01f);
    e.omega = w;
    e.step(0, 1.0f);
    EXPECT_EQ(e.omega, 0.0f) << w;
  }
  // Turning slowly, it loses c1 k s dt / I each step: five times as much when stopped.
  t_engine run = Fitted(100.0f);
  run.omega = 50;
  run.starter_engaged = 1;
  run.step(0, 1.0f);
  t_engine off = Fitted(100.0f);
  off.omega = 50;
  off.step(0, 1.0f);
  EXPECT_NEAR(50.0f - run.omega, run.friction_linear * run.torque_scale * 50.0f / 100.0f, 1e-5f);
  EXPECT_NEAR(50.0f - off.omega, 5.0f * (50.0f - run.omega), 1e-4f);
}

TEST(EngineTest, IdleGovernorAndStall) {
  for (uint32_t gear : {0u, 1u, 2u, 3u, 5u}) {
    SCOPED_TRACE(gear);
    t_engine e = Fitted();
    e.running = 1;
    e.no_stall = 0;
    e.gear = gear;
    e.omega = 500;
    e.step(0, 0.003f);
    if (gear < 3) {
      EXPECT_EQ(e.omega, 800.0f);
      EXPECT_EQ(e.running, 1);
    } else {
      EXPECT_LT(e.omega, 800.0f);
      EXPECT_EQ(e.running, 0);
    }
  }
  // With no_stall the engine keeps running below minimum rotation in any gear.
  t_engine n = Fitted();
  n.running = 1;
  n.gear = 4;
  n.omega = 500;
  n.step(0, 0.003f);
  EXPECT_EQ(n.running, 1);
}

TEST(EngineTest, StarterRecharges) {
  t_engine e = Fitted();
  e.running = 1;
  e.omega = 1000;
  e.charge = 50;
  e.step(0, 0.5f);
  EXPECT_FLOAT_EQ(e.charge, 50.5f);
  e.charge = 59.9f;
  e.step(0, 0.5f);
  EXPECT_FLOAT_EQ(e.charge, 60.0f);
  e.no_stall = 0;
  e.charge = 50;
  e.step(0, 0.5f);
  EXPECT_FLOAT_EQ(e.charge, 50.0f);
  EXPECT_FLOAT_EQ(e.starter_charge(), 50.0f / 60.0f);
  e.charge = -1;
  EXPECT_EQ(e.starter_charge(), 0.0f);
  e.recharge_starter(false);
  EXPECT_EQ(e.charge, -1.0f);
  e.recharge_starter(true);
  EXPECT_EQ(e.charge, 60.0f);
}

// Cranks a stopped engine for the given time in 0.025 s ticks of 0.003 s sub-steps.
void Crank(t_engine& e, float seconds) {
  for (float t = 0; t < seconds; t += 0.025f) e.step_substeps(e.torque(0), 0.025f);
}

TEST(EngineTest, StartingWithTheStarter) {
  // A light flywheel passes minimum rotation within the starter's half second: it runs, and
  // idles in neutral once the starter lets go.
  t_engine light = Fitted(0.2f);
  light.no_stall = 0;
  light.start(true);
  EXPECT_EQ(light.starter_engaged, 1);
  EXPECT_NEAR(light.torque(0), 400.0f, 1e-3f);
  Crank(light, 1.0f);
  EXPECT_EQ(light.running, 1);
  EXPECT_EQ(light.starter_engaged, 0);
  EXPECT_GE(light.omega, 800.0f);
  EXPECT_NEAR(light.charge, 59.5f, 0.03f);

  // A heavy one does not get there: the starter stops after half a second and it stays off.
  t_engine heavy = Fitted(5.0f);
  heavy.no_stall = 0;
  heavy.start(false);
  Crank(heavy, 1.0f);
  EXPECT_EQ(heavy.running, 0);
  EXPECT_EQ(heavy.starter_engaged, 0);
  EXPECT_LT(heavy.omega, 800.0f);
  EXPECT_NEAR(heavy.starter_time, 0.5f, 0.004f);
}

TEST(EngineTest, SubSteps) {
  // 0.025 s runs as eight steps of 0.003 s and one of the remainder.
  t_engine a = Fitted(), b = Fitted();
  a.running = b.running = 1;
  a.omega = b.omega = 1500;
  a.step_substeps(300, 0.025f);
  float t = 0.025f;
  while (t > 0.003f) {
    b.step(300, 0.003f);
    t -= 0.003f;
  }
  b.step(300, t);
  EXPECT_EQ(a.omega, b.omega);
  EXPECT_EQ(a.run_time, b.run_time);
  EXPECT_EQ(a.temperature, b.temperature);

  // No step of zero or less ever runs; a sub-step length of zero or less takes the whole step.
  t_engine z = Fitted();
  z.omega = 1500;
  z.step_substeps(300, 0.0f);
  z.step_substeps(300, -0.1f);
  EXPECT_EQ(z.omega, 1500.0f);
  EXPECT_EQ(z.run_time, 0.0f);
  t_engine w = Fitted(), one = Fitted();
  w.omega = one.omega = 1500;
  w.step_substeps(300, 0.025f, 0.0f);
  one.step(300, 0.025f);
  EXPECT_EQ(w.omega, one.omega);
  EXPECT_EQ(w.run_time, 0.025f);
}

TEST(EngineTest, DriveImpulse) {
  t_engine e = Fitted();
  e.omega = 1000;
  e.gear = 2;
  // G = 3600: the common rotation is (10 * 1000 + 1000 * 5) / (1000 / 3600 + 5).
  const float eq = 15000.0f / (1000.0f / 3600.0f + 5.0f);
  EXPECT_NEAR(e.drive_impulse(10, 1000, 1), (1000.0f - eq) * 0.7f * 5.0f, 0.05f);
  // Half-way through a shift to third the ratio is the mean of 1.6 and 4, with third's coupling.
  e.gear = 3;
  const float g = 900.0f * 2.8f;
  const float eq3 = 15000.0f / (1000.0f / g + 5.0f);
  EXPECT_NEAR(e.drive_impulse(10, 1000, 0.5f), (1000.0f - eq3) * 0.5f * 5.0f, 0.05f);
  EXPECT_NEAR(e.drive_impulse(10, 1000, 7.0f), e.drive_impulse(10, 1000, 1.0f), 1e-3f);  // blend clamped
  // Reverse turns the vehicle's speed round.
  e.gear = 0;
  const float eqr = (-1.0f * -10.0f * 1000.0f + 5000.0f) / (1000.0f / 1800.0f + 5.0f);
  EXPECT_NEAR(e.drive_impulse(-10, 1000, 1), (1000.0f - eqr) * -0.9f * 5.0f, 0.05f);
  e.gear = 1;
  EXPECT_EQ(e.drive_impulse(10, 1000, 1), 0.0f);
  e.gear = 2;
  e.drive_disabled = 1;
  EXPECT_EQ(e.drive_impulse(10, 1000, 1), 0.0f);
}

TEST(EngineTest, LoadAndWheelSpeed) {
  t_engine e = Fitted();
  e.running = 1;
  e.omega = 1000;
  e.gear = 1;
  e.apply_load(-500, 0.025f);
  EXPECT_EQ(e.omega, 1000.0f);  // neutral: the load does not reach the engine
  EXPECT_EQ(e.wheel_speed(), 0.0f);
  EXPECT_NEAR(e.engine_load, std::sqrt((3.0f * 1000.0f / 0.025f + 50.0f) / 2600.0f), 1e-3f);
  e.gear = 2;
  e.apply_load(-350, 0.025f);
  EXPECT_FLOAT_EQ(e.omega, 900.0f);  // -350 / (0.7 * 5)
  EXPECT_NEAR(e.engine_load, std::sqrt(0.05f * 900.0f / 2600.0f), 1e-5f);
  EXPECT_FLOAT_EQ(e.wheel_speed(), 900.0f / 3600.0f);
  e.apply_load(-1e6f, 0.025f);
  EXPECT_EQ(e.omega, -100.0f);
  EXPECT_EQ(e.engine_load, 0.0f);  // a backward rotation gives no load
  e.running = 0;
  e.omega = 1000;
  e.apply_load(0, 0.025f);
  EXPECT_EQ(e.engine_load, 0.0f);
  // A gear past the table reads its last entry.
  e.gear = 12;
  EXPECT_FLOAT_EQ(e.wheel_speed(), 1000.0f / (900.0f * 0.08f));
}

TEST(EngineTest, DirectionForcesGear) {
  struct Case {
    float throttle;
    uint32_t gear_before, gear_after;
    int direction;
  } cases[] = {{-1, 4, 0, -1}, {0, 4, 1, 0}, {1, 1, 2, 1}, {1, 0, 2, 1}};
  for (const Case& c : cases) {
    t_engine e = InGear(c.gear_before, 1500);
    e.throttle = c.throttle;
    e.auto_gear(1.0f, 0.025f, 0, 1);
    EXPECT_EQ(e.direction, c.direction) << c.throttle;
    EXPECT_EQ(e.gear, c.gear_after) << c.throttle;
    EXPECT_EQ(e.gear_changed, c.gear_after != c.gear_before ? 1 : 0);
  }
  // A stopped engine is put in neutral when driven.
  t_engine off = Fitted();
  off.throttle = 1;
  off.gear = 4;
  off.auto_gear(1.0f, 0.025f, 0, 1);
  EXPECT_EQ(off.gear, 1u);
}

TEST(EngineTest, AutomaticShifts) {
  // Upshift with rev matching: 576 * 0.7 * 1.6 + 0.2 * 2500 is below the floor of 1340.
  t_engine up = InGear(2, 2500, 2.0f);
  up.throttle = 1;
  up.auto_gear(0.7f, 0.025f, 0, 1);
  EXPECT_EQ(up.gear, 3u);
  EXPECT_EQ(up.shift_timer, 0.0f);
  EXPECT_EQ(up.omega, 1340.0f);
  EXPECT_EQ(up.prev_omega, 1340.0f);
  EXPECT_EQ(up.rev_matched, 1);
  EXPECT_EQ(up.gear_changed, 1);
  EXPECT_EQ(up.prev_gear, 3u);
  // The next call cannot shift again: the timer needs more than a second.
  up.omega = 2600;
  up.auto_gear(5.0f, 0.025f, 0, 1);
  EXPECT_EQ(up.gear, 3u);

  // Too slow for the gear: one downshift, and no upshift in the same call.
  t_engine down = InGear(4, 1000, 5.0f);
  down.throttle = 1;
  down.prev_omega = 1000;
  down.auto_gear(10.0f, 0.025f, 0, 1);
  EXPECT_EQ(down.gear, 3u);
  EXPECT_EQ(down.shift_timer, 0.0f);
  EXPECT_EQ(down.rev_matched, 0);

  // Manual gears: the driver's input shifts nothing, the automatic flag still does.
  t_engine manual = InGear(4, 1000);
  manual.throttle = 1;
  manual.manual_gears = 1;
  manual.prev_omega = 1000;
  manual.auto_gear(10.0f, 0.025f, 0, 1);
  EXPECT_EQ(manual.gear, 4u);
  manual.auto_gear(10.0f, 0.025f, 1, 1);
  EXPECT_EQ(manual.gear, 3u);

  // From neutral under the automatic flag alone: only the rotation and the timer count.
  t_engine neutral = InGear(1, 2500, 1.5f);
  neutral.direction = 1;
  neutral.auto_gear(0.0f, 0.025f, 1, 0);
  EXPECT_EQ(neutral.gear, 2u);
  EXPECT_EQ(neutral.rev_matched, 0);

  // A gear above the top gear is brought down first; the top gear is never passed.
  t_engine top = InGear(5, 2590, 2.0f);
  top.direction = 1;
  top.top_gear = 5;
  top.gear = 9;
  top.prev_omega = 2590;
  top.auto_gear(100.0f, 0.025f, 1, 0);
  EXPECT_EQ(top.gear, 5u);
}

TEST(EngineTest, RotationRateIsFiltered) {
  t_engine e = Fitted();
  e.prev_omega = 1000;
  e.omega = 1001;
  e.direction = 0;
  e.auto_gear(0, 0.025f, 0, 0);
  // 1 / 0.025 * 2000 / 1800 = 44.4, a tenth of it kept.
  EXPECT_NEAR(e.rotation_rate, 4.4444f, 1e-3f);
  e.omega = 3000;
  e.auto_gear(0, 0.025f, 0, 0);
  EXPECT_NEAR(e.rotation_rate, 36.0f + 0.9f * 4.4444f, 1e-3f);  // limited to 360
  EXPECT_NEAR(e.gear_clock, 0.05f, 1e-6f);
}

}  // namespace
