// The vehicle damage model on the player's tank: armour, impact angle and ricochet, what a
// penetration does (hole, crew, passengers, fire, integrity), blasts, god mode, the kill and what
// is reported, told and queued for it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "damage_world.h"
#include "log.h"

namespace {

using damage_test::t_damage_world;

// Draws that leave the four crew seats unhurt (r1 high, r2 zero), then no shaken module and no
// fire; the integrity draw follows.
const std::vector<float> NO_SIDE_EFFECTS = {0.99f, 0, 0.99f, 0, 0.99f, 0, 0.99f, 0, 0.99f, 0.99f};

std::vector<float> Then(std::vector<float> a, const std::vector<float>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A shot along +z into the back of the hull, 1 m left of the centre line, clear of every module.
const t_vec3 BEHIND(-1.0f, 0.2f, -6.0f);
const t_vec3 INSIDE(-1.0f, 0.2f, -2.0f);

size_t CountMessages(i_message* m, uint32_t id) {
  size_t n = 0;
  for (const t_message_req& r : m->sent()) n += r.kind == 2 && r.id == id ? 1 : 0;
  return n;
}

TEST(VehicleHitTest, WithoutArmourTextureEverythingGetsThrough) {
  t_damage_world w;
  ASSERT_NE(w.tank, nullptr);
  ASSERT_EQ(w.tank->armour_texture(), 0);
  ASSERT_EQ(w.crew.size(), 4u);
  w.Script(Then(NO_SIDE_EFFECTS, {0.5f}));
  EXPECT_EQ(w.Hit(HIT_PIERCING, BEHIND, INSIDE, 5.0f, w.shooter), 0);

  ASSERT_EQ(w.Reports().size(), 1u);
  const t_hit_report& r = w.Reports()[0];
  EXPECT_EQ(r.shooter, w.shooter);
  EXPECT_EQ(r.target, w.tank);
  EXPECT_EQ(r.flags, 2u);
  EXPECT_NE(r.node, 0u);
  EXPECT_FLOAT_EQ(r.angle_factor, 0.7f);
  EXPECT_FLOAT_EQ(r.energy, 0.5f);
  EXPECT_NEAR(r.damage, 3.5f, 1e-5f);
  EXPECT_FLOAT_EQ(r.armour_fraction, 0.0f);
  EXPECT_FLOAT_EQ(r.extra, 250.0f);
  EXPECT_FLOAT_EQ(r.time, 12.5f);
  EXPECT_NEAR(r.direction.z, 3.5f, 1e-4f);  // the node-local direction scaled by the damage
  EXPECT_TRUE(r.modules.empty());

  ASSERT_EQ(w.Decals().size(), 1u);
  EXPECT_NEAR(w.Decals()[0].size_one, 0.11225f, 1e-4f);
  EXPECT_NEAR(w.Decals()[0].size_two, 0.28062f, 1e-4f);
  EXPECT_EQ(w.Decals()[0].colour, 0xFF000000u);
  EXPECT_NEAR(w.Decals()[0].direction.z, 1.0f, 1e-6f);

  EXPECT_NEAR(w.tank->m_integrity, 1.0f - std::sqrt(std::sqrt(3.5f)) * 0.4f * 0.5f, 1e-5f);
  EXPECT_NEAR(w.tank->m_integrity, 0.7264f, 1e-4f);
  EXPECT_EQ(w.tank->m_last_shooter, w.shooter);
  for (const auto* c : w.crew) EXPECT_TRUE(c->hits.empty());

  ASSERT_EQ(w.tank->damage_events().size(), 1u);
  const t_damage_event& e = w.tank->damage_events()[0];
  EXPECT_EQ(e.attacker, w.shooter->GetName());
  EXPECT_EQ(e.target, w.tank->GetName());
  EXPECT_FLOAT_EQ(e.energy, 5.0f);
  EXPECT_FLOAT_EQ(e.armour_ratio, -1.0f);
  EXPECT_EQ(e.killed, 0);
  EXPECT_EQ(e.hit, 1);
}

// A hit on the back face at a grazing angle: -n.d = 0.0995.
TEST(VehicleHitTest, ImpactAngleRicochetAndAmmunitionFlags) {
  const float dz = 0.0995f, dx = std::sqrt(1.0f - dz * dz);
  const t_vec3 d(dx, 0, dz), entry(0, 0.2f, -3.6f);
  struct t_case {
    const char* name;
    uint32_t model;
    uint32_t ammo_flags;
    float c;
    uint32_t flags;
  } cases[] = {
      {"model off", 0, 0, 0.7f, 0x06},
      {"model on, grazing", 1, 0, 0.0f, 0x0E},
      {"any angle", 1, AMMO_ANY_ANGLE, 1.0f, 0x16},
      {"steep only, grazing", 1, AMMO_STEEP_ANGLE, 0.0f, 0x0E},
  };
  for (const t_case& c : cases) {
    SCOPED_TRACE(c.name);
    t_damage_world w(0xFF);  // blue 255: T = 1.0 x 0.3
    ASSERT_NE(w.tank->armour_texture(), 0);
    w.env->params.impact_angle_model = c.model;
    t_ammo_data ammo;
    ammo.flags = c.ammo_flags;
    w.Script({0.99f, 0.99f, 0.99f});
    w.Hit(HIT_PIERCING, entry - d * 3.0f, entry + d, 1.0f, w.shooter, &ammo);
    ASSERT_EQ(w.Reports().size(), 1u);
    const t_hit_report& r = w.Reports()[0];
    EXPECT_NEAR(r.angle_factor, c.c, 1e-5f);
    EXPECT_EQ(r.flags, c.flags);
    EXPECT_FLOAT_EQ(r.armour_fraction, 1.0f);
    EXPECT_FLOAT_EQ(r.armour_max, 0.3f);
    EXPECT_FLOAT_EQ(w.tank->m_integrity, 1.0f);  // nothing got through
    EXPECT_TRUE(w.Decals().empty());
  }
}

TEST(VehicleHitTest, TheDemosArmourPictureArmsTheTank) {
  t_damage_world w(-1, std::string(CORE_SOURCE_DIR) + "/data/demo");
  ASSERT_NE(w.tank->armour_texture(), 0);
  w.Script({0.99f, 0.99f, 0.99f});
  w.Hit(HIT_PIERCING, BEHIND, INSIDE, 1.0f, w.shooter);
  ASSERT_EQ(w.Reports().size(), 1u);
  const float fraction = w.Reports()[0].armour_fraction;
  EXPECT_TRUE(std::fabs(fraction - 220.0f / 255.0f) < 1e-5f || std::fabs(fraction - 140.0f / 255.0f) < 1e-5f)
      << fraction;
  EXPECT_EQ(w.Reports()[0].flags, 0x06u);
}

TEST(VehicleHitTest, BlastCostsIntegrityHurtsCrewAndPassengersAndKills) {
  t_damage_world w;
  damage_test::t_rider* passenger = w.Rider("passenger");
  t_seat seat;
  seat.occupant = passenger;
  w.tank->m_seats.push_back(seat);
  w.env->user = w.shooter;
  w.env->params.user_damage_factor = 0.0f;  // never applies to a blast
  w.env->world.player_unit = w.shooter;

  // Energy 40: D = 0.2; a seat is hit when its draw is above 0.96 (the driver's place draws two
  // more for the driving inputs).
  w.Script({0.97f, 0.3f, 0.3f, 0.96f, 0.5f, 0.5f, 0.97f, 0.99f});
  w.Hit(HIT_BLAST, t_vec3(0, 5, 0), t_vec3(0, 0, 0), 40.0f, w.shooter);
  EXPECT_NEAR(w.tank->m_integrity, 0.8f, 1e-5f);
  ASSERT_EQ(w.crew[0]->hits.size(), 1u);
  EXPECT_EQ(w.crew[0]->hits[0].shooter, w.shooter);
  EXPECT_FLOAT_EQ(w.crew[0]->hits[0].energy, 3.0f);
  EXPECT_TRUE(w.crew[1]->hits.empty());
  EXPECT_TRUE(w.crew[3]->hits.empty());
  ASSERT_EQ(passenger->hits.size(), 1u);
  EXPECT_EQ(passenger->hits[0].kind, HIT_PIERCING);
  EXPECT_FLOAT_EQ(passenger->hits[0].energy, 3.0f);
  EXPECT_EQ(passenger->hits[0].shooter, nullptr);
  EXPECT_EQ(w.tank->m_damaged_state & 0x1u, 0x1u);
  EXPECT_EQ(w.Reports().back().flags, 0u);
  EXPECT_EQ(CountMessages(w.message, 19), 0u);

  // Energy 100: D = 2 takes all the integrity: the kill, told once to the player who fired.
  w.Script({0, 0, 0, 0, 0});
  w.Hit(HIT_BLAST, t_vec3(0, 5, 0), t_vec3(0, 0, 0), 100.0f, w.shooter);
  EXPECT_FLOAT_EQ(w.tank->m_integrity, 0.0f);
  EXPECT_EQ(w.Reports().back().flags, 0x20u);
  ASSERT_EQ(w.tank->damage_events().size(), 2u);
  EXPECT_EQ(w.tank->damage_events()[1].killed, 1);
  EXPECT_EQ(w.tank->damage_events()[1].hit, 0);
  EXPECT_EQ(CountMessages(w.message, 19), 1u);

  // A dead target: its state changes, but no kill and no hit are reported.
  w.Script({0.99f, 0.99f, 0.99f, 0.99f, 0.99f});
  w.Hit(HIT_BLAST, t_vec3(0, 5, 0), t_vec3(0, 0, 0), 100.0f, w.shooter);
  EXPECT_EQ(w.Reports().back().flags, 0u);
  ASSERT_EQ(w.tank->damage_events().size(), 3u);
  EXPECT_EQ(w.tank->damage_events()[2].killed, 0);
  EXPECT_EQ(w.tank->damage_events()[2].hit, 0);
  EXPECT_EQ(CountMessages(w.message, 19), 1u);
}

TEST(VehicleHitTest, PassengersTakeAPiercingHitFromTheShooter) {
  t_damage_world w;
  damage_test::t_rider* passenger = w.Rider("passenger");
  t_seat seat;
  seat.occupant = passenger;
  w.tank->m_seats.push_back(seat);
  // Crew seats unhurt, the passenger's r1 zero: hit.
  w.Script({0.99f, 0, 0.99f, 0, 0.99f, 0, 0.99f, 0, 0.0f, 0.99f, 0.99f, 0.99f, 0.0f});
  w.Hit(HIT_PIERCING, BEHIND, INSIDE, 5.0f, w.shooter);
  ASSERT_EQ(passenger->hits.size(), 1u);
  EXPECT_EQ(passenger->hits[0].kind, HIT_PIERCING);
  EXPECT_FLOAT_EQ(passenger->hits[0].energy, 3.0f);
  EXPECT_EQ(passenger->hits[0].shooter, w.shooter);
  EXPECT_EQ(passenger->hits[0].ammo, nullptr);
  for (const auto* c : w.crew) EXPECT_TRUE(c->hits.empty());
}

// A piercing hit spares a seat unless its second draw beats its first times the threshold
// exposure / (sqrt(depth) x 0.3 x 5); a passenger's seat has no node and weighs 1. Just below the
// threshold the passenger is spared, just above it he is hit.
TEST(VehicleHitTest, APiercingHitReachesAPassengerOnlyPastTheCrewThreshold) {
  auto passenger_hits = [](float r1, float r2, t_hit_report* report, bool* body) {
    t_damage_world w;
    damage_test::t_rider* passenger = w.Rider("passenger");
    t_seat seat;
    seat.occupant = passenger;
    w.tank->m_seats.push_back(seat);
    w.Script({0.99f, 0, 0.99f, 0, 0.99f, 0, 0.99f, 0, r1, r2, 0.99f, 0.99f, 0.99f, 0.99f});
    w.Hit(HIT_PIERCING, BEHIND, INSIDE, 5.0f, w.shooter);
    if (report) *report = w.Reports().at(0);
    if (body) {
      const uint32_t node = w.Reports().at(0).node;
      *body = node != 0 && (node == w.tank->part_node(ROLE_HULL) || node == w.tank->part_node(ROLE_TURRET) ||
                            node == w.tank->part_node(ROLE_MAIN_GUN));
    }
    return passenger->hits.size();
  };
  t_hit_report report;
  bool body = false;  // the hull or the turret: the crew sits behind it
  passenger_hits(0.5f, 0.0f, &report, &body);
  const float depth = std::sqrt(report.damage);
  ASSERT_GT(depth, 0.01f);
  const float exposure = body ? 1.0f : 3.0f;
  const float threshold = exposure / (std::sqrt(std::min(depth, 2.0f)) * 0.3f * 5.0f);
  const float r1 = std::min(0.5f, 0.8f / threshold);
  EXPECT_EQ(passenger_hits(r1, 0.9f * r1 * threshold, nullptr, nullptr), 0u);
  EXPECT_EQ(passenger_hits(r1, 1.1f * r1 * threshold, nullptr, nullptr), 1u);
}

TEST(VehicleHitTest, GodModeLeavesTheUsersTankAloneButFragmentsStillSound) {
  t_damage_world w;
  w.env->user = w.tank;
  w.env->params.god_mode = 1;
  std::vector<std::string> lines;
  core::SetLogSink([&](std::string_view line) { lines.emplace_back(line); });
  w.Hit(HIT_PIERCING, BEHIND, INSIDE, 50.0f, w.shooter);
  w.Hit(HIT_BLAST, t_vec3(0, 5, 0), t_vec3(), 100.0f, w.shooter);
  core::SetLogSink({});
  EXPECT_FLOAT_EQ(w.tank->m_integrity, 1.0f);
  EXPECT_TRUE(w.Reports().empty());
  EXPECT_TRUE(w.tank->damage_events().empty());
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines[0].find("god mode for user tank"), std::string::npos);

  w.tank->m_sound_events = 0;
  w.Hit(HIT_FRAGMENTS, BEHIND, INSIDE, 50.0f, w.shooter);
  EXPECT_EQ(w.Plays("Proj02"), 1u);
  EXPECT_EQ(w.tank->m_sound_events, 1u);
  EXPECT_TRUE(w.Reports().empty());
}

TEST(VehicleHitTest, ExtinguishersPutOutThreeFiresAndTheFourthBurnsTheTank) {
  t_damage_world w;
  ASSERT_EQ(w.tank->m_fire_fighting, 3);
  // Crew unhurt, no shaken module, a fire every time, no integrity loss.
  const std::vector<float> fire = {0.99f, 0, 0.99f, 0, 0.99f, 0, 0.99f, 0, 0.99f, 0.0f};
  for (int i = 0; i < 3; ++i) {
    w.Script(Then(fire, {0.0f}));
    w.Hit(HIT_PIERCING, BEHIND, INSIDE, 5.0f, w.shooter);
    EXPECT_EQ(w.Reports().back().flags & 1u, 0u);
  }
  EXPECT_EQ(w.Plays("Antifire02"), 3u);
  EXPECT_EQ(w.tank->m_sound_events & 4u, 4u);
  EXPECT_EQ(w.tank->m_burning, 0);
  EXPECT_EQ(w.tank->m_damaged_state & 0x4000u, 0u);

  w.Script(Then(fire, {1.5f, 0.0f}));  // module 21 + 1
  w.Hit(HIT_PIERCING, BEHIND, INSIDE, 5.0f, w.shooter);
  EXPECT_EQ(w.Plays("Antifire02"), 3u);
  EXPECT_EQ(w.Reports().back().flags & 0x21u, 0x21u);
  EXPECT_EQ(w.tank->m_burning, 1);
  EXPECT_EQ(w.tank->m_damaged_state & 0x4000u, 0x4000u);
  EXPECT_LT(w.tank->module_records()[22].health, 1.0f);
  EXPECT_FLOAT_EQ(w.tank->module_records()[21].health, 1.0f);
  EXPECT_FALSE(w.tank->alive_test());
  EXPECT_EQ(w.tank->damage_events().back().killed, 1);
}

TEST(VehicleHitTest, TheModulesOnThePathAreDamagedAndReported) {
  t_damage_world w;
  // Straight at the engine from behind (module 0 on "p_engine"), deep enough to reach it.
  ASSERT_TRUE(w.tank->has_module(0));
  w.Script(Then(NO_SIDE_EFFECTS, {0.0f}));
  w.Hit(HIT_PIERCING, t_vec3(0, 0.1f, -6.0f), t_vec3(0, 0.1f, -2.0f), 30.0f, w.shooter);
  const t_hit_report& r = w.Reports().back();
  ASSERT_FALSE(r.modules.empty());
  bool engine = false;
  for (const t_hit_module& m : r.modules) {
    EXPECT_GT(m.damage, 0.0f);
    if (m.index == 0) engine = true;
  }
  EXPECT_TRUE(engine);
  EXPECT_LT(w.tank->module_records()[0].health, 1.0f);
  EXPECT_EQ(w.tank->m_engine.running, 0);
}

TEST(VehicleHitTest, MissesContactMarksAndHitsBeforeTheLink) {
  {
    SCOPED_TRACE("a path of no length misses: only the closing steps");
    t_damage_world w;
    w.Hit(HIT_PIERCING, BEHIND, BEHIND, 5.0f, w.shooter);
    ASSERT_EQ(w.Reports().size(), 1u);
    EXPECT_EQ(w.Reports()[0].flags, 0u);
    EXPECT_EQ(w.Reports()[0].node, 0u);
    EXPECT_FLOAT_EQ(w.Reports()[0].point.z, w.tank->hull.position.z - 6.0f);
    EXPECT_EQ(w.tank->damage_events().size(), 1u);
    EXPECT_FLOAT_EQ(w.tank->m_integrity, 1.0f);
  }
  {
    SCOPED_TRACE("a contact hit on a node leaves a smoking mark and nothing else");
    t_damage_world w;
    w.Hit(HIT_CONTACT, BEHIND, INSIDE, 5.0f, w.shooter);
    EXPECT_TRUE(w.Reports().empty());
    EXPECT_TRUE(w.tank->damage_events().empty());
    ASSERT_EQ(w.tank->m_hit_marks.size(), 1u);
    EXPECT_NEAR(w.tank->m_hit_marks[0].lifetime, 10.0f * std::sqrt(0.5f), 1e-4f);
    EXPECT_NEAR(w.tank->m_hit_marks[0].point.z, -3.6f, 1e-3f);
  }
  {
    SCOPED_TRACE("an inner armour of 0 counts as 0.01");
    t_damage_world w;
    w.tank->m_inner_armour = 0.0f;
    w.Script(Then(NO_SIDE_EFFECTS, {0.0f}));
    w.Hit(HIT_PIERCING, BEHIND, INSIDE, 5.0f, w.shooter);
    EXPECT_NEAR(w.Reports().back().damage, 35.0f, 1e-3f);
  }
  {
    SCOPED_TRACE("before MSG_LINK a hit is ignored");
    t_damage_world w;
    h_tracked* fresh = dynamic_cast<h_tracked*>(w.Create("i_ze9", "fresh"));
    ASSERT_NE(fresh, nullptr);
    const t_hit h(HIT_BLAST, t_vec3(), t_vec3(0, 1, 0), t_vec3(), 100.0f, nullptr, nullptr, w.shooter);
    EXPECT_EQ(fresh->hit(&h), 0);
    EXPECT_FLOAT_EQ(fresh->m_integrity, 1.0f);
    EXPECT_TRUE(w.Reports().empty());
  }
}

TEST(VehicleHitTest, CrewSpeechAndThePlayersHitMessage) {
  t_damage_world w(0xFF);
  w.env->user = w.tank;  // the crew speaks to the user
  w.env->world.player_unit = w.shooter;
  struct t_case {
    float ratio;
    float r1, r2;
    uint32_t id;
  } cases[] = {{0.0f, 0.5f, 0.5f, 26}, {0.5f, 0.5f, 0.5f, 25}, {2.0f, 0.5f, 0.5f, 24}};
  for (const t_case& c : cases) {
    w.Script({c.r1, c.r2});
    w.tank->crew_hit_speech(c.ratio);
    ASSERT_FALSE(w.message->sent().empty());
    EXPECT_EQ(w.message->sent().back().id, c.id) << c.ratio;
  }
  const size_t before = w.message->sent().size();
  w.tank->crew_hit_speech(-0.9f);  // too weak to remark on
  EXPECT_EQ(w.message->sent().size(), before);

  w.Script({0.4f});
  w.tank->report_to_shooter(w.shooter, true, 0.5f);
  EXPECT_EQ(w.message->sent().back().id, 20u);
  w.Script({0.6f});
  w.tank->report_to_shooter(w.shooter, true, 0.5f);
  EXPECT_EQ(w.message->sent().size(), before + 1);
  w.tank->report_to_shooter(w.crew[0], false, 0.0f);  // not the player
  EXPECT_EQ(w.message->sent().size(), before + 1);
}

}  // namespace
