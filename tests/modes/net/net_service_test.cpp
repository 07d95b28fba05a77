// The network session service over loopback sessions: hosting, finding and joining, players,
// packets to named objects, the sync step, parameters and failed starts.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <list>
#include <sstream>
#include <thread>

#include "loopback.h"
#include "net/h_netclientmenu.h"
#include "net_fixture.h"
#include "saved_bytes.h"
#include "streams.h"
#include "t_bin_reader.h"
#include "temp_dir.h"

namespace {

struct t_service {
  explicit t_service(const std::string* stream_bytes = nullptr) {
    t_bin_reader reader(stream_bytes ? std::string_view(*stream_bytes) : std::string_view());
    t_create_ctx ctx("netclientmenu", &man, nullptr, stream_bytes ? &reader : nullptr);
    svc = new h_netclientmenu(&ctx);
    man.Add(svc);
  }
  ~t_service() { delete svc; }
  void Tick() {
    t_msg_data tick = t_msg_data::Float(0.025f);
    svc->Message(MSG_TICK, &tick);
  }
  std::list<std::string> Hosts() {
    std::list<std::string> out;
    svc->list_hosts(&out);
    return out;
  }
  std::list<std::string> Players() {
    std::list<std::string> out;
    svc->list_players(&out);
    return out;
  }
  t_log_objman man;
  h_netclientmenu* svc = nullptr;
};

bool TickUntil(std::vector<t_service*> services, const std::function<bool()>& done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(300);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    for (t_service* s : services) s->Tick();
  }
  return true;
}

// "alpha" hosts a session and "beta" finds and joins it.
void HostAndJoin(t_service& host, t_service& client, std::string* name) {
  ASSERT_EQ(host.svc->make_host("alpha", name), 0);
  ASSERT_EQ(client.svc->start_enum("beta"), 0);
  ASSERT_TRUE(TickUntil({&host, &client}, [&] { return !client.Hosts().empty(); }));
  ASSERT_EQ(client.svc->connect(*name, "beta"), 0);
  ASSERT_TRUE(TickUntil({&host, &client}, [&] { return host.svc->get_player_count() == 2; }));
}

class NetService : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("FERRUM_NET_LOOPBACK", "1", 1);
    plat::set_computer_name("PC1");
    port = test_support::free_port();
    net_port = port;
  }
  void TearDown() override {
    net_port = 0;
    plat::set_computer_name("");
  }
  uint16_t port = 0;
};

TEST_F(NetService, HostFindJoinAndDeliverToANamedObject) {
  t_service host, client;
  EXPECT_EQ(host.svc->get_player_count(), -1);
  std::string name;
  ASSERT_EQ(host.svc->make_host("alpha", &name), 0);
  EXPECT_EQ(name, "PC1_alpha_host");
  EXPECT_TRUE(host.man.Has("host name PC1_alpha_host"));
  EXPECT_EQ(host.svc->get_player_count(), 1);
  EXPECT_EQ(host.svc->is_offline(), 0);
  EXPECT_EQ(host.svc->get_own_name(), "PC1_alpha_host");
  const std::string url = "tcp://127.0.0.1:" + std::to_string(port);
  EXPECT_EQ(test_support::read_file("host.txt"), url);
  // Hosting again only renames.
  ASSERT_EQ(host.svc->make_host("again", &name), 0);
  EXPECT_EQ(name, "PC1_again_host");
  EXPECT_EQ(host.svc->get_player_count(), 1);

  ASSERT_EQ(client.svc->start_enum("beta"), 0);
  EXPECT_EQ(client.svc->is_client(), 1);
  EXPECT_EQ(client.svc->last_enum_interval(), 0u);
  ASSERT_TRUE(TickUntil({&host, &client}, [&] { return !client.Hosts().empty(); }));
  EXPECT_EQ(client.Hosts(), std::list<std::string>{"PC1_alpha_host"});  // named when the session began
  EXPECT_EQ(client.svc->connect("nobody", "beta"), 1);
  ASSERT_EQ(client.svc->connect("PC1_alpha_host", "beta"), 0);
  EXPECT_EQ(test_support::read_file("client.txt"), url);
  ASSERT_TRUE(TickUntil({&host, &client},
                        [&] { return host.svc->get_player_count() == 2 && client.svc->get_player_count() == 2; }));
  EXPECT_EQ(host.Players(), (std::list<std::string>{"PC1_alpha_host", "PC1_beta"}));
  EXPECT_EQ(client.Players(), (std::list<std::string>{"PC1_alpha_host", "PC1_beta"}));

  // 272 bytes reach the named object exactly, from the client's player.
  t_packet_probe probe(host.man, "i_probe:probe"), notify(client.man, "i_probe:notify");
  std::string payload(272, '\0');
  for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>(i * 7);
  const std::string to = "PC1_alpha_host", object = "i_probe:probe";
  EXPECT_EQ(client.svc->send(&to, &object, payload.data(), 272, NETSEND_GUARANTEED, 0.0f, &notify), 1);
  ASSERT_TRUE(TickUntil({&host, &client}, [&] { return !probe.got.empty() && !notify.sent.empty(); }));
  ASSERT_EQ(probe.got.size(), 1u);
  EXPECT_EQ(probe.got[0].data, payload);
  EXPECT_EQ(probe.got[0].sender_name, "PC1_beta");
  EXPECT_EQ(notify.sent, std::vector<std::string>{"i_probe:probe done"});
  EXPECT_TRUE(host.man.Has("Recv to i_probe:probe"));

  // A player that is not in the session is sent nothing, and nothing is said.
  const std::string nobody = "PC9";
  EXPECT_EQ(client.svc->send(&nobody, &object, "x", 1, 0, 0.0f, nullptr), 1);
  EXPECT_FALSE(client.man.Has("Send failed i_probe:probe\tPC9"));

  // The host's sync step reaches the client as a sync packet.
  const uint32_t host_sync = host.svc->get_sync_count(), client_sync = client.svc->get_sync_count();
  EXPECT_EQ(host_sync, 3u);  // 1, and one for each player created
  host.svc->Message(MSG_ENABLE, nullptr);
  EXPECT_EQ(host.svc->get_sync_count(), host_sync - 2);
  ASSERT_TRUE(TickUntil({&host, &client}, [&] { return client.man.Has("Sync packet."); }));
  EXPECT_EQ(client.svc->get_sync_count(), client_sync - 1);

  // The host leaves: the client's players are destroyed; the host is back to no session.
  host.svc->uninit();
  EXPECT_EQ(host.svc->get_player_count(), -1);
  EXPECT_EQ(host.svc->is_offline(), 1);
  ASSERT_TRUE(TickUntil({&client}, [&] { return client.svc->get_player_count() == 0; }));
  EXPECT_TRUE(client.man.Has("Destroy player PC1_alpha_host"));
  EXPECT_TRUE(client.man.Has("Destroy player PC1_beta"));
}

// Each packet says whether the transport's sender is the session's host: the host's own sends
// (its loopback too) are, a client's are not, whatever the client's player is named.
// A game under way (the host takes back only its players, each with his seat's key) is found as
// such, so the menu does not offer it; a join under a player's name without his key is refused
// with the reason in both logs, and the player with his key joins.
TEST_F(NetService, AGameUnderWayIsFoundAsSuchAndTakesItsPlayersOnlyWithTheirKeys) {
  t_service host, impostor, player;
  const std::list<std::string> players = {"PC1_beta"};
  host.svc->accept_only(&players);
  host.svc->ask_key("PC1_beta", "seat-key");
  std::string name;
  ASSERT_EQ(host.svc->make_host("alpha", &name), 0);
  ASSERT_EQ(impostor.svc->start_enum("beta"), 0);
  ASSERT_TRUE(TickUntil({&host, &impostor}, [&] { return !impostor.Hosts().empty(); }));
  EXPECT_TRUE(impostor.svc->is_under_way(name));
  EXPECT_FALSE(impostor.svc->is_under_way("nobody"));
  EXPECT_EQ(impostor.svc->connect(name, "beta"), 1);
  EXPECT_TRUE(
      impostor.man.Has("Connect refused: the host's game is under way and takes only its own players, each "
                       "from the computer his seat was given to."));
  ASSERT_TRUE(TickUntil({&host}, [&] {
    return host.man.Has("Refused PC1_beta: not a player of the game under way, or not from his computer");
  }));
  player.svc->bring_key("seat-key");
  ASSERT_EQ(player.svc->start_enum("beta"), 0);
  ASSERT_TRUE(TickUntil({&host, &player}, [&] { return !player.Hosts().empty(); }));
  ASSERT_EQ(player.svc->connect(name, "beta"), 0);
  ASSERT_TRUE(TickUntil({&host, &player}, [&] { return host.svc->get_player_count() == 2; }));
}

// A packet the host sent before he left is still his when it is handed over: the client's
// session hears of the leaving on its own thread before the tick hands the packet on.
TEST_F(NetService, APacketTheHostSentBeforeHeLeftStillSaysHeSentIt) {
  t_service host, client;
  std::string name;
  ASSERT_NO_FATAL_FAILURE(HostAndJoin(host, client, &name));
  t_packet_probe on_client(client.man, "i_probe:probe"), notify(host.man, "i_probe:notify");
  const std::string object = "i_probe:probe";
  host.svc->send(nullptr, &object, "h", 1, NETSEND_GUARANTEED, 0.0f, &notify);
  ASSERT_TRUE(TickUntil({&host}, [&] { return !notify.sent.empty(); }));
  host.svc->uninit();
  ASSERT_TRUE(TickUntil({&client}, [&] { return client.svc->get_player_count() == 0; }));
  ASSERT_EQ(on_client.got.size(), 1u);
  EXPECT_EQ(on_client.got[0].from_host, 1);
}

TEST_F(NetService, PacketsSayWhetherTheHostSentThem) {
  t_service host, client;
  std::string name;
  ASSERT_NO_FATAL_FAILURE(HostAndJoin(host, client, &name));
  t_packet_probe on_host(host.man, "i_probe:probe"), on_client(client.man, "i_probe:probe");
  const std::string object = "i_probe:probe";
  host.svc->send(nullptr, &object, "h", 1, NETSEND_GUARANTEED, 0.0f, nullptr);
  ASSERT_TRUE(TickUntil({&host, &client}, [&] { return on_host.got.size() == 1 && on_client.got.size() == 1; }));
  client.svc->send(nullptr, &object, "c", 1, NETSEND_GUARANTEED, 0.0f, nullptr);
  ASSERT_TRUE(TickUntil({&host, &client}, [&] { return on_host.got.size() == 2 && on_client.got.size() == 2; }));
  for (const auto* got : {&on_host.got, &on_client.got}) {
    EXPECT_EQ((*got)[0].data, "h");
    EXPECT_EQ((*got)[0].from_host, 1);
    EXPECT_EQ((*got)[0].sender_name, name);
    EXPECT_EQ((*got)[1].data, "c");
    EXPECT_EQ((*got)[1].from_host, 0);
    EXPECT_EQ((*got)[1].sender_name, "PC1_beta");
  }
}

TEST_F(NetService, SyncStepFromZeroOneAndTwo) {
  t_service s;
  const std::string sent = "Send to i_netclientmenu:netclientmenu";
  ASSERT_EQ(s.svc->get_sync_count(), 1u);
  s.svc->Message(MSG_ENABLE, nullptr);  // at 1: one packet, ends at 0 with a complaint
  EXPECT_EQ(s.svc->get_sync_count(), 0u);
  EXPECT_EQ(s.man.Count(sent), 1u);
  EXPECT_EQ(s.man.Count("Enable: sync fail!"), 1u);
  s.svc->Message(MSG_ENABLE, nullptr);  // at 0: nothing
  EXPECT_EQ(s.man.Count(sent), 1u);
  EXPECT_EQ(s.svc->get_sync_count(), 0u);
  s.svc->Message(MSG_DISABLE, nullptr);
  s.svc->Message(MSG_DISABLE, nullptr);
  ASSERT_EQ(s.svc->get_sync_count(), 2u);
  s.svc->Message(MSG_ENABLE, nullptr);  // at 2: one packet, ends at 0 quietly
  EXPECT_EQ(s.svc->get_sync_count(), 0u);
  EXPECT_EQ(s.man.Count(sent), 2u);
  EXPECT_EQ(s.man.Count("Enable: sync fail!"), 1u);
}

// The creation stream: link names, then the twelve parameters in their order.
std::string Stream(uint32_t use_network, float interval) {
  std::ostringstream out;
  WriteDword(out, 3);
  for (const char* link : {"i_physprior:p", "i_timer:t", "i_resman:r"}) WriteString(out, link);
  WriteDword(out, 5);  // Priority
  WriteString(out, "cache\\net.ca");
  WriteDword(out, 0x17);
  WriteString(out, "tmp");
  WriteDword(out, 0);  // Server
  WriteDword(out, use_network);
  WriteString(out, "h");
  WriteDword(out, 1);
  WriteString(out, "c");
  WriteFloat(out, interval);
  WriteDword(out, 3);  // Connection's enums
  WriteDword(out, 2);  // Needed clients
  return out.str();
}

TEST_F(NetService, ParametersStreamAndARestoredFlagStartsNoSession) {
  const std::string bytes = Stream(1, 0.25f);
  t_service s(&bytes);
  EXPECT_EQ(s.svc->is_offline(), 1);  // the stored flag is not taken for a session
  EXPECT_EQ(s.svc->is_client(), 1);
  t_msg_data priority = t_msg_data::One(0);
  EXPECT_EQ(s.svc->Message(MSG_GET_PRIORITY, &priority), 0);
  EXPECT_EQ(priority.word[0], 5u);
  EXPECT_EQ(SavedBytes(s.svc), Stream(0, 0.25f));

  ASSERT_EQ(s.svc->start_enum("beta"), 0);  // a session really starts
  EXPECT_EQ(s.svc->last_enum_interval(), 250u);
  EXPECT_EQ(s.svc->get_player_count(), 0);
  s.svc->uninit();
  EXPECT_EQ(s.svc->get_player_count(), -1);
  s.svc->Message(MSG_DEFAULTS, nullptr);
  EXPECT_EQ(s.svc->is_client(), 0);
  EXPECT_EQ(s.svc->get_own_name(), "reru_ru9");
}

TEST_F(NetService, AFailedStartLeavesNoSession) {
  // Someone else holds the port.
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(listen(fd, 1), 0);
  t_service s;
  std::string name = "unchanged";
  EXPECT_EQ(s.svc->make_host("alpha", &name), 1);
  EXPECT_EQ(name, "unchanged");
  EXPECT_EQ(s.svc->is_offline(), 1);
  EXPECT_EQ(s.svc->get_player_count(), -1);
  close(fd);
  EXPECT_EQ(s.svc->make_host("alpha", &name), 0);  // a new session this time
  EXPECT_EQ(s.svc->get_player_count(), 1);
}

// A receiver may end the session from inside a delivery, or fail with something other than a
// packet fault: the service neither touches the closed session again nor keeps its lock.
TEST_F(NetService, ReceiversThatCloseTheSessionOrFail) {
  t_service host, client;
  std::string name;
  ASSERT_NO_FATAL_FAILURE(HostAndJoin(host, client, &name));
  t_packet_probe probe(host.man, "i_probe:probe");
  const std::string object = "i_probe:probe";

  probe.fail = t_packet_probe::t_fail::OTHER;
  EXPECT_EQ(client.svc->send(&name, &object, "1", 1, NETSEND_GUARANTEED, 0.0f, nullptr), 1);
  EXPECT_EQ(client.svc->send(&name, &object, "2", 1, NETSEND_GUARANTEED, 0.0f, nullptr), 1);
  bool thrown = false;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(300);
  while (!thrown && std::chrono::steady_clock::now() < until) {
    client.Tick();
    try {
      host.Tick();
    } catch (const std::runtime_error&) {
      thrown = true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(thrown);
  // The lock was left: another thread can take it.
  auto count = std::async(std::launch::async, [&] { return host.svc->get_player_count(); });
  ASSERT_EQ(count.wait_for(std::chrono::seconds(300)), std::future_status::ready);
  EXPECT_EQ(count.get(), 2);
  // The packet after the failing one is still delivered.
  probe.fail = t_packet_probe::t_fail::NONE;
  ASSERT_TRUE(TickUntil({&host, &client}, [&] { return probe.got.size() == 2; }));
  EXPECT_EQ(probe.got[1].data, "2");

  // A receiver that ends the session: the packets queued behind it are dropped with it.
  probe.on_packet = [&] { host.svc->uninit(); };
  EXPECT_EQ(client.svc->send(&name, &object, "3", 1, NETSEND_GUARANTEED, 0.0f, nullptr), 1);
  EXPECT_EQ(client.svc->send(&name, &object, "4", 1, NETSEND_GUARANTEED, 0.0f, nullptr), 1);
  ASSERT_TRUE(TickUntil({&host, &client}, [&] { return host.svc->get_player_count() == -1; }));
  for (int i = 0; i < 5; ++i) host.Tick();
  EXPECT_EQ(probe.got.size(), 3u);
  EXPECT_EQ(host.svc->is_offline(), 1);
}

// No peer may join under the all-players group's name, the host's, an empty one or a player's
// own: a send to all still reaches every player, and a refused client says why. A name's control
// bytes and its bytes 0x80 to 0xFF reach the log escaped.
TEST_F(NetService, NamesThatStandForOthersAreRefusedAndControlAndHighBytesAreEscaped) {
  t_service host, client, twin;
  std::string name;
  ASSERT_EQ(host.svc->make_host("alpha", &name), 0);
  const std::string url = "tcp://127.0.0.1:" + std::to_string(port);
  for (const std::string& impostor : {std::string("all_players"), name, std::string()}) {
    plat::t_net_session raw([](const plat::t_net_event&) {}, NET_APP_ID, NET_APP_VERSION);
    EXPECT_EQ(raw.connect(url, impostor), plat::NET_BAD_NAME) << impostor;
  }
  ASSERT_EQ(client.svc->start_enum("be\x1B\x9Bt\xE4"), 0);
  ASSERT_TRUE(TickUntil({&host, &client}, [&] { return !client.Hosts().empty(); }));
  ASSERT_EQ(client.svc->connect(name, "be\x1B\x9Bt\xE4"), 0);
  ASSERT_TRUE(TickUntil({&host, &client}, [&] { return host.svc->get_player_count() == 2; }));
  EXPECT_TRUE(host.man.Has("Create player PC1_be\\x1B\\x9Bt\\xE4"));
  for (const std::string& line : host.man.log)
    for (char c : line) EXPECT_TRUE(c != '\x1B' && static_cast<unsigned char>(c) < 0x80) << line;

  ASSERT_EQ(twin.svc->start_enum("twin"), 0);
  ASSERT_TRUE(TickUntil({&host, &twin}, [&] { return !twin.Hosts().empty(); }));
  EXPECT_EQ(twin.svc->connect(name, "be\x1B\x9Bt\xE4"), 1);
  EXPECT_TRUE(
      twin.man.Has("Connect refused: the host has a player named PC1_be\\x1B\\x9Bt\\xE4 or does not allow the name."));
  EXPECT_EQ(host.svc->get_player_count(), 2);

  // A send to all from the host reaches the one real client.
  t_packet_probe probe(client.man, "i_probe:probe");
  const std::string object = "i_probe:probe";
  EXPECT_EQ(host.svc->send(nullptr, &object, "all", 3, NETSEND_GUARANTEED | NETSEND_NOLOOPBACK, 0.0f, nullptr), 1);
  ASSERT_TRUE(TickUntil({&host, &client}, [&] { return probe.got.size() == 1; }));
  EXPECT_EQ(probe.got[0].data, "all");
  EXPECT_EQ(probe.got[0].sender_name, name);
}

}  // namespace
