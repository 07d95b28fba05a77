// The model-instance service stand-in. Models are text files "<folder>/<mesh>.mdl" (see
// t_model_file.h), loaded once per mesh name; each create_instance makes a new instance of one.
// Node ids are 1 + the node's line index among the model's nodes; instance ids count from 1.
//
// A node's world matrix is its placed matrix (identity until placed) x its rest pose x its
// parent's world matrix; a matrix placed with flags 1 is the node's world matrix as given. Each
// node keeps its world matrix until a matrix is placed on it or on one of its ancestors: a frame
// remembers the stamp of its parent's frame it was made from, so a placement makes only the
// placed node's subtree again, when next read. Nodes of no loaded instance keep the matrices
// placed on them, so other services may use the service for loose nodes of their own. Every
// set_node_matrix call is counted. A node taken out of its instance (a part shot off) flies on its
// own: the world matrices placed on it are kept as a loose node's, and it answers its matrix and
// box from then on.
//
// A decal is kept on the face of the node it was put on (the face of the nearest box nearest to
// its point) and carried with that node; decal_marks gives where each lies now.
//
// Creation stream (after the link names): "folder" (string, at most 260 bytes), where the model
// files are looked for (empty: the current folder).
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "h_factory.h"
#include "i_meshtech.h"
#include "kernel.h"
#include "notice.h"
#include "prefetch.h"
#include "t_field_list.h"
#include "t_model_file.h"

namespace {

constexpr const char* MODEL_EXTENSION = ".mdl";

// How a node's matrix was placed.
enum : uint8_t { PLACED_NONE = 0, PLACED_LOCAL = 1, PLACED_WORLD = 2 };

// A node's world matrix, kept until a matrix is placed on the node or its parent's frame is made
// again. Stamps count up per instance from 1; 0 marks a frame to be made.
struct t_node_frame {
  t_matrix world;
  uint64_t stamp = 0;         // this frame's stamp
  uint64_t parent_stamp = 0;  // the stamp of the parent's frame this one was made from
  uint64_t checked = 0;       // the instance's placement count when the frame was last found current
};

// What the ray test needs of a node's box in the world, made from the node's frame of one stamp.
struct t_ray_frame {
  t_vec3 at;           // the world matrix's translation
  t_vec3 axis[3];      // the matrix rows divided by their squared lengths: node coordinates by dot
  t_vec3 centre;       // the box centre in the world
  float radius = 0;    // a sphere about the centre that holds the whole box
  uint8_t solid = 0;   // the box has a volume and the matrix no degenerate axis
  uint64_t stamp = 0;  // the node frame's stamp it was made for
};

// The nodes whose frames follow one node's frame through rest poses alone: the anchor (a node a
// matrix was placed on, or a root) and the nodes below it up to the next placed ones. Their boxes
// lie in a sphere fixed in the anchor's frame, so that the anchor's frame alone tells whether a
// ray can reach any of them, however the instance was placed since the last ray test.
struct t_ray_group {
  uint32_t anchor = 0;  // node number
  t_vec3 centre;        // in the anchor's frame
  float radius = 0;     // in the anchor's frame; infinite when a box or pose is not finite
};

// A sphere in the world: a node's about its box, or a group's placed by its anchor's frame.
struct t_world_sphere {
  t_vec3 centre;
  float radius = 0;
};

// A decal kept on the face of the node it lies on: the point and the face's normal in the node's
// frame.
struct t_kept_mark {
  uint32_t node = 0;
  t_vec3 point, normal;
  float radius = 0;
  uint32_t colour = 0;
};

// A model loaded once for every instance of it: the file and its nodes' rest poses.
struct t_loaded_model {
  std::shared_ptr<const t_model_file> file;
  std::shared_ptr<const std::vector<t_matrix>> rest;
};

struct t_instance {
  std::shared_ptr<const t_model_file> model;
  std::vector<uint8_t> removed;  // per node: taken out of the instance
  std::vector<uint32_t> flags;   // per node: the model's flags and those set since
  // Per node: the rest pose, the same for every instance of the model.
  std::shared_ptr<const std::vector<t_matrix>> rest;
  // Per node: the placed matrix (see placed_kind); one placed on the node's own axes is kept
  // times the rest pose, as its frame takes it.
  std::vector<t_matrix> placed;
  std::vector<uint8_t> placed_kind;
  std::vector<t_mesh_decal> decals;
  std::vector<t_kept_mark> marks;  // per decal: where it lies
  uint32_t root = 0;               // the first node without parent still in the instance (0: none)
  uint64_t placements = 1;         // counts the placements: a frame checked at the current count is current
  mutable uint64_t next_stamp = 1;
  mutable std::vector<t_node_frame> frames;
  mutable std::vector<t_ray_frame> rays;
  // A sphere about the spheres of every solid node, made by the first ray test after a placement
  // (bound_at: the placement count it was made at; 0: none). A ray that passes it by passes every
  // node by. Taking nodes out only shrinks what it holds. A ray test that the groups turned away
  // leaves a looser one, about the groups' spheres: the other rays until the next placement
  // (a vehicle is placed once a step, and its neighbours' rays test it in between) read one
  // sphere instead of every group's frame.
  mutable uint64_t bound_at = 0;
  mutable t_vec3 bound_centre;
  mutable float bound_radius = 0;
  mutable uint8_t bound_solid = 0;  // some node is solid
  mutable uint8_t bound_loose = 0;  // made about the groups' spheres
  // The nodes grouped by the node their frames follow unchanged (see t_ray_group), made again
  // when a node is first placed or one is taken out (groups_at: the shape count they were made
  // at; 0: none).
  uint64_t shape = 1;  // counts the changes of which nodes are placed or taken out
  mutable uint64_t groups_at = 0;
  mutable std::vector<t_ray_group> groups;
};

t_matrix RestPose(const t_model_node& n) {
  t_matrix r, t;
  matrix_rotation_yaw_pitch_roll(&r, n.rest_angles.x, n.rest_angles.y, n.rest_angles.z);
  matrix_translation(&t, n.rest_translation.x, n.rest_translation.y, n.rest_translation.z);
  return r * t;
}

class h_meshtech final : public i_meshtech {
 public:
  explicit h_meshtech(t_create_ctx* ctx) : i_meshtech(ctx->objman, "i_meshtech:" + ctx->instance, OF_CACHED) {
    LoadFields(ctx);
  }

  uint32_t create_instance(const std::string* mesh, int32_t, int32_t) override {
    if (!mesh || mesh->empty()) return 0;
    const t_loaded_model* loaded = Load(*mesh);
    if (!loaded) return 0;
    t_instance inst;
    inst.model = loaded->file;
    inst.rest = loaded->rest;
    const size_t count = inst.model->nodes.size();
    inst.removed.assign(count, 0);
    for (const t_model_node& n : inst.model->nodes) inst.flags.push_back(n.flags);
    inst.placed.assign(count, t_matrix());
    inst.placed_kind.assign(count, PLACED_NONE);
    inst.frames.assign(count, t_node_frame{});
    inst.rays.assign(count, t_ray_frame{});
    inst.root = FirstRoot(inst);
    m_instances.push_back(std::make_unique<t_instance>(std::move(inst)));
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
    if (const t_instance* inst = Instance(instance); inst && Valid(*inst, node)) {
      *out = World(*inst, node);
      return 0;
    }
    // A node of no loaded instance, or one taken out of its instance and flying.
    auto it = m_loose.find({instance, node});
    if (it == m_loose.end()) return 1;
    *out = it->second;
    return 0;
  }

  int32_t set_node_matrix(uint32_t instance, uint32_t node, const t_matrix* matrix, h_object*, int32_t flags) override {
    ++m_set_matrix_calls;
    if (node == 0 || !matrix) return 1;
    if (t_instance* inst = Instance(instance)) {
      if (!Valid(*inst, node)) {
        // A part taken out of the model flies where it is put.
        if (flags != 1 || node > inst->model->nodes.size()) return 1;
        PlaceLoose(instance, node, *matrix);
        return 0;
      }
      // A vehicle places its root first in each step, then its wheels and mounts, and reads their
      // frames: its instance's lists are asked for together as it starts.
      if (node == inst->root) {
        prefetch_lines(inst->placed);
        prefetch_lines(inst->frames);
      }
      if (flags == 1)
        inst->placed[node - 1] = *matrix;
      else
        matrix_multiply(&inst->placed[node - 1], matrix, &(*inst->rest)[node - 1]);
      if (inst->placed_kind[node - 1] == PLACED_NONE) ++inst->shape;
      inst->placed_kind[node - 1] = flags == 1 ? PLACED_WORLD : PLACED_LOCAL;
      inst->frames[node - 1].stamp = 0;  // its subtree follows through the parent stamps
      ++inst->placements;
      return 0;
    }
    PlaceLoose(instance, node, *matrix);
    return 0;
  }

  int32_t get_node_position(uint32_t instance, uint32_t node, t_node_box* out, int32_t flags) override {
    return get_node_world(instance, node, out, flags);
  }

  int32_t get_node_info(uint32_t instance, uint32_t node, t_node_info* out, int32_t) override {
    const t_instance* inst = Instance(instance);
    if (!inst || !out) return 1;
    if (node != 0) {
      if (!Valid(*inst, node) && !(node <= inst->model->nodes.size() && m_loose.count({instance, node}))) return 1;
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
    return inst ? inst->root : 0;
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
      inst->root = FirstRoot(*inst);
      ++inst->shape;
      return 0;
    }
    inst->flags[node - 1] |= flags;
    return 0;
  }

  int32_t ray_test(uint32_t instance, int32_t, const t_vec3* origin, const t_vec3* direction, float length,
                   t_mesh_ray_hit* hit, int32_t, int32_t) override {
    const t_instance* inst = Instance(instance);
    if (!inst || !origin || !direction || !hit || !(length > 0)) return 1;
    // One flat pass over the nodes: the frames are brought up to date in file order (parents
    // first), a sphere about each box turns most nodes away before the box test.
    const t_vec3 o = *origin, d = *direction;
    const float dd = vec3_dot(d, d);
    if (!(dd > 0)) return 1;
    if (inst->bound_at == inst->placements) {
      if (PassesBound(*inst, o, d, dd, length)) return 1;
      // The groups' frames are current: their spheres still turn away most of what the loose
      // bound let through.
      if (inst->bound_loose && PassesGroups(*inst, o, d, dd, length)) return 1;
    } else if (PassesGroups(*inst, o, d, dd, length)) {
      // Placed since the last test: the groups' spheres turn most rays away without bringing
      // every node's frame up to date.
      return 1;
    }
    const size_t count = inst->model->nodes.size();
    float best = INFINITY;
    uint32_t best_node = 0;
    for (size_t i = 0; i < count; ++i) {
      if (inst->removed[i]) continue;
      const t_ray_frame& f = Ray(*inst, static_cast<uint32_t>(i + 1));
      if (!f.solid) continue;
      const t_vec3 c = f.centre - o;
      const float t = std::clamp(vec3_dot(c, d) / dd, 0.0f, length);
      const t_vec3 gap = c - d * t;
      if (vec3_dot(gap, gap) > f.radius * f.radius) continue;
      const float enter = BoxEntry(inst->model->nodes[i], f, o, d, length, nullptr);
      if (enter < best) {
        best = enter;
        best_node = static_cast<uint32_t>(i + 1);
      }
    }
    if (inst->bound_at != inst->placements || inst->bound_loose) MakeBound(*inst);
    if (best_node == 0) return 1;
    HitRecord(*inst, best_node, o, d, length, *hit);
    return 0;
  }

  int32_t add_decal(uint32_t instance, int32_t, const t_mesh_decal* decal) override {
    t_instance* inst = Instance(instance);
    if (!inst || !decal) return 1;
    inst->decals.push_back(*decal);
    inst->marks.push_back(Mark(*inst, *decal));
    return 0;
  }

  int32_t decal_marks(uint32_t instance, std::vector<t_decal_mark>* out) override {
    const t_instance* inst = Instance(instance);
    if (!inst || !out) return 1;
    out->clear();
    for (const t_kept_mark& m : inst->marks) {
      if (!Valid(*inst, m.node)) continue;
      const t_matrix& world = World(*inst, m.node);
      t_vec3 normal = vec3_transform_normal(m.normal, world);
      if (normal.length_sq() < 1e-12f) continue;
      normal.normalize();
      out->push_back(t_decal_mark{vec3_transform_coord(m.point, world), normal, m.radius, m.colour});
    }
    return 0;
  }
  const std::vector<t_hole_decal>* decals(uint32_t instance) override {
    const t_instance* inst = Instance(instance);
    return inst ? &inst->decals : nullptr;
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
  const t_loaded_model* Load(const std::string& mesh) {
    auto it = m_models.find(mesh);
    if (it != m_models.end()) return &it->second;
    // Mesh names come from program caches: a name that could leave the folder is refused.
    if (mesh.find("..") != std::string::npos || mesh.find('/') != std::string::npos ||
        mesh.find('\\') != std::string::npos)
      return nullptr;
    const std::string file = (m_folder.empty() ? mesh : m_folder + "/" + mesh) + MODEL_EXTENSION;
    std::string text, error;
    // A vehicle without its model has no nodes to move or aim: the user is told once a file.
    if (!plat::read_file(file, text, t_model_file::MAX_BYTES)) {
      Log("meshtech: model " + mesh + ": cannot read " + file);
      const std::string reason = plat::read_problem(file);
      if (m_refused.insert(file).second)
        core::Notice("the model " + file + " cannot be read (" + (reason.empty() ? "too big" : reason) + ")");
      return nullptr;
    }
    auto model = std::make_shared<t_model_file>();
    if (!model->parse(text, &error)) {
      Log("meshtech: model " + file + ": " + error);
      if (m_refused.insert(file).second) core::Notice("the model " + file + " cannot be used (" + error + ")");
      return nullptr;
    }
    auto rest = std::make_shared<std::vector<t_matrix>>();
    rest->reserve(model->nodes.size());
    for (const t_model_node& n : model->nodes) rest->push_back(RestPose(n));
    return &m_models.emplace(mesh, t_loaded_model{model, std::move(rest)}).first->second;
  }

  // Where a decal lies: on the face nearest to its point of the node whose box is nearest to it,
  // contact points and seats left out (the point is brought onto that face), so that it moves with the node from then
  // on. Its radius is the decal's first size, at least DECAL_LEAST. A model without a node with a box keeps it on the
  // root as given, facing against the shot.
  static t_kept_mark Mark(const t_instance& inst, const t_mesh_decal& decal) {
    constexpr float DECAL_LEAST = 0.04f;
    t_kept_mark best;
    best.radius = std::isfinite(decal.size_one) ? std::max(decal.size_one, DECAL_LEAST) : DECAL_LEAST;
    best.colour = decal.colour;
    float nearest = INFINITY;
    // Contact points and seats have boxes but no face of the model.
    constexpr uint32_t NO_FACE = NODE_POINT | NODE_SEAT_A | NODE_SEAT_B | NODE_SEAT_C;
    for (uint32_t node = 1; node <= inst.model->nodes.size(); ++node) {
      if (!Valid(inst, node) || (inst.flags[node - 1] & NO_FACE) != 0) continue;
      const t_model_node& n = inst.model->nodes[node - 1];
      if (!(n.max.x > n.min.x && n.max.y > n.min.y && n.max.z > n.min.z)) continue;
      t_matrix inverse;
      float det = 0;
      if (!matrix_inverse(&inverse, &det, &World(inst, node)) || !(std::fabs(det) > 1e-12f)) continue;
      const t_vec3 p = vec3_transform_coord(decal.point, inverse);
      const t_vec3 inside(std::clamp(p.x, n.min.x, n.max.x), std::clamp(p.y, n.min.y, n.max.y),
                          std::clamp(p.z, n.min.z, n.max.z));
      const float away = (p - inside).length();
      if (!(away < nearest)) continue;
      nearest = away;
      // The face whose plane is nearest to the point.
      const float lo[3] = {n.min.x, n.min.y, n.min.z}, hi[3] = {n.max.x, n.max.y, n.max.z};
      const float at[3] = {p.x, p.y, p.z};
      int axis = 0;
      float side = -1, gap = INFINITY;
      for (int a = 0; a < 3; ++a)
        for (const float s : {-1.0f, 1.0f}) {
          const float g = std::fabs(at[a] - (s < 0 ? lo[a] : hi[a]));
          if (g < gap) gap = g, axis = a, side = s;
        }
      float on[3] = {std::clamp(at[0], lo[0], hi[0]), std::clamp(at[1], lo[1], hi[1]), std::clamp(at[2], lo[2], hi[2])};
      on[axis] = side < 0 ? lo[axis] : hi[axis];
      float normal[3] = {0, 0, 0};
      normal[axis] = side;
      best.node = node;
      best.point = t_vec3(on[0], on[1], on[2]);
      best.normal = t_vec3(normal[0], normal[1], normal[2]);
    }
    if (best.node == 0 && inst.root != 0) {
      t_matrix inverse;
      float det = 0;
      if (matrix_inverse(&inverse, &det, &World(inst, inst.root)) && std::fabs(det) > 1e-12f) {
        best.node = inst.root;
        best.point = vec3_transform_coord(decal.point, inverse);
        best.normal = vec3_transform_normal(decal.direction * -1.0f, inverse);
      }
    }
    return best;
  }

  // Kept out of line: the placements on instances, every vehicle's at every tick, stay short.
  [[gnu::noinline]] void PlaceLoose(uint32_t instance, uint32_t node, const t_matrix& matrix) {
    m_loose[{instance, node}] = matrix;
  }

  t_instance* Instance(uint32_t id) {
    return id >= 1 && id <= m_instances.size() ? m_instances[id - 1].get() : nullptr;
  }

  static uint32_t FirstRoot(const t_instance& inst) {
    for (size_t i = 0; i < inst.model->nodes.size(); ++i)
      if (inst.model->nodes[i].parent < 0 && !inst.removed[i]) return static_cast<uint32_t>(i + 1);
    return 0;
  }

  static bool Valid(const t_instance& inst, uint32_t node) {
    return node >= 1 && node <= inst.model->nodes.size() && !inst.removed[node - 1];
  }

  static const t_matrix& World(const t_instance& inst, uint32_t node) { return Frame(inst, node).world; }

  // The node's frame, made again (from its parent's, brought up to date first: parents come first
  // in the file, so the recursion ends) when a matrix was placed on it or its parent's frame is
  // newer than the one it was made from.
  static const t_node_frame& Frame(const t_instance& inst, uint32_t node) {
    const size_t i = node - 1;
    t_node_frame& f = inst.frames[i];
    if (f.checked == inst.placements) return f;  // nothing placed since it was last found current
    const uint8_t kind = inst.placed_kind[i];
    const int32_t parent = inst.model->nodes[i].parent;
    if (kind == PLACED_WORLD || parent < 0) {
      if (f.stamp == 0) {
        f.world = kind == PLACED_NONE ? (*inst.rest)[i] : inst.placed[i];
        f.stamp = inst.next_stamp++;
      }
    } else {
      const t_node_frame& p = Frame(inst, static_cast<uint32_t>(parent + 1));
      if (f.stamp == 0 || f.parent_stamp != p.stamp) {
        matrix_multiply(&f.world, kind == PLACED_LOCAL ? &inst.placed[i] : &(*inst.rest)[i], &p.world);
        f.parent_stamp = p.stamp;
        f.stamp = inst.next_stamp++;
      }
    }
    f.checked = inst.placements;
    return f;
  }

  // The instance's bound from the ray frames of its solid nodes, all current after a ray test's
  // pass.
  void MakeBound(const t_instance& inst) {
    std::vector<t_world_sphere>& spheres = m_spheres;
    spheres.clear();
    for (size_t i = 0; i < inst.rays.size(); ++i) {
      const t_ray_frame& f = inst.rays[i];
      if (!inst.removed[i] && f.solid) spheres.push_back({f.centre, f.radius});
    }
    inst.bound_solid = spheres.empty() ? 0 : 1;
    inst.bound_loose = 0;
    Enclose(spheres, &inst.bound_centre, &inst.bound_radius);
    // Not finite: no bound to trust; the next ray test makes it again.
    inst.bound_at = std::isfinite(inst.bound_radius) && std::isfinite(inst.bound_centre.x) &&
                            std::isfinite(inst.bound_centre.y) && std::isfinite(inst.bound_centre.z)
                        ? inst.placements
                        : 0;
    if (!inst.bound_solid) inst.bound_at = inst.placements;
  }

  // The ray surely misses every node: no solid node, or the ray passes the bound by farther than
  // its radius with a margin (0.1 %, 1 cm and a share of the distances) for the rounding of the
  // nodes' own sphere tests.
  static bool PassesBound(const t_instance& inst, const t_vec3& o, const t_vec3& d, float dd, float length) {
    if (!inst.bound_solid) return true;
    return PassesSphere(inst.bound_centre, inst.bound_radius, o, d, dd, length);
  }

  // The ray (o + d t, t from 0 to length; dd = |d|^2) passes the sphere by farther than its radius
  // with the margin above; false for NaN, so that the full pass decides.
  static bool PassesSphere(const t_vec3& centre, float radius, const t_vec3& o, const t_vec3& d, float dd,
                           float length) {
    const t_vec3 c = centre - o;
    const float t = std::clamp(vec3_dot(c, d) / dd, 0.0f, length);
    const t_vec3 gap = c - d * t;
    const float reach = radius * 1.001f + 0.01f + 1e-5f * (c.length() + length * std::sqrt(dd));
    return vec3_dot(gap, gap) > reach * reach;
  }

  // The groups of the instance's nodes, each with the sphere in its anchor's frame about the
  // spheres of its nodes' boxes (a node's box lies within the sum of its half extents, each times
  // the length of its axis, of its centre: as Ray measures it). The lists per node are the
  // service's own, kept from instance to instance, so that making groups again allocates nothing
  // once they have grown.
  void MakeGroups(const t_instance& inst) {
    const std::vector<t_model_node>& nodes = inst.model->nodes;
    const size_t count = nodes.size();
    inst.groups.clear();
    // Per node: its group, and its rest chain up to the anchor's frame.
    std::vector<int32_t>& group = m_group_of;
    std::vector<t_matrix>& chain = m_chain;
    std::vector<t_vec3>& centres = m_centres;
    std::vector<float>& radii = m_radii;
    group.assign(count, -1);
    chain.resize(count);
    centres.resize(count);
    radii.assign(count, 0.0f);
    for (size_t i = 0; i < count; ++i) {
      if (inst.removed[i]) continue;
      const int32_t parent = nodes[i].parent;
      if (inst.placed_kind[i] != PLACED_NONE || parent < 0 || group[static_cast<size_t>(parent)] < 0) {
        group[i] = static_cast<int32_t>(inst.groups.size());
        inst.groups.push_back(t_ray_group{static_cast<uint32_t>(i + 1), t_vec3(), 0});
        chain[i] = t_matrix();
      } else {
        group[i] = group[static_cast<size_t>(parent)];
        matrix_multiply(&chain[i], &(*inst.rest)[i], &chain[static_cast<size_t>(parent)]);
      }
    }
    // Per group: the middle of its nodes' centres, then the reach from it.
    std::vector<t_vec3>& lo = m_group_lo;
    std::vector<t_vec3>& hi = m_group_hi;
    lo.assign(inst.groups.size(), t_vec3(INFINITY, INFINITY, INFINITY));
    hi.assign(inst.groups.size(), t_vec3(-INFINITY, -INFINITY, -INFINITY));
    for (size_t i = 0; i < count; ++i) {
      if (group[i] < 0) continue;
      const t_model_node& n = nodes[i];
      const t_vec3 half = (n.max - n.min) * 0.5f;
      for (int k = 0; k < 3; ++k) radii[i] += std::fabs(half[k]) * chain[i].row(k).length();
      centres[i] = vec3_transform_coord((n.min + n.max) * 0.5f, chain[i]);
      t_vec3& l = lo[static_cast<size_t>(group[i])];
      t_vec3& h = hi[static_cast<size_t>(group[i])];
      l = t_vec3(std::min(l.x, centres[i].x), std::min(l.y, centres[i].y), std::min(l.z, centres[i].z));
      h = t_vec3(std::max(h.x, centres[i].x), std::max(h.y, centres[i].y), std::max(h.z, centres[i].z));
    }
    for (size_t g = 0; g < inst.groups.size(); ++g) inst.groups[g].centre = (lo[g] + hi[g]) * 0.5f;
    for (size_t i = 0; i < count; ++i) {
      if (group[i] < 0) continue;
      t_ray_group& g = inst.groups[static_cast<size_t>(group[i])];
      g.radius = std::max(g.radius, (centres[i] - g.centre).length() + radii[i]);
    }
    for (t_ray_group& g : inst.groups) {
      const bool finite = std::isfinite(g.radius) && std::isfinite(g.centre.x) && std::isfinite(g.centre.y) &&
                          std::isfinite(g.centre.z);
      if (!finite) g.radius = INFINITY;
    }
    inst.groups_at = inst.shape;
  }

  // The most a frame stretches a length by: the root of the largest row sum of the absolute dot
  // products of its axes (a bound on the largest eigenvalue of their products), which is the
  // longest axis when the axes are square to each other.
  static float Stretch(const t_matrix& w) {
    const t_vec3 a = w.row(0), b = w.row(1), c = w.row(2);
    const float ab = std::fabs(vec3_dot(a, b)), ac = std::fabs(vec3_dot(a, c)), bc = std::fabs(vec3_dot(b, c));
    return std::sqrt(std::max({vec3_dot(a, a) + ab + ac, vec3_dot(b, b) + ab + bc, vec3_dot(c, c) + ac + bc}));
  }

  // The middle of the spheres' centres (the middle of the span they cover on each axis) and the
  // radius about it that holds every sphere.
  static void Enclose(const std::vector<t_world_sphere>& spheres, t_vec3* centre, float* radius) {
    t_vec3 lo(INFINITY, INFINITY, INFINITY), hi(-INFINITY, -INFINITY, -INFINITY);
    for (const t_world_sphere& g : spheres) {
      lo = t_vec3(std::min(lo.x, g.centre.x), std::min(lo.y, g.centre.y), std::min(lo.z, g.centre.z));
      hi = t_vec3(std::max(hi.x, g.centre.x), std::max(hi.y, g.centre.y), std::max(hi.z, g.centre.z));
    }
    *centre = (lo + hi) * 0.5f;
    *radius = 0;
    for (const t_world_sphere& g : spheres) *radius = std::max(*radius, (g.centre - *centre).length() + g.radius);
  }

  // True when the ray passes every group's sphere by: then it passes every node's box by. The
  // margin covers the rounding of the frames (made in another order than the groups' chains) and
  // of this test. A ray that passes every group by leaves the instance a loose bound about the
  // groups' spheres when it has none.
  bool PassesGroups(const t_instance& inst, const t_vec3& o, const t_vec3& d, float dd, float length) {
    if (inst.groups_at != inst.shape) MakeGroups(inst);
    std::vector<t_world_sphere>& spheres = m_spheres;
    spheres.clear();
    for (const t_ray_group& g : inst.groups) {
      const t_matrix& w = Frame(inst, g.anchor).world;
      const t_world_sphere sphere{vec3_transform_coord(g.centre, w), g.radius * Stretch(w)};
      if (!PassesSphere(sphere.centre, sphere.radius, o, d, dd, length)) return false;
      spheres.push_back(sphere);
    }
    if (inst.bound_at != inst.placements) MakeLooseBound(inst, spheres);
    return true;
  }

  // The bound about the groups' spheres in the world. A ray that passes it by with its margin
  // (0.1 % of the radius and more) passes each group's sphere by with the group's margin: the
  // distance to a group's centre is at least the distance to the bound's centre less the gap
  // between the two, and the radius holds that gap. The radius is widened a little further for
  // its own rounding. A bound that is not finite is not kept.
  static void MakeLooseBound(const t_instance& inst, const std::vector<t_world_sphere>& spheres) {
    t_vec3 centre;
    float radius = 0;
    Enclose(spheres, &centre, &radius);
    radius = radius * 1.00001f + 1e-4f;
    if (!spheres.empty() &&
        !(std::isfinite(radius) && std::isfinite(centre.x) && std::isfinite(centre.y) && std::isfinite(centre.z)))
      return;
    inst.bound_solid = spheres.empty() ? 0 : 1;
    inst.bound_centre = centre;
    inst.bound_radius = radius;
    inst.bound_loose = 1;
    inst.bound_at = inst.placements;
  }

  // The node's box in the world as the ray test reads it, for the node's current frame.
  static const t_ray_frame& Ray(const t_instance& inst, uint32_t node) {
    const t_node_frame& nf = Frame(inst, node);
    t_ray_frame& f = inst.rays[node - 1];
    if (f.stamp == nf.stamp) return f;
    const t_model_node& n = inst.model->nodes[node - 1];
    const t_matrix& w = nf.world;
    f.at = t_vec3(w._41, w._42, w._43);
    const t_vec3 half = (n.max - n.min) * 0.5f;
    f.solid = n.max.x > n.min.x && n.max.y > n.min.y && n.max.z > n.min.z;
    f.radius = 0;
    for (int k = 0; k < 3; ++k) {
      const t_vec3 axis = w.row(k);
      const float len2 = vec3_dot(axis, axis);
      if (len2 < 1e-18f) {
        f.solid = 0;
        f.axis[k] = t_vec3(0, 0, 0);
        continue;
      }
      f.axis[k] = axis * (1.0f / len2);
      f.radius += std::fabs(half[k]) * std::sqrt(len2);
    }
    f.centre = vec3_transform_coord((n.min + n.max) * 0.5f, w);
    f.stamp = nf.stamp;
    return f;
  }

  // Where the ray enters the node's box (the box's corners in the node's own axes, placed by its
  // world matrix) within the length, or INFINITY. A ray that starts inside a box does not hit it:
  // the surfaces face outwards. The entering axis and side go to *face when asked.
  static float BoxEntry(const t_model_node& n, const t_ray_frame& f, const t_vec3& origin, const t_vec3& direction,
                        float length, std::pair<int, float>* face) {
    const t_vec3 lo = n.min, hi = n.max;
    const t_vec3 rel = origin - f.at;
    float enter = -INFINITY, leave = INFINITY;
    int enter_axis = -1;
    float enter_sign = 0;
    for (int i = 0; i < 3; ++i) {
      // Node-space coordinate along this axis of the origin and of the direction.
      const float o = vec3_dot(rel, f.axis[i]);
      const float d = vec3_dot(direction, f.axis[i]);
      if (std::fabs(d) < 1e-12f) {
        if (o < lo[i] || o > hi[i]) return INFINITY;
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
    if (enter_axis < 0 || enter > leave || enter < 0 || enter > length) return INFINITY;
    if (face) *face = {enter_axis, enter_sign};
    return enter;
  }

  // The hit record of the ray on the node's box: the point, the node-space outward normal of the
  // face it enters and the face's (u, v) along its two other axes, in order.
  static void HitRecord(const t_instance& inst, uint32_t node, const t_vec3& origin, const t_vec3& direction,
                        float length, t_mesh_ray_hit& out) {
    const t_model_node& n = inst.model->nodes[node - 1];
    const t_ray_frame& f = Ray(inst, node);
    std::pair<int, float> face{0, 0.0f};
    const float enter = BoxEntry(n, f, origin, direction, length, &face);
    const int enter_axis = face.first;
    out.distance = enter;
    out.point = origin + direction * enter;
    out.normal = t_vec3(0, 0, 0);
    out.normal[enter_axis] = face.second;
    out.node = node;
    const t_vec3 local = NodeLocal(Frame(inst, node).world, out.point);
    const t_vec3 lo = n.min, hi = n.max;
    const int a = (enter_axis + 1) % 3, b = (enter_axis + 2) % 3;
    const int first = std::min(a, b), second = std::max(a, b);
    out.u = std::clamp((local[first] - lo[first]) / (hi[first] - lo[first]), 0.0f, 1.0f);
    out.v = std::clamp((local[second] - lo[second]) / (hi[second] - lo[second]), 0.0f, 1.0f);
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
    t_matrix m = RestPose(n);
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
  std::map<std::string, t_loaded_model> m_models;
  std::set<std::string> m_refused;  // model files the user was told about
  // Instance id - 1. Each instance stays where it was made: decals() hands out its list.
  std::vector<std::unique_ptr<t_instance>> m_instances;
  std::map<std::pair<uint32_t, uint32_t>, t_matrix> m_loose;
  uint64_t m_set_matrix_calls = 0;
  // MakeGroups' lists per node and per group.
  std::vector<int32_t> m_group_of;
  std::vector<t_matrix> m_chain;
  std::vector<t_vec3> m_centres;
  std::vector<float> m_radii;
  std::vector<t_vec3> m_group_lo, m_group_hi;
  // The spheres a bound is made about: PassesGroups' groups, MakeBound's solid nodes.
  std::vector<t_world_sphere> m_spheres;
};

h_object* CreateMeshtech(t_create_ctx* ctx) { return new h_meshtech(ctx); }

}  // namespace

REGISTER_CLASS("i_meshtech", CreateMeshtech);
