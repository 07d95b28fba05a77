// The user object "i_user:<name>" of a level: the vehicle its player sits in, the seat, the
// profile prefix and the player's name, as the main menu writes them into a network game's
// world through t_msg_user.
#include <string>

#include "h_factory.h"
#include "i_user.h"
#include "t_field_list.h"
#include "t_menu_records.h"

namespace {

class h_user final : public i_user {
 public:
  explicit h_user(t_create_ctx* ctx) : i_user(ctx->objman, "i_user:" + ctx->instance, OF_CACHED) {
    LoadFields(ctx);
    static const t_handler_entry table[] = {
        {MSG_GET_EDIT, Handler(&h_user::OnGetEdit), 0},
        {MSG_SET_EDIT, Handler(&h_user::OnSetEdit), 0},
    };
    AddHandlers(table, std::size(table));
  }

  int32_t get_vehicle(std::string* out) override {
    if (!out) return 1;
    *out = m_vehicle;
    return 0;
  }

 protected:
  void DescribeFields(t_field_list& f) override {
    f.str("vehicle", m_vehicle, 260).str("seat", m_seat, 260).str("prefix", m_prefix, 260).str("player", m_player, 260);
  }

 private:
  int32_t OnGetEdit(t_msg* msg) {
    auto* record = AsRecord<t_msg_user>(msg);
    if (!record) return 1;
    record->vehicle = m_vehicle;
    record->seat = m_seat;
    record->prefix = m_prefix;
    record->player = m_player;
    return 0;
  }

  int32_t OnSetEdit(t_msg* msg) {
    auto* record = AsRecord<t_msg_user>(msg);
    if (!record) return 1;
    m_vehicle = record->vehicle;
    m_seat = record->seat;
    m_prefix = record->prefix;
    m_player = record->player;
    return 0;
  }

  std::string m_vehicle;  // full name of the player's vehicle, or empty
  std::string m_seat;     // "commander", "gunner", "driver" or empty
  std::string m_prefix = "user_";
  std::string m_player;
};

h_object* CreateUser(t_create_ctx* ctx) { return new h_user(ctx); }

}  // namespace

REGISTER_CLASS("i_user", CreateUser);
