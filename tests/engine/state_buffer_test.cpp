// The state buffer: little-endian appends, reads that zero-fill and count underruns without
// moving, strings whose count is never trusted beyond the bytes left, partial matrices.
#include <gtest/gtest.h>

#include <cstring>

#include "t_msg.h"
#include "t_state_buffer.h"

namespace {

using t_bytes = std::vector<uint8_t>;

// Reads the fixed part and the event list of a vehicle's replicated state record, field by
// field as a follower does, and returns the number of events it found.
uint32_t ReadVehicleRecord(t_state_buffer& b) {
  t_matrix orientation;
  t_vec3 position, velocity, spin;
  b.read_matrix(&orientation);
  b.read_vec3(&position);
  b.read_vec3(&velocity);
  b.read_vec3(&spin);
  float fuel, temperature, rpm, charge, settle, max_strength, integrity;
  bool starter;
  uint32_t hit_by_user, damaged, count = 0;
  b.read_float(&fuel);
  b.read_float(&temperature);
  b.read_float(&rpm);
  b.read_float(&charge);
  b.read_float(&settle);
  b.read_flag(&starter);
  b.read_float(&max_strength);
  b.read_float(&integrity);
  b.read_dword(&hit_by_user);
  b.read_dword(&damaged);
  b.read_dword(&count);
  return count;
}

TEST(StateBufferTest, WritesLittleEndianWordsFloatsStringsAndRawBytes) {
  t_state_buffer b;
  b.write_dword(0x11223344u);
  b.write_float(1.0f);
  b.write_flag(true);
  b.write_string("ab");
  b.write_string("");
  const uint8_t raw[3] = {0xAA, 0xBB, 0xCC};
  b.write_bytes(raw, 3);
  b.write_bytes(nullptr, 0);
  b.write_vec3({-2.0f, 0.5f, 0.0f});
  EXPECT_EQ(b.bytes(), (t_bytes{0x44, 0x33, 0x22, 0x11, 0x00, 0x00, 0x80, 0x3F, 0x01, 0x00, 0x00, 0x00, 0x02,
                                0x00, 0x00, 0x00, 'a',  'b',  0x00, 0x00, 0x00, 0x00, 0xAA, 0xBB, 0xCC, 0x00,
                                0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x00, 0x00}));
  EXPECT_EQ(b.position(), 0u);
  EXPECT_EQ(b.underruns(), 0);

  // Everything reads back in order; the buffer is then exhausted.
  uint32_t w;
  float f;
  bool flag;
  std::string s = "junk";
  uint8_t got[3];
  t_vec3 v;
  EXPECT_TRUE(b.read_dword(&w));
  EXPECT_EQ(w, 0x11223344u);
  EXPECT_TRUE(b.read_float(&f));
  EXPECT_EQ(f, 1.0f);
  EXPECT_TRUE(b.read_flag(&flag));
  EXPECT_TRUE(flag);
  EXPECT_TRUE(b.read_string(s));
  EXPECT_EQ(s, "ab");
  EXPECT_TRUE(b.read_string(s));
  EXPECT_EQ(s, "");
  EXPECT_TRUE(b.read(got, 3));
  EXPECT_EQ(std::memcmp(got, raw, 3), 0);
  EXPECT_TRUE(b.read_vec3(&v));
  EXPECT_EQ(v, t_vec3(-2.0f, 0.5f, 0.0f));
  EXPECT_EQ(b.remaining(), 0u);
  EXPECT_TRUE(b.read(nullptr, 0));
  EXPECT_EQ(b.underruns(), 0);
}

TEST(StateBufferTest, MatrixTravelsRowByRow) {
  t_matrix m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
  t_state_buffer b;
  b.write_matrix(m);
  ASSERT_EQ(b.size(), 64u);
  float fifth;
  std::memcpy(&fifth, b.bytes().data() + 16, 4);
  EXPECT_EQ(fifth, 5.0f);  // the first word of the second row
  t_matrix back;
  b.read_matrix(&back);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(back.m[r][c], m.m[r][c]);
  EXPECT_EQ(b.underruns(), 0);
}

TEST(StateBufferTest, ShortReadZeroFillsCountsAndDoesNotMove) {
  t_state_buffer b(t_bytes{1, 2, 3, 4, 5, 6});
  uint8_t four[4];
  ASSERT_TRUE(b.read(four, 4));
  EXPECT_EQ(b.position(), 4u);

  uint8_t eight[8];
  std::memset(eight, 0x5A, sizeof eight);
  EXPECT_FALSE(b.read(eight, 8));
  EXPECT_EQ(b.underruns(), 1);
  EXPECT_EQ(b.position(), 4u);
  for (uint8_t c : eight) EXPECT_EQ(c, 0);

  uint32_t w = 77;
  EXPECT_FALSE(b.read_dword(&w));
  EXPECT_EQ(w, 0u);
  EXPECT_EQ(b.underruns(), 2);

  // A later, shorter read still succeeds on the bytes that are left.
  uint8_t two[2];
  EXPECT_TRUE(b.read(two, 2));
  EXPECT_EQ(two[0], 5);
  EXPECT_EQ(two[1], 6);
  EXPECT_EQ(b.position(), 6u);
  EXPECT_EQ(b.underruns(), 2);
}

TEST(StateBufferTest, FlagReadsAnyNonZeroWordAsTrue) {
  t_state_buffer b;
  b.write_dword(7);
  b.write_dword(0);
  bool a = false, z = true, missing = true;
  EXPECT_TRUE(b.read_flag(&a));
  EXPECT_TRUE(b.read_flag(&z));
  EXPECT_FALSE(b.read_flag(&missing));
  EXPECT_TRUE(a);
  EXPECT_FALSE(z);
  EXPECT_FALSE(missing);
}

TEST(StateBufferTest, StringCountIsNeverTrustedBeyondTheBytesLeft) {
  struct t_case {
    const char* what;
    t_bytes bytes;
    bool ok;
    std::string text;
    size_t position;
    int32_t underruns;
  };
  const t_case cases[] = {
      {"no count", {3, 0}, false, "", 0, 1},
      {"empty", {0, 0, 0, 0}, true, "", 4, 0},
      {"exact", {3, 0, 0, 0, 'x', 'y', 'z'}, true, "xyz", 7, 0},
      {"one short", {4, 0, 0, 0, 'x', 'y', 'z'}, false, "", 4, 1},
      // A count that would wrap a 32-bit position + count back into the buffer.
      {"wrapping count", {0xFC, 0xFF, 0xFF, 0xFF, 'a', 'b', 'c', 'd'}, false, "", 4, 1},
      {"huge count", {0xFF, 0xFF, 0xFF, 0xFF}, false, "", 4, 1},
  };
  for (const t_case& c : cases) {
    SCOPED_TRACE(c.what);
    t_state_buffer b(c.bytes);
    std::string s = "previous";
    EXPECT_EQ(b.read_string(s), c.ok);
    EXPECT_EQ(s, c.text);
    EXPECT_EQ(b.position(), c.position);
    EXPECT_EQ(b.underruns(), c.underruns);
  }

  // After a count larger than the bytes left, the next field is read from behind the count.
  t_state_buffer b(t_bytes{9, 0, 0, 0, 0x2A, 0, 0, 0});
  std::string s;
  EXPECT_FALSE(b.read_string(s));
  uint32_t next = 0;
  EXPECT_TRUE(b.read_dword(&next));
  EXPECT_EQ(next, 42u);
}

TEST(StateBufferTest, PartialMatrixKeepsThePresentWordsAndCountsEachMissingOne) {
  t_state_buffer b;
  for (int i = 0; i < 10; ++i) b.write_float(static_cast<float>(i + 1));
  t_matrix m(9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9);
  b.read_matrix(&m);
  EXPECT_EQ(b.underruns(), 6);
  EXPECT_EQ(b.position(), 40u);
  const float* w = &m.m[0][0];
  for (int i = 0; i < 10; ++i) EXPECT_EQ(w[i], static_cast<float>(i + 1));
  for (int i = 10; i < 16; ++i) EXPECT_EQ(w[i], 0.0f);
}

TEST(StateBufferTest, TruncatedVehicleRecordsCountOneUnderrunPerMissingField) {
  // 100 bytes: matrix and three vectors are present; fuel to event count (eleven fields) are not.
  t_state_buffer b100(t_bytes(100, 0));
  EXPECT_EQ(ReadVehicleRecord(b100), 0u);
  EXPECT_EQ(b100.underruns(), 11);
  EXPECT_EQ(b100.position(), 100u);

  // 40 bytes: ten matrix words are read; six words, three vectors and eleven fields are missing.
  t_state_buffer b40(t_bytes(40, 0));
  EXPECT_EQ(ReadVehicleRecord(b40), 0u);
  EXPECT_EQ(b40.underruns(), 20);
  EXPECT_EQ(b40.position(), 40u);

  // A full record with an empty event list takes 144 bytes; one event with empty names 24 more.
  t_state_buffer full;
  full.write_matrix(t_matrix());
  for (int i = 0; i < 3; ++i) full.write_vec3({});
  for (int i = 0; i < 10; ++i) full.write_dword(0);
  full.write_dword(0);
  EXPECT_EQ(full.size(), 144u);
  EXPECT_EQ(ReadVehicleRecord(full), 0u);
  EXPECT_EQ(full.underruns(), 0);

  t_state_buffer one;
  one.write_bytes(full.bytes().data(), 140);
  one.write_dword(1);
  one.write_string("");
  one.write_string("");
  for (int i = 0; i < 4; ++i) one.write_dword(0);
  EXPECT_EQ(one.size(), 144u + 4 + 4 + 16);
  EXPECT_EQ(ReadVehicleRecord(one), 1u);
  std::string attacker = "x", target = "y";
  EXPECT_TRUE(one.read_string(attacker));
  EXPECT_TRUE(one.read_string(target));
  EXPECT_EQ(attacker + target, "");
}

TEST(StateBufferTest, FuelNarrowsToAFloatAndWidensBack) {
  t_state_buffer b;
  double fuel = 1000.0;
  b.write_float(static_cast<float>(fuel));
  double fraction = 0.1;
  b.write_float(static_cast<float>(fraction));
  float f;
  b.read_float(&f);
  EXPECT_EQ(static_cast<double>(f), 1000.0);
  b.read_float(&f);
  EXPECT_NE(static_cast<double>(f), 0.1);  // the double's precision is lost on the way
  EXPECT_EQ(f, 0.1f);
}

TEST(StateBufferTest, TheStateMessagesCarryTheBufferAfterTheHead) {
  t_state_buffer b;
  t_msg_data msg = t_msg_data::One(reinterpret_cast<uintptr_t>(&b));
  EXPECT_EQ(t_state_buffer::from_msg(&msg), &b);
  EXPECT_EQ(t_state_buffer::from_msg(nullptr), nullptr);
  t_msg head;  // a bare head carries no buffer
  EXPECT_EQ(t_state_buffer::from_msg(&head), nullptr);
  t_msg_data empty = t_msg_data::One(0);
  EXPECT_EQ(t_state_buffer::from_msg(&empty), nullptr);

  b.write_dword(1);
  uint32_t w;
  b.read_dword(&w);
  b.read_dword(&w);
  b.rewind();
  EXPECT_EQ(b.position(), 0u);
  EXPECT_EQ(b.underruns(), 1);
  b.clear();
  EXPECT_EQ(b.size(), 0u);
  EXPECT_EQ(b.underruns(), 0);
}

}  // namespace
