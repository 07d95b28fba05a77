// The tracked and the wheeled chassis on the real terrain and material objects of a generated
// world, found by their names as a vehicle finds them.
#include <gtest/gtest.h>

#include <string>

#include "chassis.h"
#include "fake_env.h"
#include "h_factory.h"
#include "h_objman.h"
#include "i_generprior.h"
#include "i_landman.h"
#include "i_matman.h"
#include "physic_test_util.h"
#include "temp_dir.h"
#include "wheeled_chassis.h"
#include "world_objects.h"

namespace {

// An object that only answers to its name: the outside generators the material object links to.
using test_support::t_named;

struct World {
  h_objman man{"", test_support::make_temp_dir("bin")};
  physic_fakes::t_fake_env* env = nullptr;

  World() {
    env = new physic_fakes::t_fake_env(&man, 128, 12.0f);
    man.AddToGroup(env, nullptr);
    for (const char* name : {"i_matgen:matgen", "i_pal:pal", "i_noise:noise", "i_coldet:coldet"})
      man.AddToGroup(new t_named(&man, name), nullptr);
    for (const char* iface :
         {"i_random", "i_generprior", "i_timer", "i_texman", "i_landgen", "i_landman", "i_matman"}) {
      t_create_ctx ctx(std::string(iface).substr(2), &man, nullptr, nullptr);
      h_object* o = GetFactory()->Create(iface, &ctx);
      if (o) man.AddToGroup(o, nullptr);
    }
    man.Broadcast(MSG_LINK, nullptr, nullptr);
  }
  template <class T>
  T* Find(const std::string& name) {
    h_object* o = nullptr;
    return man.FindObject(name, &o) == 0 ? dynamic_cast<T*>(o) : nullptr;
  }

  // Generates the ground, dry, and finds the terrain and the materials on it; false when the
  // generator, the terrain or the materials are missing.
  bool Generate() {
    auto* gp = Find<i_generprior>("i_generprior:generprior");
    land = Find<i_landman>("i_landman:landman");
    mat = Find<i_matman>("i_matman:matman");
    if (!gp || !land || !mat) return false;
    gp->generate();
    env->params.water_level = -1000;  // no water on this ground
    return true;
  }
  i_landman* land = nullptr;
  i_matman* mat = nullptr;
};

// From rest, 400 steps of driving: every step finite, more than 5 m covered, past second gear.
template <class Chassis>
void DrivesAway(Chassis& c) {
  c.start_driving();
  const t_vec3 start = c.hull.position;
  for (int i = 0; i < 400; ++i) {
    c.step();
    ASSERT_TRUE(Finite(c.hull.position) && Finite(c.hull.velocity) && Finite(c.hull.angular_velocity)) << i;
  }
  EXPECT_GT((c.hull.position - start).length(), 5.0f);
  EXPECT_GT(c.engine.gear, 2u);
}

}  // namespace

TEST(TrackedWorldTest, DrivesOverGeneratedGround) {
  World w;
  ASSERT_TRUE(w.Generate());
  i_landman* land = w.land;
  i_matman* mat = w.mat;

  physic_fakes::t_chassis c(land, mat);
  c.place(0, 0);
  t_vec3 ground(0, 0, 0);
  land->get_heights(&ground, 1);
  EXPECT_NEAR(c.hull.position.y, ground.y + 2.0f, 1e-4f);
  for (int i = 0; i < 120; ++i) c.step();
  // Rough ground: most road wheels carry, not necessarily all.
  EXPECT_GE(c.left.wheels_in_contact + c.right.wheels_in_contact, 8);
  EXPECT_GT(c.hull.up.y, 0.8f);
  EXPECT_NEAR(c.left.load + c.right.load, c.hull.mass * 9.8f, 0.2f * c.hull.mass * 9.8f);

  ASSERT_NO_FATAL_FAILURE(DrivesAway(c));
  // The wheels read the material field under them.
  int32_t size = 0;
  const uint8_t* field = mat->get_material_map(&size);
  ASSERT_NE(field, nullptr);
  uint8_t id = 255;
  mat->get_materials(&c.hull.position, &id, 1);
  EXPECT_LT(id, MAT_COUNT);
  for (const t_track_wheel& e : c.left.wheels) EXPECT_LT(e.material, MAT_COUNT);
}

TEST(WheeledWorldTest, DrivesOverGeneratedGround) {
  World w;
  ASSERT_TRUE(w.Generate());
  i_landman* land = w.land;
  i_matman* mat = w.mat;

  physic_fakes::t_wheeled_chassis c(land, mat);
  c.place(0, 0);
  t_vec3 ground(0, 0, 0);
  land->get_heights(&ground, 1);
  EXPECT_NEAR(c.hull.position.y, ground.y + 1.5f, 1e-4f);
  for (int i = 0; i < 120; ++i) c.step();
  int down = 0;
  for (const h_axle& a : c.axles) down += a.wheels_in_contact;
  EXPECT_GE(down, 6);  // rough ground: most wheels carry, not necessarily all
  EXPECT_GT(c.hull.up.y, 0.8f);
  EXPECT_NEAR(c.load(), c.hull.mass * 9.8f, 0.2f * c.hull.mass * 9.8f);

  ASSERT_NO_FATAL_FAILURE(DrivesAway(c));
  // The wheels read the material field under them, and only known ids.
  ASSERT_EQ(c.hull.gear_materials.size(), c.wheels.size());
  for (uint8_t id : c.hull.gear_materials) EXPECT_LT(id, MAT_COUNT);
}
