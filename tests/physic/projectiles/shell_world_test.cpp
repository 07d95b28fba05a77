// The shell service in a world of the real lands objects: its shots are traced by the real
// collision service over the real terrain and their bursts applied by the real explosion manager.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "h_objman.h"
#include "i_coldet.h"
#include "i_explgen.h"
#include "i_shellphys.h"
#include "i_weapons.h"
#include "level_grass.h"
#include "shell_fakes.h"
#include "temp_dir.h"
#include "testunit.h"
#include "world_objects.h"

namespace {

struct World {
  static constexpr uint32_t SIZE = 128;
  h_objman man{"", test_support::unit_bin()};
  shell_fakes::t_logging_audioman* audio = nullptr;
  h_object* coldet = nullptr;
  h_object* explman = nullptr;
  i_shellphys* shells = nullptr;
  i_explgen* explgen = nullptr;

  World() {
    for (const char* iface : {"i_landman", "i_matman", "i_clipman", "i_floraman", "i_crossman", "i_physprior",
                              "i_meshman", "i_meshtech", "i_env", "i_random", "i_generprior", "i_explgen",
                              "i_buildingseff", "i_weapons", "i_camera", "i_timer", "i_tracerseff"})
      EXPECT_NE(Create(iface, std::string(iface).substr(2)), nullptr) << iface;
    audio = new shell_fakes::t_logging_audioman(&man);
    man.AddToGroup(audio, nullptr);
    LevelGrassGround(man, SIZE);
    explgen = Find<i_explgen>("i_explgen:explgen");
  }

  // Creates the collision service, the explosion manager and the shell service once the units
  // stand, links them and runs past their first ticks.
  void Start() {
    coldet = Create("i_coldet", "coldet");
    explman = Create("i_explman", "explman");
    shells = dynamic_cast<i_shellphys*>(Create("i_shellphys", "shellphys"));
    for (h_object* o : {coldet, explman, static_cast<h_object*>(shells)}) o->Message(MSG_LINK, nullptr);
    for (int i = 0; i < 3; ++i) Tick(0.02f);
  }
  void Tick(float dt) {
    t_msg_data m = t_msg_data::Float(dt);
    for (h_object* o : {coldet, static_cast<h_object*>(shells), explman}) o->Message(MSG_TICK, &m);
  }

  template <class T>
  T* Find(const std::string& name) {
    h_object* o = nullptr;
    man.FindObject(name, &o);
    return dynamic_cast<T*>(o);
  }
  h_object* Create(const std::string& iface, const std::string& instance) {
    return test_support::create_here(man, iface, instance);
  }
  i_test_unit* Unit(const std::string& instance, const t_vec3& at) {
    t_msg_create c("i_testunit:" + instance, nullptr, nullptr, 1);
    man.Message(MSG_CREATE, &c);
    auto* u = dynamic_cast<i_test_unit*>(c.created);
    u->set_body(at, t_vec3(1.5f, 1, 3), 1000.0f);
    man.AddToGroup(u, "tech");
    return u;
  }
};

t_ammo_data HighExplosive() {
  t_ammo_data a;
  a.kind = AMMO_HE;
  a.muzzle_speed = 500.0f;
  a.mass = 10.0f;
  a.charge_coef = 0.5f;
  a.fragment_coef = 0.3f;  // a burst without fragments is too weak to apply
  a.kinetic_coef = 1.0f;
  a.blast_coef = 1.0f;
  for (uint32_t i = 0; i < AMMO_SOUND_COUNT; ++i) a.sounds[i] = "impact" + std::to_string(i);
  return a;
}

TEST(ShellWorldTest, ShellHitsAUnitOnTheTerrainAndItsBurstReachesTheUnit) {
  World w;
  i_test_unit* unit = w.Unit("target", t_vec3(0, 1, 30));
  w.Start();
  unit->clear_calls();

  t_ammo_data ammo = HighExplosive();
  t_weapon_data weapon;
  weapon.calibre = 0.1f;
  t_shell_launch launch;
  launch.ammo = &ammo;
  launch.weapon = &weapon;
  launch.origin = t_vec3(0, 1, 0);
  launch.direction = t_vec3(0, 0, 1);
  w.shells->add_shell(&launch);
  for (int i = 0; i < 5; ++i) w.Tick(0.02f);  // 10 m a step: the front of the unit is at 27 m

  const auto impulses = unit->calls_of("apply_impulse");
  ASSERT_EQ(impulses.size(), 2u);                   // the shell's, then the blast's push
  EXPECT_NEAR(impulses[0].values[2], 27.0, 0.01);   // the hit point on the unit's front face
  EXPECT_NEAR(impulses[0].values[5], 5000.0, 1.0);  // 10 kg x 500 m/s along z
  const auto hits = unit->calls_of("hit");
  ASSERT_GE(hits.size(), 2u);
  EXPECT_EQ(hits[0].hit.kind, uint32_t(HIT_PIERCING));
  EXPECT_EQ(hits[1].hit.kind, uint32_t(HIT_CUMULATIVE));
  // The explosion manager applied the burst through the collision service on its next tick: a
  // blast hit of the collision service reached the unit.
  bool blast = false;
  for (const auto& h : hits) blast |= h.hit.kind == HIT_BLAST;
  EXPECT_TRUE(blast);
  ASSERT_FALSE(w.audio->plays.empty());
  EXPECT_EQ(w.audio->plays[0].name, "impact1");  // the unit sound of a vehicle
  // The explosion effect the manager started at the burst.
  bool effect = false;
  for (const auto& bytes : w.explgen->spawned()) {
    const auto* e = AsEffect<t_effect_explosion>(reinterpret_cast<const t_effect_req*>(bytes.data()));
    if (e) effect |= std::abs(e->position.z - 27.0f) < 0.01f;
  }
  EXPECT_TRUE(effect);
}

TEST(ShellWorldTest, ShellFiredDownHitsTheGround) {
  World w;
  w.Start();
  t_ammo_data ammo = HighExplosive();
  t_weapon_data weapon;
  weapon.calibre = 0.1f;
  t_shell_launch launch;
  launch.ammo = &ammo;
  launch.weapon = &weapon;
  launch.origin = t_vec3(10, 5, 10);
  launch.direction = t_vec3(0, -1, 1);
  w.shells->add_shell(&launch);
  for (int i = 0; i < 3; ++i) w.Tick(0.02f);
  ASSERT_EQ(w.audio->plays.size(), 1u);
  EXPECT_EQ(w.audio->plays[0].name, "impact0");  // the terrain sound
  EXPECT_NEAR(w.audio->plays[0].position.y, 0.0f, 0.05f);
  EXPECT_NEAR(w.audio->plays[0].position.z, 15.0f, 0.1f);
}

}  // namespace
