// The network session service over the platform layer's peer sessions.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "i_netclientmenu.h"
#include "net.h"

class i_physprior;

// The module-wide network port: set by the main menu from the configuration; 0 leaves the
// layer's default port.
extern uint32_t net_port;

// Whether a client may join a hosted session under that player name. The host's network start
// gives every player an object "i_user:" + his name in the world it sends, so the name must stand
// there as a plain instance name: not empty, no ':' or ',' (they would start another name or a
// group list), no blank or tab at either end (trimmed where names are read), and not "user" (the
// host's own user object). A name the session refuses makes the client's connect fail.
bool plain_player_name(std::string_view name);

// The application id and protocol version that every peer of a session shares.
inline constexpr uint32_t NET_APP_ID = 0x4D52464Eu;  // "NFRM"
inline constexpr uint32_t NET_APP_VERSION = 2;       // 2: the join key in HELLO

class h_netclientmenu final : public i_netclientmenu {
 public:
  explicit h_netclientmenu(t_create_ctx* ctx);
  ~h_netclientmenu() override;

  int32_t send(const std::string* player, const std::string* object, const void* data, uint32_t size, uint32_t flags,
               float timeout, h_object* notify) override;
  int32_t get_player_count() override;
  int32_t is_client() override;
  uint32_t get_sync_count() override;
  int32_t is_offline() override;
  int32_t not_implemented(uint32_t) override;
  int32_t not_implemented2(uint32_t) override;
  int32_t make_host(std::string name, std::string* host_name) override;
  void uninit() override;
  void list_players(std::list<std::string>* out) override;
  void list_hosts(std::list<std::string>* out) override;
  int32_t start_enum(std::string name) override;
  int32_t connect(std::string host, std::string player) override;
  std::string get_own_name() override;
  void accept_only(const std::list<std::string>* players) override;
  void ask_key(const std::string& player, const std::string& key) override;
  void bring_key(const std::string& key) override;
  bool is_under_way(const std::string& host) override;

  // The retry interval, in milliseconds, of the last enumeration started.
  uint32_t last_enum_interval() const { return m_last_interval; }
  // The packet buffer as the last build left it.
  const std::vector<uint8_t>& packet_buffer() const { return m_packet; }

 protected:
  void DescribeFields(t_field_list& fields) override;

 private:
  struct t_host_record {
    std::string name;
    std::string host_address;    // the host's URL
    std::string device_address;  // the local address to use
    bool under_way = false;      // its game is under way
  };
  struct t_send_record {
    uint32_t handle = 0;
    std::string object;
    h_object* notify = nullptr;
  };

  void SetDefaults();
  void init_network();
  void uninit_network();
  void ReleaseSession();
  struct t_delivery;
  std::string PortSuffix() const;
  void OnNetEvent(const plat::t_net_event& event);
  void OnSendDone(const plat::t_net_event& event, bool log);
  // The id of the named player, or false when no player has that name.
  bool FindPlayer(const std::string& name, uint32_t* id) const;

  int32_t OnEdit(t_msg* msg);
  int32_t OnDefaults(t_msg* msg);
  int32_t OnLink(t_msg* msg);
  int32_t OnGetPriority(t_msg* msg);
  int32_t OnTick(t_msg* msg);
  int32_t OnEnable(t_msg* msg);
  int32_t OnDisable(t_msg* msg);

  std::recursive_mutex m_lock;
  std::string m_physprior_name = "i_physprior:physprior";
  i_physprior* m_physprior = nullptr;
  std::string m_group;  // the scheduling group: no parameter, never set
  int32_t m_priority = -1;
  std::string m_timer_name = "i_timer:timer";
  h_object* m_timer = nullptr;
  std::string m_resman_name = "i_resman:resman";
  h_object* m_resman = nullptr;
  int32_t m_needed_clients = 0;
  std::string m_net_cache;
  uint32_t m_program_version = 5;
  std::string m_temp_dir;
  uint32_t m_server = 1;
  uint32_t m_use_network = 0;
  uint32_t m_use_computer_name = 0;
  std::string m_host_name;
  std::string m_client_name;
  uint32_t m_sync = 1;
  std::unique_ptr<plat::t_net_session> m_session;
  // Sessions closed while one of their deliveries runs: freed once it has returned.
  std::vector<std::unique_ptr<plat::t_net_session>> m_retired;
  std::vector<std::string> m_accepted;        // accept_only's names, kept for the next hosting
  std::map<std::string, std::string> m_keys;  // ask_key's keys, kept for the next hosting
  std::string m_join_key;                     // bring_key's key
  int m_delivering = 0;
  std::string m_host_address;
  std::string m_device_address;
  // The players by id (the connection the session gives them), the all-players group as id 0.
  // A name is only looked up here; the session refuses a name that is empty, reserved, not a
  // plain player name or taken.
  std::map<uint32_t, std::string> m_player_names;
  // The session's host by id, noted at each of the session's events while it knows him: packets
  // he sent before he left are still his when they are handed over after the session heard so.
  uint32_t m_host_player = 0;
  std::map<std::string, t_host_record> m_hosts;
  std::map<uint32_t, t_send_record> m_pending_sends;
  std::vector<uint8_t> m_packet;
  float m_interval = 0.0f;
  int32_t m_enums = -1;
  uint32_t m_last_interval = 0;
};
