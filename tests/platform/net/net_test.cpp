// Peer sessions over loopback sockets: enumeration, joining, relayed sends, loopback, completions,
// the host leaving, refusals; the frame decoder and URLs.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "net.h"
#include "net_fixture.h"

using namespace plat;
using namespace net_test;

namespace {

// One session is carried through its whole life, so each stage builds on the players and ids left
// by the one before. Events pile up in each peer's list, so the expected counts are running totals
// until a list is cleared.
TEST_F(NetSession, ThreePeersFindJoinRelayAndEndWithTheHost) {
  t_peer host, a, b;
  std::string url;
  ASSERT_EQ(host.session.host("tcp://127.0.0.1:0", "server", &url), NET_OK);
  ASSERT_EQ(host.Count(t_net_event_kind::CREATE_PLAYER), 1u);  // delivered before host() returned
  std::string h;
  // Starts at -1, which is also what the parser gives for a URL without a port. The host asked for
  // port 0, so a value above 0 shows that the URL handed back carries the port really bound.
  int32_t port = -1;
  ASSERT_TRUE(net_parse_url(url, &h, &port));
  EXPECT_EQ(h, "127.0.0.1");
  ASSERT_GT(port, 0);

  // An endless enumeration finds the host, and cancel stops it.
  uint32_t enum_handle = 0;
  ASSERT_EQ(a.session.enumerate(net_make_url("", static_cast<uint16_t>(port)), -1, 20, &enum_handle), NET_PENDING);
  ASSERT_TRUE(PumpUntil({&a}, [&] { return a.Count(t_net_event_kind::ENUM_RESPONSE) >= 2; }));
  const t_net_event found = a.Of(t_net_event_kind::ENUM_RESPONSE).front();
  EXPECT_EQ(found.name, "server");
  EXPECT_EQ(found.address, url);
  EXPECT_FALSE(found.under_way);
  a.session.cancel_all();
  ASSERT_TRUE(PumpUntil({&a}, [&] { return a.Count(t_net_event_kind::ASYNC_COMPLETE) == 1; }));
  EXPECT_EQ(a.Of(t_net_event_kind::ASYNC_COMPLETE)[0].handle, enum_handle);
  EXPECT_EQ(a.Of(t_net_event_kind::ASYNC_COMPLETE)[0].result, NET_CANCELLED);
  // The pause lets late answers come in. Clearing before deliver() means the count below covers
  // only what is handed over from here on, not the answers already seen.
  std::this_thread::sleep_for(std::chrono::milliseconds(80));
  a.events.clear();
  a.session.deliver();
  EXPECT_EQ(a.Count(t_net_event_kind::ENUM_RESPONSE), 0u) << "answers kept coming after the cancel";

  // Joins with the address exactly as the enumeration reported it, so an answer alone is enough to
  // connect.
  ASSERT_EQ(a.session.connect(found.address, "alice"), NET_OK);
  ASSERT_EQ(b.session.connect(url, "bob"), NET_OK);
  // The three are the host's player, alice and bob himself: a newcomer is also told of those who
  // were in before him.
  EXPECT_EQ(b.Count(t_net_event_kind::CREATE_PLAYER), 3u);  // before connect returned
  ASSERT_TRUE(PumpUntil({&host, &a, &b}, [&] {
    return host.Count(t_net_event_kind::CREATE_PLAYER) == 3 && a.Count(t_net_event_kind::CREATE_PLAYER) == 3;
  }));
  // Only the two joins are indicated; the host's own player raises no such event.
  EXPECT_EQ(host.Count(t_net_event_kind::INDICATE_CONNECT), 2u);
  const uint32_t id_a = a.session.local_player(), id_b = b.session.local_player();
  std::string name;
  ASSERT_TRUE(b.session.peer_name(id_a, &name));
  EXPECT_EQ(name, "alice");

  // 1,000 guaranteed sends relayed from one client to the other arrive in order, from the sender.
  std::set<uint32_t> handles;
  for (uint32_t i = 0; i < 1000; ++i) {
    uint32_t handle = 0;
    // The payload is the loop counter itself, so the receiver can check the order from the data
    // alone.
    ASSERT_EQ(a.session.send(id_b, &i, sizeof i, NET_SEND_GUARANTEED, 0, &handle), NET_PENDING);
    handles.insert(handle);
  }
  // The host is not pumped here: relaying between two clients must not depend on the host's
  // program delivering its own events.
  ASSERT_TRUE(PumpUntil({&a, &b}, [&] {
    return b.Count(t_net_event_kind::RECEIVE) == 1000 && a.Count(t_net_event_kind::SEND_COMPLETE) == 1000;
  }));
  uint32_t expect = 0;
  for (const auto& e : b.Of(t_net_event_kind::RECEIVE)) {
    // The event names the client who sent the data, not the host that passed it on.
    ASSERT_EQ(e.player, id_a);
    uint32_t got = 0;
    ASSERT_EQ(e.data.size(), sizeof got);
    std::memcpy(&got, e.data.data(), sizeof got);
    ASSERT_EQ(got, expect++);
  }
  std::set<uint32_t> completed;
  for (const auto& e : a.Of(t_net_event_kind::SEND_COMPLETE)) {
    EXPECT_EQ(e.result, NET_OK);
    completed.insert(e.handle);
  }
  EXPECT_EQ(completed, handles);
  EXPECT_EQ(host.Count(t_net_event_kind::RECEIVE), 0u);

  // A send to all loops back unless told not to; a synchronous one has no handle.
  a.events.clear();
  b.events.clear();
  host.events.clear();
  const char first[] = "1", second[] = "2";
  EXPECT_EQ(a.session.send(NET_ALL_PLAYERS, first, 1, NET_SEND_SYNC, 1000, nullptr), NET_OK);
  uint32_t handle = 0;
  EXPECT_EQ(a.session.send(NET_ALL_PLAYERS, second, 1, NET_SEND_NO_LOOPBACK, 0, &handle), NET_PENDING);
  // The host and bob get both sends, but alice gets one completion: the synchronous send reported
  // its result by returning, so only the second, with a handle, completes by event.
  ASSERT_TRUE(PumpUntil({&host, &a, &b}, [&] {
    return host.Count(t_net_event_kind::RECEIVE) == 2 && b.Count(t_net_event_kind::RECEIVE) == 2 &&
           a.Count(t_net_event_kind::SEND_COMPLETE) == 1;
  }));
  // Of her two sends only "1" comes back to alice, as "2" was sent with NET_SEND_NO_LOOPBACK.
  ASSERT_EQ(a.Count(t_net_event_kind::RECEIVE), 1u);
  EXPECT_EQ(a.Of(t_net_event_kind::RECEIVE)[0].data, std::vector<uint8_t>{'1'});
  EXPECT_EQ(a.Of(t_net_event_kind::RECEIVE)[0].player, id_a);
  EXPECT_EQ(a.Of(t_net_event_kind::SEND_COMPLETE)[0].handle, handle);
  EXPECT_EQ(host.Of(t_net_event_kind::RECEIVE)[1].player, id_a);
  // An id that no player has is refused by the call itself, not by a later completion.
  EXPECT_EQ(a.session.send(9999, first, 1, 0, 0, nullptr), NET_NO_PLAYER);

  // The host leaves: every player is destroyed on each client and the session is over.
  host.session.close();
  ASSERT_TRUE(PumpUntil({&a, &b}, [&] {
    return a.Count(t_net_event_kind::DESTROY_PLAYER) == 3 && b.Count(t_net_event_kind::DESTROY_PLAYER) == 3;
  }));
  // A client's own player is the last to go, after the others have been destroyed.
  EXPECT_EQ(a.Of(t_net_event_kind::DESTROY_PLAYER).back().player, id_a);
  EXPECT_EQ(a.session.send(NET_ALL_PLAYERS, first, 1, 0, 0, nullptr), NET_NO_SESSION);
  for (t_peer* p : {&host, &a, &b}) EXPECT_FALSE(p->off_thread);
}

TEST_F(NetSession, AClientLeavingIsDestroyedEverywhere) {
  t_peer host, a, b;
  std::string url;
  ASSERT_EQ(host.session.host("tcp://127.0.0.1:0", "server", &url), NET_OK);
  ASSERT_EQ(a.session.connect(url, "alice"), NET_OK);
  ASSERT_EQ(b.session.connect(url, "bob"), NET_OK);
  // The id is taken while bob is still in the session, as it is needed to recognise his removal
  // after the close.
  const uint32_t id_b = b.session.local_player();
  b.session.close();
  ASSERT_TRUE(PumpUntil({&host, &a}, [&] {
    return host.Count(t_net_event_kind::DESTROY_PLAYER) == 1 && a.Count(t_net_event_kind::DESTROY_PLAYER) == 1;
  }));
  EXPECT_EQ(host.Of(t_net_event_kind::DESTROY_PLAYER)[0].player, id_b);
  EXPECT_EQ(a.Of(t_net_event_kind::DESTROY_PLAYER)[0].name, "bob");
  EXPECT_FALSE(a.session.peer_name(id_b, nullptr));
}

TEST_F(NetSession, ForeignAppsVersionsAndLongNamesAreRefused) {
  t_peer host;
  std::string url;
  ASSERT_EQ(host.session.host("tcp://127.0.0.1:0", "server", &url), NET_OK);
  t_peer other_app(APP + 1), other_version(APP, 2), fine;
  EXPECT_EQ(other_app.session.connect(url, "x"), NET_REFUSED);
  EXPECT_EQ(other_version.session.connect(url, "y"), NET_REFUSED);
  EXPECT_EQ(other_app.Count(t_net_event_kind::CREATE_PLAYER), 0u);
  // A name's length travels in one byte of the frame, so 255 is the longest. The 256 is refused as
  // a bad argument, and the same session can still connect afterwards.
  EXPECT_EQ(fine.session.connect(url, std::string(256, 'n')), NET_BAD_ARGUMENT);
  EXPECT_EQ(fine.session.connect(url, std::string(255, 'n')), NET_OK);

  // A foreign enumeration gets no answer.
  uint32_t handle = 0;
  ASSERT_EQ(other_app.session.enumerate(url, 3, 10, &handle), NET_PENDING);
  // Three rounds end by themselves. NET_OK says that the enumeration ran to its end, not that it
  // found a host, and waiting for it first is what gives the zero count its meaning.
  ASSERT_TRUE(PumpUntil({&other_app}, [&] { return other_app.Count(t_net_event_kind::ASYNC_COMPLETE) == 1; }));
  EXPECT_EQ(other_app.Count(t_net_event_kind::ENUM_RESPONSE), 0u);
  EXPECT_EQ(other_app.Of(t_net_event_kind::ASYNC_COMPLETE)[0].result, NET_OK);
}

TEST_F(NetSession, ABadFrameDropsItsConnectionAndItsPlayer) {
  t_peer host, watcher;
  std::string url;
  ASSERT_EQ(host.session.host("tcp://127.0.0.1:0", "server", &url), NET_OK);
  ASSERT_EQ(watcher.session.connect(url, "watch"), NET_OK);
  t_net_frame hello;
  hello.type = NET_FRAME_HELLO;
  hello.a = APP;
  hello.b = 1;
  hello.name = "raw";
  // The first four bytes are the frame's length, lowest byte first: 01 00 00 04 is 0x04000001, one
  // byte over the 64 MiB cap.
  const std::vector<std::vector<uint8_t>> bad = {
      {0, 0, 0, 0},                                                          // empty frame
      {0x01, 0x00, 0x00, 0x04},                                              // 64 MiB + 1
      {2, 0, 0, 0, 99, 0},                                                   // unknown type
      net_encode_frame(t_net_frame{NET_FRAME_RELAY, 1, 0, 0, "", {1}, ""}),  // a host's frame from a client
  };
  for (size_t i = 0; i < bad.size(); ++i) {
    SCOPED_TRACE(i);
    t_raw raw(url);
    ASSERT_TRUE(raw.ok);
    raw.Send(net_encode_frame(hello));
    // The raw client must be a player before it sends the bad frame, or there would be no player
    // to destroy. The watcher's total is the host, itself and one raw player a round: 3 for i = 0,
    // 6 for i = 3.
    ASSERT_TRUE(PumpUntil({&host, &watcher}, [&] { return watcher.Count(t_net_event_kind::CREATE_PLAYER) == 3 + i; }));
    raw.Send(bad[i]);
    EXPECT_TRUE(raw.Closed());
    // Also frees the name "raw" for the next round, whose HELLO would be refused while the earlier
    // player still held it.
    ASSERT_TRUE(PumpUntil({&host, &watcher}, [&] { return watcher.Count(t_net_event_kind::DESTROY_PLAYER) == 1 + i; }));
  }
  // The session goes on.
  EXPECT_EQ(watcher.session.send(NET_ALL_PLAYERS, "x", 1, NET_SEND_SYNC | NET_SEND_NO_LOOPBACK, 1000, nullptr), NET_OK);
  ASSERT_TRUE(PumpUntil({&host}, [&] { return host.Count(t_net_event_kind::RECEIVE) == 1; }));
  EXPECT_EQ(host.Of(t_net_event_kind::RECEIVE)[0].player, watcher.session.local_player());
}

TEST(NetFrames, DecoderCutsStreamsAndRefusesBadFrames) {
  t_net_frame add{NET_FRAME_PLAYER_ADD, 5, 0, 0, "pc", {}, ""};
  t_net_frame relay{NET_FRAME_RELAY, 5, 0, 0, "", {1, 2, 3}, ""};
  std::vector<uint8_t> stream = net_encode_frame(add);
  const std::vector<uint8_t> second = net_encode_frame(relay);
  stream.insert(stream.end(), second.begin(), second.end());
  t_net_frame_decoder decoder;
  t_net_frame frame;
  std::vector<t_net_frame> got;
  for (uint8_t byte : stream) {  // one byte at a time
    // next() gives 1 for a whole frame, 0 when it needs more bytes and -1 for a bad frame. Feeding
    // single bytes tries a cut at every place, inside the length as well as between the two
    // frames.
    decoder.feed(&byte, 1);
    while (decoder.next(frame) == 1) got.push_back(frame);
  }
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].name, "pc");
  EXPECT_EQ(got[0].a, 5u);
  EXPECT_EQ(got[1].data, relay.data);

  struct t_case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  // The length counts what follows it: type (1), id (4), name length (1) and name. With one letter
  // that is 7, but the name claims 5 bytes; with two letters it is 8, but a claimed length of 1
  // leaves "b" over. The short welcome has three bytes after its type, too few for an id.
  const t_case cases[] = {
      {"zero length", {0, 0, 0, 0}},
      {"over the cap", {1, 0, 0, 4, 1}},
      {"unknown type", {1, 0, 0, 0, 0}},
      {"name longer than its frame", {7, 0, 0, 0, NET_FRAME_PLAYER_ADD, 1, 0, 0, 0, 5, 'a'}},
      {"name shorter than its frame", {8, 0, 0, 0, NET_FRAME_PLAYER_ADD, 1, 0, 0, 0, 1, 'a', 'b'}},
      {"player id 0", {6, 0, 0, 0, NET_FRAME_PLAYER_ADD, 0, 0, 0, 0, 0}},
      {"short welcome", {4, 0, 0, 0, NET_FRAME_WELCOME, 1, 0, 0}},
      {"relay from no one", {5, 0, 0, 0, NET_FRAME_RELAY, 0, 0, 0, 0}},
  };
  for (const t_case& c : cases) {
    // Each case gets a new decoder, so no bytes or refusal carry over from the case before.
    t_net_frame_decoder d;
    d.feed(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(d.next(frame), -1) << c.what;
  }
  t_net_frame_decoder partial;
  // These bytes read 0x04000000, which is 67,108,864. The cap itself is allowed, while one more is
  // refused above from the length alone, before the body has come.
  const uint8_t head[] = {0, 0, 0, 4};  // exactly the cap: waits for the bytes
  partial.feed(head, sizeof head);
  EXPECT_EQ(partial.next(frame), 0);
}

TEST(NetFrames, UrlsPortsAndComputerName) {
  struct t_case {
    const char* url;
    bool ok;
    const char* host;
    int32_t port;
  };
  // A port of -1 means that the URL names none, which differs from a written 0. 65536 is one past
  // the largest 16-bit port.
  const t_case cases[] = {
      {"tcp://127.0.0.1:2302", true, "127.0.0.1", 2302},
      {"tcp://pc1", true, "pc1", -1},
      {"tcp://:0", true, "", 0},
      {"tcp://", true, "", -1},
      {"tcp://h:65536", false, "", 0},
      {"udp://h:1", false, "", 0},
      {"tcp://h:x", false, "", 0},
      {"tcp://a b:1", false, "", 0},
  };
  for (const t_case& c : cases) {
    std::string host;
    // No case expects 7, so a port that the parser left unset would show. For refused URLs the
    // outputs are not looked at.
    int32_t port = 7;
    EXPECT_EQ(net_parse_url(c.url, &host, &port), c.ok) << c.url;
    if (c.ok) {
      EXPECT_EQ(host, c.host) << c.url;
      EXPECT_EQ(port, c.port) << c.url;
    }
  }
  EXPECT_EQ(net_make_url("10.0.0.2", 80), "tcp://10.0.0.2:80");
  setenv("FERRUM_NET_PORT", "4000", 1);
  EXPECT_EQ(net_default_port(), 4000);
  // 70000 does not fit a port, so the default is used. The changed answer also shows that the
  // variable is read at each call and not kept from the first.
  setenv("FERRUM_NET_PORT", "70000", 1);
  EXPECT_EQ(net_default_port(), NET_DEFAULT_PORT);
  // The environment belongs to the whole process, so the variable is removed before other tests
  // can see it.
  unsetenv("FERRUM_NET_PORT");

  set_computer_name("PC1");
  EXPECT_EQ(computer_name(), "PC1");
  set_computer_name("");
  const std::string real = computer_name();
  // This name depends on the machine that runs the test, so only its form is checked: at most 16
  // bytes and no dot, hence no domain part.
  EXPECT_LE(real.size(), 16u);
  EXPECT_EQ(real.find('.'), std::string::npos);
}

}  // namespace
