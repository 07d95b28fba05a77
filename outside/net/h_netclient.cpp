// The network object "i_netclient:netclient" of a network game's world: which computer's cache
// it is (the host's or a player's), the session's host, the player and the number of players,
// as the host's main menu writes them through t_msg_netclient.
#include <string>

#include "h_factory.h"
#include "h_object.h"
#include "t_field_list.h"
#include "t_menu_records.h"

namespace {

class h_netclient final : public h_object {
 public:
  explicit h_netclient(t_create_ctx* ctx) : h_object(ctx->objman, "i_netclient:" + ctx->instance, OF_CACHED) {
    LoadFields(ctx);
    static const t_handler_entry table[] = {
        {MSG_GET_EDIT, Handler(&h_netclient::OnGetEdit), 0},
        {MSG_SET_EDIT, Handler(&h_netclient::OnSetEdit), 0},
    };
    AddHandlers(table, std::size(table));
  }

 protected:
  void DescribeFields(t_field_list& f) override {
    f.str("net cache", m_net_cache, 260)
        .u32("server", m_server)
        .u32("active", m_active)
        .str("host", m_host, 260)
        .str("player", m_player, 260)
        .u32("players", m_players);
  }

 private:
  int32_t OnGetEdit(t_msg* msg) {
    auto* record = AsRecord<t_msg_netclient>(msg);
    if (!record) return 1;
    record->net_cache = m_net_cache;
    record->server = m_server;
    record->active = m_active;
    record->host_name = m_host;
    record->player = m_player;
    record->players = m_players;
    return 0;
  }

  int32_t OnSetEdit(t_msg* msg) {
    auto* record = AsRecord<t_msg_netclient>(msg);
    if (!record) return 1;
    m_net_cache = record->net_cache;
    m_server = record->server;
    m_active = record->active;
    m_host = record->host_name;
    m_player = record->player;
    m_players = record->players;
    return 0;
  }

  std::string m_net_cache;
  uint32_t m_server = 0;
  uint32_t m_active = 0;
  std::string m_host;
  std::string m_player;
  uint32_t m_players = 0;
};

// The stand server of a network game: present in the world, nothing more.
class h_standserver final : public h_object {
 public:
  explicit h_standserver(t_create_ctx* ctx) : h_object(ctx->objman, "i_standserver:" + ctx->instance, OF_CACHED) {
    LoadFields(ctx);
  }
};

h_object* CreateNetclient(t_create_ctx* ctx) { return new h_netclient(ctx); }
h_object* CreateStandserver(t_create_ctx* ctx) { return new h_standserver(ctx); }

}  // namespace

REGISTER_CLASS("i_netclient", CreateNetclient);
REGISTER_CLASS("i_standserver", CreateStandserver);
