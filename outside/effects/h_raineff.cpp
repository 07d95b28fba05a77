// The rain service stand-in: a kind and an amount that the level's record sets and tests change.
//
// Creation stream (after the link names): "kind" (i32, 0 drops or 1 splash), "amount" (float,
// per second, 0..100).
#include "h_factory.h"
#include "i_raineff.h"
#include "t_field_list.h"

namespace {

class h_raineff final : public i_raineff {
 public:
  explicit h_raineff(t_create_ctx* ctx) : i_raineff(ctx->objman, "i_raineff:" + ctx->instance, OF_CACHED) {
    LoadFields(ctx);
  }

  int32_t get_rain(int32_t* kind, float* amount) override {
    if (kind) *kind = m_kind;
    if (amount) *amount = m_amount;
    return 0;
  }

  void set_rain(int32_t kind, float amount) override {
    m_kind = kind == RAIN_SPLASH ? RAIN_SPLASH : RAIN_DROPS;
    m_amount = amount;
  }

 protected:
  void DescribeFields(t_field_list& f) override {
    f.i32("kind", m_kind).range(RAIN_DROPS, RAIN_SPLASH, RAIN_DROPS).f32("amount", m_amount).range(0.0, 100.0, 0.0);
  }

 private:
  int32_t m_kind = RAIN_DROPS;
  float m_amount = 0;
};

h_object* CreateRaineff(t_create_ctx* ctx) { return new h_raineff(ctx); }

}  // namespace

REGISTER_CLASS("i_raineff", CreateRaineff);
