// Large buffers: their own huge-page-aligned mappings from a megabyte up, the heap below it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "large_buffer.h"

namespace {

TEST(LargeBufferTest, EverySizeIsWritableWholeAndLargeOnesStartOnAHugePage) {
  const size_t sizes[] = {0, 1, 4096, plat::LARGE_BUFFER_MIN_BYTES - 1, plat::LARGE_BUFFER_MIN_BYTES,
                          plat::HUGE_PAGE_BYTES, plat::HUGE_PAGE_BYTES + 1, 3 * plat::HUGE_PAGE_BYTES + 12345};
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

}  // namespace
