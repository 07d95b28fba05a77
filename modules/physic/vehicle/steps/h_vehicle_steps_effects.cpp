// The vehicle base's visual-effect steps: smoke from hit marks and exhausts, dust, the air
// intake, the fire-activity decay, and the part animations of the launcher, the gun smoke and
// the trench digger.
#include <algorithm>
#include <bit>
#include <cmath>

#include "i_coldet.h"
#include "i_env.h"
#include "i_explgen.h"
#include "i_landman.h"
#include "i_meshtech.h"
#include "i_random.h"
#include "i_tactics.h"
#include "vehicle/h_vehicle.h"

namespace {

constexpr float TWO_PI = 2.0f * MATH_PI;

// Part animators by index.
constexpr int LAUNCHER_ANIMATOR = 0;
constexpr int DIGGER_ANIMATOR = 1;
constexpr int GUN_SMOKE_ANIMATOR = 2;

// Hit-mark smoke: the dense puff (variant 2) and the plume (variant 1, 4 larger).
constexpr uint32_t SMOKE_DENSE = 2;
constexpr uint32_t SMOKE_PLUME = 1;
constexpr float PLUME_GROWTH = 4.0f;
// Multiplied by the mark's own weight when a timer is reset, so a weight of 3 puffs every 0.3 s
// and a heavier mark smokes less often.
constexpr float DENSE_INTERVAL = 0.1f;
constexpr float PLUME_INTERVAL = 0.2f;
constexpr float DRIFT = 2.0f;

constexpr float EXHAUST_INTERVAL = 2.0f;
constexpr float EXHAUST_SPEED = 2.0f;

constexpr float AIR_CHECK_INTERVAL = 0.5f;
constexpr float FLOODED_LEAVE = 15.0f;
constexpr uint32_t LEAVE_VEHICLE = 0xBFFFFFFFu;

constexpr float DUST_INTERVAL = 0.1f;
constexpr float DUST_SPEED = 5.0f;

// Radians per second: a full turn takes about 4.2 s.
constexpr float ROTOR_RATE = 1.5f;
constexpr float DIG_INTERVAL = 0.05f;
constexpr float DIG_DEPTH = 0.1f;
constexpr float DIG_SPEED = 0.3f;
constexpr float DIG_BRAKE = 0.95f;
constexpr float PIT_REPORT_DISTANCE = 15.0f;
constexpr int DIG_DUST_COUNT = 3;

constexpr float GUN_SMOKE_SPEED = 5.0f;
constexpr uint32_t GUN_SMOKE_KIND = 18;

// Matrices here act on row vectors, so the fourth row holds the position.
t_vec3 Translation(const t_matrix& m) { return {m._41, m._42, m._43}; }

}  // namespace

// Ages every mark and sends at most one puff of each variant per mark and step. Erasing yields the
// next mark, which is why that path skips the increment at the bottom.
void h_vehicle::hit_marks_step(float dt) {
  for (auto mark = m_hit_marks.begin(); mark != m_hit_marks.end();) {
    mark->lifetime -= dt;
    if (mark->lifetime <= 0) {
      mark = m_hit_marks.erase(mark);
      continue;
    }
    mark->timer_one -= dt;
    mark->timer_two -= dt;
    if (mark->timer_one < 0 || mark->timer_two < 0) {
      // The lifetime is above 0 here because spent marks were erased above. Smoke shrinks with the
      // square root of what is left: with 25 s left and weight_two 4, s is 5, a is 20, the size is
      // 10 and the speed about 4.9.
      const float s = std::sqrt(mark->lifetime);
      const float a = s * mark->weight_two;
      const float b = s * mark->weight_one;
      const float size = std::clamp(0.5f * a, 5.0f, 30.0f);
      const float density = std::clamp(0.1f * b, 0.01f, 1.0f);
      const float speed = std::sqrt(1.2f * a);
      const float spread = 0.04f * b;
      // Stays at 1 until 1.25 s remain, then fades, reaching the floor of 0.2 at 0.05 s.
      const float opacity = std::clamp(std::sqrt(0.8f * mark->lifetime), 0.2f, 1.0f);
      // Drawn once per mark, so a dense puff and a plume sent in the same step drift the same way.
      const float phi = random(TWO_PI, 0.0f);
      t_matrix node;
      if (m_meshtech) m_meshtech->get_node_matrix(m_model_instance, mark->node, &node, 0);
      // The mark's point is kept relative to its node, so the smoke stays with the part when that
      // part moves.
      const t_vec3 point = vec3_transform_coord(mark->point, node);
      // The puff drifts sideways and its size rides in the vector's y, as for every smoke the
      // vehicle sends; the rise speed travels as a float in the fourth word.
      auto send = [&](uint32_t variant, float puff_size) {
        const t_effect_puff puff(point, t_vec3(DRIFT * std::cos(phi), puff_size, DRIFT * std::sin(phi)), variant,
                                 density, spread, std::bit_cast<uint32_t>(speed), opacity, 1);
        if (m_explgen) m_explgen->spawn(&puff.head);
      };
      if (mark->timer_one < 0) {
        send(SMOKE_DENSE, size);
        mark->timer_one = DENSE_INTERVAL * mark->weight_one;
      }
      if (mark->timer_two < 0) {
        send(SMOKE_PLUME, size + PLUME_GROWTH);
        mark->timer_two = PLUME_INTERVAL * mark->weight_two;
      }
    }
    ++mark;
  }
}

// The timers run on engine turns rather than plain time: at the minimum rotation a pipe puffs
// every 2 s, at twice that every second. With the engine off the step is 0 and the timers stand
// still. The test on min_rotation also guards the division.
void h_vehicle::exhaust_step(float dt) {
  const bool running = m_engine.running != 0 && m_engine.min_rotation > 0;
  m_engine.exhaust = running ? dt * m_engine.omega / m_engine.min_rotation : 0.0f;
  for (int j = 0; j < 2; ++j) {
    const uint32_t node = part_node(ROLE_EXHAUST_FIRST + j);
    if (node == 0) continue;
    float& timer = m_exhaust_timer[j];
    timer -= m_engine.exhaust;
    if (timer >= 0) continue;
    // Reset before the matrix is read, so a failed read costs this puff and the next try comes a
    // full interval later.
    timer = EXHAUST_INTERVAL;
    t_matrix m;
    if (!m_meshtech || m_meshtech->get_node_matrix(m_model_instance, node, &m, 0) != 0) continue;
    const t_vec3 out = -m.row(2).normalized() * EXHAUST_SPEED;
    const t_effect_puff puff(Translation(m), out, 1, 0.0f, m_engine.power / 1000000.0f, 1, 0.95f, 1);
    if (m_explgen) m_explgen->spawn(&puff.head);
  }
}

// The intake's height is compared with the water level only every 0.5 s, but the flooded time
// grows on every step from the last result. A failed read keeps that result, and one dry reading
// sets the time back to 0.
void h_vehicle::air_intake_step(float dt) {
  const uint32_t node = part_node(ROLE_AIR_INTAKE);
  if (node == 0) return;
  m_air_timer -= dt;
  if (m_air_timer <= 0) {
    m_air_timer = AIR_CHECK_INTERVAL;
    t_matrix m;
    if (m_env && m_meshtech && m_meshtech->get_node_matrix(m_model_instance, node, &m, 0) == 0)
      m_engine.flooded = m._42 < m_env->get_params()->water_level ? 1 : 0;
  }
  if (m_engine.flooded)
    m_flooded_time += dt;
  else
    m_flooded_time = 0;
  // Repeats on every step past the limit for as long as the crew count, refreshed by count_crew,
  // is above 0.
  if (m_flooded_time > FLOODED_LEAVE && m_live_crew > 0) notify_crew(LEAVE_VEHICLE);
}

void h_vehicle::dust_step(float dt) {
  const uint32_t node = part_node(ROLE_HULL);
  if (node == 0) return;
  // The rate scales the clock: at 2 a puff comes about every 0.05 s, at 0 none comes.
  m_dust_timer -= dt * m_dust_rate;
  if (m_dust_timer >= 0) return;
  m_dust_timer = DUST_INTERVAL;
  float r[3] = {0, 0, 0};
  if (m_random) {
    t_random_req req{3, r, 2.0f, -1.0f, 0.0f};
    m_random->next(random_stream(), &req);
  }
  t_node_box box;
  if (!m_meshtech || m_meshtech->get_node_world(m_model_instance, node, &box, 0) != 0) return;
  const t_vec3 offset(r[0], r[1], r[2]);
  // Each draw is a fraction of the half extent along its axis: 0 is the box centre, 1 or -1 a
  // face.
  const t_vec3 local(box.half_extents.x * offset.x, box.half_extents.y * offset.y, box.half_extents.z * offset.z);
  const t_vec3 point = vec3_transform_coord(local, box.matrix);
  t_vec3 direction = offset.normalized() * DUST_SPEED;
  // Set after the scaling, so the rise is the same for every puff whatever was drawn.
  direction.y = 1.0f;
  if (!m_explgen) return;
  for (uint32_t variant : {1u, 0u}) {
    const t_effect_dust dust(point, direction, variant, 1.0f);
    m_explgen->spawn(&dust.head);
  }
}

void h_vehicle::fire_activity_step(float dt) {
  // The loss is proportional to what is left: 10 with a decay of 0.5 falls to 9.5 in 0.1 s. The
  // lower bound matters when decay times dt exceeds 1, which would otherwise turn the value
  // negative.
  m_fire_activity = std::max(0.0f, m_fire_activity - m_fire_decay * m_fire_activity * dt);
}

// Writes every part of animator a to the part node of its index.
void h_vehicle::write_animator_parts(int32_t a) {
  if (!m_meshtech) return;
  const h_part_animator& animator = m_animators[static_cast<size_t>(a)];
  for (int32_t i = 0; i < animator.part_count(); ++i) {
    t_matrix m;
    int32_t role = 0;
    if (!animator.part_matrix(static_cast<uint32_t>(i), &m, &role)) continue;
    // Node 0 means the model has no such part, so its matrix is dropped.
    if (const uint32_t node = part_node(role)) m_meshtech->set_node_matrix(m_model_instance, node, &m, this, 0);
  }
}

void h_vehicle::launcher_step(float dt) {
  if (m_launcher_switch == 0) return;
  if (m_animators[LAUNCHER_ANIMATOR].step(dt)) write_animator_parts(LAUNCHER_ANIMATOR);
}

// A set trigger sends the hatch towards -1, and the smoke waits until the hatch stops moving.
// Firing clears the trigger, and the next step sees that change and sends the hatch back to 1. One
// trigger therefore gives one smoke.
void h_vehicle::gun_smoke_step(float dt) {
  if (m_gun_smoke_switch == 0 || part_node(ROLE_SMOKE_HATCH) == 0 || part_node(ROLE_SMOKE_POINT) == 0) return;
  h_part_animator& hatch = m_animators[GUN_SMOKE_ANIMATOR];
  if (m_gun_smoke_trigger != m_gun_smoke_last) {
    hatch.set_target(m_gun_smoke_trigger != 0 ? -1 : 1);
    m_gun_smoke_last = m_gun_smoke_trigger;
  }
  if (hatch.step(dt)) {
    write_animator_parts(GUN_SMOKE_ANIMATOR);
    return;
  }
  if (m_gun_smoke_trigger == 0) return;
  // Cleared before the matrix read, so the hatch returns even when the read fails and no smoke is
  // sent.
  m_gun_smoke_trigger = 0;
  t_matrix m;
  if (!m_meshtech || m_meshtech->get_node_matrix(m_model_instance, part_node(ROLE_SMOKE_POINT), &m, 0) != 0) return;
  const t_effect_gun_smoke smoke(Translation(m), m.row(1).normalized() * GUN_SMOKE_SPEED, 1.0f, GUN_SMOKE_KIND,
                                 GUN_SMOKE_KIND);
  if (m_explgen) m_explgen->spawn(&smoke.head);
}

// The bucket animation runs in both directions, but the rotor, the pit, the braking and the dust
// need the digger lowered.
void h_vehicle::digger_step(float dt) {
  if (m_digger_switch == 0) return;
  h_part_animator& bucket = m_animators[DIGGER_ANIMATOR];
  if (m_digger_lowered != m_digger_last) {
    bucket.set_target(m_digger_lowered != 0 ? 1 : -1);
    m_digger_last = m_digger_lowered;
  }
  if (bucket.step(dt)) write_animator_parts(DIGGER_ANIMATOR);
  if (m_digger_lowered == 0) return;

  const uint32_t rotor = part_node(ROLE_DIGGER_ROTOR);
  // The remainder keeps the angle within one turn so it does not lose float precision over a long
  // dig.
  m_rotor_angle = std::fmod(m_rotor_angle + ROTOR_RATE * dt, TWO_PI);
  if (rotor != 0 && m_meshtech) {
    t_matrix turn;
    matrix_rotation_x(&turn, m_rotor_angle);
    m_meshtech->set_node_matrix(m_model_instance, rotor, &turn, this, 0);
  }

  m_dig_timer -= dt;
  if (m_dig_timer > 0) return;
  m_dig_timer = DIG_INTERVAL;
  if (!m_meshtech) return;
  // The digging point: under the rotor, or the bucket's own point.
  t_vec3 point;
  t_node_box box;
  const bool at_rotor = rotor != 0 && m_meshtech->get_node_world(m_model_instance, rotor, &box, 0) == 0;
  if (at_rotor) {
    point = Translation(box.matrix);
    // Half a unit below the rotor's lower edge: a centre at 2.0 with a half extent of 0.6 gives
    // 0.9.
    point.y -= box.half_extents.y + 0.5f;
  } else if (const uint32_t tip = part_node(ROLE_DIGGER_BUCKET);
             tip != 0 && m_meshtech->get_node_world(m_model_instance, tip, &box, 0) == 0) {
    point = Translation(box.matrix);
  } else {
    return;
  }
  // A copy, because get_heights writes the terrain height into y while point must keep the digging
  // height.
  t_vec3 ground = point;
  if (!m_landman || m_landman->get_heights(&ground, 1) != 0) return;
  const h_rigid_body* hull = hull_body();
  const float forward_speed = hull ? vec3_dot(hull->velocity, hull->forward) : 0.0f;
  // Digging needs the point more than 0.1 under the ground and the hull moving forward faster than
  // 0.3. Ground at 5.0 and a point at 4.85 pass the first test. Without a hull the speed is 0 and
  // the step ends here, so the code below may use hull unchecked.
  if (ground.y - point.y <= DIG_DEPTH || forward_speed <= DIG_SPEED) return;

  if (m_coldet) {
    t_pit_spec pit;
    pit.x = point.x;
    // Takes the height of the digging point, not a distance below the surface.
    pit.depth = point.y;
    pit.z = point.z;
    pit.orientation = hull->rotation;
    m_coldet->dig_pit(&pit);
  }
  // The ground holds the hull back: the impulse that stops it at the point, nearly all of it.
  t_vec3 stop;
  if (stop_impulse(&point, &stop) == 0) {
    const t_vec3 brake = stop * -DIG_BRAKE;
    m_own_recoil = 2;  // the digger's own reaction: the road wheels feel no shock from it
    apply_impulse(&point, &brake, 0, nullptr, 0);
    // Back to 0 straight after the impulse, so that later impulses are not taken for the digger's
    // own.
    m_own_recoil = 0;
  }
  if (m_explgen)
    for (int i = 0; i < DIG_DUST_COUNT; ++i) {
      const t_effect_wheel_dust dust(point, t_vec3(0, 1, 0), 0, 0);
      m_explgen->spawn(&dust.head);
    }
  // The distance is measured from the last reported pit, not the last one dug, so a slow advance
  // adds up until it passes 15. Digging with the bucket's point alone is not reported.
  if (at_rotor && m_tactics && (point - m_last_pit).length() > PIT_REPORT_DISTANCE) {
    m_tactics->report_pit(&point, &point, 0, 0);
    m_last_pit = point;
  }
}
