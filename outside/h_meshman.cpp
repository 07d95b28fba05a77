// The skinned-mesh stand-in: any name gives a mesh (the same id for the same name), each
// instance is a small record of its own, and get_bone_matrix keeps the last matrix it was given.
#include <algorithm>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "h_factory.h"
#include "i_meshman.h"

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
    t_instance& instance = m_instances.emplace_back();
    instance.mesh = mesh;
    matrix_identity(&instance.matrix);
    m_known.insert(std::upper_bound(m_known.begin(), m_known.end(), &instance, std::less<const void*>()), &instance);
    return &instance;
  }

  int32_t get_bone_matrix(int32_t mesh, void* instance, const t_matrix* matrix) override {
    if (!matrix || mesh < 0 || static_cast<size_t>(mesh) >= m_meshes.size()) return 1;
    // Every soldier hands its matrix each tick: a handle is looked up in the sorted
    // list, not found by a walk.
    if (!std::binary_search(m_known.begin(), m_known.end(), instance, std::less<const void*>())) return 1;
    static_cast<t_instance*>(instance)->matrix = *matrix;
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
  std::deque<t_instance> m_instances;  // stable addresses: the instance pointers
  std::vector<const void*> m_known;  // the instance handles handed out, sorted
  t_matrix m_last;
};

h_object* Create(t_create_ctx* ctx) { return new h_meshman(ctx); }

}  // namespace

REGISTER_CLASS("i_meshman", Create);
