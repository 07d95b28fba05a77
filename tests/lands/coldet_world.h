// A world for the tests of the collision service: the real terrain, materials, clip map, flora
// manager and shape-intersection stand-in, fake buildings and tactics services, and test units
// of the module "testunit" in the participant group "tech".
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "h_factory.h"
#include "h_objman.h"
#include "i_buildingseff.h"
#include "i_clipman.h"
#include "i_coldet.h"
#include "i_env.h"
#include "i_floraeff.h"
#include "i_tactics.h"
#include "saved_bytes.h"
#include "streams.h"
#include "t_bin_reader.h"
#include "temp_dir.h"
#include "terrain/h_landman.h"
#include "testunit.h"
#include "world_objects.h"

// Buildings that touch a part when asked to, at a fixed point, and that a segment meets when
// told where.
class t_fake_buildings final : public i_buildingseff {
 public:
  explicit t_fake_buildings(i_objman* man) : i_buildingseff(man, "i_buildingseff:buildingseff", OF_CACHED) {}
  int32_t contact(const t_colhit*, t_colhit* out) override {
    if (!touch) return 1;
    out->building_point = point;
    return 0;
  }
  int32_t test_shape(const t_colhit*, const t_node_box*) override { return touch ? 0 : 1; }
  int32_t trace(const t_segment* segment, t_colhit* out) override {
    ++traced;
    if (segment) traced_to = segment->to;
    if (!hit) return 1;
    out->building_point = hit_point;
    out->kind = hit_kind;
    out->word = hit_word;
    return 0;
  }
  int32_t explode(const t_vec3*, float, float) override { return 0; }
  int32_t damage(uint32_t, float) override { return 0; }
  bool touch = false;
  t_vec3 point;
  bool hit = false;  // what trace answers
  t_vec3 hit_point;
  uint8_t hit_kind = 7;
  uint32_t hit_word = 0;
  int traced = 0;
  t_vec3 traced_to;  // the end of the last segment asked
};

// A flora kind that answers every segment the clip map asks about with the given weight, point
// and distance (negative weight: no plant).
class t_fake_flora final : public i_floraeff {
 public:
  explicit t_fake_flora(i_objman* man) : i_floraeff(man, "i_floraeff:fake", OF_CACHED) {}
  int32_t affect_sphere(const t_sphere*, float, float, float, uint32_t) override { return 0; }
  int32_t affect_shape(const t_node_box*, const t_vec3*, float, h_unit*, uint32_t) override { return 0; }
  int32_t test_segment(t_flora_query* q) override {
    ++asked;
    modes.push_back(q->mode);
    if (weight < 0) return 1;
    q->weight = weight;
    q->point = point;
    q->distance = distance;
    q->kind = FLORA_KIND;
    return 0;
  }
  float weight = -1;
  t_vec3 point;
  float distance = 0;
  int asked = 0;
  std::vector<uint32_t> modes;
};

class t_fake_tactics final : public i_tactics {
 public:
  explicit t_fake_tactics(i_objman* man) : i_tactics(man, "i_tactics:tactics", OF_CACHED) {}
  int32_t trigger(const t_node_box* box, uint32_t kind, uint32_t a, uint32_t b) override {
    calls.push_back({box->position, kind, a, b});
    return 0;
  }
  const uint32_t* get_color_grid(int32_t* size) override {
    *size = 0;
    return nullptr;
  }
  struct t_call {
    t_vec3 position;
    uint32_t kind, a, b;
  };
  std::vector<t_call> calls;
};

class t_plain final : public h_object {
 public:
  t_plain(i_objman* man, const std::string& name) : h_object(man, name, OF_CACHED) {}
};

inline uint32_t Bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

struct t_col_world {
  h_objman man{"", test_support::unit_bin()};
  i_coldet* coldet = nullptr;
  t_fake_buildings* buildings = nullptr;
  t_fake_tactics* tactics = nullptr;
  i_env* env = nullptr;
  i_clipman* clip = nullptr;

  t_col_world() {
    for (const char* iface : {"i_landman", "i_matman", "i_clipman", "i_floraman", "i_crossman", "i_physprior",
                              "i_meshman", "i_meshtech", "i_env", "i_random", "i_generprior"}) {
      std::string instance = std::string(iface).substr(2);
      EXPECT_NE(Create(iface, instance), nullptr) << iface;
    }
    buildings = Add(new t_fake_buildings(&man));
    tactics = Add(new t_fake_tactics(&man));
    Add(new t_plain(&man, "i_explman:explman"));
    env = dynamic_cast<i_env*>(Find("i_env:env"));
    if (env) env->get_params()->water_level = -100;
  }
  h_object* Find(const std::string& name) {
    h_object* o = nullptr;
    man.FindObject(name, &o);
    return o;
  }
  // Flat ground at height 0 over a map of the size, and the clip map and flora manager linked
  // with a flora kind that answers every marked cell.
  t_fake_flora* FlatWithFlora(uint32_t size = 128) {
    auto* land = dynamic_cast<h_landman*>(Find("i_landman:landman"));
    EXPECT_TRUE(land && land->set_map(size, 0.01f, std::vector<uint16_t>(size_t(size) * size, 0)));
    auto* kind = Add(new t_fake_flora(&man));
    man.AddToGroup(kind, "flora");
    Find("i_floraman:floraman")->Message(MSG_LINK, nullptr);
    Find("i_clipman:clipman")->Message(MSG_LINK, nullptr);
    clip = dynamic_cast<i_clipman*>(Find("i_clipman:clipman"));
    return kind;
  }
  template <class T>
  T* Add(T* o) {
    man.AddToGroup(o, nullptr);
    return o;
  }
  h_object* Create(const std::string& iface, const std::string& instance, const std::string* bytes = nullptr) {
    t_bin_reader reader(bytes ? std::string_view(*bytes) : std::string_view());
    t_create_ctx ctx(instance, &man, nullptr, bytes ? &reader : nullptr);
    h_object* o = GetFactory()->Create(iface, &ctx);
    if (o) man.AddToGroup(o, nullptr);
    return o;
  }
  i_test_unit* Unit(const std::string& instance, const t_vec3& at, float heading = 0, bool infantry = false) {
    t_msg_create c("i_testunit:" + instance, nullptr, nullptr, 1);
    man.Message(MSG_CREATE, &c);
    auto* u = dynamic_cast<i_test_unit*>(c.created);
    u->set_infantry(infantry);
    u->set_body(at, infantry ? t_vec3(0.3f, 0.9f, 0.3f) : t_vec3(1.5f, 1, 3), infantry ? 80.0f : 1000.0f);
    u->set_heading(heading);
    man.AddToGroup(u, "tech");
    return u;
  }
  // Creates the service (from a creation record when given), links it and runs past the idle ticks.
  void Start(const std::string* bytes = nullptr, bool skip_idle = true) {
    coldet = dynamic_cast<i_coldet*>(Create("i_coldet", "coldet", bytes));
    ASSERT_NE(coldet, nullptr);
    coldet->Message(MSG_LINK, nullptr);
    if (skip_idle)
      for (int i = 0; i < 3; ++i) Tick(0.1f);
  }
  int32_t Tick(float dt) {
    t_msg_data m = t_msg_data::Float(dt);
    return coldet->Message(MSG_TICK, &m);
  }
  std::string Save() { return SavedBytes(coldet); }
};

inline void Clear(std::initializer_list<i_test_unit*> units) {
  for (auto* u : units) u->clear_calls();
}
