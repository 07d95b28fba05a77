// The ground the vehicle and rigid-body benchmarks drive and rest on: an object manager holding
// the environment fake (map size, relief and water level), the material fake and the terrain
// object with the outside stand-ins it generates with, linked and generated. A benchmark that
// needs more objects in the same world (services a vehicle links) makes them before generate().
#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "bench_terrain.h"
#include "bench_world.h"
#include "fake_env.h"
#include "fake_matman.h"
#include "h_factory.h"
#include "h_objman.h"
#include "i_generprior.h"
#include "streams.h"
#include "t_bin_reader.h"
#include "terrain/h_landman.h"

namespace bench {

struct t_generated_ground : t_objects {
  physic_fakes::t_fake_env* env = nullptr;
  physic_fakes::t_fake_matman* mat = nullptr;
  h_landman* land = nullptr;
  i_generprior* generprior = nullptr;

  // The manager with the environment (size x size cells, heights up to relief metres) and the
  // material fake; nothing generated yet.
  t_generated_ground(uint32_t size, float relief) {
    env = new physic_fakes::t_fake_env(man.get(), size, relief);
    man->AddToGroup(env, nullptr);
    mat = new physic_fakes::t_fake_matman(man.get());
    man->AddToGroup(mat, nullptr);
  }

  // The terrain object and its generation stand-ins, then the extra interfaces, each instance
  // named as its interface without "i_".
  void add_terrain(std::initializer_list<const char*> extra = {}) {
    for (const char* c : {"i_random", "i_generprior", "i_texman", "i_landgen", "i_landman"}) {
      const std::string iface(c);
      h_object* o = Create(iface, iface.substr(2));
      if (iface == "i_landman") land = dynamic_cast<h_landman*>(o);
      if (iface == "i_generprior") generprior = dynamic_cast<i_generprior*>(o);
    }
    for (const char* c : extra) {
      const std::string iface(c);
      Create(iface, iface.substr(2));
    }
  }

  // Links every object of the world and generates the terrain.
  void generate() {
    man->Broadcast(MSG_LINK, nullptr, nullptr);
    generprior->generate();
  }

  // The terrain's height at (x, z).
  float height(float x, float z) const {
    t_vec3 p(x, 0, z);
    land->get_heights(&p, 1);
    return p.y;
  }

  // The ground in metres, row by row along z.
  std::vector<float> heights() const { return HeightsInMetres(*land); }
};

}  // namespace bench
