/*
 * Turns effect requests into sprite particles, and burning fires into sprite vertices for the
 * current view. AddRequestParticles finds which request type it was given and hands it to a
 * builder, which appends particles born at the given time to the caller's list. AddFireSprites
 * makes no particles: it works out the whole look from the fire's age, its seed and the time, so
 * it has to run again for each frame drawn. Positions, vectors and sizes are made finite and
 * limited before they reach a sprite. Variation comes from Jitter alone, so nothing is remembered
 * between calls.
 */
#include "effects/effect_particles.h"

#include <algorithm>
#include <cmath>

#include "i_weapons.h"

namespace outside {

namespace {

// Colours (0x00RRGGBB) of the effects.
constexpr uint32_t FLASH = 0xFFF0C0u;
constexpr uint32_t FIREBALL = 0xF07A28u;
constexpr uint32_t FIRE_GLOW = 0xFFA040u;
constexpr uint32_t BLAST_SMOKE = 0x3E3B38u;
constexpr uint32_t GUN_SMOKE = 0x9A9690u;
constexpr uint32_t DUST = 0xA08C6Au;
constexpr uint32_t EARTH = 0x5A4632u;
constexpr uint32_t FLAME = 0xFF7020u;
constexpr uint32_t EXHAUST = 0x484644u;
constexpr uint32_t TRAIL_SMOKE = 0xC8C4BCu;
constexpr uint32_t BURNING_SMOKE = 0x2C2A28u;

// Puff variants of the smoke records: a flame, the exhaust, a rocket's trail.
constexpr uint32_t PUFF_FLAME = 0, PUFF_EXHAUST = 1, PUFF_TRAIL = 14;

// A value in [0, 1) from the seed and a salt: the same request always looks the same.
float Jitter(uint32_t seed, uint32_t salt) {
  // Unsigned wrap-around mixes the bits. The top 24 become the fraction, which a float holds
  // exactly, so 1 is never reached. Explosion gives life, size and angle separate salts so that
  // they vary apart.
  uint32_t h = (seed ^ (salt * 0x9E3779B9u)) * 0x85EBCA6Bu;
  h ^= h >> 13;
  h *= 0xC2B2AE35u;
  h ^= h >> 16;
  return static_cast<float>(h >> 8) / 16777216.0f;
}

// Used ahead of std::clamp, which would let a NaN through.
float Finite(float v, float otherwise = 0.0f) { return std::isfinite(v) ? v : otherwise; }

t_vec3 Finite(const t_vec3& v) { return t_vec3(Finite(v.x), Finite(v.y), Finite(v.z)); }

// The vector no longer than the length.
t_vec3 Clamped(const t_vec3& v, float most) {
  // An overlong vector keeps its direction: (0, 40, 0) with a limit of 30 is scaled by 0.75.
  const t_vec3 f = Finite(v);
  const float l = f.length();
  return l > most ? f * (most / l) : f;
}

t_sprite_particle Particle(const t_vec3& at, float now, float life, float size0, float size1, uint32_t colour,
                           float alpha, t_particle_blend blend) {
  t_sprite_particle p;
  p.at = at;
  p.born = now;
  p.life = life;
  p.size0 = size0;
  p.size1 = size1;
  p.colour = colour;
  p.alpha = alpha;
  p.blend = blend;
  return p;
}

void Explosion(const t_effect_explosion& r, float now, uint32_t seed, t_particles* out) {
  const float radius = ExplosionRadius(r);
  const t_vec3 at = Finite(r.position);
  t_vec3 up = Finite(r.normal);
  // A zero normal, or one whose components Finite has zeroed, can't be normalised, so lengths
  // under 0.1 are replaced by straight up.
  if (up.length_sq() < 0.01f) up = t_vec3(0, 1, 0);
  up.normalize();
  // The flash: a short burst of light wider than the fireball.
  out->add(Particle(at, now, 0.15f, 1.6f * radius, 1.8f * radius, FLASH, 1.0f, PARTICLE_ADD));
  // The fireball: three lobes thrown off the surface, swelling and fading within a second.
  for (uint32_t i = 0; i < 3; ++i) {
    t_sprite_particle p = Particle(at + up * (0.3f * radius), now, 0.7f + 0.2f * Jitter(seed, i), 0.35f * radius,
                                   (1.0f + 0.3f * Jitter(seed, i + 10)) * radius, FIREBALL, 0.95f, PARTICLE_ALPHA);
    const float a = 6.2831853f * Jitter(seed, i + 20);
    // Speed scales with the radius, so that large and small blasts keep one shape: with radius 2
    // on level ground a lobe climbs at 3 and spreads at 1.6.
    p.velocity = (up * 1.5f + t_vec3(std::cos(a), 0, std::sin(a)) * 0.8f) * radius;
    out->add(p);
  }
  out->add(Particle(at + up * (0.3f * radius), now, 0.5f, 0.4f * radius, radius, FIRE_GLOW, 0.8f, PARTICLE_ADD));
  // The smoke column: puffs stacked along the normal, rising and spreading for several seconds.
  for (uint32_t i = 0; i < 6; ++i) {
    const float k = static_cast<float>(i);
    // Each puff is 5 lighter per colour channel than the one below it. The last reaches 0x575451,
    // so no channel carries into the next.
    t_sprite_particle p =
        Particle(at + up * (0.35f * radius * k), now, 6.0f + k + 2.0f * Jitter(seed, i + 30), 0.5f * radius,
                 (1.4f + 0.2f * k) * radius, BLAST_SMOKE + 0x050505u * i, 0.75f, PARTICLE_ALPHA);
    p.velocity = up * (0.5f * radius);
    p.rise = 1.0f + 0.35f * k;
    p.fade_in = 0.25f;
    out->add(p);
  }
}

void Muzzle(const t_effect_muzzle& r, float now, uint32_t seed, t_particles* out) {
  const float calibre = r.weapon ? Finite(r.weapon->calibre, 0.02f) : 0.02f;
  // A calibre of 0.125 gives a scale of 1. The 0.02 used without a weapon comes out at 0.16 and is
  // raised to 0.25.
  const float s = std::clamp(8.0f * calibre, 0.25f, 2.0f);
  t_vec3 d = Finite(r.shell_velocity);
  d = d.length_sq() > 1e-6f ? d.normalized() : t_vec3(0, 0, 1);
  const t_vec3 at = Finite(r.position);
  out->add(Particle(at + d * (0.8f * s), now, 0.08f, s, 1.2f * s, FLASH, 1.0f, PARTICLE_ADD));
  out->add(Particle(at + d * (2.0f * s), now, 0.06f, 0.6f * s, 0.8f * s, FIRE_GLOW, 0.9f, PARTICLE_ADD));
  t_sprite_particle smoke =
      Particle(at + d * s, now, 1.5f + 0.5f * Jitter(seed, 1), 0.5f * s, 2.5f * s, GUN_SMOKE, 0.5f, PARTICLE_ALPHA);
  smoke.velocity = d * 3.0f + Clamped(r.launcher_velocity, 30.0f);
  smoke.rise = 0.4f;
  out->add(smoke);
}

void Puff(const t_effect_puff& r, float now, uint32_t seed, t_particles* out) {
  const float size = std::clamp(Finite(r.g, 1.0f), 0.2f, 4.0f);
  const float alpha = std::clamp(Finite(r.i, 0.5f), 0.1f, 0.9f);
  const t_vec3 velocity = Clamped(r.vector, 5.0f);
  // A flame shrinks and rises in place; the request's vector moves only the smoke variants below.
  if (r.e == PUFF_FLAME) {
    t_sprite_particle p = Particle(Finite(r.position), now, 0.6f + 0.3f * Jitter(seed, 1), 0.5f * size, 0.2f * size,
                                   FLAME, alpha, PARTICLE_ADD);
    p.rise = 2.0f;
    out->add(p);
    return;
  }
  const uint32_t colour = r.e == PUFF_EXHAUST ? EXHAUST : r.e == PUFF_TRAIL ? TRAIL_SMOKE : BURNING_SMOKE;
  t_sprite_particle p = Particle(Finite(r.position), now, r.e == PUFF_TRAIL ? 2.5f : 3.0f, 0.5f * size, 1.5f * size,
                                 colour, 0.7f * alpha, PARTICLE_ALPHA);
  p.velocity = velocity;
  p.rise = 1.0f;
  p.fade_in = 0.1f;
  out->add(p);
}

void Dust(const t_vec3& at, const t_vec3& velocity, float amount, float now, t_particles* out) {
  const float a = std::clamp(Finite(amount), 0.0f, 2.0f);
  // An amount of 0.5, as wheel dust uses, grows from 1.15 to 3.25 at alpha 0.35. At the limit of 2
  // the alpha is capped at 0.6.
  t_sprite_particle p = Particle(Finite(at), now, 2.5f, 0.8f + 0.7f * a, 2.5f + 1.5f * a, DUST,
                                 std::clamp(0.25f + 0.2f * a, 0.0f, 0.6f), PARTICLE_ALPHA);
  p.velocity = Clamped(velocity, 15.0f);
  p.rise = 0.4f;
  p.fade_in = 0.15f;
  out->add(p);
}

}  // namespace

float ExplosionRadius(const t_effect_explosion& r) {
  const float calibre = r.weapon ? std::max(Finite(r.weapon->calibre), 0.0f) : 0.0f;
  const float charge = r.ammo ? std::max(Finite(r.ammo->charge_coef * r.ammo->mass), 0.0f) : 0.0f;
  // Calibre 0.125 with a charge of 8 gives 0.8 + 2.5 + 2.4 = 5.7. Through the cube root, eight
  // times the charge only doubles its share. Without weapon and ammo the radius is 0.8.
  return std::clamp(0.8f + 20.0f * calibre + 1.2f * std::cbrt(charge), 0.5f, 10.0f);
}

bool AddRequestParticles(const t_effect_req* request, float now, uint32_t seed, t_particles* out) {
  if (const auto* r = AsEffect<t_effect_explosion>(request)) {
    Explosion(*r, now, seed, out);
  } else if (const auto* m = AsEffect<t_effect_muzzle>(request)) {
    Muzzle(*m, now, seed, out);
  } else if (const auto* p = AsEffect<t_effect_puff>(request)) {
    Puff(*p, now, seed, out);
  } else if (const auto* g = AsEffect<t_effect_gun_smoke>(request)) {
    const float a = std::clamp(Finite(g->amount), 0.0f, 2.0f);
    t_sprite_particle s = Particle(Finite(g->position), now, 3.0f, 0.5f + 0.5f * a, 2.0f + 2.0f * a, GUN_SMOKE,
                                   std::clamp(0.3f + 0.2f * a, 0.0f, 0.6f), PARTICLE_ALPHA);
    s.velocity = Clamped(g->direction, 1.0f) * 4.0f;
    s.rise = 0.5f;
    out->add(s);
  } else if (const auto* d = AsEffect<t_effect_dust>(request)) {
    // A request that is switched off adds nothing but still counts as handled.
    if (d->on) Dust(d->position, d->direction, d->amount, now, out);
  } else if (const auto* w = AsEffect<t_effect_wheel_dust>(request)) {
    Dust(w->position, w->velocity, 0.5f, now, out);
  } else if (const auto* k = AsEffect<t_effect_mark>(request)) {
    const float half = std::clamp(Finite(k->size, 0.3f), 0.05f, 5.0f);
    // The top byte is the alpha, and 0 there means the default 0.6, not an invisible mark.
    const uint32_t a = k->colour >> 24;
    t_sprite_particle mark = Particle(Finite(k->position), now, 30.0f, 0, 0, k->colour & 0xFFFFFFu,
                                      a ? static_cast<float>(a) / 255.0f : 0.6f, PARTICLE_GROUND);
    mark.axis_u = t_vec3(half, 0, 0);
    mark.axis_v = t_vec3(0, 0, half);
    out->add(mark);
  } else if (const auto* e = AsEffect<t_effect_debris>(request)) {
    // The cast rounds down: amount 0 gives one clod, 0.5 gives two and 1 gives four.
    const int clods = 1 + static_cast<int>(std::clamp(Finite(e->amount), 0.0f, 1.0f) * 3.0f);
    for (int i = 0; i < clods; ++i) {
      t_sprite_particle c = Particle(Finite(e->position), now, 0.8f, 0.2f, 0.15f, EARTH, 0.9f, PARTICLE_ALPHA);
      c.velocity =
          Clamped(e->direction, 1.0f) * (3.0f + 3.0f * Jitter(seed, static_cast<uint32_t>(i))) + t_vec3(0, 3.0f, 0);
      c.rise = -4.0f;
      out->add(c);
    }
  } else {
    return false;
  }
  return true;
}

void AddFireSprites(const t_fire_look& fire, const t_scene_view& view, float now, std::vector<t_scene_vertex>* flames,
                    std::vector<t_scene_vertex>* smoke) {
  // Written as a negated test so that a NaN age or duration also ends here.
  if (!(fire.age >= 0 && fire.age < fire.duration)) return;
  // A fire takes a second to catch and dies down over the last fifth of its time.
  const float left = (fire.duration - fire.age) / std::max(fire.duration * 0.2f, 0.001f);
  // Over a duration of 20 the fade takes 4: strength is 0.5 at age 0.5 and again at age 18.
  const float strength = std::clamp(std::min(fire.age, left), 0.0f, 1.0f);
  const float across = std::clamp(Finite(fire.extent.x, 1.0f), 0.3f, 6.0f);
  const float height = std::clamp(Finite(fire.extent.y, 2.0f), 0.5f, 12.0f);
  const float length = std::clamp(Finite(fire.length, 3.0f), 0.5f, 8.0f);
  const t_vec3 at = Finite(fire.at);
  // The sphere is centred above the fire and leaves room for the smoke, which climbs 6 past the
  // height.
  if (!view.sees_sphere(at + t_vec3(0, height, 0), across + height + length + 10.0f)) return;
  // Tongues of flame that flicker in height; their light adds to what lies behind.
  for (uint32_t i = 0; i < 4; ++i) {
    const float a = 6.2831853f * (Jitter(fire.seed, i) + 0.05f * now);
    // Each tongue has its own rate and phase, so they flicker out of step, between half and full
    // size.
    const float flicker = 0.75f + 0.25f * std::sin(now * (7.0f + static_cast<float>(i)) + static_cast<float>(i));
    const float half = 0.25f * length * flicker * strength;
    const t_vec3 c = at + t_vec3(std::cos(a) * across * 0.5f, half, std::sin(a) * across * 0.5f);
    const uint32_t alpha = static_cast<uint32_t>(220.0f * strength);
    AddSoftSprite(*flames, view, c, half, (alpha << 24) | (i & 1 ? FLAME : FIRE_GLOW));
  }
  // Smoke above: puffs that rise through the height and widen, each starting again at the top.
  for (uint32_t i = 0; i < 4; ++i) {
    // Each puff repeats every 4 seconds, offset by a quarter cycle plus jitter. Its alpha nears 0
    // as the phase nears 1, which hides the jump back to the bottom.
    const float phase = std::fmod(now * 0.25f + static_cast<float>(i) * 0.25f + Jitter(fire.seed, i + 8), 1.0f);
    const float half = (0.4f + phase) * (0.5f * length + across);
    const t_vec3 c = at + t_vec3(0, 0.5f * length + phase * (height + 6.0f), 0);
    const uint32_t alpha = static_cast<uint32_t>(170.0f * strength * (1.0f - phase));
    AddSoftSprite(*smoke, view, c, half, (alpha << 24) | BURNING_SMOKE);
  }
}

}  // namespace outside
