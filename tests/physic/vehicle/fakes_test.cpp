// The shared physics fakes answer as the chassis tests rely on: ground shapes, downward normals,
// call counts, the material table with its water rule, and the wiring of the tracked and the
// wheeled chassis.
#include <gtest/gtest.h>

#include <cmath>

#include "chassis.h"
#include "fake_landman.h"
#include "fake_matman.h"
#include "physic_test_util.h"
#include "wheeled_chassis.h"

using namespace physic_fakes;

TEST(PhysicFakesTest, GroundShapes) {
  struct Case {
    const char* name;
    t_ground ground;
    t_vec3 point;
    float height;
    t_vec3 normal;
  } cases[] = {
      {"flat", t_ground::flat(3), {10, 50, -7}, 3, {0, -1, 0}},
      {"sloped", t_ground::sloped(0.5f, 1), {4, 0, 9}, 3, t_vec3(0.5f, -1, 0).normalized()},
      {"below the step", t_ground::stepped(2, 0.3f), {1.99f, 0, 0}, 0, {0, -1, 0}},
      {"on the step", t_ground::stepped(2, 0.3f), {2, 0, 0}, 0.3f, {0, -1, 0}},
      {"pool floor", t_ground::basin(10, 4, 1), {3, 9, 4}, -3, {0, -1, 0}},
      {"pool bank", t_ground::basin(10, 4, 1), {8, 9, 8}, 1, {0, -1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    t_fake_landman land(c.ground);
    t_vec3 p = c.point;
    land.get_heights(&p, 1);
    EXPECT_FLOAT_EQ(p.y, c.height);
    EXPECT_EQ(p.x, c.point.x);
    EXPECT_EQ(p.z, c.point.z);
    t_vec3 n;
    land.get_normals(&c.point, &n, 1, 1);
    EXPECT_TRUE(VecNear(n, c.normal));
  }
}

TEST(PhysicFakesTest, LandCountsCalls) {
  t_fake_landman land;
  t_vec3 pts[3] = {{0, 5, 0}, {1, 5, 1}, {2, 5, 2}};
  int32_t size = 0;
  EXPECT_NE(land.get_height_map(&size), nullptr);
  land.get_heights(pts, 3);
  land.get_normals(pts, nullptr, 3, 1);  // over the points themselves
  EXPECT_TRUE(VecNear(pts[1], {0, -1, 0}));
  EXPECT_EQ(land.calls.height_map, 1);
  EXPECT_EQ(land.calls.heights, 1);
  EXPECT_EQ(land.calls.normals, 1);
  EXPECT_EQ(land.calls.height_points, 3);
  EXPECT_EQ(land.calls.normal_points, 3);
  EXPECT_EQ(land.calls.stray, 0);
  land.get_normals(pts, nullptr, 3, 0);  // grid coordinates: not what a chassis asks
  land.trace_ray_fine(pts, pts + 1, 1);
  EXPECT_EQ(land.calls.stray, 2);
}

TEST(PhysicFakesTest, LandTracesRaysToTheGround) {
  t_fake_landman land(t_ground::sloped(0.5f));
  // Down from 10 m over x = 2 (ground at 1): the ground point under the crossing.
  t_vec3 p(2, 10, 3);
  const t_vec3 down(0, -1, 0);
  EXPECT_EQ(land.trace_ray(&p, &down, 20), 0);
  EXPECT_TRUE(VecNear(p, {2, 1, 3}, 1e-4f));
  // Too short to reach it: no contact, the start point stays.
  p = t_vec3(2, 10, 3);
  EXPECT_EQ(land.trace_ray(&p, &down, 5), 1);
  EXPECT_TRUE(VecNear(p, {2, 10, 3}));
  // Level towards the rising ground: met where 0.5 x = 2.
  p = t_vec3(0, 2, 0);
  const t_vec3 along(1, 0, 0);
  EXPECT_EQ(land.trace_ray(&p, &along, 10), 0);
  EXPECT_TRUE(VecNear(p, {4, 2, 0}, 1e-4f));
  EXPECT_EQ(land.calls.traces, 3);
  EXPECT_EQ(land.calls.stray, 0);
}

TEST(PhysicFakesTest, MaterialTable) {
  t_fake_matman mat;
  EXPECT_EQ(mat.table[MAT_BLACKDIRT].friction_strength, 0.01f);
  EXPECT_EQ(mat.table[MAT_BLACKDIRT].rotation_resistance, 1.2f);
  EXPECT_EQ(mat.table[MAT_WATER].moving_resistance, 0.5f);
  EXPECT_EQ(mat.table[MAT_CLAY].detail_mask, 0x67673000u);
  for (uint32_t i = 0; i < MAT_COUNT; ++i) EXPECT_EQ(mat.table[i].id, i);
  EXPECT_EQ(mat.get_material(15), &mat.table[0]);
  EXPECT_EQ(mat.get_material(-1), &mat.table[0]);

  t_vec3 pts[2] = {{-1, 0, 0}, {1, 0, 0}};
  uint8_t ids[2];
  mat.field_id = MAT_SAND;
  mat.get_materials(pts, ids, 2);
  EXPECT_EQ(ids[0], MAT_SAND);
  EXPECT_EQ(ids[1], MAT_SAND);
  mat.split_field = true;
  mat.beyond_id = MAT_ASPHALT;
  mat.get_materials(pts, ids, 2);
  EXPECT_EQ(ids[0], MAT_SAND);
  EXPECT_EQ(ids[1], MAT_ASPHALT);

  // An id of 15 or more writes nothing.
  t_material m{};
  m.strongness = 42;
  EXPECT_EQ(mat.get_material_at_height(&m, 15, 0), 1);
  EXPECT_EQ(m.strongness, 42);
  // Without the water rule the record is plain whatever the height.
  mat.get_material_at_height(&m, MAT_GRASS, -100);
  EXPECT_EQ(m.moving_resistance, 0.01f);
  // With it: grass at the water level in a 1 m band is halfway to water; sand below the level
  // takes water's moving resistance.
  mat.water_rule = true;
  mat.water_level = 5;
  mat.shore_band = 1;
  mat.get_material_at_height(&m, MAT_GRASS, 5);
  EXPECT_FLOAT_EQ(m.moving_resistance, 0.5f * 0.5f + 0.5f * 0.01f);
  EXPECT_EQ(m.dusty, 0);
  mat.get_material_at_height(&m, MAT_SAND, 5.5f);
  EXPECT_EQ(m.moving_resistance, 0.03f);
  mat.get_material_at_height(&m, MAT_SAND, 3.9f);
  EXPECT_EQ(m.moving_resistance, 0.5f);
  EXPECT_FLOAT_EQ(m.friction_strength, 0.5f * 0.03f);
  EXPECT_EQ(mat.calls.at_height, 5);
  EXPECT_EQ(mat.calls.materials, 2);
  EXPECT_EQ(mat.calls.stray, 0);
}

TEST(PhysicFakesTest, ChassisIsWired) {
  t_fake_landman land;
  t_fake_matman mat;
  t_chassis c(&land, &mat);
  EXPECT_EQ(c.hull.mass, 30000.0f);
  EXPECT_EQ(c.hull.left_track, &c.left);
  EXPECT_EQ(c.hull.right_track, &c.right);
  EXPECT_EQ(c.hull.engine, &c.engine);
  EXPECT_EQ(c.hull.landman, &land);
  EXPECT_EQ(c.hull.body_points.size(), 8u);
  for (int side = 0; side < 2; ++side) {
    h_track& t = c.track(side);
    ASSERT_EQ(t.wheels.size(), 8u);
    EXPECT_EQ(t.hull, &c.hull);
    EXPECT_EQ(t.matman, &mat);
    EXPECT_EQ(t.sprocket_index, 6);
    EXPECT_EQ(t.ground_wheel_count, 5);
    for (size_t i = 0; i < t.wheels.size(); ++i) {
      const t_track_wheel& e = t.wheels[i];
      EXPECT_EQ(e.wheel, &c.wheels[side][i]);
      EXPECT_EQ(e.wheel->track, &t);
      EXPECT_EQ(e.wheel->hull, &c.hull);
      EXPECT_TRUE(VecNear(e.mount, e.wheel->mount, 0));
      EXPECT_EQ(e.material, MAT_BLACKDIRT);
      EXPECT_EQ(e.mount.x < 0, side == 0);
    }
    // Road wheels front to rear, then the raised sprocket behind and the idler in front.
    EXPECT_GT(t.wheels[0].mount.z, t.wheels[5].mount.z);
    EXPECT_LT(t.wheels[6].mount.z, t.wheels[5].mount.z);
    EXPECT_GT(t.wheels[7].mount.z, t.wheels[0].mount.z);
    EXPECT_GT(t.wheels[6].mount.y, t.wheels[0].mount.y);
  }
}

TEST(PhysicFakesTest, WheeledChassisIsWired) {
  t_fake_landman land;
  t_fake_matman mat;
  for (const t_wheeled_spec& spec : {t_wheeled_spec{}, t_wheeled_spec::truck()}) {
    SCOPED_TRACE(spec.axle_count);
    t_wheeled_chassis c(&land, &mat, spec);
    const size_t n = static_cast<size_t>(spec.axle_count);
    EXPECT_EQ(c.hull.engine, &c.engine);
    EXPECT_EQ(c.hull.landman, &land);
    EXPECT_EQ(c.hull.matman, &mat);
    EXPECT_EQ(c.hull.body_points.size(), 8u);
    EXPECT_EQ(c.hull.driven_axle_count, spec.driven);
    ASSERT_EQ(c.hull.axles.size(), n);
    ASSERT_EQ(c.wheels.size(), 2 * n);
    for (size_t i = 0; i < n; ++i) {
      const t_axle_entry& e = c.hull.axles[i];
      const h_axle& a = c.axles[i];
      EXPECT_EQ(e.axle, &a);
      EXPECT_EQ(e.steered, i < static_cast<size_t>(spec.steered));
      EXPECT_EQ(e.driven, i < static_cast<size_t>(spec.driven));
      EXPECT_TRUE(VecNear(e.node_position, a.node_position, 0));
      EXPECT_EQ(a.hull, &c.hull);
      EXPECT_EQ(a.matman, &mat);
      // Axle i holds wheels 2i (A, on the left) and 2i + 1 (B).
      EXPECT_EQ(a.wheel_a, &c.wheels[2 * i]);
      EXPECT_EQ(a.wheel_b, &c.wheels[2 * i + 1]);
      EXPECT_LT(a.wheel_a->mount.x, 0);
      EXPECT_GT(a.wheel_b->mount.x, 0);
      for (const h_wheel* w : {a.wheel_a, a.wheel_b}) {
        EXPECT_EQ(w->axle, &a);
        EXPECT_EQ(w->hull, &c.hull);
        EXPECT_EQ(w->mount.z, a.node_position.z);
      }
      if (i > 0) {
        EXPECT_LT(a.node_position.z, c.axles[i - 1].node_position.z);  // front to rear
      }
    }
  }
}
