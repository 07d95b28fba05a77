// The bounded binary reader and its writer: byte format, the first failure and its reason,
// and the field-list walker over both.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "t_bin_reader.h"
#include "t_bin_writer.h"
#include "t_field_list.h"

namespace {

// Checks that the byte writer and the bounded reader agree on one little-endian layout, then
// drives t_field_list over both. The first tests fix the exact bytes, the round trip and how the
// reader holds on to its first error. The rest use t_lamp, whose Describe binds its members to a
// field list. Saved writes the link count and names by hand before the list's fields, because
// write emits no links while read expects them. A loading test calls Describe first, then read,
// and looks at the members and the reader's state.
TEST(BinWriterTest, LittleEndianFieldsAndPatch) {
  t_bin_writer out;
  out.write_u32(0x04030201);
  out.write_i32(-2);
  out.write_float(1.0f);
  out.write_string("abc");
  out.write_bytes("xy", 2);
  out.write_u32(0);
  // The buffer is 25 bytes long here, so this patch covers offsets 21 to 24, the zero dword just
  // written. The next one starts at 23 and would need bytes up to 26, so it must change nothing.
  out.patch_u32(out.size() - 4, 0x0A0B0C0D);
  out.patch_u32(out.size() - 2, 7);  // would run past the end: ignored
  EXPECT_EQ(out.view(), std::string_view("\x01\x02\x03\x04\xFE\xFF\xFF\xFF\x00\x00\x80\x3F"
                                         "\x03\0\0\0abcxy\x0D\x0C\x0B\x0A",
                                         25));
}

TEST(BinReaderTest, ReadsWhatTheWriterWrote) {
  t_bin_writer out;
  out.write_u32(7);
  out.write_i32(-5);
  out.write_float(-0.5f);
  out.write_string("name");
  out.write_string("");
  t_bin_reader in(out.view());
  uint32_t u = 0;
  int32_t i = 0;
  float f = 0;
  std::string a = "x", b = "y";
  EXPECT_TRUE(in.read_u32(u));
  EXPECT_TRUE(in.read_i32(i));
  EXPECT_TRUE(in.read_float(f));
  // The maximum is inclusive: four bytes pass a limit of 4.
  EXPECT_TRUE(in.read_string(a, 4));
  EXPECT_TRUE(in.read_string(b));
  EXPECT_EQ(u, 7u);
  EXPECT_EQ(i, -5);
  EXPECT_EQ(f, -0.5f);
  EXPECT_EQ(a, "name");
  EXPECT_EQ(b, "");
  EXPECT_TRUE(in.ok());
  EXPECT_EQ(in.remaining(), 0u);
  EXPECT_EQ(in.position(), out.size());
}

// Each damaged input fails at its first bad read, keeps the destination and names the reason;
// every later read does nothing.
TEST(BinReaderTest, FirstFailureIsKeptWithItsReason) {
  struct t_case {
    const char* title;
    std::string bytes;
    const char* reason;
  };
  // The bytes left are counted after the length prefix, so 7 bytes with a length of 5 leave 3,
  // while the offset names the start of the prefix. The last case breaks both limits and reports
  // the maximum, so that limit takes precedence over the bytes left.
  const t_case cases[] = {
      {"short u32", std::string("\x01\x02\x03", 3), "size: needs 4 bytes at offset 0, 3 left"},
      {"string past the end", std::string("\x05\0\0\0abc", 7), "size: string of 5 bytes at offset 0, 3 left"},
      {"string over its maximum", std::string("\x09\0\0\0abcdefghi", 13),
       "size: string of 9 bytes at offset 0, at most 8"},
      {"4 GB length", std::string("\xFF\xFF\xFF\xFF", 4), "size: string of 4294967295 bytes at offset 0, at most 8"},
  };
  for (const t_case& c : cases) {
    SCOPED_TRACE(c.title);
    t_bin_reader in(c.bytes);
    std::string text = "kept";
    if (c.bytes.size() < 4) {
      uint32_t v = 9;
      EXPECT_FALSE(in.read_u32(v, "size"));
      EXPECT_EQ(v, 9u);
    } else {
      EXPECT_FALSE(in.read_string(text, 8, "size"));
      EXPECT_EQ(text, "kept");
    }
    EXPECT_FALSE(in.ok());
    EXPECT_EQ(in.error(), c.reason);
    // A string refused after its length was read puts the position back to the start of the
    // prefix.
    EXPECT_EQ(in.position(), 0u);
    // Later reads do nothing, even those that would fit, and keep the first reason.
    std::string_view view;
    EXPECT_FALSE(in.read_view(view, 0));
    EXPECT_FALSE(in.skip(0));
    in.fail("another");
    EXPECT_EQ(in.error(), c.reason);
  }
}

TEST(BinReaderTest, CallerFailureStopsReading) {
  const std::string bytes("\x01\0\0\0\x02\0\0\0", 8);
  t_bin_reader in(bytes);
  uint32_t v = 0;
  EXPECT_TRUE(in.read_u32(v));
  in.fail("count out of range");
  EXPECT_FALSE(in.read_u32(v));
  EXPECT_EQ(v, 1u);
  EXPECT_EQ(in.error(), "count out of range");
  EXPECT_EQ(in.remaining(), 4u);
}

// A class of the example in t_field_list.h, in a test's own terms.
struct t_lamp {
  std::string timer_name = "i_timer:timer";
  std::string spare_name = "i_spare:spare";
  float power = 60.0f;
  uint32_t colour = 0xFFFFFFFF;
  int32_t level = -1;
  std::string title;
  std::vector<uint32_t> spots;

  // The list refers to these members and its lambdas hold this, so the lamp must stay alive and in
  // place until read or write is done. Call order is the byte order, and range applies to the
  // field named just before it, as minimum, maximum and fallback.
  void Describe(t_field_list& f) {
    f.links({&timer_name, &spare_name})
        .f32("power", power)
        .range(0.0, 1000.0, 60.0)
        .u32("colour", colour)
        .i32("level", level)
        .range(-10, 10, 0)
        .str("title", title, 8)
        .custom(
            "spots",
            [this](t_bin_reader& in) {
              uint32_t n = 0;
              if (!in.read_u32(n, "spot count")) return;
              // Bounding the count by the bytes left keeps a damaged count from forcing a huge
              // resize: with 4 bytes left only 1 spot can follow, so 64 is refused. Past this
              // check the loop cannot run out of data.
              if (n > in.remaining() / 4) return in.fail("spots: " + std::to_string(n) + " is too many");
              spots.resize(n);
              for (uint32_t& s : spots) in.read_u32(s, "spot");
            },
            [this](t_bin_writer& out) {
              out.write_u32(static_cast<uint32_t>(spots.size()));
              for (uint32_t s : spots) out.write_u32(s);
            });
  }
};

std::string Saved(t_lamp& lamp, uint32_t link_count) {
  t_bin_writer out;
  out.write_u32(link_count);
  for (uint32_t i = 0; i < link_count; ++i) out.write_string("i_timer:t" + std::to_string(i));
  t_field_list f;
  lamp.Describe(f);
  f.write(out);
  return std::string(out.view());
}

TEST(FieldListTest, WritesAndReadsTheSameFields) {
  t_lamp saved;
  saved.power = 120.0f;
  saved.colour = 0x11223344;
  saved.level = 3;
  saved.title = "lamp";
  saved.spots = {5, 6};
  const std::string bytes = Saved(saved, 2);
  // Link count 4, two names of 4 + 10, three numbers of 4, title 4 + 4, spot count 4 and two spots
  // of 4 give 64 bytes.
  EXPECT_EQ(bytes.size(), 4 + 2 * 14 + 4 + 4 + 4 + 8 + 4 + 8u);

  t_lamp loaded;
  t_field_list f;
  loaded.Describe(f);
  t_bin_reader in(bytes);
  f.read(in);
  ASSERT_TRUE(in.ok()) << in.error();
  EXPECT_EQ(in.remaining(), 0u);
  EXPECT_EQ(loaded.timer_name, "i_timer:t0");
  EXPECT_EQ(loaded.spare_name, "i_timer:t1");
  EXPECT_EQ(loaded.power, 120.0f);
  EXPECT_EQ(loaded.colour, 0x11223344u);
  EXPECT_EQ(loaded.level, 3);
  EXPECT_EQ(loaded.title, "lamp");
  EXPECT_EQ(loaded.spots, (std::vector<uint32_t>{5, 6}));
  // Written again, the same bytes.
  EXPECT_EQ(Saved(loaded, 2), bytes);
}

TEST(FieldListTest, OutOfRangeValuesTakeTheFallback) {
  struct t_case {
    float power;
    int32_t level;
    float power_after;
    int32_t level_after;
  };
  // Both ends of a range are inside it, and a value outside, NaN included, is replaced without
  // failing the reader. level starts at -1 but falls back to 0, so a 0 after 11 or -11 cannot be
  // the untouched member.
  const t_case cases[] = {
      {1000.0f, -10, 1000.0f, -10},
      {1000.5f, 11, 60.0f, 0},
      {-0.0f, -11, -0.0f, 0},
      {std::numeric_limits<float>::quiet_NaN(), 0, 60.0f, 0},
      {std::numeric_limits<float>::infinity(), 10, 60.0f, 10},
  };
  for (const t_case& c : cases) {
    t_lamp saved;
    saved.power = c.power;
    saved.level = c.level;
    const std::string bytes = Saved(saved, 0);
    t_lamp loaded;
    t_field_list f;
    loaded.Describe(f);
    t_bin_reader in(bytes);
    f.read(in);
    ASSERT_TRUE(in.ok());
    EXPECT_EQ(loaded.power, c.power_after) << c.power;
    EXPECT_EQ(loaded.level, c.level_after) << c.level;
  }
}

// Fewer stored link names than members: the rest keep their names. More: the extra names are
// left unread, so the record does not end where the fields do.
TEST(FieldListTest, StoredLinkCountAgainstMembers) {
  t_lamp saved;
  const std::string one = Saved(saved, 1);
  t_lamp loaded;
  t_field_list f;
  loaded.Describe(f);
  t_bin_reader in(one);
  f.read(in);
  EXPECT_TRUE(in.ok());
  EXPECT_EQ(loaded.timer_name, "i_timer:t0");
  EXPECT_EQ(loaded.spare_name, "i_spare:spare");
  EXPECT_EQ(in.remaining(), 0u);

  const std::string three = Saved(saved, 3);
  t_lamp other;
  t_field_list g;
  other.Describe(g);
  t_bin_reader in3(three);
  // Only two names are taken, so the third is read as fields: its length becomes power, "i_ti"
  // colour and "mer:" level. The title length then comes from "t2" and two zero bytes of the real
  // power, 12916, which is over 8 and stops the read.
  g.read(in3);
  EXPECT_EQ(other.spare_name, "i_timer:t1");
  EXPECT_NE(in3.remaining(), 0u);
}

TEST(FieldListTest, DamagedRecordsStopAtTheFirstBadField) {
  t_lamp saved;
  saved.title = "lamp";
  saved.spots = {1};
  const std::string bytes = Saved(saved, 0);
  struct t_case {
    std::string bytes;
    const char* reason_start;
  };
  std::string long_title = bytes;
  long_title[4 + 12] = 9;  // the title's length: over its maximum of 8
  std::string many_spots = bytes;
  // The title takes 4 + 4 bytes, so the count is at offset 24. Its low byte goes from 1 to 64 with
  // just 4 bytes of spots behind it.
  many_spots[4 + 12 + 8] = 0x40;  // the spot count
  const t_case cases[] = {
      {bytes.substr(0, 10), "colour: needs 4 bytes"},
      {long_title, "title: string of 9 bytes"},
      {many_spots, "spots: 64 is too many"},
  };
  for (const t_case& c : cases) {
    t_lamp loaded;
    t_field_list f;
    loaded.Describe(f);
    t_bin_reader in(c.bytes);
    f.read(in);
    EXPECT_FALSE(in.ok());
    EXPECT_EQ(in.error().rfind(c.reason_start, 0), 0u) << in.error();
    EXPECT_TRUE(loaded.spots.empty());
  }
}

}  // namespace
