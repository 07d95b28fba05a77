// The text service stand-in: the editors link it; it takes every message and does nothing.
#include "h_factory.h"
#include "i_text.h"

namespace {

class h_text final : public i_text {
 public:
  explicit h_text(t_create_ctx* ctx) : i_text(ctx->objman, "i_text:" + ctx->instance, OF_CACHED) { LoadFields(ctx); }
};

h_object* Create(t_create_ctx* ctx) { return new h_text(ctx); }

}  // namespace

REGISTER_CLASS("i_text", Create);
