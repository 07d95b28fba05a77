// A world for the explosion and pit tests, of the real lands objects: terrain, materials, clip
// map, flora manager, collision service and explosion manager, with the outside stand-ins they
// link to (random streams, effect and fire generators among them), a fake environment whose
// colours the test sets, buildings that record their blasts, a flora kind that records its
// requests, and test units.
#pragma once

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "h_objman.h"
#include "i_buildingseff.h"
#include "i_coldet.h"
#include "i_explgen.h"
#include "i_explman.h"
#include "i_flamegen.h"
#include "i_random.h"
#include "mat_world.h"
#include "temp_dir.h"
#include "testunit.h"
#include "world_objects.h"

// Buildings that record every blast and touch nothing.
class t_blast_buildings final : public i_buildingseff {
 public:
  explicit t_blast_buildings(i_objman* man) : i_buildingseff(man, "i_buildingseff:buildingseff", OF_CACHED) {}
  int32_t contact(const t_colhit*, t_colhit*) override { return 1; }
  int32_t test_shape(const t_colhit*, const t_node_box*) override { return 1; }
  int32_t trace(const t_segment*, t_colhit*) override { return 1; }
  int32_t explode(const t_vec3* centre, float radius, float strength) override {
    blasts.push_back({*centre, radius, strength});
    return 0;
  }
  int32_t damage(uint32_t, float) override { return 0; }
  struct t_blast {
    t_vec3 centre;
    float radius, strength;
  };
  std::vector<t_blast> blasts;
};

// A flora kind that records the sphere requests the flora manager hands on.
class t_recording_kind final : public i_floraeff {
 public:
  explicit t_recording_kind(i_objman* man) : i_floraeff(man, "i_floraeff:recorder", OF_CACHED) {}
  int32_t affect_sphere(const t_sphere* sphere, float a, float b, float c, uint32_t d) override {
    if (journal) journal->push_back("affect_sphere");
    spheres.push_back({*sphere, a, b, c, d});
    return 0;
  }
  int32_t affect_shape(const t_node_box*, const t_vec3*, float, h_unit*, uint32_t) override { return 0; }
  int32_t test_segment(t_flora_query*) override { return 1; }
  struct t_call {
    t_sphere sphere;
    float a, b, c;
    uint32_t d;
  };
  std::vector<t_call> spheres;
  std::vector<std::string>* journal = nullptr;  // when set, the name of each call
};

inline std::string BlastBin() {
  const std::string bin = test_support::make_temp_dir("bin");
  test_support::copy_file(std::string(CORE_TEST_BIN_DIR) + "/testunit.so", bin + "/testunit.so");
  return bin;
}

struct t_blast_world {
  static constexpr uint32_t SIZE = 64;
  // Heights in 1/256 m: every height the tests expect is exact.
  static constexpr float SCALE = 1.0f / 256.0f;
  static constexpr uint32_t LIT = 0xff80c040;
  static constexpr uint32_t UNLIT = 0xff204080;

  t_grid_store store;
  h_objman man{"", BlastBin()};
  t_fake_env* env = nullptr;
  h_landman* land = nullptr;
  h_matman* mat = nullptr;
  i_coldet* coldet = nullptr;
  i_explman* explman = nullptr;
  i_random* random = nullptr;
  i_explgen* explgen = nullptr;
  i_flamegen* flamegen = nullptr;
  t_blast_buildings* buildings = nullptr;
  t_recording_kind* kind = nullptr;

  // A flat map at the ground height (metres), every cell grass; without fires no fire
  // generator; a maker puts its own collision service in place of the real one.
  explicit t_blast_world(float ground = 20.0f, bool fires = true,
                         const std::function<i_coldet*(i_objman*)>& make_coldet = nullptr) {
    env = Add(new t_fake_env(&man, &store));
    env->params.map_size = SIZE;
    env->params.lit_color = LIT;
    env->params.unlit_color = UNLIT;
    Add(new t_recording_texman(&man, SIZE));
    for (const char* name : {"i_matgen:matgen", "i_pal:pal", "i_noise:noise"}) Add(new t_placeholder(&man, name));
    for (const char* iface : {"i_random", "i_generprior", "i_timer", "i_landgen", "i_crossman", "i_physprior",
                              "i_meshman", "i_meshtech", "i_explgen", "i_weapons", "i_camera", "i_clipman"})
      Create(iface, iface + 2);
    if (fires) flamegen = dynamic_cast<i_flamegen*>(Create("i_flamegen", "flamegen"));
    random = Find<i_random>("i_random:random");
    explgen = Find<i_explgen>("i_explgen:explgen");
    land = dynamic_cast<h_landman*>(Create("i_landman", "landman"));
    const uint16_t units = static_cast<uint16_t>(ground / SCALE);
    land->set_map(SIZE, SCALE, std::vector<uint16_t>(size_t(SIZE) * SIZE, units));
    mat = dynamic_cast<h_matman*>(Create("i_matman", "matman"));
    FillMap(mat, SIZE, MAT_GRASS, 0xffffffff);
    buildings = Add(new t_blast_buildings(&man));
    kind = Add(new t_recording_kind(&man));
    man.AddToGroup(kind, "flora");
    h_object* flora = Create("i_floraman", "floraman");
    coldet = make_coldet ? Add(make_coldet(&man)) : dynamic_cast<i_coldet*>(Create("i_coldet", "coldet"));
    explman = dynamic_cast<i_explman*>(Create("i_explman", "explman"));
    for (h_object* o : {flora, static_cast<h_object*>(coldet), static_cast<h_object*>(explman)})
      o->Message(MSG_LINK, nullptr);
  }

  template <class T>
  T* Add(T* o) {
    man.AddToGroup(o, nullptr);
    return o;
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

  // A test unit of the collision group; the service lists its group again.
  i_test_unit* Unit(const std::string& instance, const t_vec3& at, const t_vec3& half = t_vec3(1.5f, 1, 3)) {
    t_msg_create c("i_testunit:" + instance, nullptr, nullptr, 1);
    man.Message(MSG_CREATE, &c);
    auto* u = dynamic_cast<i_test_unit*>(c.created);
    u->set_body(at, half, 1000.0f);
    man.AddToGroup(u, "tech");
    coldet->set_object_group(nullptr);
    return u;
  }

  // The values the collision service's stream gives next.
  void Script(const std::vector<float>& values) {
    random->script(coldet->GetName(), values.data(), static_cast<uint32_t>(values.size()));
  }

  // The height of the cell at world (x, z), metres.
  float Height(int32_t x, int32_t z) const {
    const int32_t h = static_cast<int32_t>(SIZE / 2);
    return land->grids().heights[static_cast<size_t>(z + h) * SIZE + static_cast<size_t>(x + h)] * SCALE;
  }
};
