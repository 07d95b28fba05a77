// The engine, gearbox and starter model every vehicle holds: a flywheel driven by a fitted torque
// curve, with friction, fuel, temperature, an idle governor, stalling, a starter with a charge, a
// gearbox that exchanges drive impulses with the running gear and an automatic gear choice with
// rev matching. Gear indexes: 0 reverse, 1 neutral, 2 first forward gear, 3 second, ...
#pragma once

#include <cstdint>

struct t_engine {
  static constexpr uint32_t GEAR_COUNT = 10;
  // Sub-step length of the owners that integrate the rotation in small steps.
  static constexpr float SUBSTEP = 0.003f;

  float omega = 0;             // rotation speed ("Current rotation")
  float moment = 0;            // flywheel moment of inertia ("Engine moment")
  float inertia_used = 0;      // working moment of inertia
  float torque_scale = 0;      // k of the torque curve
  float friction_linear = 0;   // c1
  float friction_quartic = 0;  // c4
  int32_t running = 0;
  int32_t no_stall = 1;
  int32_t destroyed = 0;
  float gear_clock = 0;
  float throttle = 0;
  float run_time = 0;
  float load_prev_omega = 0;
  float engine_load = 0;
  float power = 0;  // "Engine power"
  double fuel_per_torque = 1.0;
  float min_rotation = 0;  // "Minimum rotation"
  float max_rotation = 0;  // "Maximum rotation"
  uint32_t gear = 1;
  uint32_t prev_gear = 1;
  uint32_t top_gear = 7;
  float shift_timer = 0;
  uint8_t gear_changed = 0;
  uint8_t lugging = 0;
  uint8_t rev_matched = 0;
  uint8_t flooded = 0;    // the air intake is under water
  float exhaust = 0;      // what the exhaust timers fall by this tick: dt x rotation / minimum rotation while running
  int32_t direction = 0;  // -1 reverse, 0 stop, 1 forward
  double fuel = 1000.0;
  float temperature = 293;
  float ambient_temperature = 293;
  float cooling = 1.0f;
  float idle_fuel_rate = 0;
  int32_t drive_disabled = 0;
  int32_t manual_gears = 0;
  float charge = 60.0f;  // starter charge in seconds
  uint8_t starter_engaged = 0;
  float starter_time = 0;
  float downshift_rotation = 0;
  float rev_match_floor = 0;
  float upshift_rotation = 0;
  float rotation_rate = 0;
  float prev_omega = 0;
  float rate_limit = 0;
  float rate_scale = 0;
  // Two values the chassis copies in from its parameters; the engine does not read them.
  float engine_extra[2] = {0, 0};
  // The gear the driver last asked for (a request above the top gear reads the top gear).
  uint32_t requested_gear = 1;
  float gear_ratio[GEAR_COUNT] = {-2.0f, 0.0f, 4.0f, 1.6f, 1.0f, 0.6f, 0.3f, 0.2f, 0.1f, 0.08f};
  float gear_coupling[GEAR_COUNT] = {-0.9f, 0.0f, 0.7f, 0.5f, 0.45f, 0.4f, 0.35f, 0.2f, 0.25f, 0.2f};

  // Defaults of a new engine; the parameters, the rotation and the curve are kept.
  void reset();
  // Derives the torque curve and the shift points from power, moment and the two rotations
  // (needs min_rotation > 0 and max_rotation > 0.9 * min_rotation).
  void fit_torque_curve();
  float torque(float throttle_request);
  void step(float torque_value, float dt);
  // Runs step in sub-steps of at most the given length; the last one takes the remainder. Nothing
  // runs for a dt of zero or less, and a sub-step length of zero or less means one whole step.
  void step_substeps(float torque_value, float dt, float substep = SUBSTEP);
  float drive_impulse(float speed, float mass, float blend);
  void apply_load(float impulse, float dt);
  float wheel_speed() const;
  void auto_gear(float speed, float dt, int32_t auto_flag, int32_t drive_flag);
  float starter_charge() const;
  void recharge_starter(bool full);
  void start(bool full);

  // Table index of a gear; gears past the table use its last entry.
  static uint32_t gear_index(uint32_t g) { return g < GEAR_COUNT ? g : GEAR_COUNT - 1; }
  float ratio(uint32_t g) const { return gear_ratio[gear_index(g)]; }
  float coupling(uint32_t g) const { return gear_coupling[gear_index(g)]; }
};
