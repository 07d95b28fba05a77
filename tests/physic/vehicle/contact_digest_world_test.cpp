// The collision service's contact results in a recorded battle: thirty-six tanks in four columns
// driving into each other, past buildings and through the demo's flora, with two files of
// soldiers crossing their way. After every tick of the service the contact records the units were
// handed, the contact reactions they were told of and the impulses their bodies took are folded
// into one 64-bit digest per tick; the digests must match the recorded ones in
// data/battle_contacts.golden tick by tick, so any change to the contact pass (its pairs, their
// order, the records or the arithmetic) that changes what a unit receives shows at the first tick
// it does. Run with CORE_WRITE_GOLDEN=1 to record the file anew after an intended change.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "battle_world.h"
#include "h_unit.h"
#include "temp_dir.h"

namespace {

using physic_fakes::t_battle_world;

constexpr int DIGEST_TICKS = 300;
const std::string CONTACTS_GOLDEN = std::string(CORE_TEST_DATA_DIR) + "/battle_contacts.golden";

// FNV-1a over 32-bit words.
struct t_tick_digest {
  uint64_t h = 0xcbf29ce484222325ull;
  void Word(uint32_t w) {
    for (int i = 0; i < 4; ++i) {
      h ^= (w >> (8 * i)) & 0xffu;
      h *= 0x100000001b3ull;
    }
  }
  void Float(float f) {
    uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    Word(b);
  }
  void Vec(const t_vec3& v) {
    Float(v.x);
    Float(v.y);
    Float(v.z);
  }
  // The parts of a contact record a handler acts on.
  void Record(const t_colhit& r) {
    Word(r.kind);
    Word(r.node1);
    Word(r.node2);
    Vec(r.point);
    Vec(r.vector1);
    Vec(r.vector2);
    Vec(r.velocity);
    Float(r.mass);
    Word(r.user);
  }
};

// The digests of the ticks, and how often units were handed a contact record or told of a
// contact reaction over the battle.
struct t_recorded_battle {
  std::vector<std::string> ticks;
  int contacts = 0;
  int reactions = 0;
};

t_recorded_battle RunRecordedBattle(std::string* error) {
  t_recorded_battle record;
  std::vector<std::string>& ticks = record.ticks;
  const std::vector<physic_fakes::t_battle_building> buildings = {
      {-20.0f, 2.0f, t_vec3(3, 5, 3), 0.4f},
      {25.0f, -4.0f, t_vec3(5, 4, 2), 1.3f},
  };
  t_battle_world w(test_support::make_temp_dir("bin"), test_support::make_temp_dir("level"), true, buildings);
  if (!w.error.empty()) {
    *error = w.error;
    return record;
  }
  w.crews_take_part = false;
  // Four columns of nine: the outer ones head north, the inner ones south, 8 m between tanks of a
  // column and 7 m between columns, so that columns brush and meet head on.
  for (int c = 0; c < 4; ++c) {
    const bool north = c == 0 || c == 3;
    for (int i = 0; i < 9; ++i) {
      const float x = -10.5f + 7.0f * static_cast<float>(c);
      const float z = (north ? -70.0f : 10.0f) + 8.0f * static_cast<float>(i);
      const float turn = c == 1 ? 0.9f : 1.0f;
      w.Tank("col" + std::to_string(c) + "_" + std::to_string(i), x, z, north ? 0.0f : 3.14159f, 1.0f, turn);
    }
  }
  // Two files of soldiers walking across the columns' way from either side.
  for (int i = 0; i < 12; ++i) {
    const float z = -12.0f + 2.0f * static_cast<float>(i);
    w.Soldier("w" + std::to_string(i), -30.0f, z, 40.0f, z);
    w.Soldier("e" + std::to_string(i), 30.0f, z + 1.0f, -40.0f, z + 1.0f);
  }
  if (w.tanks.size() != 36 || w.soldiers.size() != 24) {
    *error = "the units are not created";
    return record;
  }
  w.Join();
  for (int k = 0; k < DIGEST_TICKS; ++k) {
    t_tick_digest d;
    d.Word(static_cast<uint32_t>(w.Tick()));
    for (h_tracked* t : w.tanks) {
      record.contacts += t->m_collision_pending ? 1 : 0;
      record.reactions += t->m_contact_timer > 0 ? 1 : 0;
      d.Word(t->m_collision_pending);
      if (t->m_collision_pending) d.Record(t->m_collision_record);
      d.Float(t->m_contact_timer);
      d.Vec(t->hull.impulse_sum);
      d.Vec(t->hull.angular_impulse_sum);
      d.Vec(t->hull.contact_impulse_sum);
      d.Vec(t->hull.velocity);
      d.Vec(t->hull.angular_velocity);
      d.Vec(t->hull.position);
    }
    for (h_human* s : w.soldiers) {
      record.contacts += s->m_record_pending ? 1 : 0;
      record.reactions += s->m_contact_time > 0 ? 1 : 0;
      d.Word(s->m_record_pending ? 1u : 0u);
      if (s->m_record_pending) d.Record(s->m_record);
      d.Float(s->m_contact_time);
      t_colhit self;
      s->describe_body(&self);
      d.Vec(self.position);
      d.Vec(self.velocity);
    }
    char line[32];
    std::snprintf(line, sizeof line, "%016" PRIx64, d.h);
    ticks.emplace_back(line);
  }
  return record;
}

TEST(ContactDigestWorld, TheBattlesContactsMatchTheRecordedOnes) {
  std::string error;
  const t_recorded_battle record = RunRecordedBattle(&error);
  ASSERT_EQ(error, "");
  // The battle has contacts and contact reactions worth recording.
  EXPECT_GT(record.contacts, 50);
  EXPECT_GT(record.reactions, 50);
  const std::vector<std::string>& ticks = record.ticks;
  ASSERT_EQ(ticks.size(), static_cast<size_t>(DIGEST_TICKS));
  if (std::getenv("CORE_WRITE_GOLDEN")) {
    std::ofstream out(CONTACTS_GOLDEN, std::ios::binary | std::ios::trunc);
    for (const std::string& t : ticks) out << t << '\n';
  }
  std::ifstream in(CONTACTS_GOLDEN, std::ios::binary);
  ASSERT_TRUE(in) << CONTACTS_GOLDEN << " is missing: run this test with CORE_WRITE_GOLDEN=1";
  std::vector<std::string> golden;
  for (std::string line; std::getline(in, line);) golden.push_back(line);
  ASSERT_EQ(golden.size(), ticks.size());
  for (size_t k = 0; k < ticks.size(); ++k) ASSERT_EQ(ticks[k], golden[k]) << "first different tick: " << k;
}

}  // namespace
