// The interface overlay, headless: it draws nothing and keeps the state and auxiliary words it is
// given (both 0 when made), so a screen that covers the world can put them back.
#include "h_factory.h"
#include "i_intereff.h"
#include "t_field_list.h"

namespace {

class h_intereff final : public i_intereff {
 public:
  explicit h_intereff(t_create_ctx* ctx) : i_intereff(ctx->objman, "i_intereff:" + ctx->instance, OF_CACHED) {
    LoadFields(ctx);
  }

  int32_t set_state(uint32_t state, uint32_t aux) override {
    m_state = state;
    m_aux = aux;
    return 0;
  }

  uint32_t get_state(uint32_t* aux) override {
    if (aux) *aux = m_aux;
    return m_state;
  }

 private:
  void DescribeFields(t_field_list& f) override { f.links({}); }

  uint32_t m_state = 0, m_aux = 0;
};

h_object* CreateIntereff(t_create_ctx* ctx) { return new h_intereff(ctx); }

}  // namespace

REGISTER_CLASS("i_intereff", CreateIntereff);
