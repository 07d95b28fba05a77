// The block store behind the handles of the animation-player and mesh stand-ins: every record
// handed out is found again across block boundaries, and an address that is not the start of a
// record handed out (between records, past the last one, outside every block) is refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "render/t_handle_store.h"

namespace handle_store_test {

struct t_record {
  int32_t id = 0;
  float pad[3] = {};
};

TEST(HandleStoreTest, FindsEveryRecordHandedOutAndNothingElse) {
  for (const size_t count : {size_t{1}, size_t{4}, size_t{5}, size_t{8}, size_t{9}}) {
    t_handle_store<t_record, 4> store;
    std::vector<t_record*> handed;
    for (size_t i = 0; i < count; ++i) {
      t_record& r = store.add();
      r.id = static_cast<int32_t>(i);
      handed.push_back(&r);
    }
    EXPECT_EQ(store.size(), count);
    for (size_t i = 0; i < count; ++i) {
      ASSERT_EQ(store.find(handed[i]), handed[i]) << count << " records, record " << i;
      EXPECT_EQ(store.find(handed[i])->id, static_cast<int32_t>(i));
    }
    const auto* last = reinterpret_cast<const uint8_t*>(handed.back());
    const t_record outside;
    const void* refused[] = {
        nullptr,
        last + 1,                 // inside a record, not at its start
        last + sizeof(t_record),  // the next place of the last block, not handed out yet
        &outside,
    };
    for (const void* p : refused) EXPECT_EQ(store.find(p), nullptr) << count << " records";
  }
}

TEST(HandleStoreTest, RecordsKeepTheirAddressesAsTheStoreGrows) {
  t_handle_store<t_record, 2> store;
  t_record* first = &store.add();
  first->id = 7;
  for (int i = 0; i < 9; ++i) store.add();
  EXPECT_EQ(store.find(first), first);
  EXPECT_EQ(first->id, 7);
}

}  // namespace handle_store_test
