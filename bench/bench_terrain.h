// The ground of the benchmarks that trace over a terrain: a generated height map in the terrain
// service, and, where Bullet is installed, the same heights (and any boxes) in a Bullet
// collision world to compare with.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "bench_world.h"
#include "i_landgen.h"
#include "t_colhit.h"
#include "terrain/h_landman.h"

#if defined(CORE_BENCH_BULLET)
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <btBulletCollisionCommon.h>
#endif

namespace bench {

// Makes the terrain service and the generator in the world and gives the service a generated map
// of size x size heights, 200 m from the lowest height word to the highest; heights receives the
// map.
inline h_landman* MakeTerrain(t_objects& world, uint32_t size, std::vector<uint16_t>* heights) {
  auto* land = dynamic_cast<h_landman*>(world.Create("i_landman", "landman"));
  auto* gen = dynamic_cast<i_landgen*>(world.Create("i_landgen", "landgen"));
  heights->resize(size_t(size) * size);
  gen->generate(heights->data(), 64, static_cast<int32_t>(size));
  land->set_map(size, 200.0f / 65535.0f, *heights);
  return land;
}

// The terrain's heights in metres, row by row along z.
inline std::vector<float> HeightsInMetres(i_landman& land) {
  int32_t size = 0;
  const uint16_t* h = land.get_height_map(&size);
  const float scale = land.get_height_scale();
  std::vector<float> out(static_cast<size_t>(size) * static_cast<size_t>(size));
  for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<float>(h[i]) * scale;
  return out;
}

#if defined(CORE_BENCH_BULLET)
// A collision world of Bullet's own parts; it owns the shapes and objects added to it.
struct t_bullet_world {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btCollisionWorld world{&dispatcher, &broadphase, &config};
  std::vector<float> field;
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btCollisionObject>> objects;

  t_bullet_world() = default;
  t_bullet_world(const t_bullet_world&) = delete;
  t_bullet_world& operator=(const t_bullet_world&) = delete;
  // The objects leave the world before they are freed.
  ~t_bullet_world() {
    for (auto& o : objects) world.removeCollisionObject(o.get());
  }

  void Add(btCollisionShape* shape, const btTransform& at) {
    shapes.emplace_back(shape);
    auto o = std::make_unique<btCollisionObject>();
    o->setCollisionShape(shape);
    o->setWorldTransform(at);
    world.addCollisionObject(o.get());
    objects.push_back(std::move(o));
  }
  // A box of the node's half extents at the node's position, turned as its matrix.
  void AddBox(const t_node_box& b) {
    const t_matrix& m = b.matrix;
    const btMatrix3x3 basis(m._11, m._21, m._31, m._12, m._22, m._32, m._13, m._23, m._33);
    Add(new btBoxShape(btVector3(b.half_extents.x, b.half_extents.y, b.half_extents.z)),
        btTransform(basis, btVector3(b.position.x, b.position.y, b.position.z)));
  }
  // The terrain's heights in metres; Bullet centres the field on its middle, as the map is.
  void AddGround(h_landman& land, const std::vector<uint16_t>& heights, uint32_t size) {
    const float scale = land.get_height_scale();
    field.resize(heights.size());
    float lo = 1e30f, hi = -1e30f;
    for (size_t i = 0; i < field.size(); ++i) {
      field[i] = float(heights[i]) * scale;
      lo = std::min(lo, field[i]);
      hi = std::max(hi, field[i]);
    }
    auto* shape = new btHeightfieldTerrainShape(int(size), int(size), field.data(), 1.0f, lo, hi, 1, PHY_FLOAT, false);
    btTransform at;
    at.setIdentity();
    at.setOrigin(btVector3(-0.5f, (lo + hi) / 2, -0.5f));
    Add(shape, at);
  }
};
#endif

}  // namespace bench
