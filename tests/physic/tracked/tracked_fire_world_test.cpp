// A crewed tank fires on another through its channels, in a world of the real services: the model
// stand-in with the demo level's models, the demo weapon table, the real collision service, shell
// service and explosion manager over flat terrain.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "h_objman.h"
#include "tracked/h_tracked.h"
#include "i_shellphys.h"
#include "level_grass.h"
#include "shell_fakes.h"
#include "streams.h"
#include "temp_dir.h"
#include "test_vehicle.h"
#include "tracked_world.h"
#include "world_objects.h"

namespace {

struct t_fire_world {
  static constexpr uint32_t kSize = 256;
  h_objman man{"", test_support::unit_bin()};
  std::vector<h_object*> services;  // ticked after the vehicles: collision, shells, explosions
  std::vector<physic_fakes::t_test_vehicle*> crew;

  t_fire_world() {
    for (const char* iface : {"i_landman", "i_matman", "i_clipman", "i_floraman", "i_crossman", "i_physprior",
                              "i_meshman", "i_env", "i_random", "i_generprior", "i_explgen", "i_buildingseff",
                              "i_camera", "i_timer", "i_tracerseff", "i_statistic", "i_sighteff", "i_sights",
                              "i_headlighteff", "i_partphys", "i_pileff", "i_trackeff", "i_message", "i_modelseff",
                              "i_texman"})
      EXPECT_NE(Create(iface, std::string(iface).substr(2)), nullptr) << iface;
    std::ostringstream folder;
    WriteDword(folder, 0);
    WriteString(folder, std::string(CORE_SOURCE_DIR) + "/data/demo/models");
    EXPECT_NE(Create("i_meshtech", "meshtech", folder.str()), nullptr);
    std::ostringstream table;
    WriteDword(table, 0);
    WriteString(table, std::string(CORE_SOURCE_DIR) + "/data/demo/weapons.tbl");
    EXPECT_NE(Create("i_weapons", "weapons", table.str()), nullptr);
    man.AddToGroup(new shell_fakes::t_logging_audioman(&man), nullptr);
    LevelGrassGround(man, kSize);
    // The collision, explosion and shell services, linked once the vehicles stand.
    for (const char* iface : {"i_coldet", "i_explman", "i_shellphys"}) {
      h_object* o = Create(iface, std::string(iface).substr(2));
      EXPECT_NE(o, nullptr) << iface;
      services.push_back(o);
    }
  }

  h_object* Create(const std::string& iface, const std::string& instance, const std::string& bytes = "") {
    return test_support::create_here(man, iface, instance, bytes);
  }
  template <class T>
  T* Find(const std::string& name) {
    h_object* o = nullptr;
    man.FindObject(name, &o);
    return dynamic_cast<T*>(o);
  }

  // A ze9 at (x, z) facing +z, linked and set up, a participant of the collision service.
  h_tracked* Tank(const std::string& name, float x, float z) {
    auto* t = dynamic_cast<h_tracked*>(Create("i_ze9", name));
    if (!t) return nullptr;
    t_unit_placement at(0.0f, x, 2.0f, z);
    t->Message(MSG_SET_EDIT, &at);
    try {
      t->Message(MSG_LINK, nullptr);
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
      return nullptr;
    }
    t->Message(MSG_ENABLE, nullptr);
    man.AddToGroup(t, "tech");
    t->tick(0.025f);
    return t;
  }
  void Board(h_tracked* t) { tracked_test::BoardTestCrew(man, crew, t); }
  void Start() {
    for (h_object* o : services)
      if (o) o->Message(MSG_LINK, nullptr);
  }
  void TickServices(float dt) {
    t_msg_data m = t_msg_data::Float(dt);
    for (h_object* o : services)
      if (o) o->Message(MSG_TICK, &m);
  }
};

TEST(TrackedFireWorldTest, TheCrewedTankLaysOnTheTargetAndItsBurstStrikesIt) {
  t_fire_world w;
  constexpr float kAngle = 0.5235988f;  // 30 degrees right of the tank's heading
  h_tracked* tank = w.Tank("tank", 0, 0);
  h_tracked* target = w.Tank("target", 200.0f * std::sin(kAngle), 200.0f * std::cos(kAngle));
  ASSERT_TRUE(tank && target);
  w.Board(tank);
  target->side(2);
  w.Start();
  ASSERT_NE(tank->m_stations[0].weapon, nullptr);  // "D-81TM" from the table

  constexpr float dt = 0.025f;
  float clock = 0, fastest_turn = 0;
  bool ordered = false, burst = false, struck = false;
  const float activity_before = target->add_fire_activity(0);
  for (int i = 0; i < 40 * 30 && tank->m_stations[0].shots_fired < 3; ++i) {
    clock += dt;
    if (!ordered && clock > 1.2f) {
      // After the first crew recount the computer gunner holds the gun.
      ASSERT_EQ(tank->m_ai_gunner, 1);
      t_vec3 at;
      target->get_position(&at);
      t_unit_record order;
      order.set_word(0, 0);
      order.set_vector_at(6, at);
      order.set_word(10, 0);  // armour-piercing
      order.set_word(15, 1);
      EXPECT_EQ(tank->command(CH_AI_FIRE, &order, 0), 0);
      ordered = true;
    }
    if (ordered && !burst && clock > 4.2f) {
      t_unit_record order;
      order.set_word(0, 0);
      order.set_word(5, 3);
      EXPECT_EQ(tank->command(CH_BURST, &order, 0), 0);
      burst = true;
    }
    const float yaw = tank->m_turret_mounts[0].yaw();
    tank->tick(dt);
    target->tick(dt);
    fastest_turn = std::max(fastest_turn, std::fabs(angle_diff(tank->m_turret_mounts[0].yaw(), yaw)) / dt);
    const t_vec3 v = target->hull.velocity, wv = target->hull.angular_velocity;
    w.TickServices(dt);
    struck |= (target->hull.velocity - v).length() > 1e-4f || (target->hull.angular_velocity - wv).length() > 1e-4f;
  }
  EXPECT_EQ(tank->m_stations[0].shots_fired, 3);
  EXPECT_LE(fastest_turn, 0.4f + 1e-3f);
  EXPECT_GT(fastest_turn, 0.1f);  // it did turn towards the target
  // Let the last round arrive.
  for (int i = 0; i < 40; ++i) {
    tank->tick(dt);
    target->tick(dt);
    const t_vec3 v = target->hull.velocity, wv = target->hull.angular_velocity;
    w.TickServices(dt);
    struck |= (target->hull.velocity - v).length() > 1e-4f || (target->hull.angular_velocity - wv).length() > 1e-4f;
  }
  EXPECT_GT(target->add_fire_activity(0), activity_before);
  EXPECT_TRUE(struck);  // the shell service pushed the target's hull with a round
}

}  // namespace
