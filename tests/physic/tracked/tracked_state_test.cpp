// The tracked state record on the player's tank: who writes by object mode and how long the
// record is, the one-shot words that travel once, a follower taking a source's state, the
// follower's rules for marks, tracks and sights, records from a peer that lie or stop short, and
// the follower drawn moving between records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "fake_audioman.h"
#include "log.h"
#include "t_state_buffer.h"
#include "tracked/t_tracked_state.h"
#include "tracked_world.h"

namespace tracked_state_test {
namespace {

using tracked_test::t_tracked_world;

void SetMode(h_tracked* t, uint32_t mode) {
  t_msg_data m = t_msg_data::One(mode);
  t->Message(MSG_SET_MODE, &m);
}

size_t Pack(h_tracked* t, t_state_buffer& buffer) {
  const size_t before = buffer.size();
  t_msg_data msg = t_msg_data::One(reinterpret_cast<uintptr_t>(&buffer));
  t->Message(MSG_PACK_STATE, &msg);
  return buffer.size() - before;
}

void Unpack(h_tracked* t, t_state_buffer& buffer) {
  t_msg_data msg = t_msg_data::One(reinterpret_cast<uintptr_t>(&buffer));
  t->Message(MSG_UNPACK_STATE, &msg);
}

uint32_t WordAt(const t_state_buffer& b, size_t offset) {
  uint32_t w = 0;
  std::memcpy(&w, b.bytes().data() + offset, 4);
  return w;
}

float FloatAt(const t_state_buffer& b, size_t offset) {
  float f = 0;
  std::memcpy(&f, b.bytes().data() + offset, 4);
  return f;
}

// Offsets in a user record of the ze9 (16 road wheels): the tail follows the user block.
constexpr size_t PENDING_SIGHT = 252;
constexpr size_t TAIL = 104 + 180;
constexpr size_t SHOT_EVENTS = TAIL + 60;
constexpr size_t SOUND_EVENTS = TAIL + 64;
constexpr size_t LEFT_TRACK = TAIL + 76 + 16 * 8;

// A world with a source tank (mode 2) and a follower (mode 1).
struct t_pair_world : t_tracked_world {
  h_tracked* source = nullptr;
  h_tracked* follower = nullptr;

  t_pair_world() {
    source = Ready("source");
    follower = Ready("follower");
    SetMode(source, 2);
    SetMode(follower, 1);
  }

  // The source's record, read by the follower.
  void Replicate() {
    t_state_buffer buffer;
    Pack(source, buffer);
    t_state_buffer received(buffer.bytes());
    Unpack(follower, received);
  }
};

TEST(TrackedStateTest, SourcesWriteByModeAndTheUserAddsHisBlock) {
  struct t_case {
    uint32_t mode;
    bool user;
    size_t bytes;
  };
  // 212 bytes and 16 road wheels; the user block and one gunner and one commander sight.
  const t_case cases[] = {{0, false, 0},   {1, false, 0},  {1, true, 0},  {2, false, 340},
                          {3, false, 340}, {2, true, 532}, {3, true, 532}};
  for (const t_case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << (c.user ? ", user" : ""));
    t_tracked_world w;
    h_tracked* t = w.Ready();
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->road_wheels.size(), 16u);
    w.env->user_answer = c.user ? 0 : 1;
    SetMode(t, c.mode);
    t_state_buffer buffer;
    EXPECT_EQ(Pack(t, buffer), c.bytes);
    if (c.bytes) {
      EXPECT_EQ(WordAt(buffer, 100), c.user ? 1u : 0u);
    }
  }
}

TEST(TrackedStateTest, OneShotWordsTravelOnce) {
  t_pair_world w;
  w.env->user_answer = 0;
  h_tracked* s = w.source;
  s->pending_sight = 6;
  s->m_shot_events = 0x11;
  s->m_sound_events = 4;
  s->queue_damage_event(nullptr, s, 5.0f, 0.5f, 0, 1);
  s->left_track.break_track(3);
  s->left_track.state_distance = 1.5f;

  t_state_buffer first;
  const size_t n = Pack(s, first);
  EXPECT_EQ(n, 532u + 20u + 24u + s->GetName().size());  // the broken track and one event
  EXPECT_EQ(WordAt(first, PENDING_SIGHT), 6u);
  EXPECT_EQ(WordAt(first, SHOT_EVENTS), 0x11u);
  EXPECT_EQ(WordAt(first, SOUND_EVENTS), 4u);
  EXPECT_EQ(WordAt(first, LEFT_TRACK) & 2u, 2u);
  EXPECT_EQ(FloatAt(first, LEFT_TRACK + 16), 1.5f);

  t_state_buffer second;
  EXPECT_EQ(Pack(s, second), 532u + 20u);
  EXPECT_EQ(WordAt(second, PENDING_SIGHT), 0u);
  EXPECT_EQ(WordAt(second, SHOT_EVENTS), 0u);
  EXPECT_EQ(WordAt(second, SOUND_EVENTS), 0u);
  EXPECT_EQ(FloatAt(second, LEFT_TRACK + 16), 0.0f);
  EXPECT_EQ(WordAt(second, second.size() - 4), 0u);  // no events
}

TEST(TrackedStateTest, AFollowerTakesTheSourcesState) {
  t_pair_world w;
  w.env->user_answer = 0;  // the source is the user's tank; the follower hears it as well
  h_tracked* s = w.source;
  h_tracked* f = w.follower;
  h_tracked* target = w.Ready("target");
  s->hull.position = t_vec3(5, 6, 7);
  s->hull.velocity = t_vec3(1, 0, 2);
  s->hull.accelerator = 0.75f;
  s->hull.auto_flag = 1;
  s->m_engine.gear = 4;
  s->m_engine.fuel = 123.5;
  s->m_stations[0].slots[1].count = 9;
  s->m_stations[0].chambered_kind = 2;
  s->m_weapon_mode = 3;
  s->pending_sight = 2;
  s->damage_indicators[6] = 0.25f;
  s->horn = 1;
  s->m_integrity = 0.5f;
  s->m_shot_events = 1;
  s->road_wheels[15].travel = 0.125f;
  s->right_track.rolled_distance = 42.0f;
  s->m_sights_of[1][0].zoom = 3.0f;
  s->m_sights_of[2][0].zoom = 2.0f;
  s->m_obstacle = target;
  s->queue_damage_event(target, s, 7.0f, 0.25f, 0, 1);
  f->m_shot_events = 4;
  f->pending_sight = 1;

  w.Replicate();
  EXPECT_EQ(f->hull.position, t_vec3(5, 6, 7));
  EXPECT_EQ(f->m_position, t_vec3(5, 6, 7));
  EXPECT_EQ(f->m_velocity, t_vec3(1, 0, 2));
  EXPECT_EQ(f->hull.accelerator, 0.75f);
  EXPECT_EQ(f->hull.auto_flag, 1);
  EXPECT_EQ(f->m_engine.gear, 4u);
  EXPECT_EQ(f->m_engine.fuel, 123.5);
  EXPECT_EQ(f->m_stations[0].slots[1].count, 9);
  EXPECT_EQ(f->m_stations[0].chambered_kind, 2);
  EXPECT_EQ(f->m_weapon_mode, 3);
  EXPECT_EQ(f->pending_sight, 3u);  // OR-ed
  EXPECT_EQ(f->damage_indicators[6], 0.25f);
  EXPECT_EQ(f->horn, 1);
  EXPECT_EQ(f->m_integrity, 0.5f);
  EXPECT_EQ(f->m_shot_events, 5u);  // OR-ed
  EXPECT_EQ(f->road_wheels[15].travel, 0.125f);
  EXPECT_EQ(f->right_track.rolled_distance, 42.0f);
  EXPECT_EQ(f->m_sights_of[1][0].zoom, 3.0f);
  EXPECT_EQ(f->m_sights_of[2][0].zoom, 2.0f);
  EXPECT_EQ(f->get_obstacle(), target);
  ASSERT_EQ(f->damage_events().size(), 1u);
  EXPECT_EQ(f->damage_events()[0].attacker, "i_ze9:target");
  EXPECT_EQ(f->damage_events()[0].energy, 7.0f);

  // A non-user source sends no user block: the follower keeps its controls.
  w.env->user_answer = 1;
  s->hull.accelerator = 0.1f;
  s->m_obstacle = nullptr;
  w.Replicate();
  EXPECT_EQ(f->hull.accelerator, 0.75f);
  EXPECT_EQ(f->get_obstacle(), nullptr);
}

TEST(TrackedStateTest, TheFollowersOwnRules) {
  struct t_case {
    const char* name;
    void (*prepare)(h_tracked* source, h_tracked* follower);
    void (*check)(h_tracked* follower);
  };
  const t_case cases[] = {
      {"a gear-change mark survives a record without it",
       [](h_tracked* s, h_tracked* f) {
         s->m_engine.gear_changed = 0;
         f->m_engine.gear_changed = 1;
       },
       [](h_tracked* f) { EXPECT_EQ(f->m_engine.gear_changed, 1); }},
      {"an intact track in the record repairs a broken one",
       [](h_tracked*, h_tracked* f) { f->left_track.break_track(2); },
       [](h_tracked* f) {
         EXPECT_EQ(f->left_track.broken, 0);
         EXPECT_EQ(f->left_track.break_cause, 0);
       }},
      {"a broken track in the record marks an intact one broken",
       [](h_tracked* s, h_tracked*) {
         s->right_track.break_track(4);
         s->right_track.break_distance = 2.0f;
         s->right_track.state_distance = 0.5f;
       },
       [](h_tracked* f) {
         EXPECT_EQ(f->right_track.broken, 1);
         EXPECT_EQ(f->right_track.break_cause, 4);
         EXPECT_EQ(f->right_track.break_distance, 2.0f);
         EXPECT_EQ(f->right_track.drop_distance, 0.5f);  // the increment is added
         EXPECT_EQ(f->left_track.broken, 0);
       }},
      {"a gear the gearbox lacks keeps the follower's",
       [](h_tracked* s, h_tracked* f) {
         s->m_engine.gear = 99;
         f->m_engine.gear = 3;
       },
       [](h_tracked* f) { EXPECT_EQ(f->m_engine.gear, 3u); }},
      {"a chambered kind out of range is none",
       [](h_tracked* s, h_tracked* f) {
         s->m_stations[0].chambered_kind = 7;
         s->m_stations[4].chambered_kind = -2;
         s->m_stations[5].chambered_kind = 4;
         f->m_stations[0].chambered_kind = 1;
       },
       [](h_tracked* f) {
         EXPECT_EQ(f->m_stations[0].chambered_kind, -1);
         EXPECT_EQ(f->m_stations[4].chambered_kind, -1);
         EXPECT_EQ(f->m_stations[5].chambered_kind, 4);
       }},
      {"a record whose pose is not finite is refused whole",
       [](h_tracked* s, h_tracked* f) {
         s->hull.position = t_vec3(NAN, 0, 0);
         s->hull.velocity = t_vec3(0, 0, 3);
         f->hull.position = t_vec3(1, 2, 3);
       },
       [](h_tracked* f) {
         EXPECT_EQ(f->hull.position, t_vec3(1, 2, 3));
         EXPECT_NE(f->hull.velocity, t_vec3(0, 0, 3));
       }},
  };
  for (const t_case& c : cases) {
    SCOPED_TRACE(c.name);
    t_pair_world w;
    w.env->user_answer = 0;
    c.prepare(w.source, w.follower);
    w.Replicate();
    c.check(w.follower);
  }
}

// Records a hostile host may send: each is refused whole with a log line, and the follower's
// hull, wheels and tracks stay as they were; a record a source sends is taken.
TEST(TrackedStateTest, ARecordNoTankCouldSendIsRefused) {
  struct t_case {
    const char* name;
    void (*lie)(t_tracked_state& s);
    bool refused;
  };
  const t_case cases[] = {
      {"the orientation scaled by 10^6",
       [](t_tracked_state& s) {
         for (int r = 0; r < 3; ++r)
           for (int c = 0; c < 3; ++c) s.orientation.m[r][c] *= 1e6f;
       },
       true},
      {"the orientation sheared", [](t_tracked_state& s) { s.orientation.m[0][1] = 0.3f; }, true},
      {"the orientation mirrored", [](t_tracked_state& s) { s.orientation.m[2][2] = -s.orientation.m[2][2]; }, true},
      {"the orientation all zero",
       [](t_tracked_state& s) { s.orientation = t_matrix(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0); }, true},
      {"the place a million metres off", [](t_tracked_state& s) { s.position.z = 1e6f; }, true},
      {"a road wheel a kilometre down its suspension", [](t_tracked_state& s) { s.wheels[3].travel = 1000.0f; }, true},
      {"a road wheel's travel not a number", [](t_tracked_state& s) { s.wheels[0].travel = NAN; }, true},
      {"a broken belt a kilometre long",
       [](t_tracked_state& s) {
         s.tracks[1].flags |= t_tracked_track_state::BROKEN;
         s.tracks[1].belt_length = 1000.0f;
       },
       true},
      {"a track's distance not finite", [](t_tracked_state& s) { s.tracks[0].rolled_distance = INFINITY; }, true},
      {"the source's own record", [](t_tracked_state&) {}, false},
  };
  for (const t_case& c : cases) {
    SCOPED_TRACE(c.name);
    t_pair_world w;
    w.env->user_answer = 1;
    w.source->hull.position = t_vec3(5, 1, 7);
    t_state_buffer packed;
    Pack(w.source, packed);
    t_tracked_state record;
    t_state_buffer in(packed.bytes());
    record.read(in, {w.source->road_wheels.size(), 0, 0});
    ASSERT_EQ(in.underruns(), 0);
    c.lie(record);
    t_state_buffer sent;
    record.write(sent);
    w.follower->hull.position = t_vec3(-4, 0, -4);
    w.follower->road_wheels[3].travel = 0.01f;
    w.follower->m_live_crew = 1;
    std::vector<std::string> lines;
    core::SetLogSink([&](std::string_view line) { lines.emplace_back(line); });
    Unpack(w.follower, sent);
    core::SetLogSink({});
    const bool logged = std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
      return l.find("state record refused") != std::string::npos;
    });
    EXPECT_EQ(logged, c.refused);
    EXPECT_EQ(sent.remaining(), 0u);
    if (c.refused) {
      EXPECT_EQ(w.follower->hull.position, t_vec3(-4, 0, -4));
      EXPECT_EQ(w.follower->road_wheels[3].travel, 0.01f);
      EXPECT_EQ(w.follower->m_live_crew, 1);
      EXPECT_EQ(w.follower->right_track.broken, 0);
    } else {
      EXPECT_EQ(w.follower->hull.position, t_vec3(5, 1, 7));
      EXPECT_EQ(w.follower->road_wheels[3].travel, w.source->road_wheels[3].travel);
    }
  }
}

TEST(TrackedStateTest, AnObstacleNameResolvesOnlyToAUnit) {
  t_pair_world w;
  // The record names the environment, an object but no unit, and then a tank.
  for (const char* name : {"i_env:env", "i_ze9:nobody", "i_ze9:source"}) {
    t_tracked_state s;
    s.obstacle = name;
    t_state_buffer buffer;
    s.write(buffer);
    w.follower->m_obstacle = w.follower;
    Unpack(w.follower, buffer);
    EXPECT_EQ(w.follower->get_obstacle(), std::string(name) == "i_ze9:source" ? w.source : nullptr) << name;
  }
}

TEST(TrackedStateTest, SurplusSightPairsAreDroppedWithTheZoomLog) {
  t_pair_world w;
  w.env->user_answer = 0;
  w.source->m_sights_of[1].resize(3);
  for (size_t i = 0; i < 3; ++i) w.source->m_sights_of[1][i].zoom = 2.0f + static_cast<float>(i);
  w.source->queue_damage_event(nullptr, w.source, 3.0f, 0.5f, 1, 0);
  w.follower->m_sights_of[1].resize(2);
  std::vector<std::string> lines;
  core::SetLogSink([&](std::string_view line) { lines.emplace_back(line); });
  w.Replicate();
  core::SetLogSink({});
  EXPECT_EQ(w.follower->m_sights_of[1][0].zoom, 2.0f);
  EXPECT_EQ(w.follower->m_sights_of[1][1].zoom, 3.0f);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "i_ze9:follower: set zoom"), lines.end());
  // The rest of the record was read in step.
  ASSERT_EQ(w.follower->damage_events().size(), 1u);
  EXPECT_EQ(w.follower->damage_events()[0].killed, 1);
}

TEST(TrackedStateTest, RecordsFromAPeerThatLieOrStopShort) {
  // A user record with a broken track, sights, an obstacle and an event, cut at every length:
  // the follower reads what is there, and a record cut inside its head reads as no record.
  t_pair_world w;
  w.env->user_answer = 0;
  h_tracked* s = w.source;
  s->left_track.break_track(1);
  s->m_obstacle = w.follower;
  s->queue_damage_event(nullptr, s, 1.0f, 0.5f, 0, 1);
  t_state_buffer full;
  Pack(s, full);
  for (size_t n = 0; n <= full.size(); ++n) {
    t_state_buffer cut(
        std::vector<uint8_t>(full.bytes().begin(), full.bytes().begin() + static_cast<std::ptrdiff_t>(n)));
    w.follower->m_damage_events.clear();
    Unpack(w.follower, cut);
    EXPECT_LE(cut.position(), n);
    // Never more events than were sent (the count is bounded by the bytes after it).
    EXPECT_LE(w.follower->damage_events().size(), 1u) << n;
    if (n == full.size()) {
      EXPECT_EQ(cut.underruns(), 0);
      EXPECT_EQ(w.follower->damage_events().size(), 1u);
    }
  }
  EXPECT_EQ(w.follower->m_live_crew, s->m_live_crew);

  // Counts far beyond the bytes: 18 road wheels onto 16, a million sights, and the fields after
  // them still in step.
  t_tracked_state record;
  record.wheels.resize(18, {0.04f, 1.0f});  // a travel every wheel's suspension reaches
  record.gunner_sights.resize(4, {7.0f, 0.5f});
  record.obstacle = "i_ze9:source";
  t_state_buffer buffer;
  record.write(buffer);
  t_state_buffer in(buffer.bytes());
  w.follower->m_obstacle = nullptr;
  Unpack(w.follower, in);
  EXPECT_EQ(in.underruns(), 0);
  EXPECT_EQ(in.remaining(), 0u);
  EXPECT_EQ(w.follower->road_wheels[15].travel, 0.04f);
  EXPECT_EQ(w.follower->m_sights_of[1][0].zoom, 7.0f);
  EXPECT_EQ(w.follower->get_obstacle(), w.source);

  for (uint32_t lie : {0xFFFFFFFFu, 1000000u}) {
    t_state_buffer bytes;
    t_tracked_state empty;
    empty.write(bytes);
    std::vector<uint8_t> b = bytes.bytes();
    std::memcpy(b.data() + 176, &lie, 4);  // the wheel count
    t_tracked_state read;
    t_state_buffer hostile(b);
    read.read(hostile, {16, 1, 1});
    EXPECT_EQ(read.wheels.size(), 16u);
    EXPECT_TRUE(read.gunner_sights.empty());
  }
}

// A follower's tracks run as fast as a peer's record says: the frequency of each track's sound
// stays within what a sound buffer plays.
// A follower takes a record every 0.1 s and ticks every 25 ms: its hull mesh is drawn moving on
// from the last record and eased onto the next, close to where the source is at each tick and
// without a jump; its hull body stays where the record put it.
TEST(TrackedStateTest, AFollowerIsDrawnMovingBetweenRecords) {
  struct t_truth {
    t_vec3 position, velocity;
    float heading = 0, turn_rate = 0;
  };
  struct t_case {
    const char* name;
    t_truth (*at)(float t);
    float largest_error;  // metres
  };
  const t_case cases[] = {
      {"straight at 10 m/s",
       [](float t) {
         return t_truth{t_vec3(0, 0, 10 * t), t_vec3(0, 0, 10), 0, 0};
       },
       1e-3f},
      {"braking from 10 m/s to 5 m/s at 10 m/s^2 after 0.45 s",
       [](float t) {
         const float b = std::clamp(t - 0.45f, 0.0f, 0.5f);
         return t_truth{t_vec3(0, 0, 10 * t - 5 * b * b - 5 * std::max(t - 0.95f, 0.0f)), t_vec3(0, 0, 10 - 10 * b), 0,
                        0};
       },
       0.1f},
      {"turning at 0.5 rad/s at 10 m/s",
       [](float t) {
         const float r = 20.0f, a = 0.5f * t;
         return t_truth{t_vec3(r * (1 - std::cos(a)), 0, r * std::sin(a)),
                        t_vec3(10 * std::sin(a), 0, 10 * std::cos(a)), a, 0.5f};
       },
       0.1f},
  };
  constexpr float RECORD = 0.1f, TICK = 0.025f;
  for (const t_case& c : cases) {
    SCOPED_TRACE(c.name);
    t_pair_world w;
    h_tracked* s = w.source;
    h_tracked* f = w.follower;
    const t_vec3 start = f->hull.position;
    t_mesh_ids ids;
    f->get_mesh_id(&ids);
    const uint32_t root = w.mesh->get_root_node(ids.instance);
    auto shown = [&] {
      t_matrix m;
      w.mesh->get_node_matrix(ids.instance, root, &m, 0);
      return m;
    };
    float largest = 0, worst_jump_ratio = 0, worst_heading = 0;
    t_vec3 last = shown().row(3);
    bool first = true;
    for (int k = 0; k <= 10; ++k) {
      const float t0 = RECORD * static_cast<float>(k);
      const t_truth at = c.at(t0);
      matrix_rotation_y(&s->hull.rotation, at.heading);
      s->hull.position = start + at.position;
      s->hull.velocity = at.velocity;
      s->hull.angular_velocity = t_vec3(0, at.turn_rate, 0);
      w.Replicate();
      for (int j = 1; j <= 4; ++j) {
        const float t = t0 + TICK * static_cast<float>(j);
        f->tick(TICK);
        EXPECT_EQ(f->hull.position, start + at.position) << "the body keeps the record's place";
        const t_matrix m = shown();
        const t_vec3 now = m.row(3);
        const t_truth truth = c.at(t);
        largest = std::max(largest, (now - (start + truth.position)).length());
        worst_heading = std::max(worst_heading, std::fabs(angle_diff(std::atan2(m.m[2][0], m.m[2][2]), truth.heading)));
        if (!first) {
          const float travel = (c.at(t).position - c.at(t - TICK).position).length();
          worst_jump_ratio = std::max(worst_jump_ratio, (now - last).length() / travel);
        }
        first = false;
        last = now;
      }
    }
    EXPECT_LE(largest, c.largest_error);
    EXPECT_LE(worst_jump_ratio, 2.0f);
    EXPECT_LE(worst_heading, 0.01f);
  }
}

// Records that stop: the follower is drawn moving on for half a second at most, then stands.
TEST(TrackedStateTest, AFollowerWhoseRecordsStopStandsAfterHalfASecond) {
  t_pair_world w;
  h_tracked* s = w.source;
  h_tracked* f = w.follower;
  const t_vec3 start = s->hull.position;
  s->hull.velocity = t_vec3(0, 0, 10);
  w.Replicate();
  for (int j = 0; j < 80; ++j) f->tick(0.025f);
  t_mesh_ids ids;
  f->get_mesh_id(&ids);
  t_matrix m;
  w.mesh->get_node_matrix(ids.instance, w.mesh->get_root_node(ids.instance), &m, 0);
  EXPECT_NEAR((m.row(3) - start).length(), 5.0f, 1e-3f);
}

TEST(TrackedStateTest, TrackSoundFrequencyStaysInTheSoundRange) {
  for (float speed : {1e22f, -3e9f, INFINITY}) {
    SCOPED_TRACE(speed);
    t_pair_world w;
    physic_fakes::t_fake_audioman audio;
    w.follower->m_audioman = &audio;
    audio.use_keys(w.follower->m_sound_keys);
    w.follower->m_base_frequency[1] = 20000.0f;
    w.source->left_track.track_speed = speed;
    w.source->right_track.track_speed = speed;
    w.Replicate();
    w.follower->play_track_sounds(0.025f);
    for (int sound : {0, 1}) {
      const std::vector<physic_fakes::t_fake_audioman::t_call> calls =
          audio.of(physic_fakes::t_fake_audioman::FREQUENCY, sound);
      ASSERT_EQ(calls.size(), 1u) << sound;
      EXPECT_EQ(calls[0].frequency, 200000) << sound;
    }
  }
}

}  // namespace
}  // namespace tracked_state_test
