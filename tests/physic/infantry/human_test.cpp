// The soldier: creation record and leaf setup, the first tick, the unit interface's answers,
// movement and orders, crew seats, combat and death, animations and sounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "human_world.h"
#include "i_objman.h"
#include "infantry/t_human_state.h"
#include "log.h"
#include "saved_bytes.h"
#include "segment_distance.h"
#include "t_state_buffer.h"

using namespace human_test;

namespace {

float StatusFloat(h_human* s, int i) { return s->get_status_block()->float_at(i); }

// The mode travels as the single argument of a message. In the tests below, modes 2 and 3 make a
// soldier pack his state, and mode 0 is set before a record is handed to him.
void SetMode(h_object* o, uint32_t mode) {
  t_msg_data m = t_msg_data::One(mode);
  o->Message(MSG_SET_MODE, &m);
}

// The buffer's address is passed as the message's one argument, and the handler writes through it
// before Message returns, so the local buffer is enough. A size of 0 means the object chose not to
// send anything.
size_t PackedBytes(h_object* o) {
  t_state_buffer buffer;
  t_msg_data m = t_msg_data::One(reinterpret_cast<uintptr_t>(&buffer));
  o->Message(MSG_PACK_STATE, &m);
  return buffer.size();
}

// Overwrites four bytes in place in the host's byte order and never grows the string, so at + 4
// must not pass its end.
void PutU32(std::string& bytes, size_t at, uint32_t v) { std::memcpy(&bytes[at], &v, 4); }

// Seats the soldier at once in the vehicle's first seat (the inside flag) and runs the tick in
// which the seat takes hold.
void SeatInside(h_human* s, h_unit* vehicle) {
  // board takes the seat index through a pointer, so it needs a variable; the last argument, 1,
  // skips the run to the seat.
  int32_t seat = 0;
  s->board(vehicle, &seat, 1);
  s->tick(0.05f);
}

}  // namespace

// ---- creation record and leaves ----

TEST(HumanRecord, NewTankmanSavesLinksAndFields) {
  t_human_world w;
  h_human* s = w.Soldier();
  ASSERT_NE(s, nullptr);
  int32_t result = -1;
  const std::string bytes = SavedBytes(s, &result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(bytes.size(), 413u + 76u);
  EXPECT_EQ(s->m_station.weapon_name, "TT-33");
  EXPECT_EQ(s->m_station.slots[0].count, 51);
  EXPECT_EQ(s->m_mesh_name, "tankman");
  EXPECT_FLOAT_EQ(s->m_fire_modulation, 0.1f);
  // Saved and created again, it writes the same bytes.
  h_human* again = w.Soldier("again", "i_tankman", &bytes);
  // Creation runs the leaf setup over the loaded record as well, so equal bytes show that the
  // setup puts back the same values and that nothing is lost or reordered between reading and
  // writing.
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(SavedBytes(again), bytes);
}

TEST(HumanRecord, LeafSetupOverwritesWeaponExceptForCivilians) {
  t_human_world w;
  h_human* civil = w.Soldier("c", "i_civil1");
  // Weapon and mesh both get values that no tankman default has, so each later check shows whether
  // the value came from the stream or from the leaf setup that ran after it.
  civil->m_station.weapon_name = "PM";
  civil->m_mesh_name = "mine";
  const std::string bytes = SavedBytes(civil);
  h_human* tankman = w.Soldier("t", "i_tankman", &bytes);
  EXPECT_EQ(tankman->m_station.weapon_name, "TT-33");
  EXPECT_EQ(tankman->m_station.slots[0].count, 51);
  EXPECT_EQ(tankman->m_mesh_name, "mine");  // the look comes from the stream
  h_human* civilian = w.Soldier("c2", "i_civil2", &bytes);
  EXPECT_EQ(civilian->m_station.weapon_name, "PM");
}

TEST(HumanRecord, SecondPriorityWins) {
  t_human_world w;
  h_human* s = w.Soldier();
  std::string bytes = SavedBytes(s);
  // The record stores the priority twice. For the mesh name "tankman" the first copy lies at 413 +
  // 4 + 4 + 7 = 428, and the second fills the last four bytes, from 485 in a record of 489.
  // Different values, 5 and 7, show which copy survives loading; the offset moves with the length
  // of the mesh name.
  const size_t first = 413 + 4 + 4 + s->m_mesh_name.size();
  PutU32(bytes, first, 5);
  PutU32(bytes, bytes.size() - 4, 7);
  EXPECT_EQ(w.Soldier("b", "i_tankman", &bytes)->m_priority, 7);
}

TEST(HumanRecord, NewSoldierJoinsTechAndHumans) {
  t_human_world w;
  h_human* s = w.Soldier();
  for (const char* group : {"tech", "humans"}) {
    t_strings names;
    // Membership is checked right after creation, before any link, enable or tick, so joining the
    // groups can't depend on those messages.
    w.man.ListObjects(names, group);
    EXPECT_NE(std::find(names.begin(), names.end(), s->GetName()), names.end()) << group;
  }
}

TEST(HumanRecord, LeafTableInRegistrationOrder) {
  size_t n = 0;
  const t_human_leaf* leaves = h_human::leaves(&n);
  ASSERT_EQ(n, 9u);
  const char* order[] = {"i_officer",  "i_rpgsoldier", "i_autogunner", "i_tankman", "i_artman",
                         "i_radioman", "i_civil1",     "i_civil2",     "i_civil3"};
  // The position in the table is part of what is checked: swapping two leaves fails here even if
  // each entry stays correct.
  for (size_t i = 0; i < n; ++i) EXPECT_STREQ(leaves[i].class_name, order[i]);
  t_human_world w;
  h_human* rpg = w.Soldier("r", "i_rpgsoldier");
  EXPECT_EQ(rpg->m_station.slots[2].count, 35);
  EXPECT_EQ(rpg->m_description[3], 7u);
}

// ---- first tick and interface answers ----

TEST(HumanTick, StatusAfterFirstTickOnFoot) {
  t_human_world w;
  h_human* s = w.Ready();
  ASSERT_NE(s, nullptr);
  const t_status_block* st = s->get_status_block();
  EXPECT_EQ(st->word[3], 13u);
  // The speeds to the bit: 15 and 5 km/h in m/s.
  EXPECT_EQ(st->word[5], 0x40855555u);
  EXPECT_EQ(st->word[6], 0x3fb1c71cu);
  EXPECT_FLOAT_EQ(StatusFloat(s, 7), 0.43633232f);
  EXPECT_FLOAT_EQ(StatusFloat(s, 11), 0.05f);
  EXPECT_EQ(st->word[STATUS_AUX], 0u);
  EXPECT_EQ(st->word[STATUS_LIFE], 0u);
  EXPECT_EQ(st->word[STATUS_STATE], 0u);
  // By the end of Ready the weapon name has been turned into a pointer to the table's data;
  // "TT-33" is a name the fake table knows.
  EXPECT_NE(s->m_station.weapon, nullptr);
}

TEST(HumanTick, PackStateOnlyAfterFirstTickInModesTwoAndThree) {
  t_human_world w;
  h_human* s = w.Soldier();
  // The mode alone isn't enough: before the link and the first tick a soldier in mode 2 still
  // writes nothing.
  SetMode(s, 2);
  EXPECT_EQ(PackedBytes(s), 0u);
  s->Message(MSG_LINK, nullptr);
  s->tick(0.025f);
  for (uint32_t mode : {0u, 1u, 2u, 3u}) {
    SetMode(s, mode);
    // The size agrees with the record built by hand in the next test: 64 bytes for a matrix of
    // sixteen floats, 36 for three vectors and 20 for five dwords, 120 in all.
    EXPECT_EQ(PackedBytes(s), mode == 2 || mode == 3 ? 120u : 0u) << mode;
  }
}

TEST(HumanTick, UnpackIgnoresBadPeerValues) {
  t_human_world w;
  h_human* s = w.Ready();
  SetMode(s, 0);
  const t_vec3 before = s->m_body.position;
  t_state_buffer buffer;
  t_matrix m;
  // One element that is not a number is enough to spoil the orientation.
  m.m[0][0] = std::nanf("");
  buffer.write_matrix(m);
  // All three vectors hold the same values, so whichever one is read as the position would visibly
  // move the soldier if the record were accepted. The fields carry no tags, so they must be
  // written in exactly the order in which the soldier reads them.
  for (int i = 0; i < 3; ++i) buffer.write_vec3({1, 2, 3});
  buffer.write_dword(999);  // animation key past the store
  buffer.write_dword(12);   // movement state the body does not have
  buffer.write_dword(1);
  buffer.write_dword(0);
  buffer.write_dword(0);
  t_msg_data msg = t_msg_data::One(reinterpret_cast<uintptr_t>(&buffer));
  s->Message(MSG_UNPACK_STATE, &msg);
  EXPECT_EQ(s->m_body.position, before);
  // The key stays at -1, the value for no received animation, instead of becoming an index outside
  // the store.
  EXPECT_EQ(s->m_received_key, -1);
  EXPECT_NE(s->m_body.state, 12);
}

// A soldier's record whose orientation is not a rotation or whose place is far off the map is
// refused whole with a log line; a record a soldier sends is taken as it stands.
TEST(HumanTick, UnpackRefusesAPoseNoSoldierHas) {
  const struct {
    const char* name;
    float scale;   // of the orientation
    t_vec3 place;  // of the record
    bool refused;
  } cases[] = {
      {"an orientation scaled by 10^6", 1e6f, {1, 2, 3}, true},
      {"a place a million metres off", 1.0f, {1e6f, 2, 3}, true},
      {"a soldier's own pose", 1.0f, {1, 2, 3}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    t_human_world w;
    h_human* s = w.Ready();
    SetMode(s, 0);
    const t_vec3 before = s->m_body.position;
    t_human_state state;
    // The matrix starts as a true rotation, so the scale is the only thing wrong with it in the
    // first case and the place the only thing wrong in the second. Each case therefore exercises
    // one check.
    matrix_rotation_y(&state.rotation, 0.3f);
    for (int r = 0; r < 3; ++r)
      for (int k = 0; k < 3; ++k) state.rotation.m[r][k] *= c.scale;
    state.position = c.place;
    state.alive = 1;
    t_state_buffer buffer;
    state.write(&buffer);
    std::vector<std::string> lines;
    // The sink keeps a reference to the local vector, so it has to be taken down again before the
    // vector goes out of scope at the end of the loop body.
    core::SetLogSink([&](std::string_view line) { lines.emplace_back(line); });
    t_msg_data msg = t_msg_data::One(reinterpret_cast<uintptr_t>(&buffer));
    s->Message(MSG_UNPACK_STATE, &msg);
    core::SetLogSink({});
    const bool logged = std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
      return l.find("state record refused") != std::string::npos;
    });
    EXPECT_EQ(logged, c.refused);
    // Refusal is all or nothing: a sound orientation is not kept when the place is bad, and the
    // position stays exactly as it was.
    EXPECT_EQ(s->m_body.position, c.refused ? before : c.place);
  }
}

TEST(HumanInterface, Answers) {
  t_human_world w;
  h_human* s = w.Ready();
  // A draw just below 1 must land in the last zone, 9, and not one past it.
  EXPECT_EQ(s->pick_hit_zone(0.999f), 9);
  const float h = s->m_extents[1], b = s->m_extents[3];
  t_vec3 p0, p9;
  s->hit_zone_position(&p0, 0);
  s->hit_zone_position(&p9, 9);
  // Zone heights run from 0.1 to 0.9 of twice m_extents[1], raised by m_extents[3]. With extents
  // of 0.9 and 0, for example, zone 0 would lie 0.18 m above the body's position and zone 9 at
  // 1.62 m.
  EXPECT_NEAR(p0.y - s->m_body.position.y, 2 * h * 0.1f + b, 1e-5f);
  EXPECT_NEAR(p9.y - s->m_body.position.y, 2 * h * 0.9f + b, 1e-5f);
  EXPECT_EQ(s->module_count(), 3);
  EXPECT_EQ(s->get_status(nullptr), 1);
  EXPECT_EQ(s->init_params(nullptr), 3);
  EXPECT_EQ(s->set_switch(0, 1), 3);
  t_node_box box;
  EXPECT_EQ(s->get_part_node_info(0, &box), 0);
  // An argument of 2 sets the life state, while -1, used in the seat tests, only reads it. The
  // part node is reported as 0 before this change and as 1 after it.
  s->life_state(2);
  EXPECT_EQ(s->get_part_node_info(0, &box), 1);
  EXPECT_TRUE(s->is_infantry());
  // The amount is divided by the modulation, 1 / 0.1 = 10, and the call returns the new level.
  EXPECT_FLOAT_EQ(s->add_fire_activity(1.0f), 10.0f);  // modulation 0.1
  // Dividing by this zero would give infinity, so the call has to leave the level alone.
  s->m_fire_modulation = 0;
  EXPECT_FLOAT_EQ(s->add_fire_activity(1.0f), 10.0f);  // a zero modulation leaves the level
}

// ---- movement and orders ----

namespace {

// A ready soldier, free to move, sent toward the point and run for the given seconds.
h_human* SentTo(t_human_world& w, const t_vec3& to, float radius, float pace, float seconds) {
  h_human* s = w.Ready();
  // Without this channel the computer would not drive the soldier, so it is set before the order
  // and the run.
  CommandBool(s, CH_AI_DRIVER, true);
  const t_order o = Order(ORD_SET_MOVE_TO, to, radius, pace);
  s->order(&o);
  w.Run(s, seconds);
  return s;
}

}  // namespace

TEST(HumanMove, ArrivesWithinTwentyCentimetres) {
  t_human_world w;
  // The order asks for 5 cm, tighter than the 20 cm the check allows, so a small overshoot on
  // stopping still passes.
  h_human* s = SentTo(w, {3, 0, 8}, 0.05f, 2, 20);
  EXPECT_LT(Horizontal(s->m_body.position, {3, 0, 8}), 0.2f);
  EXPECT_TRUE(Query(s, CH_ARRIVED).as_bool());
}

TEST(HumanMove, PaceChoosesWalkOrRun) {
  struct t_case {
    float distance, pace;
    int32_t gait;
  };
  // Pace and distance decide together: pace 3 gives gait 2 for a goal 20 m off but only gait 1 for
  // one 4 m off, and pace 2 gives gait 1 even at 20 m.
  for (const t_case c : {t_case{20, 2, 1}, t_case{20, 3, 2}, t_case{4, 3, 1}}) {
    t_human_world w;
    h_human* s = SentTo(w, {0, 0, c.distance}, 1, c.pace, 2.0f);
    EXPECT_EQ(s->m_gait, c.gait) << c.distance << " m at pace " << c.pace;
  }
}

TEST(HumanMove, PostureFollowsFireAndSuppression) {
  struct t_case {
    float fire, suppression;
    int32_t before, after;
  };
  // The earlier posture matters as well as the readings. Fire of 0.2 without suppression keeps
  // posture 1, and it must fall to 0.05 before the soldier returns to 0; even then a suppression
  // of 350 holds him at 1. Suppression alone, at 4001, sends him straight from 0 to 2.
  const t_case cases[] = {{0.3f, 700, 0, 1},  {12, 0, 0, 2},    {0.3f, 0, 2, 2}, {0.2f, 0, 1, 1},
                          {0.05f, 350, 1, 1}, {0.05f, 0, 1, 0}, {0, 4001, 0, 2}};
  t_human_world w;
  h_human* s = w.Ready();
  for (const t_case& c : cases) {
    // All three inputs are set for every row and no tick runs between rows, so one soldier can
    // serve the whole table without a row depending on the one before it.
    s->m_posture = c.before;
    s->m_fire_activity = c.fire;
    s->m_suppression = c.suppression;
    s->choose_posture();
    EXPECT_EQ(s->m_posture, c.after) << c.fire << " / " << c.suppression;
  }
}

TEST(HumanMove, FollowerTellsItsLeaderToSlowDown) {
  for (const float gap : {150.0f, 20.0f}) {
    t_human_world w;
    // The extra half metre equals the tolerance set below, so the distance left beyond the
    // tolerance is exactly the gap.
    h_human* leader = w.Ready("leader", {0, 0, gap + 0.5f});
    h_human* s = w.Ready("follower");
    t_order o;
    o.type = ORD_SET_FOLLOW;
    o.unit = leader;
    s->order(&o);
    // Time and tolerance are set after the order, which could otherwise replace them. follow_step
    // is then called directly, so no tick moves either soldier before the factors are read.
    s->m_follow_time = 2.0f;
    s->m_tolerance = 0.5f;
    s->follow_step(0.01f);
    const float f = gap > 100 ? 10.0f : 2.0f;
    EXPECT_NEAR(s->m_speed_factor, f, 0.01f) << gap;
    // The leader receives the reciprocal of the follower's factor: 10 gives 0.1 and 2 gives 0.5,
    // so the two close the gap from both ends.
    EXPECT_NEAR(leader->m_speed_factor, 1.0f / f, 0.01f) << gap;
  }
}

TEST(HumanMove, DefencePointWithoutTacticsIsARandomPointUnderCover) {
  t_human_world w;
  h_human* s = w.Ready();
  t_order o;
  o.type = ORD_FIND_HULL_DOWN_POINT;
  o.radius = 10;
  // This world has no tactics service, so the order must cope with finding none and pick its own
  // point within the radius.
  s->order(&o);
  EXPECT_TRUE(s->m_take_cover);
  EXPECT_TRUE(s->m_destination_set);
  EXPECT_LE(Horizontal(s->m_goal, s->m_body.position), 10.0f + 1e-4f);
}

TEST(HumanMove, OrdersWhileRidingKeepTheTargets) {
  t_human_world w;
  h_human* s = w.Ready();
  auto* v = w.Vehicle({1});
  int32_t seat = 0;
  s->board(v, &seat, 1);
  const t_vec3 goal = s->m_goal;
  for (uint32_t type : {ORD_SET_STOP, ORD_SET_MOVE_TO, ORD_SET_FOLLOW, ORD_FIND_HULL_DOWN_POINT}) {
    t_order o = Order(ORD_SET_MOVE_TO, {50, 0, 50}, 1, 2);
    // Only the type changes; destination, unit and radius are all filled in, so whichever field an
    // order type reads, it has something to act on and a change would show.
    o.type = type;
    o.unit = v;
    o.radius = 10;
    // The order still counts as accepted and returns 0 although it changes no target; only the
    // null order below returns 1.
    EXPECT_EQ(s->order(&o), 0);
    EXPECT_EQ(s->m_goal, goal) << type;
    EXPECT_EQ(s->m_follow, nullptr) << type;
  }
  EXPECT_EQ(s->order(nullptr), 1);
}

// ---- crew seats ----

TEST(HumanSeat, InsideFlagSeatsAtOnce) {
  t_human_world w;
  h_human* s = w.Ready();
  auto* v = w.Vehicle({1});
  int32_t seat = 0;
  s->board(v, &seat, 1);
  EXPECT_EQ(v->m_seats[0].occupant, s);
  // The seat's matrix places him at once, with no tick in between.
  EXPECT_EQ(s->m_body.position, t_vec3(0, 0, 10));
  // 0 refuses the contact: a rider sits within his own vehicle's shape and would otherwise collide
  // with it. Contact with anything else, here null, is still accepted.
  EXPECT_EQ(s->accept_contact(v), 0);
  EXPECT_EQ(s->accept_contact(nullptr), 1);
}

TEST(HumanSeat, RunsToAnOpenSeatAndTakesIt) {
  t_human_world w;
  h_human* s = w.Ready();
  auto* v = w.Vehicle({4}, {0, 0, 6});
  int32_t seat = 0;
  s->board(v, &seat, 0);
  s->tick(0.05f);
  EXPECT_FLOAT_EQ(s->m_pace, 15.0f);
  // The seat is already marked while he is still metres away; the inside mark comes only once he
  // has reached it.
  EXPECT_EQ(v->m_seats[0].flags, 1u);
  w.Run(s, 10);
  EXPECT_EQ(v->m_seats[0].inside, 1u);
  EXPECT_LT(Horizontal(s->m_body.position, {0, 0, 6}), 0.6f);
}

TEST(HumanSeat, LeavesAClosedSeatItCannotReach) {
  t_human_world w;
  h_human* s = w.Ready();
  auto* v = w.Vehicle({0}, {0, 0, 3});
  int32_t seat = 0;
  s->board(v, &seat, 0);
  w.Run(s, 10);
  // He is still trying after 10 s and has given up by 40 s. Giving up must clear both sides, his
  // vehicle pointer and the seat's occupant, or the seat would stay blocked.
  EXPECT_EQ(s->m_vehicle, v);
  w.Run(s, 30);
  EXPECT_EQ(s->m_vehicle, nullptr);
  EXPECT_EQ(v->m_seats[0].occupant, nullptr);
}

TEST(HumanSeat, TakenOrMissingSeatRidesNothing) {
  t_human_world w;
  h_human* s = w.Ready();
  auto* v = w.Vehicle({1, 1});
  // Any unit that isn't null makes a seat taken, so the vehicle itself serves as occupant. The
  // three indices cover a taken seat, a seat without a node, and 5, which is past the end of a
  // list of two.
  v->m_seats[0].occupant = v;
  v->m_seats[1].node = 0;
  for (int32_t index : {0, 1, 5}) {
    s->board(v, &index, 1);
    EXPECT_EQ(s->m_vehicle, nullptr) << index;
  }
}

TEST(HumanSeat, CrewSeatHidesTheSoldierInside) {
  t_human_world w;
  h_human* s = w.Ready();
  auto* v = w.Vehicle({9});
  SeatInside(s, v);
  EXPECT_EQ(s->life_state(-1), 2);
  EXPECT_EQ(s->state_word(-1), 1);
  // Being hidden has two parts: his animated figure is not drawn, and he does not count as
  // exposed.
  EXPECT_FALSE(w.animeff->visible(s->m_player));
  EXPECT_FALSE(s->is_exposed());
}

// ---- combat ----

TEST(HumanCombat, HitsKillOnFootAndSparePassengers) {
  t_human_world w;
  h_human* rider = w.Ready("rider");
  auto* v = w.Vehicle({9});
  SeatInside(rider, v);
  t_hit blast;
  blast.kind = HIT_BLAST;
  // hit returns 1 when the hit does nothing to the soldier and 0 when it takes effect, as the loop
  // below shows for soldiers on foot.
  EXPECT_EQ(rider->hit(&blast), 1);
  EXPECT_EQ(rider->is_alive(), 1);
  for (uint32_t kind : {HIT_PIERCING, HIT_BLAST, HIT_FRAGMENTS}) {
    h_human* s = w.Ready("s" + std::to_string(kind));
    t_hit h;
    h.kind = kind;
    EXPECT_EQ(s->hit(&h), 0);
    s->tick(0.05f);
    EXPECT_FLOAT_EQ(s->get_strength(), 0.0f);
    EXPECT_EQ(s->m_body.state, 7);
  }
  // Three reports for four hits: the blast the rider survived is not reported.
  ASSERT_EQ(w.statistic->reports.size(), 3u);
  EXPECT_EQ(w.statistic->reports[0].flags, 38u);
}

TEST(HumanCombat, CrushingImpulse) {
  t_human_world w;
  w.env->params.crushing = 1;
  h_human* s = w.Ready();
  auto* v = w.Vehicle({1});
  const t_vec3 at = s->m_body.position;
  // The limit itself is survivable: 200 leaves him alive and 200.5 kills. The harmless calls come
  // first because one soldier is used for all three.
  const t_vec3 soft{200, 0, 0}, hard{200.5f, 0, 0};
  s->apply_impulse(&at, &soft, 1, v, 0);
  EXPECT_EQ(s->is_alive(), 1);
  s->apply_impulse(&at, &hard, 0, v, 0);
  EXPECT_EQ(s->is_alive(), 1);  // no crushing flag
  s->apply_impulse(&at, &hard, 1, v, 0);
  EXPECT_EQ(s->is_alive(), 0);
  EXPECT_TRUE(s->m_sound_events & 4u);
  ASSERT_EQ(w.statistic->kills.size(), 1u);
  EXPECT_EQ(w.statistic->kills[0], v);
}

TEST(HumanCombat, PassingFire) {
  t_human_world w;
  h_human* s = w.Ready();
  h_human* enemy = w.Ready("enemy", {50, 0, 50});
  h_human* ally = w.Ready("friend", {50, 0, -50});
  enemy->side(1);
  t_weapon_data gun;
  gun.calibre = 0.1f;
  const t_vec3 p = s->m_body.position;
  const t_segment passing{p + t_vec3(-10, 0, 9), p + t_vec3(10, 0, 9)};
  t_colhit out;
  // test_shot returns 1 for a miss and 0 for a hit. This line passes 9 m away, yet the miss still
  // changes the soldier: he gets dodges to make and his fire activity rises.
  EXPECT_EQ(s->test_shot(&passing, &out, enemy, &gun), 1);
  EXPECT_EQ(s->m_dodge_count, 3);
  EXPECT_NEAR(s->m_fire_activity, 0.2469136f, 1e-5f);
  // The shooter's side decides the direction: a friend's passing shots lower the activity, and two
  // of them bring it to 0 and not below.
  s->test_shot(&passing, &out, ally, &gun);
  s->test_shot(&passing, &out, ally, &gun);
  EXPECT_FLOAT_EQ(s->m_fire_activity, 0.0f);
  // A shot through the soldier hits it; never its own.
  const t_segment through{p + t_vec3(-5, 1, 0), p + t_vec3(5, 1, 0)};
  EXPECT_EQ(s->test_shot(&through, &out, enemy, nullptr), 0);
  EXPECT_EQ(s->test_shot(&through, &out, s, nullptr), 1);
}

// A segment that meets the soldier passes within his shot bounds, whichever way he faces and
// whichever way it runs: segments through and past his box, grazing its edges and corners.
TEST(HumanCombat, EverySegmentThatMeetsTheSoldierTouchesHisShotBounds) {
  t_human_world w;
  h_human* s = w.Ready();
  int hits = 0, near_misses = 0;
  for (float yaw : {0.0f, 0.7f, 2.1f}) {
    // The rotation is written straight into the body and no tick follows, so he faces exactly this
    // way for all 400 segments.
    matrix_rotation_yaw_pitch_roll(&s->m_body.rotation, yaw, 0.0f, 0.0f);
    t_vec3 centre;
    float radius = 0;
    ASSERT_EQ(s->shot_bounds(&centre, &radius), 0);
    const t_vec3 p = s->m_body.position;
    for (int k = 0; k < 400; ++k) {
      // Lines across the box at heights from the feet to above the head, offset sideways by up
      // to 0.6 m, in every direction.
      const float a = 0.37f * static_cast<float>(k), off = 0.003f * static_cast<float>(k % 200) - 0.3f;
      // Heights run from -0.05 to about 2.16 m and sideways offsets from -0.3 to just under 0.3 m.
      // At k = 100, for example, the line crosses at 0.55 m with no offset. The different periods,
      // 370 and 200, keep heights and offsets from pairing up the same way throughout.
      const float y = 0.006f * static_cast<float>(k % 370) - 0.05f;
      const t_vec3 dir(std::cos(a), 0.2f * std::sin(3.0f * a), std::sin(a));
      const t_vec3 side(-dir.z, 0, dir.x);
      const t_vec3 mid = p + t_vec3(0, y, 0) + side * off;
      const t_segment seg{mid - dir * 4.0f, mid + dir * 4.0f};
      t_colhit out;
      if (s->test_shot(&seg, &out, nullptr, nullptr) == 0) {
        ++hits;
        // Squared distances are compared, which avoids a root. If a hit lay outside this sphere, a
        // caller that rules soldiers out by their bounds first would lose it.
        EXPECT_LE(segment_distance2(seg.from, seg.to, centre), radius * radius) << yaw << ", " << k;
      } else if (segment_distance2(seg.from, seg.to, centre) <= radius * radius) {
        ++near_misses;
      }
    }
  }
  // These two counts keep the test from passing emptily, as it would if no segment met him at all.
  EXPECT_GT(hits, 100);
  EXPECT_GT(near_misses, 10);  // the bounds hold the box, not the box alone
}

TEST(HumanCombat, BloodMarksOnceAndNeverInAClosedSeat) {
  t_human_world w;
  h_human* seated = w.Ready("seated");
  auto* v = w.Vehicle({8});
  SeatInside(seated, v);
  // Clearing the count just before the death leaves only the marks made by dying.
  w.mat->calls.clear();
  seated->die();
  EXPECT_EQ(w.mat->calls.stray, 0);
  h_human* s = w.Ready("onfoot");
  w.mat->calls.clear();
  s->die();
  EXPECT_GE(w.mat->calls.stray, 2);
  EXPECT_LE(w.mat->calls.stray, 6);
  const int marks = w.mat->calls.stray;
  s->die();
  // Calling blood_marks directly as well shows that the marks are not repeated even when die is
  // bypassed.
  s->blood_marks();
  EXPECT_EQ(w.mat->calls.stray, marks);
}

TEST(HumanCombat, BailOutDelay) {
  for (const uint32_t extra : {0x20000000u, 0u}) {
    t_human_world w;
    h_human* s = w.Ready();
    auto* v = w.Vehicle({9});
    SeatInside(s, v);
    // Every bit of the seat's mask must be in the call: 1 & 9 is 1, not 9, so this crewman stays.
    s->notify_crew(1);  // lacks bit 8 of the mask
    EXPECT_FALSE(s->m_bailing_out);
    s->notify_crew(9 | extra);
    EXPECT_TRUE(s->m_bailing_out);
    if (extra) {
      // The extra bit spreads the crew's exits over a drawn delay of 0.5 to 4.5 s; without it the
      // delay is 0 and the next tick puts him out, after which he follows the vehicle he left.
      EXPECT_GE(s->m_bail_delay, 0.5f);
      EXPECT_LT(s->m_bail_delay, 4.5f);
    } else {
      EXPECT_EQ(s->m_bail_delay, 0.0f);
      s->tick(0.05f);
      EXPECT_EQ(s->m_vehicle, nullptr);
      EXPECT_EQ(s->m_follow, v);
    }
  }
}

TEST(HumanCombat, BurningKills) {
  for (const bool by_flame : {false, true}) {
    t_human_world w;
    h_human* s = w.Ready();
    auto* v = w.Vehicle({9});
    SeatInside(s, v);
    const float draws[] = {1.0f, 0.2f, 1.0f, 1.0f, 1.0f};
    // The draws are scripted only after the soldier is seated, because his first tick takes draws
    // from the same stream for his sounds and would use these up.
    w.random->script(s->GetName(), draws, 5);
    s->notify_crew(9 | 0x40000000u);
    ASSERT_TRUE(s->m_burning);
    ASSERT_NE(s->m_flames[0], nullptr);
    if (by_flame) {
      t_msg_data tick = t_msg_data::Float(61.0f);
      // Only the flame generator is ticked here, by 61 s at once, so the death has to reach the
      // soldier through his flame and not through his own burning time.
      w.flamegen->Message(MSG_TICK, &tick);
      EXPECT_EQ(s->is_alive(), 0);
    } else {
      // In the other case his own ticks count the burning down: he is alive after 9.5 s and dead a
      // second later.
      w.Run(s, 9.5f);
      EXPECT_EQ(s->is_alive(), 1);
      w.Run(s, 1.0f);
      EXPECT_EQ(s->is_alive(), 0);
    }
  }
}

// ---- animations and sounds ----

TEST(HumanLook, MissingAnimationIsLogged) {
  std::vector<std::string> lines;
  // The sink is in place before the world is built, so lines logged at any stage are caught.
  core::SetLogSink([&](std::string_view line) { lines.emplace_back(line); });
  t_human_world w;
  h_human* s = w.Soldier();
  // The name changes after creation but before the link, because the animations are bound by mesh
  // name during the messages that follow.
  s->m_mesh_name = "nobody";
  s->Message(MSG_LINK, nullptr);
  s->Message(MSG_ENABLE, nullptr);
  core::SetLogSink({});
  EXPECT_NE(std::find(lines.begin(), lines.end(), s->GetName() + ": BIND_ANIMATION: stand failed!!!!"), lines.end());
  for (int32_t id : s->m_bound) EXPECT_EQ(id, -1);
  // With every binding at -1 a tick must still be harmless and start no animation.
  s->tick(0.05f);
  EXPECT_TRUE(w.animeff->played(s->m_player)->empty());
}

TEST(HumanLook, SoundsChosenOnTheFirstTick) {
  struct t_case {
    std::vector<float> draws;
    std::vector<std::string> names;
  };
  // A draw loses its fraction and gains one to give the number in the name: 4.99 gives burn05, 1.5
  // gives CrashMan02 and 6.05 gives rnd07. The single draw 2.05 gives all four names ending in 03,
  // so five draws choose eight sounds.
  const t_case cases[] = {
      {{7.9f, 4.99f, 1.5f, 2.05f, 6.05f},
       {"Person_mortal02", "Person_burn05", "CrashMan02", "Person_SayHTA03", "Person_SayGo03", "Person_SayFight03",
        "Person_panic03", "Person_rnd07"}},
      {{21.0f, 0, 0, 0, 0}, {"Person_wound05", "Person_burn01", "CrashMan01"}},
  };
  for (const t_case& c : cases) {
    t_human_world w;
    // The stream is named after the soldier, class and instance, and has to be scripted before
    // Ready, whose tick makes the choices.
    w.random->script("i_tankman:s", c.draws.data(), static_cast<uint32_t>(c.draws.size()));
    w.Ready();
    ASSERT_GE(w.audio->loads.size(), c.names.size());
    for (size_t i = 0; i < c.names.size(); ++i) {
      EXPECT_EQ(w.audio->loads[i + 1].name, c.names[i]);  // after the weapon's shot sound
      EXPECT_EQ(w.audio->loads[i + 1].flags, 4u);
      EXPECT_EQ(w.audio->loads[i + 1].kind, 7);
    }
  }
}

// With sound off the choices are still drawn, and nothing is loaded but the weapon's shot.
TEST(HumanLook, NoSoundIsLoadedWhileSoundIsOff) {
  for (const uint32_t off : {0u, 1u}) {
    t_human_world w;
    w.env->params.sound_off = off;
    const float draws[] = {7.9f, 4.99f, 1.5f, 2.05f, 6.05f, 0.25f};
    w.random->script("i_tankman:s", draws, 6);
    h_human* s = w.Ready();
    ASSERT_NE(s, nullptr);
    size_t speech = 0;
    // Kind 7 marks the soldier's own sounds, so the weapon's shot is left out of the count.
    for (const auto& load : w.audio->loads) speech += load.kind == 7;
    EXPECT_EQ(speech, off ? 0u : 8u) << "sound off " << off;
  }
}

TEST(HumanLook, WalkingPlaysTheWalkAnimation) {
  t_human_world w;
  // Three seconds are too short to cover 30 m at a walk, so he is still walking when checked. At
  // least two animations have been played by then, not just the one he began with.
  h_human* s = SentTo(w, {0, 0, 30}, 1, 2, 3);
  EXPECT_EQ(s->m_body.state, 1);
  EXPECT_GT(s->m_body.position.z, 0.5f);
  EXPECT_GE(w.animeff->played(s->m_player)->size(), 2u);
}
