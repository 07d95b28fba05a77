// The vehicle base's effect steps on the test chassis: hit-mark smoke, exhaust puffs, dust, the
// fire-activity decay, and the launcher, gun-smoke and trench-digger animations.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>

#include "fake_landman.h"
#include "quiet_coldet.h"
#include "steps_world.h"

namespace {

using steps_test::t_steps_world;

// A collision service that keeps the pits it is asked to dig.
class t_pit_coldet final : public test_support::t_quiet_coldet {
 public:
  std::vector<t_pit_spec> pits;
  float dig_pit(const t_pit_spec* pit) override {
    pits.push_back(*pit);
    return 0;
  }
};

void Script(t_steps_world& w, std::initializer_list<float> values) {
  w.random->script("i_testveh:v1", values.begin(), static_cast<uint32_t>(values.size()));
}

// ---- hit marks ----

TEST(VehicleHitMarkTest, AMarkSmokesForItsLifetimeAndIsThenRemoved) {
  t_steps_world w;
  w.mesh.add_node(800, t_vec3(0, 0, 0));
  w.v->m_hit_marks.push_back({t_vec3(0, 1, 0), 800, 1.0f, 1.0f, 60.0f, 0, 0});
  for (int i = 0; i < 119; ++i) w.v->hit_marks_step(0.5f);
  ASSERT_EQ(w.v->m_hit_marks.size(), 1u);
  const size_t puffs = w.Effects<t_effect_puff>().size();
  EXPECT_EQ(puffs, 2u * 119u);  // both timers run out at every half-second step
  w.v->hit_marks_step(0.5f);
  EXPECT_TRUE(w.v->m_hit_marks.empty());
  EXPECT_EQ(w.Effects<t_effect_puff>().size(), puffs);  // the last step only removed it
}

TEST(VehicleHitMarkTest, EmissionValuesFollowTheLifetimeAndTheTimersRestart) {
  const struct {
    float weight_one, weight_two;
    float size, density, speed, spread;
  } cases[] = {
      // lifetime 25 when it emits: s = 5
      {1.0f, 1.0f, 5.0f, 0.5f, 2.4494897f, 0.2f},
      {2.0f, 4.0f, 10.0f, 1.0f, 4.8989795f, 0.4f},
  };
  for (const auto& c : cases) {
    t_steps_world w;
    w.mesh.add_node(800, t_vec3(1, 2, 3));
    w.v->m_hit_marks.push_back({t_vec3(0, 1, 0), 800, c.weight_one, c.weight_two, 25.5f, 0, 0});
    Script(w, {MATH_HALF_PI});
    w.v->hit_marks_step(0.5f);
    const std::vector<t_effect_puff> puffs = w.Effects<t_effect_puff>();
    ASSERT_EQ(puffs.size(), 2u);
    const t_effect_puff& dense = puffs[0];
    const t_effect_puff& plume = puffs[1];
    EXPECT_EQ(dense.e, 2u);
    EXPECT_EQ(plume.e, 1u);
    EXPECT_FLOAT_EQ(dense.vector.y, c.size);
    EXPECT_FLOAT_EQ(plume.vector.y, c.size + 4.0f);
    for (const t_effect_puff& p : puffs) {
      EXPECT_FLOAT_EQ(p.f, c.density);
      EXPECT_FLOAT_EQ(p.g, c.spread);
      EXPECT_FLOAT_EQ(std::bit_cast<float>(p.h), c.speed);
      EXPECT_FLOAT_EQ(p.i, 1.0f);            // sqrt(0.8 x 25) clamped to 1
      EXPECT_NEAR(p.vector.x, 0.0f, 1e-6f);  // drift (2 cos phi, 2 sin phi) at phi = pi/2
      EXPECT_FLOAT_EQ(p.vector.z, 2.0f);
      EXPECT_EQ(p.position, t_vec3(1, 3, 3));  // the node-local point under the node's matrix
    }
    EXPECT_FLOAT_EQ(w.v->m_hit_marks[0].timer_one, 0.1f * c.weight_one);
    EXPECT_FLOAT_EQ(w.v->m_hit_marks[0].timer_two, 0.2f * c.weight_two);
  }
}

TEST(VehicleHitMarkTest, EachTimerSendsItsOwnPuff) {
  t_steps_world w;
  w.mesh.add_node(800, t_vec3(0, 0, 0));
  w.v->m_hit_marks.push_back({t_vec3(), 800, 1.0f, 1.0f, 30.0f, 0.05f, 0.15f});
  w.v->hit_marks_step(0.1f);  // only timer one ran out
  const std::vector<t_effect_puff> puffs = w.Effects<t_effect_puff>();
  ASSERT_EQ(puffs.size(), 1u);
  EXPECT_EQ(puffs[0].e, 2u);
  EXPECT_FLOAT_EQ(w.v->m_hit_marks[0].timer_two, 0.05f);
}

// ---- exhaust and dust ----

TEST(VehicleExhaustTest, PuffsComeFasterWithTheRevsAndNotFromAStoppedEngine) {
  const struct {
    int32_t running;
    float revs;  // rotation / minimum rotation
    size_t puffs;
  } cases[] = {{1, 1.0f, 4}, {1, 2.0f, 7}, {0, 1.0f, 0}};  // a puff, then one each 2 s of idle
  for (const auto& c : cases) {
    t_steps_world w;
    w.Node(57, 57, t_vec3(0, 1, -3));
    t_engine& e = w.v->m_engine;
    e.running = c.running;
    e.min_rotation = 100.0f;
    e.omega = 100.0f * c.revs;
    e.power = 500000.0f;
    for (int i = 0; i < 32; ++i) w.v->exhaust_step(0.25f);  // 8 s
    const std::vector<t_effect_puff> puffs = w.Effects<t_effect_puff>();
    EXPECT_EQ(puffs.size(), c.puffs) << c.revs << " " << c.running;
    EXPECT_FLOAT_EQ(e.exhaust, c.running ? 0.25f * c.revs : 0.0f);
    if (puffs.empty()) continue;
    const t_effect_puff& p = puffs[0];
    EXPECT_EQ(p.position, t_vec3(0, 1, -3));
    EXPECT_EQ(p.vector, t_vec3(0, 0, -2));  // the node's -z axis x 2
    EXPECT_EQ(p.e, 1u);
    EXPECT_EQ(p.f, 0.0f);
    EXPECT_FLOAT_EQ(p.g, 0.5f);  // "Engine power" / 1 000 000
    EXPECT_EQ(p.h, 1u);
    EXPECT_FLOAT_EQ(p.i, 0.95f);
    EXPECT_EQ(p.j, 1u);
  }
}

TEST(VehicleDustTest, DustRisesOnlyWhileTheRateIsAboveZero) {
  t_steps_world w;
  w.Node(0, 900, t_vec3(0, 1, 0), t_vec3(1, 1, 2));
  for (int i = 0; i < 10; ++i) w.v->dust_step(0.1f);
  EXPECT_TRUE(w.Effects<t_effect_dust>().empty());

  w.v->m_dust_rate = 2.0f;
  Script(w, {1.0f, 0.0f, 0.0f});
  for (int i = 0; i < 10; ++i) w.v->dust_step(0.1f);  // one pair every 0.1 s
  const std::vector<t_effect_dust> dust = w.Effects<t_effect_dust>();
  ASSERT_EQ(dust.size(), 20u);
  for (size_t i = 0; i < dust.size(); ++i) {
    EXPECT_EQ(dust[i].on, i % 2 == 0 ? 1u : 0u) << i;
    EXPECT_EQ(dust[i].amount, 1.0f);
    EXPECT_EQ(dust[i].direction.y, 1.0f);
  }
  // The scripted vector (1, 0, 0): the box's side under the node matrix, outwards at 5 m/s.
  EXPECT_EQ(dust[0].position, t_vec3(1, 1, 0));
  EXPECT_EQ(dust[0].direction, t_vec3(5, 1, 0));
}

TEST(VehicleFireActivityTest, LevelDecaysInProportionAndNeverBelowZero) {
  const struct {
    float level, decay, dt, expected;
  } cases[] = {{10.0f, 1.0f, 0.1f, 9.0f}, {10.0f, 0.0f, 1.0f, 10.0f}, {0.5f, 100.0f, 0.1f, 0.0f}};
  for (const auto& c : cases) {
    t_steps_world w;
    w.v->m_fire_activity = c.level;
    w.v->m_fire_decay = c.decay;
    w.v->fire_activity_step(c.dt);
    EXPECT_FLOAT_EQ(w.v->fire_activity(), c.expected) << c.level << " " << c.decay;
  }
}

// ---- animations ----

// A movable part that turns in roll between 0 (open) and pi/2 (closed) in half a second.
t_movable_part Flap(int32_t role) {
  return h_vehicle::make_movable_part(role, t_vec3(0, 0, 0), t_vec3(0, 0, MATH_HALF_PI), t_vec3(0, 0, MATH_PI),
                                      t_vec3(), t_vec3(), t_vec3());
}

TEST(VehicleGunSmokeTest, TheHatchClosesThenOneSmokeLeavesAndTheTriggerClears) {
  t_steps_world w;
  h_vehicle* v = w.v;
  v->m_gun_smoke_switch = 1;
  w.Node(100, 100, t_vec3(0, 2, 1));
  w.Node(101, 101, t_vec3(0, 2, 3));
  v->m_animators[2].add_part(Flap(100));
  v->m_gun_smoke_trigger = 1;
  v->gun_smoke_step(0.1f);
  EXPECT_EQ(v->animator(2).target, -1);  // backwards
  EXPECT_EQ(w.mesh.placed_on(100).size(), 1u);
  for (int i = 0; i < 3; ++i) v->gun_smoke_step(0.1f);  // still closing at 0.4 s
  EXPECT_TRUE(w.Effects<t_effect_gun_smoke>().empty());
  for (int i = 0; i < 3; ++i) v->gun_smoke_step(0.1f);  // closed at 0.5 s, then the smoke leaves
  const std::vector<t_effect_gun_smoke> smoke = w.Effects<t_effect_gun_smoke>();
  ASSERT_EQ(smoke.size(), 1u);
  EXPECT_EQ(smoke[0].position, t_vec3(0, 2, 3));
  EXPECT_EQ(smoke[0].direction, t_vec3(0, 5, 0));
  EXPECT_EQ(smoke[0].amount, 1.0f);
  EXPECT_EQ(smoke[0].a, 18u);
  EXPECT_EQ(smoke[0].b, 18u);
  EXPECT_EQ(v->m_gun_smoke_trigger, 0u);
  for (int i = 0; i < 10; ++i) v->gun_smoke_step(0.1f);  // the hatch opens again
  EXPECT_EQ(v->animator(2).target, 1);
  EXPECT_EQ(v->animator(2).state, 1);
  EXPECT_EQ(w.Effects<t_effect_gun_smoke>().size(), 1u);
}

TEST(VehicleGunSmokeTest, TypesWithoutItOrWithoutItsNodesDoNothing) {
  for (const bool nodes : {false, true}) {
    t_steps_world w;
    w.v->m_gun_smoke_switch = nodes ? 0 : 1;
    if (nodes) {
      w.Node(100, 100, t_vec3());
      w.Node(101, 101, t_vec3());
    }
    w.v->m_animators[2].add_part(Flap(100));
    w.v->m_gun_smoke_trigger = 1;
    for (int i = 0; i < 10; ++i) w.v->gun_smoke_step(0.1f);
    EXPECT_TRUE(w.Effects<t_effect_gun_smoke>().empty());
    EXPECT_EQ(w.v->m_gun_smoke_trigger, 1u);
  }
}

TEST(VehicleLauncherTest, TheLauncherWritesItsPartsWhileTheyMove) {
  t_steps_world w;
  w.Node(80, 80, t_vec3());
  w.v->m_animators[0].add_part(Flap(80));
  w.v->m_animators[0].set_target(-1);
  w.v->launcher_step(0.1f);  // switch off
  EXPECT_TRUE(w.mesh.placed.empty());
  w.v->m_launcher_switch = 1;
  for (int i = 0; i < 10; ++i) w.v->launcher_step(0.1f);
  const size_t writes = w.mesh.placed_on(80).size();  // half a second of motion
  EXPECT_GE(writes, 5u);
  EXPECT_LE(writes, 6u);
  EXPECT_EQ(w.v->animator(0).state, -1);
}

// The trench digger on flat ground at height 0, the hull driving forwards at 1 m/s.
struct t_digger {
  t_steps_world w;
  physic_fakes::t_fake_landman land{physic_fakes::t_ground::flat(0.0f)};
  t_pit_coldet coldet;
  h_vehicle* v = w.v;

  // rotor: the digging point under node 98 (0.3 half height + 0.5 below it); else node 99.
  explicit t_digger(float point_depth, bool rotor = true, float z = 2.0f) {
    v->m_landman = &land;
    v->m_coldet = &coldet;
    v->m_digger_switch = 1;
    w.v->hull.velocity = t_vec3(0, 0, 1);
    w.v->hull.mass = 1000.0f;
    if (rotor)
      w.Node(98, 98, t_vec3(0, 0.8f - point_depth, z), t_vec3(0.3f, 0.3f, 0.3f));
    else
      w.Node(99, 99, t_vec3(0, -point_depth, z));
  }
  void place(float z) {
    for (uint32_t node : {98u, 99u})
      if (w.mesh.nodes.count(node)) w.mesh.nodes[node].matrix._43 = z;
  }
};

TEST(VehicleDiggerTest, LoweringRunsTheBucketForwardsAndTurnsTheRotor) {
  t_digger d(0.0f);
  d.w.Node(92, 92, t_vec3());
  t_movable_part bucket = Flap(92);
  bucket.angles = bucket.closed_angles;  // raised
  d.v->m_animators[1].add_part(bucket);
  d.v->m_animators[1].state = d.v->m_animators[1].target = -1;
  d.v->m_digger_lowered = 1;
  d.v->digger_step(0.1f);
  EXPECT_EQ(d.v->animator(1).target, 1);
  EXPECT_EQ(d.w.mesh.placed_on(92).size(), 1u);
  EXPECT_FLOAT_EQ(d.v->m_rotor_angle, 0.15f);
  t_matrix turn;
  matrix_rotation_x(&turn, d.v->m_rotor_angle);
  ASSERT_FALSE(d.w.mesh.placed_on(98).empty());
  EXPECT_EQ(std::memcmp(&d.w.mesh.placed_on(98).back().matrix, &turn, sizeof turn), 0);

  d.v->m_rotor_angle = 2.0f * MATH_PI - 0.05f;
  d.v->digger_step(0.1f);
  EXPECT_NEAR(d.v->m_rotor_angle, 0.1f, 1e-5f);  // wrapped at 2 pi

  d.v->m_digger_lowered = 0;
  d.v->digger_step(0.1f);
  EXPECT_EQ(d.v->animator(1).target, -1);
  EXPECT_NEAR(d.v->m_rotor_angle, 0.1f, 1e-5f);  // raised: the rotor rests
}

TEST(VehicleDiggerTest, DigsOnlyDeepEnoughAndMovingForward) {
  const struct {
    float depth;  // of the digging point below the ground
    float speed;  // forwards
    bool digs;
  } cases[] = {{0.5f, 1.0f, true}, {0.05f, 1.0f, false}, {0.5f, 0.2f, false}, {0.5f, -1.0f, false}};
  for (const auto& c : cases) {
    t_digger d(c.depth);
    d.w.v->hull.velocity = t_vec3(0, 0, c.speed);
    d.v->m_digger_lowered = 1;
    d.v->digger_step(0.01f);
    ASSERT_EQ(d.coldet.pits.size(), c.digs ? 1u : 0u) << c.depth << " " << c.speed;
    EXPECT_EQ(d.w.Effects<t_effect_wheel_dust>().size(), c.digs ? 3u : 0u);
    if (!c.digs) {
      EXPECT_EQ(d.w.v->hull.velocity.z, c.speed);
      continue;
    }
    EXPECT_FLOAT_EQ(d.coldet.pits[0].depth, -c.depth);  // the world point's height
    EXPECT_FLOAT_EQ(d.coldet.pits[0].z, 2.0f);
    EXPECT_LT(d.w.v->hull.velocity.z, c.speed);  // braked
    EXPECT_EQ(d.v->m_own_recoil, 0);
  }
}

TEST(VehicleDiggerTest, TestsTheGroundEveryFiftiethOfASecond) {
  t_digger d(0.5f);
  d.v->m_digger_lowered = 1;
  for (int i = 0; i < 10; ++i) {  // ten steps of 1/64 s: tests at the first, fifth and ninth
    d.w.v->hull.velocity = t_vec3(0, 0, 1);
    d.v->digger_step(1.0f / 64.0f);
  }
  EXPECT_EQ(d.coldet.pits.size(), 3u);
}

TEST(VehicleDiggerTest, PitsAreReportedFifteenMetresApartAndOnlyAtTheRotor) {
  for (const bool rotor : {true, false}) {
    SCOPED_TRACE(rotor ? "rotor" : "bucket");
    t_digger d(0.5f, rotor);
    d.v->m_digger_lowered = 1;
    auto dig_at = [&](float z) {
      d.place(z);
      d.w.v->hull.velocity = t_vec3(0, 0, 1);
      d.v->m_dig_timer = 0;
      d.v->digger_step(0.01f);
    };
    dig_at(2.0f);  // 2 m from the origin: too near
    dig_at(16.0f);
    dig_at(20.0f);  // 4 m from the last report
    dig_at(31.5f);
    const std::vector<t_pit_report> pits = d.w.tactics->pits();
    EXPECT_EQ(d.coldet.pits.size(), 4u);
    if (!rotor) {
      EXPECT_TRUE(pits.empty());
      continue;
    }
    ASSERT_EQ(pits.size(), 2u);
    EXPECT_FLOAT_EQ(pits[0].from.z, 16.0f);
    EXPECT_EQ(pits[0].from, pits[0].to);
    EXPECT_FLOAT_EQ(pits[1].from.z, 31.5f);
  }
}

TEST(VehicleDiggerTest, WithoutTacticsThePitIsDugAndNotReported) {
  t_digger d(0.5f, true, 40.0f);
  d.v->m_tactics = nullptr;
  d.v->m_digger_lowered = 1;
  d.v->digger_step(0.01f);
  EXPECT_EQ(d.coldet.pits.size(), 1u);
  EXPECT_TRUE(d.w.tactics->pits().empty());
}

}  // namespace
