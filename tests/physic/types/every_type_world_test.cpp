// Every vehicle type of the game, from the files the game folder ships (data/demo/models and
// data/demo/weapons.tbl): each is created and linked among the real services, binds its model
// (the model service draws its instance, whose nodes carry the type's parts), fires its weapon
// when it has one (a shot leaves the gun: the weapon station counts it, the statistics service
// records it and its sound plays) and is struck by a shell of the shell service (the shell meets
// the model, the hit is reported and the vehicle's integrity or modules suffer).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fire_world.h"
#include "i_meshtech.h"
#include "i_modelseff.h"
#include "i_shellphys.h"
#include "i_statistic.h"
#include "i_weapons.h"
#include "shipped_sounds.h"
#include "t_unit_channel.h"
#include "vehicle/chassis/h_chassis.h"

namespace every_type_world_test {
namespace {

// How the type's gun is laid and fired.
enum class t_fire_order {
  NONE,        // unarmed: no station carries a weapon
  TURRET,      // the fire order carries the point (word 6)
  AIM_FIRST,   // an aim order with the point (word 11), then the fire order
  ROCKET_RUN,  // the helicopter's attack run with the rocket pods
};

struct t_type_case {
  const char* name;
  t_fire_order order;
  int32_t station;  // the station that fires
  int32_t kind;     // the ammunition kind it fires
};

const t_type_case TYPES[] = {
    {"i_ze9", t_fire_order::TURRET, 0, 0},    {"i_t34", t_fire_order::TURRET, 0, 0},
    {"i_t55", t_fire_order::TURRET, 0, 0},    {"i_leo", t_fire_order::TURRET, 0, 0},
    {"i_shera", t_fire_order::TURRET, 0, 0},  {"i_su100", t_fire_order::TURRET, 0, 0},
    {"i_shturm", t_fire_order::TURRET, 0, 3}, {"i_mtlb", t_fire_order::TURRET, 0, 0},
    {"i_btm", t_fire_order::TURRET, 0, 0},    {"i_2a45m", t_fire_order::AIM_FIRST, 0, 0},
    {"i_b11", t_fire_order::AIM_FIRST, 0, 1}, {"i_brdm", t_fire_order::AIM_FIRST, 0, 0},
    {"i_benz", t_fire_order::NONE, 0, 0},     {"i_def", t_fire_order::NONE, 0, 0},
    {"i_iveco", t_fire_order::NONE, 0, 0},    {"i_mi8", t_fire_order::ROCKET_RUN, 6, 2},
};

constexpr float DT = 0.025f;

struct t_type_world : fire_world::t_fire_world {
  h_chassis* v = nullptr;

  explicit t_type_world(const char* type) : t_fire_world(physic_test::SHIPPED_MODELS) {
    EXPECT_NE(Create("i_tactics", "tactics", tracked_test::TacticsStream({})), nullptr);
    v = Vehicle<h_chassis>("v", 0, 0, type);
    if (!v) return;
    Board(v);
    Start();
  }
  // Ticks the vehicle and the services for up to `seconds`, until done() holds; whether it did.
  template <class F>
  bool Run(float seconds, F done) {
    for (float t = 0; t < seconds; t += DT) {
      v->tick(DT);
      TickServices(DT);
      if (done()) return true;
    }
    return false;
  }
  i_statistic* Statistic() { return Find<i_statistic>("i_statistic:statistic"); }
  i_meshtech* Meshtech() { return Find<i_meshtech>("i_meshtech:meshtech"); }
};

// Drawn: the model service holds the vehicle's own record of its instance, and the instance has
// the nodes of its parts (the hull's damage body among them) with boxes of some size.
void ExpectDrawn(t_type_world& w) {
  h_chassis* v = w.v;
  ASSERT_NE(v->model_instance(), 0u);
  auto* models = w.Find<i_modelseff>("i_modelseff:modelseff");
  ASSERT_NE(models, nullptr);
  int records = 0;
  for (const auto& [name, record] : models->added())
    if (record.owner == v) {
      ++records;
      EXPECT_EQ(name, v->GetName());
      EXPECT_EQ(record.instance, v->model_instance());
      EXPECT_EQ(record.node, 0u);
    }
  EXPECT_EQ(records, 1);
  i_meshtech* mesh = w.Meshtech();
  std::vector<uint32_t> nodes;
  mesh->collect_nodes(v->model_instance(), mesh->get_root_node(v->model_instance()), 0, &nodes);
  EXPECT_GT(nodes.size(), 4u);
  ASSERT_NE(v->part_node(ROLE_HULL), 0u);
  t_node_box hull;
  ASSERT_EQ(mesh->get_node_world(v->model_instance(), v->part_node(ROLE_HULL), &hull, 0), 0);
  EXPECT_GT(hull.half_extents.x * hull.half_extents.y * hull.half_extents.z, 0.01f);
}

// Lays the gun on a point 150 m ahead and fires a burst; the station's first shot.
void ExpectFires(t_type_world& w, const t_type_case& c) {
  h_chassis* v = w.v;
  if (c.order == t_fire_order::NONE) {
    for (const t_weapon_station& s : v->m_stations) EXPECT_EQ(s.weapon, nullptr);
    return;
  }
  const size_t station = static_cast<size_t>(c.station);
  ASSERT_NE(v->m_stations[station].weapon, nullptr);
  t_vec3 at;
  v->get_position(&at);
  t_node_box hull;
  ASSERT_EQ(w.Meshtech()->get_node_world(v->model_instance(), v->part_node(ROLE_HULL), &hull, 0), 0);
  t_vec3 forward = vec3_transform_normal(t_vec3(0, 0, 1), hull.matrix);
  forward.y = 0;
  forward = forward.normalized();
  const t_vec3 point = at + forward * 150.0f + t_vec3(0, c.order == t_fire_order::ROCKET_RUN ? -20.0f : 1.0f, 0);
  if (c.order == t_fire_order::AIM_FIRST) {
    t_unit_record aim;
    aim.set_word(0, 2);
    aim.set_vector_at(11, point);
    EXPECT_EQ(v->command(CH_AIM_ORDER, &aim, 0), 0);
  }
  t_unit_record fire;
  fire.set_word(0, static_cast<uint32_t>(c.station));
  if (c.order != t_fire_order::AIM_FIRST) fire.set_vector_at(6, point);
  fire.set_word(10, static_cast<uint32_t>(c.kind));
  fire.set_word(15, 1);
  EXPECT_EQ(v->command(CH_AI_FIRE, &fire, 0), 0);
  if (c.order != t_fire_order::ROCKET_RUN) w.Run(1.0f, [] { return false; });
  t_unit_record burst;
  burst.set_word(0, static_cast<uint32_t>(c.station));
  burst.set_word(5, 3);
  EXPECT_EQ(v->command(CH_BURST, &burst, 0), 0);
  EXPECT_TRUE(w.Run(20.0f, [&] { return v->m_stations[station].shots_fired >= 1; }));
  t_hits_info shots;
  ASSERT_EQ(w.Statistic()->get(v, &shots), 0);
  EXPECT_GE(shots.w1, 1u);
  auto* audio = w.Find<shell_fakes::t_logging_audioman>("i_audioman:audioman");
  ASSERT_NE(audio, nullptr);
  EXPECT_TRUE(physic_test::Played(*audio, v->m_stations[station].weapon->firing_sound));
  physic_test::ExpectLoadedSoundsShip(*audio);
}

// A tank's armour-piercing round from the shipped table, fired 40 m off the vehicle's flank at
// the middle of its hull's damage body, meets the model: a hit report names the vehicle and its
// integrity or a module suffers.
void ExpectStruckByAShell(t_type_world& w) {
  h_chassis* v = w.v;
  auto* weapons = w.Find<i_weapons>("i_weapons:weapons");
  ASSERT_NE(weapons, nullptr);
  const std::string gun = "D-81TM";
  const t_weapon_data* weapon = weapons->find(&gun);
  const t_ammo_data* ammo = weapons->get_entry(&gun, 0);
  ASSERT_TRUE(weapon && ammo);
  i_meshtech* mesh = w.Meshtech();
  t_node_box hull;
  ASSERT_EQ(mesh->get_node_world(v->model_instance(), v->part_node(ROLE_HULL), &hull, 0), 0);
  const t_vec3 side = vec3_transform_normal(t_vec3(1, 0, 0), hull.matrix).normalized();

  const size_t reports_before = w.Statistic()->reports()->size();
  const uint32_t damaged_before = v->m_damaged_state;
  const float integrity_before = v->m_integrity;
  std::vector<float> health_before;
  for (const auto& m : v->module_records()) health_before.push_back(m.health);

  t_shell_launch launch;
  launch.weapon = weapon;
  launch.ammo = ammo;
  launch.origin = hull.position + side * 40.0f;
  launch.direction = side * -1.0f;
  ASSERT_EQ(dynamic_cast<i_shellphys*>(w.services[2])->add_shell(&launch), 0);
  const auto* reports = w.Statistic()->reports();
  auto struck = [&] {
    for (size_t i = reports_before; i < reports->size(); ++i)
      if ((*reports)[i].target == v && ((*reports)[i].flags & HIT_REPORT_NODE)) return true;
    return false;
  };
  ASSERT_TRUE(w.Run(2.0f, struck)) << "no shell hit on the model was reported";
  bool module_hurt = v->m_damaged_state != damaged_before;
  for (size_t i = 0; i < health_before.size() && i < v->module_records().size(); ++i)
    module_hurt |= v->module_records()[i].health < health_before[i];
  EXPECT_TRUE(v->m_integrity < integrity_before || module_hurt)
      << "integrity " << v->m_integrity << ", no module damaged";
}

TEST(EveryTypeWorldTest, EachTypeFromTheShippedFilesIsDrawnFiresAndIsStruckByAShell) {
  for (const t_type_case& c : TYPES) {
    SCOPED_TRACE(c.name);
    t_type_world w(c.name);
    ASSERT_NE(w.v, nullptr);
    w.Run(2.0f, [] { return false; });
    ASSERT_EQ(w.v->m_ai_gunner, 1);
    ExpectDrawn(w);
    ExpectFires(w, c);
    ExpectStruckByAShell(w);
  }
}

}  // namespace
}  // namespace every_type_world_test
