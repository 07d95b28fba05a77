// Effect requests: the records handed to the outside effect services (i_explgen::spawn, and
// i_flamegen::start for burning ground). Every request starts with its size in bytes and its
// effect type; the builders fill the fields from their arguments in field order. A receiver
// checks the size word against the record of the type before it reads the fields.
//
// Each record begins with the head as its first member, so a record and its head share one
// address: a sender hands &record.head on, a receiver views the head as the record (AsEffect).
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "t_math.h"

struct t_ammo_data;
struct t_weapon_data;

// Effect types.
enum : uint32_t {
  EFFECT_EXPLOSION = 0,   // a shell's burst
  EFFECT_MUZZLE = 1,      // muzzle flash of a shot
  EFFECT_WHEEL_DUST = 2,  // dust thrown up by a wheel or a digger
  EFFECT_MARK = 5,        // a wheel or track mark on the ground
  EFFECT_PUFF = 10,       // smoke trail puffs and burning-ground fires
  EFFECT_GUN_SMOKE = 11,
  EFFECT_DUST = 12,
  EFFECT_DEBRIS = 13,  // earth thrown off a track
};

// The head of every request.
struct t_effect_req {
  uint32_t size;
  uint32_t type;
};

// Type 0: explosion effect.
struct t_effect_explosion {
  static constexpr uint32_t TYPE = EFFECT_EXPLOSION;
  t_effect_req head;
  const t_weapon_data* weapon;
  const t_ammo_data* ammo;
  t_vec3 position;
  t_vec3 direction;
  float speed;        // |velocity| of the shell at the burst
  uint32_t material;  // ground material id at the burst
  t_vec3 normal;

  t_effect_explosion(const t_weapon_data* weapon_, const t_ammo_data* ammo_, const t_vec3& position_,
                     const t_vec3& direction_, float speed_, uint32_t material_, const t_vec3& normal_)
      : head{sizeof(t_effect_explosion), TYPE}, weapon(weapon_), ammo(ammo_), position(position_),
        direction(direction_), speed(speed_), material(material_), normal(normal_) {}
};

// Type 1: muzzle effect of a shot.
struct t_effect_muzzle {
  static constexpr uint32_t TYPE = EFFECT_MUZZLE;
  t_effect_req head;
  t_vec3 position;  // the muzzle
  t_vec3 shell_velocity;
  const t_weapon_data* weapon;
  t_vec3 launcher_velocity;  // velocity of the launcher's body

  t_effect_muzzle(const t_vec3& position_, const t_vec3& shell_velocity_, const t_weapon_data* weapon_,
                  const t_vec3& launcher_velocity_)
      : head{sizeof(t_effect_muzzle), TYPE}, position(position_), shell_velocity(shell_velocity_), weapon(weapon_),
        launcher_velocity(launcher_velocity_) {}
};

// Type 2: dust thrown up by a wheel or a trench digger (40 bytes).
struct t_effect_wheel_dust {
  static constexpr uint32_t TYPE = EFFECT_WHEEL_DUST;
  t_effect_req head;
  t_vec3 position;
  t_vec3 velocity;
  uint32_t a;
  uint32_t b;

  t_effect_wheel_dust(const t_vec3& position_, const t_vec3& velocity_, uint32_t a_, uint32_t b_)
      : head{sizeof(t_effect_wheel_dust), TYPE}, position(position_), velocity(velocity_), a(a_), b(b_) {}
};
static_assert(sizeof(t_effect_wheel_dust) == 40);

// Type 5: a wheel or track mark (28 bytes).
struct t_effect_mark {
  static constexpr uint32_t TYPE = EFFECT_MARK;
  t_effect_req head;
  t_vec3 position;
  uint32_t colour;  // 0xAARRGGBB
  float size;

  t_effect_mark(const t_vec3& position_, uint32_t colour_, float size_)
      : head{sizeof(t_effect_mark), TYPE}, position(position_), colour(colour_), size(size_) {}
};
static_assert(sizeof(t_effect_mark) == 28);

// Type 13: earth thrown off a track (40 bytes): the material's id in one byte, then padding.
struct t_effect_debris {
  static constexpr uint32_t TYPE = EFFECT_DEBRIS;
  t_effect_req head;
  t_vec3 position;
  t_vec3 direction;
  uint8_t material;
  uint8_t padding[3] = {0, 0, 0};
  float amount;

  t_effect_debris(const t_vec3& position_, const t_vec3& direction_, uint8_t material_, float amount_)
      : head{sizeof(t_effect_debris), TYPE}, position(position_), direction(direction_), material(material_),
        amount(amount_) {}
};
static_assert(sizeof(t_effect_debris) == 40);

// Type 10: a puff of smoke or a fire (56 bytes).
struct t_effect_puff {
  static constexpr uint32_t TYPE = EFFECT_PUFF;
  t_effect_req head;
  t_vec3 position;
  t_vec3 vector;  // velocity of a smoke puff; extent of a fire
  uint32_t e;
  float f;
  float g;
  uint32_t h;
  float i;
  uint32_t j;

  t_effect_puff(const t_vec3& position_, const t_vec3& vector_, uint32_t e_, float f_, float g_, uint32_t h_, float i_,
                uint32_t j_)
      : head{sizeof(t_effect_puff), TYPE}, position(position_), vector(vector_), e(e_), f(f_), g(g_), h(h_), i(i_),
        j(j_) {}
};
static_assert(sizeof(t_effect_puff) == 56);
static_assert(offsetof(t_effect_puff, position) == 8 && offsetof(t_effect_puff, vector) == 20 &&
              offsetof(t_effect_puff, e) == 32 && offsetof(t_effect_puff, f) == 36 &&
              offsetof(t_effect_puff, g) == 40 && offsetof(t_effect_puff, h) == 44 &&
              offsetof(t_effect_puff, i) == 48 && offsetof(t_effect_puff, j) == 52);

// Type 11: gun smoke (44 bytes).
struct t_effect_gun_smoke {
  static constexpr uint32_t TYPE = EFFECT_GUN_SMOKE;
  t_effect_req head;
  t_vec3 position;
  t_vec3 direction;
  float amount;
  uint32_t a;
  uint32_t b;

  t_effect_gun_smoke(const t_vec3& position_, const t_vec3& direction_, float amount_, uint32_t a_, uint32_t b_)
      : head{sizeof(t_effect_gun_smoke), TYPE}, position(position_), direction(direction_), amount(amount_), a(a_),
        b(b_) {}
};
static_assert(sizeof(t_effect_gun_smoke) == 44);
static_assert(offsetof(t_effect_gun_smoke, amount) == 32 && offsetof(t_effect_gun_smoke, b) == 40);

// Type 12: dust raised by a vehicle (40 bytes).
struct t_effect_dust {
  static constexpr uint32_t TYPE = EFFECT_DUST;
  t_effect_req head;
  t_vec3 position;
  t_vec3 direction;
  uint32_t on;
  float amount;

  t_effect_dust(const t_vec3& position_, const t_vec3& direction_, uint32_t on_, float amount_)
      : head{sizeof(t_effect_dust), TYPE}, position(position_), direction(direction_), on(on_), amount(amount_) {}
};
static_assert(sizeof(t_effect_dust) == 40);
static_assert(offsetof(t_effect_dust, on) == 32 && offsetof(t_effect_dust, amount) == 36);

// One entry of i_flamegen::start (80 bytes): a type-10 record, then the fire's duration and
// length among four further words.
struct t_flame_entry {
  t_effect_puff puff;
  float duration;
  uint32_t w1;
  uint32_t w2;
  float length;
  uint32_t w4;
  uint32_t w5;
};
static_assert(sizeof(t_flame_entry) == 80);
static_assert(offsetof(t_flame_entry, duration) == 56 && offsetof(t_flame_entry, length) == 68);

// The request as the record of its type when both its type and its size word match, else null.
template <class T>
const T* AsEffect(const t_effect_req* req) {
  static_assert(std::is_standard_layout_v<T> && offsetof(T, head) == 0);
  return req && req->type == T::TYPE && req->size == sizeof(T) ? reinterpret_cast<const T*>(req) : nullptr;
}
