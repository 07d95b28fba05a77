// The effect-generator stand-in: takes every request whose size word matches the record of its
// type and keeps its bytes for the tests; anything else is refused and counted.
#include <cstring>
#include <vector>

#include "h_factory.h"
#include "i_explgen.h"

namespace {

// The size of the record of a known effect type when the request is that record, else 0.
size_t AcceptedSize(const t_effect_req* request) {
  if (AsEffect<t_effect_explosion>(request)) return sizeof(t_effect_explosion);
  if (AsEffect<t_effect_muzzle>(request)) return sizeof(t_effect_muzzle);
  if (AsEffect<t_effect_puff>(request)) return sizeof(t_effect_puff);
  if (AsEffect<t_effect_gun_smoke>(request)) return sizeof(t_effect_gun_smoke);
  if (AsEffect<t_effect_dust>(request)) return sizeof(t_effect_dust);
  if (AsEffect<t_effect_wheel_dust>(request)) return sizeof(t_effect_wheel_dust);
  if (AsEffect<t_effect_mark>(request)) return sizeof(t_effect_mark);
  if (AsEffect<t_effect_debris>(request)) return sizeof(t_effect_debris);
  return 0;
}

class h_explgen final : public i_explgen {
 public:
  explicit h_explgen(t_create_ctx* ctx) : i_explgen(ctx->objman, "i_explgen:" + ctx->instance, OF_CACHED) {
    LoadFields(ctx);
  }

  int32_t spawn(const t_effect_req* request) override {
    const size_t size = AcceptedSize(request);
    if (size == 0) {
      ++m_refused;
      return 1;
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(request);
    m_spawned.emplace_back(bytes, bytes + size);
    return 0;
  }

  const std::vector<std::vector<uint8_t>>& spawned() override { return m_spawned; }
  uint32_t refused() override { return m_refused; }

 private:
  std::vector<std::vector<uint8_t>> m_spawned;
  uint32_t m_refused = 0;
};

h_object* Create(t_create_ctx* ctx) { return new h_explgen(ctx); }

}  // namespace

REGISTER_CLASS("i_explgen", Create);
