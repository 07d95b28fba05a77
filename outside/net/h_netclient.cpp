// The network object "i_netclient:netclient" of a network game's world: which computer's cache
// it is (the host's or a player's), the session's host, the player and the number of players,
// as the host's main menu writes them through t_msg_netclient. It runs the network battle:
//
// - On the host's computer (server 1) it hosts the game's session under the host's session name,
//   sets every unit and world service to the source mode (2), and every network tick packs their
//   state records (MSG_PACK_STATE) and sends them to all players as one state packet
//   (t_game_packet.h). A player's command packet is applied to the host's unit when the
//   command's seat is the one that player's user object holds; anything else from a player is
//   dropped with a log line. A player who leaves gives his seat back to the crew.
// - On a player's computer (server 0) it finds the host's session and joins it under the player's
//   name, sets the same objects to the follower mode (1), unpacks each state packet of the host
//   into them in the packet's order, and sends the player's commands (post_command) to the host.
//   The player's game clock is kept within one network tick of the host's: each state packet
//   carries the host's game time, a player whose clock reaches the next packet's time before the
//   packet has come waits for it (his frame stands, the session still delivers), and one whose
//   clock is behind a packet's time runs the physics steps he owes at once (i_physprior::catch_up).
//   Both sides log, every tick, where the players' vehicles are drawn ("net: shown"), so that two
//   logs show how closely the player's screen follows the host's world.
//   When the session with the host ends under the running game (the host dropped the player, or
//   the host is gone), the player is told with the network screens' box for a lost connection,
//   the session is closed and the world follows the host no more: no state is taken, no command
//   sent, no join tried again.
//
// The session is the menu's network session service, made in this world by name
// ("i_netclientmenu:netgame"); its events reach this object on the world's thread.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <list>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "h_factory.h"
#include "h_unit.h"
#include "i_netclient.h"
#include "i_netclientmenu.h"
#include "i_objman.h"
#include "i_physprior.h"
#include "net.h"
#include "t_field_list.h"
#include "t_game_packet.h"
#include "t_menu_records.h"
#include "t_state_receiver.h"
#include "t_state_sender.h"
#include "ui/t_player_bindings.h"
#include "ui_dialogs.h"

namespace {

using outside::t_game_command;

constexpr const char* SESSION = "i_netclientmenu:netgame";
constexpr const char* PHYSPRIOR = "i_physprior:physprior";
constexpr const char* GROUP = "netgame";
// The world services whose changes travel (craters, ground paint, shells), then the flora kinds
// of the group "flora" (which plants fell), then the units of the group "tech" (vehicles and
// soldiers). The flora manager is not among them: its record is a log of every request, a unit's
// every part box every tick, where the kinds' lists of fallen plants say what came of them.
constexpr const char* SERVICES[] = {"i_landman:landman", "i_matman:matman", "i_coldet:coldet", "i_shellphys:shellphys"};
constexpr const char* FLORA_GROUP = "flora";
constexpr const char* FLORA_KIND = "i_floraeff:";
constexpr const char* UNITS_GROUP = "tech";

// The network tick: ten state packets a second. A packet names the objects (and codes against
// nothing) only when the host's objects change, a player joins, or a player out of step asks for
// the names (he asks again while none come): the names of 60 units every two seconds would cost
// each player as much as a tenth of the state itself.
constexpr float NET_TICK = 0.1f;
// A state packet not handed to a player's connection within this time is dropped for him: a
// player who falls behind misses packets and asks for the names, he does not hold the host up.
constexpr float SEND_TIMEOUT = 1.0f;
constexpr float RETRY_SECONDS = 1.0f;
constexpr float REPORT_EVERY = 5.0f;  // seconds of the host's game time between the units' lines
// How often a player's request for the names is heeded (and a player asks again while none comes).
constexpr float ASK_NAMES_EVERY = 0.3f;
constexpr size_t MAX_QUEUED_COMMANDS = outside::GAME_MAX_COMMANDS;
// The longest a player's tick waits for the host's next packet (wall time): a host that stalls or
// is gone holds the player's frames up no longer, and his clock runs on a step at a time.
constexpr std::chrono::milliseconds CLOCK_WAIT_LIMIT{500};
constexpr std::chrono::milliseconds CLOCK_WAIT_POLL{1};
// The most game time a player has asked to catch up and not yet run: the physics scheduler runs at
// most 64 steps in a frame.
constexpr float MAX_CATCH_UP = 1.0f;
// Clock comparisons allow this much for the rounding of two sums of steps.
constexpr float CLOCK_EPSILON = 1e-3f;
// The network screens' box for a connection that failed, shown when the host's session ends
// under a running game.
constexpr const char* LOST_CAPTION = "Create Client";
constexpr const char* LOST_TEXT = "Can't connect";
// The seats' keys of the net cache: a line of a key and a player's name for each player.
constexpr size_t MAX_KEYS_TEXT = 64u << 10;

class h_netclient final : public i_netclient {
 public:
  explicit h_netclient(t_create_ctx* ctx) : i_netclient(ctx->objman, "i_netclient:" + ctx->instance, OF_CACHED) {
    LoadFields(ctx);
    static const t_handler_entry table[] = {
        {MSG_GET_EDIT, Handler(&h_netclient::OnGetEdit), 0},
        {MSG_SET_EDIT, Handler(&h_netclient::OnSetEdit), 0},
        {MSG_LINK, Handler(&h_netclient::OnLink), 0},
        {MSG_TICK, Handler(&h_netclient::OnTick), 0},
        {MSG_NET_PACKET, Handler(&h_netclient::OnNetPacket), 0},
    };
    AddHandlers(table, std::size(table));
  }

  int32_t is_replica() override { return m_server == 0 && m_players > 0 ? 1 : 0; }

  void post_command(uint32_t seat, int32_t channel, const t_unit_value& value) override {
    // The queue leaves whole at the next tick, one seat a packet. Before the host is joined it
    // waits (the seat's taking comes first and must reach the host), up to its bound.
    if (!m_commands.empty() && seat != m_command_seat) {
      if (m_stage == t_stage::JOINED)
        SendCommands();
      else
        m_commands.clear();
    }
    if (m_commands.size() >= MAX_QUEUED_COMMANDS) {
      if (m_stage != t_stage::JOINED) return;
      SendCommands();
    }
    m_command_seat = seat;
    m_commands.push_back(t_game_command{channel, value});
  }

 protected:
  void DescribeFields(t_field_list& f) override {
    f.str("net cache", m_net_cache, 260)
        .u32("server", m_server)
        .u32("active", m_active)
        .str("host", m_host, 260)
        .str("player", m_player, 260)
        .u32("players", m_players)
        .str("keys", m_keys, MAX_KEYS_TEXT);
  }

 private:
  enum class t_stage { IDLE, HOSTING, LOOKING, JOINED, LOST };

  int32_t OnGetEdit(t_msg* msg) {
    auto* record = AsRecord<t_msg_netclient>(msg);
    if (!record) return 1;
    record->net_cache = m_net_cache;
    record->server = m_server;
    record->active = m_active;
    record->host_name = m_host;
    record->player = m_player;
    record->players = m_players;
    record->keys = m_keys;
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
    m_keys = record->keys;
    return 0;
  }

  // Joins the physics scheduler's ticks under a group of its own.
  int32_t OnLink(t_msg*) {
    h_object* found = Find(PHYSPRIOR);
    if (auto* physprior = dynamic_cast<i_physprior*>(found)) {
      const std::string group = GROUP;
      physprior->add_group(&group);
      if (m_owner) m_owner->AddToGroup(this, GROUP);
    }
    return 0;
  }

  // ---- the tick -------------------------------------------------------------------------------

  int32_t OnTick(t_msg* msg) {
    t_msg_data* data = AsData(msg, 1);
    if (!data) return 1;
    const float dt = data->GetFloat(0);
    if (!(dt >= 0.0f) || !std::isfinite(dt) || m_players == 0 || m_host.empty()) return 0;
    m_clock += dt;
    m_last_dt = dt;
    if (!m_started) Start();
    if (i_netclientmenu* session = Session()) {
      t_msg_data tick = t_msg_data::Float(dt);
      session->Message(MSG_TICK, &tick);  // its events, our packets among them, arrive now
    }
    if (m_server)
      HostTick(dt);
    else
      PlayerTick();
    TraceShown();
    return 0;
  }

  void Start() {
    m_started = true;
    m_stage = t_stage::IDLE;
    Roster(m_roster);
    for (const std::string& name : m_roster) SetMode(name);
    Log(std::string("net: ") + (m_server ? "host" : "player") + " " + m_player + " of " + std::to_string(m_players) +
        " players, host " + m_host + ": " + std::to_string(m_roster.size()) + " objects " +
        (m_server ? "are the battle's source" : "follow the host"));
  }

  void SetMode(const std::string& name) {
    if (h_object* object = Find(name)) {
      t_msg_data mode = t_msg_data::One(m_server ? OBJMODE_SOURCE : OBJMODE_FOLLOWER);
      object->Message(MSG_SET_MODE, &mode);
    }
  }

  // The objects whose state travels, in packing order: the services there are, then the units.
  void Roster(std::vector<std::string>& out) {
    out.clear();
    for (const char* name : SERVICES)
      if (Find(name)) out.emplace_back(name);
    if (!m_owner) return;
    t_strings kinds;
    m_owner->ListObjects(kinds, FLORA_GROUP);
    std::sort(kinds.begin(), kinds.end());
    for (const std::string& name : kinds)
      if (name.size() <= 255 && name.compare(0, std::strlen(FLORA_KIND), FLORA_KIND) == 0) out.push_back(name);
    t_strings units;
    m_owner->ListObjects(units, UNITS_GROUP);
    std::sort(units.begin(), units.end());
    for (const std::string& name : units)
      if (name.size() <= 255 && dynamic_cast<h_unit*>(Find(name))) out.push_back(name);
  }

  // The session service of this world, made at the first need.
  i_netclientmenu* Session() {
    if (auto* session = dynamic_cast<i_netclientmenu*>(Find(SESSION))) return session;
    if (!m_owner || m_session_failed) return nullptr;
    t_msg_create create(SESSION, nullptr, nullptr, 0);
    if (m_owner->Message(MSG_CREATE, &create) != 0 || !dynamic_cast<i_netclientmenu*>(create.created)) {
      m_session_failed = true;
      Log("net: no network session service in this world: the game runs alone");
      return nullptr;
    }
    return dynamic_cast<i_netclientmenu*>(create.created);
  }

  // The key of a player's seat in the net cache's keys (empty when it holds none for him).
  std::string KeyOf(const std::string& player) const {
    size_t at = 0;
    while (at < m_keys.size()) {
      size_t end = m_keys.find('\n', at);
      if (end == std::string::npos) end = m_keys.size();
      const size_t space = m_keys.find(' ', at);
      if (space < end && m_keys.compare(space + 1, end - space - 1, player) == 0) return m_keys.substr(at, space - at);
      at = end + 1;
    }
    return {};
  }

  // The name the session service adds the computer's name to (and, for the host, "_host").
  static std::string ShortName(std::string name, bool host) {
    const std::string computer = plat::computer_name() + "_";
    if (name.compare(0, computer.size(), computer) == 0) name.erase(0, computer.size());
    if (host && name.size() > 5 && name.compare(name.size() - 5, 5, "_host") == 0) name.erase(name.size() - 5);
    return name;
  }

  // ---- host -----------------------------------------------------------------------------------

  void HostTick(float dt) {
    i_netclientmenu* session = Session();
    if (!session) return;
    if (m_stage == t_stage::IDLE) {
      if (m_clock < m_retry_at) return;
      // The players the game was started with, and no one else: a join into the running game
      // is refused (the joining menu says it cannot connect).
      std::list<std::string> players{m_host};
      t_strings objects;
      if (m_owner) m_owner->ListObjects(objects, nullptr);
      for (const std::string& name : objects)
        if (name.compare(0, 7, "i_user:") == 0 && name != "i_user:user") players.push_back(name.substr(7));
      session->accept_only(&players);
      for (const std::string& player : players)
        if (player != m_host) session->ask_key(player, KeyOf(player));
      std::string name;
      if (session->make_host(ShortName(m_host, true), &name) != 0) {
        m_retry_at = m_clock + RETRY_SECONDS;
        Log("net: hosting failed, trying again");
        return;
      }
      m_stage = t_stage::HOSTING;
      Log("net: hosting " + name);
    }
    WatchPlayers(*session);
    m_net_clock += dt;
    if (m_net_clock + 1e-4f < NET_TICK) return;
    m_net_clock = std::max(0.0f, m_net_clock - NET_TICK);
    SendState(*session);
  }

  // A player who leaves gives his seat back to the crew; one who comes gets the names at once.
  void WatchPlayers(i_netclientmenu& session) {
    std::list<std::string> now;
    session.list_players(&now);
    for (const std::string& gone : m_players_seen)
      if (std::find(now.begin(), now.end(), gone) == now.end()) ReleaseSeat(gone);
    for (const std::string& come : now)
      if (std::find(m_players_seen.begin(), m_players_seen.end(), come) == m_players_seen.end()) {
        m_send_roster = true;
        if (come != m_host) Log("net: " + come + " joined");
      }
    m_players_seen.assign(now.begin(), now.end());
  }

  void ReleaseSeat(const std::string& player) {
    h_unit* unit = nullptr;
    uint32_t seat = 0;
    if (!SeatOf(player, &unit, &seat)) {
      Log("net: " + player + " left");
      return;
    }
    const int32_t channel = seat == outside::PLAYER_DRIVER      ? CH_USER_DRIVER
                            : seat == outside::PLAYER_GUNNER    ? CH_USER_GUNNER
                            : seat == outside::PLAYER_COMMANDER ? CH_USER_COMMANDER
                                                                : 0;
    if (channel) {
      t_unit_value off;
      off.set_bool(false);
      unit->command(channel, &off, 0);
    }
    Log("net: " + player + " left: his seat goes back to the crew");
  }

  void SendState(i_netclientmenu& session) {
    std::vector<std::string> roster;
    Roster(roster);
    const bool roster_changed = roster != m_roster;
    if (roster_changed) {
      for (const std::string& name : roster)
        if (std::find(m_roster.begin(), m_roster.end(), name) == m_roster.end()) SetMode(name);
      m_roster = roster;
    }
    const bool with_roster = roster_changed || m_send_roster;
    m_send_roster = false;
    std::vector<h_object*> objects;
    for (const std::string& name : m_roster) objects.push_back(Find(name));
    m_packet.clear();
    std::string too_long;
    m_raw_bytes += m_sender.pack(objects, with_roster ? &m_roster : nullptr, m_sequence, m_clock, m_packet, &too_long);
    if (!too_long.empty()) Log("net: the record of " + too_long + " is too long to send");
    session.send(nullptr, &GetName(), m_packet.data(), static_cast<uint32_t>(m_packet.size()),
                 NETSEND_GUARANTEED | NETSEND_NOLOOPBACK, SEND_TIMEOUT, nullptr);
    m_bytes += m_packet.size();
    ++m_packets;
    if (m_clock + 1e-4f >= m_next_report) Report(m_sequence, m_clock);
    ++m_sequence;
  }

  // ---- player ---------------------------------------------------------------------------------

  void PlayerTick() {
    i_netclientmenu* session = Session();
    if (!session || m_stage == t_stage::LOST) return;
    if (m_stage == t_stage::JOINED && HostGone(*session)) {
      SessionLost(*session);
      return;
    }
    if (m_stage == t_stage::IDLE) {
      if (m_clock < m_retry_at) return;
      if (session->start_enum(ShortName(m_player, false)) != 0) {
        m_retry_at = m_clock + RETRY_SECONDS;
        return;
      }
      m_stage = t_stage::LOOKING;
      Log("net: looking for " + m_host);
    }
    if (m_stage == t_stage::LOOKING) {
      std::list<std::string> hosts;
      session->list_hosts(&hosts);
      if (std::find(hosts.begin(), hosts.end(), m_host) == hosts.end()) return;
      session->bring_key(KeyOf(m_player));
      if (session->connect(m_host, ShortName(m_player, false)) != 0) {
        Log("net: joining " + m_host + " failed, trying again");
        session->uninit();
        m_stage = t_stage::IDLE;
        m_retry_at = m_clock + RETRY_SECONDS;
        return;
      }
      m_stage = t_stage::JOINED;
      Log("net: joined " + m_host);
    }
    SendCommands();
    KeepClock(*session);
  }

  // The player's clock against the host's stamps. Ahead: the next packet's time has come on this
  // clock and the packet has not, so the tick waits for it (a bounded while), handing the session
  // its events meanwhile. Behind: the steps owed since the last packet's time run at once, in
  // this frame.
  void KeepClock(i_netclientmenu& session) {
    m_catch_up = std::max(m_catch_up - m_last_dt, 0.0f);
    if (m_stage != t_stage::JOINED || !m_have_stamp || !m_receiver.in_step()) return;
    const auto until = std::chrono::steady_clock::now() + CLOCK_WAIT_LIMIT;
    while (m_clock > m_host_stamp + NET_TICK - CLOCK_EPSILON && m_stage == t_stage::JOINED && m_receiver.in_step() &&
           std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(CLOCK_WAIT_POLL);
      t_msg_data tick = t_msg_data::Float(0.0f);
      session.Message(MSG_TICK, &tick);
    }
    // What is asked and not yet run stays within MAX_CATCH_UP, so that one frame's steps run it all.
    const float behind = m_host_stamp - m_clock - m_catch_up;
    if (behind > CLOCK_EPSILON && m_catch_up < MAX_CATCH_UP) {
      if (auto* physprior = dynamic_cast<i_physprior*>(Find(PHYSPRIOR))) {
        const float owed = std::min(behind, MAX_CATCH_UP - m_catch_up);
        physprior->catch_up(owed);
        m_catch_up += owed;
      }
    }
    // Behind: where the frame's steps leave the clock, the steps owed run.
    if (m_clock_in_step) m_most_behind = std::min(m_most_behind, m_clock + m_catch_up - m_host_stamp);
  }

  // Whether the host, once seen among the session's players, has left it: the session reports
  // every player gone when the host drops this player or its connection breaks.
  bool HostGone(i_netclientmenu& session) {
    std::list<std::string> players;
    session.list_players(&players);
    const bool there = std::find(players.begin(), players.end(), m_host) != players.end();
    if (there) m_host_seen = true;
    return m_host_seen && !there;
  }

  // The session with the host ended under the running game: the player is told as the network
  // screens tell a connection that failed, and the world stops following the host.
  void SessionLost(i_netclientmenu& session) {
    m_stage = t_stage::LOST;
    m_commands.clear();
    Log("net: the session with the host " + m_host + " has ended: the world follows it no more; the player is told \"" +
        LOST_CAPTION + ": " + LOST_TEXT + "\"");
    session.uninit();
    plat::message_box(nullptr, LOST_TEXT, LOST_CAPTION, plat::MB_OK | plat::MB_ICONERROR);
  }

  void SendCommands() {
    if (m_commands.empty() || m_stage != t_stage::JOINED) return;
    i_netclientmenu* session = Session();
    if (!session) return;
    m_packet.clear();
    outside::WriteGameCommands(m_packet, m_command_seat, m_commands);
    session->send(&m_host, &GetName(), m_packet.data(), static_cast<uint32_t>(m_packet.size()), NETSEND_GUARANTEED,
                  0.0f, nullptr);
    m_bytes += m_packet.size();
    m_commands.clear();
  }

  // ---- packets --------------------------------------------------------------------------------

  int32_t OnNetPacket(t_msg* msg) {
    auto* packet = AsRecord<t_msg_net_packet>(msg);
    if (!packet || (!packet->data && packet->data_size)) return 1;
    const uint8_t kind = outside::GamePacketKind(packet->data, packet->data_size);
    const std::string from = packet->sender_name.empty() ? "an unnamed player" : packet->sender_name;
    if (kind == outside::GAME_STATE) {
      if (m_server || !packet->from_host)
        Drop(from, "a state packet from a player who is not the host");
      else
        TakeState(packet->data, packet->data_size);
    } else if (kind == outside::GAME_COMMANDS) {
      if (!m_server)
        Drop(from, "commands reach only the host");
      else
        TakeCommands(from, packet->data, packet->data_size);
    } else if (kind == outside::GAME_ASK_NAMES) {
      std::string why;
      if (!m_server)
        Drop(from, "only the host sends the names");
      else if (!outside::ReadGameAskNames(packet->data, packet->data_size, &why))
        Drop(from, "a request for the names " + why);
      else
        NamesAsked(from);
    } else {
      Drop(from, "not a game packet");
    }
    return 0;
  }

  void Drop(const std::string& from, const std::string& why) { Log("net: dropped a packet from " + from + ": " + why); }

  // A player out of step asks for the names: the next state packet carries them, and whole
  // records. A player's requests are heeded once in ASK_NAMES_EVERY of the host's time, so that
  // one player cannot make every packet a roster.
  void NamesAsked(const std::string& from) {
    if (std::find(m_players_seen.begin(), m_players_seen.end(), from) == m_players_seen.end()) {
      Drop(from, "a request for the names from no player of the game");
      return;
    }
    auto [at, first] = m_names_asked.try_emplace(from, m_clock);
    if (!first && m_clock < at->second + ASK_NAMES_EVERY) return;
    at->second = m_clock;
    m_send_roster = true;
  }

  // Player: asks the host for the names, once for a run of packets out of step and again while
  // none comes.
  void AskNames() {
    if (m_stage != t_stage::JOINED || (m_asked_names && m_clock < m_names_asked_at + ASK_NAMES_EVERY)) return;
    i_netclientmenu* session = Session();
    if (!session) return;
    m_asked_names = true;
    m_names_asked_at = m_clock;
    std::vector<uint8_t> ask;
    outside::WriteGameAskNames(ask);
    session->send(&m_host, &GetName(), ask.data(), static_cast<uint32_t>(ask.size()), NETSEND_GUARANTEED, 0.0f,
                  nullptr);
  }

  void TakeState(const uint8_t* data, size_t size) {
    std::string why;
    const bool was_in_step = m_receiver.in_step();
    const outside::t_state_take taken = m_receiver.take(
        data, size, [this](const std::string& name) { return Find(name); }, &why,
        [](h_object* object) {
          t_msg_data mode = t_msg_data::One(OBJMODE_FOLLOWER);
          if (object) object->Message(MSG_SET_MODE, &mode);
        });
    if (taken != outside::t_state_take::TAKEN) {
      if (!m_receiver.in_step()) AskNames();
      // One line for a run of packets that wait for the next names. Those that come before the
      // first names are no fault (the host sends the names at the tick after it sees the player
      // join), but the player says that he waits, so a log shows where a follower stands.
      const bool waiting = taken == outside::t_state_take::WAITING_FOR_NAMES;
      if (was_in_step || !waiting)
        Drop(m_host, why);
      else if (!m_told_waiting)
        Log("net: " + why);
      m_told_waiting = waiting;
      return;
    }
    if (!was_in_step)
      Log("net: in step with the host from state packet " + std::to_string(m_receiver.sequence()) + ", " +
          std::to_string(m_receiver.roster().size()) + " objects named");
    m_told_waiting = false;
    m_asked_names = false;
    m_roster = m_receiver.roster();
    TakeStamp(m_receiver.time());
    m_bytes += size;
    ++m_packets;
    if (m_receiver.time() + 1e-4f >= m_next_report) Report(m_receiver.sequence(), m_receiver.time());
  }

  // The host's game time of a packet taken: how far the player's clock is from it, once it has
  // come within one network tick (before that the player is still catching up or waiting).
  void TakeStamp(float stamp) {
    if (!std::isfinite(stamp)) return;
    m_host_stamp = stamp;
    m_have_stamp = true;
    const float lead = m_clock - stamp;
    if (!m_clock_in_step) {
      if (std::fabs(lead) > NET_TICK + CLOCK_EPSILON) return;
      m_clock_in_step = true;
      char line[160];
      std::snprintf(line, sizeof line, "net: the player's clock is in step with the host's at %.3f s (%+.3f s)",
                    static_cast<double>(stamp), static_cast<double>(lead));
      Log(line);
      m_most_ahead = m_most_behind = lead;
    }
    // Ahead: on taking the packet (the wait ends as it comes). Behind is counted once the steps
    // owed have been asked for (KeepClock): a packet that comes early is caught up in the frame.
    m_most_ahead = std::max(m_most_ahead, lead);
    ++m_stamps_in_step;
  }

  // Where the players' vehicles are drawn, every tick: the host logs the vehicle of every player
  // in the session, a player his own. The drawn place is the hull's model node where the vehicle
  // has one (a follower's is shown moving between packets), else its place. A line is written
  // when the place has changed since the last.
  void TraceShown() {
    if (m_stage != t_stage::JOINED && m_stage != t_stage::HOSTING) return;
    std::vector<std::string> players;
    if (m_server) {
      for (const std::string& p : m_players_seen)
        if (p != m_host) players.push_back(p);
    } else {
      players.push_back(m_player);
    }
    for (const std::string& player : players) {
      h_unit* unit = nullptr;
      uint32_t seat = 0;
      if (!SeatOf(player, &unit, &seat)) continue;
      t_body_placement placement;
      t_vec3 at;
      if (unit->get_placement(1, &placement) == 0)
        at = placement.world.row(3);
      else
        unit->get_position(&at);
      const std::string& name = unit->GetName();
      auto [last, first] = m_traced.try_emplace(name, at);
      if (!first && (at - last->second).length() < 1e-4f) continue;
      last->second = at;
      char line[256];
      std::snprintf(line, sizeof line, "net: shown %s at %.3f s (%.3f, %.3f, %.3f)", name.c_str(),
                    static_cast<double>(m_clock), static_cast<double>(at.x), static_cast<double>(at.y),
                    static_cast<double>(at.z));
      Log(line);
    }
  }

  // The player's user object in this world: his vehicle and seat.
  bool SeatOf(const std::string& player, h_unit** unit, uint32_t* seat) {
    h_object* user = Find("i_user:" + player);
    t_msg_user record;
    if (!user || user->Message(MSG_GET_EDIT, &record) != 0 || record.vehicle.empty() || record.seat.empty())
      return false;
    *unit = dynamic_cast<h_unit*>(Find(record.vehicle));
    *seat = outside::SeatFromName(record.seat);
    return *unit != nullptr;
  }

  void TakeCommands(const std::string& from, const uint8_t* data, size_t size) {
    outside::t_game_commands commands;
    std::string why;
    if (!outside::ReadGameCommands(data, size, commands, &why)) {
      Drop(from, "commands " + why);
      return;
    }
    h_unit* unit = nullptr;
    uint32_t seat = 0;
    if (!SeatOf(from, &unit, &seat)) {
      Drop(from, "commands from a player who holds no seat");
      return;
    }
    if (commands.seat != seat) {
      Drop(from,
           "commands for seat " + std::to_string(commands.seat) + ", the player holds seat " + std::to_string(seat));
      return;
    }
    for (const t_game_command& c : commands.commands)
      if (!outside::SeatSendsChannel(seat, c.channel)) {
        Drop(from, "channel " + std::to_string(c.channel) + " is not his seat's");
        return;
      }
    for (const t_game_command& c : commands.commands) {
      t_unit_value v = c.value;
      unit->command(c.channel, &v, 0);
    }
  }

  // ---- reports --------------------------------------------------------------------------------

  // Each unit's place, strength and live crew at the host's game time, on both sides (so two
  // logs can be laid side by side), and what the network carried.
  void Report(uint32_t sequence, float time) {
    while (m_next_report <= time + 1e-4f) m_next_report += REPORT_EVERY;
    char line[256];
    const double seconds = std::max(static_cast<double>(m_clock), 1e-3);
    if (m_server)
      std::snprintf(
          line, sizeof line,
          "net: tick %u at %.2f s: %zu packets, %.0f bytes/s to each player (the records whole: %.0f bytes/s)",
          sequence, static_cast<double>(time), m_packets, static_cast<double>(m_bytes) / seconds,
          static_cast<double>(m_raw_bytes) / seconds);
    else
      std::snprintf(line, sizeof line, "net: tick %u at %.2f s: %zu packets, %.0f bytes/s from the host", sequence,
                    static_cast<double>(time), m_packets, static_cast<double>(m_bytes) / seconds);
    Log(line);
    if (!m_server && m_clock_in_step) {
      std::snprintf(line, sizeof line,
                    "net: clock: %zu packets taken in step, the player's clock from %.3f s behind to %.3f s ahead "
                    "of their times",
                    m_stamps_in_step, static_cast<double>(-m_most_behind), static_cast<double>(m_most_ahead));
      Log(line);
    }
    for (const std::string& name : m_roster) {
      auto* unit = dynamic_cast<h_unit*>(Find(name));
      if (!unit) continue;
      t_vec3 at;
      unit->get_position(&at);
      std::snprintf(line, sizeof line, "net: tick %u unit %s at (%.3f, %.3f, %.3f) strength %.4f crew %d", sequence,
                    name.c_str(), static_cast<double>(at.x), static_cast<double>(at.y), static_cast<double>(at.z),
                    static_cast<double>(unit->get_strength()), unit->is_alive());
      Log(line);
    }
  }

  h_object* Find(const std::string& name) const {
    h_object* found = nullptr;
    return m_owner && m_owner->FindObject(name, &found) == 0 ? found : nullptr;
  }

  std::string m_net_cache;
  uint32_t m_server = 0;
  uint32_t m_active = 0;
  std::string m_host;
  std::string m_player;
  uint32_t m_players = 0;
  std::string m_keys;

  bool m_started = false;
  bool m_session_failed = false;
  t_stage m_stage = t_stage::IDLE;
  bool m_host_seen = false;  // player: the host was among the session's players
  float m_clock = 0;
  float m_retry_at = 0;
  float m_net_clock = 0;
  float m_next_report = REPORT_EVERY;
  std::vector<std::string> m_roster;
  std::vector<std::string> m_players_seen;
  std::vector<uint8_t> m_packet;
  // Host: the state's coder and the sequence of the next state packet.
  outside::t_state_sender m_sender;
  uint32_t m_sequence = 0;
  bool m_send_roster = true;
  // Player: the state's decoder, and whether the run of packets waiting for the names is told.
  outside::t_state_receiver m_receiver;
  bool m_told_waiting = false;
  bool m_asked_names = false;
  float m_names_asked_at = 0;
  // Host: when each player's last request for the names was heeded.
  std::map<std::string, float> m_names_asked;
  // Player: the host's game time of the last packet taken, what catching up is still owed, and
  // how far ahead and behind his clock was at the packets taken since it came in step.
  float m_host_stamp = 0;
  bool m_have_stamp = false;
  float m_catch_up = 0;
  float m_last_dt = 0;
  bool m_clock_in_step = false;
  float m_most_ahead = 0;
  float m_most_behind = 0;
  size_t m_stamps_in_step = 0;
  // Both: the drawn place of each vehicle traced, as last logged.
  std::map<std::string, t_vec3> m_traced;
  std::vector<t_game_command> m_commands;
  uint32_t m_command_seat = 0;
  size_t m_bytes = 0;
  size_t m_raw_bytes = 0;
  size_t m_packets = 0;
};

h_object* CreateNetclient(t_create_ctx* ctx) { return new h_netclient(ctx); }

}  // namespace

REGISTER_CLASS("i_netclient", CreateNetclient);
