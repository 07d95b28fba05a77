// The palette stand-in: 256 colours blended channel by channel along the key colours, the first
// key at entry 0 and the last at entry 255.
#include <algorithm>

#include "colour.h"
#include "h_factory.h"
#include "i_pal.h"
#include "t_field_list.h"

namespace {

class h_pal final : public i_pal {
 public:
  explicit h_pal(t_create_ctx* ctx) : i_pal(ctx->objman, "i_pal:" + ctx->instance, OF_CACHED) { LoadFields(ctx); }

  int32_t get_palette(const uint32_t* keys, int32_t count, uint32_t* out) override {
    if (!keys || !out || count <= 0) return 1;
    for (int32_t i = 0; i < 256; ++i) {
      if (count == 1) {
        out[i] = keys[0];
        continue;
      }
      // Position along the keys: 0 at the first, count - 1 at the last.
      const float at = static_cast<float>(i) * static_cast<float>(count - 1) / 255.0f;
      const int32_t k = std::min(static_cast<int32_t>(at), count - 2);
      const float t = at - static_cast<float>(k);
      out[i] = blend_color(keys[k + 1], keys[k], t);
    }
    return 0;
  }
};

h_object* Create(t_create_ctx* ctx) { return new h_pal(ctx); }

}  // namespace

REGISTER_CLASS("i_pal", Create);
