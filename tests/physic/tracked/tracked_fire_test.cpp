// The tracked chassis's fire channels on the player's tank: the weapon-mode search, the triggers
// and fire-control words, the AI fire, burst and aim orders, and the station queries.
#include <gtest/gtest.h>

#include <cmath>

#include "tracked_world.h"

namespace {

using tracked_test::CommandBool;
using tracked_test::CommandInt;
using tracked_test::Query;
using tracked_test::t_tracked_world;

// Entries the tests put in the slots: only their presence is read by the channels.
const t_ammo_data ENTRIES[AMMO_SLOT_COUNT] = {};
const t_weapon_data COAXIAL{};

struct t_fire_tank {
  t_tracked_world w;
  h_tracked* t = nullptr;

  t_fire_tank() {
    t = w.Ready();
    EXPECT_NE(t, nullptr);
  }
  // Station 0 holds entries of the kinds in the mask (bit k: kind k); station 1 the coaxial gun.
  void Arm(uint32_t kinds, bool coaxial) {
    for (uint32_t k = 0; k < AMMO_SLOT_COUNT; ++k)
      t->m_stations[0].slots[k].entry = (kinds >> k) & 1 ? &ENTRIES[k] : nullptr;
    t->m_stations[1].weapon = coaxial ? &COAXIAL : nullptr;
  }
  int32_t Send(int32_t channel, const t_unit_record& r) {
    t_unit_record copy = r;
    return t->command(channel, &copy, 0);
  }
};

t_unit_record Record(uint32_t word0) {
  t_unit_record r;
  r.set_word(0, word0);
  return r;
}

TEST(TrackedFireTest, WeaponModeSearchMovesInTheDirectionOfTheChange) {
  struct t_case {
    const char* what;
    int32_t from;
    uint32_t kinds;
    bool coaxial;
    int32_t mode;
    int32_t want_mode;
    int32_t want_kind;
  };
  const t_case cases[] = {
      {"kind 1 missing: up to kind 2", 0, 0b101, true, 1, 2, 2},
      {"no missile: on to the coaxial gun", 2, 0b101, true, 3, 4, -1},
      {"down from 2: kind 1 missing, kind 0 taken", 2, 0b101, true, 1, 0, 0},
      {"mode 4 without a coaxial gun wraps to 0", 3, 0b001, false, 4, 0, 0},
      {"nothing anywhere: five attempts, back where it began", 0, 0, false, 1, 1, -1},
      {"a mode above 4 wraps to 0", 0, 0b001, false, 7, 0, 0},
  };
  for (const t_case& c : cases) {
    t_fire_tank f;
    f.Arm(c.kinds, c.coaxial);
    f.t->m_weapon_mode = c.from;
    EXPECT_EQ(CommandInt(f.t, 51, c.mode), 0) << c.what;
    EXPECT_EQ(f.t->m_weapon_mode, c.want_mode) << c.what;
    EXPECT_EQ(f.t->m_stations[0].selected_kind, c.want_kind) << c.what;
    EXPECT_EQ(Query(f.t, 51).as_int(), c.want_mode) << c.what;
  }

  // The missile mode resets the main gun's solver; command 40 searches from the current mode
  // again and sets fire now.
  t_fire_tank f;
  f.Arm(0b1001, true);
  f.t->m_aims[0].range = 700.0f;
  CommandInt(f.t, 51, 3);
  EXPECT_EQ(f.t->m_stations[0].selected_kind, 3);
  EXPECT_EQ(f.t->m_aims[0].range, 1.0f);
  f.t->m_stations[0].slots[3].entry = nullptr;
  CommandBool(f.t, 40, true);
  EXPECT_EQ(f.t->m_weapon_mode, 0);  // downwards from 3: 2 and 1 hold nothing
  EXPECT_EQ(f.t->m_stations[0].selected_kind, 0);
  EXPECT_EQ(f.t->m_stations[0].fire_now, 1);
}

TEST(TrackedFireTest, TriggersAndFireControlWords) {
  t_fire_tank f;
  h_tracked* t = f.t;
  const std::pair<int32_t, int32_t> triggers[] = {{42, 0}, {43, 2}, {45, 1}, {46, 4}, {47, 5}};
  for (const auto& [channel, station] : triggers) {
    CommandBool(t, channel, true);
    EXPECT_EQ(t->m_stations[static_cast<size_t>(station)].trigger, 1) << channel;
    CommandBool(t, channel, false);
    EXPECT_EQ(t->m_stations[static_cast<size_t>(station)].trigger, 0) << channel;
  }
  // The gunner's own trigger takes the gun from the computer.
  t->m_ai_gunner = 1;
  CommandBool(t, CH_MAIN_TRIGGER, true);
  EXPECT_EQ(t->m_ai_gunner, 0);
  EXPECT_EQ(t->m_ai_gunner, 0);

  // Fire control needs power.
  t->m_power_available = 1;
  CommandBool(t, CH_FIRE_CONTROL, true);
  EXPECT_EQ(t->m_fire_control, 1u);
  t->m_power_available = 0;
  CommandBool(t, CH_RANGE_FIND, true);  // any channel clears it without power
  EXPECT_EQ(t->m_fire_control, 0u);
  CommandBool(t, CH_FIRE_CONTROL, true);
  EXPECT_EQ(t->m_fire_control, 0u);
  EXPECT_EQ(t->m_range_request, 1);

  t->m_aims[0].range = 500.0f;
  CommandBool(t, CH_MANUAL_RANGE, false);
  EXPECT_EQ(t->m_aims[0].range, 500.0f);
  CommandBool(t, CH_MANUAL_RANGE, true);
  EXPECT_EQ(t->m_manual_range, 1u);
  EXPECT_EQ(t->m_aims[0].range, 1.0f);
  tracked_test::Command(t, CH_MANUAL_ELEVATION, 0.05f);
  EXPECT_EQ(t->m_manual_elevation, 0.05f);

  // A tank without a live crew refuses every fire channel.
  t->m_live_crew = 0;
  EXPECT_EQ(CommandBool(t, CH_COAX_TRIGGER, true), 1);
  EXPECT_EQ(t->m_stations[1].trigger, 0);
}

TEST(TrackedFireTest, StationQueriesCompareTheirArgumentAsUnsigned) {
  t_fire_tank f;
  h_tracked* t = f.t;
  t->m_stations[0].burst_count = 3;
  t->m_stations[0].selected_kind = 2;
  t->m_stations[0].chambered_kind = 1;
  t->m_stations[4].selected_kind = -1;
  struct t_case {
    int32_t channel;
    int32_t station;
    int32_t result;
    uint32_t answer;  // the first word after the query (0xAA: the record was left as it was)
  };
  const t_case cases[] = {
      {113, 0, 0, 1}, {113, 1, 0, 0},    {113, 9, 0, 2},    {113, -1, 0, 2},     //
      {111, 0, 0, 2}, {111, 4, 1, 0xAA}, {111, 8, 1, 0xAA}, {111, -1, 1, 0xAA},  //
      {114, 0, 0, 1}, {114, 1, 0, 0},    {114, 9, 0, 0},
  };
  for (const t_case& c : cases) {
    t_unit_value v;
    v.value[0] = static_cast<uint32_t>(c.station);
    v.type = 0xAA;
    const int32_t result = t->query(c.channel, &v, 0);
    EXPECT_EQ(result, c.result) << c.channel << " " << c.station;
    if (c.answer == 0xAA) {
      EXPECT_EQ(v.value[0], static_cast<uint32_t>(c.station)) << c.channel << " " << c.station;
      EXPECT_EQ(v.type, 0xAAu) << c.channel << " " << c.station;
    } else {
      EXPECT_EQ(v.value[0], c.answer) << c.channel << " " << c.station;
    }
  }

  // Aim error: the held direction against the gun's muzzle direction.
  ASSERT_NE(t->m_gun_mounts[0].node, nullptr);
  t_vec3 muzzle;
  ASSERT_TRUE(t->muzzle_of(*t->m_gun_mounts[0].node, nullptr, &muzzle));
  t->m_turret_mounts[0].aim_direction = muzzle * 5.0f;
  t_unit_value v;
  v.value[0] = 0;
  t->query(CH_AIM_ERROR, &v, 0);
  EXPECT_NEAR(v.as_float(), 0.0f, 1e-5f);
  t->m_turret_mounts[0].aim_direction = -muzzle;
  v.value[0] = 1;  // the coaxial gun reads the main gun's pair
  t->query(CH_AIM_ERROR, &v, 0);
  EXPECT_NEAR(v.as_float(), 2.0f, 1e-5f);
  v.value[0] = 6;
  t->query(CH_AIM_ERROR, &v, 0);
  EXPECT_EQ(v.as_float(), 1.0f);
}

TEST(TrackedFireTest, BurstOrderNeedsTheCrewFlagOfItsStation) {
  struct t_case {
    int32_t station;
    uint8_t gunner;
    uint8_t commander;
    bool takes;
  };
  const t_case cases[] = {
      {0, 1, 0, true}, {0, 0, 1, false}, {1, 1, 0, true}, {4, 0, 0, false}, {5, 1, 0, true},  //
      {2, 0, 1, true}, {2, 1, 0, false}, {3, 0, 0, true}, {6, 0, 0, true},  {7, 0, 0, true},
  };
  for (const t_case& c : cases) {
    t_fire_tank f;
    f.t->m_ai_gunner = c.gunner;
    f.t->ai_commander = c.commander;
    t_unit_record r = Record(static_cast<uint32_t>(c.station));
    r.set_word(5, 4);
    f.Send(112, r);
    EXPECT_EQ(f.t->m_stations[static_cast<size_t>(c.station)].burst_count, c.takes ? 4 : 0) << c.station;
  }
  // Stations above 7, and -1, change nothing.
  t_fire_tank f;
  for (uint32_t s : {8u, 0xFFFFFFFFu}) {
    t_unit_record r = Record(s);
    r.set_word(5, 4);
    EXPECT_EQ(f.Send(112, r), 0);
  }
  for (const t_weapon_station& st : f.t->m_stations) EXPECT_EQ(st.burst_count, 0);
}

TEST(TrackedFireTest, AiFireOrderPerKind) {
  const t_vec3 target(100, 0, 200);
  auto order = [&](uint32_t kind, int32_t ammo, bool now) {
    t_unit_record r = Record(kind);
    r.set_vector_at(6, target);
    r.set_word(10, static_cast<uint32_t>(ammo));
    r.set_word(15, now ? 1u : 0u);
    return r;
  };

  {  // Kind 0 with the AI gunner: the ordered kind, fire now, the weapon mode, fire control on,
     // a solver fix and the gun laid towards the target.
    t_fire_tank f;
    h_tracked* t = f.t;
    t->m_ai_gunner = 1;
    t->m_power_available = 1;
    f.Send(110, order(0, 1, true));
    EXPECT_EQ(t->m_stations[0].selected_kind, 1);
    EXPECT_EQ(t->m_stations[0].fire_now, 1);
    EXPECT_EQ(t->m_weapon_mode, 1);
    EXPECT_EQ(t->m_fire_control, 1u);
    EXPECT_EQ(t->m_aims[0].fix_count, 1u);
    t_vec3 own;
    t->get_position(&own);
    EXPECT_NEAR(t->m_aims[0].target_distance, (target - own).length(), 1e-3f);
    const t_vec3 held = t->m_turret_mounts[0].aim_direction;
    EXPECT_GT(vec3_dot(held, (target - own).normalized()), 0.99f);
    // A chambered round keeps its kind, and no new shot is asked for.
    t->m_stations[0].fire_now = 0;
    t->m_stations[0].chambered_kind = 2;
    f.Send(110, order(0, 0, true));
    EXPECT_EQ(t->m_stations[0].selected_kind, 2);
    EXPECT_EQ(t->m_stations[0].fire_now, 0);
    EXPECT_EQ(t->m_weapon_mode, 2);
    // A guided missile resets the solver instead of aiming.
    t->m_stations[0].chambered_kind = -1;
    f.Send(110, order(0, 3, false));
    EXPECT_EQ(t->m_stations[0].fire_now, 0);
    EXPECT_EQ(t->m_aims[0].fix_count, 0u);
  }
  {  // Kinds 0 and 1 need the AI gunner and no commander control.
    t_fire_tank f;
    f.t->m_power_available = 1;
    const int32_t coaxial_fire_now = f.t->m_stations[1].fire_now;
    f.Send(110, order(1, 1, true));
    f.t->m_ai_gunner = 1;
    f.t->m_commander_control = 1;
    f.Send(110, order(0, 1, true));
    EXPECT_EQ(f.t->m_stations[0].fire_now, 0);
    EXPECT_EQ(f.t->m_stations[1].fire_now, coaxial_fire_now);
    EXPECT_EQ(f.t->m_fire_control, 0u);
    EXPECT_EQ(f.t->m_aims[0].fix_count, 0u);
  }
  {  // Kind 2 (the commander's machine gun) with the AI commander; kind 3 needs the AI driver.
    t_fire_tank f;
    h_tracked* t = f.t;
    f.Send(110, order(2, 0, false));
    EXPECT_EQ(t->m_aims[1].fix_count, 0u);
    t->ai_commander = 1;
    t->m_stations[2].fire_now = 0;
    f.Send(110, order(2, 0, false));
    EXPECT_EQ(t->m_stations[2].selected_kind, 0);
    EXPECT_EQ(t->m_stations[2].fire_now, 1);  // always, whatever word 15 says
    EXPECT_EQ(t->m_aims[1].fix_count, 1u);
    f.Send(110, order(3, 4, false));
    EXPECT_EQ(t->m_aims[2].fix_count, 0u);
    t->ai_driver = 1;
    f.Send(110, order(3, 4, false));
    EXPECT_EQ(t->m_stations[3].selected_kind, 4);
    EXPECT_EQ(t->m_aims[2].fix_count, 1u);
    // Other kinds change nothing.
    f.Send(110, order(9, 1, true));
    EXPECT_EQ(t->m_stations[0].fire_now, 0);
  }
}

TEST(TrackedFireTest, AimOrderLaysTheMountOfItsKindTowardsThePoint) {
  t_fire_tank f;
  h_tracked* t = f.t;
  t_vec3 own;
  t->get_position(&own);
  const t_vec3 point = own + t_vec3(-300, 20, 100);
  auto aim = [&](uint32_t kind) {
    t_unit_record r = Record(kind);
    r.set_vector_at(11, point);
    f.Send(116, r);
  };
  const t_vec3 before = t->m_turret_mounts[0].aim_direction;
  aim(2);  // needs the AI gunner
  EXPECT_EQ(t->m_turret_mounts[0].aim_direction, before);
  t->m_ai_gunner = 1;
  aim(2);
  EXPECT_GT(vec3_dot(t->m_turret_mounts[0].aim_direction, (point - own).normalized()), 0.999f);
}

}  // namespace
