// The model-instance service: it keeps the world matrix last given to each node of each model
// instance and hands it back.
#include <map>
#include <utility>

#include "h_factory.h"
#include "i_meshtech.h"

namespace {

class h_meshtech final : public i_meshtech {
 public:
  explicit h_meshtech(t_create_ctx* ctx) : i_meshtech(ctx->objman, "i_meshtech:" + ctx->instance, OF_CACHED) {
    LoadFields(ctx);
  }

  int32_t get_node_matrix(uint32_t instance, uint32_t node, t_matrix* out, int32_t) override {
    if (!out) return 1;
    auto it = m_nodes.find({instance, node});
    if (it == m_nodes.end()) return 1;
    *out = it->second;
    return 0;
  }

  int32_t set_node_matrix(uint32_t instance, uint32_t node, const t_matrix* matrix, h_object*, int32_t) override {
    if (node == 0 || !matrix) return 1;
    m_nodes[{instance, node}] = *matrix;
    return 0;
  }

 private:
  std::map<std::pair<uint32_t, uint32_t>, t_matrix> m_nodes;
};

h_object* Create(t_create_ctx* ctx) { return new h_meshtech(ctx); }

}  // namespace

REGISTER_CLASS("i_meshtech", Create);
