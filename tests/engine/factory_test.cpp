// The module class factory and its single-instance counts.
#include <gtest/gtest.h>

#include "h_factory.h"
#include "h_objman.h"
#include "temp_dir.h"

namespace {

// Registers creation functions by class name, then creates, lists and unregisters classes. An
// object flagged OF_SINGLE raises its class's count, which blocks both listing and further
// creation until DecCount brings it back to 0. The count is separate from the object's lifetime:
// the test lowers it while the object still exists.
struct t_local_factory : h_factory {};

struct t_plain : h_object {
  t_plain(t_create_ctx* ctx, uint32_t flags) : h_object(ctx->objman, "i_x:" + ctx->instance, flags) {}
};
h_object* CreatePlain(t_create_ctx* ctx) { return new t_plain(ctx, OF_CACHED); }
// Register takes no flag, so the single-instance rule comes from the created object.
h_object* CreateSingle(t_create_ctx* ctx) { return new t_plain(ctx, OF_SINGLE); }
h_object* CreateNull(t_create_ctx*) { return nullptr; }

TEST(FactoryTest, RegisterEnumAndCounts) {
  h_objman man("", test_support::make_temp_dir("empty"));
  t_local_factory f;
  EXPECT_EQ(f.Register("i_b", CreateSingle), 1);
  EXPECT_EQ(f.Register("i_a", CreatePlain), 1);
  EXPECT_EQ(f.Register("i_c", CreateNull), 1);
  EXPECT_EQ(f.Register("i_a", CreateSingle), 0);  // the first registration stays
  EXPECT_EQ(f.Enum(0, nullptr), 3);
  std::string name = "junk";
  EXPECT_EQ(f.Enum(3, &name), 0);
  EXPECT_EQ(name, "");
  EXPECT_EQ(f.Enum(0, &name), 1);
  // Names are listed in sorted order, not in order of registration.
  EXPECT_EQ(name, "i_a");

  t_create_ctx ctx("one", &man, nullptr, nullptr);
  h_object* a1 = f.Create("i_a", &ctx);
  h_object* a2 = f.Create("i_a", &ctx);
  ASSERT_TRUE(a1 && a2);  // not single: any number, count stays 0
  EXPECT_EQ(a1->GetFlags(), uint32_t(OF_CACHED));
  EXPECT_EQ(f.Create("i_c", &ctx), nullptr);
  EXPECT_EQ(f.Create("i_unknown", &ctx), nullptr);

  h_object* s = f.Create("i_b", &ctx);
  ASSERT_NE(s, nullptr);
  // Index 1 still belongs to i_b; i_c does not move up.
  EXPECT_EQ(f.Enum(1, &name), 0);  // a live single instance is not listed
  EXPECT_EQ(f.Create("i_b", &ctx), nullptr);
  EXPECT_EQ(f.DecCount("i_b"), 0);  // 1 -> 0
  EXPECT_EQ(f.Enum(1, &name), 1);
  EXPECT_EQ(name, "i_b");
  EXPECT_EQ(f.DecCount("i_b"), 0);  // already 0: stays 0
  EXPECT_EQ(f.IncCount("i_unknown"), 0);
  EXPECT_EQ(f.Unregister("i_c"), 1);
  EXPECT_EQ(f.Unregister("i_c"), 0);
  // The test owns the created objects and deletes them while the manager still exists.
  delete a1;
  delete a2;
  delete s;
}

}  // namespace
