// The sight table stand-in: the sights the vehicle types and the infantry name, with zoom
// values and reticle factors of its own.
#include <cstring>

#include "h_factory.h"
#include "i_sights.h"

namespace {

// Fields of view in radians: base, step, min, max; then the reticle factor.
const t_sight_data SIGHTS[] = {
    {"none", 0.7854f, 0.0f, 0.7854f, 0.7854f, 0.0f}, {"human", 0.7854f, 0.0f, 0.7854f, 0.7854f, 0.0f},
    {"driver", 0.9f, 0.0f, 0.9f, 0.9f, 0.0f},        {"1g46", 0.14f, -0.07f, 0.07f, 0.14f, 1.0f},
    {"1k13", 0.21f, 0.0f, 0.21f, 0.21f, 1.0f},       {"pzu", 0.3f, -0.1f, 0.1f, 0.3f, 1.0f},
    {"pt34", 0.15f, 0.0f, 0.15f, 0.15f, 1.2f},       {"tkn3", 0.25f, -0.1f, 0.15f, 0.25f, 0.8f},
    {"shturm", 0.12f, 0.0f, 0.12f, 0.12f, 1.0f},
};

class h_sights final : public i_sights {
 public:
  explicit h_sights(t_create_ctx* ctx) : i_sights(ctx->objman, "i_sights:" + ctx->instance, OF_CACHED) {
    LoadFields(ctx);
  }

  const t_sight_data* load(const std::string* name) override {
    if (!name) return nullptr;
    for (const t_sight_data& s : SIGHTS)
      if (s.name == *name) return &s;
    return nullptr;
  }
};

h_object* CreateSights(t_create_ctx* ctx) { return new h_sights(ctx); }

}  // namespace

REGISTER_CLASS("i_sights", CreateSights);
