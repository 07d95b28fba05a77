// The camera stand-in: an object of that name for the links that name it; nobody calls it yet.
#include "h_factory.h"
#include "i_camera.h"

namespace {

class h_camera final : public i_camera {
 public:
  explicit h_camera(t_create_ctx* ctx) : i_camera(ctx->objman, "i_camera:" + ctx->instance, OF_CACHED) {
    LoadFields(ctx);
  }
};

h_object* Create(t_create_ctx* ctx) { return new h_camera(ctx); }

}  // namespace

REGISTER_CLASS("i_camera", Create);
