// The effect priority list stand-in: the editors enable it when they link; it takes every
// message and does nothing.
#include "h_factory.h"
#include "i_effprior.h"

namespace {

class h_effprior final : public i_effprior {
 public:
  explicit h_effprior(t_create_ctx* ctx) : i_effprior(ctx->objman, "i_effprior:" + ctx->instance, OF_CACHED) {
    LoadFields(ctx);
  }
};

h_object* Create(t_create_ctx* ctx) { return new h_effprior(ctx); }

}  // namespace

REGISTER_CLASS("i_effprior", Create);
