// The skinned-mesh stand-in: any name gives a mesh (the same id for the same name), each
// instance is a small record of its own, and get_bone_matrix keeps the last matrix it was given.
#include <string>
#include <vector>

#include "h_factory.h"
#include "i_meshman.h"
#include "t_handle_store.h"

namespace {

class h_meshman final : public i_meshman {
 public:
  explicit h_meshman(t_create_ctx* ctx) : i_meshman(ctx->objman, "i_meshman:" + ctx->instance, OF_CACHED) {
    LoadFields(ctx);
    matrix_identity(&m_last);
  }

  int32_t load_mesh(const std::string* name) override {
    if (!name) return -1;
    for (size_t i = 0; i < m_meshes.size(); ++i)
      if (m_meshes[i] == *name) return static_cast<int32_t>(i);
    m_meshes.push_back(*name);
    return static_cast<int32_t>(m_meshes.size() - 1);
  }

  void* create_instance(int32_t mesh) override {
    if (mesh < 0 || static_cast<size_t>(mesh) >= m_meshes.size()) return nullptr;
    t_instance& instance = m_instances.add();
    instance.mesh = mesh;
    matrix_identity(&instance.matrix);
    return &instance;
  }

  int32_t get_bone_matrix(int32_t mesh, void* instance, const t_matrix* matrix) override {
    if (!matrix || mesh < 0 || static_cast<size_t>(mesh) >= m_meshes.size()) return 1;
    // Every soldier hands its matrix each tick: a handle is checked by its address.
    t_instance* known = m_instances.find(instance);
    if (!known) return 1;
    known->matrix = *matrix;
    m_last = *matrix;
    return 0;
  }

  t_matrix last_matrix() override { return m_last; }

 private:
  struct t_instance {
    int32_t mesh = 0;
    t_matrix matrix;
  };
  std::vector<std::string> m_meshes;
  t_handle_store<t_instance> m_instances;  // the instance handles
  t_matrix m_last;
};

h_object* Create(t_create_ctx* ctx) { return new h_meshman(ctx); }

}  // namespace

REGISTER_CLASS("i_meshman", Create);
