// The stand server "i_standserver:standserver" of a network game's world, which the host's main
// menu puts into every player's cache. The network object does the serving (h_netclient.cpp):
// this one is present in the world, nothing more.
#include "h_factory.h"
#include "h_object.h"
#include "t_field_list.h"

namespace {

class h_standserver final : public h_object {
 public:
  explicit h_standserver(t_create_ctx* ctx) : h_object(ctx->objman, "i_standserver:" + ctx->instance, OF_CACHED) {
    LoadFields(ctx);
  }
};

h_object* CreateStandserver(t_create_ctx* ctx) { return new h_standserver(ctx); }

}  // namespace

REGISTER_CLASS("i_standserver", CreateStandserver);
