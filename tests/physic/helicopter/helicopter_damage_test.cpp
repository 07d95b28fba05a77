// The helicopter's damage on the mi8: the maximum strength by module, the lost pilot, the
// outright kill rules of penetrating hits, lost and striking blades, the ammunition going up and
// the rocket attack run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "damage_world.h"
#include "helicopter/h_helicopter.h"
#include "log.h"
#include "t_unit_channel.h"

namespace helicopter_damage_test {

using damage_test::t_damage_world;
using damage_test::t_rider;

// The damage world with an mi8 beside its tank: linked, enabled and set up, a pilot and a gunner
// in its crew places 0 and 1.
struct t_heli_damage_world : t_damage_world {
  h_helicopter* heli = nullptr;
  std::vector<t_rider*> riders;
  std::vector<std::string> lines;

  t_heli_damage_world() {
    heli = dynamic_cast<h_helicopter*>(Create("i_mi8", "mi8"));
    if (!heli) return;
    heli->Message(MSG_LINK, nullptr);
    heli->Message(MSG_ENABLE, nullptr);
    heli->tick(0.025f);
    for (size_t i = 0; i < 2 && i < heli->m_seats.size(); ++i) {
      riders.push_back(Rider("heli_crew" + std::to_string(i)));
      heli->m_seats[i].occupant = riders.back();
      heli->m_seats[i].inside = 1;
    }
    heli->count_crew();
    heli->update_crew_flags();
    core::SetLogSink([this](std::string_view line) { lines.emplace_back(line); });
  }
  ~t_heli_damage_world() { core::SetLogSink({}); }

  void ScriptHeli(const std::vector<float>& values) {
    random->script(heli->GetName(), values.data(), static_cast<uint32_t>(values.size()));
  }
  // The index of the first log line holding the text at or after `from`; lines.size() when none.
  size_t Logged(const std::string& text, size_t from = 0) const {
    for (size_t i = from; i < lines.size(); ++i)
      if (lines[i].find(text) != std::string::npos) return i;
    return lines.size();
  }
};

// The pilot's seat handed to the computer (command 93).
void CommandBoolOn(h_helicopter* h) {
  t_unit_value on;
  on.set_bool(true);
  h->command(CH_AI_DRIVER, &on, 0);
}

float Health(const h_vehicle* v, int32_t i) { return v->module_records()[static_cast<size_t>(i)].health; }

// ---- maximum strength ----

struct t_strength_case {
  const char* name;
  int32_t index;
  float amount;
  float strength;
  bool alive;
};

void PrintTo(const t_strength_case& c, std::ostream* os) { *os << c.name; }

class HelicopterStrengthTest : public ::testing::TestWithParam<t_strength_case> {};

TEST_P(HelicopterStrengthTest, FollowsTheModules) {
  const t_strength_case& c = GetParam();
  t_heli_damage_world w;
  ASSERT_NE(w.heli, nullptr);
  w.heli->damage_module(c.index, c.amount, nullptr);
  EXPECT_NEAR(w.heli->m_max_strength, c.strength, 1e-5f);
  EXPECT_EQ(w.heli->m_alive, c.alive ? 1u : 0u);
}

const t_strength_case STRENGTH_CASES[] = {
    {"Intact", MODULE_ENGINE, 0.0f, 38.0f / 37.0f, true},
    {"EngineAtNineTenths", MODULE_ENGINE, 0.1f, 37.9f / 37.0f * 0.5f, true},
    {"EngineAtEightTenths", MODULE_ENGINE, 0.2f, 0.0f, false},
    {"TailBoomGone", MODULE_TAIL_BOOM, 1.0f, 0.0f, false},
    {"FuelTank", MODULE_FUEL_TANK, 0.4f, 37.6f / 37.0f, true},
};

INSTANTIATE_TEST_SUITE_P(Modules, HelicopterStrengthTest, ::testing::ValuesIn(STRENGTH_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HelicopterDamageTest, ModuleEffectsAndTheirClamp) {
  t_heli_damage_world w;
  h_helicopter* h = w.heli;
  ASSERT_NE(h, nullptr);
  // 0.8 is not below 0.8: the engine is not destroyed, though the strength is 0.
  h->damage_module(MODULE_ENGINE, 0.2f, nullptr);
  EXPECT_EQ(h->m_engine.destroyed, 0);
  EXPECT_EQ(h->m_damaged_state & 0x10u, 0x10u);
  h->damage_module(MODULE_ENGINE, 0.01f, nullptr);
  EXPECT_EQ(h->m_engine.destroyed, 1);

  h->damage_module(MODULE_FUEL_TANK, 0.4f, nullptr);
  EXPECT_NEAR(h->m_fuel_leak, 40.0f, 1e-4f);
  EXPECT_EQ(h->m_damaged_state & 0x1000u, 0x1000u);
  // More than is left: the leak stops at 100.
  h->damage_module(MODULE_FUEL_TANK, 5.0f, nullptr);
  EXPECT_FLOAT_EQ(h->m_fuel_leak, 100.0f);

  const float authority = h->body.yaw_limit;
  h->damage_module(MODULE_TAIL_BOOM, 0.5f, nullptr);
  EXPECT_FLOAT_EQ(h->body.yaw_limit, authority * 0.5f);
  // More than is left: the tail rotor loses its authority, never pushes the wrong way.
  h->damage_module(MODULE_TAIL_BOOM, 3.0f, nullptr);
  EXPECT_EQ(h->body.yaw_limit, 0.0f);

  const float strength = h->m_max_strength;
  h->damage_module(MODULE_COUNT, 1.0f, nullptr);
  EXPECT_EQ(h->m_max_strength, strength);
}

TEST(HelicopterDamageTest, ALostPilotFreezesTheCyclicAndNobodyFliesAgain) {
  t_heli_damage_world w;
  h_helicopter* h = w.heli;
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(w.riders.size(), 2u);
  CommandBoolOn(h);
  ASSERT_EQ(h->ai_drive, 1);
  // Every draw u = 0.5: the angle 2 pi x 0.5, the radius (0.2 + 0.5) x 0.4, yaw 0.7 x 10 - 5.
  w.ScriptHeli({0.5f, 0.7f, 0.7f});
  h->damage_module(MODULE_CREW_DRIVER, 1.0f, w.shooter);
  EXPECT_NEAR(h->main_rotor.cyclic_roll, -0.28f, 1e-6f);
  EXPECT_NEAR(h->main_rotor.cyclic_pitch, 0.0f, 1e-6f);
  EXPECT_FLOAT_EQ(h->body.yaw_input, 2.0f);
  EXPECT_EQ(h->out_of_control, 1);
  EXPECT_EQ(h->ai_drive, 0);
  EXPECT_EQ(h->body.autopilot, 0);
  EXPECT_EQ(h->m_crew_present[0], 0);
  EXPECT_EQ(h->m_crew_enabled[0], 0);
  EXPECT_LT(w.Logged("kill crew"), w.lines.size());
  ASSERT_EQ(w.riders[0]->hits.size(), 1u);
  EXPECT_FLOAT_EQ(w.riders[0]->hits[0].energy, 3.0f);
  EXPECT_EQ(w.riders[0]->hits[0].shooter, w.shooter);
  EXPECT_EQ(h->m_damaged_state & 1u, 1u);
  EXPECT_TRUE(w.riders[1]->hits.empty());

  // The flight control leaves the frozen inputs alone, also after the crew flags are counted.
  h->body.airborne = 1;
  h->update_crew_flags();
  h->fly(0.025f);
  EXPECT_NEAR(h->main_rotor.cyclic_roll, -0.28f, 1e-6f);
  EXPECT_EQ(h->ai_drive, 0);
}

// The gunner's and the commander's places: the gunner is hit without a mask bit; the empty
// commander's place hits nobody.
TEST(HelicopterDamageTest, CrewPlacesHitTheirOccupants) {
  t_heli_damage_world w;
  h_helicopter* h = w.heli;
  ASSERT_NE(h, nullptr);
  h->m_damaged_state = 0;
  h->damage_module(MODULE_CREW_GUNNER, 0.1f, nullptr);
  EXPECT_EQ(w.riders[1]->hits.size(), 1u);
  EXPECT_EQ(h->m_damaged_state, 0u);
  h->damage_module(MODULE_CREW_COMMANDER, 1.0f, nullptr);
  EXPECT_EQ(h->m_damaged_state & 4u, 0u);
  EXPECT_TRUE(w.riders[0]->hits.empty());
}

// ---- the outright kill rules ----

struct t_kill_case {
  const char* name;
  float kill_chance;
  std::vector<float> draws;  // r0..r5, then what blow_off_blades and the rest draw
  bool kill_off;
  bool answer;
  bool ends;  // integrity 0
  bool explodes;
};

void PrintTo(const t_kill_case& c, std::ostream* os) { *os << c.name; }

class HelicopterKillTest : public ::testing::TestWithParam<t_kill_case> {};

std::vector<float> Draws(std::vector<float> first) {
  first.resize(first.size() + 20, 0.5f);
  return first;
}

TEST_P(HelicopterKillTest, Rules) {
  const t_kill_case& c = GetParam();
  t_heli_damage_world w;
  h_helicopter* h = w.heli;
  ASSERT_NE(h, nullptr);
  w.env->params.simple_kill_off = c.kill_off ? 1 : 0;
  t_weapon_data weapon;
  weapon.kill_chance = c.kill_chance;
  const t_hit hit(HIT_PIERCING, t_vec3(), t_vec3(), t_vec3(), 100.0f, nullptr, &weapon, w.shooter, 100.0f);
  const uint32_t broken = h->broken_parts();
  const float authority = h->body.yaw_limit;
  w.ScriptHeli(c.draws);
  EXPECT_EQ(h->kill_by_hit(&hit), c.answer);
  EXPECT_EQ(h->m_integrity, c.ends ? 0.0f : 1.0f);
  EXPECT_EQ(Health(h, MODULE_AMMUNITION), c.explodes ? 0.0f : 1.0f);
  EXPECT_EQ(h->m_alive, c.explodes ? 0u : 1u);
  EXPECT_EQ(h->broken_parts(), broken);  // no blade was lost to 0.2 with draws of 0.5
  if (!c.ends) {
    EXPECT_EQ(h->body.yaw_limit, authority);
    EXPECT_EQ(h->crash_explodes, 0u);
    EXPECT_EQ(h->kill_mark, 0.0f);
    EXPECT_EQ(h->out_of_control, 0);
    EXPECT_TRUE(w.riders[0]->hits.empty());
    return;
  }
  EXPECT_EQ(h->crash_explodes, 1u);
  EXPECT_FLOAT_EQ(h->body.yaw_limit, 0.2f);
  EXPECT_EQ(h->kill_mark, 1.0f);
  EXPECT_EQ(h->out_of_control, 1);
  EXPECT_EQ(h->body.autopilot, 0);
  EXPECT_EQ(h->m_crew_present[0], 0);
  EXPECT_EQ(h->m_crew_enabled[0], 0);
  // The pilot is hit by nobody's shell (and by the explosion's crew place too, when it went up).
  ASSERT_GE(w.riders[0]->hits.size(), 1u);
  EXPECT_EQ(w.riders[0]->hits.back().shooter, nullptr);
  const size_t life = w.Logged("Life = 0!!!");
  ASSERT_LT(life, w.lines.size());
  EXPECT_LT(w.Logged("simple kill rocket", life), w.lines.size());
}

const t_kill_case KILL_CASES[] = {
    {"Rocket", 0.05f, Draws({0.6f, 0.4f, 0.4f, 0.2f, 0.9f, 0.1f}), false, true, true, false},
    {"RocketAndTheAmmunition", 0.05f, Draws({0.6f, 0.4f, 0.7f, 0.2f, 0.9f, 0.1f}), false, true, true, true},
    {"BulletWithoutEffect", 0.01f, Draws({0.05f, 0.4f, 0.05f, 0.2f, 0.5f, 0.5f}), false, true, false, false},
    {"RulesSwitchedOff", 0.05f, Draws({0.6f, 0.4f, 0.7f, 0.2f, 0.9f, 0.1f}), true, false, false, false},
};

INSTANTIATE_TEST_SUITE_P(Hits, HelicopterKillTest, ::testing::ValuesIn(KILL_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HelicopterDamageTest, ABulletThatGetsItsChanceEndsTheHelicopter) {
  t_heli_damage_world w;
  h_helicopter* h = w.heli;
  ASSERT_NE(h, nullptr);
  t_weapon_data weapon;
  weapon.kill_chance = 0.01f;
  const t_hit hit(HIT_PIERCING, t_vec3(), t_vec3(), t_vec3(), 100.0f, nullptr, &weapon, w.shooter, 100.0f);
  // 0.1 > r5: r0 < 0.1 the crash explodes, r2 >= 0.1 no ammunition, r3 < 0.5 ends it, r4 < 0.8
  // the pilot.
  w.ScriptHeli({0.05f, 0.6f, 0.5f, 0.2f, 0.3f, 0.05f});
  EXPECT_TRUE(h->kill_by_hit(&hit));
  EXPECT_EQ(h->m_integrity, 0.0f);
  EXPECT_FLOAT_EQ(h->body.yaw_limit, 0.3f);
  EXPECT_EQ(h->crash_explodes, 1u);
  EXPECT_EQ(h->out_of_control, 1);
  EXPECT_EQ(w.riders[0]->hits.size(), 1u);
  EXPECT_EQ(Health(h, MODULE_AMMUNITION), 1.0f);
  EXPECT_LT(w.Logged("simple kill bullet"), w.lines.size());

  // Without weapon data the hit counts as the weakest bullet: no effect at all.
  t_heli_damage_world v;
  const t_hit bare(HIT_PIERCING, t_vec3(), t_vec3(), t_vec3(), 100.0f, nullptr, nullptr, v.shooter, 100.0f);
  EXPECT_TRUE(v.heli->kill_by_hit(&bare));
  EXPECT_EQ(v.heli->m_integrity, 1.0f);
  EXPECT_EQ(v.heli->kill_mark, 0.0f);
}

// ---- the ammunition ----

TEST(HelicopterDamageTest, TheAmmunitionGoesUpOnceTheGearCollapsesAndTheBodySpins) {
  t_heli_damage_world w;
  h_helicopter* h = w.heli;
  ASSERT_NE(h, nullptr);
  ASSERT_FALSE(h->gear_wheels.empty());
  h->m_last_shooter = w.shooter;
  h->body.gear_brake = 0;
  w.ScriptHeli(Draws({0.5f, 0.7f, 0.7f}));  // the pilot's draws when his place takes its 1.0
  h->damage_module(MODULE_AMMUNITION, 0.01f, nullptr);
  EXPECT_EQ(h->m_alive, 0u);
  EXPECT_EQ(h->m_max_strength, 0.0f);
  EXPECT_EQ(h->m_engine.destroyed, 1);
  EXPECT_EQ(h->body.gear_brake, 1.0f);
  for (const h_gear_wheel& g : h->gear_wheels) {
    EXPECT_EQ(g.spring, 0.0f);
    EXPECT_EQ(g.min_travel, 0.0f);
    EXPECT_EQ(g.max_travel, 0.0f);
  }
  // One request of three draws of width 2.0: the script's 0.5s.
  EXPECT_EQ(h->body.angular_velocity, t_vec3(0.5f, 0.5f, 0.5f));
  for (int32_t i = 0; i < MODULE_COUNT; ++i) EXPECT_EQ(Health(h, i), 0.0f) << i;
  EXPECT_EQ(w.statistic->recorded(STAT_KILLERS), 1u);
  EXPECT_EQ(w.mesh->decals(h->model_instance())->size(), 1u);
  ASSERT_EQ(w.explgen->spawned().size(), 1u);
  t_effect_req head{};
  std::memcpy(&head, w.explgen->spawned()[0].data(), sizeof head);
  EXPECT_EQ(head.type, EFFECT_EXPLOSION);

  h->damage_module(MODULE_AMMUNITION, 1.0f, nullptr);
  EXPECT_EQ(w.explgen->spawned().size(), 1u);
  EXPECT_EQ(w.statistic->recorded(STAT_KILLERS), 1u);
}

// ---- blades ----

TEST(HelicopterBladeTest, AShotOffBladeEndsTheHelicopterAndCostsLift) {
  t_heli_damage_world w;
  h_helicopter* h = w.heli;
  ASSERT_NE(h, nullptr);
  const uint32_t tail_blade = h->part_node(79);
  ASSERT_NE(tail_blade, 0u);
  // Node 0 and a hull node: nothing.
  const uint32_t broken = h->broken_parts();
  h->node_destroyed(0);
  h->node_destroyed(h->part_node(h_helicopter::MAIN_ROTOR_ROLE));
  h->node_destroyed(h->all_nodes().front());
  EXPECT_EQ(h->broken_parts(), broken);
  EXPECT_EQ(h->m_integrity, 1.0f);
  EXPECT_EQ(h->main_rotor.lift_scale, 1.0f);

  h->node_destroyed(tail_blade);
  EXPECT_EQ(h->broken_parts(), broken + 1);
  EXPECT_FLOAT_EQ(h->main_rotor.lift_scale, 0.7f);
  EXPECT_EQ(h->m_integrity, 0.0f);
  EXPECT_EQ(h->m_max_strength, 0.0f);
  EXPECT_LT(w.Logged("Life = 0!!!"), w.lines.size());
  for (int32_t role : {74, 75, 76}) h->node_destroyed(h->part_node(role));
  EXPECT_FLOAT_EQ(h->main_rotor.lift_scale, 0.01f);
}

TEST(HelicopterBladeTest, BladeOfNodeFindsOnlyBlades) {
  t_heli_damage_world w;
  h_helicopter* h = w.heli;
  ASSERT_NE(h, nullptr);
  uint32_t out = 0;
  EXPECT_TRUE(h->blade_of_node(h->part_node(80), &out));
  EXPECT_EQ(out, h->part_node(80));
  out = 7;
  EXPECT_FALSE(h->blade_of_node(h->part_node(h_helicopter::TAIL_ROTOR_ROLE), &out));
  EXPECT_FALSE(h->blade_of_node(0, &out));
  EXPECT_EQ(out, 7u);
}

// The probe points of the blades, in the order update_contact_points lists the point nodes.
std::vector<size_t> BladePoints(h_helicopter* h) {
  std::vector<size_t> out;
  size_t listed = 0;
  for (uint32_t node : h->point_nodes()) {
    if (node == 0) continue;
    uint32_t blade = 0;
    if (h->blade_of_node(node, &blade)) out.push_back(listed);
    ++listed;
  }
  return out;
}

TEST(HelicopterBladeTest, AStrikingBladeBreaksOffAndTheBodyTakesTheBlowBack) {
  t_heli_damage_world w;
  h_helicopter* h = w.heli;
  ASSERT_NE(h, nullptr);
  h->update_contact_points();
  const std::vector<size_t> blades = BladePoints(h);
  ASSERT_GE(blades.size(), 4u);
  const size_t points = h->body.ground_points.size();
  ASSERT_GT(points, blades[0]);
  for (t_vec3& p : h->body.ground_points) p = t_vec3();
  const t_vec3 j(0, 0, 150.0f);
  h->body.ground_points[blades[0]] = j;
  const t_vec3 velocity = h->body.velocity;
  h->rotor_strike();
  EXPECT_NEAR(h->body.velocity.z, velocity.z - 150.0f / h->body.mass, 1e-6f);
  EXPECT_EQ(h->body.impulse_sum, j * -1.0f);
  EXPECT_FLOAT_EQ(h->main_rotor.lift_scale, 0.7f);
  EXPECT_EQ(h->m_integrity, 0.0f);
  h->update_contact_points();
  EXPECT_EQ(h->body.ground_points.size(), points - 1);

  // Three more: the efficiency stops at 0.1.
  for (int k = 0; k < 3; ++k) {
    const std::vector<size_t> left = BladePoints(h);
    ASSERT_FALSE(left.empty());
    h->update_contact_points();
    for (t_vec3& p : h->body.ground_points) p = t_vec3();
    h->body.ground_points[left[0]] = j;
    h->rotor_strike();
  }
  EXPECT_FLOAT_EQ(h->main_rotor.lift_scale, 0.1f);
}

// A blade point meets 3500 in all: the blade breaks, and the ammunition goes up only when the
// crash is to explode.
TEST(HelicopterBladeTest, AHardLandingSetsTheAmmunitionOffOnlyWhenTheCrashIsToExplode) {
  for (const uint32_t explodes : {0u, 1u}) {
    SCOPED_TRACE(explodes);
    t_heli_damage_world w;
    h_helicopter* h = w.heli;
    ASSERT_NE(h, nullptr);
    h->crash_explodes = explodes;
    h->update_contact_points();
    const std::vector<size_t> blades = BladePoints(h);
    ASSERT_FALSE(blades.empty());
    for (t_vec3& p : h->body.ground_points) p = t_vec3();
    h->body.ground_points[blades[0]] = t_vec3(0, 3500.0f, 0);
    h->rotor_strike();
    EXPECT_FLOAT_EQ(h->main_rotor.lift_scale, 0.7f);
    EXPECT_EQ(Health(h, MODULE_AMMUNITION), explodes ? 0.0f : 1.0f);
    EXPECT_EQ(h->m_alive, explodes ? 0u : 1u);
  }
}

TEST(HelicopterBladeTest, NoStrikeIsCheckedInTheFirstTenSeconds) {
  t_heli_damage_world w;
  h_helicopter* h = w.heli;
  ASSERT_NE(h, nullptr);
  h->crash_explodes = 1;
  // The body resting on its gear meets the ground at its probe points; nothing explodes or
  // breaks before 10 s of life however the contacts go.
  for (int i = 0; i < 300; ++i) h->tick(0.025f);
  EXPECT_LT(h->alive_time, 10.0f);
  EXPECT_EQ(Health(h, MODULE_AMMUNITION), 1.0f);
  EXPECT_EQ(h->main_rotor.lift_scale, 1.0f);
}

// ---- the rocket attack ----

TEST(HelicopterRocketTest, TheAttackRunAimsFiresAndEnds) {
  t_heli_damage_world w;
  h_helicopter* h = w.heli;
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(h->m_ai_gunner, 1);
  const t_vec3 forward = h->body.forward_world();
  const t_vec3 point = h->body.position + forward * 300.0f + t_vec3(0, -40.0f, 0);
  t_unit_record fire;
  fire.set_word(0, 6);
  fire.set_vector_at(6, point);
  fire.set_word(10, 2);
  h->command(CH_AI_FIRE, &fire, 0);
  t_unit_record burst;
  burst.set_word(0, 6);
  burst.set_word(5, 4);
  h->command(CH_BURST, &burst, 0);
  ASSERT_EQ(h->m_attack_run, 1);
  EXPECT_EQ(h->m_stations[6].selected_kind, 2);
  EXPECT_EQ(h->m_stations[7].selected_kind, 2);

  // The run lasts a second of the attack's own steps.
  for (int i = 0; i < 40; ++i) h->rocket_attack(0.025f);
  EXPECT_EQ(h->m_attack_run, 1);
  // The aim: solver 3's direction for station 6 at the point, nearly along it.
  const t_vec3 aim = h->attack_aim;
  EXPECT_NEAR(aim.length(), 1.0f, 1e-4f);
  const t_vec3 to_point = point - h->body.position;
  EXPECT_GT(vec3_dot(aim, to_point * (1.0f / to_point.length())), 0.99f);
  EXPECT_EQ(h->m_turn_direction, aim);
  h->rocket_attack(0.025f);
  EXPECT_EQ(h->m_attack_run, 0);

  // Again, with the stations stepping: rockets leave the pods.
  h->command(CH_AI_FIRE, &fire, 0);
  h->command(CH_BURST, &burst, 0);
  for (int i = 0; i < 40; ++i) {
    h->rocket_attack(0.025f);
    for (int32_t b = 6; b < 8; ++b) h->weapon_station_step(0.025f, b);
  }
  EXPECT_GT(h->m_stations[6].shots_fired + h->m_stations[7].shots_fired, 0u);
}

TEST(HelicopterRocketTest, AnAttackPointBehindAndSteeplyBelowEndsTheRun) {
  t_heli_damage_world w;
  h_helicopter* h = w.heli;
  ASSERT_NE(h, nullptr);
  CommandBoolOn(h);
  const t_vec3 forward = h->body.forward_world();
  t_unit_record fire;
  fire.set_word(0, 6);
  fire.set_vector_at(6, h->body.position - forward * 10.0f + t_vec3(0, -30.0f, 0));
  fire.set_word(10, 2);
  h->command(CH_AI_FIRE, &fire, 0);
  ASSERT_EQ(h->m_attack_run, 1);
  h->body.airborne = 1;
  h->fly(0.025f);
  EXPECT_EQ(h->m_attack_run, 0);
}

}  // namespace helicopter_damage_test
