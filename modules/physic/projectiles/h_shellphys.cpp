// The shell service "i_shellphys": flies every projectile of a world. A launch becomes a shell
// record in the flight list; each physics tick moves every shell along its path (a closed form of
// the time since launch for ballistic and rocket shells, a steered step for guided ones), traces
// the step through the collision service and turns the first hit into an impact sound, impulses
// and hits on the unit struck, building damage and a burst queued with the explosion manager.
// Finished records wait in a free list for the next launch, so firing allocates nothing once the
// lists have grown.
//
// Impact sounds are replicated: while the object's mode is 2 or 3 (recording) each one is logged
// and MSG_PACK_STATE hands the log to the peers; in the other modes MSG_UNPACK_STATE takes a
// peer's log, and in mode 1 (replaying) the next tick plays it.
#include <algorithm>
#include <cmath>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "h_factory.h"
#include "h_prop_dialog.h"
#include "h_unit.h"
#include "i_audioman.h"
#include "i_buildingseff.h"
#include "i_coldet.h"
#include "i_env.h"
#include "i_explgen.h"
#include "i_explman.h"
#include "i_matman.h"
#include "i_objman.h"
#include "i_physprior.h"
#include "i_random.h"
#include "i_shellphys.h"
#include "i_tracerseff.h"
#include "i_weapons.h"
#include "mechanics/mounts/t_aim.h"
#include "phys_math.h"
#include "t_field_list.h"
#include "t_state_buffer.h"

namespace {

// Half the gravity: a shell drops 4.9 t^2 metres after t seconds.
constexpr float HALF_GRAVITY = 4.9f;
const t_vec3 DOWN(0.0f, -1.0f, 0.0f);
// A coefficient at or below this counts as absent.
constexpr float COEF_EPSILON = 1.1920929e-07f;
// Dispersion by ammunition kind (AMMO_ order); kinds beyond the table do not disperse.
constexpr float DISPERSION[AMMO_KIND_COUNT] = {0.2f, 0.3f, 0.4f, 0.2f, 0.1f};
// Guided shells steer toward a point this far ahead of the sight line's nearest point, once they
// are this far from the eye, within the steering cone.
constexpr float GUIDE_AHEAD = 100.0f;
constexpr float GUIDE_CONE = 0.9f;
// A building takes damage from a hit of more momentum than this (kg m/s).
constexpr float BUILDING_MOMENTUM = 500.0f;
// Weapons of a smaller calibre (metres) play the impact sounds of small arms.
constexpr float SMALL_CALIBRE = 0.02f;
// Sound kinds of the level parameter file for the impact sounds of small arms and of the rest.
constexpr int32_t SMALL_ARMS_SOUND_KIND = 6;
constexpr int32_t SHELL_SOUND_KIND = 1;
constexpr uint32_t PLAY_FLAGS = PLAY_MOVE | PLAY_FLAG2;
constexpr uint32_t TRACER_HEAD = 0xC0FFD080;
constexpr uint32_t TRACER_TAIL = 0x00FFA080;
// A replicated sound record is at least its name's length word, a position and a flag.
constexpr size_t MIN_SOUND_RECORD = 4 + 12 + 4;
constexpr size_t MAX_SOUND_NAME = 255;

// A shell in the air.
struct t_shell {
  const t_weapon_data* weapon = nullptr;
  const t_ammo_data* ammo = nullptr;
  t_vec3 origin;
  t_vec3 direction;  // unit, after dispersion
  t_vec3 position;   // at the end of the last step
  t_vec3 previous;   // at the start of the last step
  t_vec3 velocity;
  float time = 0.0f;  // seconds since launch
  uint32_t tracer = 0;
  t_vec3 displacement;
  uint32_t has_tracer = 0;
  uint32_t launcher_word = 0;
  h_unit* shooter = nullptr;
  float quality = 1.0f;
};

// An impact sound logged for the peers.
struct t_shell_sound {
  std::string name;
  t_vec3 position;
  uint32_t small_calibre = 0;
};

// A sound name from a peer may reach the sound loader only as a plain file name of the sounds
// folder: no path, no drive, no parent reference, no control bytes.
bool IsPlainFileName(const std::string& name) {
  if (name.empty() || name.size() > MAX_SOUND_NAME) return false;
  if (name.find("..") != std::string::npos) return false;
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7f || c == '/' || c == '\\' || c == ':') return false;
  return true;
}

// Unit length; a vector of length 1e-7 or less is left as it is.
t_vec3 Normalised(t_vec3 v) {
  v.normalize();
  return v;
}

// v rotated about the axis by the angle.
t_vec3 Rotated(const t_vec3& v, const t_vec3& axis, float angle) {
  t_matrix m;
  matrix_rotation_axis(&m, &axis, angle);
  return vec3_transform_normal(v, m);
}

class h_shellphys final : public i_shellphys {
 public:
  explicit h_shellphys(t_create_ctx* ctx) : i_shellphys(ctx->objman, "i_shellphys:" + ctx->instance, OF_CACHED) {
    LoadFields(ctx);
    static const t_handler_entry table[] = {
        {MSG_EDIT, Handler(&h_shellphys::OnEdit), 0},
        {MSG_DEFAULTS, Handler(&h_shellphys::OnDefaults), 0},
        {MSG_LINK, Handler(&h_shellphys::OnLink), 0},
        {MSG_GET_PRIORITY, Handler(&h_shellphys::OnGetPriority), 0},
        {MSG_TICK, Handler(&h_shellphys::OnTick), 0},
        {MSG_PACK_STATE, Handler(&h_shellphys::OnPackState), 0},
        {MSG_UNPACK_STATE, Handler(&h_shellphys::OnUnpackState), 0},
    };
    AddHandlers(table, std::size(table));
    const t_link links[] = {
        Link(m_landman_name, &m_landman, LF_CRITICAL),     Link(m_matman_name, &m_matman, LF_CRITICAL),
        Link(m_meshman_name, &m_meshman, LF_CRITICAL),     Link(m_camera_name, &m_camera, LF_CRITICAL),
        Link(m_timer_name, &m_timer, LF_CRITICAL),         Link(m_weapons_name, &m_weapons, LF_CRITICAL),
        Link(m_explgen_name, &m_explgen, LF_CRITICAL),     Link(m_audioman_name, &m_audioman, 0),
        Link(m_meshtech_name, &m_meshtech, LF_CRITICAL),   Link(m_coldet_name, &m_coldet, LF_CRITICAL),
        Link(m_physprior_name, &m_physprior, LF_CRITICAL), Link(m_buildings_name, &m_buildings, LF_CRITICAL),
        Link(m_explman_name, &m_explman, LF_CRITICAL),     Link(m_env_name, &m_env, LF_CRITICAL),
        Link(m_tracers_name, &m_tracers, LF_CRITICAL),     Link(m_random_name, &m_random, LF_CRITICAL),
    };
    AddLinks(links, std::size(links));
  }

  int32_t add_shell(const t_shell_launch* launch) override {
    // Without its ammunition a shell has no speed and no path: nothing flies.
    if (!launch || !launch->ammo) return 0;
    const t_ammo_data& ammo = *launch->ammo;
    const uint32_t weapon_flags = launch->weapon ? launch->weapon->flags : 0;
    const float calibre = launch->weapon ? launch->weapon->calibre : 0.0f;
    const t_env_params* env = m_env ? m_env->get_params() : nullptr;

    t_vec3 d = Normalised(launch->direction);
    if (env && env->dispersion && ammo.kind < AMMO_KIND_COUNT) {
      const float a = (1.033f - launch->quality) * DISPERSION[ammo.kind] * Draw(1.0f) * 0.03f;
      const float phi = Draw(2.0f * MATH_PI);
      d = Normalised(d + Rotated(t_vec3(d.z, d.x, -d.y) * a, d, phi));
    }

    t_shell s;
    s.weapon = launch->weapon;
    s.ammo = launch->ammo;
    s.origin = launch->origin;
    s.direction = d;
    s.position = s.previous = launch->origin;
    s.velocity = d * ammo.muzzle_speed;
    s.launcher_word = launch->launcher_word;
    s.shooter = launch->shooter;
    s.quality = launch->quality;
    t_vec3 launcher_velocity;
    if (s.shooter) s.shooter->point_velocity(&s.origin, &launcher_velocity);

    const bool tracer = (ammo.flags & AMMO_TRACER) || ((ammo.flags & AMMO_TRACER_ON_REQUEST) && launch->tracer_shell) ||
                        (env && env->all_tracers && ammo.kind != AMMO_SMOKE);
    if (tracer && !(weapon_flags & WEAPON_NO_TRACER) && m_tracers) {
      t_tracer_req req;
      req.head = s.origin;
      req.tail = s.origin - d;
      req.width = 12.0f * calibre;
      m_tracers->add_tracer(&s.tracer, &req);
      s.has_tracer = 1;
    }

    if (m_free.empty()) {
      m_flight.push_back(s);
    } else {
      m_free.front() = s;
      m_flight.splice(m_flight.begin(), m_free, m_free.begin());
    }

    if (!(weapon_flags & WEAPON_NO_TRACER) && m_explgen) {
      const t_effect_muzzle effect(s.origin, s.velocity, s.weapon, launcher_velocity);
      m_explgen->spawn(&effect.head);
    }
    return 0;
  }

 protected:
  void DescribeFields(t_field_list& f) override {
    f.links({&m_landman_name, &m_matman_name, &m_meshman_name, &m_camera_name, &m_timer_name, &m_weapons_name,
             &m_explgen_name, &m_audioman_name, &m_meshtech_name, &m_coldet_name, &m_physprior_name, &m_buildings_name,
             &m_explman_name, &m_env_name, &m_tracers_name, &m_random_name});
  }

 private:
  int32_t OnEdit(t_msg* msg) {
    t_prop_item items[] = {{PT_BOOL, &m_alive, "Alive"}};
    EditProperties(this, msg, items, std::size(items));
    m_reopen = true;
    return 0;
  }

  int32_t OnDefaults(t_msg*) {
    m_reopen = true;
    m_priority = 0;
    return 0;
  }

  int32_t OnLink(t_msg*) {
    join_physics_group(this, m_physprior, m_group);
    return 0;
  }

  int32_t OnGetPriority(t_msg* msg) { return answer_priority(msg, m_priority); }

  int32_t OnTick(t_msg* msg) {
    if (m_reopen) {
      m_reopen = false;
      if (m_random) m_stream = m_random->open_stream(&GetName(), 1);
      return 1;
    }
    const t_msg_data* data = AsData(msg, 1);
    const float dt = data ? data->GetFloat(0) : 0.0f;
    // A step of no time (or of no number) moves nothing: the velocity of a step divides by it.
    if (dt > 0.0f && std::isfinite(dt)) {
      for (auto it = m_flight.begin(); it != m_flight.end();) {
        auto next = std::next(it);
        if (Step(*it, dt)) Finish(it);
        it = next;
      }
    }
    if (GetMode() == OBJMODE_FOLLOWER) ReplaySounds();
    return 0;
  }

  // One step of a shell; true when it has ended.
  bool Step(t_shell& s, float dt) {
    const t_ammo_data& ammo = *s.ammo;
    const float calibre = s.weapon ? s.weapon->calibre : 0.0f;
    s.time += dt;
    s.previous = s.position;
    const bool guided = ammo.kind == AMMO_GUIDED;
    const bool rocket = (ammo.flags & AMMO_ROCKET) != 0;
    if (guided) {
      Steer(s);
      s.position = s.previous + s.velocity * dt;
    } else {
      const float path = rocket
                             ? ammo.muzzle_speed * s.time
                             : s.quality * drag_law(ammo.muzzle_speed, s.time, ammo.drag_a, ammo.drag_b, ammo.drag_c);
      s.position = s.origin + s.direction * path + DOWN * (HALF_GRAVITY * s.time * s.time);
      s.velocity = (s.position - s.previous) * (1.0f / dt);
    }
    if ((guided || rocket) && m_explgen) SmokeTrail(s, calibre);
    if (s.has_tracer && m_tracers) {
      t_tracer_req req;
      req.head = s.position;
      req.tail = s.previous;
      req.colour_a = TRACER_HEAD;
      req.colour_b = TRACER_TAIL;
      req.width = 12.0f * calibre;
      m_tracers->update_tracer(s.tracer, &req);
    }

    t_colhit hit;
    if (ammo.flags & AMMO_BURST_AT_LAUNCH) {
      hit.kind = COLHIT_TERRAIN;
      hit.material = MAT_BLACKDIRT;
      hit.point = s.origin;
    } else {
      const t_segment segment{s.previous, s.position};
      if (!m_coldet || m_coldet->trace_shot(&segment, &hit, s.shooter, s.weapon) != 0) {
        const t_env_params* env = m_env ? m_env->get_params() : nullptr;
        const float range = env ? env->view_range : 0.0f;
        return (s.origin - s.position).length() > 2.0f * range;
      }
    }
    Hit(s, hit);
    return true;
  }

  // A guided shell turns toward the launcher's sight line; outside its reach it keeps its course.
  void Steer(t_shell& s) {
    const float vm = s.ammo->muzzle_speed;
    const t_vec3 v = Normalised(s.velocity);
    const t_vec3* sight = s.shooter ? s.shooter->get_aim_vector() : nullptr;
    if (sight) {
      const t_vec3 line = Normalised(sight[1] - sight[0]);
      const t_vec3 r = s.previous - sight[0];
      const t_vec3 nearest = line * vec3_dot(r, line);
      const t_vec3 w = Normalised(nearest + line * GUIDE_AHEAD - r);
      if (vec3_dot(v, w) > GUIDE_CONE && r.length() > GUIDE_AHEAD) {
        s.velocity = Normalised(v * 100.0f + w * 20.0f) * vm;
        return;
      }
    }
    s.velocity = v * vm;
  }

  // Puffs of smoke along the step of a rocket or guided shell.
  void SmokeTrail(const t_shell& s, float calibre) {
    const float size = std::clamp(15.0f * calibre, 0.6f, 4.0f);
    const float spacing = std::clamp(20.0f * calibre, 0.3f, 10.0f);
    const t_vec3 g = s.position - s.previous;
    const float length = g.length();
    const t_vec3 u = Normalised(g);
    for (float k = 0.0f; k < length; k += spacing) {
      const t_effect_puff puff(s.previous + u * k, u * -3.0f, 14, std::clamp(6.0f * size, 2.0f, 10.0f), size, 1, 0.9f,
                               1);
      m_explgen->spawn(&puff.head);
    }
  }

  void Hit(const t_shell& s, const t_colhit& hit) {
    const t_ammo_data& ammo = *s.ammo;
    const t_vec3 at = hit.point;
    ImpactSound(s, hit);
    const t_vec3 momentum = s.velocity * ammo.mass;
    if ((hit.kind == COLHIT_INFANTRY || hit.kind == COLHIT_VEHICLE) && hit.object_a) {
      hit.object_a->apply_impulse(&at, &momentum, 0, nullptr, 0);
      if (hit.object_b) hit.object_b->apply_impulse(&at, &momentum, 0, nullptr, 0);
      const float distance = (at - s.origin).length();
      const float speed = s.velocity.length();
      if (ammo.kinetic_coef > COEF_EPSILON) {
        const float energy =
            ammo.mass * ammo.kinetic_coef * std::min(speed / std::max(ammo.muzzle_speed, 1.0f), 1.0f) * speed * 0.001f;
        const t_hit h(HIT_PIERCING, s.previous, s.position, s.velocity, energy, s.ammo, s.weapon, s.shooter, distance);
        hit.object_a->hit(&h);
      }
      if (ammo.shaped_charge_coef > COEF_EPSILON) {
        const t_hit h(HIT_CONTACT, s.previous, s.position, s.velocity, ammo.mass * ammo.shaped_charge_coef, s.ammo,
                      s.weapon, s.shooter, 0.0f);
        hit.object_a->hit(&h);
      }
      if (ammo.blast_coef > COEF_EPSILON) {
        t_vec3 start = s.previous, end = s.position;
        if (s.weapon && s.weapon->weapon_class == 1) DeflectedBlast(s, at, &start, &end);
        const t_hit h(HIT_CUMULATIVE, start, end, s.velocity, ammo.mass * ammo.blast_coef * 0.6f, s.ammo, s.weapon,
                      s.shooter, distance);
        hit.object_a->hit(&h);
      }
    } else if (hit.kind == COLHIT_BUILDING && momentum.length() > BUILDING_MOMENTUM && m_buildings) {
      m_buildings->damage(hit.word, 1.0f);
    }
    if (m_explman) {
      t_explosion_req req;
      req.position = at;
      req.normal = t_vec3(0.0f, 1.0f, 0.0f);
      req.ammo = s.ammo;
      req.weapon = s.weapon;
      req.material = hit.material;
      req.velocity = s.velocity;
      req.direction = s.direction;
      req.shooter = s.shooter;
      m_explman->add_explosion(&req);
    }
  }

  // The blast of a class-1 weapon runs along a direction scattered about the flight, the more
  // the nearer the shot is to its spread range and beyond.
  void DeflectedBlast(const t_shell& s, const t_vec3& at, t_vec3* start, t_vec3* end) {
    const float range = s.ammo->spread_range;
    const float d0 = (s.origin - s.position).length();
    // A spread range of zero (or less) has no near zone: the blast scatters fully.
    float g = 0.0f;
    if (range > 0.0f) g = d0 <= range ? 0.8f + 0.2f * (range - d0) / range : 0.8f * (2.0f * range - d0) / range;
    const float c = std::clamp(g, 0.0f, 1.0f);
    float angles[2] = {0.0f, 0.0f};
    t_random_req req;
    req.count = 2;
    req.values = angles;
    req.width = (1.0f - c) * 2.0f * MATH_PI;
    if (m_random) m_random->next(m_stream, &req);
    const t_vec3 f = s.position - s.previous;
    const t_vec3 q = Rotated(t_vec3(f.z, f.y, -f.x), f, angles[0]);
    const t_vec3 e = Normalised(Rotated(f, q, angles[1]));
    *start = at - e * 0.3f;
    *end = at + e;
  }

  void ImpactSound(const t_shell& s, const t_colhit& hit) {
    if (!m_audioman) return;
    const t_ammo_data& ammo = *s.ammo;
    uint32_t which = AMMO_SOUND_TERRAIN;
    if (hit.kind == COLHIT_INFANTRY)
      which = AMMO_SOUND_UNIT_2;
    else if (hit.kind == COLHIT_BUILDING)
      which = AMMO_SOUND_BUILDING;
    else if (hit.kind == COLHIT_VEHICLE)
      which = AMMO_SOUND_UNIT_4;
    else if (hit.material == MAT_WATER)
      which = AMMO_SOUND_WATER;
    const bool small = s.weapon && s.weapon->calibre < SMALL_CALIBRE;
    const std::string& name = ammo.sounds[which];
    Play(name, hit.point, small);
    if (IsRecording()) m_log.push_back({name, hit.point, small ? 1u : 0u});
  }

  // Plays a sound by name at the point, loading it the first time it is asked for.
  void Play(const std::string& name, const t_vec3& at, bool small) {
    auto it = m_sounds.find(name);
    if (it == m_sounds.end())
      it = m_sounds
               .emplace(name, m_audioman->load_sound(&name, LOAD_3D, small ? SMALL_ARMS_SOUND_KIND : SHELL_SOUND_KIND))
               .first;
    if (it->second) m_audioman->play_sound(it->second, &at, nullptr, PLAY_FLAGS, 1.0f);
  }

  void ReplaySounds() {
    if (m_audioman)
      for (const t_shell_sound& sound : m_log) Play(sound.name, sound.position, sound.small_calibre != 0);
    m_log.clear();
  }

  void Finish(std::list<t_shell>::iterator it) {
    if (it->has_tracer && m_tracers) m_tracers->remove_tracer(it->tracer);
    m_free.splice(m_free.begin(), m_flight, it);
  }

  // A value in [0, width] from the service's stream (0 when there is no stream).
  float Draw(float width) {
    t_random_req req;
    req.width = width;
    if (m_random) m_random->next(m_stream, &req);
    return req.value;
  }

  int32_t OnPackState(t_msg* msg) {
    t_state_buffer* buffer = t_state_buffer::from_msg(msg);
    if (!buffer) return 1;
    if (!IsRecording()) return 0;
    buffer->write_dword(static_cast<uint32_t>(m_log.size()));
    for (const t_shell_sound& sound : m_log) {
      buffer->write_string(sound.name);
      buffer->write_vec3(sound.position);
      buffer->write_dword(sound.small_calibre);
    }
    m_log.clear();
    return 0;
  }

  // A peer's sounds are untrusted: the count is held to what the bytes can carry, a record cut
  // short ends the reading, and a name that is not a plain file name is dropped.
  int32_t OnUnpackState(t_msg* msg) {
    t_state_buffer* buffer = t_state_buffer::from_msg(msg);
    if (!buffer) return 1;
    if (IsRecording()) return 0;
    uint32_t count = 0;
    if (!buffer->read_dword(&count)) return 0;
    const size_t limit = buffer->remaining() / MIN_SOUND_RECORD;
    size_t dropped = count > limit ? count - limit : 0;
    const size_t n = count > limit ? limit : count;
    for (size_t i = 0; i < n; ++i) {
      t_shell_sound sound;
      if (!buffer->read_string(sound.name) || !buffer->read_vec3(&sound.position) ||
          !buffer->read_dword(&sound.small_calibre)) {
        dropped += n - i;
        break;
      }
      if (!IsPlainFileName(sound.name)) {
        ++dropped;
        continue;
      }
      m_log.push_back(std::move(sound));
    }
    if (dropped) Log("shellphys: " + std::to_string(dropped) + " impact sound record(s) of a peer dropped");
    return 0;
  }

  // Link names, in the order of the creation stream.
  std::string m_landman_name = "i_landman:landman";
  std::string m_matman_name = "i_matman:matman";
  std::string m_meshman_name = "i_meshman:meshman";
  std::string m_camera_name = "i_camera:camera";
  std::string m_timer_name = "i_timer:timer";
  std::string m_weapons_name = "i_weapons:weapons";
  std::string m_explgen_name = "i_explgen:explgen";
  std::string m_audioman_name = "i_audioman:audioman";
  std::string m_meshtech_name = "i_meshtech:meshtech";
  std::string m_coldet_name = "i_coldet:coldet";
  std::string m_physprior_name = "i_physprior:physprior";
  std::string m_buildings_name = "i_buildingseff:buildingseff";
  std::string m_explman_name = "i_explman:explman";
  std::string m_env_name = "i_env:env";
  std::string m_tracers_name = "i_tracerseff:tracerseff";
  std::string m_random_name = "i_random:random";

  std::map<std::string, t_sound_key> m_sounds;  // loaded impact sounds by name; a failed load is kept as null
  std::vector<t_shell_sound> m_log;
  std::string m_group;  // handed to the physics scheduler; no parameter sets it
  bool m_reopen = true;

  // Resolved, never called.
  h_object* m_landman = nullptr;
  h_object* m_matman = nullptr;
  h_object* m_meshman = nullptr;
  h_object* m_camera = nullptr;
  h_object* m_timer = nullptr;
  i_weapons* m_weapons = nullptr;
  h_object* m_meshtech = nullptr;

  i_explgen* m_explgen = nullptr;
  i_audioman* m_audioman = nullptr;
  i_coldet* m_coldet = nullptr;
  i_physprior* m_physprior = nullptr;
  i_buildingseff* m_buildings = nullptr;
  i_explman* m_explman = nullptr;
  i_env* m_env = nullptr;
  i_tracerseff* m_tracers = nullptr;
  i_random* m_random = nullptr;

  int32_t m_stream = -1;
  int32_t m_priority = 0;
  uint8_t m_alive = 0;  // "Alive": shown and edited, read by nothing
  std::list<t_shell> m_flight;
  std::list<t_shell> m_free;
};

h_object* CreateShellphys(t_create_ctx* ctx) { return new h_shellphys(ctx); }

}  // namespace

REGISTER_CLASS("i_shellphys", CreateShellphys);
