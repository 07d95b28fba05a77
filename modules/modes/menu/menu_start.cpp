// Starting a world: the menu never runs a mission itself; it starts a new host on the world's
// program cache and closes its own window. For a network game the host's menu first builds one
// program cache per player from the level and sends each player his own.
#include <chrono>
#include <list>
#include <map>
#include <memory>
#include <random>

#include "h_menumode.h"
#include "h_objman.h"
#include "i_env.h"
#include "i_netclientmenu.h"
#include "i_renderman.h"
#include "i_window.h"
#include "kernel.h"
#include "path_rule.h"
#include "start/h_startmode.h"
#include "t_menu_net_msg.h"
#include "t_menu_records.h"

namespace {

// Largest program cache the host sends a player.
constexpr size_t NET_CACHE_MAX = 256u << 20;

// The object that runs every world the menu starts.
constexpr const char* GAME_WINDOW = "i_window:window";

// Bytes of a cache file read to find its run object: its header and any run spec of sense.
constexpr size_t CACHE_HEAD_BYTES = 4096;

// A seat's join key: 128 random bits as 32 hexadecimal digits, from the system's random source.
std::string SeatKey() {
  std::random_device random;
  static const char digits[] = "0123456789abcdef";
  std::string key;
  for (int i = 0; i < 4; ++i) {
    const uint32_t word = random();
    for (int shift = 0; shift < 32; shift += 4) key.push_back(digits[(word >> shift) & 15]);
  }
  return key;
}

std::vector<uint8_t> LobbyHead(uint32_t type) {
  t_menu_net_msg message;
  message.type = type;
  return message.head(0);
}

h_object* Create(i_objman* world, const std::string& spec) {
  t_msg_create c(spec, nullptr, nullptr, 1);
  if (world->Message(MSG_CREATE, &c) != 0) return nullptr;
  return c.created;
}

h_object* Find(i_objman* world, const std::string& name) {
  h_object* found = nullptr;
  return world->FindObject(name, &found) == 0 ? found : nullptr;
}

}  // namespace

bool runs_game_window(std::string_view cache, std::string* why) {
  std::string run, reason;
  if (!ReadCacheRunSpec(cache, &run, &reason)) {
    if (why) *why = reason;
    return false;
  }
  if (run == GAME_WINDOW) return true;
  if (why) *why = "it runs \"" + printable(run) + "\", not the game window";
  return false;
}

// A world the menu starts is run by the game window: a cache that names another run object (a
// tool, a patch manager) is never started from the menu. A cache that cannot be read is left to
// the new host, which reports it.
bool h_menumode::may_start(const std::string& name) {
  const std::string path = "cache\\" + name;
  std::string head, why;
  if (!plat::read_file_head(path, head, CACHE_HEAD_BYTES) || runs_game_window(head, &why)) return true;
  Log(path + " is not started: " + why);
  failure_box(menu_text(TEXT_START), menu_text(TEXT_LEVEL_NOT_LOADED) + name);
  return false;
}

void h_menumode::start_world(const std::string& name, int32_t level) {
  // Through the notebook, the mission's level is what its "start" runs: checked before it is
  // handed over.
  const bool notebook = name == "notebook.ca";
  if (notebook && level != 0 && current_mission && !may_start(current_mission->level)) return;
  if (notebook) hand_over_to_notebook(level != 0);
  if (!may_start(name)) return;
  std::string line = "i_startmode:startmode, bin, -p:cache\\";
  line.append(name);
  RestartHost(m_owner, line, window);
}

// The notebook world is told what its "start" runs: with a level, the current mission's level
// cache (mode 1); without, nothing, and the menu is where it returns (mode 0). The world is loaded
// into a private object manager, given its edit record and saved back with the window as its run
// object.
void h_menumode::hand_over_to_notebook(bool with_level) {
  const std::string file = "cache\\notebook.ca";
  auto world = std::make_unique<h_objman>("", "bin");
  if (world->LoadCache(file, nullptr, false, nullptr) != 0) {
    Log("notebook: cannot load " + file);
    return;
  }
  h_object* notebook = Find(world.get(), "i_notebook:notebook");
  if (!notebook) return;
  t_msg_notebook record;
  notebook->Message(MSG_GET_EDIT, &record);
  if (with_level) {
    record.notebook_mode = 1;
    if (current_mission) record.level_cache = "cache\\" + current_mission->level;
  } else {
    record.notebook_mode = 0;
    record.menu_cache = "cache\\menu.ca";
  }
  notebook->Message(MSG_SET_EDIT, &record);
  world->SaveCache(file, GAME_WINDOW, nullptr);
}

void h_menumode::network_start() {
  if (!net) return;
  const std::string net_cache = "cache\\net.ca";
  auto world = std::make_unique<h_objman>("", "bin");
  const std::string level = "cache\\" + mission_record.level;
  const std::string own_name = net->get_own_name();
  if (renderman) renderman->show_loading_text(6802);
  if (world->LoadCache(level, nullptr, false, nullptr) != 0) return;

  t_msg_netclient net_record;
  h_object* netclient = Create(world.get(), "i_netclient:netclient");
  if (!netclient) {
    Log("unable to create i_netclient");
    return;
  }
  if (netclient->Message(MSG_GET_EDIT, &net_record) == 0) {
    net_record.active = 1;
    net_record.host_name = session_host;
    net_record.server = 0;
    net_record.reserved4 = 0;
    net_record.net_cache = net_cache;
    netclient->Message(MSG_SET_EDIT, &net_record);
  }

  if (h_object* level_env = Find(world.get(), "i_env:env")) {
    t_msg_env env_record;
    if (level_env->Message(MSG_GET_EDIT, &env_record) == 0) {
      uint32_t options = game_kind == NET_GAME_COOP ? ENV_NET_KIND_FIRST : ENV_NET_KIND_SECOND;
      if (option_a) options |= ENV_NET_OPTION_A;
      if (option_b) options |= ENV_NET_OPTION_B;
      env_record.net_flags = options;
      env_record.seed = static_cast<int32_t>(
          std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
              .count());
      level_env->Message(MSG_SET_EDIT, &env_record);
    }
  }

  if (h_object* user = Find(world.get(), "i_user:user")) {
    t_msg_user record;
    if (user->Message(MSG_GET_EDIT, &record) == 0) {
      find_crew_seat(own_name, &record.vehicle, &record.seat);
      record.prefix = "user_";
      record.player = session_host;
      if (option_a) record.vehicle.clear();
      user->Message(MSG_SET_EDIT, &record);
    }
  }

  h_object* keybinp = Find(world.get(), "i_keybinp:keybinp");
  t_msg_keybinp key_record;
  if (keybinp) keybinp->Message(MSG_GET_EDIT, &key_record);

  std::list<std::string> players;
  net->list_players(&players);
  std::vector<std::string> user_objects;
  for (const std::string& player : players) {
    if (player == own_name) continue;
    const std::string spec = "i_user:" + player;
    user_objects.push_back(spec);
    h_object* user = Create(world.get(), spec);
    if (!user) continue;
    t_msg_user record;
    if (user->Message(MSG_GET_EDIT, &record) == 0) {
      record.prefix = "user_";
      find_crew_seat(player, &record.vehicle, &record.seat);
      record.player = player;
      // Option A seats every player as the level has them, whatever seat he asked for.
      if (option_a) record.vehicle.clear();
      user->Message(MSG_SET_EDIT, &record);
    }
  }
  if (Create(world.get(), "i_standserver:standserver")) Log("standserver");

  // A net cache that cannot be written and read back stops the start: no player is sent an
  // empty world or started without his own.
  auto stop = [this] {
    Log("unable to save net cache!");
    failure_box(menu_text(TEXT_NETWORK_GAME), menu_text(TEXT_GAME_NOT_MADE));
    leave_to_network_page();
  };
  // Each player's seat gets a key of its own, in his cache and in the host's: the running game's
  // host takes a join under a player's name only with that player's key.
  std::map<std::string, std::string> keys;
  std::string all_keys;
  for (const std::string& player : players)
    if (player != own_name) {
      keys[player] = SeatKey();
      all_keys += keys[player] + " " + player + "\n";
    }
  const std::string self = GetName();
  size_t next_user = 0;
  for (const std::string& player : players) {
    if (player == own_name) continue;
    net_record.keys = keys[player] + " " + player + "\n";
    net_record.player = player;
    net_record.players = static_cast<uint32_t>(players.size());
    netclient->Message(MSG_SET_EDIT, &net_record);
    if (keybinp && next_user < user_objects.size()) {
      key_record.user_object = user_objects[next_user++];
      keybinp->Message(MSG_SET_EDIT, &key_record);
    }
    std::string bytes;
    if (world->SaveCache(net_cache, GAME_WINDOW, nullptr) != 0 || !plat::read_file(net_cache, bytes, NET_CACHE_MAX)) {
      stop();
      return;
    }
    std::vector<uint8_t> message = LobbyHead(LOBBY_NET_CACHE);
    message.insert(message.end(), bytes.begin(), bytes.end());
    net->send(&player, &self, message.data(), static_cast<uint32_t>(message.size()), 45, 0.0f, nullptr);
  }

  net_record.keys = all_keys;
  net_record.player = own_name;
  net_record.players = static_cast<uint32_t>(players.size());
  net_record.server = 1;
  netclient->Message(MSG_SET_EDIT, &net_record);
  if (keybinp) {
    key_record.user_object = "i_user:user";
    keybinp->Message(MSG_SET_EDIT, &key_record);
  }
  if (world->SaveCache(net_cache, GAME_WINDOW, nullptr) != 0) {
    stop();
    return;
  }
  const std::vector<uint8_t> start = LobbyHead(LOBBY_START);
  net->send(nullptr, &self, start.data(), static_cast<uint32_t>(start.size()), 13, 0.0f, nullptr);
}
