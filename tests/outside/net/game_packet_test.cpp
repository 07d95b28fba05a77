// A network game's state and command packets: the delta coder gives back the record it was given
// from any older one, costs little for records that barely changed, and refuses coded blocks that
// run short, run over or write past the record; the packet readers take back what the writers
// wrote, deflated or not, and refuse every payload cut short or stretched, and every deflated
// body that is not what its packet says.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "net/t_game_packet.h"
#include "net/t_state_delta.h"
#include "net/t_state_receiver.h"
#include "net/t_state_sender.h"
#include "t_state_buffer.h"

namespace game_packet_test {
namespace {

using outside::DecodeStateDelta;
using outside::EncodeStateDelta;

// The bytes of four-byte values, in order, as a record holds them.
template <typename T>
std::vector<uint8_t> Bytes(std::initializer_list<T> values) {
  static_assert(sizeof(T) == 4);
  std::vector<uint8_t> out(values.size() * 4);
  size_t at = 0;
  for (T v : values) {
    std::memcpy(out.data() + at, &v, 4);
    at += 4;
  }
  return out;
}
std::vector<uint8_t> Floats(std::initializer_list<float> values) { return Bytes(values); }

std::vector<uint8_t> Pattern(size_t n, uint32_t seed) {
  std::vector<uint8_t> out(n);
  for (size_t i = 0; i < n; ++i) {
    seed = seed * 1103515245u + 12345u;
    out[i] = static_cast<uint8_t>(seed >> 16);
  }
  return out;
}

TEST(StateDeltaTest, EveryRecordComesBackFromEveryOlderOne) {
  const std::vector<uint8_t> empty;
  const std::vector<uint8_t> moved_before = Floats({10.0f, 2.0f, -3.5f, 0.0f, 1.0f});
  const std::vector<uint8_t> moved_after = Floats({10.01f, 2.0f, -3.49f, 0.0f, 1.0f});
  struct t_case {
    const char* what;
    std::vector<uint8_t> before, now;
  };
  const t_case cases[] = {
      {"nothing from nothing", empty, empty},
      {"a record from nothing", empty, Pattern(340, 1)},
      {"an unchanged record", Pattern(340, 2), Pattern(340, 2)},
      {"a moved record", moved_before, moved_after},
      {"a longer record (an event added)", Pattern(100, 3), Pattern(157, 3)},
      {"a shorter record (the event gone)", Pattern(157, 4), Pattern(100, 4)},
      {"a record over 2048 unchanged groups", std::vector<uint8_t>(20000, 7), std::vector<uint8_t>(20000, 7)},
      {"a record whose last group is short", Pattern(13, 5), Pattern(13, 6)},
  };
  for (const t_case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> coded;
    EncodeStateDelta(c.before, c.now, coded);
    std::vector<uint8_t> back;
    ASSERT_TRUE(DecodeStateDelta(c.before, coded.data(), coded.size(), c.now.size(), back));
    EXPECT_EQ(back, c.now);
  }
}

TEST(StateDeltaTest, UnchangedAndSlightlyMovedRecordsCostLittle) {
  std::vector<uint8_t> coded;
  const std::vector<uint8_t> same = Pattern(340, 9);
  EncodeStateDelta(same, same, coded);
  EXPECT_EQ(coded.size(), 2u);  // one empty group and a run of the other 42
  coded.clear();
  EncodeStateDelta(Floats({100.0f, 5.0f, 100.0f}), Floats({100.001f, 5.0f, 100.002f}), coded);
  EXPECT_LT(coded.size(), 12u);
}

TEST(StateDeltaTest, TheControlsOfEveryGroupComeBeforeTheChangedBytes) {
  struct t_case {
    const char* what;
    size_t size;
    std::vector<std::pair<size_t, uint8_t>> changes;  // byte, XOR with the older record
    std::vector<uint8_t> coded;
  };
  const t_case cases[] = {
      {"two changed groups", 16, {{1, 0xAA}, {9, 0xBB}}, {0x02, 0x02, 0xAA, 0xBB}},
      {"a change after a run of unchanged groups", 24, {{20, 0xCC}}, {0x00, 0x01, 0x10, 0xCC}},
      {"an unchanged group between two changed ones",
       24,
       {{0, 0x11}, {23, 0x22}},
       {0x01, 0x00, 0x00, 0x80, 0x11, 0x22}},
      {"a short last group", 11, {{8, 0x01}, {10, 0x02}}, {0x00, 0x00, 0x05, 0x01, 0x02}},
  };
  for (const t_case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<uint8_t> before = Pattern(c.size, 3);
    std::vector<uint8_t> now = before;
    for (const auto& [at, bits] : c.changes) now[at] ^= bits;
    std::vector<uint8_t> coded;
    EncodeStateDelta(before, now, coded);
    EXPECT_EQ(coded, c.coded);
    std::vector<uint8_t> back;
    ASSERT_TRUE(DecodeStateDelta(before, c.coded.data(), c.coded.size(), c.size, back));
    EXPECT_EQ(back, now);
  }
}

TEST(StateDeltaTest, BrokenBlocksAreRefusedAndChangeNothing) {
  const std::vector<uint8_t> before = Pattern(16, 1), now = Pattern(16, 2);
  std::vector<uint8_t> coded;
  EncodeStateDelta(before, now, coded);
  std::vector<uint8_t> out = {42};
  struct t_case {
    const char* what;
    std::vector<uint8_t> block;
    size_t size;
  };
  std::vector<uint8_t> extra = coded;
  extra.push_back(0);
  const t_case cases[] = {
      {"cut short", std::vector<uint8_t>(coded.begin(), coded.end() - 1), 16},
      {"bytes over", extra, 16},
      {"a record longer than the block tells", coded, 24},
      {"a zero run past the record", {0, 5}, 16},
      {"a mask bit past the record's end", {0x80, 1}, 7},
      {"a zero mask without its run", {0}, 8},
      {"nothing for a record that has bytes", {}, 8},
  };
  for (const t_case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(DecodeStateDelta(before, c.block.data(), c.block.size(), c.size, out));
    EXPECT_EQ(out, std::vector<uint8_t>{42});
  }
}

// The zero run's count is one byte: a run of 255 further groups is the most one pair codes, and
// the decoder takes a run that reaches the record's last group but not one past it.
TEST(StateDeltaTest, ZeroRunsAtTheirBoundsCodeAndDecode) {
  struct t_coded {
    size_t groups;
    size_t cost;
  };
  const t_coded coded_cases[] = {{255, 2}, {256, 2}, {257, 4}, {512, 4}, {513, 6}};
  for (const t_coded& c : coded_cases) {
    SCOPED_TRACE(c.groups);
    const std::vector<uint8_t> same = Pattern(c.groups * 8, 3);
    std::vector<uint8_t> coded;
    EncodeStateDelta(same, same, coded);
    EXPECT_EQ(coded.size(), c.cost);
    std::vector<uint8_t> back;
    ASSERT_TRUE(DecodeStateDelta(same, coded.data(), coded.size(), same.size(), back));
    EXPECT_EQ(back, same);
  }
  struct t_block {
    size_t groups;
    uint8_t run;
    bool decodes;
  };
  const t_block blocks[] = {{2, 1, true}, {2, 2, false}, {256, 255, true}, {255, 255, false}, {255, 254, true}};
  for (const t_block& c : blocks) {
    SCOPED_TRACE(std::to_string(c.groups) + " groups, a run of " + std::to_string(c.run));
    const uint8_t block[] = {0, c.run};
    std::vector<uint8_t> out;
    EXPECT_EQ(DecodeStateDelta({}, block, sizeof block, c.groups * 8, out), c.decodes);
  }
}

std::vector<uint8_t> Words(std::initializer_list<uint32_t> values) { return Bytes(values); }

// The record coder gives back, bit for bit, every record from every pair of older ones: words that
// are not floats, zeros of both signs, subnormals, infinities and NaNs, records that grow or
// shrink between the three and tails shorter than a word.
TEST(StateDeltaTest, RecordsComeBackBitForBitFromAnyLastTwo) {
  const uint32_t NAN_BITS = 0x7FC00001, INF = 0x7F800000, MINUS_ZERO = 0x80000000, SUB = 0x00000003;
  const uint32_t ONE = 0x3F800000, MINUS_ONE = 0xBF800000, BIG = 0x7F7FFFFF, MINUS_BIG = 0xFF7FFFFF;
  struct t_case {
    const char* what;
    std::vector<uint8_t> older, before, now;
  };
  const t_case cases[] = {
      {"nothing", {}, {}, {}},
      {"from nothing", {}, {}, Pattern(343, 1)},
      {"from one record", {}, Pattern(340, 2), Pattern(340, 3)},
      {"from two unlike records", Pattern(340, 4), Pattern(340, 5), Pattern(340, 6)},
      {"grown and shrunk", Pattern(101, 7), Pattern(157, 8), Pattern(99, 9)},
      {"special floats", Words({NAN_BITS, INF, MINUS_ZERO, SUB, ONE, BIG, MINUS_BIG, 0}),
       Words({ONE, MINUS_ONE, SUB, MINUS_ZERO, INF, MINUS_BIG, BIG, MINUS_ZERO}),
       Words({MINUS_ZERO, NAN_BITS, 0, INF, SUB, BIG, MINUS_BIG, 1})},
      {"overflowing predictions", Words({MINUS_BIG, BIG, ONE}), Words({BIG, MINUS_BIG, SUB}),
       Words({BIG, MINUS_BIG, ONE})},
      {"angles near their wrap", Floats({6.2f, -6.2f, 0.1f, -0.1f, 3.0f}), Floats({6.28f, -6.28f, 3.3f, -3.3f, 6.2f}),
       Floats({0.05f, -0.05f, 6.28f, -6.28f, 0.0f})},
  };
  for (const t_case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> coded;
    outside::EncodeStateRecord(c.older, c.before, c.now, coded);
    std::vector<uint8_t> back(3, 0xAB);
    ASSERT_TRUE(outside::DecodeStateRecord(c.older, c.before, coded.data(), coded.size(), c.now.size(), back));
    EXPECT_EQ(back, c.now);
    // A block cut short is refused and leaves the record as it was.
    if (!coded.empty()) {
      std::vector<uint8_t> kept(3, 0xAB);
      EXPECT_FALSE(outside::DecodeStateRecord(c.older, c.before, coded.data(), coded.size() - 1, c.now.size(), kept));
      EXPECT_EQ(kept, std::vector<uint8_t>(3, 0xAB));
    }
  }
}

// A road wheel's spin angle is kept within a turn (the turns taken off toward zero, as the wheel
// does): coded against the prediction from the last two, a wheel wrapping every few packets, in
// either direction and faster than half a turn a packet, costs no more than the same wheel whose
// angle would grow without bound, and far less than against the last record alone. A steady
// float costs a few bytes; a still one nothing but its control byte.
TEST(StateDeltaTest, AWrappingAngleCostsNoMoreThanASteadyOne) {
  constexpr float TURN = 6.2831855f;
  struct t_case {
    const char* what;
    float step;  // radians a packet
  };
  const t_case cases[] = {{"forward", 0.9f}, {"backward", -1.3f}, {"faster than half a turn", 3.9f}};
  for (const t_case& c : cases) {
    SCOPED_TRACE(c.what);
    float wrapped = 0.3f, unbounded = 0.3f;
    std::vector<uint8_t> older, before, older_u, before_u;
    size_t wrapped_cost = 0, unbounded_cost = 0, last_only_cost = 0, wraps = 0;
    for (int k = 0; k < 60; ++k) {
      const float x = wrapped + c.step;
      const float n = std::trunc(x / TURN);
      wrapped = x - n * TURN;
      wraps += n != 0.0f;
      unbounded += c.step;
      const std::vector<uint8_t> now = Floats({wrapped, 0.25f}), now_u = Floats({unbounded, 0.25f});
      if (k >= 2) {
        std::vector<uint8_t> coded, coded_u, last_only;
        outside::EncodeStateRecord(older, before, now, coded);
        outside::EncodeStateRecord(older_u, before_u, now_u, coded_u);
        EncodeStateDelta(before, now, last_only);
        wrapped_cost += coded.size();
        unbounded_cost += coded_u.size();
        last_only_cost += last_only.size();
        std::vector<uint8_t> back;
        ASSERT_TRUE(outside::DecodeStateRecord(older, before, coded.data(), coded.size(), now.size(), back));
        ASSERT_EQ(back, now);
      }
      older = std::move(before);
      before = now;
      older_u = std::move(before_u);
      before_u = now_u;
    }
    EXPECT_GT(wraps, 5u);
    EXPECT_LE(wrapped_cost, unbounded_cost);
    EXPECT_LT(wrapped_cost * 2, last_only_cost);
  }
  std::vector<uint8_t> coded;
  outside::EncodeStateRecord(Floats({1.0f, 5.0f}), Floats({1.5f, 5.0f}), Floats({2.0f, 5.0f}), coded);
  EXPECT_EQ(coded, (std::vector<uint8_t>{0, 0}));
}

// An object that packs the record it is given and keeps the one it unpacks.
class t_record_object final : public h_object {
 public:
  explicit t_record_object(const std::string& name) : h_object(nullptr, name, 0) {
    static const t_handler_entry table[] = {
        {MSG_PACK_STATE, Handler(&t_record_object::OnPack), 0},
        {MSG_UNPACK_STATE, Handler(&t_record_object::OnUnpack), 0},
    };
    AddHandlers(table, std::size(table));
  }
  std::vector<uint8_t> record, unpacked;

 private:
  int32_t OnPack(t_msg* msg) {
    t_state_buffer::from_msg(msg)->write_bytes(record.data(), record.size());
    return 0;
  }
  int32_t OnUnpack(t_msg* msg) {
    t_state_buffer* buffer = t_state_buffer::from_msg(msg);
    unpacked.assign(buffer->bytes().begin(), buffer->bytes().end());
    return 0;
  }
};

// The host's sender and a player's receiver code each record against what the last two predict:
// every record comes back whole through packets with and without the names, records that grow
// and shrink and a lost packet (refused after, until the next names); a float moving steadily
// costs less than against the last record alone.
TEST(StateSenderTest, RecordsComeBackThroughThePredictionAndSteadyMotionCostsLittle) {
  const std::vector<std::string> names = {"i_ze9:a", "i_ze9:b"};
  t_record_object host_a(names[0]), host_b(names[1]), player_a(names[0]), player_b(names[1]);
  const std::vector<h_object*> objects = {&host_a, &host_b};
  auto find = [&](const std::string& name) -> h_object* {
    return name == names[0] ? static_cast<h_object*>(&player_a) : name == names[1] ? &player_b : nullptr;
  };
  outside::t_state_sender sender;
  outside::t_state_receiver receiver;
  for (uint32_t seq = 0; seq < 30; ++seq) {
    SCOPED_TRACE("packet " + std::to_string(seq));
    const float t = 0.1f * static_cast<float>(seq);
    host_a.record = Floats({100.0f + 3.7f * t, 5.0f, -40.0f + 1.3f * t, t});
    host_a.record.push_back(static_cast<uint8_t>(seq));  // a tail shorter than a word
    host_b.record = Pattern(seq % 7 * 5, seq / 3);       // grows, shrinks, repeats
    std::vector<uint8_t> packet;
    const bool named = seq % 10 == 0;
    sender.pack(objects, named ? &names : nullptr, seq, t, packet);
    if (seq == 14) continue;  // lost
    std::string why;
    const outside::t_state_take taken = receiver.take(packet.data(), packet.size(), find, &why);
    const bool in_step = seq < 14 || seq >= 20;
    EXPECT_EQ(taken, in_step ? outside::t_state_take::TAKEN : outside::t_state_take::WAITING_FOR_NAMES) << why;
    if (!in_step) continue;
    EXPECT_EQ(player_a.unpacked, host_a.record);
    EXPECT_EQ(player_b.unpacked, host_b.record);
  }
  // The steady record alone, coded both ways.
  size_t predicted_bytes = 0, plain_bytes = 0;
  std::vector<uint8_t> older, before;
  for (uint32_t seq = 0; seq < 20; ++seq) {
    const float t = 0.1f * static_cast<float>(seq);
    const std::vector<uint8_t> now = Floats({100.0f + 3.7f * t, 5.0f, -40.0f + 1.3f * t, 30.0f + t});
    if (seq >= 2) {
      std::vector<uint8_t> plain, predicted;
      EncodeStateDelta(before, now, plain);
      outside::EncodeStateRecord(older, before, now, predicted);
      plain_bytes += plain.size();
      predicted_bytes += predicted.size();
    }
    older = before;
    before = now;
  }
  EXPECT_LT(predicted_bytes * 3, plain_bytes * 2);
}

// The receiver says by its status, not by its text, whether a packet only waits for the next names
// (the player is out of step, no fault of the packet) or was refused.
TEST(StateSenderTest, TheReceiverTellsAPacketThatWaitsForTheNamesFromARefusedOne) {
  const std::vector<std::string> names = {"i_ze9:a"};
  t_record_object host_a(names[0]), player_a(names[0]);
  host_a.record = Pattern(16, 1);
  const std::vector<h_object*> objects = {&host_a};
  auto find = [&](const std::string& name) -> h_object* { return name == names[0] ? &player_a : nullptr; };
  auto nobody = [](const std::string&) -> h_object* { return nullptr; };
  outside::t_state_sender sender;
  std::vector<uint8_t> named, plain;
  sender.pack(objects, &names, 1, 0.1f, named);
  sender.pack(objects, nullptr, 2, 0.2f, plain);
  struct t_case {
    const char* what;
    bool named_first;  // the receiver took the names before
    const std::vector<uint8_t>* packet;
    size_t cut;  // bytes left off the packet's end
    bool known;  // the names are objects of this world
    outside::t_state_take status;
  };
  const t_case cases[] = {
      {"a packet with the names", false, &named, 0, true, outside::t_state_take::TAKEN},
      {"the next packet after the names", true, &plain, 0, true, outside::t_state_take::TAKEN},
      {"a packet before the names", false, &plain, 0, true, outside::t_state_take::WAITING_FOR_NAMES},
      {"names unknown here", false, &named, 0, false, outside::t_state_take::REFUSED},
      {"a cut packet", true, &plain, 1, true, outside::t_state_take::REFUSED},
      {"a cut packet with the names", false, &named, 3, true, outside::t_state_take::REFUSED},
  };
  for (const t_case& c : cases) {
    SCOPED_TRACE(c.what);
    outside::t_state_receiver receiver;
    std::string why;
    if (c.named_first) {
      ASSERT_EQ(receiver.take(named.data(), named.size(), find, &why), outside::t_state_take::TAKEN);
    }
    why.clear();
    const outside::t_state_take status = receiver.take(
        c.packet->data(), c.packet->size() - c.cut, c.known ? outside::t_state_receiver::t_find(find) : nobody, &why);
    EXPECT_EQ(status, c.status) << why;
    EXPECT_EQ(why.empty(), c.status == outside::t_state_take::TAKEN) << why;
  }
}

TEST(GamePacketTest, StatePacketsComeBackAndBrokenOnesAreRefused) {
  const std::vector<std::string> names = {"i_landman:landman", "i_ze9:tank"};
  std::vector<std::vector<uint8_t>> coded(2);
  EncodeStateDelta({}, Pattern(40, 1), coded[0]);
  EncodeStateDelta({}, Pattern(340, 2), coded[1]);
  std::vector<uint8_t> packet;
  outside::WriteGameState(packet, 77, 12.5f, names, coded, {40, 340});
  EXPECT_EQ(outside::GamePacketKind(packet.data(), packet.size()), outside::GAME_STATE);

  outside::t_game_state state;
  std::string why;
  ASSERT_TRUE(outside::ReadGameState(packet.data(), packet.size(), state, &why)) << why;
  EXPECT_EQ(state.sequence, 77u);
  EXPECT_EQ(state.time, 12.5f);
  EXPECT_TRUE(state.roster);
  EXPECT_EQ(state.names, names);
  ASSERT_EQ(state.blocks.size(), 2u);
  std::vector<uint8_t> record;
  ASSERT_TRUE(DecodeStateDelta({}, state.blocks[1].coded, state.blocks[1].coded_size, state.blocks[1].size, record));
  EXPECT_EQ(record, Pattern(340, 2));

  // Every cut of the packet, and the packet with a byte more, is refused with a reason.
  for (size_t n = 0; n < packet.size(); ++n) {
    why.clear();
    EXPECT_FALSE(outside::ReadGameState(packet.data(), n, state, &why)) << n;
    EXPECT_FALSE(why.empty());
  }
  std::vector<uint8_t> longer = packet;
  longer.push_back(0);
  EXPECT_FALSE(outside::ReadGameState(longer.data(), longer.size(), state, &why));

  // Counts and sizes beyond the limits are refused before anything is read for them.
  std::vector<uint8_t> many = packet;
  const uint16_t objects = static_cast<uint16_t>(outside::GAME_MAX_OBJECTS + 1);
  std::memcpy(many.data() + 14, &objects, 2);
  EXPECT_FALSE(outside::ReadGameState(many.data(), many.size(), state, &why));
  EXPECT_NE(why.find("objects"), std::string::npos);
  std::vector<uint8_t> huge;
  outside::WriteGameState(huge, 1, 0.0f, {}, {{0, 255}}, {outside::GAME_MAX_RECORD + 1});
  EXPECT_FALSE(outside::ReadGameState(huge.data(), huge.size(), state, &why));
  // A command packet is not a state packet, and neither is a stranger's payload.
  std::vector<uint8_t> commands;
  outside::WriteGameCommands(commands, 1, {});
  EXPECT_FALSE(outside::ReadGameState(commands.data(), commands.size(), state, &why));
  const uint8_t stranger[] = "LOBBY message";
  EXPECT_EQ(outside::GamePacketKind(stranger, sizeof stranger), 0);
}

TEST(GamePacketTest, CommandPacketsComeBackAndBrokenOnesAreRefused) {
  std::vector<outside::t_game_command> sent(2);
  sent[0].channel = 14;
  sent[0].value.set_float(1.0f);
  sent[1].channel = 92;
  sent[1].value.set_bool(true);
  std::vector<uint8_t> packet;
  outside::WriteGameCommands(packet, 1, sent);
  outside::t_game_commands got;
  std::string why;
  ASSERT_TRUE(outside::ReadGameCommands(packet.data(), packet.size(), got, &why)) << why;
  EXPECT_EQ(got.seat, 1u);
  ASSERT_EQ(got.commands.size(), 2u);
  EXPECT_EQ(got.commands[0].channel, 14);
  EXPECT_EQ(got.commands[0].value.as_float(), 1.0f);
  EXPECT_EQ(got.commands[1].value.type, sent[1].value.type);
  for (size_t n = 0; n < packet.size(); ++n) EXPECT_FALSE(outside::ReadGameCommands(packet.data(), n, got, &why)) << n;
  std::vector<uint8_t> too_many;
  outside::WriteGameCommands(too_many, 1, std::vector<outside::t_game_command>(outside::GAME_MAX_COMMANDS + 1));
  EXPECT_FALSE(outside::ReadGameCommands(too_many.data(), too_many.size(), got, &why));
}

// The head of a state packet: magic, kind, sequence, time, flags, count, then its check.
constexpr size_t STATE_HEAD = outside::GAME_STATE_HEAD + 4;
constexpr size_t FLAGS_AT = 13;

// The check of a state packet whose head (before the check) is `head` and whose body is `body`.
uint32_t Check(const uint8_t* head, const std::vector<uint8_t>& body) {
  uLong crc = crc32(0L, head, static_cast<uInt>(outside::GAME_STATE_HEAD));
  return static_cast<uint32_t>(crc32(crc, body.data(), static_cast<uInt>(body.size())));
}

// A raw deflate stream of `body`, as a state packet carries it.
std::vector<uint8_t> RawDeflate(const std::vector<uint8_t>& body) {
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
  std::vector<uint8_t> out(deflateBound(&z, static_cast<uLong>(body.size())));
  z.next_in = const_cast<Bytef*>(body.data());
  z.avail_in = static_cast<uInt>(body.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// A deflated state packet made by hand from a plain one: its head with the deflated flag and the
// check of `body`, the body size it tells and the stream it carries.
std::vector<uint8_t> Deflated(const std::vector<uint8_t>& plain, const std::vector<uint8_t>& body, size_t told,
                              const std::vector<uint8_t>& stream) {
  std::vector<uint8_t> out(plain.begin(), plain.begin() + STATE_HEAD);
  out[FLAGS_AT] |= outside::GAME_STATE_DEFLATED;
  const uint32_t check = Check(out.data(), body);
  std::memcpy(out.data() + outside::GAME_STATE_HEAD, &check, 4);
  for (size_t v = told;; v >>= 7) {
    out.push_back(static_cast<uint8_t>((v & 0x7F) | (v >= 0x80 ? 0x80 : 0)));
    if (v < 0x80) break;
  }
  out.insert(out.end(), stream.begin(), stream.end());
  return out;
}

// A tick of twenty tanks' plant requests: the same names and sizes, a few bytes moving.
std::vector<std::vector<uint8_t>> AlikeRecords(std::vector<size_t>& sizes) {
  std::vector<std::vector<uint8_t>> coded(20);
  sizes.assign(20, 0);
  for (size_t i = 0; i < coded.size(); ++i) {
    std::vector<uint8_t> record;
    for (int part = 0; part < 5; ++part) {
      const std::vector<uint8_t> box = Floats({1.0f, 2.0f, 0.5f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f,
                                               10.0f + static_cast<float>(i), 0.0f, 3.0f * static_cast<float>(part)});
      record.insert(record.end(), box.begin(), box.end());
      const std::string name = "i_ze9:tank" + std::to_string(i);
      record.insert(record.end(), name.begin(), name.end());
    }
    EncodeStateDelta({}, record, coded[i]);
    sizes[i] = record.size();
  }
  return coded;
}

TEST(GamePacketTest, DeflatedAndPlainStatePacketsReadTheSameAndAlikeRecordsShrink) {
  std::vector<size_t> sizes;
  const std::vector<std::vector<uint8_t>> coded = AlikeRecords(sizes);
  std::vector<std::string> names;
  for (size_t i = 0; i < coded.size(); ++i) names.push_back("i_ze9:tank" + std::to_string(i));
  std::vector<uint8_t> plain, deflated;
  outside::WriteGameState(plain, 5, 1.5f, names, coded, sizes, false);
  outside::WriteGameState(deflated, 5, 1.5f, names, coded, sizes);
  EXPECT_LT(deflated.size() * 4, plain.size());

  outside::t_game_state a, b;
  std::string why;
  ASSERT_TRUE(outside::ReadGameState(plain.data(), plain.size(), a, &why)) << why;
  ASSERT_TRUE(outside::ReadGameState(deflated.data(), deflated.size(), b, &why)) << why;
  EXPECT_EQ(b.sequence, 5u);
  EXPECT_EQ(b.names, names);
  ASSERT_EQ(a.blocks.size(), b.blocks.size());
  for (size_t i = 0; i < a.blocks.size(); ++i) {
    EXPECT_EQ(a.blocks[i].size, b.blocks[i].size);
    EXPECT_EQ(std::vector<uint8_t>(a.blocks[i].coded, a.blocks[i].coded + a.blocks[i].coded_size),
              std::vector<uint8_t>(b.blocks[i].coded, b.blocks[i].coded + b.blocks[i].coded_size));
  }
  // The blocks of a deflated packet point into the state's own body, which moves with it.
  outside::t_game_state moved = std::move(b);
  std::vector<uint8_t> record;
  ASSERT_TRUE(DecodeStateDelta({}, moved.blocks[3].coded, moved.blocks[3].coded_size, moved.blocks[3].size, record));
  EXPECT_EQ(record.size(), sizes[3]);
}

// A packet without the names is deflated against the bodies of the packets before it since the
// names: it reads back with the dictionary its reader kept by reading those packets in order, and
// is refused with none or with one a packet short (the reader's dictionary then stays as it was);
// a packet with the names reads with no dictionary and starts it anew. Records that repeat those
// of the packets before shrink against them to a fraction of their size deflated alone.
TEST(GamePacketTest, PacketsWithoutTheNamesDeflateAgainstThePacketsBeforeAndReadOnlyInStep) {
  const std::vector<std::string> names = {"i_ze9:a", "i_ze9:b"};
  outside::t_state_dictionary sending, reading, short_one;
  size_t against = 0, alone = 0;
  for (uint32_t seq = 0; seq < 14; ++seq) {
    SCOPED_TRACE("packet " + std::to_string(seq));
    const bool named = seq % 7 == 0;
    std::vector<std::vector<uint8_t>> coded(2);
    EncodeStateDelta({}, Pattern(300, seq % 3), coded[0]);      // repeats every third packet
    EncodeStateDelta({}, Pattern(200, 7 + seq / 2), coded[1]);  // repeats once
    const std::vector<std::string> roster = named ? names : std::vector<std::string>{};
    std::vector<uint8_t> packet, lone;
    outside::WriteGameState(packet, seq, 0.1f * static_cast<float>(seq), roster, coded, {300, 200}, true, &sending);
    outside::WriteGameState(lone, seq, 0.1f * static_cast<float>(seq), roster, coded, {300, 200});
    if (named) {
      EXPECT_EQ(packet, lone);
    } else {
      against += packet.size();
      alone += lone.size();
    }
    outside::t_game_state state;
    std::string why;
    if (!named) {
      for (outside::t_state_dictionary* wrong : {static_cast<outside::t_state_dictionary*>(nullptr), &short_one}) {
        const std::vector<uint8_t> kept = wrong ? wrong->bytes() : std::vector<uint8_t>{};
        EXPECT_FALSE(outside::ReadGameState(packet.data(), packet.size(), state, &why, wrong));
        if (wrong) {
          EXPECT_EQ(wrong->bytes(), kept);
        }
      }
    }
    short_one = reading;
    ASSERT_TRUE(outside::ReadGameState(packet.data(), packet.size(), state, &why, &reading)) << why;
    EXPECT_EQ(reading.bytes(), sending.bytes());
    ASSERT_EQ(state.blocks.size(), 2u);
    for (size_t i = 0; i < 2; ++i)
      EXPECT_EQ(std::vector<uint8_t>(state.blocks[i].coded, state.blocks[i].coded + state.blocks[i].coded_size),
                coded[i]);
    uint32_t sequence = 0;
    bool with_names = !named;
    ASSERT_TRUE(outside::ReadGameStateHead(packet.data(), packet.size(), &sequence, &with_names, &why)) << why;
    EXPECT_EQ(sequence, seq);
    EXPECT_EQ(with_names, named);
  }
  EXPECT_LT(against * 2, alone);
  // Bodies longer than the dictionary: the last 32 KiB of those before are what a packet refers to.
  for (uint32_t seq = 14; seq < 17; ++seq) {
    SCOPED_TRACE("packet " + std::to_string(seq));
    std::vector<std::vector<uint8_t>> coded(1);
    EncodeStateDelta({}, Pattern(50000, seq % 2), coded[0]);
    std::vector<uint8_t> packet;
    outside::WriteGameState(packet, seq, 0.0f, {}, coded, {50000}, true, &sending);
    outside::t_game_state state;
    std::string why;
    ASSERT_TRUE(outside::ReadGameState(packet.data(), packet.size(), state, &why, &reading)) << why;
    EXPECT_EQ(reading.bytes(), sending.bytes());
    EXPECT_EQ(reading.bytes().size(), outside::GAME_DICTIONARY_BYTES);
    ASSERT_EQ(state.blocks.size(), 1u);
    EXPECT_EQ(std::vector<uint8_t>(state.blocks[0].coded, state.blocks[0].coded + state.blocks[0].coded_size),
              coded[0]);
  }
}

TEST(GamePacketTest, DeflatedBodiesThatAreNotWhatThePacketTellsAreRefused) {
  std::vector<std::vector<uint8_t>> coded(2);
  EncodeStateDelta({}, Pattern(40, 1), coded[0]);
  EncodeStateDelta({}, Pattern(340, 2), coded[1]);
  std::vector<uint8_t> plain;
  outside::WriteGameState(plain, 3, 0.0f, {"i_landman:landman", "i_ze9:tank"}, coded, {40, 340}, false);
  const std::vector<uint8_t> body(plain.begin() + STATE_HEAD, plain.end());
  const std::vector<uint8_t> stream = RawDeflate(body);
  std::vector<uint8_t> trailing = stream;
  trailing.push_back(0);
  std::vector<uint8_t> broken_body(body.begin(), body.end() - 3);
  // A little stream that inflates far beyond what any packet may hold.
  const std::vector<uint8_t> bomb = RawDeflate(std::vector<uint8_t>(outside::GAME_MAX_BODY + 1000, 0));
  std::vector<uint8_t> garbage = stream;
  garbage[0] ^= 0xFF;
  garbage[1] ^= 0xFF;
  struct t_case {
    const char* what;
    std::vector<uint8_t> packet;
    const char* reason;
  };
  const t_case cases[] = {
      {"the whole packet", Deflated(plain, body, body.size(), stream), nullptr},
      {"a body larger than its stream", Deflated(plain, body, body.size() + 1, stream), "inflates to"},
      {"a body smaller than its stream", Deflated(plain, body, body.size() - 1, stream), "inflates past"},
      {"a body beyond the limit", Deflated(plain, body, outside::GAME_MAX_BODY + 1, stream), "body of"},
      {"a stream that inflates beyond the limit", Deflated(plain, body, outside::GAME_MAX_BODY, bomb), "inflates past"},
      {"bytes after the stream", Deflated(plain, body, body.size(), trailing), "past its end"},
      {"a stream cut short", Deflated(plain, body, body.size(), {stream.begin(), stream.end() - 2}), "cut short"},
      {"no stream", Deflated(plain, body, body.size(), {}), "cut short"},
      {"a stream that is not deflate", Deflated(plain, body, body.size(), garbage), "inflate"},
      {"a whole stream of a body cut short", Deflated(plain, broken_body, broken_body.size(), RawDeflate(broken_body)),
       "cut short in record 1"},
  };
  for (const t_case& c : cases) {
    SCOPED_TRACE(c.what);
    outside::t_game_state state;
    state.sequence = 99;
    std::string why;
    const bool read = outside::ReadGameState(c.packet.data(), c.packet.size(), state, &why);
    if (!c.reason) {
      EXPECT_TRUE(read) << why;
      EXPECT_EQ(state.sequence, 3u);
      continue;
    }
    EXPECT_FALSE(read);
    EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    EXPECT_EQ(state.sequence, 99u);
  }
}

// A packet's flags are two bits: the roster is read from its own bit whether or not the body is
// deflated, and a packet without a roster names nothing.
TEST(GamePacketTest, TheRosterIsReadFromItsOwnFlagWithOrWithoutDeflating) {
  std::vector<std::vector<uint8_t>> coded(1);
  EncodeStateDelta({}, Pattern(24, 7), coded[0]);
  const std::vector<std::string> names = {"i_ze9:tank"};
  for (const bool roster : {false, true})
    for (const bool deflate : {false, true}) {
      SCOPED_TRACE(std::string(roster ? "named" : "unnamed") + (deflate ? ", deflated" : ", plain"));
      std::vector<uint8_t> packet;
      outside::WriteGameState(packet, 4, 0.0f, roster ? names : std::vector<std::string>{}, coded, {24}, deflate);
      EXPECT_EQ((packet[FLAGS_AT] & outside::GAME_STATE_DEFLATED) != 0, deflate);
      outside::t_game_state state;
      std::string why;
      ASSERT_TRUE(outside::ReadGameState(packet.data(), packet.size(), state, &why)) << why;
      EXPECT_EQ(state.roster, roster);
      EXPECT_EQ(state.names, roster ? names : std::vector<std::string>{});
      ASSERT_EQ(state.blocks.size(), 1u);
      EXPECT_EQ(state.blocks[0].size, 24u);
    }
}

// The records a state packet gives, as bytes, to compare two readings.
std::vector<std::vector<uint8_t>> Blocks(const outside::t_game_state& state) {
  std::vector<std::vector<uint8_t>> out;
  for (const auto& b : state.blocks) out.emplace_back(b.coded, b.coded + b.coded_size);
  return out;
}

// Bytes changed on the way, in the head, the check, the body or the deflate stream, are refused
// rather than taken into the objects: every single byte changed, and one to four bytes changed
// anywhere in a packet. The one change a deflated packet may take is one the stream does not read
// (the padding bits after its last code): the packet then reads as it was sent.
TEST(GamePacketTest, PacketsWhoseBytesChangedFailTheirCheck) {
  std::vector<size_t> sizes;
  const std::vector<std::vector<uint8_t>> coded = AlikeRecords(sizes);
  std::vector<std::string> names;
  for (size_t i = 0; i < coded.size(); ++i) names.push_back("i_ze9:tank" + std::to_string(i));
  for (const bool deflate : {false, true}) {
    SCOPED_TRACE(deflate ? "deflated" : "plain");
    std::vector<uint8_t> packet;
    outside::WriteGameState(packet, 9, 2.0f, names, coded, sizes, deflate);
    outside::t_game_state sent;
    std::string why;
    ASSERT_TRUE(outside::ReadGameState(packet.data(), packet.size(), sent, &why)) << why;
    size_t by_check = 0, trials = 0;
    auto refused = [&](const std::vector<uint8_t>& changed, const std::string& where) {
      outside::t_game_state state;
      ++trials;
      if (!outside::ReadGameState(changed.data(), changed.size(), state, &why)) {
        by_check += why == "fails its check";
        return;
      }
      EXPECT_TRUE(state.sequence == sent.sequence && state.time == sent.time && state.names == sent.names &&
                  Blocks(state) == Blocks(sent))
          << where << " was taken and reads otherwise";
    };
    for (size_t at = 0; at < packet.size(); ++at)
      for (const uint8_t flip : {0x01, 0x80, 0xFF}) {
        std::vector<uint8_t> changed = packet;
        changed[at] ^= flip;
        refused(changed, "byte " + std::to_string(at));
      }
    uint32_t seed = 77;
    auto next = [&seed] {
      seed = seed * 1103515245u + 12345u;
      return seed >> 8;
    };
    for (int trial = 0; trial < 300; ++trial) {
      std::vector<uint8_t> changed = packet;
      const size_t count = 1 + next() % 4;
      for (size_t k = 0; k < count; ++k) changed[next() % changed.size()] ^= static_cast<uint8_t>(1 + next() % 255);
      refused(changed, "trial " + std::to_string(trial));
    }
    // In a plain packet only a change of the magic, kind or object count is refused before the
    // check; in a deflated one most changes of the stream break it before.
    if (!deflate)
      EXPECT_GT(by_check * 10, trials * 9);
    else
      EXPECT_GT(by_check * 10, trials * 2);
  }
}

}  // namespace
}  // namespace game_packet_test
