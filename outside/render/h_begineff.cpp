// The begin effect "i_begineff:begineff" of the menu world: linked by the menu, it does nothing.
#include "h_factory.h"
#include "h_object.h"
#include "t_field_list.h"

namespace {

class h_begineff final : public h_object {
 public:
  explicit h_begineff(t_create_ctx* ctx) : h_object(ctx->objman, "i_begineff:" + ctx->instance, OF_CACHED) {
    LoadFields(ctx);
  }
};

h_object* CreateBegineff(t_create_ctx* ctx) { return new h_begineff(ctx); }

}  // namespace

REGISTER_CLASS("i_begineff", CreateBegineff);
