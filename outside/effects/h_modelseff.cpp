// The model-effect service stand-in: it keeps every model registration it receives, in order,
// and draws nothing.
#include <utility>
#include <vector>

#include "h_factory.h"
#include "i_modelseff.h"

namespace {

class h_modelseff final : public i_modelseff {
 public:
  explicit h_modelseff(t_create_ctx* ctx) : i_modelseff(ctx->objman, "i_modelseff:" + ctx->instance, OF_CACHED) {
    LoadFields(ctx);
  }

  int32_t add(const std::string* name, const t_model_record* record) override {
    if (!name || !record) return 1;
    m_added.emplace_back(*name, *record);
    return 0;
  }

  std::vector<std::pair<std::string, t_model_record>> added() override { return m_added; }

 private:
  std::vector<std::pair<std::string, t_model_record>> m_added;
};

h_object* CreateModelseff(t_create_ctx* ctx) { return new h_modelseff(ctx); }

}  // namespace

REGISTER_CLASS("i_modelseff", CreateModelseff);
