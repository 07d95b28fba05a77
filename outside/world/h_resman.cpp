// The resource object "i_resman": finds the module that holds a dialog template or a menu.
#include "h_factory.h"
#include "i_objman.h"
#include "i_resman.h"
#include "resman_data.h"
#include "user_script.h"

namespace {

class h_resman final : public i_resman {
 public:
  explicit h_resman(t_create_ctx* ctx) : i_resman(ctx->objman, "i_resman:" + ctx->instance, OF_CACHED) {
    LoadFields(ctx);
  }

  int32_t find_resource(uint32_t id, uint32_t type, plat::t_instance* module) override {
    // A dialog made from a template is where a scripted user's dialog actions begin.
    if (type == plat::RT_DIALOG && m_owner) {
      std::string cache;
      m_owner->GetCacheName(cache);
      outside::QueueScriptDialogActions(cache);
    }
    const plat::t_resource_module& resources = system_resources();
    bool found = resources.find(type, id) != nullptr;
    if (module) *module = found ? &resources : nullptr;
    return found ? 0 : 1;
  }
};

h_object* CreateResman(t_create_ctx* ctx) { return new h_resman(ctx); }

}  // namespace

REGISTER_CLASS("i_resman", CreateResman);
