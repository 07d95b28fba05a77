// The sight-effect service stand-in: it keeps the sight effects set up with it and shows nothing.
#include "h_factory.h"
#include "i_sighteff.h"

namespace {

class h_sighteff final : public i_sighteff {
 public:
  explicit h_sighteff(t_create_ctx* ctx) : i_sighteff(ctx->objman, "i_sighteff:" + ctx->instance, OF_CACHED) {
    LoadFields(ctx);
  }

  int32_t setup(h_object* unit, i_meshtech* mesh, uint32_t instance, uint32_t node, const std::string* sight) override {
    if (!unit || !mesh) return 0;
    m_effects.push_back({unit, instance, node, sight ? *sight : std::string()});
    return static_cast<int32_t>(m_effects.size());
  }

  std::vector<t_sight_effect> effects() override { return m_effects; }

 private:
  std::vector<t_sight_effect> m_effects;
};

h_object* CreateSighteff(t_create_ctx* ctx) { return new h_sighteff(ctx); }

}  // namespace

REGISTER_CLASS("i_sighteff", CreateSighteff);
