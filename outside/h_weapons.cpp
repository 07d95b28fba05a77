// The weapon-table stand-in: a table without weapons. Every name is unknown, so find and
// get_entry answer null; the objects that link the table resolve it by name.
#include "h_factory.h"
#include "i_weapons.h"

namespace {

class h_weapons final : public i_weapons {
 public:
  explicit h_weapons(t_create_ctx* ctx) : i_weapons(ctx->objman, "i_weapons:" + ctx->instance, OF_CACHED) {
    LoadFields(ctx);
  }

  const t_weapon_data* find(const std::string*) override { return nullptr; }
  const t_ammo_data* get_entry(const std::string*, int32_t) override { return nullptr; }
};

h_object* Create(t_create_ctx* ctx) { return new h_weapons(ctx); }

}  // namespace

REGISTER_CLASS("i_weapons", Create);
