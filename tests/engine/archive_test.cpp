// The pack archive and its codec: the passes with their worked examples, the file layout byte for
// byte, the index rules, deletion and compaction, and damaged or foreign files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "archive_codec.h"
#include "file_size_limit.h"
#include "h_archive.h"
#include "h_except.h"
#include "log.h"
#include "temp_dir.h"

namespace {

using t_bytes = std::vector<uint8_t>;

t_bytes Rle(const t_bytes& data, uint32_t es) {
  t_byte_buffer out;
  RleEncode(data.data(), data.size() / es, es, out);
  return t_bytes(out.begin(), out.end());
}

void AppendU32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
}

uint32_t U32At(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(s[at + i]);
  return v;
}

// The checksum as the format defines it: byte by byte with the end-around carry.
uint32_t ReferenceChecksum(const t_bytes& data) {
  uint32_t s = 0xFFFFFFFFu;
  for (uint8_t b : data) {
    uint32_t before = s;
    s += b;
    if (s < before) s += 1;
  }
  return s;
}

t_bytes RandomBytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  t_bytes v(n);
  for (auto& b : v) b = static_cast<uint8_t>(rng());
  return v;
}

// Runs of random lengths (some beyond 65535 elements) of random values, as terrain grids look.
t_bytes RunBytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  t_bytes v;
  while (v.size() < n) {
    size_t len = rng() % 7 == 0 ? 70000 + rng() % 70000 : rng() % 6 + 1;
    v.insert(v.end(), std::min(len, n - v.size()), static_cast<uint8_t>(rng() % 3));
  }
  return v;
}

// One run longer than the 65535 elements a run length can say, then short runs: the smallest
// input whose run-length coding splits a run, with an odd size for the passes' tail bytes.
t_bytes LongRunThenRuns(size_t run, uint32_t seed) {
  t_bytes v(run, 1);
  t_bytes rest = RunBytes(2001, seed);
  v.insert(v.end(), rest.begin(), rest.end());
  return v;
}

std::string Path(const std::string& name) { return test_support::make_temp_dir("pack") + "/" + name; }

int32_t Save(h_archive& a, const std::string& text, const t_bytes& data, int32_t w, int32_t h, int32_t es,
             uint32_t flags = 0) {
  t_archive_entry e(text, w, h, es, const_cast<uint8_t*>(data.data()), flags);
  return a.SaveData(e);
}

t_bytes Load(h_archive& a, const std::string& name, int32_t w, int32_t h, int32_t es, int32_t* result = nullptr) {
  t_bytes out(static_cast<size_t>(w) * h * es, 0xCD);
  t_archive_entry e(name, w, h, es, out.data(), 0);
  int32_t r = a.LoadData(e);
  if (result) *result = r;
  return out;
}

// ---- codec -----------------------------------------------------------------------------------

TEST(ArchiveCodecTest, WorkedExamples) {
  EXPECT_EQ(Rle({1, 1, 1, 1, 2, 3, 3, 4}, 1), (t_bytes{1, 1, 0, 4, 2, 3, 3, 0, 2, 4}));
  EXPECT_EQ(Rle(t_bytes(70000, 7), 1), (t_bytes{7, 7, 0xFF, 0xFF, 7, 7, 0x11, 0x71}));
  // A run of exactly two is the value twice and the length 2; no length below 2 is written.
  EXPECT_EQ(Rle({5, 5, 6}, 1), (t_bytes{5, 5, 0, 2, 6}));
  EXPECT_EQ(Rle({0, 0, 0x12, 0x34, 0x12, 0x34}, 2), (t_bytes{0, 0, 0x12, 0x34, 0x12, 0x34, 0, 2}));

  t_bytes d{0x01, 0x00, 0x01, 0x02, 0x01, 0x01};
  DeltaEncode(d.data(), 3, 2);
  EXPECT_EQ(d, (t_bytes{0x01, 0x00, 0x00, 0x02, 0xFF, 0xFF}));
  DeltaDecode(d.data(), 3, 2);
  EXPECT_EQ(d, (t_bytes{0x01, 0x00, 0x01, 0x02, 0x01, 0x01}));

  struct {
    t_bytes in, out;
  } bit_cases[] = {{{0xF0, 0x0F}, {0x88, 0x08}},
                   {{0x0F, 0xF0}, {0x08, 0x08}},  // the state carries across bytes
                   {{}, {}}};
  for (auto& c : bit_cases) {
    t_bytes b = c.in;
    BitDeltaEncode(b.data(), b.size());
    EXPECT_EQ(b, c.out);
    BitDeltaDecode(b.data(), b.size());
    EXPECT_EQ(b, c.in);
  }
}

TEST(ArchiveCodecTest, BitDeltaWordPathAgreesWithBitByBit) {
  // Long buffers go through 8-byte words; compare with the definition applied bit by bit.
  t_bytes in = RandomBytes(4099, 1);
  t_bytes expect(in.size());
  int prev = 0;
  for (size_t i = 0; i < in.size(); ++i)
    for (int bit = 7; bit >= 0; --bit) {
      int b = in[i] >> bit & 1;
      expect[i] |= static_cast<uint8_t>((b ^ prev) << bit);
      prev = b;
    }
  t_bytes got = in;
  BitDeltaEncode(got.data(), got.size());
  EXPECT_EQ(got, expect);
  BitDeltaDecode(got.data(), got.size());
  EXPECT_EQ(got, in);
}

TEST(ArchiveCodecTest, XorWordsAndTail) {
  t_xor_keys keys{0x11223344u, 0x01010101u};
  t_bytes b{0, 0, 0, 0, 0};
  XorPass(b.data(), b.size(), keys);
  // The word is XORed little-endian with the start; the fifth byte with the low byte after the step.
  EXPECT_EQ(b, (t_bytes{0x44, 0x33, 0x22, 0x11, 0x45}));
  t_bytes tail{0, 0, 0};
  XorPass(tail.data(), tail.size(), keys);
  EXPECT_EQ(tail, (t_bytes{0x44, 0x33, 0x22}));
  XorPass(b.data(), b.size(), keys);
  EXPECT_EQ(b, t_bytes(5, 0));
}

TEST(ArchiveCodecTest, EncodeDropsElementPassesWhereTheyCannotApply) {
  t_xor_keys keys;
  t_byte_buffer payload;
  struct {
    uint64_t n;
    uint32_t es;
    uint32_t expect;
  } cases[] = {{7, 1, AF_BITDELTA},
               {8, 3, AF_BITDELTA},
               {8, 8, AF_BITDELTA},
               {8, 1, AF_DELTA | AF_RLE | AF_BITDELTA},
               {8, 4, AF_DELTA | AF_RLE | AF_BITDELTA}};
  t_bytes data(64, 9);
  for (auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.n << "x" << c.es);
    EXPECT_EQ(Encode(data.data(), c.n, c.es, AF_DELTA | AF_RLE | AF_BITDELTA, AF_CODEC_MASK, keys, payload), c.expect);
  }
  // No data: an empty payload and the masked request unchanged.
  EXPECT_EQ(Encode(nullptr, 2, 3, 0xFF, AF_CODEC_MASK, keys, payload), 31u);
  EXPECT_TRUE(payload.empty());
  EXPECT_EQ(Encode(data.data(), 8, 1, AF_XOR | 64, AF_XOR, keys, payload), static_cast<uint32_t>(AF_XOR));
}

TEST(ArchiveCodecTest, EveryPassCombinationRoundTrips) {
  t_xor_keys keys;
  struct {
    t_bytes data;
    uint32_t es;
  } inputs[] = {{RandomBytes(1001, 2), 1}, {LongRunThenRuns(70001, 3), 1}, {RunBytes(20002, 4), 2},
                {RunBytes(40004, 5), 4},   {RandomBytes(999, 6), 3},       {RandomBytes(5, 7), 1}};
  for (auto& in : inputs) {
    uint64_t n = in.data.size() / in.es;
    for (uint32_t flags = 0; flags < 32; ++flags) {
      SCOPED_TRACE(testing::Message() << "es " << in.es << " flags " << flags);
      t_byte_buffer payload;
      uint32_t applied = Encode(in.data.data(), n, in.es, flags, AF_CODEC_MASK, keys, payload);
      t_bytes out(in.data.size(), 0xAA);
      ASSERT_TRUE(Decode(out.data(), n, in.es, applied, payload.data(), payload.size(), keys));
      ASSERT_EQ(out, in.data);
    }
  }
}

TEST(ArchiveCodecTest, MalformedPayloadsAreRefusedWithinBounds) {
  t_xor_keys keys;
  struct {
    const char* what;
    t_bytes payload;
    uint64_t n;
    uint32_t es;
    uint32_t flags;
  } cases[] = {
      {"run length cut off", {7, 7, 0}, 8, 1, AF_RLE},
      {"repeated value without its length", {7, 7}, 8, 1, AF_RLE},
      {"run length 0", {7, 7, 0, 0}, 8, 1, AF_RLE},
      {"run length 1", {7, 7, 0, 1}, 8, 1, AF_RLE},
      {"runs beyond the grid", {7, 7, 0xFF, 0xFF}, 8, 1, AF_RLE},
      {"runs short of the grid", {7, 7, 0, 4}, 8, 1, AF_RLE},
      {"value cut off", {0, 1, 0}, 8, 2, AF_RLE},
      {"run-coded with an odd element size", {1, 2, 3}, 1, 3, AF_RLE},
      {"plain payload of another size", {1, 2, 3}, 8, 1, AF_DELTA},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    t_bytes out(c.n * c.es + 16, 0xEE);
    EXPECT_FALSE(Decode(out.data(), c.n, c.es, c.flags, c.payload.data(), c.payload.size(), keys));
    for (size_t i = c.n * c.es; i < out.size(); ++i) ASSERT_EQ(out[i], 0xEE) << "written past the grid";
  }
}

TEST(ArchiveCodecTest, ChecksumAddsTheCarryBackIn) {
  EXPECT_EQ(h_archive::Checksum(nullptr, 0), 0xFFFFFFFFu);
  EXPECT_EQ(h_archive::Checksum("abc", 3), 0x126u);
  EXPECT_EQ(h_archive::Checksum("\0\0", 2), 0xFFFFFFFFu);
  for (const t_bytes& data : {RandomBytes(100000, 8), t_bytes(20000000, 0xFF), t_bytes(16843009, 0xFF)})
    EXPECT_EQ(h_archive::Checksum(data.data(), data.size()), ReferenceChecksum(data));
}

// ---- file layout -----------------------------------------------------------------------------

TEST(ArchiveTest, FileBytesOfCreatedAndAppendedRecords) {
  std::string file = Path("a.pk");
  {
    h_archive a;
    EXPECT_EQ(a.Open(file), 1);
    EXPECT_FALSE(a.IsOpen());
    ASSERT_EQ(Save(a, "ab, tx", {'a', 'b', 'c'}, 3, 1, 1), 0);
    EXPECT_TRUE(a.IsOpen());
    ASSERT_EQ(Save(a, "z", {1, 2, 3, 4, 5, 6, 7, 8}, 4, 1, 2), 0);
  }
  std::string expect;
  for (char c : std::string("JQPK")) expect.push_back(c);
  AppendU32(expect, 20);
  AppendU32(expect, 2);
  AppendU32(expect, 33);  // first header
  AppendU32(expect, 90);  // last header
  // record 1: text at 20, payload at 30, header at 33
  AppendU32(expect, 6);
  expect += "ab, tx";
  expect += "abc";
  std::string h1 = "JQRC";
  AppendU32(h1, 44);
  AppendU32(h1, 0);
  AppendU32(h1, 20);
  AppendU32(h1, 30);
  AppendU32(h1, 3);
  AppendU32(h1, 1);
  AppendU32(h1, 1);
  AppendU32(h1, 3);
  AppendU32(h1, 0x126);
  AppendU32(h1, 4 + 1 + 8);  // distance to the next header
  expect += h1;
  // record 2: text at 77, payload at 82, header at 90
  AppendU32(expect, 1);
  expect += "z";
  for (uint8_t b : {1, 2, 3, 4, 5, 6, 7, 8}) expect.push_back(static_cast<char>(b));
  std::string h2 = "JQRC";
  AppendU32(h2, 44);
  AppendU32(h2, 0);
  AppendU32(h2, 77);
  AppendU32(h2, 82);
  AppendU32(h2, 4);
  AppendU32(h2, 1);
  AppendU32(h2, 2);
  AppendU32(h2, 8);
  AppendU32(h2, 36);
  AppendU32(h2, 0);
  expect += h2;
  EXPECT_EQ(test_support::read_file(file), expect);

  h_archive b;
  ASSERT_EQ(b.Open(file), 0);
  t_archive_entry e("ab", 3, 1, 1, nullptr, 0);
  EXPECT_EQ(b.IsPresent(e), 0);
  EXPECT_EQ(e.folder, "tx");
  EXPECT_EQ(Load(b, "ab", 3, 1, 1), (t_bytes{'a', 'b', 'c'}));
  EXPECT_EQ(Load(b, "z", 4, 1, 2), (t_bytes{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(ArchiveTest, RecordTextSplitsAtTheFirstComma) {
  struct {
    const char* text;
    const char* name;
    const char* folder;
  } cases[] = {{"name", "name", ""}, {" a b \t, \tdir/sub/ ", "a b", "dir/sub/"}, {"x,y,z", "x", "y"}, {",f", "", "f"}};
  for (auto& c : cases) {
    std::string name, folder;
    SplitRecordText(c.text, name, folder);
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(folder, c.folder);
  }
}

TEST(ArchiveTest, CodedRecordsRoundTripThroughTheFileWithTheirFlags) {
  std::string file = Path("coded.pk");
  t_bytes grid = RunBytes(512 * 512 * 2, 9);
  t_bytes noise = RandomBytes(777, 10);
  {
    h_archive a;
    a.Open(file);
    ASSERT_EQ(Save(a, "grid, height", grid, 512, 512, 2, AF_DELTA | AF_RLE | AF_BITDELTA | AF_XOR | AF_INVERT), 0);
    ASSERT_EQ(Save(a, "noise", noise, 777, 1, 1, AF_XOR | AF_BITDELTA), 0);
    ASSERT_EQ(Save(a, "odd", noise, 7, 37, 3, AF_DELTA | AF_RLE | AF_INVERT), 0);
  }
  h_archive a;
  ASSERT_EQ(a.Open(file), 0);
  struct {
    const char* name;
    int32_t w, h, es;
    uint32_t flags;
    const t_bytes& data;
  } cases[] = {{"grid", 512, 512, 2, AF_DELTA | AF_RLE | AF_BITDELTA | AF_XOR | AF_INVERT, grid},
               {"noise", 777, 1, 1, AF_XOR, noise},  // appended: bit-delta dropped
               {"odd", 7, 37, 3, AF_INVERT, noise}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    t_archive_entry e(c.name, c.w, c.h, c.es, nullptr, 0);
    EXPECT_EQ(a.IsPresent(e), 0);
    EXPECT_EQ(e.flags, c.flags);
    int32_t r = -1;
    EXPECT_EQ(Load(a, c.name, c.w, c.h, c.es, &r), c.data);
    EXPECT_EQ(r, 0);
  }
  // The run-coded grid is stored much smaller than it is.
  EXPECT_LT(std::filesystem::file_size(file), grid.size() / 4);
}

TEST(ArchiveTest, XorKeysAreASettingOfThePack) {
  std::string file = Path("keys.pk");
  t_bytes data = RandomBytes(64, 11);
  {
    h_archive a;
    a.SetXorKeys({1, 2});
    a.Open(file);
    ASSERT_EQ(Save(a, "r", data, 64, 1, 1, AF_XOR), 0);
  }
  h_archive same;
  same.SetXorKeys({1, 2});
  same.Open(file);
  EXPECT_EQ(Load(same, "r", 64, 1, 1), data);
  h_archive other;  // the default keys do not read it
  other.Open(file);
  EXPECT_THROW(Load(other, "r", 64, 1, 1), errors::h_except_gener);
}

// ---- index rules -----------------------------------------------------------------------------

TEST(ArchiveTest, LaterRecordWinsAndTheIndexIsReadOnOpen) {
  std::string file = Path("win.pk");
  h_archive a;
  a.Open(file);
  ASSERT_EQ(Save(a, "r, old", {1, 1}, 2, 1, 1), 0);
  a.Close();
  ASSERT_EQ(a.Open(file), 0);
  ASSERT_EQ(Save(a, "r, new", {2, 2, 2}, 3, 1, 1), 0);
  // Not reopened: the index still holds the older record.
  t_archive_entry e("r", 3, 1, 1, nullptr, 0);
  EXPECT_EQ(a.IsPresent(e), 1);
  EXPECT_EQ(e.width, 2);
  EXPECT_EQ(Load(a, "r", 2, 1, 1), (t_bytes{1, 1}));
  EXPECT_EQ(a.Open(file), 1);  // already open
  a.Close();
  ASSERT_EQ(a.Open(file), 0);
  EXPECT_EQ(Load(a, "r", 3, 1, 1), (t_bytes{2, 2, 2}));
  ASSERT_EQ(a.Optimize(), 0);
  std::string bytes = test_support::read_file(file);
  EXPECT_EQ(U32At(bytes, 8), 1u);  // only the later record is left
  EXPECT_EQ(Load(a, "r", 3, 1, 1), (t_bytes{2, 2, 2}));
  EXPECT_NE(bytes.find("r, new"), std::string::npos);
}

TEST(ArchiveTest, PresenceAndLoadingByBareName) {
  std::string file = Path("p.pk");
  h_archive a;
  a.Open(file);
  ASSERT_EQ(Save(a, "tex, dds", {1, 2, 3, 4}, 2, 2, 1, AF_RLE), 0);
  a.Close();
  a.Open(file);
  t_archive_entry with_folder("tex, dds", 2, 2, 1, nullptr, 0);
  EXPECT_EQ(a.IsPresent(with_folder), 2);
  t_archive_entry other("tex", 4, 1, 1, nullptr, 99);
  EXPECT_EQ(a.IsPresent(other), 1);
  EXPECT_EQ(other.width, 2);
  EXPECT_EQ(other.height, 2);
  EXPECT_EQ(other.folder, "dds");
  EXPECT_EQ(other.flags, 0u);  // fewer than 8 elements: stored without run-length coding
  // Other dimensions: 1, nothing written, the stored dimensions in the entry.
  t_bytes buf(4, 0x55);
  t_archive_entry wrong("tex", 1, 4, 1, buf.data(), 0);
  EXPECT_EQ(a.LoadData(wrong), 1);
  EXPECT_EQ(buf, t_bytes(4, 0x55));
  EXPECT_EQ(wrong.width, 2);
  t_archive_entry absent("nope", 1, 1, 1, buf.data(), 0);
  EXPECT_EQ(a.LoadData(absent), 1);
  EXPECT_EQ(a.Delete(absent), 1);
}

TEST(ArchiveTest, ListFiltersByFolderPrefixIgnoringCase) {
  std::string file = Path("l.pk");
  h_archive a;
  a.Open(file);
  for (const char* text : {"e, ", "d, texture", "c, tan", "b, TEX", "a, t", "f, tex2"})
    ASSERT_EQ(Save(a, text, {1}, 1, 1, 1), 0);
  a.Close();
  a.Open(file);
  std::vector<std::string> names{"kept"};
  std::string prefix = "tex";
  a.List(names, &prefix);
  EXPECT_EQ(names, (std::vector<std::string>{"kept", "a", "b", "d", "e", "f"}));
  names.clear();
  a.List(names, nullptr);
  EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c", "d", "e", "f"}));
}

// ---- deletion and compaction -----------------------------------------------------------------

TEST(ArchiveTest, DeleteMarksAndCloseCompacts) {
  std::string file = Path("d.pk");
  h_archive a;
  a.Open(file);
  ASSERT_EQ(Save(a, "keep, f", {1, 2, 3}, 3, 1, 1, AF_BITDELTA), 0);
  ASSERT_EQ(Save(a, "gone", {4, 5}, 2, 1, 1), 0);
  ASSERT_EQ(Save(a, "last, g", RunBytes(4000, 1), 4000, 1, 1, AF_RLE | AF_DELTA), 0);
  a.Close();
  chmod(file.c_str(), 0640);
  ASSERT_EQ(a.Open(file), 0);
  t_archive_entry gone("gone", 2, 1, 1, nullptr, 0);
  ASSERT_EQ(a.Delete(gone), 0);
  EXPECT_EQ(a.IsPresent(gone), 2);
  std::string marked = test_support::read_file(file);
  EXPECT_EQ(U32At(marked, 8), 3u);  // the count stays
  uint32_t gone_header = 20 + 4 + 7 + 3 + 44 + 4 + 4 + 2;
  EXPECT_EQ(U32At(marked, gone_header + 8), AF_DELETED);
  test_support::write_file(file + "_", "stale temporary file");
  ASSERT_EQ(a.Close(), 0);

  std::string packed = test_support::read_file(file);
  EXPECT_EQ(U32At(packed, 8), 2u);
  EXPECT_FALSE(std::filesystem::exists(file + "_"));
  struct stat st;
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  ASSERT_EQ(a.Open(file), 0);
  t_archive_entry keep("keep", 3, 1, 1, nullptr, 0);
  EXPECT_EQ(a.IsPresent(keep), 0);
  EXPECT_EQ(keep.folder, "f");
  EXPECT_EQ(keep.flags, static_cast<uint32_t>(AF_BITDELTA));  // the first record keeps it
  EXPECT_EQ(Load(a, "last", 4000, 1, 1), RunBytes(4000, 1));
  t_archive_entry last("last", 4000, 1, 1, nullptr, 0);
  a.IsPresent(last);
  EXPECT_EQ(last.folder, "g");
  EXPECT_EQ(last.flags, static_cast<uint32_t>(AF_RLE | AF_DELTA));
}

TEST(ArchiveTest, DeletingEveryRecordLeavesNoFileAndTheNextSaveCreatesIt) {
  std::string file = Path("all.pk");
  {
    h_archive a;
    a.Open(file);
    Save(a, "x", {1}, 1, 1, 1);
    Save(a, "y", {2}, 1, 1, 1);
  }
  {
    h_archive a;
    ASSERT_EQ(a.Open(file), 0);
    t_archive_entry x("x", 1, 1, 1, nullptr, 0), y("y", 1, 1, 1, nullptr, 0);
    a.Delete(x);
    a.Delete(y);
  }  // the destructor closes and compacts
  EXPECT_FALSE(std::filesystem::exists(file));
  h_archive a;
  EXPECT_EQ(a.Open(file), 1);
  ASSERT_EQ(Save(a, "z, new", {3}, 1, 1, 1), 0);
  a.Close();
  a.Open(file);
  EXPECT_EQ(Load(a, "z", 1, 1, 1), t_bytes{3});
}

TEST(ArchiveTest, ChecksumMismatchLeavesCompactionWithTheFileUnchanged) {
  std::string file = Path("crc.pk");
  {
    h_archive a;
    a.Open(file);
    Save(a, "bad", {1, 2, 3, 4}, 4, 1, 1);
    Save(a, "ok", {5, 6}, 2, 1, 1);
  }
  std::string bytes = test_support::read_file(file);
  bytes[20 + 4 + 3] ^= 0x40;  // a payload byte of "bad"
  test_support::write_file(file, bytes);

  h_archive a;
  ASSERT_EQ(a.Open(file), 0);
  try {
    Load(a, "bad", 4, 1, 1);
    ADD_FAILURE() << "no exception";
  } catch (const errors::h_except_gener& e) {
    EXPECT_EQ(e.GetCode(), errors::ERR_LEVEL_CRC);
  }
  EXPECT_EQ(Load(a, "ok", 2, 1, 1), (t_bytes{5, 6}));  // the other record stays readable
  t_archive_entry ok("ok", 2, 1, 1, nullptr, 0);
  ASSERT_EQ(a.Delete(ok), 0);
  std::string marked = test_support::read_file(file);
  EXPECT_THROW(a.Close(), errors::h_except_gener);
  EXPECT_EQ(test_support::read_file(file), marked);
  EXPECT_TRUE(a.IsOpen());
  EXPECT_EQ(a.Close(), 0);  // the flag was cleared: no second compaction

  // In the destructor the failure is swallowed and the file kept.
  {
    h_archive b;
    b.Open(file);
    t_archive_entry bad("bad", 4, 1, 1, nullptr, 0);
    b.Delete(bad);  // the last live record: the compaction loads nothing and removes the file
  }
  EXPECT_FALSE(std::filesystem::exists(file));
}

TEST(ArchiveTest, DestructorSurvivesAFailedCompaction) {
  std::string file = Path("dtor.pk");
  {
    h_archive a;
    a.Open(file);
    Save(a, "bad", {1, 2, 3, 4}, 4, 1, 1);
    Save(a, "gone", {5}, 1, 1, 1);
  }
  std::string bytes = test_support::read_file(file);
  bytes[20 + 4 + 3] ^= 1;
  test_support::write_file(file, bytes);
  std::string marked;
  {
    h_archive a;
    a.Open(file);
    t_archive_entry gone("gone", 1, 1, 1, nullptr, 0);
    ASSERT_EQ(a.Delete(gone), 0);
    marked = test_support::read_file(file);
  }
  EXPECT_EQ(test_support::read_file(file), marked);
  EXPECT_FALSE(std::filesystem::exists(file + "_"));
}

// ---- damaged and foreign files ---------------------------------------------------------------

TEST(ArchiveTest, TruncatedFileOpensWithItsCompleteRecords) {
  std::string file = Path("cut.pk");
  {
    h_archive a;
    a.Open(file);
    Save(a, "one", {1, 2, 3}, 3, 1, 1);
    Save(a, "two", {4, 5, 6}, 3, 1, 1);
    Save(a, "three", {7, 8, 9}, 3, 1, 1);
  }
  std::string bytes = test_support::read_file(file);
  size_t second_end = 20 + (4 + 3 + 3 + 44) * 2;
  struct {
    size_t keep;
    std::vector<std::string> names;
  } cases[] = {{second_end, {"one", "two"}},
               {second_end + 9, {"one", "two"}},         // a few bytes of the third record's text
               {second_end - 34, {"one"}},               // the second header's flags are cut: deleted
               {second_end - 44 + 20, {"one", "two"}}};  // flags read, offsets cut: listed, damaged
  for (auto& c : cases) {
    SCOPED_TRACE(c.keep);
    test_support::write_file(file, bytes.substr(0, c.keep));
    h_archive a;
    ASSERT_EQ(a.Open(file), 0);
    std::vector<std::string> names;
    a.List(names, nullptr);
    std::sort(names.begin(), names.end());
    auto expect = c.names;
    std::sort(expect.begin(), expect.end());
    EXPECT_EQ(names, expect);
    EXPECT_EQ(Load(a, "one", 3, 1, 1), (t_bytes{1, 2, 3}));
  }
}

TEST(ArchiveTest, DamagedSizesAreRefusedAndTheOtherRecordsStayReadable) {
  std::string file = Path("sizes.pk");
  {
    h_archive a;
    a.Open(file);
    Save(a, "a", {1, 2, 3}, 3, 1, 1);
    Save(a, "b", {4, 5, 6}, 3, 1, 1);
    Save(a, "c", {7, 8, 9}, 3, 1, 1);
  }
  std::string good = test_support::read_file(file);
  uint32_t header_b = 20 + (4 + 1 + 3 + 44) + 4 + 1 + 3;
  struct {
    const char* what;
    size_t field;
    uint32_t value;
  } cases[] = {{"stored length past the end", 32, 0x7FFFFFF0},
               {"payload offset past the end", 16, 0xFFFFFFF0},
               {"huge grid", 20, 0x7FFFFFFF},
               {"negative width", 20, 0x80000003},
               {"grid larger than the payload", 24, 2},
               {"run-coded grid no payload can yield", 24, 0x1000000}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes = good;
    for (int i = 0; i < 4; ++i) bytes[header_b + c.field + i] = static_cast<char>(c.value >> (8 * i));
    if (std::string(c.what).find("run-coded") != std::string::npos) bytes[header_b + 8] = AF_RLE;
    test_support::write_file(file, bytes);
    h_archive a;
    ASSERT_EQ(a.Open(file), 0);
    EXPECT_TRUE(a.IsDamaged("b"));
    EXPECT_FALSE(a.IsDamaged("a"));
    t_archive_entry e("b", 3, 1, 1, nullptr, 0);
    a.IsPresent(e);
    t_bytes buf(3);
    t_archive_entry load("b", e.width, e.height, e.element_size, buf.data(), 0);
    if (a.IsPresent(load) == 0) {
      EXPECT_THROW(a.LoadData(load), errors::h_except_gener);
    }
    EXPECT_EQ(Load(a, "a", 3, 1, 1), (t_bytes{1, 2, 3}));
    EXPECT_EQ(Load(a, "c", 3, 1, 1), (t_bytes{7, 8, 9}));
    // A pack with a damaged record is not compacted: its records could not come through whole.
    t_archive_entry del("a", 3, 1, 1, nullptr, 0);
    a.Delete(del);
    std::string marked = test_support::read_file(file);
    EXPECT_EQ(a.Close(), 0);
    EXPECT_EQ(test_support::read_file(file), marked);
  }
  // A text length beyond the file: the chain cannot be trusted past it.
  std::string bytes = good;
  bytes[20 + 52] = '\xFF';
  bytes[20 + 52 + 3] = '\x7F';
  test_support::write_file(file, bytes);
  h_archive a;
  EXPECT_EQ(a.Open(file), 1);
}

TEST(ArchiveTest, RefusalsAndDamageSayWhyInTheDiagnostics) {
  std::string file = Path("said.pk");
  {
    h_archive a;
    a.Open(file);
    Save(a, "a", {1, 2, 3}, 3, 1, 1);
    Save(a, "b", {4, 5, 6}, 3, 1, 1);
  }
  const std::string good = test_support::read_file(file);
  const uint32_t header_b = 20 + (4 + 1 + 3 + 44) + 4 + 1 + 3;
  std::string checksum = good, sizes = good;
  checksum[header_b - 1] ^= 0x55;  // b's last payload byte, just before its header
  for (int i = 0; i < 4; ++i) sizes[header_b + 24 + i] = i == 0 ? 2 : 0;  // b: grid larger than its payload
  struct {
    const char* what;
    std::string bytes;
    const char* said;
    bool opens;
  } cases[] = {{"short", "PK", "2 bytes, shorter than the pack header", false},
               {"foreign", std::string(40, 'x'), "not a pack (header magic or size)", false},
               {"checksum", checksum, "record b: checksum does not match", true},
               {"sizes", sizes, "(b): its sizes do not fit the file, damaged", true}};
  std::vector<std::string> lines;
  core::SetLogSink([&](std::string_view line) { lines.emplace_back(line); });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    lines.clear();
    test_support::write_file(file, c.bytes);
    h_archive a;
    ASSERT_EQ(a.Open(file) == 0, c.opens);
    if (c.opens) {
      t_archive_entry probe("b", 3, 1, 1, nullptr, 0);
      a.IsPresent(probe);  // the damaged record's own sizes
      t_bytes buf(static_cast<size_t>(probe.width) * probe.height * probe.element_size);
      t_archive_entry load("b", probe.width, probe.height, probe.element_size, buf.data(), 0);
      EXPECT_THROW(a.LoadData(load), errors::h_except_gener);
      EXPECT_EQ(Load(a, "a", 3, 1, 1), (t_bytes{1, 2, 3}));
    }
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].rfind("h_archive: pack " + file + ": ", 0), 0u) << lines[0];
    bool found = false;
    for (const std::string& l : lines) found = found || l.find(c.said) != std::string::npos;
    EXPECT_TRUE(found) << lines[0];
    a.Close();
  }
  core::SetLogSink({});
}

TEST(ArchiveTest, AForeignFileIsNeverOverwritten) {
  struct {
    const char* what;
    std::string content;
    bool replaced;
  } cases[] = {{"text file", "precious notes, not a pack at all", false},
               {"short file", "JQ", false},
               {"pack with a broken chain", "", false},
               {"empty file", "", true}};
  // A pack whose second record header is broken: its header reads, its index does not.
  {
    std::string file = Path("chain.pk");
    h_archive a;
    a.Open(file);
    Save(a, "one", {1}, 1, 1, 1);
    Save(a, "two", {2}, 1, 1, 1);
    a.Close();
    std::string bytes = test_support::read_file(file);
    bytes[U32At(bytes, 16)] = 'X';
    cases[2].content = bytes;
  }
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string file = Path("foreign.pk");
    test_support::write_file(file, c.content);
    h_archive a;
    EXPECT_EQ(a.Open(file), 1);
    EXPECT_EQ(Save(a, "r", {1, 2}, 2, 1, 1), c.replaced ? 0 : 1);
    if (!c.replaced) {
      EXPECT_EQ(test_support::read_file(file), c.content);
      EXPECT_FALSE(a.IsOpen());
    } else {
      EXPECT_EQ(test_support::read_file(file).substr(0, 4), "JQPK");
    }
  }
}

TEST(ArchiveTest, AppendingRemovesTheReadOnlyAttribute) {
  std::string file = Path("ro.pk");
  h_archive a;
  a.Open(file);
  Save(a, "one", {1}, 1, 1, 1);
  a.Close();
  chmod(file.c_str(), 0444);
  ASSERT_EQ(a.Open(file), 0);
  EXPECT_EQ(Save(a, "two", {2}, 1, 1, 1), 0);
  // The write bits are back (root could write the file without them, so they are checked).
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_NE(st.st_mode & S_IWUSR, 0u);
  a.Close();
  a.Open(file);
  EXPECT_EQ(Load(a, "two", 1, 1, 1), t_bytes{2});
}

TEST(ArchiveTest, EntriesThatCannotBeStoredAreRefused) {
  std::string file = Path("neg.pk");
  h_archive a;
  a.Open(file);
  t_bytes one{1};
  EXPECT_EQ(Save(a, "neg", one, -1, 1, 1), 1);
  EXPECT_EQ(Save(a, "huge", one, 0x10000, 0x10000, 4), 1);
  EXPECT_FALSE(std::filesystem::exists(file));
  h_archive unnamed;
  EXPECT_EQ(Save(unnamed, "x", one, 1, 1, 1), 1);
}

}  // namespace

namespace {

// Packs damaged at random (bytes changed, the file cut short) are opened, listed, loaded,
// appended to and compacted: every failure is a result code or the checksum exception, never a
// read or write outside a buffer (the sanitizers watch).
TEST(ArchiveTest, RandomlyDamagedPacksFailCleanly) {
  std::string dir = test_support::make_temp_dir("fuzz");
  std::string good_file = dir + "/good.pk";
  {
    h_archive a;
    a.Open(good_file);
    Save(a, "grid, g", RunBytes(4096, 1), 1024, 2, 2, AF_DELTA | AF_RLE | AF_BITDELTA | AF_XOR);
    Save(a, "noise", RandomBytes(300, 2), 100, 1, 3, AF_INVERT);
    Save(a, "runs, r", RunBytes(5000, 3), 1250, 1, 4, AF_RLE | AF_XOR);
    Save(a, "tiny", {1, 2}, 2, 1, 1);
  }
  const std::string good = test_support::read_file(good_file);
  std::mt19937 rng(12345);
  for (int round = 0; round < 400; ++round) {
    std::string bytes = good;
    int changes = static_cast<int>(rng() % 4) + 1;
    for (int k = 0; k < changes; ++k) {
      size_t at = rng() % bytes.size();
      bytes[at] = static_cast<char>(rng() % 3 == 0 ? 0xFF : rng());
    }
    if (rng() % 4 == 0) bytes.resize(rng() % bytes.size());
    std::string file = dir + "/bad.pk";
    test_support::write_file(file, bytes);
    h_archive a;
    if (a.Open(file) != 0) continue;
    std::vector<std::string> names;
    a.List(names, nullptr);
    for (const std::string& name : names) {
      t_archive_entry e(name, 0, 0, 0, nullptr, 0);
      a.IsPresent(e);
      if (a.IsDamaged(name)) continue;
      t_bytes buf(static_cast<size_t>(static_cast<uint64_t>(static_cast<uint32_t>(e.width)) *
                                      static_cast<uint32_t>(e.height) * static_cast<uint32_t>(e.element_size)));
      e.data = buf.data();
      try {
        a.LoadData(e);
      } catch (const errors::h_except_gener& x) {
        EXPECT_EQ(x.GetCode(), errors::ERR_LEVEL_CRC);
      }
    }
    Save(a, "added", {9, 9, 9, 9, 9, 9, 9, 9}, 8, 1, 1, AF_RLE);
    if (!names.empty()) {
      t_archive_entry first(names.front(), 0, 0, 0, nullptr, 0);
      a.Delete(first);
    }
    try {
      a.Close();
    } catch (const errors::h_except_gener&) {}
  }
}

// ---- temporary files, links and failed writes ------------------------------------------------

// The names in a folder, sorted.
std::vector<std::string> FolderNames(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Links planted at the names the archive's temporary files once had never lead its writes
// elsewhere: creating and compacting a pack leave their targets alone and the pack a pack.
TEST(ArchiveTest, TemporaryFilesNeverFollowLinksPlantedBesideThePack) {
  const std::string dir = test_support::make_temp_dir("plant");
  const std::string file = dir + "/p.pk", victim = dir + "/victim.txt";
  test_support::write_file(victim, "precious");
  for (const char* suffix : {".new~", "_"}) ASSERT_EQ(symlink(victim.c_str(), (file + suffix).c_str()), 0);
  {
    h_archive a;
    a.Open(file);
    ASSERT_EQ(Save(a, "one", {1, 2}, 2, 1, 1), 0);
    ASSERT_EQ(Save(a, "two", {3}, 1, 1, 1), 0);
    a.Close();
    ASSERT_EQ(a.Open(file), 0);
    t_archive_entry two("two", 1, 1, 1, nullptr, 0);
    ASSERT_EQ(a.Delete(two), 0);
    ASSERT_EQ(a.Close(), 0);
  }
  EXPECT_EQ(test_support::read_file(victim), "precious");
  struct stat st;
  ASSERT_EQ(lstat(file.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  h_archive a;
  ASSERT_EQ(a.Open(file), 0);
  EXPECT_EQ(Load(a, "one", 2, 1, 1), (t_bytes{1, 2}));
  // The link under the old compaction name is gone; no temporary file is left behind.
  EXPECT_EQ(FolderNames(dir), (std::vector<std::string>{"p.pk", "p.pk.new~", "victim.txt"}));
}

// A pack given through a link is compacted where it lies: the link stays a link and the file it
// points to holds the compacted pack.
TEST(ArchiveTest, CompactionThroughALinkRewritesTheFileItPointsTo) {
  const std::string dir = test_support::make_temp_dir("linked");
  const std::string real = dir + "/store/real.pk", link = dir + "/link.pk";
  std::filesystem::create_directories(dir + "/store");
  {
    h_archive a;
    a.Open(real);
    Save(a, "keep", {1, 2, 3}, 3, 1, 1);
    Save(a, "gone", RandomBytes(5000, 4), 5000, 1, 1);
  }
  ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);
  const auto before = std::filesystem::file_size(real);
  {
    h_archive a;
    ASSERT_EQ(a.Open(link), 0);
    t_archive_entry gone("gone", 5000, 1, 1, nullptr, 0);
    ASSERT_EQ(a.Delete(gone), 0);
    ASSERT_EQ(a.Optimize(), 0);
  }
  struct stat st;
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_LT(std::filesystem::file_size(real), before);
  EXPECT_EQ(FolderNames(dir + "/store"), std::vector<std::string>{"real.pk"});
  h_archive a;
  ASSERT_EQ(a.Open(link), 0);
  EXPECT_EQ(Load(a, "keep", 3, 1, 1), (t_bytes{1, 2, 3}));
  t_archive_entry gone("gone", 5000, 1, 1, nullptr, 0);
  EXPECT_EQ(a.IsPresent(gone), 2);
}

// An append that fails half-way (the disk is full; here the process's file size limit) leaves the
// pack exactly as it was, not grown by the bytes that were written.
TEST(ArchiveTest, FailedAppendCutsThePackBackToItsOldEnd) {
  const std::string file = Path("full.pk");
  {
    h_archive a;
    a.Open(file);
    ASSERT_EQ(Save(a, "one", {1, 2, 3}, 3, 1, 1), 0);
  }
  const std::string before = test_support::read_file(file);
  h_archive a;
  ASSERT_EQ(a.Open(file), 0);
  int32_t result = 0;
  {
    test_support::t_file_size_limit limit(before.size() + 4096);
    result = Save(a, "big", RandomBytes(20000, 5), 20000, 1, 1);
  }
  EXPECT_EQ(result, 1);
  EXPECT_EQ(test_support::read_file(file), before);
  // The pack still takes records.
  ASSERT_EQ(Save(a, "two", {4}, 1, 1, 1), 0);
  a.Close();
  ASSERT_EQ(a.Open(file), 0);
  EXPECT_EQ(Load(a, "two", 1, 1, 1), t_bytes{4});
}

// The last header's distance is 0 in a pack this system writes; a damaged one that points far past
// the end of the file must not place an appended record there (a pack of gigabytes of nothing).
TEST(ArchiveTest, AppendingBehindADamagedLastDistanceStaysAtTheEndOfTheFile) {
  const std::string file = Path("distance.pk");
  {
    h_archive a;
    a.Open(file);
    ASSERT_EQ(Save(a, "one", {1, 2, 3}, 3, 1, 1), 0);
  }
  std::string bytes = test_support::read_file(file);
  const uint32_t last = static_cast<uint8_t>(bytes[16]) | static_cast<uint8_t>(bytes[17]) << 8 |
                        static_cast<uint8_t>(bytes[18]) << 16 |
                        static_cast<uint32_t>(static_cast<uint8_t>(bytes[19])) << 24;
  ASSERT_LE(last + 44u, bytes.size());
  for (int i = 0; i < 4; ++i) bytes[last + 40 + i] = static_cast<char>(0xDADADA00u >> (8 * i));
  test_support::write_file(file, bytes);
  {
    h_archive a;
    ASSERT_EQ(a.Open(file), 0);
    ASSERT_EQ(Save(a, "two", {4, 5}, 2, 1, 1), 0);
  }
  EXPECT_LT(std::filesystem::file_size(file), 4096u);
  h_archive back;
  ASSERT_EQ(back.Open(file), 0);
  EXPECT_EQ(Load(back, "one", 3, 1, 1), (t_bytes{1, 2, 3}));
  EXPECT_EQ(Load(back, "two", 2, 1, 1), (t_bytes{4, 5}));
}

// Only a pack whose chain is whole takes appended records.
TEST(ArchiveTest, WholePacksAreToldFromDamagedOrCutOnes) {
  const std::string file = Path("whole.pk");
  EXPECT_FALSE(h_archive::IsWhole(file));
  {
    h_archive a;
    a.Open(file);
    Save(a, "one", {1}, 1, 1, 1);
    Save(a, "two", {2}, 1, 1, 1);
  }
  EXPECT_TRUE(h_archive::IsWhole(file));
  const std::string bytes = test_support::read_file(file);
  test_support::write_file(file, bytes.substr(0, bytes.size() - 10));
  EXPECT_FALSE(h_archive::IsWhole(file));
  test_support::write_file(file, "not a pack at all, only text");
  EXPECT_FALSE(h_archive::IsWhole(file));
}

}  // namespace

namespace {

// An append killed before it linked its record leaves bytes past the pack's last record: the next
// open says so, and the next record stored takes their place, so the pack ends as one made
// without the killed append.
TEST(ArchiveTest, BytesOfAKilledAppendAreNoticedAndReclaimed) {
  const t_bytes first(64, 1), second(8, 2);
  const std::string clean = Path("clean.pk1"), killed = Path("killed.pk1");
  for (const std::string& file : {clean, killed}) {
    h_archive a;
    a.Open(file);
    ASSERT_EQ(Save(a, "first", first, 8, 8, 1), 0);
  }
  {
    std::string bytes = test_support::read_file(killed);
    bytes.append(5000, '\x7F');  // a record's text and payload written, its link not
    test_support::write_file(killed, bytes);
  }
  std::vector<std::string> lines;
  core::SetLogSink([&](std::string_view line) { lines.emplace_back(line); });
  for (const std::string& file : {clean, killed}) {
    h_archive a;
    ASSERT_EQ(a.Open(file), 0) << file;
    ASSERT_EQ(Save(a, "second", second, 8, 1, 1), 0);
  }
  core::SetLogSink({});
  EXPECT_EQ(std::count_if(
                lines.begin(), lines.end(),
                [](const std::string& l) { return l.find("5000 bytes after its last record") != std::string::npos; }),
            1);
  EXPECT_TRUE(test_support::read_file(killed) == test_support::read_file(clean));
  h_archive back;
  ASSERT_EQ(back.Open(killed), 0);
  EXPECT_EQ(Load(back, "first", 8, 8, 1), first);
  EXPECT_EQ(Load(back, "second", 8, 1, 1), second);
}

// Packs from outside may lay their records out in any order. Two records, "a" then "b", where
// "b"'s payload lies behind its header, the last one; in the second pack the file header names "a"
// as the last record although the chain goes on to "b". An appended record must not land on
// "b": it goes behind everything the records use, and a chain that ends elsewhere than the file
// header says is not extended.
std::string PackOfTwo(bool last_names_the_first) {
  const t_bytes a = {1, 2, 3, 4}, b = {5, 6, 7, 8};
  auto header = [](uint32_t text, uint32_t payload, const t_bytes& data, uint32_t distance) {
    std::string h = "JQRC";
    for (uint32_t v : {44u, 0u, text, payload, 4u, 1u, 1u, 4u, ReferenceChecksum(data), distance}) AppendU32(h, v);
    return h;
  };
  std::string pack = "JQPK";
  for (uint32_t v : {20u, 2u, 29u, last_names_the_first ? 29u : 78u}) AppendU32(pack, v);
  AppendU32(pack, 1);
  pack += "a";
  pack.append(a.begin(), a.end());
  pack += header(20, 25, a, 5);
  AppendU32(pack, 1);
  pack += "b";
  pack += header(73, 122, b, 0);
  pack.append(b.begin(), b.end());
  return pack;
}

TEST(ArchiveTest, AppendingNeverOverwritesWhatTheRecordsOfAForeignLayoutUse) {
  const std::string file = Path("layout.pk");
  for (bool last_names_the_first : {false, true}) {
    SCOPED_TRACE(last_names_the_first);
    const std::string bytes = PackOfTwo(last_names_the_first);
    test_support::write_file(file, bytes);
    EXPECT_EQ(h_archive::IsWhole(file), !last_names_the_first);
    {
      h_archive a;
      ASSERT_EQ(a.Open(file), 0);
      EXPECT_EQ(Load(a, "b", 4, 1, 1), (t_bytes{5, 6, 7, 8}));
      EXPECT_EQ(Save(a, "c", {9, 9}, 2, 1, 1), last_names_the_first ? 1 : 0);
      if (!last_names_the_first) {
        EXPECT_EQ(Save(a, "d", {7}, 1, 1, 1), 0);
      }
    }
    if (last_names_the_first) {
      EXPECT_TRUE(test_support::read_file(file) == bytes);
    }
    h_archive back;
    ASSERT_EQ(back.Open(file), 0);
    EXPECT_EQ(Load(back, "a", 4, 1, 1), (t_bytes{1, 2, 3, 4}));
    EXPECT_EQ(Load(back, "b", 4, 1, 1), (t_bytes{5, 6, 7, 8}));
    if (!last_names_the_first) {
      EXPECT_EQ(Load(back, "c", 2, 1, 1), (t_bytes{9, 9}));
      EXPECT_EQ(Load(back, "d", 1, 1, 1), t_bytes{7});
    }
  }
}

}  // namespace
