// The common vehicle state record on the test chassis: who writes and who reads by object mode,
// its sizes and its bytes word by word, the damage events it carries once, short and hostile
// records from a peer, and the helicopter's extra word.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "t_state_buffer.h"
#include "test_vehicle.h"
#include "vehicle/replication/t_vehicle_state.h"

namespace {

using physic_fakes::t_test_vehicle;

std::unique_ptr<t_test_vehicle> ModeVehicle(uint32_t mode, const char* instance = "v") {
  t_create_ctx ctx(instance, nullptr, nullptr, nullptr);
  auto v = std::make_unique<t_test_vehicle>(&ctx);
  t_msg_data set = t_msg_data::One(mode);
  v->Message(MSG_SET_MODE, &set);
  return v;
}

size_t Pack(h_vehicle& v, t_state_buffer& buffer) {
  const size_t before = buffer.size();
  t_msg_data msg = t_msg_data::One(reinterpret_cast<uintptr_t>(&buffer));
  v.Message(MSG_PACK_STATE, &msg);
  return buffer.size() - before;
}

void Unpack(h_vehicle& v, t_state_buffer& buffer) {
  t_msg_data msg = t_msg_data::One(reinterpret_cast<uintptr_t>(&buffer));
  v.Message(MSG_UNPACK_STATE, &msg);
}

t_state_buffer Received(const t_state_buffer& sent, size_t size) {
  const auto& b = sent.bytes();
  return t_state_buffer(std::vector<uint8_t>(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(size)));
}

uint32_t WordAt(const t_state_buffer& b, size_t offset) {
  uint32_t w;
  std::memcpy(&w, b.bytes().data() + offset, 4);
  return w;
}

// A source whose every field has a value of its own.
std::unique_ptr<t_test_vehicle> BusySource() {
  auto v = ModeVehicle(3, "src");
  matrix_rotation_y(&v->hull.rotation, 0.5f);
  v->hull.rotation._41 = 7.0f;
  v->hull.position = t_vec3(10, 20, 30);
  v->hull.velocity = t_vec3(1, 2, 3);
  v->hull.angular_velocity = t_vec3(0.1f, 0.2f, 0.3f);
  v->m_engine.fuel = 1000.0;
  v->m_engine.temperature = 350.0f;
  v->m_engine.omega = 180.0f;
  v->m_engine.charge = 42.0f;
  v->m_engine.starter_engaged = 1;
  v->m_settle_time = 2.5f;
  v->m_max_strength = 3.0f;
  v->m_integrity = 0.75f;
  v->m_hit_by_user = 1;
  v->m_damaged_state = 0x41;
  return v;
}

TEST(VehicleStateTest, SourcesWriteAndRecordSizesFollowTheEvents) {
  struct t_case {
    uint32_t mode;
    std::vector<std::pair<std::string, std::string>> events;
    size_t bytes;
  } cases[] = {
      {0, {}, 0},
      {1, {{"", ""}}, 0},
      {2, {}, 144},
      {3, {}, 144},
      {2, {{"", ""}}, 168},
      {2, {{"i_t34:a", "i_brdm:b"}}, 183},
      {3, {{"i_t34:a", "i_brdm:b"}, {"", "x"}}, 208},
  };
  for (const t_case& c : cases) {
    SCOPED_TRACE(c.mode);
    auto v = ModeVehicle(c.mode);
    for (const auto& [attacker, target] : c.events) v->m_damage_events.emplace_back(attacker, target, 1, 2, 0, 1);
    t_state_buffer buffer;
    EXPECT_EQ(Pack(*v, buffer), c.bytes);
    if (c.bytes) {
      EXPECT_EQ(WordAt(buffer, 140), c.events.size());
    }
  }
}

TEST(VehicleStateTest, AnEventTravelsOnce) {
  auto v = ModeVehicle(3);
  v->m_damage_events.emplace_back("i_t34:a", "i_testveh:v", 1, 2, 0, 1);
  t_state_buffer buffer;
  EXPECT_EQ(Pack(*v, buffer), 144u + 4 + 7 + 4 + 11 + 16);
  EXPECT_TRUE(v->damage_events().empty());
  t_state_buffer second;
  EXPECT_EQ(Pack(*v, second), 144u);
  EXPECT_EQ(WordAt(second, 140), 0u);
}

TEST(VehicleStateTest, AFollowerTakesEveryFieldAndQueuesTheEvents) {
  auto source = BusySource();
  source->m_damage_events.emplace_back("i_t34:a", "i_testveh:src", 120.0f, -1.0f, 1, 0);
  source->m_damage_events.emplace_back("", "i_testveh:src", 5.0f, 0.5f, 0, 1);
  t_state_buffer buffer;
  Pack(*source, buffer);
  // The writer refreshed the forward axis and the cached copies.
  EXPECT_NEAR(source->m_forward.x, std::sin(0.5f), 1e-6f);
  EXPECT_EQ(source->m_position.y, 20.0f);

  auto follower = ModeVehicle(0, "dst");
  follower->m_damage_events.emplace_back("old", "dst", 0, 0, 0, 0);
  Unpack(*follower, buffer);
  EXPECT_EQ(buffer.underruns(), 0);
  EXPECT_EQ(buffer.remaining(), 0u);
  EXPECT_EQ(std::memcmp(&follower->hull.rotation, &source->hull.rotation, sizeof(t_matrix)), 0);
  EXPECT_EQ(follower->hull.position.z, 30.0f);
  EXPECT_EQ(follower->hull.velocity.y, 2.0f);
  EXPECT_EQ(follower->hull.angular_velocity.x, 0.1f);
  EXPECT_NEAR(follower->hull.forward.z, std::cos(0.5f), 1e-6f);
  EXPECT_EQ(follower->m_forward.x, follower->hull.forward.x);
  EXPECT_EQ(follower->m_position.x, 10.0f);
  EXPECT_EQ(follower->m_velocity.z, 3.0f);
  EXPECT_EQ(follower->m_engine.fuel, 1000.0);
  EXPECT_EQ(follower->m_engine.temperature, 350.0f);
  EXPECT_EQ(follower->m_engine.omega, 180.0f);
  EXPECT_EQ(follower->m_engine.charge, 42.0f);
  EXPECT_EQ(follower->m_engine.starter_engaged, 1);
  EXPECT_EQ(follower->m_settle_time, 2.5f);
  EXPECT_EQ(follower->get_strength(), 2.25f);
  EXPECT_EQ(follower->m_hit_by_user, 1u);
  EXPECT_EQ(follower->m_damaged_state, 0x41u);
  ASSERT_EQ(follower->damage_events().size(), 3u);  // appended to what was waiting
  const t_damage_event& e = follower->damage_events()[1];
  EXPECT_EQ(e.attacker, "i_t34:a");
  EXPECT_EQ(e.target, "i_testveh:src");
  EXPECT_EQ(e.energy, 120.0f);
  EXPECT_EQ(e.armour_ratio, -1.0f);
  EXPECT_EQ(e.killed, 1);
  EXPECT_EQ(e.hit, 0);
  EXPECT_EQ(follower->damage_events()[2].attacker, "");

  // A source reads nothing: the read position stays.
  auto other_source = ModeVehicle(2);
  buffer.rewind();
  Unpack(*other_source, buffer);
  EXPECT_EQ(buffer.position(), 0u);
  EXPECT_EQ(other_source->hull.position.z, 0.0f);
}

TEST(VehicleStateTest, FractionalFuelTravelsAsAFloat) {
  auto source = ModeVehicle(2);
  source->m_engine.fuel = 0.1;
  t_state_buffer buffer;
  Pack(*source, buffer);
  auto follower = ModeVehicle(0);
  Unpack(*follower, buffer);
  EXPECT_EQ(follower->m_engine.fuel, static_cast<double>(0.1f));
}

// A record cut after its pose reads the rest as zeros; one cut inside its orientation matrix
// carries no rotation and is refused whole. Either way each missing field counts an underrun.
TEST(VehicleStateTest, AShortRecordLeavesTheRestAtZeroAndCountsEachField) {
  auto source = BusySource();
  t_state_buffer sent;
  Pack(*source, sent);
  struct t_case {
    size_t bytes;
    int32_t underruns;
    bool refused;
  } cases[] = {{100, 11, false}, {40, 20, true}, {0, 30, true}};
  for (const t_case& c : cases) {
    SCOPED_TRACE(c.bytes);
    t_state_buffer received = Received(sent, c.bytes);
    auto follower = ModeVehicle(0);
    follower->m_damage_events.clear();
    follower->hull.position = t_vec3(-1, -1, -1);
    follower->m_engine.charge = 7.0f;
    const t_matrix before = follower->hull.rotation;
    Unpack(*follower, received);
    EXPECT_EQ(received.underruns(), c.underruns);
    EXPECT_EQ(std::memcmp(&follower->hull.rotation, c.refused ? &before : &source->hull.rotation, sizeof(t_matrix)), 0);
    EXPECT_EQ(follower->hull.position.y, c.refused ? -1.0f : 20.0f);
    EXPECT_EQ(follower->m_engine.charge, c.refused ? 7.0f : 0.0f);
    if (!c.refused) {
      EXPECT_EQ(follower->hull.angular_velocity.z, 0.3f);
      EXPECT_EQ(follower->m_engine.fuel, 0.0);
      EXPECT_EQ(follower->m_settle_time, 0.0f);
      EXPECT_EQ(follower->m_engine.starter_engaged, 0);
      EXPECT_EQ(follower->m_integrity, 0.0f);
      EXPECT_EQ(follower->m_damaged_state, 0u);
    }
    EXPECT_TRUE(follower->damage_events().empty());
  }
}

// A record written field by field, as a peer might send it.
t_state_buffer Record(uint32_t starter_word, uint32_t event_count, const std::function<void(t_state_buffer&)>& tail) {
  t_state_buffer b;
  b.write_matrix(t_matrix());
  for (int i = 0; i < 3; ++i) b.write_vec3(t_vec3(1, 2, 3));
  for (float f : {500.0f, 300.0f, 100.0f, 60.0f, 1.0f}) b.write_float(f);
  b.write_dword(starter_word);
  for (float f : {1.0f, 1.0f}) b.write_float(f);
  b.write_dword(0);
  b.write_dword(0);
  b.write_dword(event_count);
  if (tail) tail(b);
  return b;
}

TEST(VehicleStateTest, AnyNonZeroStarterWordIsEngaged) {
  for (uint32_t word : {0u, 1u, 7u, 0x80000000u}) {
    t_state_buffer b = Record(word, 0, nullptr);
    auto follower = ModeVehicle(0);
    Unpack(*follower, b);
    EXPECT_EQ(follower->m_engine.starter_engaged, word != 0 ? 1 : 0) << word;
  }
}

TEST(VehicleStateTest, AStringLongerThanTheRestStaysEmpty) {
  t_state_buffer b = Record(0, 1, [](t_state_buffer& t) {
    t.write_dword(1000);  // the attacker's count, far past the end
    t.write_string("i_t34:a");
    for (float f : {5.0f, 0.5f, 0.0f, 1.0f}) t.write_float(f);
  });
  auto follower = ModeVehicle(0);
  follower->m_damage_events.clear();
  Unpack(*follower, b);
  ASSERT_EQ(follower->damage_events().size(), 1u);
  const t_damage_event& e = follower->damage_events()[0];
  EXPECT_EQ(e.attacker, "");
  // The next field is read from behind the count word: the target name.
  EXPECT_EQ(e.target, "i_t34:a");
  EXPECT_EQ(e.energy, 5.0f);
}

TEST(VehicleStateTest, APeersEventCountIsBoundedByTheBytesLeft) {
  // A well-formed list reads whole.
  t_state_buffer good = Record(0, 3, [](t_state_buffer& t) {
    for (const char* name : {"a", "", "i_leo:c"}) {
      t.write_string(name);
      t.write_string("i_testveh:v");
      for (uint32_t w : {1u, 2u, 3u, 4u}) t.write_dword(w);
    }
  });
  auto follower = ModeVehicle(0);
  Unpack(*follower, good);
  ASSERT_EQ(follower->damage_events().size(), 3u);
  EXPECT_EQ(follower->damage_events()[2].attacker, "i_leo:c");
  EXPECT_EQ(good.underruns(), 0);

  // A count of 0xFFFFFFFF over a 30-byte tail: one event at most, at once.
  t_state_buffer hostile = Record(0, 0xFFFFFFFFu, [](t_state_buffer& t) {
    const uint8_t zeros[30] = {};
    t.write_bytes(zeros, sizeof zeros);
  });
  auto victim = ModeVehicle(0);
  victim->m_damage_events.clear();
  Unpack(*victim, hostile);
  EXPECT_LE(victim->damage_events().size(), 1u);
  EXPECT_LE(hostile.underruns(), 1);

  // A tail that runs out inside an event ends the list there.
  t_state_buffer cut = Record(0, 40, [](t_state_buffer& t) {
    for (int i = 0; i < 2; ++i) {
      t.write_string("");
      t.write_string("");
      for (uint32_t w : {1u, 2u, 3u, 4u}) t.write_dword(w);
    }
    t.write_string("i_t34:attacker-with-a-long-name");
  });
  auto reader = ModeVehicle(0);
  reader->m_damage_events.clear();
  Unpack(*reader, cut);
  EXPECT_EQ(reader->damage_events().size(), 3u);
  EXPECT_EQ(reader->damage_events()[2].attacker, "i_t34:attacker-with-a-long-name");
  EXPECT_EQ(reader->damage_events()[2].energy, 0.0f);
}

// A record whose pose no source could send (a word not a number, an orientation that is not a
// rotation, a place far off the map; the test's vehicles have no world, so the largest map) is
// refused whole: the follower keeps its pose and everything else, and the buffer still moves
// past the record.
TEST(VehicleStateTest, ARecordWithABadPoseIsRefusedWhole) {
  auto source = BusySource();
  t_state_buffer sent;
  Pack(*source, sent);
  struct t_case {
    const char* name;
    size_t offset;  // the word changed
    float value;
    bool refused;
  } cases[] = {
      {"an orientation word not a number", 20, NAN, true},
      {"a place not finite", 64, INFINITY, true},
      {"a velocity not finite", 80, -INFINITY, true},
      {"a spin not a number", 96, NAN, true},
      {"an orientation scaled by 10^6", 0, 1e6f, true},
      {"an orientation sheared", 4, 0.5f, true},
      {"a mirrored orientation", 40, -1.0f, true},
      {"a translation in the orientation that puts it off the map", 48, 1e6f, true},
      {"a projection in the orientation", 12, 0.5f, true},
      {"a place a million metres off", 64, 1e6f, true},
      {"a place 100 km below", 68, -1e5f, true},
      {"an orientation off a rotation by a drift of 0.4%", 0, 0.881f, false},
      {"a place just beyond the map's edge", 64, 1044.0f, false},
  };
  for (const t_case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes = sent.bytes();
    std::memcpy(bytes.data() + c.offset, &c.value, 4);
    t_state_buffer received(bytes);
    auto follower = ModeVehicle(0);
    follower->hull.position = t_vec3(-1, -1, -1);
    follower->hull.velocity = t_vec3(-2, -2, -2);
    follower->hull.angular_velocity = t_vec3(-3, -3, -3);
    follower->m_engine.charge = 7.0f;
    const t_matrix before = follower->hull.rotation;
    Unpack(*follower, received);
    if (c.refused) {
      EXPECT_EQ(std::memcmp(&follower->hull.rotation, &before, sizeof(t_matrix)), 0);
      EXPECT_EQ(follower->hull.position, t_vec3(-1, -1, -1));
      EXPECT_EQ(follower->hull.velocity, t_vec3(-2, -2, -2));
      EXPECT_EQ(follower->hull.angular_velocity, t_vec3(-3, -3, -3));
      EXPECT_EQ(follower->m_engine.charge, 7.0f);
    } else {
      // Taken as it stands, byte for byte.
      EXPECT_EQ(std::memcmp(&follower->hull.rotation, bytes.data(), sizeof(t_matrix)), 0);
      EXPECT_EQ(std::memcmp(&follower->hull.position, bytes.data() + 64, sizeof(t_vec3)), 0);
      EXPECT_EQ(follower->m_engine.charge, 42.0f);
    }
    for (float f : {follower->hull.forward.x, follower->hull.forward.y, follower->hull.forward.z})
      EXPECT_TRUE(std::isfinite(f));
    EXPECT_EQ(received.remaining(), 0u);
  }
}

// A chassis whose record carries one word more after the starter charge, as the helicopter's.
class t_rotor_vehicle final : public t_test_vehicle {
 public:
  explicit t_rotor_vehicle(t_create_ctx* ctx) : t_test_vehicle(ctx) {}
  float rotor_speed = 0;
  bool get_state_extra_word(float* word) override {
    *word = rotor_speed;
    return true;
  }
  void set_state_extra_word(float word) override { rotor_speed = word; }
};

TEST(VehicleStateTest, TheExtraWordFollowsTheStarterCharge) {
  t_create_ctx ctx("heli", nullptr, nullptr, nullptr);
  t_rotor_vehicle source(&ctx), follower(&ctx);
  t_msg_data mode = t_msg_data::One(2);
  source.Message(MSG_SET_MODE, &mode);
  source.rotor_speed = 31.5f;
  source.m_engine.charge = 42.0f;
  source.m_settle_time = 2.5f;
  t_state_buffer buffer;
  EXPECT_EQ(Pack(source, buffer), 148u);
  float at116 = 0;
  std::memcpy(&at116, buffer.bytes().data() + 116, 4);
  EXPECT_EQ(at116, 31.5f);
  Unpack(follower, buffer);
  EXPECT_EQ(follower.rotor_speed, 31.5f);
  EXPECT_EQ(follower.m_engine.charge, 42.0f);
  EXPECT_EQ(follower.m_settle_time, 2.5f);
  EXPECT_EQ(buffer.remaining(), 0u);
}

std::string Hex(const t_state_buffer& b) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (uint8_t byte : b.bytes()) {
    out += digits[byte >> 4];
    out += digits[byte & 15];
  }
  return out;
}

// A source whose every field holds a value of its own that reads plainly in hex: the matrix
// 1..16, the vectors 17..25, the engine 26..29, the settle time 31 and the strength 32, then two
// events.
void FillNumbered(t_test_vehicle& v) {
  float* m = &v.hull.rotation._11;
  for (int i = 0; i < 16; ++i) m[i] = static_cast<float>(i + 1);
  v.hull.position = t_vec3(17, 18, 19);
  v.hull.velocity = t_vec3(20, 21, 22);
  v.hull.angular_velocity = t_vec3(23, 24, 25);
  v.m_engine.fuel = 26.0;
  v.m_engine.temperature = 27.0f;
  v.m_engine.omega = 28.0f;
  v.m_engine.charge = 29.0f;
  v.m_settle_time = 31.0f;
  v.m_engine.starter_engaged = 1;
  v.m_max_strength = 32.0f;
  v.m_integrity = 0.5f;
  v.m_hit_by_user = 1;
  v.m_damaged_state = 0x41;
  v.m_damage_events.clear();
  v.m_damage_events.emplace_back("i_t34:a", "v", 2.0f, -1.0f, 1, 0);
  v.m_damage_events.emplace_back("", "i_t34:a", 0.5f, 1.0f, 0, 1);
}

// The record's bytes in record order, the extra word (30.0) where a class carries one; spaces
// only part the words for the reader.
std::string NumberedRecord(bool extra_word) {
  std::string rows[] = {
      "0000803F 00000040 00004040 00008040 0000A040 0000C040 0000E040 00000041",  // orientation
      "00001041 00002041 00003041 00004041 00005041 00006041 00007041 00008041",
      "00008841 00009041 00009841",           // position
      "0000A041 0000A841 0000B041",           // velocity
      "0000B841 0000C041 0000C841",           // angular velocity
      "0000D041 0000D841 0000E041 0000E841",  // fuel, temperature, rotation speed, starter charge
      extra_word ? "0000F041" : "",
      "0000F841 01000000",                    // settle time, starter engaged
      "00000042 0000003F 01000000 41000000",  // maximum strength, integrity, hit by user, damaged mask
      "02000000",                             // event count
      // each event: attacker, target, energy, armour ratio, killed, hit
      "07000000 695F7433343A61 01000000 76 00000040 000080BF 01000000 00000000",
      "00000000 07000000 695F7433343A61 0000003F 0000803F 00000000 01000000",
  };
  std::string hex;
  for (const std::string& row : rows)
    for (char c : row)
      if (c != ' ') hex += c;
  return hex;
}

// The record of the plain chassis and of one with an extra word.
struct t_layout_case {
  const char* name;
  bool extra_word;
};
constexpr t_layout_case LAYOUT_CASES[] = {{"plain", false}, {"extra word", true}};

std::unique_ptr<t_test_vehicle> LayoutVehicle(const t_layout_case& c, uint32_t mode, const char* instance) {
  t_create_ctx ctx(instance, nullptr, nullptr, nullptr);
  std::unique_ptr<t_test_vehicle> v;
  if (c.extra_word) {
    auto rotor = std::make_unique<t_rotor_vehicle>(&ctx);
    rotor->rotor_speed = 30.0f;
    v = std::move(rotor);
  } else {
    v = std::make_unique<t_test_vehicle>(&ctx);
  }
  t_msg_data set = t_msg_data::One(mode);
  v->Message(MSG_SET_MODE, &set);
  return v;
}

// The record a numbered source of the case's class writes.
t_state_buffer NumberedPack(const t_layout_case& c) {
  auto source = LayoutVehicle(c, 2, "src");
  FillNumbered(*source);
  t_state_buffer buffer;
  Pack(*source, buffer);
  return buffer;
}

TEST(VehicleStateTest, TheRecordKeepsItsBytes) {
  for (const t_layout_case& c : LAYOUT_CASES) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Hex(NumberedPack(c)), NumberedRecord(c.extra_word));
  }
}

TEST(VehicleStateTest, ARecordReadAndWrittenAgainKeepsItsBytes) {
  for (const t_layout_case& c : LAYOUT_CASES) {
    SCOPED_TRACE(c.name);
    // A numbered source whose orientation is a turn (with a translation row): a follower takes
    // only an orientation that is a rotation.
    auto source = LayoutVehicle(c, 2, "src");
    FillNumbered(*source);
    matrix_rotation_y(&source->hull.rotation, 0.5f);
    source->hull.rotation._41 = 7.0f;
    t_state_buffer sent;
    Pack(*source, sent);

    // A follower takes the record, then becomes a source and writes what it took.
    auto follower = LayoutVehicle(c, 0, "dst");
    follower->m_damage_events.clear();
    if (auto* rotor = dynamic_cast<t_rotor_vehicle*>(follower.get())) rotor->rotor_speed = 0;
    t_state_buffer received(sent.bytes());
    Unpack(*follower, received);
    EXPECT_EQ(received.underruns(), 0);
    EXPECT_EQ(received.remaining(), 0u);
    t_msg_data mode = t_msg_data::One(2);
    follower->Message(MSG_SET_MODE, &mode);
    t_state_buffer again;
    Pack(*follower, again);
    EXPECT_EQ(Hex(again), Hex(sent));
  }
}

}  // namespace
