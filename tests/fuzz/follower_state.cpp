// A follower takes whatever state records its host sends: the records of a tank (i_t34), a
// wheeled vehicle (i_brdm) and a soldier (i_tankman) in follower mode, each applied through the
// object's MSG_UNPACK_STATE, then a tick of each and a drawn frame of the belt and track-mark
// effects, must end without crash, overrun, hang or growth without bound.
//
// An input is a run of records, each a selector byte (which object, modulo 3), a length (two bytes,
// little-endian; cut to what is left) and that many bytes of record.
//
// Seeds: with FOLLOWER_STATE_SEEDS naming a folder, the target writes there, and exits, the records
// the same objects pack as sources (mode 2), as the user's unit and as another's, after a few ticks.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fake_env.h"
#include "fake_landman.h"
#include "fake_matman.h"
#include "h_factory.h"
#include "h_objman.h"
#include "h_unit.h"
#include "i_camera.h"
#include "i_renderman.h"
#include "i_statistic.h"
#include "i_weapons.h"
#include "notice.h"
#include "quiet_audioman.h"
#include "scratch.h"
#include "streams.h"
#include "t_bin_reader.h"
#include "t_state_buffer.h"
#include "world_objects.h"

namespace {

using test_support::t_named;

// A weapon table of the soldier's pistol and its round.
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
  const t_weapon_data* find(const std::string* name) override { return name && *name == "TT-33" ? &pistol : nullptr; }
  const t_ammo_data* get_entry(const std::string* name, int32_t kind) override {
    return find(name) && kind == 0 ? &round : nullptr;
  }

 private:
  t_weapon_data pistol;
  t_ammo_data round;
};

// A statistics service that keeps nothing.
class t_statistic final : public i_statistic {
 public:
  explicit t_statistic(i_objman* man) : i_statistic(man, "i_statistic:statistic", OF_CACHED) {}
  int32_t add(const t_hit_report*) override { return 0; }
  int32_t add_shot(h_unit*, const t_ammo_data*, const t_weapon_data*) override { return 0; }
  int32_t add_killer(h_unit*, h_unit*, int32_t) override { return 0; }
  int32_t count_kill(h_unit*) override { return 0; }
};

// A sound service whose keys are the names loaded.
class t_audio final : public test_support::t_quiet_audioman {
 public:
  explicit t_audio(i_objman* man) : t_quiet_audioman(man) {}
  t_sound_key load_sound(const std::string* name, uint32_t, int32_t) override {
    return &*m_names.insert(name ? *name : std::string()).first;
  }
  int32_t play_sound(t_sound_key, const t_vec3*, const t_vec3*, uint32_t, float) override { return 0; }

 private:
  std::set<std::string> m_names;
};

// The view matrix of an eye looking at a point (left-handed, y up).
t_matrix LookAt(const t_vec3& eye, const t_vec3& at) {
  t_vec3 z = at - eye;
  z.normalize();
  t_vec3 x = vec3_cross(t_vec3(0, 1, 0), z);
  x.normalize();
  const t_vec3 y = vec3_cross(z, x);
  t_matrix v;
  matrix_identity(&v);
  v._11 = x.x, v._12 = y.x, v._13 = z.x;
  v._21 = x.y, v._22 = y.y, v._23 = z.y;
  v._31 = x.z, v._32 = y.z, v._33 = z.z;
  v._41 = -vec3_dot(x, eye), v._42 = -vec3_dot(y, eye), v._43 = -vec3_dot(z, eye);
  return v;
}

constexpr float STEP = 0.025f;

void Send(h_object* o, uint32_t msg, t_msg_data data) { o->Message(msg, &data); }

// Flat ground of a 128 m map, its materials and environment, the demo's models, the outside
// stand-ins a tank, a wheeled vehicle and a soldier link (effects, random streams, meshes and
// animations, the renderer and camera that draw the belts and marks), and the three units.
struct t_world {
  h_objman* man = nullptr;
  physic_fakes::t_fake_env* env = nullptr;
  i_renderman* renderer = nullptr;
  i_camera* camera = nullptr;
  h_object* units[3] = {};

  h_object* Make(const std::string& iface, const std::string& instance, const std::string& bytes = "") {
    t_bin_reader reader(bytes);
    t_create_ctx ctx(instance, man, nullptr, bytes.empty() ? nullptr : &reader);
    h_object* o = GetFactory()->Create(iface, &ctx);
    if (!o) {
      std::fprintf(stderr, "follower_state: no %s\n", iface.c_str());
      std::abort();
    }
    man->AddToGroup(o, nullptr);
    return o;
  }

  explicit t_world(uint32_t mode) {
    // The manager writes build.txt into the current folder as it is made: keep that out of the
    // way, and come back, so that corpus folders named relative to the start stay where they were.
    const std::string dir = ScratchFolder("fuzzfollower");
    char* start = getcwd(nullptr, 0);
    if (chdir(dir.c_str()) != 0) {}
    man = new h_objman("", dir);
    if (start && chdir(start) != 0) {}
    std::free(start);
    man->AddToGroup(new physic_fakes::t_fake_landman(physic_fakes::t_ground::flat(), man), nullptr);
    man->AddToGroup(new physic_fakes::t_fake_matman(man), nullptr);
    env = new physic_fakes::t_fake_env(man, 128, 12.0f);
    env->params.water_level = -1000;
    man->AddToGroup(env, nullptr);
    man->AddToGroup(new t_weapons(man), nullptr);
    man->AddToGroup(new t_statistic(man), nullptr);
    man->AddToGroup(new t_audio(man), nullptr);
    for (const char* name :
         {"i_shellphys:shellphys", "i_coldet:coldet", "i_crossman:crossman", "i_buildingseff:buildingseff",
          "i_sighteff:sighteff", "i_headlighteff:headlighteff", "i_partphys:partphys", "i_window:window"})
      man->AddToGroup(new t_named(man, name), nullptr);

    std::ostringstream renderer_stream;
    WriteDword(renderer_stream, 1);
    WriteString(renderer_stream, "i_window:window");
    for (uint32_t v : {64u, 48u, 0u}) WriteDword(renderer_stream, v);
    WriteString(renderer_stream, "");
    WriteString(renderer_stream, "");
    WriteDword(renderer_stream, 0);
    renderer = dynamic_cast<i_renderman*>(Make("i_renderman", "renderman", renderer_stream.str()));
    camera = dynamic_cast<i_camera*>(Make("i_camera", "camera"));
    std::ostringstream models;
    WriteDword(models, 0);
    WriteString(models, CORE_SOURCE_DIR "/data/demo/models");
    Make("i_meshtech", "meshtech", models.str());
    for (const char* s : {"random", "explgen", "pileff", "trackeff", "physprior", "message", "modelseff", "texman",
                          "sights", "animeff", "flamegen", "meshman", "animstore"})
      Make(std::string("i_") + s, s);

    units[0] = Make("i_t34", "tank");
    units[1] = Make("i_brdm", "car");
    units[2] = Make("i_tankman", "soldier");
    man->Broadcast(MSG_LINK, nullptr, nullptr);
    for (h_object* u : units) u->Message(MSG_ENABLE, nullptr);
    for (h_object* u : units) Send(u, MSG_SET_MODE, t_msg_data::One(mode));
    Tick();
  }

  ~t_world() { delete man; }
  t_world(const t_world&) = delete;
  t_world& operator=(const t_world&) = delete;

  void Tick() {
    for (h_object* u : units) Send(u, MSG_TICK, t_msg_data::Float(STEP));
  }

  // One frame, the camera looking at the tank from behind and above.
  void Frame() {
    t_vec3 at;
    auto* tank = dynamic_cast<h_unit*>(units[0]);
    if (!tank || tank->get_position(&at) != 0) at = t_vec3();
    const t_vec3 target = std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z) ? at : t_vec3();
    const t_vec3 eye = target + t_vec3(6, 5, -9);
    camera->set_placement(LookAt(eye, target), eye);
    renderer->Message(MSG_FRAME, nullptr);
  }
};

t_world& Followers() {
  static t_world* world = [] {
    core::SetNotices(false);
    return new t_world(1);
  }();
  return *world;
}

// Writes the sources' records as seeds: each object's record alone and all three in a row, as
// the user's unit and as another's.
void WriteSeeds(const std::string& folder) {
  core::SetNotices(false);
  t_world sources(2);
  int n = 0;
  for (int32_t user_answer : {0, 1}) {
    sources.env->user_answer = user_answer;
    std::string all;
    for (int step = 0; step < 20; ++step) sources.Tick();
    for (uint8_t which = 0; which < 3; ++which) {
      t_state_buffer buffer;
      Send(sources.units[which], MSG_PACK_STATE, t_msg_data::One(reinterpret_cast<uintptr_t>(&buffer)));
      const std::vector<uint8_t>& bytes = buffer.bytes();
      std::string record(1, char(which));
      record += char(bytes.size() & 0xff);
      record += char((bytes.size() >> 8) & 0xff);
      record.append(bytes.begin(), bytes.end());
      std::ofstream(folder + "/seed" + std::to_string(n++), std::ios::binary) << record;
      all += record;
    }
    std::ofstream(folder + "/seed" + std::to_string(n++), std::ios::binary) << all;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* seeds = std::getenv("FOLLOWER_STATE_SEEDS")) {
    WriteSeeds(seeds);
    std::exit(0);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  t_world& world = Followers();
  size_t at = 0;
  while (at + 3 <= size) {
    const uint8_t which = data[at] % 3;
    const size_t length = std::min<size_t>(data[at + 1] | (size_t(data[at + 2]) << 8), size - at - 3);
    at += 3;
    t_state_buffer buffer(std::vector<uint8_t>(data + at, data + at + length));
    at += length;
    Send(world.units[which], MSG_UNPACK_STATE, t_msg_data::One(reinterpret_cast<uintptr_t>(&buffer)));
  }
  world.Tick();
  world.Frame();
  return 0;
}
