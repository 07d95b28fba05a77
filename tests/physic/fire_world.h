// A world of the real services for vehicles that fire: the model stand-in (the demo level's models
// by default), the demo weapon table, the real collision service, shell service and explosion
// manager over flat grass terrain, and crew fakes.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "h_objman.h"
#include "level_grass.h"
#include "shell_fakes.h"
#include "streams.h"
#include "temp_dir.h"
#include "test_vehicle.h"
#include "tracked/h_tracked.h"
#include "tracked_world.h"
#include "world_objects.h"

namespace fire_world {

struct t_fire_world {
  static constexpr uint32_t SIZE = 256;
  h_objman man{"", test_support::unit_bin()};
  std::vector<h_object*> services;  // ticked after the vehicles: collision, shells, explosions
  std::vector<physic_fakes::t_test_vehicle*> crew;

  // models: the model stand-in's folder.
  explicit t_fire_world(const std::string& models = CORE_SOURCE_DIR "/data/demo/models") {
    for (const char* iface :
         {"i_landman",    "i_matman",    "i_clipman",    "i_floraman", "i_crossman",     "i_physprior", "i_meshman",
          "i_env",        "i_random",    "i_generprior", "i_explgen",  "i_buildingseff", "i_camera",    "i_timer",
          "i_tracerseff", "i_statistic", "i_sighteff",   "i_sights",   "i_headlighteff", "i_partphys",  "i_pileff",
          "i_trackeff",   "i_message",   "i_modelseff",  "i_texman"})
      EXPECT_NE(Create(iface, std::string(iface).substr(2)), nullptr) << iface;
    std::ostringstream folder;
    WriteDword(folder, 0);
    WriteString(folder, models);
    EXPECT_NE(Create("i_meshtech", "meshtech", folder.str()), nullptr);
    std::ostringstream table;
    WriteDword(table, 0);
    WriteString(table, std::string(CORE_SOURCE_DIR) + "/data/demo/weapons.tbl");
    EXPECT_NE(Create("i_weapons", "weapons", table.str()), nullptr);
    man.AddToGroup(new shell_fakes::t_logging_audioman(&man), nullptr);
    LevelGrassGround(man, SIZE);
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

  // A vehicle of the type (a ze9 by default) at (x, z) facing +z, linked and set up, a participant
  // of the collision service. T is its chassis class (its tick runs the set-up).
  template <class T>
  T* Vehicle(const std::string& name, float x, float z, const std::string& type) {
    auto* t = dynamic_cast<T*>(Create(type, name));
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
  h_tracked* Tank(const std::string& name, float x, float z, const std::string& type = "i_ze9") {
    return Vehicle<h_tracked>(name, x, z, type);
  }
  void Board(h_vehicle* t) { tracked_test::BoardTestCrew(man, crew, t); }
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

}  // namespace fire_world
