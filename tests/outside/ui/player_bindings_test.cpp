// The player's bindings: which channels each bound key, mouse motion and seat change send to the
// unit, for the default layout of a new user.
#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

#include "t_unit_channel.h"
#include "ui/t_player_bindings.h"

namespace {

using outside::PLAYER_AAMG;
using outside::PLAYER_COMMANDER;
using outside::PLAYER_DRIVER;
using outside::PLAYER_GUNNER;
using outside::t_player_bindings;

// A unit that records the commands and answers the queries the test sets.
class t_recording_unit final : public outside::t_player_unit {
 public:
  struct t_sent {
    int32_t channel;
    float value;  // a float value, or an int or bool as a number
    bool operator==(const t_sent&) const = default;
  };
  void command(int32_t channel, const t_unit_value& value) override {
    sent.push_back({channel, value.type == UV_FLOAT ? value.as_float() : static_cast<float>(value.as_int())});
  }
  t_unit_value query(int32_t channel) override {
    t_unit_value v;
    if (auto it = answers.find(channel); it != answers.end()) v.set_int(it->second);
    return v;
  }
  std::vector<t_sent> sent;
  std::map<int32_t, int32_t> answers;
};

std::ostream& operator<<(std::ostream& out, const t_recording_unit::t_sent& s) {
  return out << "{" << s.channel << ", " << s.value << "}";
}

t_key_binding Key(const char* name, uint32_t key, uint32_t flags = 0, uint32_t mask = 0) {
  t_key_binding b;
  b.name = name;
  b.kind = BIND_KEY;
  b.key = key;
  b.flags = flags;
  b.mask = mask;
  return b;
}

t_key_binding Axis(const char* name, uint32_t axis, float sensitivity) {
  t_key_binding b;
  b.name = name;
  b.kind = BIND_ANALOG;
  b.key = axis;
  b.sensitivity = sensitivity;
  return b;
}

// A part of the default layout: each binding a group of its own.
t_controls Layout() {
  t_controls c;
  auto add = [&](uint32_t seat, t_key_binding b) { c.seats[seat].push_back(t_key_group{std::move(b)}); };
  add(SEAT_COMMON, Key("seat_driver_1", 0x70));
  add(SEAT_COMMON, Key("seat_gunner_1", 0x71));
  add(SEAT_COMMON, Key("seat_commander_1", 0x72));
  add(SEAT_COMMON, Key("seat_aamg_1", 0x73));
  add(SEAT_COMMON, Key("chase_view_1", 'C'));
  add(SEAT_COMMON, Key("engine_1", 'E'));
  add(SEAT_COMMON, Key("lights_1", 'L'));
  add(SEAT_COMMON, Key("horn_1", 'H'));
  add(SEAT_DRIVER, Key("forward_1", 'W'));
  add(SEAT_DRIVER, Key("backward_1", 'S'));
  add(SEAT_DRIVER, Key("left_1", 'A'));
  add(SEAT_DRIVER, Key("right_1", 'D'));
  add(SEAT_DRIVER, Key("gear_up_1", 'R'));
  add(SEAT_DRIVER, Key("brake_1", ' '));
  add(SEAT_GUNNER, Key("fire_1", 1));
  add(SEAT_GUNNER, Key("coax_fire_1", 2));
  add(SEAT_GUNNER, Axis("aim_x_1", 1, 0.002f));
  add(SEAT_GUNNER, Axis("aim_y_1", 2, -0.002f));
  add(SEAT_GUNNER, Key("turret_right_1", 0x27));
  add(SEAT_GUNNER, Key("zoom_in_1", 'Z'));
  add(SEAT_GUNNER, Key("ammo_he_1", '2'));
  add(SEAT_GUNNER, Key("fire_control_1", 'V'));
  add(SEAT_COMMANDER, Axis("aim_x_1", 1, 0.002f));
  add(SEAT_COMMANDER, Key("zoom_in_1", 'Z'));
  add(SEAT_COMMANDER, Key("guns_to_sight_1", 1));
  add(SEAT_AAMG, Key("fire_1", 1));
  add(SEAT_AAMG, Axis("aim_y_1", 2, -0.002f));
  return c;
}

struct t_seated {
  t_player_bindings bindings;
  t_recording_unit unit;
  explicit t_seated(uint32_t seat) {
    bindings.set_controls(Layout());
    bindings.take_seat(seat, unit);
    unit.sent.clear();
  }
};

using t_sent = t_recording_unit::t_sent;

// One press (and, for a held action, its release) in each seat: the commands it sends.
TEST(PlayerBindingsTest, EachBoundKeySendsItsSeatsChannels) {
  struct t_case {
    uint32_t seat;
    uint32_t key;
    std::vector<t_sent> press, release;
  };
  const t_case cases[] = {
      {PLAYER_GUNNER, 1, {{CH_MAIN_TRIGGER, 1}}, {{CH_MAIN_TRIGGER, 0}}},
      {PLAYER_GUNNER, 2, {{CH_COAX_TRIGGER, 1}}, {{CH_COAX_TRIGGER, 0}}},
      {PLAYER_GUNNER, 'Z', {{CH_GUNNER_ZOOM, 1}}, {}},
      {PLAYER_GUNNER, '2', {{CH_WEAPON_MODE, 1}}, {}},
      {PLAYER_GUNNER, 'V', {{CH_FIRE_CONTROL, 0}}, {}},  // on since the gunner took his seat
      {PLAYER_GUNNER, 'W', {}, {}},                      // the driver's key does nothing here
      {PLAYER_COMMANDER, 'Z', {{CH_COMMANDER_ZOOM, 1}}, {}},
      {PLAYER_COMMANDER, 1, {{CH_GUNS_TO_COMMANDER, 1}}, {}},
      {PLAYER_AAMG, 1, {{CH_STATION2_TRIGGER, 1}}, {{CH_STATION2_TRIGGER, 0}}},
      {PLAYER_DRIVER, 'L', {{CH_LIGHTS, 1}}, {}},
      {PLAYER_DRIVER, 'H', {{CH_HORN, 1}}, {{CH_HORN, 0}}},
      {PLAYER_DRIVER, 'R', {{CH_GEAR, 3}}, {}},  // from the engaged gear 2
      {PLAYER_AAMG, 'L', {{CH_LIGHTS, 1}}, {}},  // common keys act in every seat
  };
  for (const t_case& c : cases) {
    t_seated s(c.seat);
    s.unit.answers[CH_GEAR] = 2;
    EXPECT_EQ(s.bindings.key(c.key, true, s.unit), !c.press.empty()) << c.seat << " " << c.key;
    EXPECT_EQ(s.unit.sent, c.press) << c.seat << " " << c.key;
    s.unit.sent.clear();
    s.bindings.key(c.key, false, s.unit);
    EXPECT_EQ(s.unit.sent, c.release) << c.seat << " " << c.key << " released";
  }
}

// The levers of the keys held: ahead at full throttle in first gear, a turn slows the inner
// track, a turn alone pivots, nothing held rolls out, the brake stops whatever else is held.
TEST(PlayerBindingsTest, DriverKeysSetGearThrottleBrakeAndLevers) {
  t_seated s(PLAYER_DRIVER);
  auto drive = [](int32_t gear, float left, float right) {
    return std::vector<t_sent>{{CH_GEAR, static_cast<float>(gear)},
                               {CH_BRAKE, 0},
                               {CH_THROTTLE, 1},
                               {CH_LEFT_DRIVE, left},
                               {CH_RIGHT_DRIVE, right}};
  };
  const std::vector<t_sent> roll = {{CH_THROTTLE, 0}, {CH_BRAKE, 0}, {CH_LEFT_DRIVE, 1}, {CH_RIGHT_DRIVE, 1}};
  const std::vector<t_sent> brake = {{CH_THROTTLE, 0}, {CH_BRAKE, 1}, {CH_LEFT_DRIVE, 1}, {CH_RIGHT_DRIVE, 1}};
  const struct {
    uint32_t key;
    bool pressed;
    std::vector<t_sent> sent;
  } steps[] = {
      {'W', true, drive(2, 1, 1)},   {'A', true, drive(2, 0.3f, 1)},
      {'W', false, drive(2, -1, 1)}, {'D', true, roll},
      {'A', false, drive(2, 1, -1)}, {'S', true, drive(0, 1, 0.3f)},
      {'S', false, drive(2, 1, -1)}, {'D', false, roll},
      {'W', true, drive(2, 1, 1)},   {' ', true, brake},
      {' ', false, drive(2, 1, 1)},
  };
  for (const auto& step : steps) {
    s.unit.sent.clear();
    s.bindings.key(step.key, step.pressed, s.unit);
    EXPECT_EQ(s.unit.sent, step.sent) << static_cast<char>(step.key) << (step.pressed ? " down" : " up");
  }
}

TEST(PlayerBindingsTest, ASeatChangeHandsTheOldSeatBackAndTakesTheNew) {
  t_seated s(PLAYER_DRIVER);
  EXPECT_TRUE(s.bindings.chase_view());
  s.bindings.key('W', true, s.unit);
  s.unit.sent.clear();
  EXPECT_TRUE(s.bindings.key(0x71, true, s.unit));
  EXPECT_EQ(
      s.unit.sent,
      (std::vector<t_sent>{
          {CH_USER_DRIVER, 0}, {CH_USER_GUNNER, 1}, {CH_FIRE_CONTROL, 1}, {CH_MAIN_TRIGGER, 0}, {CH_COAX_TRIGGER, 0}}));
  EXPECT_EQ(s.bindings.seat(), PLAYER_GUNNER);
  EXPECT_FALSE(s.bindings.chase_view());  // the new seat's sight
  EXPECT_EQ(s.bindings.notice(), outside::SeatText(PLAYER_GUNNER));
  // The driving key held before is the driver's no more.
  s.unit.sent.clear();
  s.bindings.key('W', false, s.unit);
  EXPECT_TRUE(s.unit.sent.empty());
  s.bindings.key('C', true, s.unit);
  EXPECT_TRUE(s.bindings.chase_view());
  // The gunner leaves with his triggers let go.
  s.bindings.key(1, true, s.unit);
  s.unit.sent.clear();
  s.bindings.key(0x72, true, s.unit);
  EXPECT_EQ(s.unit.sent, (std::vector<t_sent>{
                             {CH_MAIN_TRIGGER, 0}, {CH_COAX_TRIGGER, 0}, {CH_USER_GUNNER, 0}, {CH_USER_COMMANDER, 1}}));
}

TEST(PlayerBindingsTest, MouseMotionTurnsTheSeatsMountBySensitivity) {
  const struct {
    uint32_t seat, axis;
    float motion;
    std::vector<t_sent> sent;
  } cases[] = {
      {PLAYER_GUNNER, 1, 100, {{CH_GUNNER_TRAVERSE, 0.2f}}},
      {PLAYER_GUNNER, 2, -50, {{CH_GUNNER_ELEVATION, 0.1f}}},
      {PLAYER_COMMANDER, 1, -10, {{CH_COMMANDER_TRAVERSE, -0.02f}}},
      {PLAYER_AAMG, 2, 10, {{CH_MG_ELEVATION, -0.02f}}},
      {PLAYER_DRIVER, 1, 100, {}},
      {PLAYER_GUNNER, 1, 0, {}},
  };
  for (const auto& c : cases) {
    t_seated s(c.seat);
    s.bindings.axis(c.axis, c.motion, s.unit);
    ASSERT_EQ(s.unit.sent.size(), c.sent.size()) << c.seat << " axis " << c.axis;
    for (size_t i = 0; i < c.sent.size(); ++i) {
      EXPECT_EQ(s.unit.sent[i].channel, c.sent[i].channel);
      EXPECT_FLOAT_EQ(s.unit.sent[i].value, c.sent[i].value);
    }
  }
}

// A held turning key turns the mount by its rate for each tick's time; the zoom doubles per step
// up to 8.
TEST(PlayerBindingsTest, HeldKeysTurnPerTickAndZoomDoubles) {
  t_seated s(PLAYER_GUNNER);
  s.bindings.key(0x27, true, s.unit);
  s.bindings.tick(0.5f, s.unit);
  ASSERT_EQ(s.unit.sent.size(), 1u);
  EXPECT_EQ(s.unit.sent[0].channel, CH_GUNNER_TRAVERSE);
  EXPECT_FLOAT_EQ(s.unit.sent[0].value, 0.3f);
  s.bindings.key(0x27, false, s.unit);
  s.unit.sent.clear();
  s.bindings.tick(0.5f, s.unit);
  EXPECT_TRUE(s.unit.sent.empty());
  const float zooms[] = {2, 4, 8, 8};
  for (float z : zooms) {
    s.bindings.key('Z', true, s.unit);
    EXPECT_EQ(s.bindings.zoom(), z);
  }
}

// The starter is held, tick after tick, while the driver asks to move and the engine stands; the
// engine key starts a standing engine and stops a running one.
TEST(PlayerBindingsTest, TheStarterIsHeldUntilTheEngineRuns) {
  t_seated s(PLAYER_DRIVER);
  s.bindings.key('W', true, s.unit);
  s.unit.sent.clear();
  for (int i = 0; i < 3; ++i) s.bindings.tick(0.025f, s.unit);
  EXPECT_EQ(s.unit.sent, (std::vector<t_sent>(3, {CH_ENGINE, 1})));
  s.unit.answers[CH_ENGINE] = 1;
  s.unit.sent.clear();
  s.bindings.tick(0.025f, s.unit);
  EXPECT_TRUE(s.unit.sent.empty());
  s.bindings.key('E', true, s.unit);
  EXPECT_EQ(s.unit.sent, (std::vector<t_sent>{{CH_ENGINE, 0}}));
  s.bindings.key('W', false, s.unit);
  s.unit.answers[CH_ENGINE] = 0;
  s.bindings.key('E', true, s.unit);
  s.unit.sent.clear();
  s.bindings.tick(0.025f, s.unit);
  EXPECT_EQ(s.unit.sent, (std::vector<t_sent>{{CH_ENGINE, 1}}));
}

// A binding that asks for Shift acts only with Shift held; one with the key-up flag on release.
TEST(PlayerBindingsTest, ModifiersAndKeyUpDecideWhenABindingActs) {
  t_controls c;
  c.seats[SEAT_COMMON].push_back({Key("lights_1", 'L', KEYBIND_LSHIFT, KEYBIND_LSHIFT)});
  c.seats[SEAT_COMMON].push_back({Key("hatches_1", 'O', KEYBIND_KEYUP)});
  t_player_bindings b;
  b.set_controls(c);
  t_recording_unit unit;
  b.take_seat(PLAYER_COMMANDER, unit);
  unit.sent.clear();
  EXPECT_FALSE(b.key('L', true, unit));
  b.key(0x10, true, unit);
  EXPECT_TRUE(b.key('L', true, unit));
  EXPECT_EQ(unit.sent, (std::vector<t_sent>{{CH_LIGHTS, 1}}));
  unit.sent.clear();
  b.key('O', true, unit);
  EXPECT_TRUE(unit.sent.empty());
  b.key('O', false, unit);
  EXPECT_EQ(unit.sent, (std::vector<t_sent>{{CH_HATCHES, 1}}));
}

TEST(PlayerBindingsTest, SeatNamesOfTheUserObject) {
  const std::pair<const char*, uint32_t> cases[] = {
      {"driver", PLAYER_DRIVER}, {"gunner", PLAYER_GUNNER}, {"commander", PLAYER_COMMANDER},
      {"aamg", PLAYER_AAMG},     {"", PLAYER_DRIVER},       {"pilot", PLAYER_DRIVER}};
  for (const auto& [name, seat] : cases) EXPECT_EQ(outside::SeatFromName(name), seat) << name;
}

}  // namespace
