// The effects priority list: records the groups of effect objects handed to it (the effects
// themselves are drawn by the renderer's groups).
#include <algorithm>

#include "h_factory.h"
#include "i_effprior.h"
#include "t_field_list.h"

namespace {

class h_effprior final : public i_effprior {
 public:
  explicit h_effprior(t_create_ctx* ctx) : i_effprior(ctx->objman, "i_effprior:" + ctx->instance, OF_CACHED) {
    LoadFields(ctx);
  }

  int32_t add_group(const std::string* group) override {
    if (!group) return 1;
    if (std::find(m_groups.begin(), m_groups.end(), *group) == m_groups.end()) m_groups.push_back(*group);
    return 0;
  }

  std::vector<std::string> get_groups() override { return m_groups; }

 private:
  std::vector<std::string> m_groups;
};

h_object* CreateEffprior(t_create_ctx* ctx) { return new h_effprior(ctx); }

}  // namespace

REGISTER_CLASS("i_effprior", CreateEffprior);
