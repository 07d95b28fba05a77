// The mesh stand-in: any name gives a mesh (the same handle for the same name, from 1). The parts
// of a mesh are the nodes of its model file "<folder>/<name>.mdl" (see t_model_file.h), each with
// its box carried into the mesh frame through the rest poses of its parents; a mesh without a file
// has no parts. Instances are small records of their own; get_bone_matrix keeps the last matrix it
// was given. Part meshes are boxes made on a small device of the service's own. draw_part draws a
// part's box (an instance: the boxes of all its mesh's parts) on the renderer's device, with world
// = the part's matrix x the matrix given.
//
// Creation stream (after the link names): "folder" (string, at most 260 bytes), where the model
// files are looked for (empty: the current folder).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "gfx.h"
#include "h_factory.h"
#include "i_env.h"
#include "i_meshman.h"
#include "i_objman.h"
#include "i_renderman.h"
#include "kernel.h"
#include "t_field_list.h"
#include "t_handle_store.h"
#include "t_model_file.h"
#include "t_scene_view.h"

namespace {

class h_meshman final : public i_meshman {
 public:
  explicit h_meshman(t_create_ctx* ctx) : i_meshman(ctx->objman, "i_meshman:" + ctx->instance, OF_CACHED) {
    LoadFields(ctx);
    matrix_identity(&m_last);
  }

  ~h_meshman() override {
    for (auto& mesh : m_meshes)
      for (t_part& part : mesh->parts)
        if (part.mesh) part.mesh->release();
    if (m_device) m_device->release();
    if (m_graphics) m_graphics->release();
  }

  int32_t load_mesh(const std::string* name) override {
    if (!name) return 0;
    for (size_t i = 0; i < m_meshes.size(); ++i)
      if (m_meshes[i]->name == *name) return static_cast<int32_t>(i + 1);
    auto mesh = std::make_unique<t_mesh>();
    mesh->name = *name;
    LoadParts(*mesh);
    m_meshes.push_back(std::move(mesh));
    return static_cast<int32_t>(m_meshes.size());
  }

  void* create_instance(int32_t mesh) override {
    if (!Mesh(mesh)) return nullptr;
    t_instance& instance = m_instances.add();
    instance.mesh = mesh;
    matrix_identity(&instance.matrix);
    return &instance;
  }

  int32_t get_bone_matrix(int32_t mesh, void* instance, const t_matrix* matrix) override {
    if (!matrix || !Mesh(mesh)) return 1;
    // Every soldier hands its matrix each tick: a handle is checked by its address.
    t_instance* known = m_instances.find(instance);
    if (!known) return 1;
    known->matrix = *matrix;
    m_last = *matrix;
    return 0;
  }

  t_matrix last_matrix() override { return m_last; }

  void* find_part(int32_t mesh, const std::string* name, int32_t) override {
    t_mesh* m = Mesh(mesh);
    if (!m || !name) return nullptr;
    for (t_part& part : m->parts)
      if (part.name == *name) return &part;
    return nullptr;
  }

  int32_t get_part(int32_t mesh, void* part, float* box) override {
    t_mesh* m = Mesh(mesh);
    if (!m || !box) return 1;
    if (t_part* p = Part(*m, part)) {
      WriteBox(p->min, p->max, box);
      return 0;
    }
    t_instance* instance = m_instances.find(part);
    if (!instance || instance->mesh != mesh) return 1;
    if (m->parts.empty()) {
      std::fill(box, box + 6, 0.0f);
      return 0;
    }
    t_vec3 lo = m->parts[0].min, hi = m->parts[0].max;
    for (const t_part& p : m->parts) {
      lo = t_vec3(std::min(lo.x, p.min.x), std::min(lo.y, p.min.y), std::min(lo.z, p.min.z));
      hi = t_vec3(std::max(hi.x, p.max.x), std::max(hi.y, p.max.y), std::max(hi.z, p.max.z));
    }
    WriteBox(lo, hi, box);
    return 0;
  }

  int32_t get_part_name(int32_t mesh, void* part, std::string* out) override {
    t_mesh* m = Mesh(mesh);
    t_part* p = m ? Part(*m, part) : nullptr;
    if (!p || !out) return 1;
    *out = p->name;
    return 0;
  }

  plat::t_mesh* get_part_mesh(int32_t mesh, void* part) override {
    t_mesh* m = Mesh(mesh);
    t_part* p = m ? Part(*m, part) : nullptr;
    if (!p) return nullptr;
    if (!p->mesh) p->mesh = BoxMesh(p->min, p->max);
    return p->mesh;
  }

  void* load_part(int32_t mesh, void* part) override {
    t_mesh* m = Mesh(mesh);
    return m ? Part(*m, part) : nullptr;
  }

  int32_t set_part(int32_t mesh, void* part, const t_matrix* matrix) override {
    t_mesh* m = Mesh(mesh);
    t_part* p = m ? Part(*m, part) : nullptr;
    if (!p || !matrix) return 1;
    p->matrix = *matrix;
    return 0;
  }

  int32_t draw_part(int32_t mesh, void* part, const t_matrix* matrix) override {
    t_mesh* m = Mesh(mesh);
    if (!m || !matrix) return 1;
    t_instance* instance = m_instances.find(part);
    t_part* p = Part(*m, part);
    if (!p && !(instance && instance->mesh == mesh)) return 1;
    ++m_draws;
    if (plat::t_device* device = RendererDevice()) {
      const t_vec3 to_sun = ToSunNow();
      if (p) {
        DrawBox(device, *p, *matrix, to_sun);
      } else {
        for (const t_part& each : m->parts) DrawBox(device, each, *matrix, to_sun);
      }
    }
    return 0;
  }

  uint64_t draw_count() override { return m_draws; }

  int32_t get_instance_matrix(void* instance, t_matrix* out) override {
    t_instance* known = m_instances.find(instance);
    if (!known || !out) return 1;
    *out = known->matrix;
    return 0;
  }

 private:
  struct t_part {
    std::string name;
    t_vec3 min, max;  // in the mesh frame
    t_matrix matrix;
    plat::t_mesh* mesh = nullptr;
  };
  struct t_mesh {
    std::string name;
    std::vector<t_part> parts;  // never resized after loading: parts are handed out by address
  };
  struct t_instance {
    int32_t mesh = 0;
    t_matrix matrix;
  };

  t_mesh* Mesh(int32_t handle) {
    if (handle < 1 || static_cast<size_t>(handle) > m_meshes.size()) return nullptr;
    return m_meshes[static_cast<size_t>(handle) - 1].get();
  }

  static t_part* Part(t_mesh& mesh, void* handle) {
    if (!handle || mesh.parts.empty()) return nullptr;
    const auto h = reinterpret_cast<uintptr_t>(handle);
    const auto first = reinterpret_cast<uintptr_t>(mesh.parts.data());
    if (h < first || (h - first) % sizeof(t_part) != 0 || (h - first) / sizeof(t_part) >= mesh.parts.size())
      return nullptr;
    return &mesh.parts[(h - first) / sizeof(t_part)];
  }

  static void WriteBox(const t_vec3& lo, const t_vec3& hi, float* box) {
    const float values[6] = {lo.x, lo.y, lo.z, hi.x, hi.y, hi.z};
    std::copy(values, values + 6, box);
  }

  // The nodes of the mesh's model file, their boxes carried into the mesh frame. A missing or
  // malformed file, or a name that could leave the folder, leaves the mesh without parts.
  void LoadParts(t_mesh& mesh) {
    if (mesh.name.empty() || mesh.name.find("..") != std::string::npos || mesh.name.find('/') != std::string::npos ||
        mesh.name.find('\\') != std::string::npos)
      return;
    const std::string file = (m_folder.empty() ? mesh.name : m_folder + "/" + mesh.name) + ".mdl";
    std::string text, error;
    if (!plat::file_exists(file) || !plat::read_file(file, text, t_model_file::MAX_BYTES)) return;
    t_model_file model;
    if (!model.parse(text, &error)) {
      Log("meshman: model " + file + ": " + error);
      return;
    }
    std::vector<t_matrix> frames(model.nodes.size());
    mesh.parts.resize(model.nodes.size());
    for (size_t i = 0; i < model.nodes.size(); ++i) {
      const t_model_node& node = model.nodes[i];
      t_matrix rotation, translation;
      matrix_rotation_yaw_pitch_roll(&rotation, node.rest_angles.x, node.rest_angles.y, node.rest_angles.z);
      matrix_translation(&translation, node.rest_translation.x, node.rest_translation.y, node.rest_translation.z);
      frames[i] = rotation * translation;
      if (node.parent >= 0) frames[i] = frames[i] * frames[static_cast<size_t>(node.parent)];
      t_part& part = mesh.parts[i];
      part.name = node.name;
      constexpr float INF = std::numeric_limits<float>::infinity();
      part.min = t_vec3(INF, INF, INF);
      part.max = t_vec3(-INF, -INF, -INF);
      for (int corner = 0; corner < 8; ++corner) {
        const t_vec3 c((corner & 1) ? node.max.x : node.min.x, (corner & 2) ? node.max.y : node.min.y,
                       (corner & 4) ? node.max.z : node.min.z);
        const t_vec3 p = vec3_transform_coord(c, frames[i]);
        part.min = t_vec3(std::min(part.min.x, p.x), std::min(part.min.y, p.y), std::min(part.min.z, p.z));
        part.max = t_vec3(std::max(part.max.x, p.x), std::max(part.max.y, p.y), std::max(part.max.z, p.z));
      }
    }
  }

  // The renderer's device, when the world has a renderer.
  plat::t_device* RendererDevice() {
    h_object* o = nullptr;
    if (!m_owner || m_owner->FindObject("i_renderman:renderman", &o) != 0 || !o) return nullptr;
    auto* renderer = dynamic_cast<i_renderman*>(o);
    return renderer ? renderer->add_group(nullptr, nullptr) : nullptr;
  }

  // The sun of the world's environment (a fixed sun high in the sky without one).
  t_vec3 ToSunNow() {
    h_object* o = nullptr;
    i_env* env = m_owner && m_owner->FindObject("i_env:env", &o) == 0 ? dynamic_cast<i_env*>(o) : nullptr;
    return outside::ToSun(env);
  }

  // Draws the part's box as a triangle list with world = the part's matrix x the matrix, in the
  // device's current states; the world transform stays set. Each face is flat and lit by the sun
  // as the battle's models are: its colour is white scaled by 0.4 + 0.6 x the cosine between the
  // face's outward normal (after the part's and the given matrix) and the direction toward the
  // sun, so that the faces of a block read apart whatever its texture.
  static void DrawBox(plat::t_device* device, const t_part& part, const t_matrix& matrix, const t_vec3& to_sun) {
    struct t_vertex {
      float x, y, z, nx, ny, nz;
      uint32_t colour;
      float u, v;
    };
    // Each face: its corners (bit 0 x, bit 1 y, bit 2 z at the maximum) as two triangles, and its
    // outward normal.
    struct t_face {
      uint8_t c[6];
      t_vec3 normal;
    };
    static const t_face FACES[6] = {
        {{0, 4, 6, 0, 6, 2}, {-1, 0, 0}}, {{1, 3, 7, 1, 7, 5}, {1, 0, 0}},  {{0, 1, 5, 0, 5, 4}, {0, -1, 0}},
        {{2, 6, 7, 2, 7, 3}, {0, 1, 0}},  {{0, 2, 3, 0, 3, 1}, {0, 0, -1}}, {{4, 5, 7, 4, 7, 6}, {0, 0, 1}},
    };
    const t_matrix world = part.matrix * matrix;
    t_vertex triangles[36];
    int i = 0;
    for (const t_face& face : FACES) {
      t_vec3 n = vec3_transform_normal(face.normal, world);
      n.normalize();
      const float light = 0.4f + 0.6f * std::max(0.0f, vec3_dot(n, to_sun));
      const uint32_t colour = outside::ShadeColour(0xFFFFFFFFu, light);
      for (uint8_t corner : face.c) {
        const t_vec3 c((corner & 1) ? part.max.x : part.min.x, (corner & 2) ? part.max.y : part.min.y,
                       (corner & 4) ? part.max.z : part.min.z);
        const float u = (corner & 1) ? 1.0f : 0.0f, v = (corner & 4) ? 1.0f : 0.0f;
        triangles[i++] = {c.x, c.y, c.z, face.normal.x, face.normal.y, face.normal.z, colour, u, v};
      }
    }
    device->set_transform(plat::TS_WORLD, &world.m[0][0]);
    device->set_fvf(plat::FVF_XYZ | plat::FVF_NORMAL | plat::FVF_DIFFUSE | plat::FVF_TEX1);
    device->draw_primitive_up(plat::PT_TRIANGLE_LIST, 12, triangles, sizeof(t_vertex));
  }

  // A box of 8 vertices and 12 triangles on the service's own device.
  plat::t_mesh* BoxMesh(const t_vec3& lo, const t_vec3& hi) {
    if (!m_device) {
      if (!m_graphics) m_graphics = plat::create_graphics(plat::GFX_SDK_VERSION);
      plat::t_present_params params;
      params.width = 1;
      params.height = 1;
      if (!m_graphics ||
          m_graphics->create_device(0, plat::DEVICE_HARDWARE, nullptr, 0, &params, &m_device) != plat::GFX_OK)
        return nullptr;
    }
    plat::t_mesh* mesh = nullptr;
    if (plat::create_mesh(12, 8, 0, plat::MESH_FVF, m_device, &mesh) != plat::GFX_OK) return nullptr;
    void* data = nullptr;
    if (mesh->lock_vertex_buffer(0, &data) == plat::GFX_OK) {
      auto* v = static_cast<float*>(data);
      for (int corner = 0; corner < 8; ++corner, v += 9) {
        const t_vec3 c((corner & 1) ? hi.x : lo.x, (corner & 2) ? hi.y : lo.y, (corner & 4) ? hi.z : lo.z);
        const t_vec3 n = c - (lo + hi) * 0.5f;
        const float len = std::sqrt(vec3_dot(n, n));
        const t_vec3 normal = len > 0.0f ? n * (1.0f / len) : t_vec3(0.0f, 1.0f, 0.0f);
        const float values[9] = {c.x, c.y, c.z, normal.x, normal.y, normal.z, 0.0f, 0.0f, 0.0f};
        std::copy(values, values + 9, v);
        const uint32_t white = 0xFFFFFFFFu;
        std::memcpy(v + 6, &white, 4);
        v[7] = (corner & 1) ? 1.0f : 0.0f;
        v[8] = (corner & 4) ? 1.0f : 0.0f;
      }
      mesh->unlock_vertex_buffer();
    }
    if (mesh->lock_index_buffer(0, &data) == plat::GFX_OK) {
      // Two triangles per face: -x, +x, -y, +y, -z, +z.
      static const uint16_t FACES[36] = {0, 4, 6, 0, 6, 2, 1, 3, 7, 1, 7, 5, 0, 1, 5, 0, 5, 4,
                                         2, 6, 7, 2, 7, 3, 0, 2, 3, 0, 3, 1, 4, 5, 7, 4, 7, 6};
      std::memcpy(data, FACES, sizeof(FACES));
      mesh->unlock_index_buffer();
    }
    return mesh;
  }

  void DescribeFields(t_field_list& f) override { f.str("folder", m_folder, 260); }

  std::string m_folder;  // "folder": where the model files are
  std::vector<std::unique_ptr<t_mesh>> m_meshes;
  t_handle_store<t_instance> m_instances;  // the instance handles
  t_matrix m_last;
  uint64_t m_draws = 0;
  plat::t_graphics* m_graphics = nullptr;
  plat::t_device* m_device = nullptr;
};

h_object* Create(t_create_ctx* ctx) { return new h_meshman(ctx); }

}  // namespace

REGISTER_CLASS("i_meshman", Create);
