// A world that links a terrain object to the fake environment and material objects and to the
// outside stand-ins.
#pragma once

#include <string>

#include "fakes.h"
#include "i_generprior.h"
#include "land_fixture.h"

// A world with the outside stand-ins, the fakes and one terrain object; Link() resolves every
// link, Generate() runs the scheduler.
struct t_gen_world : t_land_world {
  t_fake_env* env;
  t_fake_matman* matman;
  h_landman* land = nullptr;

  explicit t_gen_world(t_grid_store* store, uint32_t size = 64) {
    env = new t_fake_env(&man, store);
    man.AddToGroup(env, nullptr);
    env->params.map_size = size;
    matman = new t_fake_matman(&man);
    matman->field.assign(size_t(size) * size, MAT_GRASS);
    matman->field_size = int32_t(size);
    man.AddToGroup(matman, nullptr);
    Create("i_random", "random");
    Create("i_generprior", "generprior");
    Create("i_texman", "texman");
    Create("i_landgen", "landgen");
  }
  h_landman* AddLand(const std::string* bytes = nullptr) {
    land = dynamic_cast<h_landman*>(Create("i_landman", "landman", bytes));
    return land;
  }
  void Link() { man.Broadcast(MSG_LINK, nullptr, nullptr); }
  int32_t Generate() {
    h_object* o = nullptr;
    man.FindObject("i_generprior:generprior", &o);
    return dynamic_cast<i_generprior*>(o)->generate();
  }
};
