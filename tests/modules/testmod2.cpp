// The module "testmod2": registers "i_dup" and "i_single" as well, with a factory of its own.
#include "h_factory.h"
#include "i_objman.h"
#include "probe.h"

namespace {

// Answers the probe interface with fixed values, so a test can tell which module created an
// object. An "i_dup" from here reports 2 and "second", while the one from testmod starts with 0
// and "default". No links or handlers are added, so the answers depend on no message.
class h_dup2 : public i_probe {
 public:
  h_dup2(t_create_ctx* ctx, const char* iface, uint32_t flags)
      : i_probe(ctx->objman, std::string(iface) + ":" + ctx->instance, flags) {}
  uint32_t GetValue() override { return 2; }
  const std::string& GetText() override { return m_text; }
  int32_t GetRuns() override { return 0; }
  h_object* GetPeer() override { return nullptr; }
  const char* ModuleName() override { return "testmod2"; }
  std::string m_text = "second";
};

h_object* CreateDup(t_create_ctx* ctx) { return new h_dup2(ctx, "i_dup", OF_CACHED); }
h_object* CreateOther(t_create_ctx* ctx) { return new h_dup2(ctx, "i_other", OF_CACHED); }

}  // namespace

REGISTER_CLASS("i_dup", CreateDup);
REGISTER_CLASS("i_other", CreateOther);
