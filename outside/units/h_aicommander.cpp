// A commander of the level's AI "i_aicommander:<name>": the side its units fight for, from its
// stream.
#include "h_factory.h"
#include "i_aicommander.h"
#include "t_field_list.h"

namespace {

class h_aicommander final : public i_aicommander {
 public:
  explicit h_aicommander(t_create_ctx* ctx) : i_aicommander(ctx->objman, "i_aicommander:" + ctx->instance, OF_CACHED) {
    LoadFields(ctx);
  }

  int32_t side(int32_t value) override {
    const int32_t before = m_side;
    if (value != -1) m_side = value;
    return before;
  }

 protected:
  void DescribeFields(t_field_list& f) override { f.i32("side", m_side); }

 private:
  int32_t m_side = 0;
};

h_object* CreateAicommander(t_create_ctx* ctx) { return new h_aicommander(ctx); }

}  // namespace

REGISTER_CLASS("i_aicommander", CreateAicommander);
