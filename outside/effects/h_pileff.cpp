// The trail service stand-in: it keeps each trail's name and style and counts its updates; the
// handles are 1 + the trail's index.
#include "h_factory.h"
#include "i_pileff.h"

namespace {

class h_pileff final : public i_pileff {
 public:
  explicit h_pileff(t_create_ctx* ctx) : i_pileff(ctx->objman, "i_pileff:" + ctx->instance, OF_CACHED) {
    LoadFields(ctx);
  }

  uintptr_t create_trail(const std::string* name, const t_trail_style* style) override {
    if (!name || !style) return 0;
    t_trail trail;
    trail.name = *name;
    trail.style = *style;
    m_trails.push_back(trail);
    return m_trails.size();
  }

  int32_t update_trail(uintptr_t handle, const t_vec3* point, const t_vec3*, float amount) override {
    if (handle < 1 || handle > m_trails.size()) return 1;
    t_trail& trail = m_trails[handle - 1];
    ++trail.updates;
    if (point) trail.last_point = *point;
    trail.last_amount = amount;
    return 0;
  }

  std::vector<t_trail> trails() override { return m_trails; }

 private:
  std::vector<t_trail> m_trails;
};

h_object* CreatePileff(t_create_ctx* ctx) { return new h_pileff(ctx); }

}  // namespace

REGISTER_CLASS("i_pileff", CreatePileff);
