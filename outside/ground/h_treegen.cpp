// The tree generator stand-in: the missions editor links it; it takes every message and does
// nothing.
#include "h_factory.h"
#include "i_treegen.h"

namespace {

class h_treegen final : public i_treegen {
 public:
  explicit h_treegen(t_create_ctx* ctx) : i_treegen(ctx->objman, "i_treegen:" + ctx->instance, OF_CACHED) {
    LoadFields(ctx);
  }
};

h_object* Create(t_create_ctx* ctx) { return new h_treegen(ctx); }

}  // namespace

REGISTER_CLASS("i_treegen", Create);
