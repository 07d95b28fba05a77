// The weapon-table stand-in: weapons and their ammunition entries from a table file (see
// t_weapon_table.h) named in its creation stream. Without a file, or with one that does not
// read, the table has no weapons: find and get_entry answer null.
//
// Creation stream (after the link names): "table" (string, at most 260 bytes), the table file.
#include "h_factory.h"
#include "i_weapons.h"
#include "kernel.h"
#include "notice.h"
#include "t_field_list.h"
#include "t_weapon_table.h"

namespace {

class h_weapons final : public i_weapons {
 public:
  explicit h_weapons(t_create_ctx* ctx) : i_weapons(ctx->objman, "i_weapons:" + ctx->instance, OF_CACHED) {
    LoadFields(ctx);
    Load();
  }

  const t_weapon_data* find(const std::string* name) override { return name ? m_table.find(*name) : nullptr; }
  const t_ammo_data* get_entry(const std::string* name, int32_t kind) override {
    return name ? m_table.entry(*name, kind) : nullptr;
  }

 protected:
  void DescribeFields(t_field_list& f) override { f.str("table", m_file, 260); }

 private:
  void Load() {
    if (m_file.empty()) return;
    std::string text, error;
    // Without its table no vehicle has a weapon that fires: the user is told, not only the log.
    if (!plat::read_file(m_file, text, t_weapon_table::MAX_BYTES)) {
      const std::string reason = plat::read_problem(m_file);
      Log("weapons: cannot read " + m_file);
      core::Notice("the weapons table " + m_file + " cannot be read (" + (reason.empty() ? "too big" : reason) +
                   "): no weapon fires");
      return;
    }
    if (!m_table.parse(text, &error)) {
      Log("weapons: " + m_file + ": " + error);
      core::Notice("the weapons table " + m_file + " cannot be used (" + error + "): no weapon fires");
    }
  }

  std::string m_file;  // "table": the table file
  t_weapon_table m_table;
};

h_object* Create(t_create_ctx* ctx) { return new h_weapons(ctx); }

}  // namespace

REGISTER_CLASS("i_weapons", Create);
