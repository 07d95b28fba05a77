// A battle on the demo level's ground, for the collision service's tests and benchmarks: the
// demo's terrain (data/demo/env.pd, 1024 x 1024 one-metre cells) generated with the clip map and,
// when asked, the demo's three flora kinds (13,000 plants); the real collision service with the
// shape-intersection and buildings stand-ins and a few buildings; the player's tanks (crews of four
// test units, the driver's seat the user's, both levers forward) and foot soldiers sent to a point.
// One tick steps every tank, then every soldier, then the collision service.
//
// The world's objects come from the factories of the objects the program links (physic, lands
// and the outside stand-ins); the materials are the material fake's. No grid cache is read or
// written: the level folder is the caller's scratch folder.
#pragma once

#include <bit>
#include <cmath>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "box_buildings.h"
#include "fake_matman.h"
#include "h_factory.h"
#include "h_objman.h"
#include "i_coldet.h"
#include "i_env.h"
#include "i_generprior.h"
#include "i_landman.h"
#include "infantry/h_human.h"
#include "large_buffer.h"
#include "streams.h"
#include "t_bin_reader.h"
#include "temp_dir.h"
#include "test_vehicle.h"
#include "tracked/h_tracked.h"

namespace physic_fakes {

// A building of the battle: its centre on the ground (x, z), half extents and heading.
struct t_battle_building {
  float x, z;
  t_vec3 half;
  float yaw;
};

class t_battle_world {
 public:
  static constexpr float DT = 0.025f;

  // bin: an empty folder for the object manager; level: a scratch folder for the level's files.
  t_battle_world(const std::string& bin, const std::string& level, bool flora,
                 const std::vector<t_battle_building>& buildings)
      : man(std::make_unique<h_objman>("", bin)) {
    for (const char* c : {"i_generprior", "i_random",    "i_texman",  "i_landgen",  "i_timer",     "i_animeff",
                          "i_animstore",  "i_meshman",   "i_sights",  "i_crossman", "i_tactics",   "i_explgen",
                          "i_pileff",     "i_trackeff",  "i_message", "i_camera",   "i_physprior", "i_modelseff",
                          "i_flamegen",   "i_statistic", "i_clipman", "i_floraman"})
      Create(c, std::string(c).substr(2));
    land = dynamic_cast<i_landman*>(Create("i_landman", "landman"));
    std::ostringstream env_stream;
    WriteDword(env_stream, 1);
    WriteString(env_stream, "i_timer:timer");
    // The settings file is read inside the game folder only: the demo's, copied there.
    const std::string settings = test_support::make_relative_temp_dir("demo_env") + "/env.pd";
    test_support::copy_file(std::string(CORE_SOURCE_DIR) + "/data/demo/env.pd", settings);
    WriteString(env_stream, settings);
    env = dynamic_cast<i_env*>(Create("i_env", "env", env_stream.str()));
    man->AddToGroup(new t_fake_matman(man.get()), nullptr);
    std::ostringstream folder;
    WriteDword(folder, 0);
    WriteString(folder, std::string(CORE_SOURCE_DIR) + "/data/demo/models");
    Create("i_meshtech", "meshtech", folder.str());
    for (const char* name : {"i_shellphys:shellphys", "i_weapons:weapons", "i_sighteff:sighteff",
                             "i_headlighteff:headlighteff", "i_partphys:partphys"})
      man->AddToGroup(new h_object(man.get(), name, OF_CACHED), nullptr);
    if (flora) {
      // The demo's kinds: trees, a second layer and bushes.
      Flora("main", 0x51, 4000, 0.35f, 14.0f, 1.0f, 1);
      Flora("second", 0x52, 3000, 0.25f, 8.0f, 1.0f, 2);
      Flora("bushes", 0x53, 6000, 0.6f, 1.5f, 0.6f, 3);
    }
    t_msg_env edit;
    if (!land || !env || env->Message(MSG_GET_EDIT, &edit) != 0) {
      error = "the demo terrain's objects are not created";
      return;
    }
    edit.level_dir = level;
    env->Message(MSG_SET_EDIT, &edit);
    man->Broadcast(MSG_LINK, nullptr, nullptr);
    if (auto* generprior = Find<i_generprior>("i_generprior:generprior")) generprior->generate();
    env->get_params()->water_level = -1000.0f;
    int32_t size = 0;
    if (!land->get_height_map(&size) || size != 1024) {
      error = "the demo terrain is not generated";
      return;
    }
    // The buildings stand on the generated ground; the collision service links to them, and it
    // and the explosion manager to each other.
    Buildings(level, buildings);
    h_object* explman = Create("i_explman", "explman");
    // A new collision service that starts at once (no idle ticks).
    std::ostringstream coldet_stream;
    WriteDword(coldet_stream, 14);
    for (const char* link :
         {"i_landman:landman", "i_crossman:crossman", "i_clipman:clipman", "i_buildingseff:buildingseff",
          "i_physprior:physprior", "i_audioman:audioman", "i_matman:matman", "i_meshman:meshman", "i_floraman:floraman",
          "i_meshtech:meshtech", "i_explman:explman", "i_env:env", "i_random:random", "i_tactics:tactics"})
      WriteString(coldet_stream, link);
    WriteString(coldet_stream, "tech");
    WriteDword(coldet_stream, 5000);
    WriteDword(coldet_stream, 0);
    WriteDword(coldet_stream, 0);
    coldet = dynamic_cast<i_coldet*>(Create("i_coldet", "coldet", coldet_stream.str()));
    if (!coldet || !explman || coldet->Message(MSG_LINK, nullptr) != 0 || explman->Message(MSG_LINK, nullptr) != 0)
      error = "the collision service does not link";
  }

  // An object of the interface made by its factory, from the bytes of a creation record when
  // they are not empty, and listed in the manager.
  h_object* Create(const std::string& iface, const std::string& instance, const std::string& bytes = "") {
    t_bin_reader reader(bytes);
    t_create_ctx ctx(instance, man.get(), nullptr, bytes.empty() ? nullptr : &reader);
    h_object* o = GetFactory()->Create(iface, &ctx);
    if (o) man->AddToGroup(o, nullptr);
    return o;
  }

  template <class T>
  T* Find(const std::string& name) {
    h_object* o = nullptr;
    man->FindObject(name, &o);
    return dynamic_cast<T*>(o);
  }

  // A player's tank at (x, z) heading yaw, crewed, started and driving with both levers at the
  // given setting (1 full forward).
  h_tracked* Tank(const std::string& name, float x, float z, float yaw, float left = 1.0f, float right = 1.0f) {
    auto* t = dynamic_cast<h_tracked*>(Create("i_ze9", name));
    if (!t) return nullptr;
    t_unit_placement placement(yaw, x, 0.0f, z);
    t->Message(MSG_SET_EDIT, &placement);
    t->Message(MSG_LINK, nullptr);
    t->Message(MSG_ENABLE, nullptr);
    t->tick(DT);
    for (size_t s = 0; s < 4 && s < t->m_seats.size(); ++s) {
      t_create_ctx ctx(name + "_crew" + std::to_string(s), man.get(), nullptr, nullptr);
      auto* crew = new t_test_vehicle(&ctx, nullptr);
      man->AddToGroup(crew, nullptr);
      // A test unit joins the participants' group as every vehicle does; it leaves it on request.
      if (!crews_take_part) man->RemoveObject(crew, "tech");
      t->m_seats[s].occupant = crew;
      t->m_seats[s].inside = 1;
    }
    Command(t, 92, UV_BOOL, 1);  // the driver's seat is the user's: the channels drive
    Command(t, 12, UV_BOOL, 1);  // automatic gears
    for (int i = 0; i < 200 && !Running(t); ++i) {
      Command(t, 13, UV_BOOL, 1);  // the starter
      t->tick(DT);
    }
    Command(t, 10, UV_INT, 2);
    Command(t, 8, UV_FLOAT, 0);
    Command(t, 14, UV_FLOAT, std::bit_cast<uint32_t>(1.0f));
    Command(t, 6, UV_FLOAT, std::bit_cast<uint32_t>(left));
    Command(t, 7, UV_FLOAT, std::bit_cast<uint32_t>(right));
    tanks.push_back(t);
    return t;
  }

  // A foot soldier at (x, z) sent walking to (to_x, to_z).
  h_human* Soldier(const std::string& name, float x, float z, float to_x, float to_z) {
    auto* s = dynamic_cast<h_human*>(Create("i_tankman", name));
    if (!s) return nullptr;
    s->m_position = t_vec3(x, 0, z);
    s->Message(MSG_LINK, nullptr);
    s->Message(MSG_ENABLE, nullptr);
    s->tick(DT);
    t_unit_value active;
    active.set_bool(true);
    s->command(93, &active, 0);
    t_order order;
    order.type = ORD_SET_MOVE_TO;
    order.destination = t_vec3(to_x, 0, to_z);
    order.radius = 1.0f;
    order.value = 2.0f;  // a walk
    s->order(&order);
    soldiers.push_back(s);
    return s;
  }

  // The units made so far join the collision service as its participants, and the world, now
  // built, settles its heap onto huge pages as the object manager does once a program cache is
  // loaded.
  void Join() {
    coldet->set_object_group(nullptr);
    plat::settle_heap_pages();
  }

  // One physics tick: every tank, every soldier, then the collision service (its result).
  int32_t Tick() {
    StepUnits();
    t_msg_data tick = t_msg_data::Float(DT);
    return coldet->Message(MSG_TICK, &tick);
  }
  // The units in turn, the next one asked for its state before each tick, as the physics
  // scheduler ticks its members.
  void StepUnits() {
    auto step = [](const auto& units) {
      for (size_t i = 0; i < units.size(); ++i) {
        if (i + 1 < units.size()) units[i + 1]->PrefetchTick();
        units[i]->tick(DT);
      }
    };
    step(tanks);
    step(soldiers);
  }

  std::unique_ptr<h_objman> man;
  i_landman* land = nullptr;
  i_env* env = nullptr;
  i_coldet* coldet = nullptr;
  std::vector<h_tracked*> tanks;
  std::vector<h_human*> soldiers;
  std::string error;
  bool crews_take_part = true;  // the tanks' crews are participants of the collision service

 private:
  static void Command(h_unit* u, int32_t channel, uint32_t type, uint32_t word) {
    t_unit_value v;
    v.value[0] = word;
    v.type = type;
    u->command(channel, &v, 0);
  }
  static bool Running(h_unit* u) {
    t_unit_value v;
    u->query(13, &v, 0);
    return v.as_bool();
  }

  void Flora(const std::string& name, uint32_t seed, uint32_t plants, float radius, float height, float weight,
             uint32_t value) {
    std::ostringstream s;
    WriteDword(s, 3);
    for (const char* link : {"i_landman:landman", "i_clipman:clipman", "i_generprior:generprior"}) WriteString(s, link);
    WriteString(s, "flora");
    for (uint32_t w : {seed, plants}) WriteDword(s, w);
    for (float f : {radius, height, weight}) WriteFloat(s, f);
    WriteDword(s, value);
    WriteDword(s, 3600);
    Create("i_floraeff", name, s.str());
  }

  // Each building's box reaches 3 m below the ground under its centre: a building file of one
  // block, whose part in the level folder's blocks mesh has the box's size.
  void Buildings(const std::string& level, const std::vector<t_battle_building>& buildings) {
    std::vector<test_support::t_box_building> boxes;
    for (const t_battle_building& b : buildings) {
      t_vec3 ground(b.x, 0, b.z);
      land->get_heights(&ground, 1);
      boxes.push_back({b.x, b.z, std::round(ground.y) - 3.0f - ground.y, b.half, b.yaw});
    }
    const std::string folder = level + "/buildings";
    std::filesystem::create_directories(folder);
    const std::vector<t_building_entry> entries = test_support::WriteBoxBuildings(level, folder, boxes);
    std::ostringstream mesh;
    WriteDword(mesh, 0);
    WriteString(mesh, level);
    Create("i_meshman", "blocks", mesh.str());
    std::ostringstream s;
    WriteDword(s, 4);
    for (const char* link : {"i_crossman:crossman", "i_meshman:blocks", "i_landman:landman", "i_env:env"})
      WriteString(s, link);
    WriteFloat(s, 0.5f);
    WriteString(s, folder);
    WriteString(s, "blocks");
    WriteDword(s, static_cast<uint32_t>(entries.size()));
    for (const t_building_entry& e : entries) s.write(reinterpret_cast<const char*>(&e), sizeof e);
    h_object* o = Create("i_buildingseff", "buildingseff", s.str());
    if (o) o->Message(MSG_LINK, nullptr);
  }
};

}  // namespace physic_fakes
