// The statistics stand-in's record of a unit: its shots, its hits on others, whom it destroyed
// and who destroyed it, and the hits it took; units that left the world come back as null.
#include <gtest/gtest.h>

#include "h_unit.h"
#include "i_statistic.h"
#include "world_fixture.h"
#include "world_objects.h"

namespace {

TEST(StatisticsTest, AUnitsRecordHoldsWhatItDidAndTheHitsItTook) {
  const std::string bin = MakeWorldBin();
  test_support::copy_file(std::string(CORE_TEST_BIN_DIR) + "/testunit.so", bin + "/testunit.so");
  h_objman man("", bin);
  auto* stat = dynamic_cast<i_statistic*>(CreateWith(man, "i_statistic:statistic"));
  auto* a = dynamic_cast<h_unit*>(CreateWith(man, "i_testunit:a"));
  auto* b = dynamic_cast<h_unit*>(CreateWith(man, "i_testunit:b"));
  ASSERT_TRUE(stat && a && b);
  for (int i = 0; i < 10; ++i) stat->add_shot(a, nullptr, nullptr);
  t_hit_report hit;
  hit.shooter = a;
  hit.target = b;
  hit.point = t_vec3(1, 2, 3);
  hit.instance = 7;
  hit.node = 4;
  hit.direction = t_vec3(0, 0, 10);
  hit.damage = 0.75f;
  hit.kind = 2;
  hit.flags = HIT_REPORT_NODE | HIT_REPORT_KILLED;
  hit.time = 59.6f;
  stat->add(&hit);
  stat->add(&hit);
  stat->add_killer(a, b, 1);

  t_hits_info of_a, of_b;
  ASSERT_EQ(stat->get(a, &of_a), 0);
  EXPECT_EQ(of_a.w1, 10u);
  EXPECT_EQ(of_a.w5, 2u);
  EXPECT_EQ(of_a.destroyed, std::vector<h_unit*>{b});
  EXPECT_EQ(of_a.flags, 0u);
  EXPECT_TRUE(of_a.hits.empty());
  ASSERT_EQ(stat->get(b, &of_b), 0);
  EXPECT_EQ(of_b.w1, 0u);
  EXPECT_EQ(of_b.flags, HITS_INFO_DESTROYED);
  EXPECT_EQ(of_b.destroyer, a);
  ASSERT_EQ(of_b.hits.size(), 2u);
  const t_hit_entry& e = of_b.hits[0];
  EXPECT_EQ(e.attacker, a);
  EXPECT_EQ(e.point.z, 3.0f);
  EXPECT_EQ(e.instance, 7u);
  EXPECT_EQ(e.node, 4u);
  EXPECT_EQ(e.direction.z, 10.0f);
  EXPECT_EQ(e.strength, 0.75f);
  EXPECT_EQ(e.value, 0.75f);
  EXPECT_EQ(e.kind, 2u);
  EXPECT_EQ(e.flags, HIT_REPORT_KILLED);  // the killing hit's flag alone
  EXPECT_EQ(e.time, 59.6f);

  // The attacker leaves the world: it is no longer handed out.
  man.RemoveObject(a, nullptr);
  t_hits_info later;
  ASSERT_EQ(stat->get(b, &later), 0);
  ASSERT_EQ(later.hits.size(), 2u);
  EXPECT_EQ(later.hits[0].attacker, nullptr);
  EXPECT_EQ(later.destroyer, nullptr);
  EXPECT_EQ(stat->get(nullptr, &later), 1);
}

}  // namespace
