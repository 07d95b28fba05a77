// The tracked chassis's module damage on the player's tank: the consequences of each module's
// damage, the ammunition explosion, the maximum strength and indicators, the blows on the hull
// and the load-out of init_params.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "damage_world.h"
#include "t_init_params.h"

namespace {

using damage_test::t_damage_world;

// The index goes straight into the module table with no range check, so callers must stay within 0
// to MODULE_COUNT - 1; a negative index would turn into a huge size_t.
float Health(h_tracked* t, int32_t i) { return t->module_records()[static_cast<size_t>(i)].health; }

// Counts the modules that has_module reports for this tank, which can be fewer than MODULE_COUNT;
// the strength formula below divides by this count, so it has to be above zero.
int32_t NodedModules(h_tracked* t) {
  int32_t n = 0;
  for (int32_t i = 0; i < MODULE_COUNT; ++i) n += t->has_module(i) ? 1 : 0;
  return n;
}

TEST(TrackedDamageTest, AnIntactTankAndAModulePastTheTable) {
  t_damage_world w;
  h_tracked* t = w.tank;
  const int32_t n = NodedModules(t);
  ASSERT_GT(n, 0);
  t->damage_module(0, 0.0f, nullptr);  // no health lost: the summary of an intact tank
  // An intact tank comes out slightly above 1: with 20 such modules it would be 21 / 20 = 1.05.
  EXPECT_NEAR(t->m_max_strength, (1.0f + static_cast<float>(n)) / static_cast<float>(n), 1e-5f);
  for (float indicator : t->damage_indicators) EXPECT_NEAR(indicator, 0.0f, 1e-3f);

  // Both values are kept from before the calls, to show that an index past either end returns 0
  // and leaves the strength and the damage mask exactly as they were.
  const float strength = t->m_max_strength;
  const uint32_t mask = t->m_damaged_state;
  EXPECT_EQ(t->damage_module(37, 1.0f, nullptr), 0);
  EXPECT_EQ(t->damage_module(-1, 1.0f, nullptr), 0);
  EXPECT_EQ(t->m_max_strength, strength);
  EXPECT_EQ(t->m_damaged_state, mask);
}

TEST(TrackedDamageTest, RunningGearBreaksItsTrackBelowSixTenths) {
  t_damage_world w;
  h_tracked* t = w.tank;
  // The flag is raised beforehand so that its clearing by the broken track can be seen further
  // down.
  t->m_status.word[STATUS_FLAGS] |= 1u;
  // The control limit falls half as fast as the health: 0.7 left gives (1 + 0.7) / 2 = 0.85, and
  // the second hit's 0.5 gives 0.75. At 0.7 the track still holds and its mask bit stays clear.
  t->damage_module(1, 0.3f, nullptr);
  EXPECT_NEAR(Health(t, 1), 0.7f, 1e-6f);
  EXPECT_NEAR(t->hull.left_control_max, 0.85f, 1e-6f);
  EXPECT_EQ(t->left_track.broken, 0);
  EXPECT_EQ(t->m_damaged_state & 0x100u, 0u);
  EXPECT_NEAR(t->damage_indicators[0], 0.3f, 1e-6f);

  // Script queues the values that the tank's random draws will return, in order. The 4.5 here ends
  // up as break cause 4, its whole part.
  w.Script({4.5f});
  t->damage_module(1, 0.2f, nullptr);
  EXPECT_NEAR(t->hull.left_control_max, 0.75f, 1e-6f);
  EXPECT_NE(t->left_track.broken, 0);
  EXPECT_EQ(t->left_track.break_cause, 4);
  EXPECT_EQ(t->m_status.word[STATUS_FLAGS] & 1u, 0u);
  EXPECT_EQ(t->m_damaged_state & 0x100u, 0x100u);
  EXPECT_EQ(t->right_track.broken, 0);
  EXPECT_FLOAT_EQ(t->hull.right_control_max, 1.0f);
}

TEST(TrackedDamageTest, ModuleConsequences) {
  {
    SCOPED_TRACE("the loader of an autoloader type");
    t_damage_world w;
    ASSERT_EQ(w.tank->m_autoloader, 1);
    // The reload factor is one over the loader's health: 1 / 0.5 = 2.
    w.tank->damage_module(8, 0.5f, nullptr);
    EXPECT_FLOAT_EQ(w.tank->m_reload_factor, 2.0f);
    w.tank->damage_module(8, 1.0f, nullptr);
    // The health stops at 0.01 instead of zero, which keeps the reload factor finite at 1 / 0.01 =
    // 100.
    EXPECT_FLOAT_EQ(Health(w.tank, 8), 0.01f);
    EXPECT_NEAR(w.tank->m_reload_factor, 100.0f, 1e-3f);
    EXPECT_EQ(w.tank->m_damaged_state & 0x200u, 0x200u);
  }
  {
    SCOPED_TRACE("the loader of a type without one: only its health");
    t_damage_world w;
    w.tank->m_autoloader = 0;
    w.tank->damage_module(8, 0.5f, nullptr);
    EXPECT_FLOAT_EQ(Health(w.tank, 8), 0.5f);
    EXPECT_FLOAT_EQ(w.tank->m_reload_factor, 1.0f);
    EXPECT_EQ(w.tank->m_damaged_state, 0u);
  }
  {
    SCOPED_TRACE("the recoil part takes the main gun with it");
    t_damage_world w;
    ASSERT_NE(w.tank->m_stations[0].weapon, nullptr);
    // Only module 32 is hit, yet module 29 loses the same 0.6, and station 0 loses its weapon and
    // part 3 its node.
    w.tank->damage_module(32, 0.6f, nullptr);
    EXPECT_NEAR(Health(w.tank, 29), 0.4f, 1e-6f);
    EXPECT_EQ(w.tank->m_stations[0].weapon, nullptr);
    EXPECT_EQ(w.tank->part_node(3), 0u);
    EXPECT_EQ(w.tank->m_damaged_state & 0x40u, 0x40u);
    EXPECT_NEAR(w.tank->damage_indicators[3], 0.6f, 1e-5f);
  }
  {
    SCOPED_TRACE("a scratch on the gunner's place raises the fire activity and hurts nobody");
    t_damage_world w;
    const float before = w.tank->fire_activity();
    // Even 0.01 of damage adds the full 5000 of fire activity, while the crewman's hit and mask
    // bit 0x2 come only with the heavier blow that follows.
    w.tank->damage_module(34, 0.01f, w.shooter);
    EXPECT_FLOAT_EQ(w.tank->fire_activity(), before + 5000.0f);
    EXPECT_TRUE(w.crew[1]->hits.empty());
    EXPECT_EQ(w.tank->m_damaged_state & 0x2u, 0u);
    w.tank->damage_module(34, 0.5f, w.shooter);
    ASSERT_EQ(w.crew[1]->hits.size(), 1u);
    EXPECT_EQ(w.crew[1]->hits[0].shooter, w.shooter);
    EXPECT_EQ(w.tank->m_damaged_state & 0x2u, 0x2u);
  }
  {
    SCOPED_TRACE("the ballistic computer");
    t_damage_world w;
    w.Script({0.8f});
    w.tank->damage_module(12, 0.5f, nullptr);
    EXPECT_NEAR(w.tank->m_aims[0].time_factor, 1.15f, 1e-6f);
    EXPECT_EQ(w.tank->m_damaged_state & 0x400u, 0x400u);
  }
  {
    SCOPED_TRACE("the engine stalls, and is destroyed below a tenth");
    t_damage_world w;
    w.tank->m_engine.running = 1;
    const float torque = w.tank->m_engine.torque_scale;
    w.Script({0.5f});
    // Taking 0.95 leaves a health of 0.05, under the tenth at which the engine counts as
    // destroyed, and the torque scale is multiplied by that same 0.05.
    w.tank->damage_module(0, 0.95f, nullptr);
    EXPECT_EQ(w.tank->m_engine.running, 0);
    EXPECT_EQ(w.tank->m_engine.destroyed, 1);
    EXPECT_NEAR(w.tank->m_engine.torque_scale, torque * 0.05f, torque * 1e-4f);
    EXPECT_EQ(w.tank->m_damaged_state & 0x10u, 0x10u);
  }
  {
    SCOPED_TRACE("the traverse drive falls back to a slower manual drive");
    t_damage_world w;
    // The rate is read before the hit because the expected value is relative to it: the manual
    // drive turns at half of the powered rate.
    const float rate = w.tank->m_turret_mounts[0].powered_rate;
    w.Script({0.2f});
    w.tank->damage_module(4, 0.5f, nullptr);
    EXPECT_FLOAT_EQ(w.tank->m_turret_mounts[0].powered_rate, rate * 0.5f);
    EXPECT_EQ(w.tank->m_turret_mounts[0].powered, 0u);
    EXPECT_FLOAT_EQ(w.tank->m_mount_damage[0], 0.5f);
    EXPECT_NEAR(w.tank->damage_indicators[5], 0.45f, 1e-5f);
  }
  {
    SCOPED_TRACE("the gunner's sights, drawn twice each");
    t_damage_world w;
    ASSERT_FALSE(w.tank->m_sights_of[1].empty());
    w.Script({0.3f, 0.1f});
    w.tank->damage_module(15, 0.5f, nullptr);
    // The condition drops by 0.3 alone, to 0.7; the other draw of 0.1 is not added to it, which
    // would give 0.6.
    EXPECT_NEAR(w.tank->m_sights_of[1][0].condition, 0.7f, 1e-6f);
    EXPECT_EQ(w.tank->m_damaged_state & 0x20u, 0x20u);
  }
}

// The driver's hit leaves the pedals where two draws put them; the driving steps that follow
// brake no harder, as nobody was driving.
TEST(TrackedDamageTest, TheDriversHitLeavesItsRandomBrake) {
  t_damage_world w;
  h_tracked* t = w.tank;
  t->hull.gear_flag = 1;
  // This step has to run before the hit, as it sets m_was_ai; without it the check that the hit
  // clears the flag would prove nothing.
  t->drive(0.025f);  // a computer driver at work
  ASSERT_EQ(t->m_was_ai, 1);
  w.Script({0.5f, 0.2f});
  t->damage_module(33, 0.5f, w.shooter);
  EXPECT_FLOAT_EQ(t->hull.accelerator, 0.25f);
  EXPECT_FLOAT_EQ(t->hull.brake, 0.0f);
  EXPECT_EQ(t->m_was_ai, 0);
  t->hull.gear_flag = 0;
  t->drive(0.025f);
  EXPECT_FLOAT_EQ(t->hull.brake, 0.0f);
}

TEST(TrackedDamageTest, TheAmmunitionGoesUpOnce) {
  t_damage_world w;
  h_tracked* t = w.tank;
  // The damage call passes no shooter, so one is set here as the tank's last shooter before the
  // kill is recorded under STAT_KILLERS.
  t->m_last_shooter = w.shooter;
  w.Script({0.9f});  // above the health left (0.5): it explodes
  t->damage_module(9, 0.5f, nullptr);

  EXPECT_EQ(w.Plays("ExplTech03"), 1u);
  EXPECT_EQ(t->m_sound_events & 2u, 2u);
  // The explosion empties every module, but module 8 keeps its floor of 0.01, as in the loader
  // case above.
  for (int32_t i = 0; i < MODULE_COUNT; ++i) EXPECT_FLOAT_EQ(Health(t, i), i == 8 ? 0.01f : 0.0f) << i;
  for (const auto* c : w.crew) EXPECT_EQ(c->hits.size(), 1u);
  EXPECT_EQ(t->m_engine.destroyed, 1);
  EXPECT_FLOAT_EQ(t->hull.brake, 1.0f);

  ASSERT_EQ(w.Decals().size(), 1u);
  EXPECT_FLOAT_EQ(w.Decals()[0].size_one, 3.0f);
  EXPECT_FLOAT_EQ(w.Decals()[0].size_two, 0.5f);
  EXPECT_FLOAT_EQ(w.Decals()[0].direction.y, -1.0f);
  ASSERT_EQ(w.explgen->spawned().size(), 1u);
  // This object is only a buffer of the right type: the spawned effect is kept as raw bytes, and
  // copying them over it replaces all of its fields. The sizes must match first, or the copy would
  // run past one of the two.
  t_effect_explosion effect(nullptr, nullptr, t_vec3(), t_vec3(), 0, 0, t_vec3());
  ASSERT_EQ(w.explgen->spawned()[0].size(), sizeof effect);
  std::memcpy(static_cast<void*>(&effect), w.explgen->spawned()[0].data(), sizeof effect);
  EXPECT_EQ(effect.head.type, EFFECT_EXPLOSION);
  EXPECT_FLOAT_EQ(effect.speed, 1000.0f);
  EXPECT_EQ(effect.material, 11u);
  EXPECT_NE(effect.weapon, nullptr);
  EXPECT_NE(effect.ammo, nullptr);

  EXPECT_EQ(w.statistic->recorded(STAT_KILLERS), 1u);
  for (const t_weapon_station& s : t->m_stations) EXPECT_EQ(s.weapon, nullptr);
  EXPECT_EQ(t->m_alive, 0u);
  EXPECT_FLOAT_EQ(t->m_max_strength, 0.0f);

  // The second hit finds module 9 already at zero, so the sound, the effect and the kill record
  // must all keep their count of one.
  t->damage_module(9, 0.5f, nullptr);  // nothing left to go up
  EXPECT_FLOAT_EQ(Health(t, 9), 0.0f);
  EXPECT_EQ(w.Plays("ExplTech03"), 1u);
  EXPECT_EQ(w.explgen->spawned().size(), 1u);
  EXPECT_EQ(w.statistic->recorded(STAT_KILLERS), 1u);
}

TEST(TrackedDamageTest, AmmunitionThatHoldsLosesShells) {
  t_damage_world w;
  h_tracked* t = w.tank;
  t->m_stations[0].slots[0].count = 100;
  t->m_stations[0].slots[1].count = 10;
  // The first draw, 0.1, is below the 0.5 of health left, so the ammunition does not explode. The
  // next two are the shares of shells that remain: 100 x 0.25 = 25 and 10 x 0.5 = 5.
  w.Script({0.1f, 0.25f, 0.5f, 0.0f, 0.0f, 0.0f});
  t->damage_module(9, 0.5f, nullptr);
  EXPECT_EQ(t->m_stations[0].slots[0].count, 25);
  EXPECT_EQ(t->m_stations[0].slots[1].count, 5);
  EXPECT_EQ(t->m_damaged_state & 0x80u, 0x80u);
  EXPECT_EQ(w.explgen->spawned().size(), 0u);
}

TEST(TrackedDamageTest, TheShellServicesBlowPushesTheHullAndShakesTheWheels) {
  t_damage_world w;
  h_tracked* t = w.tank;
  w.env->params.impulse_damage = 1;
  t->m_settle_time = 3.0f;
  std::vector<float> dust;
  for (const h_road_wheel& wheel : t->road_wheels) dust.push_back(wheel.dust_distance);
  ASSERT_EQ(dust.size(), 16u);
  // One draw for each of the 16 road wheels, which is why the wheel count is asserted first.
  w.Script(std::vector<float>(16, 0.5f));
  // The blow runs along z through a point straight ahead of the hull's position, so it pushes the
  // hull back without a lever to turn it about that position.
  const t_vec3 at = t->hull.position + t_vec3(0, 0, 3);
  const t_vec3 blow(0, 0, -30000.0f);
  const t_vec3 velocity = t->hull.velocity;
  EXPECT_EQ(t->apply_impulse(&at, &blow, 0, nullptr, 0), 0);
  EXPECT_LT(t->hull.velocity.z, velocity.z);
  EXPECT_FLOAT_EQ(t->m_settle_time, 3.0f);
  // Each wheel's distance drops by 0.00002 x 0.5 x 30000 x 15 = 4.5, where 0.5 is the wheel's own
  // draw.
  for (size_t i = 0; i < dust.size(); ++i)
    EXPECT_NEAR(t->road_wheels[i].dust_distance, dust[i] - 0.00002f * 0.5f * 30000.0f * 15.0f, 1e-4f) << i;
  for (int32_t i = 0; i < MODULE_COUNT; ++i) EXPECT_FLOAT_EQ(Health(t, i), 1.0f);

  // A flagged blow resets the settle time.
  w.Script(std::vector<float>(16, 0.5f));
  t->apply_impulse(&at, &blow, 1, nullptr, 0);
  EXPECT_FLOAT_EQ(t->m_settle_time, 0.0f);

  // At 0.2 x the hull mass impulse_damage draws nothing.
  w.Script({0.123f});
  t->impulse_damage(at, t_vec3(0, 0, 0.2f * t->hull.mass));
  // The queued 0.123 is still there for the next caller, which shows that the weak blow took no
  // draw.
  EXPECT_FLOAT_EQ(t->random(1.0f, 0.0f), 0.123f);
  // A strong blow that passes its draws stalls the engine (L = 0.3 x 6).
  t->m_engine.running = 1;
  w.Script({0.1f, 0.9f, 0.3f});
  // At 2 x the hull mass the impulse is ten times that of the blow that drew nothing, so here the
  // scripted draws are used.
  t->impulse_damage(at, t_vec3(0, 0, 2.0f * t->hull.mass));
  EXPECT_EQ(t->m_engine.running, 0);
}

TEST(TrackedDamageTest, InitParamsLoadsTheTank) {
  t_damage_world w;
  h_tracked* t = w.tank;
  EXPECT_EQ(t->init_params(nullptr), 1);

  t_init_params p;
  // The four main gun counts all differ, so that a shell kind loaded into the wrong slot would
  // show up below.
  p.armour_piercing = 11;
  p.high_explosive = 12;
  p.hollow_charge = 13;
  p.missiles = 4;
  p.coaxial_cartridges = 2000;
  p.mg_cartridges = 500;
  p.smoke_charges = 6;
  p.fuel = 321.0f;
  p.gunner_sights = {"1g46", "tpn"};
  p.commander_sights = {"tkn3"};
  p.engine_temperature = 350.0f;
  p.main_gun_accuracy = 0.5f;
  p.fire_fighting = 2;
  // Copied before the call, because init_params replaces the sight list that holds this string.
  const std::string gunner_node = t->m_sights_of[1][0].node_name;
  EXPECT_EQ(t->init_params(&p), 0);

  const int32_t main_gun[4] = {11, 12, 13, 4};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(t->m_stations[0].slots[k].count, main_gun[k]);
  EXPECT_EQ(t->m_stations[1].slots[0].count, 2000);
  EXPECT_EQ(t->m_stations[2].slots[0].count, 500);
  // The six smoke charges are not shared out: stations 4 and 5 each get the full count, in slot 4.
  EXPECT_EQ(t->m_stations[4].slots[4].count, 6);
  EXPECT_EQ(t->m_stations[5].slots[4].count, 6);
  EXPECT_DOUBLE_EQ(t->m_engine.fuel, 321.0);
  EXPECT_FLOAT_EQ(t->m_engine.temperature, 350.0f);
  EXPECT_FLOAT_EQ(t->m_stations[0].accuracy_factor, 0.9f);
  EXPECT_EQ(t->m_fire_fighting, 2);
  EXPECT_EQ(t->hatches_open(), 0);

  // Index 1 takes the gunner's list and index 2 the commander's; 0 and 3 end up empty, as the
  // parameters name no sights for them.
  EXPECT_TRUE(t->m_sights_of[0].empty());
  ASSERT_EQ(t->m_sights_of[1].size(), 2u);
  EXPECT_EQ(t->m_sights_of[1][1].name, "tpn");
  // The second sight brings no node of its own: both gunner sights sit on the node of the sight
  // that was there before the call.
  EXPECT_EQ(t->m_sights_of[1][1].node_name, gunner_node);
  EXPECT_EQ(t->m_sights_of[1][1].node, t->m_sights_of[1][0].node);
  EXPECT_NE(t->m_sights_of[1][0].node, 0u);
  ASSERT_EQ(t->m_sights_of[2].size(), 1u);
  EXPECT_TRUE(t->m_sights_of[3].empty());

  // A driver without sights: damaging them damages nothing but is still marked.
  t->damage_module(14, 0.5f, nullptr);
  EXPECT_EQ(t->m_damaged_state & 0x20u, 0x20u);
}

}  // namespace
