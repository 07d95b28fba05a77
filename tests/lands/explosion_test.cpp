// Explosion damage of the collision service, in a world of the real lands objects with test
// units: the push, the blast and fragment hits, the buildings' blast, the units the explosion
// does not reach, powers too weak to act, and a smoke shell's cloud.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "blast_world.h"
#include "i_weapons.h"
#include "log.h"

namespace {

const t_vec3 CENTRE(0, 21, 0);

// Six kilograms of shell whose fragments hit a module with a chance of 0.6.
t_ammo_data TestShell(uint32_t kind = AMMO_HE) {
  t_ammo_data a;
  a.kind = kind;
  a.mass = 6.0f;
  a.fragment_coef = 0.2f;
  return a;
}

class ExplosionTest : public ::testing::Test {
 protected:
  int32_t Explode(const t_vec3& centre, float radius, float blast, float fragments, float speed = 96.0f) {
    const t_sphere sphere{centre, radius};
    const float powers[3] = {blast, fragments, 0.8f};
    return w.coldet->apply_explosion(&sphere, speed, 0, powers, shooter, &ammo, &weapon);
  }

  t_blast_world w;
  t_ammo_data ammo = TestShell();
  t_weapon_data weapon;
  h_unit* shooter = reinterpret_cast<h_unit*>(0x5150);  // only passed on
};

// A vehicle 3 m from the centre (half extents 1.5, 1, 3, so its reach is 3.5 + 3 m) is pushed at
// the face the blast meets, hit by the blast and, when the fragment draw comes out at most 0.6,
// by one fragment.
struct t_fragment_case {
  const char* name;
  float draw;
  bool hit;
};

class FragmentDrawTest : public ExplosionTest, public ::testing::WithParamInterface<t_fragment_case> {};

TEST_P(FragmentDrawTest, AUnitWithinReachIsPushedHitAndSprayed) {
  i_test_unit* u = w.Unit("tank", t_vec3(3, 21, 0));
  w.Script({0.1f, 0.2f, 0.3f, GetParam().draw});
  std::vector<std::string> lines;
  core::SetLogSink([&](std::string_view line) { lines.emplace_back(line); });
  EXPECT_EQ(Explode(CENTRE, 3.0f, 0.4f, 0.16f), 0);
  core::SetLogSink({});
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "i_coldet:coldet: resize force"), 1);

  const auto pushes = u->calls_of("apply_impulse");
  ASSERT_EQ(pushes.size(), 1u);
  const std::vector<double>& p = pushes[0].values;  // point, impulse, push flag, user word
  // The segment meets the box at x = 1.5; the drawn (r3, r2, r1) moves the point.
  EXPECT_NEAR(p[0], 1.5 + 0.3, 1e-5);
  EXPECT_NEAR(p[1], 21 + 0.2, 1e-5);
  EXPECT_NEAR(p[2], 0.1, 1e-5);
  // 0.4 x 8000 at cos(1.5 / 3 x pi/2), scaled by |half extents| / 2 = 1.75.
  EXPECT_NEAR(p[3], 3200.0 * std::cos(MATH_PI / 4) * 1.75, 0.05);
  EXPECT_NEAR(p[3], 3959.8, 0.1);
  EXPECT_EQ(p[4], 0.0);
  EXPECT_EQ(p[5], 0.0);
  EXPECT_EQ(p[6], 0.0);
  EXPECT_EQ(pushes[0].pointer, nullptr);

  const auto hits = u->calls_of("hit");
  ASSERT_EQ(hits.size(), GetParam().hit ? 2u : 1u);
  const t_hit& blast = hits[0].hit;
  EXPECT_EQ(blast.kind, HIT_BLAST);
  EXPECT_NEAR(blast.energy, std::cos(3.0f / 6.5f * MATH_PI / 2) * 0.4f, 1e-6);
  EXPECT_NEAR(blast.energy, 0.2994f, 1e-4);
  EXPECT_EQ(blast.start, CENTRE);
  EXPECT_EQ(blast.end, t_vec3(3, 21, 0));
  EXPECT_NEAR(blast.velocity.x, 96.0f, 1e-4);
  EXPECT_EQ(blast.velocity.y, 0.0f);
  EXPECT_EQ(blast.velocity.z, 0.0f);
  EXPECT_EQ(blast.ammo, &ammo);
  EXPECT_EQ(blast.weapon, &weapon);
  EXPECT_EQ(blast.shooter, shooter);
  EXPECT_EQ(blast.extra, 0.0f);
  if (GetParam().hit) {
    const t_hit& fragment = hits[1].hit;
    EXPECT_EQ(fragment.kind, HIT_FRAGMENTS);
    EXPECT_NEAR(fragment.energy, std::cos(3.0f / 6.5f * MATH_PI / 2) * 0.16f * 0.25f, 1e-7);
    EXPECT_NEAR(fragment.energy, 0.02994f, 1e-5);
    EXPECT_EQ(fragment.end, t_vec3(3, 21, 0));
    EXPECT_NEAR(fragment.velocity.x, 96.0f, 1e-4);
    EXPECT_EQ(fragment.shooter, shooter);
  }

  ASSERT_EQ(w.buildings->blasts.size(), 1u);
  EXPECT_EQ(w.buildings->blasts[0].centre, CENTRE);
  EXPECT_EQ(w.buildings->blasts[0].radius, 3.0f);
  EXPECT_NEAR(w.buildings->blasts[0].strength, 0.0016f, 1e-8);  // the weaker power x 0.01
}

INSTANTIATE_TEST_SUITE_P(Draws, FragmentDrawTest,
                         ::testing::Values(t_fragment_case{"Below", 0.2f, true},
                                           t_fragment_case{"AtTheChance", 0.6f, true},
                                           t_fragment_case{"Above", 0.61f, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The push traces the blast's line against the unit alone: where the line to its first part
// misses the unit's body (a wall between them), no push, yet the blast and the fragments still
// hit.
TEST_F(ExplosionTest, AUnitTheBlastLineMissesIsNotPushedButHit) {
  i_test_unit* u = w.Unit("hidden", t_vec3(3, 21, 5));
  t_node_box part{t_vec3(3, 21, 0), t_vec3(1.5f, 1, 3), t_matrix()};
  u->set_parts({1}, {part});
  w.Script({0.0f});
  EXPECT_EQ(Explode(CENTRE, 3.0f, 0.4f, 0.16f), 0);
  EXPECT_TRUE(u->calls_of("apply_impulse").empty());
  const auto hits = u->calls_of("hit");
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0].hit.kind, HIT_BLAST);
  EXPECT_NEAR(hits[0].hit.energy, 0.2994f, 1e-4);
  // The module (the body at z = 5) is sqrt(34) m away.
  EXPECT_EQ(hits[1].hit.kind, HIT_FRAGMENTS);
  EXPECT_EQ(hits[1].hit.end, t_vec3(3, 21, 5));
  EXPECT_NEAR(hits[1].hit.energy, std::cos(std::sqrt(34.0f) / 6.5f * MATH_PI / 2) * 0.16f * 0.25f, 1e-6);
}

TEST_F(ExplosionTest, AUnitAtTheCentreKeepsAZeroPushDirection) {
  i_test_unit* u = w.Unit("centre", CENTRE);
  w.Script({0.5f, 0.5f, 0.5f, 0.9f});
  EXPECT_EQ(Explode(CENTRE, 3.0f, 0.4f, 0.16f), 0);
  const auto pushes = u->calls_of("apply_impulse");
  ASSERT_EQ(pushes.size(), 1u);
  for (int i = 3; i < 6; ++i) EXPECT_EQ(pushes[0].values[i], 0.0) << i;
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(std::isfinite(pushes[0].values[i])) << i;
  const auto hits = u->calls_of("hit");
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_FLOAT_EQ(hits[0].hit.energy, 0.4f);  // cos(0)
  EXPECT_EQ(hits[0].hit.velocity, t_vec3());
}

// Units beyond their reach, or whose first part cannot be taken, are left alone; the others are
// visited in the group's order.
TEST_F(ExplosionTest, OnlyUnitsWithinReachAreVisitedInListOrder) {
  i_test_unit* far = w.Unit("a_far", t_vec3(6.6f, 21, 0));  // reach 6.5
  i_test_unit* nodes = w.Unit("b_nodes", t_vec3(2, 21, 0));
  nodes->set_parts({0}, {});
  i_test_unit* first = w.Unit("c_first", t_vec3(0, 21, 4));
  i_test_unit* second = w.Unit("d_second", t_vec3(0, 21, -4));
  w.Script({0, 0, 0, 1, 0, 0, 0, 1});
  EXPECT_EQ(Explode(CENTRE, 3.0f, 0.4f, 0.16f), 0);
  EXPECT_TRUE(far->calls_of("hit").empty());
  EXPECT_TRUE(far->calls_of("refresh_modules").empty());
  EXPECT_TRUE(nodes->calls_of("hit").empty());
  EXPECT_TRUE(nodes->calls_of("apply_impulse").empty());
  ASSERT_EQ(first->calls_of("hit").size(), 1u);
  ASSERT_EQ(second->calls_of("hit").size(), 1u);
  // The first unit took the first three draws: its push point is the face point itself.
  EXPECT_NEAR(first->calls_of("apply_impulse")[0].values[2], 1.0, 1e-5);
  EXPECT_NEAR(second->calls_of("apply_impulse")[0].values[2], -1.0, 1e-5);
}

// Powers at or below 2^-23 touch nothing: no building, no unit.
struct t_weak_case {
  const char* name;
  float blast, fragments;
  int32_t result;
};

class WeakPowerTest : public ExplosionTest, public ::testing::WithParamInterface<t_weak_case> {};

TEST_P(WeakPowerTest, OnlyPowersAboveTheThresholdAct) {
  i_test_unit* u = w.Unit("tank", t_vec3(3, 21, 0));
  EXPECT_EQ(Explode(CENTRE, 3.0f, GetParam().blast, GetParam().fragments), GetParam().result);
  const bool acted = GetParam().result == 0;
  EXPECT_EQ(w.buildings->blasts.size(), acted ? 1u : 0u);
  EXPECT_EQ(u->calls_of("hit").empty(), !acted);
  if (!acted) {
    EXPECT_TRUE(u->calls().empty());
  }
  EXPECT_TRUE(w.coldet->smoke_clouds().empty());  // not a smoke shell
}

INSTANTIATE_TEST_SUITE_P(Powers, WeakPowerTest,
                         ::testing::Values(t_weak_case{"BlastAtThreshold", 1.1920929e-07f, 1.0f, 1},
                                           t_weak_case{"FragmentsAtThreshold", 1.0f, 1.1920929e-07f, 1},
                                           t_weak_case{"FragmentsZero", 1.0f, 0.0f, 1},
                                           t_weak_case{"NotANumber", std::nanf(""), 1.0f, 1},
                                           t_weak_case{"JustAbove", 1.1920930e-07f * 2, 1.0f, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExplosionTest, TheBuildingsBlastIsClampedToOne) {
  EXPECT_EQ(Explode(CENTRE, 5.0f, 500.0f, 200.0f), 0);
  ASSERT_EQ(w.buildings->blasts.size(), 1u);
  EXPECT_EQ(w.buildings->blasts[0].strength, 1.0f);
}

// A smoke shell leaves a cloud of size radius x 2000 for mass / 0.2 x 25 s, even when its powers
// are too weak to hurt anything; other shells leave none.
TEST_F(ExplosionTest, ASmokeShellLeavesACloudWhateverItsPowers) {
  ammo = TestShell(AMMO_SMOKE);
  EXPECT_EQ(Explode(t_vec3(4, 20, 4), 3.0f, 0.0f, 0.0f), 1);
  ASSERT_EQ(w.coldet->smoke_clouds().size(), 1u);
  const t_smoke_cloud& c = w.coldet->smoke_clouds().front();
  EXPECT_EQ(c.centre, t_vec3(4, 20, 4));
  EXPECT_EQ(c.size, 6000.0f);
  EXPECT_FLOAT_EQ(c.remaining, 750.0f);  // 6 / 0.2 x 25
  EXPECT_TRUE(w.buildings->blasts.empty());

  EXPECT_EQ(Explode(t_vec3(0, 20, 0), 1.0f, 0.4f, 0.16f), 0);
  EXPECT_EQ(w.coldet->smoke_clouds().size(), 2u);
}

TEST_F(ExplosionTest, AMissingSphereOrPowersDoNothing) {
  w.Unit("tank", t_vec3(3, 21, 0));
  const t_sphere sphere{CENTRE, 3.0f};
  const float powers[2] = {0.4f, 0.16f};
  EXPECT_EQ(w.coldet->apply_explosion(nullptr, 96, 0, powers, nullptr, &ammo, &weapon), 1);
  EXPECT_EQ(w.coldet->apply_explosion(&sphere, 96, 0, nullptr, nullptr, &ammo, &weapon), 1);
  EXPECT_TRUE(w.buildings->blasts.empty());
  // Without an ammunition record nothing is sprayed, but the blast acts.
  EXPECT_EQ(w.coldet->apply_explosion(&sphere, 96, 0, powers, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(w.buildings->blasts.size(), 1u);
}

// A unit that has left the world since the last tick is not called.
TEST_F(ExplosionTest, AUnitRemovedFromTheWorldIsNotCalled) {
  i_test_unit* gone = w.Unit("gone", t_vec3(3, 21, 0));
  i_test_unit* kept = w.Unit("kept", t_vec3(-3, 21, 0));
  w.man.RemoveObject(gone, nullptr);
  w.Script({0, 0, 0, 1});
  EXPECT_EQ(Explode(CENTRE, 3.0f, 0.4f, 0.16f), 0);
  EXPECT_EQ(kept->calls_of("hit").size(), 1u);
}

}  // namespace
