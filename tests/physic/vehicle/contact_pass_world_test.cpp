// The collision service's tick in a battle on the demo ground, against the plain pass that
// tests every pair of participants: forty tanks driving at each other through two blocks of
// soldiers walking head on, buildings and the demo's flora in their way. Both worlds run the same
// ticks; every unit's position, velocity and status and every tick's result must come out bit
// for bit the same. Once more with the tanks' crews in the service's group: a crew member seated
// inside has no contact parts, and the tick, which leaves him undescribed, must still match.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "battle_world.h"
#include "h_unit.h"
#include "temp_dir.h"

namespace {

using physic_fakes::t_battle_world;

constexpr int TICKS = 400;

const std::vector<physic_fakes::t_battle_building>& BattleBuildings() {
  static const std::vector<physic_fakes::t_battle_building> buildings = {
      {-45.0f, 0.0f, t_vec3(4, 6, 4), 0.3f},
      {35.0f, -5.0f, t_vec3(6, 5, 3), 1.1f},
      {5.0f, 8.0f, t_vec3(2, 3, 2), 0.0f},
  };
  return buildings;
}

// The plain pass, as the collision service's own tick runs it without its grid: every
// participant, in the order the service lists them, against every later one, the buildings and
// the flora. 1 when nothing was touched.
int32_t PlainPass(t_battle_world& w) {
  t_strings names;
  w.man->ListObjects(names, "tech");
  std::vector<h_unit*> units;
  for (const std::string& name : names)
    if (auto* u = w.Find<h_unit>(name)) units.push_back(u);
  float dt = t_battle_world::DT;
  uint32_t user = 0;
  std::memcpy(&user, &dt, sizeof user);
  int32_t touching = 0;
  for (size_t i = 0; i < units.size(); ++i) {
    t_colhit record;
    units[i]->describe_body(&record);
    record.user = user;
    if (w.coldet->is_place_free(&record, units[i], static_cast<int32_t>(i + 1)) == 0) ++touching;
  }
  return touching == 0 ? 1 : 0;
}

void Bits(std::vector<uint32_t>& out, const t_vec3& v) {
  for (float f : {v.x, v.y, v.z}) {
    uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    out.push_back(b);
  }
}

// What the battle left after each tick, word by word, and how many contacts reached the units.
struct t_battle_trace {
  std::vector<uint32_t> words;
  int contacts = 0;   // units handed a contact record, summed over the ticks
  int reactions = 0;  // units told of another about to run into them
  std::string error;
};

t_battle_trace RunBattle(bool plain, bool crews = false) {
  t_battle_trace trace;
  t_battle_world w(test_support::make_temp_dir("bin"), test_support::make_temp_dir("level"), true, BattleBuildings());
  if (!w.error.empty()) {
    trace.error = w.error;
    return trace;
  }
  // Three hundred participants, and the tanks' crews of four when they take part.
  w.crews_take_part = crews;
  // Two rows of tanks 50 m apart, driving at each other, one row turning a little.
  for (int i = 0; i < 20; ++i) {
    const float x = -95.0f + 10.0f * static_cast<float>(i);
    w.Tank("north" + std::to_string(i), x, -25.0f, 0.0f);
    w.Tank("south" + std::to_string(i), x + 1.5f, 25.0f, 3.14159f, 1.0f, 0.8f);
  }
  // Two blocks of soldiers walking head on through each other and across the tanks' way.
  for (int i = 0; i < 130; ++i) {
    const float x = -32.0f + 5.0f * static_cast<float>(i % 13);
    const float z = 3.0f + 2.5f * static_cast<float>(i / 13);
    w.Soldier("a" + std::to_string(i), x, -z, x, 60.0f);
    w.Soldier("b" + std::to_string(i), x + 0.2f, z, x, -60.0f);
  }
  if (w.tanks.size() != 40 || w.soldiers.size() != 260) {
    trace.error = "the units are not created";
    return trace;
  }
  w.Join();
  t_strings participants;
  w.man->ListObjects(participants, "tech");
  if (participants.size() != (crews ? 460u : 300u)) {
    trace.error = "the battle has " + std::to_string(participants.size()) + " participants";
    return trace;
  }
  if (plain) {
    t_msg_data mode = t_msg_data::One(1);  // the service's own pass off: the test runs it
    w.coldet->Message(MSG_SET_MODE, &mode);
  }
  std::vector<h_unit*> units(w.tanks.begin(), w.tanks.end());
  units.insert(units.end(), w.soldiers.begin(), w.soldiers.end());
  for (int k = 0; k < TICKS; ++k) {
    int32_t result;
    if (plain) {
      w.Tick();
      result = PlainPass(w);
    } else {
      result = w.Tick();
    }
    trace.words.push_back(static_cast<uint32_t>(result));
    for (h_tracked* t : w.tanks) {
      trace.contacts += t->m_collision_pending ? 1 : 0;
      trace.reactions += t->m_contact_timer > 0 ? 1 : 0;
    }
    for (h_human* s : w.soldiers) {
      trace.contacts += s->m_record_pending ? 1 : 0;
      trace.reactions += s->m_contact_time > 0 ? 1 : 0;
    }
    for (h_unit* u : units) {
      t_colhit self;
      u->describe_body(&self);
      Bits(trace.words, self.position);
      Bits(trace.words, self.velocity);
      const t_status_block* status = u->get_status_block();
      for (uint32_t word : status->word) trace.words.push_back(word);
    }
  }
  return trace;
}

TEST(ContactPassWorld, TheTickMatchesThePlainPassBitForBit) {
  const t_battle_trace plain = RunBattle(true);
  ASSERT_EQ(plain.error, "");
  const t_battle_trace fast = RunBattle(false);
  ASSERT_EQ(fast.error, "");
  // The battle has contacts and contact reactions worth comparing.
  EXPECT_GT(plain.contacts, 100);
  EXPECT_GT(plain.reactions, 100);
  EXPECT_EQ(fast.contacts, plain.contacts);
  EXPECT_EQ(fast.reactions, plain.reactions);
  ASSERT_EQ(fast.words.size(), plain.words.size());
  const size_t per_tick = plain.words.size() / TICKS;
  for (size_t i = 0; i < plain.words.size(); ++i)
    ASSERT_EQ(fast.words[i], plain.words[i]) << "tick " << i / per_tick << ", word " << i % per_tick;
}

TEST(ContactPassWorld, SeatedCrewsLeftUndescribedChangeNothing) {
  const t_battle_trace plain = RunBattle(true, true);
  ASSERT_EQ(plain.error, "");
  const t_battle_trace fast = RunBattle(false, true);
  ASSERT_EQ(fast.error, "");
  EXPECT_GT(plain.contacts, 100);
  EXPECT_EQ(fast.contacts, plain.contacts);
  EXPECT_EQ(fast.reactions, plain.reactions);
  ASSERT_EQ(fast.words, plain.words);
}

// A unit says it has no contact parts exactly when its description holds none: a tank, a crew
// member without a part table, a soldier.
TEST(ContactPassWorld, UnitsSayTheyHaveNoContactPartsExactlyWhenTheirDescriptionHoldsNone) {
  t_battle_world w(test_support::make_temp_dir("bin"), test_support::make_temp_dir("level"), false, {});
  ASSERT_EQ(w.error, "");
  h_tracked* tank = w.Tank("tank", 0.0f, 0.0f, 0.0f);
  h_human* soldier = w.Soldier("soldier", 10.0f, 10.0f, 20.0f, 10.0f);
  ASSERT_TRUE(tank && soldier);
  ASSERT_FALSE(tank->m_seats.empty());
  h_unit* crew = tank->m_seats[0].occupant;
  ASSERT_NE(crew, nullptr);
  for (h_unit* u : std::vector<h_unit*>{tank, crew, soldier}) {
    t_colhit self;
    u->describe_body(&self);
    EXPECT_EQ(u->has_contact_parts(), self.part_count > 0) << u->GetName();
  }
  t_colhit self;
  tank->describe_body(&self);
  EXPECT_GT(self.part_count, 0u);
  EXPECT_FALSE(crew->has_contact_parts());
}

}  // namespace
