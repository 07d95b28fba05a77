// Fakes around the shell service: a collision service whose shot traces answer from a script, an
// explosion manager and buildings that record their calls, and an audio manager that logs its
// loads and plays (its handles are the names it was asked for, "-" loads nothing).
#pragma once

#include <deque>
#include <list>
#include <string>
#include <vector>

#include "i_audioman.h"
#include "i_buildingseff.h"
#include "i_explman.h"
#include "quiet_audioman.h"
#include "quiet_coldet.h"

namespace shell_fakes {

// Each trace_shot takes the next scripted answer: a hit record, or none (no hit). With an empty
// script nothing is hit.
class t_scripted_coldet final : public test_support::t_quiet_coldet {
 public:
  explicit t_scripted_coldet(i_objman* man) : t_quiet_coldet(man) {}
  struct t_answer {
    bool hit = false;
    t_colhit record;
  };
  std::deque<t_answer> script;
  std::vector<t_segment> traced;
  std::vector<h_unit*> shooters;

  void Hit(const t_colhit& record) { script.push_back({true, record}); }

  int32_t trace_shot(const t_segment* segment, t_colhit* out, h_unit* shooter, const t_weapon_data*) override {
    traced.push_back(*segment);
    shooters.push_back(shooter);
    if (script.empty()) return 1;
    const t_answer a = script.front();
    script.pop_front();
    if (!a.hit) return 1;
    *out = a.record;
    return 0;
  }
};

class t_recording_explman final : public i_explman {
 public:
  explicit t_recording_explman(i_objman* man) : i_explman(man, "i_explman:explman", OF_CACHED) {}
  int32_t add_explosion(const t_explosion_req* request) override {
    requests.push_back(*request);
    return 0;
  }
  std::vector<t_explosion_req> requests;
};

class t_recording_buildings final : public i_buildingseff {
 public:
  explicit t_recording_buildings(i_objman* man) : i_buildingseff(man, "i_buildingseff:buildingseff", OF_CACHED) {}
  int32_t contact(const t_colhit*, t_colhit*) override { return 1; }
  int32_t test_shape(const t_colhit*, const t_node_box*) override { return 1; }
  int32_t trace(const t_segment*, t_colhit*) override { return 1; }
  int32_t explode(const t_vec3*, float, float) override { return 0; }
  int32_t damage(uint32_t building, float amount) override {
    damaged.push_back({building, amount});
    return 0;
  }
  struct t_damage {
    uint32_t building;
    float amount;
  };
  std::vector<t_damage> damaged;
};

class t_logging_audioman final : public test_support::t_quiet_audioman {
 public:
  explicit t_logging_audioman(i_objman* man) : t_quiet_audioman(man) {}
  struct t_load {
    std::string name;
    uint32_t flags;
    int32_t kind;
  };
  struct t_play {
    std::string name;
    t_vec3 position;
    bool velocity;
    uint32_t flags;
    float volume;
  };
  std::vector<t_load> loads;
  std::vector<t_play> plays;

  t_sound_key load_sound(const std::string* name, uint32_t flags, int32_t kind) override {
    loads.push_back({*name, flags, kind});
    if (*name == "-" || name->empty()) return nullptr;
    return &*m_keys.insert(m_keys.end(), *name);
  }
  int32_t play_sound(t_sound_key key, const t_vec3* position, const t_vec3* velocity, uint32_t flags,
                     float volume) override {
    plays.push_back({*key, *position, velocity != nullptr, flags, volume});
    return 0;
  }

 private:
  std::list<std::string> m_keys;  // stable addresses
};

}  // namespace shell_fakes
