// A world for the tests of the vehicle base's per-tick steps: the test chassis wired by hand to
// a model service of loose nodes, a recording audio manager, an environment whose answers the
// test sets, and the outside stand-ins for effects, random streams, lights, sights, rain,
// messages and tactics. Nothing is linked by name: each test sets the nodes, seats and services
// its step needs.
#pragma once

#include <string>
#include <vector>

#include "fake_audioman.h"
#include "fake_env.h"
#include "fake_meshtech.h"
#include "h_factory.h"
#include "h_objman.h"
#include "i_explgen.h"
#include "i_headlighteff.h"
#include "i_message.h"
#include "i_raineff.h"
#include "i_random.h"
#include "i_sighteff.h"
#include "i_sights.h"
#include "i_tactics.h"
#include "temp_dir.h"
#include "test_vehicle.h"

namespace steps_test {

using physic_fakes::t_fake_audioman;
using physic_fakes::t_test_vehicle;

// A unit that can sit in a seat: its strength is set by the test, and it records what the
// vehicle tells it (notify_crew) and asks of it (board).
class t_occupant final : public t_test_vehicle {
 public:
  explicit t_occupant(t_create_ctx* ctx) : t_test_vehicle(ctx, nullptr) {}
  struct t_board {
    h_unit* vehicle;
    int32_t seat;  // -1 for a null index
  };
  float strength = 1.0f;
  std::vector<uint32_t> heard;
  std::vector<t_board> boards;
  float get_strength() override { return strength; }
  int32_t notify_crew(uint32_t flags) override {
    heard.push_back(flags);
    return 0;
  }
  int32_t board(h_unit* vehicle, int32_t* seat, int32_t) override {
    boards.push_back({vehicle, seat ? *seat : -1});
    return 0;
  }
};

// The vehicle with its two hooks recorded.
class t_steps_vehicle final : public t_test_vehicle {
 public:
  explicit t_steps_vehicle(t_create_ctx* ctx) : t_test_vehicle(ctx) {}
  struct t_report {
    h_unit* shooter;
    bool hit;
    float energy;
  };
  std::vector<float> speech;
  std::vector<t_report> reports;
  void crew_hit_speech(float ratio) override { speech.push_back(ratio); }
  void report_to_shooter(h_unit* shooter, bool hit, float energy) override {
    reports.push_back({shooter, hit, energy});
  }
};

struct t_steps_world {
  h_objman man{"", test_support::make_temp_dir("bin")};
  physic_fakes::t_fake_meshtech mesh;
  t_fake_audioman audio;
  physic_fakes::t_fake_env env{nullptr, 64, 100.0f};
  i_explgen* explgen = Create<i_explgen>("i_explgen", "explgen");
  i_random* random = Create<i_random>("i_random", "random");
  i_headlighteff* lights = Create<i_headlighteff>("i_headlighteff", "headlighteff");
  i_sights* sights = Create<i_sights>("i_sights", "sights");
  i_sighteff* sighteff = Create<i_sighteff>("i_sighteff", "sighteff");
  i_raineff* rain = Create<i_raineff>("i_raineff", "raineff");
  i_message* message = Create<i_message>("i_message", "message");
  i_tactics* tactics = Create<i_tactics>("i_tactics", "tactics");
  t_steps_vehicle* v = Vehicle<t_steps_vehicle>("v1");

  template <class T>
  T* Create(const std::string& iface, const std::string& instance) {
    t_create_ctx ctx(instance, &man, nullptr, nullptr);
    h_object* o = GetFactory()->Create(iface, &ctx);
    if (o) man.AddToGroup(o, nullptr);
    return dynamic_cast<T*>(o);
  }

  // A unit of the world, wired to the fakes (the audio manager only on request: Hear()).
  template <class T>
  T* Vehicle(const std::string& instance) {
    t_create_ctx ctx(instance, &man, nullptr, nullptr);
    T* u = new T(&ctx);
    man.AddToGroup(u, nullptr);
    u->m_meshtech = &mesh;
    u->m_env = &env;
    u->m_explgen = explgen;
    u->m_random = random;
    u->m_headlighteff = lights;
    u->m_sights = sights;
    u->m_sighteff = sighteff;
    u->m_raineff = rain;
    u->m_message = message;
    u->m_tactics = tactics;
    u->m_model_instance = 1;
    return u;
  }

  // The vehicle hears through the recording audio manager, with every sound of its table.
  void Hear(std::initializer_list<int> missing = {}) {
    v->m_audioman = &audio;
    audio.use_keys(v->m_sound_keys, missing);
    v->m_base_frequency[0] = 20000.0f;
  }

  // Gives the vehicle a model node at a part role.
  void Node(int role, uint32_t node, const t_vec3& at, const t_vec3& half = t_vec3(0.5f, 0.5f, 0.5f)) {
    mesh.add_node(node, at, half);
    v->m_part_nodes[static_cast<size_t>(role)] = node;
  }

  // Four crew seats with nodes 11..14 (crew places, mask bit 8) and the given occupants (null:
  // empty), each inside and with its flags byte set; then any further seats.
  void CrewSeats(std::initializer_list<h_unit*> occupants) {
    v->m_seats.clear();
    uint32_t node = 11;
    for (h_unit* o : occupants) {
      t_seat seat;
      seat.node = node++;
      seat.mask = 13 | 8;
      seat.occupant = o;
      seat.inside = o ? 1 : 0;
      seat.flags = o ? 1 : 0;
      v->m_seats.push_back(seat);
    }
  }

  // The effect requests of one type, as their records.
  template <class T>
  std::vector<T> Effects() {
    std::vector<T> out;
    for (const std::vector<uint8_t>& bytes : explgen->spawned()) {
      const auto* req = reinterpret_cast<const t_effect_req*>(bytes.data());
      if (const T* record = AsEffect<T>(req)) out.push_back(*record);
    }
    return out;
  }
};

}  // namespace steps_test
