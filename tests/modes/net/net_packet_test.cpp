// Network packets: the builder's bytes and the reader's checks, through an object manager that
// keeps its log.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

#include "net/t_net_packet.h"
#include "net_fixture.h"

namespace {

// Checks the packet format from both ends. BuildNetPacket must write a 28-byte header of seven
// little-endian words, then the name and the payload; ReadNetPacket must deliver, count as sync or
// refuse what it gets. The NetReader fixture builds good packets, the tests damage single header
// words with Put32, and both the result and the exact log lines are compared.
std::string Hex(const uint8_t* p, size_t n) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    out += digits[p[i] >> 4];
    out += digits[p[i] & 15];
  }
  return out;
}

// Writes v low byte first over four existing bytes, so at + 4 must not pass the end: 20 becomes 14
// 00 00 00.
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

TEST(NetPacket, BuilderGoldens) {
  std::vector<uint8_t> buffer;
  const std::vector<uint8_t> payload(272, 0xAB);
  const uint32_t n = BuildNetPacket(buffer, "i_menumode:menumode", payload.data(), 272, 0);
  // 28 header bytes + 19 of name + 272 of payload.
  ASSERT_EQ(n, 319u);
  // In order: magic, kind, head size 24, offset 24 of the name length, payload offset 47 (28 +
  // 19), payload length 272, name length 19.
  EXPECT_EQ(Hex(buffer.data(), 28),
            "4850514A"
            "00000000"
            "18000000"
            "18000000"
            "2F000000"
            "10010000"
            "13000000");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.data() + 28), 19), "i_menumode:menumode");
  EXPECT_EQ(std::vector<uint8_t>(buffer.begin() + 47, buffer.begin() + 319), payload);

  // The service's sync packet: its own name, no payload, kind 1. The buffer keeps its size.
  std::vector<uint8_t> before(buffer.begin(), buffer.begin() + 319);
  const uint32_t s = BuildNetPacket(buffer, "i_netclientmenu:netclientmenu", nullptr, 0, NET_PACKET_SYNC_FLAG);
  EXPECT_EQ(s, 57u);
  // The buffer is not shrunk, so only the returned length, 28 + 29 = 57, tells where the packet
  // ends.
  EXPECT_EQ(buffer.size(), 319u);
  EXPECT_EQ(Hex(buffer.data(), 28),
            "4850514A"
            "01000000"
            "18000000"
            "18000000"
            "39000000"
            "00000000"
            "1D000000");
  // The second build overwrote the first.
  EXPECT_NE(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 57),
            std::vector<uint8_t>(before.begin(), before.begin() + 57));

  // A packet whose length would pass 32 bits is not built: nothing is written or read, and the
  // buffer is untouched (the size is never trusted to match the data).
  const std::vector<uint8_t> kept = buffer;
  // In 32 bits the sum 28 + 19 + 4294967265 would wrap to 16, a length that looks harmless.
  EXPECT_EQ(BuildNetPacket(buffer, "i_menumode:menumode", payload.data(), UINT32_MAX - 30, 0), 0u);
  EXPECT_EQ(buffer, kept);
  // Null data counts no payload bytes, whatever the size says.
  EXPECT_EQ(BuildNetPacket(buffer, "i_a:b", nullptr, 1000, 0), 33u);
  EXPECT_EQ(Hex(buffer.data() + 20, 4), "00000000");
}

class NetReader : public ::testing::Test {
 protected:
  // man is declared first, so it exists before the service and the probe that are built on it, and
  // is destroyed after them.
  NetReader() : service(&man, "i_netclientmenu:netclientmenu", 0), probe(man, "i_probe:probe") {}

  std::vector<uint8_t> Packet(const std::string& name, const std::string& payload) {
    std::vector<uint8_t> b;
    const uint32_t n = BuildNetPacket(b, name, payload.data(), static_cast<uint32_t>(payload.size()), 0);
    // The reader is given the vector's size as the received size, so it must equal the packet's
    // length.
    b.resize(n);
    return b;
  }
  t_net_read Read(const std::vector<uint8_t>& b) {
    // The count goes in by pointer, so a sync packet lowers the fixture's own sync. Player 7 and
    // his name come back in the probe's record.
    t_net_read_ctx ctx{&service, &sync, 7, "PC1_beta"};
    return ReadNetPacket(b.data(), b.size(), ctx);
  }

  t_log_objman man;
  h_object service;
  t_packet_probe probe;
  uint32_t sync = 1;
};

// The cases share one manager and one sync count, so their order matters: "kind 3" lowers sync
// from 1 to 0, and the same packet then fails as "sync at 0".
TEST_F(NetReader, ChecksTable) {
  struct t_case {
    const char* what;
    std::vector<uint8_t> packet;
    t_net_read result;
    std::vector<std::string> log;
  };
  std::vector<uint8_t> empty = Packet("", "");
  // 28 + 13 + 3 = 44 bytes, with the payload at offset 41. The damaged copies below each change
  // one thing in it.
  std::vector<uint8_t> exact = Packet("i_probe:probe", "abc");
  std::vector<uint8_t> short_one(exact.begin(), exact.end() - 1);
  std::vector<uint8_t> sync3 = empty;
  // 3 has the low bit set and another besides, so kind is tested as a flag and not for being equal
  // to 1.
  Put32(sync3, 4, 3);
  std::vector<uint8_t> magic = exact;
  magic[0] = 'Z';
  std::vector<uint8_t> head = exact;
  Put32(head, 8, 20);
  std::vector<uint8_t> name_offset = exact;
  Put32(name_offset, 12, 20);
  std::vector<uint8_t> payload_offset = exact;
  Put32(payload_offset, 16, 0);
  std::vector<uint8_t> huge_name = exact;
  Put32(huge_name, 24, 0xFFFFFFFF);
  std::vector<uint8_t> huge_payload = exact;
  // Added up in 32 bits, 41 + 0xFFFFFFF0 wraps to 25, which would seem to fit in 44 bytes; the
  // reader must still refuse it.
  Put32(huge_payload, 20, 0xFFFFFFF0);
  const t_case cases[] = {
      {"27 bytes",
       std::vector<uint8_t>(empty.begin(), empty.end() - 1),
       t_net_read::BAD,
       {"Bad packet size!", "Recv bad packet!"}},
      {"28 bytes, n = p = 0", empty, t_net_read::BAD, {"Recv to ", "Unable to find object !", "Recv bad packet!"}},
      {"28 + n + p bytes", exact, t_net_read::DELIVERED, {"Recv to i_probe:probe"}},
      {"one byte short", short_one, t_net_read::BAD, {"Bad string size!", "Recv bad packet!"}},
      {"kind 3", sync3, t_net_read::SYNC, {"Sync packet."}},
      {"sync at 0", sync3, t_net_read::BAD, {"Sync packet.", "Recv: bad sync!", "Recv bad packet!"}},
      {"magic", magic, t_net_read::BAD, {"Bad head id or size!", "Recv bad packet!"}},
      {"head size", head, t_net_read::BAD, {"Bad head id or size!", "Recv bad packet!"}},
      {"name-length offset", name_offset, t_net_read::BAD, {"Bad head id or size!", "Recv bad packet!"}},
      {"payload offset", payload_offset, t_net_read::BAD, {"Bad string size!", "Recv bad packet!"}},
      {"name past the end", huge_name, t_net_read::BAD, {"Bad string size!", "Recv bad packet!"}},
      {"payload past the end", huge_payload, t_net_read::BAD, {"Bad string size!", "Recv bad packet!"}},
  };
  for (const t_case& c : cases) {
    // Cleared for each case, because the whole log is compared and not just searched.
    man.log.clear();
    EXPECT_EQ(Read(c.packet), c.result) << c.what;
    EXPECT_EQ(man.log, c.log) << c.what;
  }
  EXPECT_EQ(sync, 0u);  // lowered once, then left at 0
  // Of all the cases only the exact packet may reach the probe; a refused one must not be
  // delivered first.
  ASSERT_EQ(probe.got.size(), 1u);
  EXPECT_EQ(probe.got[0].object, "i_probe:probe");
  EXPECT_EQ(probe.got[0].data, "abc");
  EXPECT_EQ(probe.got[0].sender, 7u);
  EXPECT_EQ(probe.got[0].sender_name, "PC1_beta");
  t_net_read_ctx ctx{&service, &sync, 0, ""};
  // Null data is refused even when the size claims 100 bytes.
  EXPECT_EQ(ReadNetPacket(nullptr, 100, ctx), t_net_read::BAD);
}

// A well-formed packet whose receiver reports a RESULT failure counts as a bad packet, log line
// included.
TEST_F(NetReader, ReceiverFailures) {
  const std::vector<uint8_t> p = Packet("i_probe:probe", "x");
  probe.fail = t_packet_probe::t_fail::RESULT;
  EXPECT_EQ(Read(p), t_net_read::BAD);
  EXPECT_TRUE(man.Has("Recv bad packet!"));
  // Anything else is no packet fault: it goes on to the caller.
  probe.fail = t_packet_probe::t_fail::OTHER;
  EXPECT_THROW(Read(p), std::runtime_error);
}

}  // namespace
