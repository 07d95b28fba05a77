// A world for the damage tests: the player's tank "ze9" on flat ground with the real model,
// collision, weapon-table, statistics, message, random and effect stand-ins, an audio manager
// that logs what it plays, an environment whose user unit and player unit the test picks, and
// four crew members that record the hits they take. The tank is linked, enabled, set up by its
// first tick and made a replication source (mode 2).
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "fake_env.h"
#include "fake_landman.h"
#include "fake_matman.h"
#include "h_objman.h"
#include "i_crossman.h"
#include "i_explgen.h"
#include "i_meshtech.h"
#include "i_message.h"
#include "i_random.h"
#include "i_statistic.h"
#include "i_texman.h"
#include "i_weapons.h"
#include "shell_fakes.h"
#include "streams.h"
#include "temp_dir.h"
#include "test_vehicle.h"
#include "tracked/h_tracked.h"
#include "world_objects.h"

namespace damage_test {

// An object that only answers to its name: a service the tank links but these tests never call.
using test_support::t_named;

// A crew member or passenger: a bare unit that records the hits it takes.
class t_rider final : public physic_fakes::t_test_vehicle {
 public:
  explicit t_rider(t_create_ctx* ctx) : t_test_vehicle(ctx, nullptr) {}
  float strength = 1.0f;
  std::vector<t_hit> hits;
  float get_strength() override { return strength; }
  int32_t hit(const t_hit* h) override {
    hits.push_back(*h);
    return 0;
  }
  int32_t board(h_unit*, int32_t*, int32_t) override { return 0; }
};

struct t_damage_world {
  h_objman man{"", test_support::make_temp_dir("bin")};
  physic_fakes::t_fake_env* env = nullptr;  // its user unit is the test's to set
  i_meshtech* mesh = nullptr;
  i_random* random = nullptr;
  i_explgen* explgen = nullptr;
  i_statistic* statistic = nullptr;
  i_message* message = nullptr;
  i_texman* texman = nullptr;
  shell_fakes::t_logging_audioman* audio = nullptr;
  h_tracked* tank = nullptr;
  t_rider* shooter = nullptr;  // a unit that fires at the tank
  std::vector<t_rider*> crew;  // in the crew places 0..3

  // armour: the blue, green and red bytes of every texel of "ze9_armor"; none when negative.
  // textures: the texture manager's folder.
  explicit t_damage_world(int32_t armour_texel = -1, const std::string& textures_folder = "") {
    Add(new physic_fakes::t_fake_landman(physic_fakes::t_ground::flat(), &man));
    Add(new physic_fakes::t_fake_matman(&man));
    env = Add(new physic_fakes::t_fake_env(&man, 128, 12.0f));
    env->params.water_level = -1000.0f;
    env->params.user_damage_factor = 1.0f;
    env->params.user_armour_factor = 1.0f;
    env->time = 12.5f;
    audio = Add(new shell_fakes::t_logging_audioman(&man));
    for (const char* name :
         {"i_shellphys:shellphys", "i_coldet:coldet", "i_buildingseff:buildingseff", "i_sighteff:sighteff",
          "i_sights:sights", "i_headlighteff:headlighteff", "i_partphys:partphys"})
      Add(new t_named(&man, name));
    std::ostringstream folder;
    WriteDword(folder, 0);
    WriteString(folder, std::string(CORE_SOURCE_DIR) + "/data/demo/models");
    mesh = dynamic_cast<i_meshtech*>(Create("i_meshtech", "meshtech", folder.str()));
    std::ostringstream table;
    WriteDword(table, 0);
    WriteString(table, std::string(CORE_SOURCE_DIR) + "/data/demo/weapons.tbl");
    Create("i_weapons", "weapons", table.str());
    std::ostringstream textures;
    WriteDword(textures, 0);
    WriteString(textures, textures_folder);
    WriteDword(textures, 4);  // created textures are 4 x 4
    texman = dynamic_cast<i_texman*>(Create("i_texman", "texman", textures.str()));
    random = dynamic_cast<i_random*>(Create("i_random", "random"));
    explgen = dynamic_cast<i_explgen*>(Create("i_explgen", "explgen"));
    statistic = dynamic_cast<i_statistic*>(Create("i_statistic", "statistic"));
    message = dynamic_cast<i_message*>(Create("i_message", "message"));
    for (const char* s : {"crossman", "pileff", "trackeff", "camera", "physprior", "modelseff"})
      Create(std::string("i_") + s, s);
    if (armour_texel >= 0) Armour(static_cast<uint32_t>(armour_texel));

    tank = dynamic_cast<h_tracked*>(Create("i_ze9", "tank"));
    if (!tank) return;
    tank->Message(MSG_LINK, nullptr);
    tank->Message(MSG_ENABLE, nullptr);
    tank->tick(0.025f);
    t_msg_data mode = t_msg_data::One(2);
    tank->Message(MSG_SET_MODE, &mode);
    for (size_t i = 0; i < 4 && i < tank->m_seats.size(); ++i) {
      crew.push_back(Rider("crew" + std::to_string(i)));
      tank->m_seats[i].occupant = crew.back();
      tank->m_seats[i].inside = 1;
    }
    tank->count_crew();
    shooter = Rider("shooter");
  }

  template <class T>
  T* Add(T* o) {
    man.AddToGroup(o, nullptr);
    return o;
  }

  h_object* Create(const std::string& iface, const std::string& instance, const std::string& bytes = "") {
    return test_support::create_here(man, iface, instance, bytes);
  }

  t_rider* Rider(const std::string& name) {
    t_create_ctx ctx(name, &man, nullptr, nullptr);
    return Add(new t_rider(&ctx));
  }

  // "ze9_armor", every texel the same 32-bit word, made before the tank loads its model.
  void Armour(uint32_t texel) {
    const std::string name = "ze9_armor";
    const int32_t handle = texman->create_texture(name, 0, 0, 1);
    int32_t pitch = 0;
    auto* bits = static_cast<uint8_t*>(texman->lock(handle, 0, &pitch, 0, nullptr));
    if (!bits) return;
    for (int32_t i = 0; i < pitch * 4; i += 4) {
      bits[i] = static_cast<uint8_t>(texel);
      bits[i + 1] = static_cast<uint8_t>(texel >> 8);
      bits[i + 2] = static_cast<uint8_t>(texel >> 16);
      bits[i + 3] = static_cast<uint8_t>(texel >> 24);
    }
    texman->unlock(handle, 0);
  }

  // Values the tank's own random stream returns next, as they are.
  void Script(const std::vector<float>& values) {
    random->script(tank->GetName(), values.data(), static_cast<uint32_t>(values.size()));
  }

  // A hit from `from` to `to` (offsets from the hull's position).
  int32_t Hit(uint32_t kind, const t_vec3& from, const t_vec3& to, float energy, h_unit* by,
              const t_ammo_data* ammo = nullptr, const t_weapon_data* weapon = nullptr) {
    const t_vec3 at = tank->hull.position;
    const t_hit h(kind, at + from, at + to, t_vec3(), energy, ammo, weapon, by, 250.0f);
    return tank->hit(&h);
  }

  const std::vector<t_hit_report>& Reports() { return *statistic->reports(); }
  const std::vector<t_hole_decal>& Decals() { return *mesh->decals(tank->model_instance()); }
  size_t Plays(const std::string& sound) const {
    size_t n = 0;
    for (const auto& p : audio->plays) n += p.name == sound ? 1 : 0;
    return n;
  }
};

}  // namespace damage_test
