// A model service of loose nodes for the tests of the vehicle steps: each node has a world
// matrix and half extents set by the test, and every set_node_matrix is recorded. Node ids are
// whatever the test puts in; instance ids are not checked.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "i_meshtech.h"

namespace physic_fakes {

class t_fake_meshtech final : public i_meshtech {
 public:
  struct t_placed {
    uint32_t node;
    t_matrix matrix;
    int32_t flags;
  };

  t_fake_meshtech() : i_meshtech(nullptr, "i_meshtech:meshtech", OF_CACHED) {}

  // A node at a world position (identity rotation) with the given half extents.
  void add_node(uint32_t node, const t_vec3& at, const t_vec3& half = t_vec3(0.5f, 0.5f, 0.5f)) {
    t_node_box box;
    matrix_identity(&box.matrix);
    box.matrix._41 = at.x;
    box.matrix._42 = at.y;
    box.matrix._43 = at.z;
    box.position = at;
    box.half_extents = half;
    nodes[node] = box;
  }

  std::map<uint32_t, t_node_box> nodes;
  std::vector<t_placed> placed;

  std::vector<t_placed> placed_on(uint32_t node) const {
    std::vector<t_placed> out;
    for (const t_placed& p : placed)
      if (p.node == node) out.push_back(p);
    return out;
  }

  int32_t get_node_matrix(uint32_t, uint32_t node, t_matrix* out, int32_t) override {
    auto it = nodes.find(node);
    if (it == nodes.end() || !out) return 1;
    *out = it->second.matrix;
    return 0;
  }
  int32_t set_node_matrix(uint32_t, uint32_t node, const t_matrix* matrix, h_object*, int32_t flags) override {
    if (node == 0 || !matrix) return 1;
    placed.push_back({node, *matrix, flags});
    return 0;
  }
  int32_t get_node_world(uint32_t, uint32_t node, t_node_box* out, int32_t) override {
    auto it = nodes.find(node);
    if (it == nodes.end() || !out) return 1;
    *out = it->second;
    return 0;
  }
  int32_t get_node_position(uint32_t i, uint32_t node, t_node_box* out, int32_t f) override {
    return get_node_world(i, node, out, f);
  }
  uint32_t create_instance(const std::string*, int32_t, int32_t) override { return 1; }
  uint32_t find_node(uint32_t, const std::string*) override { return 0; }
  int32_t get_node_info(uint32_t, uint32_t, t_node_info*, int32_t) override { return 1; }
  int32_t get_node_name(uint32_t, uint32_t, std::string*) override { return 1; }
  uint32_t has_node(uint32_t, uint32_t node) override { return nodes.count(node) ? node : 0; }
  uint32_t get_root_node(uint32_t) override { return 0; }
  int32_t set_node_flags(uint32_t, uint32_t, uint32_t) override { return 1; }
  int32_t ray_test(uint32_t, int32_t, const t_vec3*, const t_vec3*, float, t_mesh_ray_hit*, int32_t, int32_t) override {
    return 1;
  }
  int32_t add_decal(uint32_t, int32_t, const t_mesh_decal*) override { return 1; }
  int32_t collect_nodes(uint32_t, uint32_t, uint32_t, std::vector<uint32_t>*) override { return 1; }
};

}  // namespace physic_fakes
