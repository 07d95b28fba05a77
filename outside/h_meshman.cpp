// The model-manager stand-in: an object of that name for the links that name it; nobody calls it.
#include "h_factory.h"
#include "h_object.h"

namespace {

class h_meshman final : public h_object {
 public:
  explicit h_meshman(t_create_ctx* ctx) : h_object(ctx->objman, "i_meshman:" + ctx->instance, OF_CACHED) {
    LoadFields(ctx);
  }
};

h_object* Create(t_create_ctx* ctx) { return new h_meshman(ctx); }

}  // namespace

REGISTER_CLASS("i_meshman", Create);
