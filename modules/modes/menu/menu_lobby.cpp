// The lobby of a network game: the messages the menus of the host and of the players exchange
// before the game starts (the net cache, the session info, the crew seats and the start), and
// the rules by which a menu trusts them. The session service delivers them on the host's thread.
#include <mutex>

#include "h_except.h"
#include "h_menumode.h"
#include "i_netclientmenu.h"
#include "kernel.h"
#include "path_rule.h"
#include "t_menu_net_msg.h"
#include "t_msg.h"

namespace {

// The lobby's sends: a crew role to every menu, the sender's own included; the host's set-up
// (net cache, then session info) to the players only, guaranteed and in order.
constexpr uint32_t CREW_ROLE_FLAGS = NETSEND_GUARANTEED | NETSEND_PRIORITY_HIGH;
constexpr uint32_t SETUP_FLAGS = NETSEND_NOLOOPBACK | NETSEND_PRIORITY_HIGH | NETSEND_GUARANTEED;
static_assert(CREW_ROLE_FLAGS == 12 && SETUP_FLAGS == 44);

// Largest level cache the host sends in a net cache message.
constexpr size_t LEVEL_CACHE_MAX = 60u << 20;

const char* CrewRoleName(uint32_t role) {
  switch (role) {
    case CREW_COMMANDER: return "the commander's seat";
    case CREW_GUNNER: return "the gunner's seat";
    case CREW_DRIVER: return "the driver's seat";
    default: return "no seat";
  }
}

const char* LobbyTypeName(uint32_t type) {
  switch (type) {
    case LOBBY_SESSION_INFO: return "session info";
    case LOBBY_NET_CACHE: return "net cache";
    case LOBBY_START: return "start";
    default: return "message";
  }
}

}  // namespace

// Types 0, 2 and 3 change what every menu runs, so they are taken only from the session's host
// and only while this menu expects them: a player takes the session info and the net cache
// while joining, waiting or choosing a seat, and the start only after a net cache from the host
// in this session; the host takes only its own start.
bool h_menumode::lobby_accepts(uint32_t type, const t_msg_net_packet& packet) {
  const bool client = net && net->is_client();
  bool accepted = packet.from_host != 0;
  if (accepted && client && type != LOBBY_START)
    accepted = screen == MENU_JOIN || screen == MENU_JOIN_WAIT || screen == MENU_NET_GAME;
  else if (accepted && client)
    accepted = net_cache_arrived != 0;
  else if (accepted)
    accepted = type == LOBBY_START;
  if (!accepted) {
    std::string line = "lobby: ";
    line.append(LobbyTypeName(type)).append(" from ").append(printable(packet.sender_name)).append(" dropped");
    Log(line);
  }
  return accepted;
}

void h_menumode::on_lobby_message(t_msg* msg) {
  auto* packet = AsRecord<t_msg_net_packet>(msg);
  if (!packet) return;
  std::lock_guard<std::mutex> guard(lock);
  t_menu_net_msg message;
  if (!t_menu_net_msg::read(packet->data, packet->data_size, &message)) return;
  switch (message.type) {
    case LOBBY_SESSION_INFO:
      if (!lobby_accepts(message.type, *packet)) return;
      game_kind = message.game_kind;
      mission_record.level = "net.ca";
      session_info = 1;
      break;
    case LOBBY_CREW_ROLE:
      // With the host's option A the level's seats stand: no request changes them.
      if (option_a) {
        Log("lobby: the seat " + printable(packet->sender_name) + " asks for is ignored (option A)");
        return;
      }
      // The seat goes to the player the transport names, not to the name the packet claims.
      take_crew_seat(packet->sender_name, message.vehicle, message.role);
      break;
    case LOBBY_NET_CACHE: {
      if (!lobby_accepts(message.type, *packet)) return;
      const uint32_t size = packet->data_size - LOBBY_HEAD_SIZE;
      const std::string_view cache(reinterpret_cast<const char*>(packet->data) + LOBBY_HEAD_SIZE, size);
      // A net cache is a world run by the game window, as the host's start makes it; any other
      // is not written, and no start follows from it.
      std::string why;
      if (!runs_game_window(cache, &why)) {
        Log("lobby: net cache from " + printable(packet->sender_name) + " refused: " + why);
        net_cache_arrived = 0;
        net_cache_refused = 1;
        return;
      }
      world_start_file = "cache\\net.ca";
      if (!plat::write_file_replacing(world_start_file, cache.data(), cache.size(), plat::t_replace_mode::WRITABLE)) {
        // The previous cache stays; the menu reports the failure on its own next tick.
        Log("unable to save net cache!");
        net_cache_failed = 1;
        return;
      }
      net_cache_arrived = 1;
      break;
    }
    case LOBBY_START:
      if (!lobby_accepts(message.type, *packet)) return;
      world_start_file = "net.ca";
      start_world("net.ca", 1);
      break;
    default: break;
  }
}

void h_menumode::take_crew_seat(const std::string& player, const std::string& vehicle, uint32_t role) {
  // Every menu logs the seats as they arrive: what each player sees, in the order he saw it.
  std::string line = "lobby: ";
  line.append(printable(player)).append(" takes ").append(CrewRoleName(role));
  if (role != CREW_NONE) line.append(" of ").append(printable(vehicle));
  Log(line);
  const std::string& free_seat = menu_text(TEXT_FREE_SEAT);
  for (t_techn_entry& entry : techn) {
    std::string* seats[3] = {&entry.commander, &entry.gunner, &entry.driver};
    for (std::string* seat : seats)
      if (*seat == player) *seat = free_seat;
    if (entry.instance != vehicle) continue;
    if (role == CREW_COMMANDER) entry.commander = player;
    if (role == CREW_GUNNER) entry.gunner = player;
    if (role == CREW_DRIVER) entry.driver = player;
  }
}

void h_menumode::send_crew_role(t_techn_entry entry, const std::string* seat_text) {
  if (!net) return;
  t_menu_net_msg message;
  message.type = LOBBY_CREW_ROLE;
  const std::string seat = seat_text ? *seat_text : std::string();
  if (seat == menu_text(TEXT_SEAT_COMMANDER)) message.role = CREW_COMMANDER;
  if (seat == menu_text(TEXT_SEAT_GUNNER)) message.role = CREW_GUNNER;
  if (seat == menu_text(TEXT_SEAT_DRIVER)) message.role = CREW_DRIVER;
  message.vehicle = entry.instance;
  message.sender = net->get_own_name();
  const std::vector<uint8_t> head = message.head(LOBBY_CREW_NAME_MAX);
  const std::string self = GetName();
  net->send(nullptr, &self, head.data(), LOBBY_HEAD_SIZE, CREW_ROLE_FLAGS, 0.0f, nullptr);
}

void h_menumode::send_lobby_setup() {
  if (!net) return;
  std::string level;
  if (!plat::read_file("cache\\" + mission_record.level, level, LEVEL_CACHE_MAX)) {
    Log("unable to open cache!");
    throw errors::h_except_run(errors::ERR_RUN);
  }
  const std::string self = GetName();
  t_menu_net_msg message;
  message.type = LOBBY_NET_CACHE;
  std::vector<uint8_t> bytes = message.head(0);
  bytes.insert(bytes.end(), level.begin(), level.end());
  const uint32_t flags = SETUP_FLAGS;
  net->send(nullptr, &self, bytes.data(), static_cast<uint32_t>(bytes.size()), flags, 0.0f, nullptr);
  message.type = LOBBY_SESSION_INFO;
  message.mission = mission_record.index;
  message.sender = net->get_own_name();
  message.game_kind = game_kind;
  bytes = message.head(LOBBY_INFO_NAME_MAX);
  net->send(nullptr, &self, bytes.data(), LOBBY_HEAD_SIZE, flags, 0.0f, nullptr);
}

void h_menumode::close_session() {
  if (net) net->uninit();
  std::lock_guard<std::mutex> guard(lock);
  net_cache_arrived = 0;
  session_info = 0;
}

void h_menumode::report_lobby_failure() {
  if (net_cache_refused) {
    net_cache_refused = 0;
    failure_box(menu_text(TEXT_JOINING_GAME), menu_text(TEXT_LEVEL_NOT_LOADED) + "net.ca");
    leave_to_network_page();
  }
  if (!net_cache_failed) return;
  net_cache_failed = 0;
  throw errors::h_except_run(errors::ERR_RUN);
}
