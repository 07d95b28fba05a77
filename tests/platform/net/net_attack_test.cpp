// A host facing hostile peers over loopback sockets: names that would stand for someone else,
// connections that never join or never read, a descriptor table that runs out, and forged
// enumeration queries.
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <time.h>

#include <atomic>
#include <memory>
#include <thread>

#include "byte_order.h"
#include "net_fixture.h"

using namespace plat;
using namespace net_test;

namespace {

TEST_F(NetSession, NamesThatWouldStandForSomeoneElseAreRefusedAtJoin) {
  t_peer host, alice;
  std::string url;
  ASSERT_EQ(host.session.host("tcp://127.0.0.1:0", "server", &url), NET_OK);
  host.session.reserve_name("all_players");
  host.session.set_name_rule([](std::string_view name) { return name.find(',') == std::string_view::npos; });
  ASSERT_EQ(alice.session.connect(url, "alice"), NET_OK);
  struct t_case {
    const char* what;
    std::string name;
  } const cases[] = {
      {"empty", ""},
      {"reserved", "all_players"},
      {"the host's", "server"},
      {"a player's", "alice"},
      {"against the host's rule", "alice, bob"},
  };
  for (const t_case& c : cases) {
    t_peer impostor;
    EXPECT_EQ(impostor.session.connect(url, c.name), NET_BAD_NAME) << c.what;
    EXPECT_EQ(impostor.Count(t_net_event_kind::CREATE_PLAYER), 0u) << c.what;
  }
  ASSERT_TRUE(PumpUntil({&host}, [&] { return host.Count(t_net_event_kind::INDICATE_CONNECT) == 6; }));
  EXPECT_EQ(host.Count(t_net_event_kind::CREATE_PLAYER), 2u);  // the host and alice only
  // A name is free again once its player has left.
  alice.session.close();
  ASSERT_TRUE(PumpUntil({&host}, [&] { return host.Count(t_net_event_kind::DESTROY_PLAYER) == 1; }));
  t_peer again;
  EXPECT_EQ(again.session.connect(url, "alice"), NET_OK);
}

// A game under way takes back only its own players, each with the key of his seat: a peer under a
// player's name without that key is refused before the player comes and after he has left, and a
// second connection under the name of a player who is in is refused. The host is told who was
// refused and why, and its answers to enumerations say its game is under way.
TEST_F(NetSession, AGameUnderWayTakesItsPlayersOnlyWithTheirSeatsKeys) {
  t_peer host;
  std::string url;
  host.session.accept_only({"beta", "gamma"});
  host.session.ask_key("beta", "k-beta");
  ASSERT_EQ(host.session.host("tcp://127.0.0.1:0", "alpha", &url), NET_OK);
  // An enumeration finds it as a game under way, not one to join.
  {
    t_peer finder;
    uint32_t handle = 0;
    ASSERT_EQ(finder.session.enumerate(url, -1, 20, &handle), NET_PENDING);
    ASSERT_TRUE(PumpUntil({&finder}, [&] { return finder.Count(t_net_event_kind::ENUM_RESPONSE) >= 1; }));
    EXPECT_TRUE(finder.Of(t_net_event_kind::ENUM_RESPONSE)[0].under_way);
    finder.session.cancel_all();
  }
  struct t_join {
    const char* what;
    std::string name, key;
    int32_t result;
  };
  const t_join before[] = {
      {"beta without his key", "beta", "", NET_NOT_ACCEPTED},
      {"beta with another key", "beta", "k-betb", NET_NOT_ACCEPTED},
      {"beta with a longer key", "beta", "k-beta!", NET_NOT_ACCEPTED},
      {"a newcomer", "delta", "k-beta", NET_NOT_ACCEPTED},
      {"a name no one may take", "", "", NET_BAD_NAME},
  };
  for (const t_join& c : before) {
    t_peer impostor;
    EXPECT_EQ(impostor.session.connect(url, c.name, c.key), c.result) << c.what;
  }
  t_peer beta, gamma;
  ASSERT_EQ(beta.session.connect(url, "beta", "k-beta"), NET_OK);
  ASSERT_EQ(gamma.session.connect(url, "gamma"), NET_OK);  // no key asked of gamma
  t_peer second;
  EXPECT_EQ(second.session.connect(url, "beta", "k-beta"), NET_BAD_NAME);
  ASSERT_TRUE(PumpUntil({&host}, [&] { return host.Count(t_net_event_kind::INDICATE_CONNECT) == 8; }));
  std::vector<int32_t> answers;
  for (const t_net_event& e : host.Of(t_net_event_kind::INDICATE_CONNECT)) answers.push_back(e.result);
  EXPECT_EQ(answers, (std::vector<int32_t>{NET_NOT_ACCEPTED, NET_NOT_ACCEPTED, NET_NOT_ACCEPTED, NET_NOT_ACCEPTED,
                                           NET_BAD_NAME, NET_OK, NET_OK, NET_BAD_NAME}));
  EXPECT_EQ(host.Of(t_net_event_kind::INDICATE_CONNECT)[3].name, "delta");
  // Beta's game ends; his name is still his seat's.
  beta.session.close();
  ASSERT_TRUE(PumpUntil({&host}, [&] { return host.Count(t_net_event_kind::DESTROY_PLAYER) == 1; }));
  t_peer after;
  EXPECT_EQ(after.session.connect(url, "beta"), NET_NOT_ACCEPTED);
  EXPECT_EQ(after.Count(t_net_event_kind::RECEIVE), 0u);
  t_peer back;
  EXPECT_EQ(back.session.connect(url, "beta", "k-beta"), NET_OK);
}

TEST_F(NetSession, AConnectionThatHasNotJoinedMaySendOnlyAHellosWorth) {
  t_peer host;
  std::string url;
  ASSERT_EQ(host.session.host("tcp://127.0.0.1:0", "server", &url), NET_OK);
  const uint32_t over = NET_MAX_HELLO_FRAME + 1;
  const std::vector<std::vector<uint8_t>> heads = {
      {0, 0, 0, 4},  // the start of a 64 MiB frame
      {static_cast<uint8_t>(over), static_cast<uint8_t>(over >> 8), 0, 0},
  };
  for (const auto& head : heads) {
    t_raw raw(url);
    ASSERT_TRUE(raw.ok);
    raw.Send(head);
    EXPECT_TRUE(raw.Closed()) << "a frame of " << LoadLe32(head.data()) << " bytes was waited for";
  }
  // The largest HELLO is taken, and once joined a client may send large frames.
  t_raw raw(url);
  raw.Send(Hello(std::string(NET_MAX_NAME, 'n')));
  ASSERT_TRUE(PumpUntil({&host}, [&] { return host.Count(t_net_event_kind::CREATE_PLAYER) == 2; }));
  t_net_frame send{NET_FRAME_SEND, NET_ALL_PLAYERS, 0, 0, "", std::vector<uint8_t>(1 << 20, 7), ""};
  raw.Send(net_encode_frame(send));
  ASSERT_TRUE(PumpUntil({&host}, [&] { return host.Count(t_net_event_kind::RECEIVE) == 1; }));
  EXPECT_EQ(host.Of(t_net_event_kind::RECEIVE)[0].data.size(), 1u << 20);
}

TEST_F(NetSession, AClientThatDoesNotReadIsDroppedOnceItsQueueIsFull) {
  t_peer host, watcher;
  std::string url;
  ASSERT_EQ(host.session.host("tcp://127.0.0.1:0", "server", &url), NET_OK);
  ASSERT_EQ(watcher.session.connect(url, "watch"), NET_OK);
  t_raw sink(url);
  const int small = 4096;
  setsockopt(sink.fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  sink.Send(Hello("sink"));
  ASSERT_TRUE(PumpUntil({&host}, [&] { return host.Count(t_net_event_kind::CREATE_PLAYER) == 3; }));
  const uint32_t sink_id = host.Of(t_net_event_kind::CREATE_PLAYER).back().player;
  // Twice the queue's bound is offered in 1 MiB sends; the sink reads nothing.
  const std::vector<uint8_t> block(1 << 20, 1);
  size_t sent = 0;
  for (; sent < 2 * NET_MAX_QUEUE_BYTES / block.size(); ++sent) {
    const int32_t r = host.session.send(sink_id, block.data(), block.size(), 0, 0, nullptr);
    if (r == NET_NO_PLAYER) break;
    ASSERT_EQ(r, NET_PENDING);
  }
  EXPECT_LT(sent, 2 * NET_MAX_QUEUE_BYTES / block.size()) << "the sink was never dropped";
  EXPECT_LE(sent * block.size(), NET_MAX_QUEUE_BYTES + (16u << 20));
  ASSERT_TRUE(PumpUntil({&host, &watcher}, [&] {
    return host.Count(t_net_event_kind::DESTROY_PLAYER) == 1 && watcher.Count(t_net_event_kind::DESTROY_PLAYER) == 1;
  }));
  EXPECT_EQ(host.Of(t_net_event_kind::DESTROY_PLAYER)[0].player, sink_id);
  EXPECT_EQ(watcher.Of(t_net_event_kind::DESTROY_PLAYER)[0].name, "sink");
  // Sends queued for the sink complete as failed; the session goes on.
  ASSERT_TRUE(PumpUntil({&host}, [&] { return host.Count(t_net_event_kind::SEND_COMPLETE) == sent; }));
  EXPECT_NE(host.Of(t_net_event_kind::SEND_COMPLETE).back().result, NET_OK);
  EXPECT_EQ(watcher.session.send(NET_ALL_PLAYERS, "x", 1, NET_SEND_SYNC | NET_SEND_NO_LOOPBACK, 1000, nullptr), NET_OK);
  ASSERT_TRUE(PumpUntil({&host}, [&] { return host.Count(t_net_event_kind::RECEIVE) == 1; }));
}

// A player who sends large frames to all faster than another takes them is held back by the host
// (it reads nothing more from him while NET_MAX_RELAY_BYTES of his are queued), so the slow
// player's queue never passes its bound for another's traffic: he is not dropped, and once he
// reads, every frame reaches him and the other players.
TEST_F(NetSession, AFloodingSenderIsHeldBackAndNeverGetsASlowerPlayerDropped) {
  t_peer host, watch;
  std::string url;
  ASSERT_EQ(host.session.host("tcp://127.0.0.1:0", "server", &url), NET_OK);
  ASSERT_EQ(watch.session.connect(url, "watch"), NET_OK);
  t_raw slow(url), flood(url);
  ASSERT_TRUE(slow.ok && flood.ok);
  slow.Send(Hello("slow"));
  flood.Send(Hello("flood"));
  ASSERT_TRUE(PumpUntil({&host, &watch}, [&] { return watch.Count(t_net_event_kind::CREATE_PLAYER) == 4; }));
  // Frames enough to pass the slow player's queue bound, if they were all queued for him.
  constexpr size_t FRAME = 2u << 20;
  const size_t frames = NET_MAX_QUEUE_BYTES / FRAME + 8;
  t_net_frame send;
  send.type = NET_FRAME_SEND;
  send.a = NET_ALL_PLAYERS;
  send.data.assign(FRAME, 0x5A);
  const std::vector<uint8_t> bytes = net_encode_frame(send);
  std::atomic<bool> flood_done{false};
  std::thread flooder([&] {
    for (size_t i = 0; i < frames; ++i)
      if (::send(flood.fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(bytes.size())) break;
    flood_done = true;
  });
  // Counts the frames the host and the watcher took, and forgets their bytes.
  size_t at_host = 0, at_watch = 0;
  auto count = [](t_peer& peer, size_t& n) {
    for (const t_net_event& e : peer.events) n += e.kind == t_net_event_kind::RECEIVE;
    std::erase_if(peer.events, [](const t_net_event& e) { return e.kind == t_net_event_kind::RECEIVE; });
  };
  auto slow_dropped = [&] { return host.Count(t_net_event_kind::DESTROY_PLAYER) != 0; };
  // The slow player reads nothing until the flooder is held: the host has taken a relay bound's
  // worth, the watcher has all of it, and the flooder's bytes wait in its socket.
  auto held = [&] {
    int unsent = 0;
    ioctl(flood.fd, TIOCOUTQ, &unsent);
    return at_host * FRAME > NET_MAX_RELAY_BYTES && at_watch == at_host && unsent > 0;
  };
  ASSERT_TRUE(PumpWhileMoving(
      {&host, &watch},
      [&] {
        count(host, at_host);
        count(watch, at_watch);
        return slow_dropped() || flood_done || held();
      },
      [&] { return at_host + at_watch; }));
  EXPECT_FALSE(slow_dropped());
  EXPECT_FALSE(flood_done) << "all " << frames << " frames were taken while the slow player read nothing";
  // What the host took of him: the relay bound, a frame past it and what the sockets hold.
  EXPECT_LT(at_host * FRAME, NET_MAX_QUEUE_BYTES / 2);
  // The slow player reads: the flooder is let go and everything arrives everywhere.
  std::atomic<size_t> slow_bytes{0};
  std::thread reader([&] {
    std::vector<uint8_t> buffer(1 << 16);
    for (;;) {
      const ssize_t n = recv(slow.fd, buffer.data(), buffer.size(), 0);
      if (n <= 0) break;
      slow_bytes += static_cast<size_t>(n);
    }
  });
  const bool all = PumpWhileMoving(
      {&host, &watch},
      [&] {
        count(host, at_host);
        count(watch, at_watch);
        return flood_done && at_watch == frames && slow_bytes >= frames * FRAME;
      },
      [&] { return at_host + at_watch + slow_bytes; });
  shutdown(slow.fd, SHUT_RDWR);
  flooder.join();
  reader.join();
  EXPECT_TRUE(all) << at_watch << " of " << frames << " frames reached the watcher, " << at_host << " the host, "
                   << slow_bytes << " bytes the slow player";
  EXPECT_FALSE(slow_dropped());
}

TEST_F(NetSession, SilentConnectionsArePushedOutAndTimedOut) {
  t_peer host;
  std::string url;
  ASSERT_EQ(host.session.host("tcp://127.0.0.1:0", "server", &url), NET_OK);
  std::vector<std::unique_ptr<t_raw>> silent;
  for (size_t i = 0; i < NET_MAX_UNJOINED + 4; ++i) {
    silent.push_back(std::make_unique<t_raw>(url));
    ASSERT_TRUE(silent.back()->ok);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));  // in order of age
  }
  // The oldest make room for the newest; a player joins at once.
  for (size_t i = 0; i < 4; ++i) EXPECT_TRUE(silent[i]->Closed()) << i;
  t_peer player;
  EXPECT_EQ(player.session.connect(url, "player"), NET_OK);
  // The others are closed once the handshake time is over; the player stays.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(silent.back()->Closed(static_cast<int>(NET_HELLO_TIMEOUT_MS / 1000) + 3));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(NET_HELLO_TIMEOUT_MS / 2));
  host.session.deliver();
  EXPECT_EQ(host.Count(t_net_event_kind::DESTROY_PLAYER), 0u);
}

// Out of descriptors, the host neither spins on its listener nor loses the connections waiting
// in it: they are taken once descriptors are free again.
TEST_F(NetSession, RunningOutOfDescriptorsNeitherSpinsNorLocksPlayersOut) {
  t_peer host;
  std::string url;
  ASSERT_EQ(host.session.host("tcp://127.0.0.1:0", "server", &url), NET_OK);
  std::string h;
  int32_t port = 0;
  ASSERT_TRUE(net_parse_url(url, &h, &port));
  int waiting[4];
  for (int& fd : waiting) fd = socket(AF_INET, SOCK_STREAM, 0);
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  const int lowest_free = dup(0);
  ::close(lowest_free);
  rlimit low = saved;
  low.rlim_cur = static_cast<rlim_t>(lowest_free);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(port));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  for (int fd : waiting) EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
  timespec cpu0{}, cpu1{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu0);
  std::this_thread::sleep_for(std::chrono::seconds(1));
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu1);
  setrlimit(RLIMIT_NOFILE, &saved);
  const double cpu = static_cast<double>(cpu1.tv_sec - cpu0.tv_sec) + (cpu1.tv_nsec - cpu0.tv_nsec) * 1e-9;
  EXPECT_LT(cpu, 0.3) << "seconds of CPU in one second of waiting";
  // With descriptors back, a connection that waited joins.
  ASSERT_EQ(::send(waiting[0], Hello("late").data(), Hello("late").size(), MSG_NOSIGNAL),
            static_cast<ssize_t>(Hello("late").size()));
  EXPECT_TRUE(PumpUntil({&host}, [&] { return host.Count(t_net_event_kind::CREATE_PLAYER) == 2; }));
  for (int fd : waiting) ::close(fd);
}

// An enumeration query from a forged address gets back no more bytes than it carried: a short
// query gets nothing, a padded one an answer no larger than itself.
TEST_F(NetSession, EnumerationAnswersAreNoLargerThanTheirQueries) {
  t_peer host;
  std::string url;
  ASSERT_EQ(host.session.host("tcp://127.0.0.1:0", std::string(NET_MAX_NAME, 's'), &url), NET_OK);
  std::string h;
  int32_t port = 0;
  ASSERT_TRUE(net_parse_url(url, &h, &port));
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  timeval tv{0, 300000};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(port));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  for (size_t size : {size_t{20}, NET_ENUM_QUERY_SIZE - 1, NET_ENUM_QUERY_SIZE}) {
    std::vector<uint8_t> query(size, 0);
    StoreLe32(query.data(), NET_ENUM_QUERY);
    StoreLe32(query.data() + 4, APP);
    StoreLe32(query.data() + 8, 1);
    sendto(fd, query.data(), query.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    uint8_t answer[1024];
    const ssize_t n = recv(fd, answer, sizeof answer, 0);
    if (size < NET_ENUM_QUERY_SIZE) {
      EXPECT_LT(n, 0) << "a query of " << size << " bytes was answered";
    } else {
      EXPECT_EQ(n, static_cast<ssize_t>(24 + NET_MAX_NAME));
      EXPECT_LE(n, static_cast<ssize_t>(size));
    }
  }
  ::close(fd);
}

}  // namespace
