// The model-instance service: node matrices are kept per instance and node.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <random>
#include <vector>

#include "i_meshtech.h"
#include "temp_dir.h"
#include "world_fixture.h"

namespace {

t_matrix Translated(float x, float y, float z) {
  t_matrix m;
  matrix_translation(&m, x, y, z);
  return m;
}

bool SameMatrix(const t_matrix& a, const t_matrix& b) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if (a.m[r][c] != b.m[r][c]) return false;
  return true;
}

TEST(MeshtechTest, EachInstanceAndNodeKeepsItsOwnMatrix) {
  h_objman man("", MakeWorldBin());
  CreateWith(man, "i_meshtech:meshtech");
  auto* mesh = Find<i_meshtech>(man, "i_meshtech:meshtech");
  ASSERT_NE(mesh, nullptr);

  const t_matrix a = Translated(1, 2, 3), b = Translated(4, 5, 6), c = Translated(7, 8, 9);
  EXPECT_EQ(mesh->set_node_matrix(1, 5, &a, nullptr, 1), 0);
  EXPECT_EQ(mesh->set_node_matrix(2, 5, &b, nullptr, 1), 0);
  EXPECT_EQ(mesh->set_node_matrix(1, 6, &c, mesh, 1), 0);

  t_matrix out;
  EXPECT_EQ(mesh->get_node_matrix(1, 5, &out, 0), 0);
  EXPECT_TRUE(SameMatrix(out, a));
  EXPECT_EQ(mesh->get_node_matrix(2, 5, &out, 0), 0);
  EXPECT_TRUE(SameMatrix(out, b));
  EXPECT_EQ(mesh->get_node_matrix(1, 6, &out, 0), 0);
  EXPECT_TRUE(SameMatrix(out, c));

  // A node placed again takes the new matrix.
  EXPECT_EQ(mesh->set_node_matrix(1, 5, &c, nullptr, 1), 0);
  EXPECT_EQ(mesh->get_node_matrix(1, 5, &out, 0), 0);
  EXPECT_TRUE(SameMatrix(out, c));
  EXPECT_EQ(mesh->set_matrix_calls(), 4u);
}

TEST(MeshtechTest, UnknownNodesLeaveTheCallersMatrixAlone) {
  h_objman man("", MakeWorldBin());
  CreateWith(man, "i_meshtech:meshtech");
  auto* mesh = Find<i_meshtech>(man, "i_meshtech:meshtech");
  ASSERT_NE(mesh, nullptr);
  const t_matrix a = Translated(1, 2, 3);
  EXPECT_EQ(mesh->set_node_matrix(1, 0, &a, nullptr, 1), 1);  // node 0 is no node
  EXPECT_EQ(mesh->set_node_matrix(1, 2, nullptr, nullptr, 1), 1);

  t_matrix out;  // identity, as callers set it
  EXPECT_EQ(mesh->get_node_matrix(1, 0, &out, 0), 1);
  EXPECT_EQ(mesh->get_node_matrix(1, 2, &out, 0), 1);
  EXPECT_EQ(mesh->get_node_matrix(9, 9, &out, 0), 1);
  EXPECT_TRUE(SameMatrix(out, t_matrix()));
  EXPECT_EQ(mesh->get_node_matrix(1, 2, nullptr, 0), 1);
}

// A model of four nodes: a root, a child turned a quarter about y and lifted, a grandchild ahead
// of it, and a second child with the point flag.
const char* const MODEL =
    "# test model\r\n"
    "root   -     0x81  -1 -1 -1  1 1 1   0 0 0   0 0 0\r\n"
    "\n"
    "arm    root  1     -0.5 0 -0.5  0.5 1 0.5   0 2 0   1.5707963 0 0\n"
    "tip    arm   512   -0.1 -0.1 -0.1  0.1 0.1 0.1   0 0 3   0 0 0\n"
    "point  root  512   0 0 0  0 0 0   4 0 0   0 0 0\n";

struct t_model_world {
  h_objman man{"", MakeWorldBin()};
  i_meshtech* mesh = nullptr;
  explicit t_model_world(const std::string& text = MODEL) {
    const std::string folder = test_support::make_temp_dir("models");
    test_support::write_file(folder + "/tank.mdl", text);
    CreateWith(man, "i_meshtech:meshtech", t_stream_builder().String(folder));
    mesh = Find<i_meshtech>(man, "i_meshtech:meshtech");
  }
  uint32_t Instance() {
    const std::string name = "tank";
    return mesh->create_instance(&name, 4, 3);
  }
};

TEST(MeshtechModelTest, WorldMatricesComposeUnderTheParent) {
  t_model_world w;
  ASSERT_NE(w.mesh, nullptr);
  const uint32_t inst = w.Instance();
  ASSERT_NE(inst, 0u);
  const std::string tip_name = "tip";
  const uint32_t root = w.mesh->get_root_node(inst), tip = w.mesh->find_node(inst, &tip_name);
  ASSERT_EQ(root, 1u);
  ASSERT_EQ(tip, 3u);
  // Unplaced: the rest poses alone. The arm turns a quarter about y, so the tip 3 ahead of it
  // lies 3 to the right: (3, 2, 0).
  t_matrix m;
  EXPECT_EQ(w.mesh->get_node_matrix(inst, tip, &m, 0), 0);
  EXPECT_NEAR(m._41, 3.0f, 1e-5f);
  EXPECT_NEAR(m._42, 2.0f, 1e-5f);
  EXPECT_NEAR(m._43, 0.0f, 1e-5f);
  // The root placed as a world matrix moves every node under it.
  const t_matrix root_at = Translated(10, 0, 20);
  EXPECT_EQ(w.mesh->set_node_matrix(inst, root, &root_at, nullptr, 1), 0);
  // The arm placed without flag 1 turns about its rest pose: a further quarter turn.
  t_matrix quarter;
  matrix_rotation_y(&quarter, 1.5707963f);
  EXPECT_EQ(w.mesh->set_node_matrix(inst, 2, &quarter, nullptr, 0), 0);
  EXPECT_EQ(w.mesh->get_node_matrix(inst, tip, &m, 0), 0);
  EXPECT_NEAR(m._41, 10.0f, 1e-4f);
  EXPECT_NEAR(m._42, 2.0f, 1e-4f);
  EXPECT_NEAR(m._43, 17.0f, 1e-4f);
  // The shape record: the box centre in the world, the half extents and the world matrix.
  t_node_box box;
  EXPECT_EQ(w.mesh->get_node_world(inst, 2, &box, 0), 0);
  EXPECT_NEAR(box.position.y, 2.5f, 1e-4f);
  EXPECT_NEAR(box.half_extents.x, 0.5f, 1e-6f);
  // A node placed with flag 1 is where it was put, whatever its parent does.
  const t_matrix tip_at = Translated(1, 2, 3);
  w.mesh->set_node_matrix(inst, tip, &tip_at, nullptr, 1);
  w.mesh->set_node_matrix(inst, root, &quarter, nullptr, 1);
  EXPECT_EQ(w.mesh->get_node_matrix(inst, tip, &m, 0), 0);
  EXPECT_TRUE(SameMatrix(m, tip_at));
  // The whole model's box: every node at its rest pose.
  t_node_info info;
  EXPECT_EQ(w.mesh->get_node_info(inst, 0, &info, 0), 0);
  EXPECT_NEAR(info.max.x, 4.0f, 1e-5f);
  EXPECT_NEAR(info.max.y, 3.0f, 1e-5f);
  EXPECT_NEAR(info.min.y, -1.0f, 1e-5f);
}

// Placements in any order, each followed by reads from the leaves up (a child read before its
// parent), against the world matrices made afresh from the rest poses and what was placed. A node
// keeps its world matrix between placements: every read must still see a placement on any node
// above it, and the ray test the boxes where they are now.
TEST(MeshtechModelTest, EveryReadSeesThePlacementsAboveItsNode) {
  t_model_world w;
  const uint32_t inst = w.Instance();
  ASSERT_NE(inst, 0u);
  // The model's nodes: parent index (-1: none) and rest pose, as MODEL gives them.
  const int parents[4] = {-1, 0, 1, 0};
  t_matrix rest[4];
  matrix_rotation_y(&rest[1], 1.5707963f);
  rest[1] = rest[1] * Translated(0, 2, 0);
  rest[2] = Translated(0, 0, 3);
  rest[3] = Translated(4, 0, 0);
  t_matrix placed[4];
  int kind[4] = {0, 0, 0, 0};  // 0 none, 1 in the parent's frame, 2 in the world
  auto expected = [&](auto&& self, int i) -> t_matrix {
    if (kind[i] == 2) return placed[i];
    const t_matrix local = kind[i] == 1 ? placed[i] * rest[i] : rest[i];
    return parents[i] < 0 ? local : local * self(self, parents[i]);
  };
  t_matrix turn, tilt;
  matrix_rotation_y(&turn, 0.7f);
  matrix_rotation_x(&tilt, -0.4f);
  const struct {
    int node;  // 0-based; -1 reads only
    int flags;
    t_matrix m;
  } steps[] = {
      {-1, 0, {}},
      {0, 1, Translated(10, 0, 20)},  // the root moves: everything under it follows
      {1, 0, turn},                   // the arm turns: its tip follows, the point stays
      {0, 1, turn * Translated(-5, 1, 7)},
      {2, 1, Translated(1, 2, 3)},  // the tip placed in the world stays when the root moves
      {0, 1, Translated(0, 0, 100)},
      {2, 0, tilt},  // placed in its parent's frame again: it follows once more
      {3, 0, tilt * Translated(0, 1, 0)},
      {0, 1, tilt * Translated(3, -2, 50)},
      {1, 0, t_matrix()},
  };
  for (size_t k = 0; k < std::size(steps); ++k) {
    const auto& step = steps[k];
    if (step.node >= 0) {
      ASSERT_EQ(w.mesh->set_node_matrix(inst, static_cast<uint32_t>(step.node + 1), &step.m, nullptr, step.flags), 0);
      placed[step.node] = step.m;
      kind[step.node] = step.flags == 1 ? 2 : 1;
    }
    for (int i = 3; i >= 0; --i) {
      t_matrix got;
      ASSERT_EQ(w.mesh->get_node_matrix(inst, static_cast<uint32_t>(i + 1), &got, 0), 0);
      const t_matrix want = expected(expected, i);
      for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(got.m[r][c], want.m[r][c], 1e-4f) << "step " << k << " node " << i;
    }
    // A ray straight down through the root's box centre hits the root's top face (or the arm
    // above it), wherever the root now stands.
    const t_matrix root = expected(expected, 0);
    const t_vec3 centre = vec3_transform_coord(t_vec3(0, 0, 0), root);
    const t_vec3 from = centre + t_vec3(0, 20, 0), down(0, -1, 0);
    t_mesh_ray_hit hit;
    EXPECT_EQ(w.mesh->ray_test(inst, 0, &from, &down, 40.0f, &hit, 0, 0), 0) << "step " << k;
  }
}

TEST(MeshtechModelTest, CollectNodesWalksTheSubtreeMaskedAndRemovedNodesLeave) {
  t_model_world w;
  const uint32_t inst = w.Instance();
  ASSERT_NE(inst, 0u);
  const struct {
    uint32_t start, mask;
    std::vector<uint32_t> nodes;
  } cases[] = {{1, 0, {1, 2, 3, 4}}, {1, 512, {3, 4}}, {1, 1, {1, 2}}, {1, 0x81, {1}}, {2, 0, {2, 3}}, {3, 1, {}}};
  for (const auto& c : cases) {
    std::vector<uint32_t> out;
    EXPECT_EQ(w.mesh->collect_nodes(inst, c.start, c.mask, &out), 0);
    EXPECT_EQ(out, c.nodes) << c.start << " " << c.mask;
  }
  // Taking the arm out takes its tip with it; other instances of the model keep theirs.
  const uint32_t other = w.Instance();
  EXPECT_EQ(w.mesh->set_node_flags(inst, 2, NODE_REMOVE), 0);
  std::vector<uint32_t> out;
  w.mesh->collect_nodes(inst, 1, 0, &out);
  EXPECT_EQ(out, (std::vector<uint32_t>{1, 4}));
  EXPECT_EQ(w.mesh->has_node(inst, 3), 0u);
  EXPECT_EQ(w.mesh->has_node(inst, 4), 4u);
  const std::string tip = "tip";
  EXPECT_EQ(w.mesh->find_node(inst, &tip), 0u);
  EXPECT_EQ(w.mesh->find_node(other, &tip), 3u);
  std::string name;
  EXPECT_EQ(w.mesh->get_node_name(other, 4, &name), 0);
  EXPECT_EQ(name, "point");
  EXPECT_EQ(w.mesh->get_node_name(inst, 3, &name), 1);
  // The root taken out takes the whole instance with it.
  EXPECT_EQ(w.mesh->get_root_node(other), 1u);
  EXPECT_EQ(w.mesh->set_node_flags(other, 1, NODE_REMOVE), 0);
  EXPECT_EQ(w.mesh->get_root_node(other), 0u);
  EXPECT_EQ(w.mesh->get_root_node(inst), 1u);
}

TEST(MeshtechModelTest, FineRaysHitTheNearestNodeBoxAndDecalsAreKept) {
  t_model_world w;
  const uint32_t inst = w.Instance();
  struct t_case {
    t_vec3 origin, dir;
    float length;
    int32_t result;
    uint32_t node;
    float distance;
    t_vec3 normal;  // in the node's axes
    float u, v;
  };
  const t_case cases[] = {
      {{0, 0, -10}, {0, 0, 1}, 20.0f, 0, 1, 9.0f, {0, 0, -1}, 0.5f, 0.5f},  // the root's near face
      {{0, 10, 0}, {0, -1, 0}, 20.0f, 0, 2, 7.0f, {0, 1, 0}, 0.5f, 0.5f},   // the arm above the root
      {{0, 0, -10}, {0, 0, 1}, 5.0f, 1, 0, 0, {}, 0, 0},                    // too short to reach
      {{0, 0, 0}, {0, 0, 1}, 20.0f, 1, 0, 0, {}, 0, 0},                     // starts inside: faces look out
      {{10, 4, 0}, {0, 0, 1}, 20.0f, 1, 0, 0, {}, 0, 0},                    // passes beside everything
  };
  for (const t_case& c : cases) {
    t_mesh_ray_hit hit;
    ASSERT_EQ(w.mesh->ray_test(inst, 0, &c.origin, &c.dir, c.length, &hit, 0, 0), c.result);
    if (c.result != 0) continue;
    EXPECT_EQ(hit.node, c.node);
    EXPECT_NEAR(hit.distance, c.distance, 1e-4f);
    EXPECT_NEAR(hit.normal.x, c.normal.x, 1e-5f);
    EXPECT_NEAR(hit.normal.y, c.normal.y, 1e-5f);
    EXPECT_NEAR(hit.normal.z, c.normal.z, 1e-5f);
    EXPECT_NEAR(hit.u, c.u, 1e-4f);
    EXPECT_NEAR(hit.v, c.v, 1e-4f);
  }
  t_mesh_decal decal;
  EXPECT_EQ(w.mesh->add_decal(inst, 0, &decal), 0);
  EXPECT_EQ(w.mesh->add_decal(inst + 7, 0, &decal), 1);
  // The instance's list stays where it is while more instances are made.
  const std::vector<t_hole_decal>* list = w.mesh->decals(inst);
  ASSERT_NE(list, nullptr);
  for (int i = 0; i < 40; ++i) ASSERT_NE(w.Instance(), 0u);
  EXPECT_EQ(w.mesh->add_decal(inst, 0, &decal), 0);
  EXPECT_EQ(list->size(), 2u);
}

// After a ray test the instance keeps a sphere about all its boxes and turns away rays that pass
// it by; an instance placed since its last ray test turns them away by the spheres of its groups
// of nodes (those that follow the root, those that follow the arm placed on it, stretched and
// turned). Rays that graze the model from every side give the same answers both ways: the second
// instance is placed again before each ray, so that it always tests its groups, and makes the
// full pass over its nodes when a group's sphere does not turn the ray away. A third instance,
// placed again before each ray too, is first passed by a far ray that its groups turn away: the
// ray after it meets the looser bound that ray leaves, and is answered the same.
TEST(MeshtechModelTest, RaysTurnedAwayByTheInstanceBoundMissEveryNode) {
  t_model_world w;
  const uint32_t kept = w.Instance(), fresh = w.Instance(), loose = w.Instance();
  ASSERT_NE(kept, 0u);
  ASSERT_NE(fresh, 0u);
  ASSERT_NE(loose, 0u);
  t_matrix turn;
  matrix_rotation_y(&turn, 0.3f);
  const t_matrix at = turn * Translated(50, 2, -30);
  t_matrix arm_turn, arm_stretch;
  matrix_rotation_yaw_pitch_roll(&arm_turn, 0.4f, 0.7f, 0.0f);
  matrix_scaling(&arm_stretch, 1.6f, 1.0f, 0.8f);
  const t_matrix arm = arm_stretch * arm_turn;
  ASSERT_EQ(w.mesh->set_node_matrix(kept, 1, &at, nullptr, 1), 0);
  ASSERT_EQ(w.mesh->set_node_matrix(kept, 2, &arm, nullptr, 0), 0);
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  const t_vec3 centre = vec3_transform_coord(t_vec3(0, 1, 0), at);
  // The corners of the three boxes in the world: the rays aim near them, where the bound is tight.
  // Rays past a corner go square to the line from the middle of the boxes' centres (the middle of
  // the span they cover on each axis): there the rays that clip the farthest corners pass the
  // bound closest.
  std::vector<t_vec3> corners;
  t_vec3 lo(1e9f, 1e9f, 1e9f), hi(-1e9f, -1e9f, -1e9f);
  for (uint32_t node = 1; node <= 3; ++node) {
    t_node_info info;
    t_matrix world;
    t_node_box box;
    ASSERT_EQ(w.mesh->get_node_info(kept, node, &info, 0), 0);
    ASSERT_EQ(w.mesh->get_node_matrix(kept, node, &world, 0), 0);
    ASSERT_EQ(w.mesh->get_node_world(kept, node, &box, 0), 0);
    lo = t_vec3(std::min(lo.x, box.position.x), std::min(lo.y, box.position.y), std::min(lo.z, box.position.z));
    hi = t_vec3(std::max(hi.x, box.position.x), std::max(hi.y, box.position.y), std::max(hi.z, box.position.z));
    for (int k = 0; k < 8; ++k) {
      const t_vec3 local(k & 1 ? info.max.x : info.min.x, k & 2 ? info.max.y : info.min.y,
                         k & 4 ? info.max.z : info.min.z);
      // A little inside the box, so that a ray past it crosses the box.
      corners.push_back(vec3_transform_coord(local, world) * 0.9f + box.position * 0.1f);
    }
  }
  std::uniform_int_distribution<size_t> corner(0, corners.size() - 1);
  int hits = 0, misses = 0;
  for (int i = 0; i < 4000; ++i) {
    // Towards a point within 6 m of the model from 20 m off, or past a point just inside a corner,
    // square to the line from the boxes' middle: such a ray crosses the box near that corner.
    t_vec3 aim = centre + t_vec3(unit(rng), unit(rng), unit(rng)) * 6.0f;
    t_vec3 from = centre + t_vec3(unit(rng), unit(rng), unit(rng)).normalized() * 20.0f;
    if (i % 2) {
      aim = corners[corner(rng)] + t_vec3(unit(rng), unit(rng), unit(rng)) * 0.01f;
      const t_vec3 out = (aim - (lo + hi) * 0.5f).normalized();
      t_vec3 side = vec3_cross(out, t_vec3(unit(rng), unit(rng), unit(rng)));
      side = side.normalized();
      from = aim - side * 20.0f;
    }
    const t_vec3 dir = (aim - from).normalized();
    // A third of the rays end just short of the point they aim at.
    const float len = (from - aim).length() * (i % 3 == 0 ? 0.97f : 1.5f);
    ASSERT_EQ(w.mesh->set_node_matrix(fresh, 1, &at, nullptr, 1), 0);
    ASSERT_EQ(w.mesh->set_node_matrix(fresh, 2, &arm, nullptr, 0), 0);
    ASSERT_EQ(w.mesh->set_node_matrix(loose, 1, &at, nullptr, 1), 0);
    ASSERT_EQ(w.mesh->set_node_matrix(loose, 2, &arm, nullptr, 0), 0);
    const t_vec3 far_from = centre + t_vec3(0, 60, 0), far_dir(1, 0, 0);
    t_mesh_ray_hit a, b, c;
    ASSERT_EQ(w.mesh->ray_test(loose, 0, &far_from, &far_dir, 30.0f, &c, 0, 0), 1);
    const int32_t ra = w.mesh->ray_test(kept, 0, &from, &dir, len, &a, 0, 0);
    const int32_t rb = w.mesh->ray_test(fresh, 0, &from, &dir, len, &b, 0, 0);
    const int32_t rc = w.mesh->ray_test(loose, 0, &from, &dir, len, &c, 0, 0);
    ASSERT_EQ(ra, rb) << "ray " << i;
    ASSERT_EQ(ra, rc) << "ray " << i;
    if (ra != 0) {
      ++misses;
      continue;
    }
    ++hits;
    EXPECT_EQ(a.node, b.node);
    EXPECT_EQ(a.distance, b.distance);
    EXPECT_EQ(a.node, c.node);
    EXPECT_EQ(a.distance, c.distance);
  }
  EXPECT_GT(hits, 100);
  EXPECT_GT(misses, 1000);
  // Placed elsewhere, the instance is found there and no longer where it was.
  const t_matrix moved = Translated(-200, 0, 0);
  ASSERT_EQ(w.mesh->set_node_matrix(kept, 1, &moved, nullptr, 1), 0);
  const t_vec3 above(-200, 20, 0), old_above = centre + t_vec3(0, 20, 0), down(0, -1, 0);
  t_mesh_ray_hit hit;
  EXPECT_EQ(w.mesh->ray_test(kept, 0, &above, &down, 40.0f, &hit, 0, 0), 0);
  EXPECT_EQ(w.mesh->ray_test(kept, 0, &old_above, &down, 40.0f, &hit, 0, 0), 1);
}

TEST(MeshtechModelTest, AFileThatDoesNotFitMakesNoInstance) {
  const char* const bad[] = {
      "",                                                                // no node
      "# only a comment\n",                                              // no node
      "a - 0 0 0 0 1 1 1 0 0 0 0 0\n",                                   // eleven numbers
      "a - 0 0 0 0 1 1 1 0 0 0 0 0 0 9\n",                               // thirteen
      "a b 0 0 0 0 1 1 1 0 0 0 0 0 0\n",                                 // parent unknown
      "b a 0 0 0 0 1 1 1 0 0 0 0 0 0\na - 0 0 0 0 1 1 1 0 0 0 0 0 0\n",  // parent later
      "a - 0 0 0 0 1 1 1 0 0 0 0 0 0\na - 0 0 0 0 1 1 1 0 0 0 0 0 0\n",  // named twice
      "a - zz 0 0 0 1 1 1 0 0 0 0 0 0\n",                                // flags
      "a - 0 0 0 nan 1 1 1 0 0 0 0 0 0\n",                               // not finite
      "a - 0 0 0 0 1 1 1e99 0 0 0 0 0 0\n",                              // out of range
      "a -\n",                                                           // cut short
  };
  for (const char* text : bad) {
    t_model_world w(text);
    EXPECT_EQ(w.Instance(), 0u) << text;
  }
  t_model_world w;
  for (const char* name : {"../tank", "sub/tank", "missing", ""}) {
    const std::string mesh = name;
    EXPECT_EQ(w.mesh->create_instance(&mesh, 4, 3), 0u) << name;
  }
  EXPECT_NE(w.Instance(), 0u);
}

// A model that cannot be read or used is named on standard error once, however often a vehicle
// asks for it.
TEST(MeshtechModelTest, AModelThatCannotBeReadOrUsedIsNamedOnce) {
  const std::string folder = test_support::make_temp_dir("models");
  test_support::write_file(folder + "/bad.mdl", "a -\n");
  h_objman man("", MakeWorldBin());
  CreateWith(man, "i_meshtech:meshtech", t_stream_builder().String(folder));
  auto* mesh = Find<i_meshtech>(man, "i_meshtech:meshtech");
  testing::internal::CaptureStderr();
  for (int i = 0; i < 2; ++i) {
    for (const std::string name : {"missing", "bad"}) EXPECT_EQ(mesh->create_instance(&name, 4, 3), 0u) << name;
  }
  const std::string err = testing::internal::GetCapturedStderr();
  const std::string missing = "core: the model " + folder + "/missing.mdl cannot be read (No such file or directory)\n";
  const std::string bad = "core: the model " + folder + "/bad.mdl cannot be used (";
  ASSERT_EQ(err.rfind(missing, 0), 0u) << err;
  EXPECT_EQ(err.find(bad), missing.size()) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << err;
}

// The demo level ships the model of its tank: every node reads, and its crew places and probe
// points are there.
TEST(MeshtechModelTest, TheDemoLevelsModelLoads) {
  h_objman man("", MakeWorldBin());
  CreateWith(man, "i_meshtech:meshtech", t_stream_builder().String(CORE_SOURCE_DIR "/data/demo/models"));
  auto* mesh = Find<i_meshtech>(man, "i_meshtech:meshtech");
  const std::string name = "demo_tank";
  const uint32_t inst = mesh->create_instance(&name, 4, 3);
  ASSERT_NE(inst, 0u);
  std::vector<uint32_t> points, all;
  mesh->collect_nodes(inst, mesh->get_root_node(inst), NODE_POINT, &points);
  mesh->collect_nodes(inst, mesh->get_root_node(inst), 0, &all);
  EXPECT_EQ(points.size(), 4u);
  EXPECT_EQ(all.size(), 16u);
  for (const char* node : {"p_driver", "p_gunner", "p_commander", "p_loader", "s_gun", "turret"}) {
    const std::string n = node;
    EXPECT_NE(mesh->find_node(inst, &n), 0u) << node;
  }
}

}  // namespace

namespace {

// A hull, its turret, and a contact point on the hull's nose whose box a shell's hole in the
// front falls into (a point has no face: the hole stays on the hull).
constexpr const char* HULL_AND_TURRET =
    "hull - 1  -2 0 -3  2 1 3  0 0 0  0 0 0\n"
    "turret hull 1  -1 0 -1  1 0.8 1  0 1 0  0 0 0\n"
    "p_nose hull 512  -0.1 -0.1 -0.1  0.1 0.1 0.1  0.5 0.5 -3.05  0 0 0\n";

TEST(MeshtechModelTest, ADecalLiesOnTheFaceNearestItsPointAndGoesWithItsNode) {
  t_model_world w(HULL_AND_TURRET);
  const uint32_t inst = w.Instance();
  ASSERT_NE(inst, 0u);
  struct t_case {
    const char* where;
    t_vec3 point;
    t_vec3 on_face, normal;
  } cases[] = {
      {"hull's front", t_vec3(0.5f, 0.5f, -3.02f), t_vec3(0.5f, 0.5f, -3.0f), t_vec3(0, 0, -1)},
      {"hull's right side", t_vec3(1.98f, 0.4f, 2.0f), t_vec3(2.0f, 0.4f, 2.0f), t_vec3(1, 0, 0)},
      {"turret's left side", t_vec3(-1.01f, 1.5f, 0.2f), t_vec3(-1.0f, 1.5f, 0.2f), t_vec3(-1, 0, 0)},
      {"turret's roof", t_vec3(0.3f, 1.85f, 0.3f), t_vec3(0.3f, 1.8f, 0.3f), t_vec3(0, 1, 0)},
  };
  for (const t_case& c : cases) {
    t_hole_decal hole;
    hole.point = c.point;
    hole.size_one = 0.3f;
    ASSERT_EQ(w.mesh->add_decal(inst, 0, &hole), 0);
  }
  std::vector<t_decal_mark> marks;
  ASSERT_EQ(w.mesh->decal_marks(inst, &marks), 0);
  ASSERT_EQ(marks.size(), std::size(cases));
  for (size_t i = 0; i < marks.size(); ++i) {
    EXPECT_LT((marks[i].point - cases[i].on_face).length(), 1e-4f) << cases[i].where;
    EXPECT_LT((marks[i].normal - cases[i].normal).length(), 1e-4f) << cases[i].where;
    EXPECT_FLOAT_EQ(marks[i].radius, 0.3f);
  }
  // The turret turns a quarter to the right: its marks go with it, the hull's stay.
  t_matrix turn;
  matrix_rotation_y(&turn, 1.5707963f);
  ASSERT_EQ(w.mesh->set_node_matrix(inst, 2, &turn, nullptr, 0), 0);
  ASSERT_EQ(w.mesh->decal_marks(inst, &marks), 0);
  EXPECT_LT((marks[0].point - cases[0].on_face).length(), 1e-4f);
  EXPECT_LT((marks[2].point - t_vec3(0.2f, 1.5f, 1.0f)).length(), 1e-4f);
  EXPECT_LT((marks[2].normal - t_vec3(0, 0, 1)).length(), 1e-4f);
  // The turret shot off takes its marks with it.
  ASSERT_EQ(w.mesh->set_node_flags(inst, 2, NODE_REMOVE), 0);
  ASSERT_EQ(w.mesh->decal_marks(inst, &marks), 0);
  EXPECT_EQ(marks.size(), 2u);
  EXPECT_EQ(w.mesh->decal_marks(inst + 1, &marks), 1);
}

TEST(MeshtechModelTest, APartTakenOutFliesWhereItsWorldMatrixPutsIt) {
  t_model_world w(HULL_AND_TURRET);
  const uint32_t inst = w.Instance();
  ASSERT_EQ(w.mesh->set_node_flags(inst, 2, NODE_REMOVE), 0);
  t_matrix m;
  t_node_info box;
  // Taken out and not yet placed: no matrix, no box.
  EXPECT_EQ(w.mesh->get_node_matrix(inst, 2, &m, 0), 1);
  EXPECT_EQ(w.mesh->get_node_info(inst, 2, &box, 0), 1);
  t_matrix away;
  matrix_translation(&away, 7.0f, 2.0f, -4.0f);
  // Only a world matrix places it: a turn under its parent has no parent to turn under.
  EXPECT_EQ(w.mesh->set_node_matrix(inst, 2, &away, nullptr, 0), 1);
  EXPECT_EQ(w.mesh->set_node_matrix(inst, 2, &away, nullptr, 1), 0);
  ASSERT_EQ(w.mesh->get_node_matrix(inst, 2, &m, 0), 0);
  EXPECT_FLOAT_EQ(m._41, 7.0f);
  EXPECT_FLOAT_EQ(m._43, -4.0f);
  ASSERT_EQ(w.mesh->get_node_info(inst, 2, &box, 0), 0);
  EXPECT_FLOAT_EQ(box.max.y, 0.8f);
  // It stays out of the model.
  EXPECT_EQ(w.mesh->has_node(inst, 2), 0u);
  std::vector<uint32_t> nodes;
  w.mesh->collect_nodes(inst, 1, 0, &nodes);
  EXPECT_EQ(nodes, (std::vector<uint32_t>{1, 3}));
  EXPECT_EQ(w.mesh->set_node_matrix(inst, 9, &away, nullptr, 1), 1);
}

}  // namespace
