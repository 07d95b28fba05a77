// A world for the tracked chassis tests: the flat terrain and material fakes, an environment
// fake, the model service stand-in over a models folder (the demo level's by default), the
// random, effect, trail, track-mark and message stand-ins, and names for the other services a
// vehicle links. Vehicles are created through the module's factory, as a world creates them.
// Its flat base (terrain, materials, environment, creation by factory) and the channel helpers
// are shared with the soldier world (human_world.h).
#pragma once

#include <initializer_list>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "fake_env.h"
#include "fake_landman.h"
#include "fake_matman.h"
#include "h_factory.h"
#include "h_objman.h"
#include "i_explgen.h"
#include "i_meshtech.h"
#include "i_pileff.h"
#include "i_random.h"
#include "i_trackeff.h"
#include "streams.h"
#include "t_unit_records.h"
#include "temp_dir.h"
#include "test_vehicle.h"
#include "tracked/h_tracked.h"

namespace tracked_test {

// Four crew members (test units of strength 1, inside, named "crew<n>") in the vehicle's crew places
// 0..3, listed in crew.
inline void BoardTestCrew(h_objman& man, std::vector<physic_fakes::t_test_vehicle*>& crew, h_vehicle* t) {
  for (size_t i = 0; i < 4 && i < t->m_seats.size(); ++i) {
    t_create_ctx ctx("crew" + std::to_string(crew.size()), &man, nullptr, nullptr);
    auto* c = new physic_fakes::t_test_vehicle(&ctx, nullptr);
    man.AddToGroup(c, nullptr);
    crew.push_back(c);
    t->m_seats[i].occupant = c;
    t->m_seats[i].inside = 1;
  }
}

// The creation stream of the tactics stand-in: the defence points {point, next} and the hull-down
// answers {answer, point}.
inline std::string TacticsStream(const std::vector<std::pair<t_vec3, t_vec3>>& points,
                                 const std::vector<std::pair<uint32_t, t_vec3>>& answers = {}) {
  std::ostringstream s;
  WriteDword(s, 0);  // no link names
  WriteDword(s, 1);
  WriteDword(s, 0);
  WriteDword(s, static_cast<uint32_t>(points.size()));
  for (const auto& [p, n] : points)
    for (float f : {p.x, p.y, p.z, n.x, n.y, n.z}) WriteFloat(s, f);
  WriteDword(s, static_cast<uint32_t>(answers.size()));
  for (const auto& [a, p] : answers) {
    WriteDword(s, a);
    for (float f : {p.x, p.y, p.z}) WriteFloat(s, f);
  }
  return s.str();
}

// An object that only answers to its name.
class t_named final : public h_object {
 public:
  t_named(i_objman* man, const std::string& name) : h_object(man, name, OF_CACHED) {}
};

// Flat ground, its materials and the environment (no water), and objects made by the module's
// factory as a world makes them.
struct t_flat_world {
  h_objman man{"", test_support::make_temp_dir("bin")};
  physic_fakes::t_fake_landman* land = nullptr;
  physic_fakes::t_fake_matman* mat = nullptr;
  physic_fakes::t_fake_env* env = nullptr;

  t_flat_world() {
    land = new physic_fakes::t_fake_landman(physic_fakes::t_ground::flat(), &man);
    man.AddToGroup(land, nullptr);
    mat = new physic_fakes::t_fake_matman(&man);
    man.AddToGroup(mat, nullptr);
    env = new physic_fakes::t_fake_env(&man, 128, 12.0f);
    env->params.water_level = -1000;
    man.AddToGroup(env, nullptr);
  }

  // With bytes, the object reads them as its creation stream (an empty one too); without, it
  // is new.
  h_object* Create(const std::string& iface, const std::string& instance, const std::string* bytes) {
    const std::string data = bytes ? *bytes : std::string();
    t_bin_reader reader(data);
    t_create_ctx ctx(instance, &man, nullptr, bytes ? &reader : nullptr);
    h_object* o = GetFactory()->Create(iface, &ctx);
    if (o) man.AddToGroup(o, nullptr);
    return o;
  }
  // Empty bytes make a new object.
  h_object* Create(const std::string& iface, const std::string& instance, const std::string& bytes = "") {
    return Create(iface, instance, bytes.empty() ? nullptr : &bytes);
  }

  // Objects that only answer to their names.
  void Name(std::initializer_list<const char*> names) {
    for (const char* name : names) man.AddToGroup(new t_named(&man, name), nullptr);
  }
};

struct t_tracked_world : t_flat_world {
  i_meshtech* mesh = nullptr;
  i_random* random = nullptr;
  i_explgen* explgen = nullptr;
  i_pileff* pileff = nullptr;
  i_trackeff* trackeff = nullptr;

  // models: the model stand-in's folder.
  explicit t_tracked_world(const std::string& models = CORE_SOURCE_DIR "/data/demo/models") {
    Name({"i_shellphys:shellphys", "i_weapons:weapons", "i_coldet:coldet", "i_crossman:crossman",
          "i_buildingseff:buildingseff", "i_sighteff:sighteff", "i_sights:sights", "i_headlighteff:headlighteff",
          "i_partphys:partphys"});
    std::ostringstream folder;
    WriteDword(folder, 0);
    WriteString(folder, models);
    mesh = dynamic_cast<i_meshtech*>(Create("i_meshtech", "meshtech", folder.str()));
    random = dynamic_cast<i_random*>(Create("i_random", "random"));
    explgen = dynamic_cast<i_explgen*>(Create("i_explgen", "explgen"));
    pileff = dynamic_cast<i_pileff*>(Create("i_pileff", "pileff"));
    trackeff = dynamic_cast<i_trackeff*>(Create("i_trackeff", "trackeff"));
    for (const char* s : {"camera", "physprior", "message", "modelseff", "texman"}) Create(std::string("i_") + s, s);
  }

  // A vehicle of a registered type, new or from saved bytes.
  h_tracked* Tank(const std::string& instance = "tank", const std::string* bytes = nullptr,
                  const std::string& type = "i_ze9") {
    return dynamic_cast<h_tracked*>(Create(type, instance, bytes ? *bytes : std::string()));
  }

  // Linked and enabled (the model loaded and bound), then its first tick: the set-up.
  h_tracked* Ready(const std::string& instance = "tank") {
    h_tracked* t = Tank(instance);
    if (!t) return nullptr;
    t->Message(MSG_LINK, nullptr);
    t->Message(MSG_ENABLE, nullptr);
    t->tick(0.025f);
    return t;
  }

  // Four crew members (strength 1, inside) in the crew places 0..3.
  void Board(h_vehicle* t) { BoardTestCrew(man, crew, t); }

  // A soldier (strength 1) in a further seat of the vehicle, not a crew place, on his way to it:
  // the seat's approach byte set, not inside yet. The seat's index is returned.
  size_t WalkToExtraSeat(h_vehicle* t) {
    t_create_ctx ctx("walker" + std::to_string(crew.size()), &man, nullptr, nullptr);
    auto* soldier = new physic_fakes::t_test_vehicle(&ctx, nullptr);
    man.AddToGroup(soldier, nullptr);
    crew.push_back(soldier);
    t_seat seat;
    seat.occupant = soldier;
    seat.flags = 1;
    t->m_seats.push_back(seat);
    return t->m_seats.size() - 1;
  }

  std::vector<physic_fakes::t_test_vehicle*> crew;
};

// A move-to order: the destination, the speed to drive at and the radius that counts as arrived.
inline t_order MoveToOrder(const t_vec3& to, float speed, float radius) {
  t_order o;
  o.type = ORD_SET_MOVE_TO;
  o.destination = to;
  o.value = speed;
  o.radius = radius;
  return o;
}

// Orders a chassis (tracked or wheeled) to the point `distance` m ahead of its hull at `speed`,
// arrived within `radius`; returns the order given.
template <class t_chassis>
t_order OrderAhead(t_chassis* v, float distance, float speed, float radius) {
  const t_order o = MoveToOrder(v->hull.position + v->hull.forward * distance, speed, radius);
  v->order(&o);
  return o;
}

// Sends one command with a float, int or bool value.
inline int32_t Command(h_unit* u, int32_t channel, float v) {
  t_unit_value value;
  value.set_float(v);
  return u->command(channel, &value, 0);
}
inline int32_t CommandInt(h_unit* u, int32_t channel, int32_t v) {
  t_unit_value value;
  value.set_int(v);
  return u->command(channel, &value, 0);
}
inline int32_t CommandBool(h_unit* u, int32_t channel, bool v) {
  t_unit_value value;
  value.set_bool(v);
  return u->command(channel, &value, 0);
}
inline t_unit_value Query(h_unit* u, int32_t channel) {
  t_unit_value value;
  u->query(channel, &value, 0);
  return value;
}

}  // namespace tracked_test
