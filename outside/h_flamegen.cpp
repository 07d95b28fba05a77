// The fire-generator stand-in: keeps the entries of every start call for the tests; an entry
// whose puff record is not a whole type-10 record is dropped.
#include <vector>

#include "h_factory.h"
#include "i_flamegen.h"

namespace {

class h_flamegen final : public i_flamegen {
 public:
  explicit h_flamegen(t_create_ctx* ctx) : i_flamegen(ctx->objman, "i_flamegen:" + ctx->instance, OF_CACHED) {
    LoadFields(ctx);
  }

  int32_t start(const t_flame_entry* entries, int32_t count) override {
    std::vector<t_flame_entry> list;
    for (int32_t i = 0; entries && i < count; ++i)
      if (AsEffect<t_effect_puff>(&entries[i].puff.head)) list.push_back(entries[i]);
    m_started.push_back(std::move(list));
    return 0;
  }

  const std::vector<std::vector<t_flame_entry>>& started() override { return m_started; }

 private:
  std::vector<std::vector<t_flame_entry>> m_started;
};

h_object* Create(t_create_ctx* ctx) { return new h_flamegen(ctx); }

}  // namespace

REGISTER_CLASS("i_flamegen", Create);
