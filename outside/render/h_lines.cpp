// The line drawer "i_lines:lines", headless: a world may hold it for the objects that link it;
// it draws nothing.
#include "h_factory.h"
#include "h_object.h"

namespace {

class h_lines final : public h_object {
 public:
  explicit h_lines(t_create_ctx* ctx) : h_object(ctx->objman, "i_lines:" + ctx->instance, OF_CACHED) {
    LoadFields(ctx);
  }
};

h_object* CreateLines(t_create_ctx* ctx) { return new h_lines(ctx); }

}  // namespace

REGISTER_CLASS("i_lines", CreateLines);
