// A world for the soldier tests: flat terrain, materials and environment fakes, the outside
// stand-ins a soldier links (skinned meshes, animation player and store, random streams, sights,
// shape tests, fires), recording fakes of the weapon table, statistics and audio, and a test
// vehicle with seats to board. Soldiers are created through the module's factory. The flat
// ground, the environment and the channel helpers are the tracked chassis world's.
#pragma once

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "i_animeff.h"
#include "i_flamegen.h"
#include "i_random.h"
#include "i_statistic.h"
#include "i_weapons.h"
#include "infantry/h_human.h"
#include "quiet_audioman.h"
#include "tracked_world.h"

namespace human_test {

using tracked_test::Command;
using tracked_test::CommandBool;
using tracked_test::Query;

// A weapon table of one gun, "TT-33", and one rocket launcher, "RPG7".
class t_weapons final : public i_weapons {
 public:
  explicit t_weapons(i_objman* man) : i_weapons(man, "i_weapons:weapons", OF_CACHED) {
    pistol.calibre = 0.00762f;
    pistol.cycle_time = 0.5f;
    pistol.extra_cycle_time = 0.5f;
    pistol.recoil_factor = 1.0f;
    pistol.firing_sound = "pistol";
    round.mass = 0.005f;
    round.muzzle_speed = 400.0f;
  }
  const t_weapon_data* find(const std::string* name) override {
    return name && (*name == "TT-33" || *name == "AK74") ? &pistol : nullptr;
  }
  const t_ammo_data* get_entry(const std::string* name, int32_t kind) override {
    return find(name) && kind == 0 ? &round : nullptr;
  }
  t_weapon_data pistol;
  t_ammo_data round;
};

class t_statistic final : public i_statistic {
 public:
  explicit t_statistic(i_objman* man) : i_statistic(man, "i_statistic:statistic", OF_CACHED) {}
  int32_t add(const t_hit_report* r) override {
    reports.push_back(*r);
    return 0;
  }
  int32_t add_shot(h_unit*, const t_ammo_data*, const t_weapon_data*) override { return 0; }
  int32_t add_killer(h_unit*, h_unit*, int32_t) override { return 0; }
  int32_t count_kill(h_unit* victim) override {
    kills.push_back(victim);
    return 0;
  }
  std::vector<t_hit_report> reports;
  std::vector<h_unit*> kills;
};

// Loads give keys of their names; plays are recorded by name.
class t_audio final : public test_support::t_quiet_audioman {
 public:
  explicit t_audio(i_objman* man) : t_quiet_audioman(man) {}
  t_sound_key load_sound(const std::string* name, uint32_t flags, int32_t kind) override {
    loads.push_back({*name, flags, kind});
    return &*names.insert(*name).first;
  }
  int32_t play_sound(t_sound_key key, const t_vec3*, const t_vec3*, uint32_t flags, float) override {
    plays.push_back({key ? *key : "", flags, 0});
    return 0;
  }
  struct t_call {
    std::string name;
    uint32_t flags;
    int32_t kind;
  };
  std::vector<t_call> loads, plays;
  std::set<std::string> names;
};

struct t_human_world : tracked_test::t_flat_world {
  t_weapons* weapons = nullptr;
  t_statistic* statistic = nullptr;
  t_audio* audio = nullptr;
  i_random* random = nullptr;
  i_animeff* animeff = nullptr;
  i_flamegen* flamegen = nullptr;

  explicit t_human_world(bool with_audio = true) {
    weapons = new t_weapons(&man);
    man.AddToGroup(weapons, nullptr);
    statistic = new t_statistic(&man);
    man.AddToGroup(statistic, nullptr);
    if (with_audio) {
      audio = new t_audio(&man);
      man.AddToGroup(audio, nullptr);
    }
    Name({"i_shellphys:shellphys", "i_coldet:coldet", "i_camera:camera", "i_physprior:physprior"});
    random = dynamic_cast<i_random*>(Create("i_random", "random"));
    animeff = dynamic_cast<i_animeff*>(Create("i_animeff", "animeff"));
    flamegen = dynamic_cast<i_flamegen*>(Create("i_flamegen", "flamegen"));
    for (const char* s : {"meshman", "animstore", "sights", "crossman"}) Create(std::string("i_") + s, s);
  }

  h_human* Soldier(const std::string& instance = "s", const std::string& type = "i_tankman",
                   const std::string* bytes = nullptr) {
    return dynamic_cast<h_human*>(Create(type, instance, bytes));
  }

  // Linked, enabled and through its first tick, at the point.
  h_human* Ready(const std::string& instance = "s", const t_vec3& at = {}, const std::string& type = "i_tankman") {
    h_human* s = Soldier(instance, type);
    if (!s) return nullptr;
    s->m_position = at;
    s->Message(MSG_LINK, nullptr);
    s->Message(MSG_ENABLE, nullptr);
    s->tick(0.025f);
    return s;
  }

  // A vehicle with seats of the masks at the points (node 1 each), alive with a live crew.
  physic_fakes::t_test_vehicle* Vehicle(const std::vector<uint32_t>& masks, const t_vec3& at = {0, 0, 10}) {
    t_create_ctx ctx("veh" + std::to_string(vehicles++), &man, nullptr, nullptr);
    auto* v = new physic_fakes::t_test_vehicle(&ctx, nullptr);
    man.AddToGroup(v, nullptr);
    for (uint32_t mask : masks) {
      t_seat seat;
      seat.node = 1;
      seat.mask = mask;
      seat.matrix.set_row(3, at);
      v->m_seats.push_back(seat);
    }
    v->m_live_crew = 1;
    return v;
  }

  void Run(h_human* s, float seconds, float dt = 0.05f) {
    for (float t = 0; t < seconds; t += dt) s->tick(dt);
  }

  int vehicles = 0;
};

// An order of the type toward the point, with its radius and pace.
inline t_order Order(uint32_t type, const t_vec3& to = {}, float radius = 1, float pace = 2) {
  t_order o;
  o.type = type;
  o.destination = to;
  o.radius = radius;
  o.value = pace;
  return o;
}

// The distance between two points over the level, heights left out.
inline float Horizontal(const t_vec3& a, const t_vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

}  // namespace human_test
