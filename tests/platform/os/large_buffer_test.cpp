// Large buffers: their own huge-page-aligned mappings from a megabyte up, the heap below it;
// the pool of small blocks packed in such buffers; whole files read into one.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "large_buffer.h"
#include "temp_dir.h"

namespace {

TEST(LargeBufferTest, EverySizeIsWritableWholeAndLargeOnesStartOnAHugePage) {
  const size_t sizes[] = {0,
                          1,
                          4096,
                          plat::LARGE_BUFFER_MIN_BYTES - 1,
                          plat::LARGE_BUFFER_MIN_BYTES,
                          plat::HUGE_PAGE_BYTES,
                          plat::HUGE_PAGE_BYTES + 1,
                          3 * plat::HUGE_PAGE_BYTES + 12345};
  for (size_t bytes : sizes) {
    SCOPED_TRACE(bytes);
    auto* p = static_cast<uint8_t*>(plat::large_alloc(bytes));
    ASSERT_NE(p, nullptr);
    if (bytes >= plat::LARGE_BUFFER_MIN_BYTES) {
      EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % plat::HUGE_PAGE_BYTES, 0u);
    }
    if (bytes) {
      std::memset(p, 0xA5, bytes);
      EXPECT_EQ(p[0], 0xA5);
      EXPECT_EQ(p[bytes - 1], 0xA5);
    }
    plat::large_free(p, bytes);
  }
  plat::large_free(nullptr, plat::HUGE_PAGE_BYTES);  // ignored
}

TEST(LargeBufferTest, ImpossibleSizesThrowInsteadOfWrapping) {
  EXPECT_THROW(plat::large_alloc(SIZE_MAX), std::bad_alloc);
  EXPECT_THROW(plat::large_alloc(SIZE_MAX - plat::HUGE_PAGE_BYTES), std::bad_alloc);
  plat::t_large_allocator<uint64_t> a;
  EXPECT_THROW(a.allocate(SIZE_MAX / 4), std::bad_array_new_length);
}

// A vector over the allocator keeps its values across growth from the heap into a mapping of
// its own and back, and clears what it is asked to clear.
TEST(LargeBufferTest, VectorsGrowAcrossTheHeapAndMappingsKeepingTheirValues) {
  std::vector<uint32_t, plat::t_large_allocator<uint32_t>> v;
  for (uint32_t i = 0; i < 1000; ++i) v.push_back(i);
  v.resize(plat::HUGE_PAGE_BYTES);  // 8 MiB of elements: a mapping of its own
  for (uint32_t i = 0; i < 1000; ++i) ASSERT_EQ(v[i], i);
  v.assign(v.size(), 7);
  EXPECT_EQ(v.front(), 7u);
  EXPECT_EQ(v.back(), 7u);
  v.resize(10);
  v.shrink_to_fit();  // back to the heap
  EXPECT_EQ(v[9], 7u);
  std::vector<uint16_t, plat::t_large_allocator<uint16_t>> zeros(plat::LARGE_BUFFER_MIN_BYTES, 0);
  for (size_t i = 0; i < zeros.size(); i += 4093) ASSERT_EQ(zeros[i], 0);
}

// A built world's heap goes onto huge pages: nothing is asked for below the growth given, a second
// request covers only what the heap gained since the first, and the heap's blocks keep their
// bytes (where the heap is not a brk heap, as under the sanitizers, nothing is asked for).
TEST(SettleHeapTest, AsksOnlyForWhatTheHeapGainedAndBlocksKeepTheirBytes) {
  EXPECT_EQ(plat::settle_heap_pages(SIZE_MAX), 0u);
  constexpr size_t BLOCKS = 2048, WORDS = 512;  // 8 MiB in blocks of 4 KiB
  std::vector<std::unique_ptr<uint64_t[]>> blocks;
  for (size_t b = 0; b < BLOCKS; ++b) {
    blocks.push_back(std::make_unique<uint64_t[]>(WORDS));
    for (size_t i = 0; i < WORDS; ++i) blocks.back()[i] = b * WORDS + i;
  }
  const size_t first = plat::settle_heap_pages(0);
  EXPECT_EQ(first % plat::HUGE_PAGE_BYTES, 0u);
  EXPECT_EQ(plat::settle_heap_pages(0), 0u);
  for (size_t b = 0; b < BLOCKS; ++b)
    for (size_t i = 0; i < WORDS; i += 61) ASSERT_EQ(blocks[b][i], b * WORDS + i);
}

// Blocks of every size class, the largest pooled one and heap sizes around it, taken and given
// back in random order across many chunks: no two live blocks overlap, each keeps what was
// written into it, freed blocks are handed out again, and the count of live blocks follows.
TEST(SmallPoolTest, LiveBlocksNeverOverlapAndKeepTheirBytesThroughReuse) {
  plat::t_small_pool pool;
  const size_t sizes[] = {
      0, 1, 15, 16, 17, 100, 200, 513, plat::t_small_pool::MAX_BYTES, plat::t_small_pool::MAX_BYTES + 1, 5000};
  struct t_block {
    size_t bytes;
    uint8_t mark;
  };
  std::map<uint8_t*, t_block> live;
  std::mt19937 random(11);
  auto take = [&](size_t bytes, uint8_t mark) {
    auto* p = static_cast<uint8_t*>(pool.alloc(bytes));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u) << bytes;
    std::memset(p, mark, bytes);
    live[p] = t_block{bytes, mark};
  };
  auto give = [&](std::map<uint8_t*, t_block>::iterator it) {
    for (size_t i = 0; i < it->second.bytes; ++i) ASSERT_EQ(it->first[i], it->second.mark) << it->second.bytes;
    pool.free(it->first, it->second.bytes);
    live.erase(it);
  };
  for (int step = 0; step < 20000; ++step) {
    if (live.empty() || random() % 3 != 0) {
      take(sizes[random() % std::size(sizes)], static_cast<uint8_t>(step));
    } else {
      auto it = live.begin();
      std::advance(it, random() % live.size());
      give(it);
    }
  }
  uint8_t* end = nullptr;
  for (const auto& [p, b] : live) {
    ASSERT_GE(p, end) << "blocks overlap";
    end = p + b.bytes;
  }
  size_t pooled = 0;
  for (const auto& [p, b] : live) pooled += b.bytes <= plat::t_small_pool::MAX_BYTES;
  EXPECT_EQ(pool.live(), pooled);
  while (!live.empty()) give(live.begin());
  EXPECT_EQ(pool.live(), 0u);
  // A block given back is the next one of its class.
  void* a = pool.alloc(48);
  pool.free(a, 48);
  EXPECT_EQ(pool.alloc(40), a);
  pool.free(a, 40);
}

// Chunks grow to huge pages whatever addresses the system hands out (new mappings usually lie
// below the old ones): 24 MiB of blocks take the five growing chunks and then about a dozen huge
// pages, not a hundred small chunks each faulted in page by page.
TEST(SmallPoolTest, ChunksGrowToHugePagesAsTheyAreFilled) {
  plat::t_small_pool pool;
  const size_t block = plat::t_small_pool::MAX_BYTES;
  const size_t count = (size_t{24} << 20) / block;
  std::vector<void*> blocks;
  blocks.reserve(count);
  for (size_t i = 0; i < count; ++i) blocks.push_back(pool.alloc(block));
  EXPECT_LE(pool.chunks(), 5u + 12u + 1u);
  for (void* p : blocks) pool.free(p, block);
  EXPECT_EQ(pool.live(), 0u);
}

// A block of the heap handed to the pool goes back to the heap (the sanitizers would report a
// block freed into the wrong place), and chunks are given back only when nothing is in use.
TEST(SmallPoolTest, HeapBlocksGoBackToTheHeapAndChunksOnlyWhenUnused) {
  plat::t_small_pool pool;
  void* heap = ::operator new(64);
  void* pooled = pool.alloc(64);
  pool.free(heap, 64);
  pool.release_if_unused();  // one block in use: the chunk stays
  std::memset(pooled, 1, 64);
  pool.free(pooled, 64);
  pool.release_if_unused();
  void* again = pool.alloc(64);  // from a new chunk
  ASSERT_NE(again, nullptr);
  std::memset(again, 2, 64);
  pool.free(again, 64);
  void* through = plat::small_alloc(24);
  plat::small_free(through, 24);
  plat::small_free(::operator new(24), 24);
}

TEST(ReadFileLargeTest, ReadsWholeFilesWithinTheCapAndRefusesTheRest) {
  const std::string dir = test_support::make_temp_dir("readlarge");
  struct t_case {
    size_t bytes;
    size_t cap;
    bool ok;
  };
  const t_case cases[] = {
      {0, 10, true}, {1, 1, true}, {70000, 70000, true}, {70001, 70000, false}, {3 << 20, 4 << 20, true}};
  for (const t_case& c : cases) {
    SCOPED_TRACE(c.bytes);
    const std::string path = dir + "/f" + std::to_string(c.bytes);
    std::string content(c.bytes, '\0');
    for (size_t i = 0; i < c.bytes; ++i) content[i] = static_cast<char>(i * 7 + i / 251);
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(content.data(), 1, content.size(), f), content.size());
    std::fclose(f);
    plat::t_large_bytes out;
    ASSERT_EQ(plat::read_file_large(path, out, c.cap), c.ok);
    if (c.ok) {
      ASSERT_EQ(out.size(), content.size());
      EXPECT_EQ(std::memcmp(out.data(), content.data(), content.size()), 0);
    } else {
      EXPECT_TRUE(out.empty());
    }
  }
  plat::t_large_bytes out;
  EXPECT_FALSE(plat::read_file_large(dir + "/missing", out, 100));
  EXPECT_FALSE(plat::read_file_large(dir, out, 100));  // a folder
}

}  // namespace
