/*
 * Runs one network session for the game, either as the host or as a client that searches for hosts
 * and joins one. make_host and start_enum set the role and the names, then init_network opens the
 * session. Its events come back through OnNetEvent, which fills the host and player tables,
 * settles pending sends and passes received packets on to ReadNetPacket. connect needs a host that
 * the search has already found. The tables are guarded by the recursive m_lock, and a session
 * closed while it delivers an event is parked until that delivery ends.
 */
#include "h_netclientmenu.h"

#include <cmath>

#include "core_result.h"
#include "h_except.h"
#include "h_factory.h"
#include "h_prop_dialog.h"
#include "i_objman.h"
#include "i_physprior.h"
#include "kernel.h"
#include "path_rule.h"
#include "t_field_list.h"
#include "t_net_packet.h"

// With 0 the addresses carry no port. The value is read when init_network builds an address, so a
// change does not touch a session that is already open.
uint32_t net_port = 0;

namespace {

// The name under which the all-players group, player id 0, stands in the player list.
constexpr const char* ALL_PLAYERS = "all_players";

h_object* CreateNetClientMenu(t_create_ctx* ctx) { return new h_netclientmenu(ctx); }

// Seconds as whole milliseconds, truncated; 0 for anything not above 0.
uint32_t ToMilliseconds(float seconds) {
  // Written as a negated test so that NaN also gives 0.
  if (!(seconds > 0.0f)) return 0;
  const double ms = static_cast<double>(seconds) * 1000.0;
  // A double outside the target's range must not be cast, so large values stop at the top: 2.5
  // seconds give 2500, while 5,000,000 seconds would be 5,000,000,000 ms and give 0xFFFFFFFF.
  return ms >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(ms);
}

}  // namespace

REGISTER_CLASS("i_netclientmenu", CreateNetClientMenu);

// Accepts a name that is not empty, holds no colon or comma, neither starts nor ends with a space
// or tab, and is not "user". Blanks inside are fine: "red fox" passes, "fox " and "a:b" do not.
// The host's session gets this function as its name rule.
bool plain_player_name(std::string_view name) {
  constexpr std::string_view BLANKS = " \t";
  // The test for an empty name must stay first, as front and back may not be called on an empty
  // view.
  return !name.empty() && name.find_first_of(":,") == std::string_view::npos &&
         BLANKS.find(name.front()) == std::string_view::npos && BLANKS.find(name.back()) == std::string_view::npos &&
         name != "user";
}

h_netclientmenu::h_netclientmenu(t_create_ctx* ctx)
    : i_netclientmenu(ctx->objman, "i_netclientmenu:" + ctx->instance, OF_CACHED) {
  // Defaults go in before LoadFields, so a field that is not loaded still has a value.
  SetDefaults();
  if (!LoadFields(ctx) && m_owner) {
    m_owner->AddToGroup(this, "net");
  }
  const t_link links[] = {
      Link(m_physprior_name, &m_physprior, LF_CRITICAL),
      Link(m_timer_name, &m_timer, LF_CRITICAL),
      Link(m_resman_name, &m_resman, LF_CRITICAL),
  };
  AddLinks(links, std::size(links));
  // The table is static, so it stays valid after the constructor returns.
  static const t_handler_entry table[] = {
      {MSG_EDIT, Handler(&h_netclientmenu::OnEdit), 0},
      {MSG_DEFAULTS, Handler(&h_netclientmenu::OnDefaults), 0},
      {MSG_LINK, Handler(&h_netclientmenu::OnLink), 0},
      {MSG_GET_PRIORITY, Handler(&h_netclientmenu::OnGetPriority), 0},
      {MSG_TICK, Handler(&h_netclientmenu::OnTick), 0},
      {MSG_ENABLE, Handler(&h_netclientmenu::OnEnable), 0},
      {MSG_DISABLE, Handler(&h_netclientmenu::OnDisable), 0},
  };
  AddHandlers(table, std::size(table));
}

// The session's callback holds a pointer to this object, so the session is closed before the
// object goes.
h_netclientmenu::~h_netclientmenu() { uninit_network(); }

// Sets the stored settings only, for the constructor and for OnDefaults. The session and the
// tables are not touched here.
void h_netclientmenu::SetDefaults() {
  m_priority = -1;
  m_needed_clients = 0;
  m_net_cache = "cache\\level2.ca";
  m_program_version = 5;
  m_temp_dir = "out";
  m_server = 1;
  m_use_network = 0;
  m_use_computer_name = 0;
  m_host_name = "reru_ru9";
  m_client_name = "reru_ru9_client";
  m_interval = 0.0f;
  m_enums = -1;
}

// Marks the calls that may deliver the session's events, so that a receiver that closes the
// session does not free it under the delivery.
struct h_netclientmenu::t_delivery {
  explicit t_delivery(h_netclientmenu* s) : service(s) { ++service->m_delivering; }
  ~t_delivery() {
    // Deliveries can nest, as when a receiver called from OnTick starts a host: the count goes to
    // 2 and back to 1, and the parked sessions are freed only when the outermost one brings it to
    // 0.
    if (--service->m_delivering == 0) service->m_retired.clear();
  }
  // A copy would lower the count a second time, so copying is ruled out.
  t_delivery(const t_delivery&) = delete;
  t_delivery& operator=(const t_delivery&) = delete;
  h_netclientmenu* service;
};

// ---- messages ---------------------------------------------------------------------------------

void h_netclientmenu::DescribeFields(t_field_list& f) {
  // One list serves both loading and saving, so the order here is the stored order. "use network"
  // skips four bytes on loading because saving writes a 32-bit value there; if the two differed,
  // the fields after it would be read from the wrong place.
  f.links({&m_physprior_name, &m_timer_name, &m_resman_name})
      .i32("priority", m_priority)
      .str("net cache", m_net_cache)
      .u32("program version", m_program_version)
      .str("temporary folder", m_temp_dir)
      .u32("server", m_server)
      // The stored flag says a session was up when the world was saved; no session survives a
      // save, so the object starts without one.
      .custom(
          "use network", [](t_bin_reader& in) { in.skip(4, "use network"); },
          [this](t_bin_writer& out) { out.write_u32(m_use_network); })
      .str("host name", m_host_name)
      .u32("use computer name", m_use_computer_name)
      .str("client name", m_client_name)
      .f32("interval", m_interval)
      .i32("enumerations", m_enums)
      .i32("needed clients", m_needed_clients);
}

int32_t h_netclientmenu::OnEdit(t_msg* msg) {
  // The rows hold the addresses of the members themselves. Nothing in this handler opens or closes
  // a session, whatever the flags are set to.
  t_prop_item items[] = {
      {PT_INT, &m_priority, "Priority"},
      {PT_STRING, &m_net_cache, "Net cache"},
      {PT_HEX, &m_program_version, "Program version"},
      {PT_STRING, &m_temp_dir, "Temporary directory"},
      {PT_STRING, &m_host_name, "Host name"},
      {PT_BOOL32, &m_server, "Server"},
      {PT_BOOL32, &m_use_network, "Use network"},
      {PT_BOOL32, &m_use_computer_name, "Use computer name as a host name"},
      {PT_STRING, &m_client_name, "Client name"},
      {PT_FLOAT, &m_interval, "Connection interval"},
      {PT_INT, &m_enums, "Connection's enums"},
      {PT_INT, &m_needed_clients, "Needed clients"},
  };
  return EditProperties(this, msg, items, std::size(items));
}

int32_t h_netclientmenu::OnDefaults(t_msg*) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  SetDefaults();
  m_hosts.clear();
  return 0;
}

int32_t h_netclientmenu::OnLink(t_msg*) {
  // add_group gets the address of m_group, so it has to run before the group's name is used below.
  if (m_physprior) m_physprior->add_group(&m_group);
  if (m_owner) {
    m_owner->AddToGroup(this, m_group.c_str());
    if (m_physprior) m_owner->AddToOwnerGroup(this, m_physprior);
  }
  return 0;
}

int32_t h_netclientmenu::OnGetPriority(t_msg* msg) {
  // A message that yields no data for one word is answered with 1 and left as it is.
  t_msg_data* data = AsData(msg, 1);
  if (!data) return 1;
  // The signed priority travels as its bit pattern: the default -1 is stored as 0xFFFFFFFF.
  data->word[0] = static_cast<uint32_t>(m_priority);
  return 0;
}

// Each physics step hands the session's queued events to this thread.
int32_t h_netclientmenu::OnTick(t_msg*) {
  if (m_session) {
    // A receiver may close the session from inside deliver. The guard keeps the session object
    // alive until the call has returned, though m_session is already null by then.
    t_delivery delivery(this);
    m_session->deliver();
  }
  return 0;
}

// The sync step: one sync packet to every other player for each step still owed.
int32_t h_netclientmenu::OnEnable(t_msg*) {
  {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // With no step owed, no packet goes out.
    if (m_sync == 0) return 0;
    --m_sync;
  }
  // No player means everyone, and no object means this object's own name. The packet has no data;
  // the sync flag is its whole content. The lock has been released by now, and send takes it again
  // itself.
  send(nullptr, nullptr, nullptr, 0,
       NETSEND_SYNC_PACKET | NETSEND_NOLOOPBACK | NETSEND_PRIORITY_HIGH | NETSEND_GUARANTEED, 0.0f, nullptr);
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  if (m_sync != 0)
    --m_sync;
  else
    Log("Enable: sync fail!");
  return 0;
}

int32_t h_netclientmenu::OnDisable(t_msg*) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  ++m_sync;
  return 0;
}

// ---- operations -------------------------------------------------------------------------------

int32_t h_netclientmenu::send(const std::string* player, const std::string* object, const void* data, uint32_t size,
                              uint32_t flags, float timeout, h_object* notify) {
  const std::string player_name = player ? *player : std::string(ALL_PLAYERS);
  const std::string object_name = object ? *object : GetName();
  // Held to the end: m_packet is one buffer shared by all sends, and a completion handled on
  // another thread has to wait until the record of this send is stored.
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  Log("Send to " + object_name);
  uint32_t to = 0;
  // An unknown player ends the call before a packet is built.
  if (!FindPlayer(player_name, &to)) return 1;
  const uint32_t length = BuildNetPacket(m_packet, object_name, data, size, flags);
  if (length == 0) {
    Log("Send failed " + object_name + "\t" + player_name + ": packet too large");
    return 1;
  }
  // Translates the flags that the session understands. Others, such as NETSEND_SYNC_PACKET, are
  // not passed on here and reach only BuildNetPacket.
  uint32_t net_flags = 0;
  if (flags & NETSEND_SYNC) net_flags |= plat::NET_SEND_SYNC;
  if (flags & NETSEND_GUARANTEED) net_flags |= plat::NET_SEND_GUARANTEED;
  if (flags & NETSEND_PRIORITY_HIGH) net_flags |= plat::NET_SEND_PRIORITY_HIGH;
  if (flags & NETSEND_PRIORITY_LOW) net_flags |= plat::NET_SEND_PRIORITY_LOW;
  if (flags & NETSEND_NOLOOPBACK) net_flags |= plat::NET_SEND_NO_LOOPBACK;
  uint32_t handle = 0;
  // Without a session the result is set to NET_NO_SESSION, so this case takes the same path to the
  // failure log as a refused send.
  const int32_t result = m_session
                             ? m_session->send(to, m_packet.data(), length, net_flags, ToMilliseconds(timeout), &handle)
                             : plat::NET_NO_SESSION;
  const bool sync = (flags & NETSEND_SYNC) != 0;
  // Only a send that is still under way gets a record, kept under its handle until OnSendDone
  // picks it up. A sync send leaves none, so its notify object receives no MSG_NET_SENT.
  if (!sync && result == plat::NET_PENDING)
    m_pending_sends[handle] = t_send_record{handle, object_name, notify};
  else if (!(sync && result == plat::NET_OK))
    Log("Send failed " + object_name + "\t" + player_name);
  return 1;
}

int32_t h_netclientmenu::get_player_count() {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  // The all-players group holds id 0 in the table and is not counted: the group and two players
  // make 3 entries and give 2. While the table is empty the result is -1.
  return static_cast<int32_t>(m_player_names.size()) - 1;
}

int32_t h_netclientmenu::is_client() { return m_server == 0 ? 1 : 0; }
uint32_t h_netclientmenu::get_sync_count() { return m_sync; }
int32_t h_netclientmenu::is_offline() { return m_use_network == 0 ? 1 : 0; }
int32_t h_netclientmenu::not_implemented(uint32_t) { return 3; }
int32_t h_netclientmenu::not_implemented2(uint32_t) { return 3; }

int32_t h_netclientmenu::make_host(std::string name, std::string* host_name) {
  try {
    // On a computer named PC1 the name "game" becomes "PC1_game_host". The name and the role must
    // be set before init_network, which reads both.
    m_host_name = plat::computer_name() + "_" + name + "_host";
    Log("host name " + m_host_name);
    m_server = 1;
    init_network();
    m_use_network = 1;
    // The full name is handed back only on success; on failure the caller's string is left alone.
    if (host_name) *host_name = m_host_name;
    return 0;
  } catch (...) {
    m_use_network = 0;
    return 1;
  }
}

// Starts the search as a client and returns without waiting for answers. Hosts turn up in
// list_hosts as their responses are delivered, and connect then joins one of them.
int32_t h_netclientmenu::start_enum(std::string name) {
  try {
    m_client_name = plat::computer_name() + "_" + name;
    m_server = 0;
    init_network();
    m_use_network = 1;
    return 0;
  } catch (...) {
    m_use_network = 0;
    return 1;
  }
}

int32_t h_netclientmenu::connect(std::string host, std::string player) {
  const std::string player_name = plat::computer_name() + "_" + player;
  t_host_record record;
  {
    // The record is copied under the lock, because the table may change once it is released. The
    // join itself runs without the lock.
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    auto found = m_hosts.find(host);
    if (found == m_hosts.end() || !m_session) return 1;
    record = found->second;
  }
  // The session works on copies of the record's addresses.
  m_host_address = record.host_address;
  // Kept in members, not locals, as the comment above asks; ReleaseSession clears them.
  m_device_address = record.device_address;
  Log("i_netclientmenu::init_network() find host.");
  Log("i_netclientmenu::init_network() set peer info!");
  int32_t joined = plat::NET_FAILED;
  {
    // Events may arrive while connect runs, and a receiver may close the session during them.
    t_delivery delivery(this);
    joined = m_session->connect(m_host_address, player_name, m_join_key);
  }
  if (joined != plat::NET_OK) {
    if (joined == plat::NET_BAD_NAME)
      Log("Connect refused: the host has a player named " + printable(player_name) + " or does not allow the name.");
    else if (joined == plat::NET_NOT_ACCEPTED)
      Log("Connect refused: the host's game is under way and takes only its own players, each from the computer "
          "his seat was given to.");
    m_use_network = 0;
    return 1;
  }
  plat::write_file_replacing("client.txt", m_host_address.data(), m_host_address.size());
  Log("i_netclientmenu::init_network() make client sucessful!");
  return 0;
}

void h_netclientmenu::uninit() { uninit_network(); }

void h_netclientmenu::list_players(std::list<std::string>* out) {
  if (!out) return;
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  out->clear();
  // Id 0 is the all-players group, not a player. The sort below makes the order depend on the
  // names rather than on the ids.
  for (const auto& [id, name] : m_player_names)
    if (id != 0) out->push_back(name);
  out->sort();
}

void h_netclientmenu::list_hosts(std::list<std::string>* out) {
  if (!out) return;
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  out->clear();
  // These names are the keys that connect and is_under_way look up, so they must be passed back
  // unchanged.
  for (const auto& [name, record] : m_hosts) out->push_back(name);
}

std::string h_netclientmenu::get_own_name() { return m_server ? m_host_name : m_client_name; }

// Replaces the whole list; null empties it. The list is kept in m_accepted, so it can be set
// before hosting: init_network gives it to a new host session, and an open session gets it at
// once.
void h_netclientmenu::accept_only(const std::list<std::string>* players) {
  m_accepted.clear();
  if (players) m_accepted.assign(players->begin(), players->end());
  if (m_session) m_session->accept_only(m_accepted);
}

// Sets the key asked of one player, or drops it when the key is empty. Like the accepted list, the
// keys are remembered for a later host session and also passed to one that is open.
void h_netclientmenu::ask_key(const std::string& player, const std::string& key) {
  if (key.empty())
    m_keys.erase(player);
  else
    m_keys[player] = key;
  if (m_session) m_session->ask_key(player, key);
}

// Takes effect at the next connect, which sends it along with the name.
void h_netclientmenu::bring_key(const std::string& key) { m_join_key = key; }

bool h_netclientmenu::is_under_way(const std::string& host) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  auto found = m_hosts.find(host);
  // A host that is not in the table counts as not under way. For the others the answer is as fresh
  // as the last response received.
  return found != m_hosts.end() && found->second.under_way;
}

// ---- the session ------------------------------------------------------------------------------

std::string h_netclientmenu::PortSuffix() const {
  std::string suffix;
  if (net_port) {
    suffix = std::to_string(net_port);
    suffix.insert(suffix.begin(), ':');
  }
  return suffix;
}

void h_netclientmenu::init_network() {
  // An open session is kept as it is. To start under another role or name, call uninit first.
  if (m_session) return;
  // Parked sessions can be freed here only when no delivery is running, since one of them may be
  // the session whose call is still on the stack.
  if (!m_delivering) m_retired.clear();
  m_session = std::make_unique<plat::t_net_session>([this](const plat::t_net_event& e) { OnNetEvent(e); }, NET_APP_ID,
                                                    NET_APP_VERSION);
  {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // The group's entry goes in before the session starts, so that it is there for the first
    // events and for the count in get_player_count.
    m_player_names[0] = ALL_PLAYERS;
  }
  const std::string own = m_server ? m_host_name : m_client_name;
  try {
    if (m_server) {
      Log("i_netclientmenu::init_network() making host...");
      m_device_address = "tcp://" + PortSuffix();
      // No client may join under the all-players group's name, nor under one that would not
      // stand as his user object's instance name.
      m_session->reserve_name(ALL_PLAYERS);
      m_session->set_name_rule(plain_player_name);
      // The name rule, the accepted players and the keys are all set before host is called, so
      // that they hold for the first client that tries to join.
      m_session->accept_only(m_accepted);
      for (const auto& [player, key] : m_keys) m_session->ask_key(player, key);
      std::string url;
      int32_t hosted = plat::NET_FAILED;
      {
        t_delivery delivery(this);
        hosted = m_session->host(m_device_address, own, &url);
      }
      // The second test is needed because a receiver may have closed the session while host was
      // delivering events.
      if (hosted != plat::NET_OK || !m_session) throw core::RES_FAIL;
      // The address asked for is replaced by the one that host filled in, and the same text goes
      // to host.txt.
      m_device_address = url;
      Log("i_netclientmenu::init_network() host sucessfull!");
      plat::write_file_replacing("host.txt", url.data(), url.size());
    } else {
      Log("i_netclientmenu::init_network() enum hosts...");
      m_host_address = "tcp://" + PortSuffix();
      m_device_address = "tcp://";
      m_last_interval = ToMilliseconds(m_interval);
      uint32_t handle = 0;
      // Pending is the good result here: the search has begun and its answers come later as
      // ENUM_RESPONSE events.
      if (m_session->enumerate(m_host_address, m_enums, m_last_interval, &handle) != plat::NET_PENDING)
        throw core::RES_FAIL;
      Log("i_netclientmenu::init_network() start enum.");
    }
  } catch (...) {
    // A failed start leaves nothing behind: the next start makes a new session.
    ReleaseSession();
    // Whatever went wrong, callers see one kind of exception; make_host and start_enum turn it
    // into a return value of 1.
    throw errors::h_except_network(errors::ERR_NET);
  }
}

void h_netclientmenu::ReleaseSession() {
  std::unique_ptr<plat::t_net_session> session;
  {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // m_session is emptied under the lock before the close, so a receiver that calls uninit during
    // the close finds no session and returns. The close runs without the lock, which OnNetEvent
    // takes.
    session = std::move(m_session);
    m_host_address.clear();
    m_device_address.clear();
  }
  if (session) session->close();
  // While a delivery is running the closed session may still be on the stack, so it is parked for
  // t_delivery to free. Otherwise the reset below destroys it now.
  if (session && m_delivering) m_retired.push_back(std::move(session));
  session.reset();
  // Cleared after the close, so that entries added by events during it go as well.
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  m_hosts.clear();
  m_player_names.clear();
  m_host_player = 0;
  m_pending_sends.clear();
}

void h_netclientmenu::uninit_network() {
  // Calling this again, or before any start, does no more than clear the flag.
  if (!m_session) {
    m_use_network = 0;
    return;
  }
  Log("i_netclientmenu::uninit_network() cleanup ...");
  // The records of pending sends are still in place here, so completions reported during the
  // cancel can reach their notify objects. ReleaseSession clears the records later.
  m_session->cancel_all();
  Log("i_netclientmenu::uninit_network() cancel asyncs.");
  m_session->close();
  {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    Log("i_netclientmenu::uninit_network() close.");
    Log("i_netclientmenu::uninit_network() release peer.");
  }
  ReleaseSession();
  Log("i_netclientmenu::uninit_network() cleanup sucesfull!");
  m_use_network = 0;
}

// An event of the session, on the host's thread. The lock is held for the whole handling,
// deliveries included, and left by scope whatever a receiver throws.
void h_netclientmenu::OnNetEvent(const plat::t_net_event& e) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  // The host as the session knows him now; a packet he sent is still his once he has left.
  if (m_session)
    if (const uint32_t host = m_session->host_player()) m_host_player = host;
  using kind = plat::t_net_event_kind;
  switch (e.kind) {
    case kind::ASYNC_COMPLETE: OnSendDone(e, true); break;
    case kind::SEND_COMPLETE: OnSendDone(e, false); break;
    case kind::CONNECT_COMPLETE: Log("Connect complete."); break;
    case kind::CREATE_PLAYER: {
      // Id 0 is the all-players group: a player of that id would stand for everyone.
      if (e.player == 0) break;
      // An event without a name is taken to be the host, under the host name held here.
      const std::string name = e.name.empty() ? m_host_name : e.name;
      m_player_names[e.player] = name;
      // Sent to this object itself: OnDisable adds one step to m_sync for the new player. It takes
      // m_lock again on the same thread, which works because the lock is recursive.
      Message(MSG_DISABLE, nullptr);
      Log("Create player " + printable(name));
      break;
    }
    case kind::DESTROY_PLAYER: {
      auto found = m_player_names.find(e.player);
      // Unknown ids are ignored, and so is 0, so the group's entry stays until the session is
      // released.
      if (e.player == 0 || found == m_player_names.end()) break;
      Log("Destroy player " + printable(found->second));
      m_player_names.erase(found);
      // Takes back one step for the player who left. The test comes first so that the count does
      // not go below 0.
      if (m_sync)
        --m_sync;
      else
        Log("Delete player: sync fail!");
      break;
    }
    case kind::ENUM_RESPONSE:
      Log("Enum host " + printable(e.name));
      // A further answer under the same name overwrites the entry, which keeps the address and the
      // under_way flag current. The table holds one record for each name.
      m_hosts[e.name] = t_host_record{e.name, e.address, "tcp://", e.under_way};
      break;
    case kind::INDICATE_CONNECT:
      // Only logs: the event already carries the session's decision in its result.
      if (e.result == plat::NET_OK)
        Log("Indicate connect.");
      else
        Log("Refused " + printable(e.name) + ": " +
            (e.result == plat::NET_NOT_ACCEPTED ? "not a player of the game under way, or not from his computer"
             : e.result == plat::NET_BAD_NAME   ? "the name is taken or not allowed"
                                                : "another program or version"));
      break;
    case kind::RECEIVE: {
      auto found = m_player_names.find(e.player);
      // A packet from an id without an entry is dropped, as there is no player name to read it
      // under.
      if (found == m_player_names.end()) {
        Log("Recv unknown packet!");
        break;
      }
      // The reader gets the address of m_sync and so can change the count; m_lock is held
      // throughout.
      t_net_read_ctx ctx{this, &m_sync, e.player, found->second};
      // m_host_player is 0 while no host is known, so a sender of 0 must be ruled out or it would
      // pass for the host.
      ctx.from_host = e.player != 0 && e.player == m_host_player;
      ReadNetPacket(e.data.data(), e.data.size(), ctx);
      break;
    }
  }
}

// Reads the player table without taking the lock, so the caller must hold it, as send does. Leaves
// the id untouched when it returns false.
bool h_netclientmenu::FindPlayer(const std::string& name, uint32_t* id) const {
  if (name == ALL_PLAYERS) {
    *id = plat::NET_ALL_PLAYERS;
    return true;
  }
  // Id 0 is skipped, since the group was dealt with above. If two players had the same name, the
  // first in the table would be used.
  for (const auto& [player, player_name] : m_player_names)
    if (player != 0 && player_name == name) {
      *id = player;
      return true;
    }
  return false;
}

void h_netclientmenu::OnSendDone(const plat::t_net_event& e, bool log) {
  auto found = m_pending_sends.find(e.handle);
  // The first completion for a handle removes its record, so a second event for the same send ends
  // here and the notify object is told once.
  if (found == m_pending_sends.end()) return;
  // Copied and erased before the message goes out, because the receiver may call send and change
  // the table.
  const t_send_record record = found->second;
  m_pending_sends.erase(found);
  if (record.notify) {
    // The second value is 1 for a failed send and 0 for one that arrived at NET_OK.
    t_msg_net_sent msg(record.object, e.result != plat::NET_OK ? 1 : 0);
    record.notify->Message(MSG_NET_SENT, &msg);
  }
  if (log) Log("Async op complete " + record.object);
}
