// The model-instance service stand-in. Models are text files "<folder>/<mesh>.mdl" (see
// t_model_file.h), loaded once per mesh name; each create_instance makes a new instance of one.
// Node ids are 1 + the node's line index among the model's nodes; instance ids count from 1.
//
// A node's world matrix is its placed matrix (identity until placed) x its rest pose x its
// parent's world matrix; a matrix placed with flags 1 is the node's world matrix as given. Nodes
// of no loaded instance keep the matrices placed on them, so other services may use the service
// for loose nodes of their own. Every set_node_matrix call is counted.
//
// Creation stream (after the link names): "folder" (string, at most 260 bytes), where the model
// files are looked for (empty: the current folder).
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <utility>

#include "h_factory.h"
#include "i_meshtech.h"
#include "kernel.h"
#include "t_field_list.h"
#include "t_model_file.h"

namespace {

constexpr const char* kModelExtension = ".mdl";

t_matrix RestPose(const t_model_node& n) {
  t_matrix r, t;
  matrix_rotation_yaw_pitch_roll(&r, n.rest_angles.x, n.rest_angles.y, n.rest_angles.z);
  matrix_translation(&t, n.rest_translation.x, n.rest_translation.y, n.rest_translation.z);
  return r * t;
}

// A matrix placed on a node: none yet, one that goes before the rest pose, or the node's world
// matrix as given.
struct t_placed {
  enum : uint8_t { NONE, LOCAL, WORLD };
  t_matrix matrix;
  uint8_t kind = NONE;
};

// A node's world matrix as last worked out, good while the instance's placing count is the one
// it was worked out at.
struct t_world_cache {
  t_matrix matrix;
  uint64_t placing = 0;
};

// Vehicles place and read their nodes at every physics step, so what a lookup needs is kept by
// node index: the rest poses worked out once, the placed matrices, and the world matrices worked
// out since the last placing (the nodes a vehicle reads share their parents' matrices).
struct t_instance {
  std::shared_ptr<const t_model_file> model;
  std::vector<uint8_t> removed;  // per node: taken out of the instance
  std::vector<uint32_t> flags;   // per node: the model's flags and those set since
  std::vector<t_matrix> rest;    // per node: RestPose of the model's node
  std::vector<t_placed> placed;  // per node: the matrix placed on it
  uint64_t placings = 1;         // counts the matrices placed on the instance
  mutable std::vector<t_world_cache> world;  // per node
  std::vector<t_mesh_decal> decals;
};

class h_meshtech final : public i_meshtech {
 public:
  explicit h_meshtech(t_create_ctx* ctx) : i_meshtech(ctx->objman, "i_meshtech:" + ctx->instance, OF_CACHED) {
    LoadFields(ctx);
  }

  uint32_t create_instance(const std::string* mesh, int32_t, int32_t) override {
    if (!mesh || mesh->empty()) return 0;
    std::shared_ptr<const t_model_file> model = Load(*mesh);
    if (!model) return 0;
    t_instance inst;
    inst.model = model;
    inst.removed.assign(model->nodes.size(), 0);
    inst.placed.resize(model->nodes.size());
    inst.world.resize(model->nodes.size());
    for (const t_model_node& n : model->nodes) {
      inst.flags.push_back(n.flags);
      inst.rest.push_back(RestPose(n));
    }
    m_instances.push_back(std::move(inst));
    return static_cast<uint32_t>(m_instances.size());
  }

  uint32_t find_node(uint32_t instance, const std::string* name) override {
    const t_instance* inst = Instance(instance);
    if (!inst || !name) return 0;
    for (size_t i = 0; i < inst->model->nodes.size(); ++i)
      if (!inst->removed[i] && inst->model->nodes[i].name == *name) return static_cast<uint32_t>(i + 1);
    return 0;
  }

  int32_t get_node_matrix(uint32_t instance, uint32_t node, t_matrix* out, int32_t) override {
    if (!out) return 1;
    if (const t_instance* inst = Instance(instance)) {
      if (!Valid(*inst, node)) return 1;
      *out = World(*inst, node);
      return 0;
    }
    auto it = m_loose.find({instance, node});
    if (it == m_loose.end()) return 1;
    *out = it->second;
    return 0;
  }

  int32_t set_node_matrix(uint32_t instance, uint32_t node, const t_matrix* matrix, h_object*, int32_t flags) override {
    ++m_set_matrix_calls;
    if (node == 0 || !matrix) return 1;
    if (t_instance* inst = Instance(instance)) {
      if (!Valid(*inst, node)) return 1;
      inst->placed[node - 1] = {*matrix, flags == 1 ? t_placed::WORLD : t_placed::LOCAL};
      ++inst->placings;
      return 0;
    }
    m_loose[{instance, node}] = *matrix;
    return 0;
  }

  int32_t get_node_position(uint32_t instance, uint32_t node, t_node_box* out, int32_t flags) override {
    return get_node_world(instance, node, out, flags);
  }

  int32_t get_node_info(uint32_t instance, uint32_t node, t_node_info* out, int32_t) override {
    const t_instance* inst = Instance(instance);
    if (!inst || !out) return 1;
    if (node != 0) {
      if (!Valid(*inst, node)) return 1;
      const t_model_node& n = inst->model->nodes[node - 1];
      *out = {n.min, n.max};
      return 0;
    }
    // The whole model: the corners of every node's box in model space (rest poses alone).
    bool any = false;
    t_node_info box;
    for (size_t i = 0; i < inst->model->nodes.size(); ++i) {
      if (inst->removed[i]) continue;
      const t_model_node& n = inst->model->nodes[i];
      const t_matrix rest = RestChain(*inst, static_cast<uint32_t>(i + 1));
      for (int c = 0; c < 8; ++c) {
        t_vec3 corner((c & 1) ? n.max.x : n.min.x, (c & 2) ? n.max.y : n.min.y, (c & 4) ? n.max.z : n.min.z);
        t_vec3 p = vec3_transform_coord(corner, rest);
        if (!any) box = {p, p};
        box.min = t_vec3(std::min(box.min.x, p.x), std::min(box.min.y, p.y), std::min(box.min.z, p.z));
        box.max = t_vec3(std::max(box.max.x, p.x), std::max(box.max.y, p.y), std::max(box.max.z, p.z));
        any = true;
      }
    }
    *out = box;
    return 0;
  }

  int32_t get_node_name(uint32_t instance, uint32_t node, std::string* out) override {
    const t_instance* inst = Instance(instance);
    if (!inst || !out || !Valid(*inst, node)) return 1;
    *out = inst->model->nodes[node - 1].name;
    return 0;
  }

  uint32_t has_node(uint32_t instance, uint32_t node) override {
    const t_instance* inst = Instance(instance);
    return inst && Valid(*inst, node) ? node : 0;
  }

  uint32_t get_root_node(uint32_t instance) override {
    const t_instance* inst = Instance(instance);
    if (!inst) return 0;
    for (size_t i = 0; i < inst->model->nodes.size(); ++i)
      if (inst->model->nodes[i].parent < 0 && !inst->removed[i]) return static_cast<uint32_t>(i + 1);
    return 0;
  }

  int32_t set_node_flags(uint32_t instance, uint32_t node, uint32_t flags) override {
    t_instance* inst = Instance(instance);
    if (!inst || !Valid(*inst, node)) return 1;
    if (flags == NODE_REMOVE) {
      // Children always follow their parent in the file: one pass marks the whole subtree.
      const auto& nodes = inst->model->nodes;
      inst->removed[node - 1] = 1;
      for (size_t i = node; i < nodes.size(); ++i)
        if (nodes[i].parent >= 0 && inst->removed[static_cast<size_t>(nodes[i].parent)]) inst->removed[i] = 1;
      return 0;
    }
    inst->flags[node - 1] |= flags;
    return 0;
  }

  int32_t ray_test(uint32_t instance, int32_t, const t_vec3* origin, const t_vec3* direction, float length,
                   t_mesh_ray_hit* hit, int32_t, int32_t) override {
    const t_instance* inst = Instance(instance);
    if (!inst || !origin || !direction || !hit || !(length > 0)) return 1;
    bool any = false;
    t_mesh_ray_hit best;
    for (uint32_t node = 1; node <= inst->model->nodes.size(); ++node) {
      if (!Valid(*inst, node)) continue;
      t_mesh_ray_hit h;
      if (!RayBox(*inst, node, *origin, *direction, length, h)) continue;
      if (any && !(h.distance < best.distance)) continue;
      best = h;
      any = true;
    }
    if (!any) return 1;
    *hit = best;
    return 0;
  }

  int32_t add_decal(uint32_t instance, int32_t, const t_mesh_decal* decal) override {
    t_instance* inst = Instance(instance);
    if (!inst || !decal) return 1;
    inst->decals.push_back(*decal);
    return 0;
  }

  int32_t collect_nodes(uint32_t instance, uint32_t start, uint32_t mask, std::vector<uint32_t>* out) override {
    const t_instance* inst = Instance(instance);
    if (!inst || !out || !Valid(*inst, start)) return 1;
    Collect(*inst, start, mask, *out);
    return 0;
  }

  uint64_t set_matrix_calls() override { return m_set_matrix_calls; }

  int32_t get_node_world(uint32_t instance, uint32_t node, t_node_box* out, int32_t) override {
    const t_instance* inst = Instance(instance);
    if (!inst || !out || !Valid(*inst, node)) return 1;
    const t_model_node& n = inst->model->nodes[node - 1];
    out->matrix = World(*inst, node);
    out->position = vec3_transform_coord((n.min + n.max) * 0.5f, out->matrix);
    out->half_extents = (n.max - n.min) * 0.5f;
    return 0;
  }

 protected:
  void DescribeFields(t_field_list& f) override { f.str("folder", m_folder, 260); }

 private:
  std::shared_ptr<const t_model_file> Load(const std::string& mesh) {
    auto it = m_models.find(mesh);
    if (it != m_models.end()) return it->second;
    // Mesh names come from program caches: a name that could leave the folder is refused.
    if (mesh.find("..") != std::string::npos || mesh.find('/') != std::string::npos ||
        mesh.find('\\') != std::string::npos)
      return nullptr;
    const std::string file = (m_folder.empty() ? mesh : m_folder + "/" + mesh) + kModelExtension;
    std::string text, error;
    if (!plat::read_file(file, text, t_model_file::MAX_BYTES)) {
      Log("meshtech: model " + mesh + ": cannot read " + file);
      return nullptr;
    }
    auto model = std::make_shared<t_model_file>();
    if (!model->parse(text, &error)) {
      Log("meshtech: model " + file + ": " + error);
      return nullptr;
    }
    m_models.emplace(mesh, model);
    return model;
  }

  t_instance* Instance(uint32_t id) {
    return id >= 1 && id <= m_instances.size() ? &m_instances[id - 1] : nullptr;
  }

  static bool Valid(const t_instance& inst, uint32_t node) {
    return node >= 1 && node <= inst.model->nodes.size() && !inst.removed[node - 1];
  }

  t_matrix World(const t_instance& inst, uint32_t node) const {
    const t_placed& placed = inst.placed[node - 1];
    if (placed.kind == t_placed::WORLD) return placed.matrix;
    t_world_cache& cache = inst.world[node - 1];
    if (cache.placing == inst.placings) return cache.matrix;
    const t_model_node& n = inst.model->nodes[node - 1];
    t_matrix local = inst.rest[node - 1];
    if (placed.kind == t_placed::LOCAL) local = placed.matrix * local;
    if (n.parent >= 0) local = local * World(inst, static_cast<uint32_t>(n.parent + 1));
    cache = {local, inst.placings};
    return local;
  }

  // The ray against the node's box (the box's corners in the node's own axes, placed by its world
  // matrix): where it enters the box within the length. A ray that starts inside a box does not
  // hit it: the surfaces face outwards.
  bool RayBox(const t_instance& inst, uint32_t node, const t_vec3& origin, const t_vec3& direction, float length,
              t_mesh_ray_hit& out) const {
    const t_model_node& n = inst.model->nodes[node - 1];
    const t_vec3 lo = n.min, hi = n.max;
    if (!(hi.x > lo.x && hi.y > lo.y && hi.z > lo.z)) return false;  // a point node has no surface
    const t_matrix world = World(inst, node);
    const t_vec3 at(world._41, world._42, world._43);
    float enter = -INFINITY, leave = INFINITY;
    int enter_axis = -1;
    float enter_sign = 0;
    for (int i = 0; i < 3; ++i) {
      const t_vec3 axis = world.row(i);
      const float len = axis.length();
      if (len < 1e-9f) return false;
      // Node-space coordinate along this axis of the origin and of the direction.
      const float o = vec3_dot(origin - at, axis) / (len * len);
      const float d = vec3_dot(direction, axis) / (len * len);
      if (std::fabs(d) < 1e-12f) {
        if (o < lo[i] || o > hi[i]) return false;
        continue;
      }
      float t0 = (lo[i] - o) / d, t1 = (hi[i] - o) / d;
      float sign = -1;  // entering through the low face
      if (t0 > t1) {
        std::swap(t0, t1);
        sign = 1;
      }
      if (t0 > enter) {
        enter = t0;
        enter_axis = i;
        enter_sign = sign;
      }
      leave = std::min(leave, t1);
    }
    if (enter_axis < 0 || enter > leave || enter < 0 || enter > length) return false;
    out.distance = enter;
    out.point = origin + direction * enter;
    out.normal = t_vec3(0, 0, 0);
    out.normal[enter_axis] = enter_sign;
    out.node = node;
    // The face's two other axes, in order, give u and v.
    const t_vec3 local = NodeLocal(world, out.point);
    const int a = (enter_axis + 1) % 3, b = (enter_axis + 2) % 3;
    const int first = std::min(a, b), second = std::max(a, b);
    out.u = std::clamp((local[first] - lo[first]) / (hi[first] - lo[first]), 0.0f, 1.0f);
    out.v = std::clamp((local[second] - lo[second]) / (hi[second] - lo[second]), 0.0f, 1.0f);
    return true;
  }

  // A world point in the node's own axes.
  static t_vec3 NodeLocal(const t_matrix& world, const t_vec3& point) {
    const t_vec3 rel = point - t_vec3(world._41, world._42, world._43);
    t_vec3 local;
    for (int i = 0; i < 3; ++i) {
      const t_vec3 axis = world.row(i);
      local[i] = vec3_dot(rel, axis) / vec3_dot(axis, axis);
    }
    return local;
  }

  // The rest poses from the node up to its root: where the node sits in model space.
  static t_matrix RestChain(const t_instance& inst, uint32_t node) {
    const t_model_node& n = inst.model->nodes[node - 1];
    t_matrix m = inst.rest[node - 1];
    if (n.parent >= 0) m = m * RestChain(inst, static_cast<uint32_t>(n.parent + 1));
    return m;
  }

  static void Collect(const t_instance& inst, uint32_t node, uint32_t mask, std::vector<uint32_t>& out) {
    if ((inst.flags[node - 1] & mask) == mask) out.push_back(node);
    const auto& nodes = inst.model->nodes;
    for (size_t i = node; i < nodes.size(); ++i)
      if (nodes[i].parent == static_cast<int32_t>(node - 1) && !inst.removed[i])
        Collect(inst, static_cast<uint32_t>(i + 1), mask, out);
  }

  std::string m_folder;  // "folder": where the model files are
  std::map<std::string, std::shared_ptr<const t_model_file>> m_models;
  std::vector<t_instance> m_instances;  // instance id - 1
  std::map<std::pair<uint32_t, uint32_t>, t_matrix> m_loose;
  uint64_t m_set_matrix_calls = 0;
};

h_object* CreateMeshtech(t_create_ctx* ctx) { return new h_meshtech(ctx); }

}  // namespace

REGISTER_CLASS("i_meshtech", CreateMeshtech);
