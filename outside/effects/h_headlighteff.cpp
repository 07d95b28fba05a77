// The headlight service stand-in: it keeps each light's name, colour, ranges, matrix and switch,
// and draws nothing.
#include "h_factory.h"
#include "i_headlighteff.h"

namespace {

class h_headlighteff final : public i_headlighteff {
 public:
  explicit h_headlighteff(t_create_ctx* ctx)
      : i_headlighteff(ctx->objman, "i_headlighteff:" + ctx->instance, OF_CACHED) {
    LoadFields(ctx);
  }

  int32_t create(const std::string* name, uint32_t colour, float near_range, float far_range, const t_matrix* cone,
                 const t_matrix*) override {
    if (!name) return 0;
    t_headlight light;
    light.name = *name;
    light.colour = colour;
    light.near_range = near_range;
    light.far_range = far_range;
    if (cone) light.matrix = *cone;
    m_lights.push_back(light);
    return static_cast<int32_t>(m_lights.size());
  }

  int32_t set_matrix(int32_t handle, const t_matrix* matrix) override {
    t_headlight* light = Light(handle);
    if (!light || !matrix) return 1;
    light->matrix = *matrix;
    return 0;
  }

  int32_t switch_light(int32_t handle, uint32_t on) override {
    t_headlight* light = Light(handle);
    if (!light) return 1;
    light->on = on != 0 ? 1u : 0u;
    return 0;
  }

  std::vector<t_headlight> lights() override { return m_lights; }

 private:
  t_headlight* Light(int32_t handle) {
    if (handle < 1 || static_cast<size_t>(handle) > m_lights.size()) return nullptr;
    return &m_lights[static_cast<size_t>(handle - 1)];
  }

  std::vector<t_headlight> m_lights;
};

h_object* CreateHeadlighteff(t_create_ctx* ctx) { return new h_headlighteff(ctx); }

}  // namespace

REGISTER_CLASS("i_headlighteff", CreateHeadlighteff);
