// The effect and fire generator stand-ins: a request is taken only when its size word matches
// the record of its type, and what was taken is kept as it came.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "i_explgen.h"
#include "i_flamegen.h"
#include "world_fixture.h"

namespace {

TEST(EffectStandIns, TheEffectGeneratorTakesOnlyWholeRecordsOfKnownTypes) {
  h_objman man("", MakeWorldBin());
  CreateWith(man, "i_explgen:explgen");
  auto* gen = Find<i_explgen>(man, "i_explgen:explgen");
  ASSERT_NE(gen, nullptr);

  const t_effect_explosion burst(nullptr, nullptr, t_vec3(1, 2, 3), t_vec3(0, 0, 1), 250.0f, 4, t_vec3(0, 1, 0));
  const t_effect_puff puff(t_vec3(4, 5, 6), t_vec3(0, 1, 0), 14, 6.0f, 0.6f, 1, 0.9f, 1);
  t_effect_puff wrong_size = puff;
  wrong_size.head.size = 60;
  t_effect_puff unknown = puff;
  unknown.head.type = 99;
  EXPECT_EQ(gen->spawn(&burst.head), 0);
  EXPECT_EQ(gen->spawn(&wrong_size.head), 1);
  EXPECT_EQ(gen->spawn(&unknown.head), 1);
  EXPECT_EQ(gen->spawn(nullptr), 1);
  EXPECT_EQ(gen->spawn(&puff.head), 0);

  EXPECT_EQ(gen->refused(), 3u);
  ASSERT_EQ(gen->spawned().size(), 2u);
  ASSERT_EQ(gen->spawned()[0].size(), sizeof burst);
  EXPECT_EQ(std::memcmp(gen->spawned()[0].data(), &burst, sizeof burst), 0);
  ASSERT_EQ(gen->spawned()[1].size(), 56u);
  EXPECT_EQ(std::memcmp(gen->spawned()[1].data(), &puff, sizeof puff), 0);
}

TEST(EffectStandIns, TheEffectGeneratorTakesTheVehiclesDustMarksAndDebris) {
  h_objman man("", MakeWorldBin());
  CreateWith(man, "i_explgen:explgen");
  auto* gen = Find<i_explgen>(man, "i_explgen:explgen");
  ASSERT_NE(gen, nullptr);
  const t_effect_wheel_dust dust(t_vec3(1, 0, 2), t_vec3(0, 2, 0), 0, 1);
  const t_effect_mark mark(t_vec3(1, 0, 2), 0xff000000, 0.15f);
  const t_effect_debris debris(t_vec3(1, 0, 2), t_vec3(0, 1, -1), 3, 1.0f);
  struct {
    const t_effect_req* head;
    uint32_t type, size;
  } cases[] = {{&dust.head, 2, 40}, {&mark.head, 5, 28}, {&debris.head, 13, 40}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(c.head->type, c.type);
    EXPECT_EQ(c.head->size, c.size);
    const size_t before = gen->spawned().size();
    EXPECT_EQ(gen->spawn(c.head), 0);
    ASSERT_EQ(gen->spawned().size(), before + 1);
    EXPECT_EQ(gen->spawned().back().size(), c.size);
    EXPECT_EQ(std::memcmp(gen->spawned().back().data(), c.head, c.size), 0);
    // The same bytes under a size word of another record are refused.
    std::vector<uint8_t> bytes(reinterpret_cast<const uint8_t*>(c.head),
                               reinterpret_cast<const uint8_t*>(c.head) + c.size);
    bytes.resize(64, 0);
    reinterpret_cast<t_effect_req*>(bytes.data())->size = c.size == 40 ? 28 : 40;
    EXPECT_EQ(gen->spawn(reinterpret_cast<const t_effect_req*>(bytes.data())), 1);
  }
  EXPECT_EQ(gen->refused(), 3u);
}

// Past a full list the oldest requests go and their buffers take new ones: each kept request is
// the newest ones' own bytes, at its own size, whatever the buffer held before.
TEST(EffectStandIns, TheEffectGeneratorKeepsTheNewestRequestsOnceItsListHasFilled) {
  h_objman man("", MakeWorldBin());
  CreateWith(man, "i_explgen:explgen");
  auto* gen = Find<i_explgen>(man, "i_explgen:explgen");
  ASSERT_NE(gen, nullptr);
  // Long and short records (without padding) by turns, each marked by its number.
  auto request = [](int i, std::vector<uint8_t>* bytes) {
    const t_vec3 at(static_cast<float>(i), 0, 0);
    if (i % 2 == 0) {
      const t_effect_wheel_dust dust(at, t_vec3(0, 2, 0), 0, 1);
      bytes->assign(reinterpret_cast<const uint8_t*>(&dust), reinterpret_cast<const uint8_t*>(&dust) + sizeof dust);
      return;
    }
    const t_effect_mark mark(at, 0xff000000, 0.15f);
    bytes->assign(reinterpret_cast<const uint8_t*>(&mark), reinterpret_cast<const uint8_t*>(&mark) + sizeof mark);
  };
  constexpr int REQUESTS = 12001;
  std::vector<uint8_t> bytes;
  for (int i = 0; i < REQUESTS; ++i) {
    request(i, &bytes);
    ASSERT_EQ(gen->spawn(reinterpret_cast<const t_effect_req*>(bytes.data())), 0);
  }
  const size_t kept = gen->spawned().size();
  ASSERT_GT(kept, 1u);
  ASSERT_LT(kept, static_cast<size_t>(REQUESTS));
  for (size_t k = 0; k < kept; ++k) {
    const int i = REQUESTS - static_cast<int>(kept) + static_cast<int>(k);
    SCOPED_TRACE(i);
    request(i, &bytes);
    ASSERT_EQ(gen->spawned()[k], bytes);
  }
}

TEST(EffectStandIns, TheFireGeneratorKeepsEachListOfWholeEntries) {
  h_objman man("", MakeWorldBin());
  CreateWith(man, "i_flamegen:flamegen");
  auto* gen = Find<i_flamegen>(man, "i_flamegen:flamegen");
  ASSERT_NE(gen, nullptr);
  t_flame_entry entries[3] = {
      {t_effect_puff(t_vec3(1, 0, 1), t_vec3(1, 1, 1), 2, 0.4f, 0.05f, 0, 0.3f, 1), 7.0f, 0, 3, 3.0f, 0, 0},
      {t_effect_puff(t_vec3(1, 0, 1), t_vec3(1, 1, 1), 0, 1.5f, 0.9f, 1, 0.8f, 1), 7.0f, 0, 3, 2.25f, 0, 0},
      {t_effect_puff(t_vec3(), t_vec3(), 0, 0, 0, 0, 0, 0), 1.0f, 0, 3, 3.0f, 0, 0},
  };
  entries[2].puff.head.size = 80;              // not a puff record
  EXPECT_NE(gen->start(entries, 3), nullptr);  // the handle of the first fire
  EXPECT_EQ(gen->start(nullptr, 2), nullptr);
  ASSERT_EQ(gen->started().size(), 2u);
  ASSERT_EQ(gen->started()[0].size(), 2u);
  EXPECT_EQ(gen->started()[0][1].length, 2.25f);
  EXPECT_EQ(gen->started()[0][1].puff.f, 1.5f);
  EXPECT_TRUE(gen->started()[1].empty());
}

}  // namespace
