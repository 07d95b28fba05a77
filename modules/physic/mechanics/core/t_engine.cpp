/*
 * Turns a throttle request into torque, integrates the engine's rotation and trades impulses with
 * the vehicle through the gearbox. The shared state is omega: step spins it with the torque it is
 * given, drive_impulse weighs it against the vehicle's speed, apply_load takes the reaction from
 * it and auto_gear chooses the gear by it. fit_torque_curve has to run before them, because the
 * curve and shift limits it derives start at zero.
 */
#include "t_engine.h"

#include <algorithm>
#include <cmath>

#include "phys_math.h"

void t_engine::reset() {
  inertia_used = moment;
  running = 0;
  no_stall = 1;
  destroyed = 0;
  gear_clock = 0;
  throttle = 0;
  run_time = 0;
  load_prev_omega = 0;
  fuel_per_torque = 1.0;
  gear = 1;
  prev_gear = 1;
  top_gear = 7;
  shift_timer = 0;
  gear_changed = 0;
  lugging = 0;
  rev_matched = 0;
  fuel = 1000.0;
  temperature = 293;
  ambient_temperature = 293;
  cooling = 1.0f;
  idle_fuel_rate = 0;
  drive_disabled = 0;
  manual_gears = 0;
  charge = 60.0f;
  starter_engaged = 0;
  starter_time = 0;
  static constexpr float RATIOS[GEAR_COUNT] = {-2.0f, 0.0f, 4.0f, 1.6f, 1.0f, 0.6f, 0.3f, 0.2f, 0.1f, 0.08f};
  static constexpr float COUPLINGS[GEAR_COUNT] = {-0.9f, 0.0f, 0.7f, 0.5f, 0.45f, 0.4f, 0.35f, 0.2f, 0.25f, 0.2f};
  std::copy(std::begin(RATIOS), std::end(RATIOS), gear_ratio);
  std::copy(std::begin(COUPLINGS), std::end(COUPLINGS), gear_coupling);
}

// Friction is fitted against the full-throttle curve (omega - 0.9 * min_rotation)^0.4. Its linear
// part takes a tenth of the drive at the minimum rotation, and friction as a whole takes all of it
// at the maximum, so acceleration ends there. torque_scale then makes the net torque halfway
// between the two equal to power.
void t_engine::fit_torque_curve() {
  const float m = min_rotation, big_m = max_rotation, p = power;
  inertia_used = moment;
  friction_linear = 0.1f * float_pow(0.1f * m, 0.4f) / m;
  friction_quartic = (float_pow(big_m - 0.9f * m, 0.4f) - friction_linear * big_m) / (big_m * big_m * big_m * big_m);
  const float mid = (big_m + m) * 0.5f;
  torque_scale =
      p / (float_pow(mid - 0.9f * m, 0.4f) - mid * friction_linear - mid * mid * mid * mid * friction_quartic);
  fuel_per_torque = p > 1.0f ? 1.0 / p : 1.0;
  rotation_rate = 0;
  prev_omega = 0;
  const float span = big_m - m;
  rate_limit = 0.2f * span;
  downshift_rotation = m + 0.2f * span;
  rev_match_floor = m + 0.3f * span;
  upshift_rotation = m + 0.9f * span;
  rate_scale = 2000.0f / span;
}

float t_engine::torque(float throttle_request) {
  float tau = (starter_engaged && charge > 0) ? 0.2f * power : 0.0f;
  if (destroyed || drive_disabled) running = 0;
  if (fuel < 0) running = 0;
  // The curve starts at 0.9 of the minimum rotation, so returning here keeps a negative base out
  // of the power below.
  if (omega < 0.91f * min_rotation) {
    if (running && no_stall == 0) tau += 0.1f * power;  // idle boost
    return tau;
  }
  if (omega < 1.2f * min_rotation && throttle_request > 0.9f) lugging = 1;
  // The divisor stays 1 up to a temperature of 371; at 381 it is 2 and the throttle's torque is
  // halved.
  const float heat = std::max(0.1f * (temperature - 371.0f) + 1.0f, 1.0f);
  if (running) tau += throttle_request * torque_scale * float_pow(omega - 0.9f * min_rotation, 0.4f) / heat;
  return tau;
}

void t_engine::step(float tau, float dt) {
  omega += tau * dt / inertia_used;
  fuel -= 0.25 * tau * fuel_per_torque * dt + static_cast<double>(idle_fuel_rate) * dt;
  const float t1 = temperature + dt * omega / max_rotation;
  // Cooling grows with the excess over ambient: at maximum rotation, with cooling 1 and ambient
  // 293, the temperature settles near 382.
  temperature = t1 - 3.3f * dt * cooling * (t1 - ambient_temperature) / ambient_temperature;

  // Friction works against the rotation and never carries it through zero; a stopped engine
  // without its starter turns five times as hard.
  float s = std::fabs(omega);
  if (!running && !starter_engaged) s *= 5.0f;
  const float sign = omega < 0 ? 1.0f : -1.0f;
  float f;
  if (s < 0.5f * min_rotation)
    f = friction_linear * torque_scale * sign * s;
  else
    f = (friction_quartic * s * s * s * s + friction_linear * s) * torque_scale * sign;
  omega += f * dt / inertia_used;
  // The sign was taken before friction acted, so a positive product means friction has pushed the
  // rotation past zero.
  if (sign * omega > 0) omega = 0;

  if (omega < min_rotation) {
    if (running && gear < 3)
      omega = min_rotation;  // idle governor in reverse, neutral and first gear
    else if (no_stall == 0)
      running = 0;  // stall
  } else if (no_stall == 1 && !starter_engaged) {
    charge = std::min(charge + dt, 60.0f);
  }

  if (starter_engaged) {
    charge -= dt;
    starter_time += dt;
    if (starter_time > 0.5f) starter_engaged = 0;
    if (omega > min_rotation) running = 1;
  }
  run_time += dt;
}

void t_engine::step_substeps(float tau, float dt, float substep) {
  if (!(dt > 0)) return;
  if (!(substep > 0)) substep = dt;
  run_in_substeps(dt, substep, 0.0f, [this, tau](float h) { step(tau, h); });
}

float t_engine::drive_impulse(float v, float mass, float blend) {
  const float b = clamp_value(blend, 0.0f, 1.0f);
  const uint32_t g = gear;
  // First gear has only neutral beneath it, so blending starts at gear 3: with the default ratios
  // a blend of 0.5 gives 0.5 * 1.6 + 0.5 * 4 = 2.8.
  const uint32_t g_low = g > 2 ? g - 1 : g;
  const float r = b * ratio(g) + (1.0f - b) * ratio(g_low);  // carries the ratio across a shift
  if (std::fabs(r) < 0.00001f || drive_disabled) return 0.0f;
  const float big_g = 900.0f * r;
  const float sigma = big_g < 0 ? -1.0f : 1.0f;
  // The rotation at which engine and vehicle would turn together.
  const float omega_eq = (sigma * v * mass + omega * inertia_used) / (mass / std::fabs(big_g) + inertia_used);
  // At ratio 1 a rotation of 1800 matches a speed of 2, so omega_eq is also 1800 and the impulse
  // is 0.
  return (omega - omega_eq) * coupling(g) * inertia_used;
}

void t_engine::apply_load(float impulse, float dt) {
  // Dividing by the coupling undoes the factor in drive_impulse, so handing back the negative of
  // its result in the same unblended gear brings omega to omega_eq. Neutral is skipped because its
  // coupling is 0.
  if (std::fabs(ratio(gear)) > 0.00001f) omega += impulse / (coupling(gear) * inertia_used);
  if (omega < -100.0f) omega = -100.0f;
  const float d = 3.0f * (omega - load_prev_omega) / dt;
  // A rotation turning backwards would give a negative root argument: it reads as no load.
  const float arg = d > 0 ? (d + 0.05f * omega) / max_rotation : 0.05f * omega / max_rotation;
  engine_load = arg > 0 ? std::sqrt(arg) : 0.0f;
  load_prev_omega = omega;
  if (!running) engine_load = 0;
}

float t_engine::wheel_speed() const {
  const float r = ratio(gear);
  return std::fabs(r) > 0.00001f ? omega / (900.0f * r) : 0.0f;
}

void t_engine::auto_gear(float v, float dt, int32_t auto_flag, int32_t drive_flag) {
  if (gear > top_gear) gear = top_gear;
  shift_timer += dt;
  gear_clock += dt;
  const float rate = clamp_value((omega - prev_omega) / dt * rate_scale, -rate_limit, rate_limit);
  rotation_rate = 0.1f * rate + 0.9f * rotation_rate;
  prev_omega = omega;

  if (drive_flag) direction = throttle > 0 ? 1 : (throttle < 0 ? -1 : 0);
  if (direction == -1)
    gear = 0;
  else if (direction == 0)
    gear = 1;
  else if (drive_flag && direction == 1 && gear < 2)
    gear = 2;

  if ((auto_flag || (drive_flag && manual_gears == 0)) && direction == 1) {
    // Falling rotation makes rotation_rate negative and raises the threshold: a limit of 1200 with
    // a rate of -100 already shifts down below 1300.
    if (gear > 2 && (downshift_rotation - rotation_rate > omega || 0.3f * omega / (900.0f * ratio(gear)) > v)) {
      gear -= 1;
      shift_timer = 0;
    }
    // Neutral skips the speed test, which would divide by its ratio of 0; other gears wait until
    // the vehicle has nearly caught up with the engine.
    if (upshift_rotation - rotation_rate < omega && shift_timer > 1.0f &&
        (gear == 1 || v > 0.9f * omega / (900.0f * ratio(gear)))) {
      shift_timer = 0;
      if (gear < top_gear) gear += 1;
    }
  }
  if (drive_flag && !running) {
    gear = 1;
    shift_timer = 0;
  }
  // Rev matching after an upshift: the rotation drops towards what the new gear turns at.
  if (gear > 2 && gear > prev_gear) {
    // With the default ratios, going from gear 3 to 4 at 2600 and speed 2600 / 1440 = 1.81 gives
    // 1040 + 520 = 1560.
    const float matched = std::max(576.0f * v * ratio(gear) + 0.2f * omega, rev_match_floor);
    if (matched < omega && matched > min_rotation) {
      omega = matched;
      // Without this the next call would read the drop as a fast fall in rotation and lean towards
      // a downshift.
      prev_omega = matched;
      rev_matched = 1;
    }
  }
  if (gear != prev_gear) gear_changed = 1;
  prev_gear = gear;
}

float t_engine::starter_charge() const { return clamp_value(charge / 60.0f, 0.0f, 1.0f); }

void t_engine::recharge_starter(bool full) {
  if (full) charge = 60.0f;
}

// Each call restarts the half-second window after which step releases the starter, so longer
// cranking needs repeated calls.
void t_engine::start(bool full) {
  starter_engaged = 1;
  starter_time = 0;
  if (full) charge = 60.0f;
}
