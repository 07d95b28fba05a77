// The flora manager: its kinds from the flora group, forwarding, the segment answer, the log of
// a recording world and its replay from untrusted bytes, and its parameter.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "h_unit.h"
#include "i_floraman.h"
#include "land_fixture.h"
#include "log.h"
#include "saved_bytes.h"
#include "streams.h"
#include "t_bin_reader.h"
#include "t_state_buffer.h"
#include "world_objects.h"

namespace {

// A flora kind that records what it receives and answers segments from its settings.
class t_fake_kind final : public i_floraeff {
 public:
  // The order list belongs to the test and may be null. Kinds that share one list write their
  // names into it as they are asked, so it shows the order across kinds.
  t_fake_kind(i_objman* man, const std::string& instance, std::vector<std::string>* order = nullptr)
      : i_floraeff(man, "i_floraeff:" + instance, OF_CACHED), m_order(order) {}
  // The sphere is copied, so a test can compare it after the call without relying on the caller's
  // pointer. The unit in affect_shape is kept as a bare pointer, because tests check its identity.
  int32_t affect_sphere(const t_sphere* s, float a, float b, float c, uint32_t d) override {
    spheres.push_back({*s, a, b, c, d});
    return 0;
  }
  int32_t affect_shape(const t_node_box* box, const t_vec3* v, float mass, h_unit* object, uint32_t c) override {
    shapes.push_back({*box, *v, mass, object, c});
    return 0;
  }
  // A clearing kind writes 1, while the manager is expected to answer 0. A manager that handed the
  // kind's value through would therefore show up in the bounds test.
  int32_t shape_clear(const t_vec3*, const t_vec3*, float, int32_t* a) override {
    ++clears;
    if (clear == 0) *a = 1;
    return clear;
  }
  // The weight is written only along with a 0 answer, so a kind that meets nothing leaves the
  // query as an earlier kind set it.
  int32_t test_segment(t_flora_query* q) override {
    if (m_order) m_order->push_back(GetName());
    ++asked;
    if (answer == 0) q->weight = weight;
    return answer;
  }
  struct t_sphere_call {
    t_sphere sphere;
    float a, b, c;
    uint32_t d;
  };
  struct t_shape_call {
    t_node_box box;
    t_vec3 velocity;
    float mass;
    h_unit* object;
    uint32_t c;
  };
  std::vector<t_sphere_call> spheres;
  std::vector<t_shape_call> shapes;
  int asked = 0;
  int clears = 0;
  int32_t clear = 1;  // what shape_clear answers
  // By default a kind meets nothing; a test sets 0 to make it answer and write its weight.
  int32_t answer = 1;
  float weight = 0;

 private:
  std::vector<std::string>* m_order;
};

// A world with a flora manager (created without a stream) and kinds added to a group.
struct t_flora_world {
  h_objman man{"", test_support::unit_bin()};
  i_floraman* flora = nullptr;

  t_flora_world() { flora = dynamic_cast<i_floraman*>(Create("i_floraman", "floraman")); }
  // Without bytes the context carries a null reader and the object starts from its defaults. With
  // bytes, the reader and context live on this stack frame, so the object has to finish reading
  // while it is being created. A null result is not added to the manager and is returned as it is.
  h_object* Create(const std::string& iface, const std::string& instance, const std::string* bytes = nullptr) {
    t_bin_reader reader(bytes ? std::string_view(*bytes) : std::string_view());
    t_create_ctx ctx(instance, &man, nullptr, bytes ? &reader : nullptr);
    h_object* o = GetFactory()->Create(iface, &ctx);
    if (o) man.AddToGroup(o, nullptr);
    return o;
  }
  // The kind is added twice: once with no group, once to the named group where a flora manager
  // looks for it. Call this before Link(), since the manager takes its kinds from the group when
  // it handles MSG_LINK.
  t_fake_kind* Kind(const std::string& instance, const char* group = "flora",
                    std::vector<std::string>* order = nullptr) {
    auto* k = new t_fake_kind(&man, instance, order);
    man.AddToGroup(k, nullptr);
    man.AddToGroup(k, group);
    return k;
  }
  // Gives null when nothing was created or when the created object is not an h_unit.
  h_unit* Unit(const std::string& spec) {
    t_msg_create c(spec, nullptr, nullptr, 1);
    man.Message(MSG_CREATE, &c);
    return dynamic_cast<h_unit*>(c.created);
  }
  void Link() { flora->Message(MSG_LINK, nullptr); }
  // The tests below expect requests to be logged in modes 2 and 3 and only forwarded in 0, 1 and
  // 4.
  void Mode(uint32_t mode) {
    t_msg_data m = t_msg_data::One(mode);
    flora->Message(MSG_SET_MODE, &m);
  }
  // The buffer's address travels as an integer in the message data, so the manager must fill it
  // before Message returns. Packing also empties the log, so a second call gives only what was
  // requested since the first.
  t_state_buffer Pack() {
    t_state_buffer b;
    t_msg_data m = t_msg_data::One(reinterpret_cast<uintptr_t>(&b));
    EXPECT_EQ(flora->Message(MSG_PACK_STATE, &m), 0);
    return b;
  }
  // The buffer is taken by reference because reading moves its position, which tests check
  // afterwards. The answer must be 0 even for a log that is cut short.
  void Unpack(t_state_buffer& b) {
    t_msg_data m = t_msg_data::One(reinterpret_cast<uintptr_t>(&b));
    EXPECT_EQ(flora->Message(MSG_UNPACK_STATE, &m), 0);
  }
};

// Box(5) has position (5, 6, 7) and matrix entries 5 to 20, row by row, with m[2][3] = 5 + 2 * 4 +
// 3 = 16. No two matrix entries are equal, so a transposed or shifted matrix fails the comparison.
t_node_box Box(float base) {
  t_node_box box{};
  box.position = t_vec3(base, base + 1, base + 2);
  box.half_extents = t_vec3(1.5f, 1, 3);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) box.matrix.m[r][c] = base + float(r * 4 + c);
  return box;
}

// Copying the bytes keeps the exact bit pattern, where a cast would convert the value: 1.0f gives
// 0x3F800000, not 1.
uint32_t Bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

// Little-endian words and bytes, for the expected wire layouts.
struct t_bytes {
  std::vector<uint8_t> b;
  // Shifting makes the byte order independent of the host: u32(2) appends 02 00 00 00. Returning
  // *this lets a record be written as one chain.
  t_bytes& u32(uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
    return *this;
  }
  t_bytes& f(float v) { return u32(Bits(v)); }
  // A length word and then the characters, with no terminator. "i_testunit:tank" takes 4 + 15 = 19
  // bytes, and an empty name takes four zero bytes.
  t_bytes& text(const std::string& s) {
    u32(uint32_t(s.size()));
    b.insert(b.end(), s.begin(), s.end());
    return *this;
  }
  // Written float by float, so the layout does not depend on how the struct is laid out in memory:
  // 6 vector components and 16 matrix entries, 22 * 4 = 88 bytes.
  t_bytes& box(const t_node_box& x) {
    for (float v : {x.position.x, x.position.y, x.position.z, x.half_extents.x, x.half_extents.y, x.half_extents.z})
      f(v);
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) f(x.matrix.m[r][c]);
    return *this;
  }
};

// With no kinds a segment gets 1, meaning nothing was met, while both affect requests still answer
// 0. The null unit is a valid argument here.
TEST(FloraManagerTest, WithoutKindsNothingBlocks) {
  t_flora_world w;
  w.Link();
  t_flora_query q;
  EXPECT_EQ(w.flora->test_segment(&q), 1);
  t_sphere s{{1, 2, 3}, 4};
  const t_node_box box = Box(0);
  t_vec3 v(1, 0, 0);
  EXPECT_EQ(w.flora->affect_sphere(&s, 0.1f, 1.0f, 0, 0), 0);
  EXPECT_EQ(w.flora->affect_shape(&box, &v, 1000, nullptr, 0), 0);
}

// Asking does not stop at the first 0: each kind must be asked once even if the other has already
// answered.
TEST(FloraManagerTest, EveryKindIsAskedAndOneZeroAnswersZero) {
  t_flora_world w;
  std::vector<std::string> order;
  t_fake_kind* a = w.Kind("main", "flora", &order);
  t_fake_kind* b = w.Kind("bushes", "flora", &order);
  w.Link();
  a->answer = 0;
  a->weight = 1.0f;
  b->answer = 1;
  t_flora_query q;
  EXPECT_EQ(w.flora->test_segment(&q), 0);
  EXPECT_EQ(a->asked, 1);
  EXPECT_EQ(b->asked, 1);
  // Both answering: the last one to write wins.
  b->answer = 0;
  b->weight = 0.6f;
  EXPECT_EQ(w.flora->test_segment(&q), 0);
  // The test does not assume which kind the group lists first. The last name in the order list
  // tells whose weight should remain: 0.6 if it was b, 1.0 if it was a.
  EXPECT_EQ(q.weight, order.back() == b->GetName() ? 0.6f : 1.0f);
  a->answer = 1;
  b->answer = 1;
  EXPECT_EQ(w.flora->test_segment(&q), 1);
  // In the group's order, every time.
  ASSERT_EQ(order.size(), 6u);
  // Three queries to two kinds give six names. Entries 0 and 2 are the first kind asked in the
  // first and second query, and entries 0 and 1 are the two kinds of one query.
  EXPECT_EQ(order[0], order[2]);
  EXPECT_NE(order[0], order[1]);
}

TEST(FloraManagerTest, KindsComeFromItsGroupAndOnlyFloraKindsAreCalled) {
  t_flora_world w;
  t_fake_kind* in = w.Kind("main");
  t_fake_kind* elsewhere = w.Kind("other", "trees");
  // A member of the group that is not a flora kind (another manager) is left out.
  h_object* stranger = w.Create("i_floraman", "stranger");
  w.man.AddToGroup(stranger, "flora");
  std::vector<std::string> lines;
  // The sink is shared by the whole program and captures a local vector by reference, so it has to
  // be reset before that vector goes away.
  core::SetLogSink([&](std::string_view line) { lines.emplace_back(line); });
  w.Link();
  core::SetLogSink({});
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0],
            "i_floraman:floraman: flora: i_floraman:stranger in group \"flora\" is not a flora kind and is left out");
  t_sphere s{{0, 0, 0}, 1};
  w.flora->affect_sphere(&s, 1, 2, 3, 4);
  EXPECT_EQ(in->spheres.size(), 1u);
  EXPECT_TRUE(elsewhere->spheres.empty());

  // "Flora directory" names the group; it is read again on the next MSG_LINK.
  std::stringstream data(std::ios::in | std::ios::out | std::ios::binary);
  // The saved form of a manager is a dword followed by the group's name; the last test checks that
  // saving gives the same bytes.
  WriteDword(data, 0);
  WriteString(data, "trees");
  const std::string data_bytes = data.str();
  auto* trees = dynamic_cast<i_floraman*>(w.Create("i_floraman", "trees", &data_bytes));
  trees->Message(MSG_LINK, nullptr);
  trees->affect_sphere(&s, 1, 2, 3, 4);
  EXPECT_EQ(elsewhere->spheres.size(), 1u);
  EXPECT_EQ(in->spheres.size(), 1u);
  // Leaving the group takes effect at the next link, so the manager is linked again before the
  // request. The count staying at 1 shows the removed kind is no longer called.
  w.man.RemoveObject(elsewhere, "trees");
  trees->Message(MSG_LINK, nullptr);
  trees->affect_sphere(&s, 1, 2, 3, 4);
  EXPECT_EQ(elsewhere->spheres.size(), 1u);
}

// The arguments differ from one another, so two swapped on the way to the kind would be noticed.
TEST(FloraManagerTest, RequestsPassUnchanged) {
  t_flora_world w;
  t_fake_kind* k = w.Kind("main");
  h_unit* tank = w.Unit("i_testunit:tank");
  ASSERT_NE(tank, nullptr);
  w.Link();
  const t_sphere s{{1, 2, 3}, 2.0f};
  w.flora->affect_sphere(&s, 0.1f, 1.0f, 0.25f, 7);
  const t_node_box box = Box(5);
  const t_vec3 v(3, 0, -4);
  w.flora->affect_shape(&box, &v, 12000.0f, tank, 9);
  ASSERT_EQ(k->spheres.size(), 1u);
  EXPECT_EQ(k->spheres[0].sphere.centre, s.centre);
  EXPECT_EQ(k->spheres[0].sphere.radius, 2.0f);
  EXPECT_EQ(k->spheres[0].a, 0.1f);
  EXPECT_EQ(k->spheres[0].b, 1.0f);
  EXPECT_EQ(k->spheres[0].c, 0.25f);
  EXPECT_EQ(k->spheres[0].d, 7u);
  ASSERT_EQ(k->shapes.size(), 1u);
  EXPECT_EQ(std::memcmp(&k->shapes[0].box, &box, sizeof box), 0);
  EXPECT_EQ(k->shapes[0].velocity, v);
  EXPECT_EQ(k->shapes[0].mass, 12000.0f);
  EXPECT_EQ(k->shapes[0].object, tank);
  EXPECT_EQ(k->shapes[0].c, 9u);
}

TEST(FloraManagerTest, RecordingWorldPacksSphereAndShapeRequests) {
  t_flora_world w;
  h_unit* tank = w.Unit("i_testunit:tank");
  w.Kind("main");
  w.Link();
  w.Mode(2);
  const t_sphere s{{1, 2, 3}, 2.0f};
  w.flora->affect_sphere(&s, 0.1f, 1.0f, 0.5f, 0);
  const t_node_box box = Box(5);
  const t_vec3 v(3, 0, -4);
  w.flora->affect_shape(&box, &v, 12000.0f, tank, 0);
  t_state_buffer packed = w.Pack();
  t_bytes want;
  // The log starts with the number of records. Each record opens with its type, 0 for a sphere and
  // 1 for a shape, and a unit is written by name rather than by pointer.
  want.u32(2);
  want.u32(0).f(1).f(2).f(3).f(2).f(0.1f).f(1.0f).f(0.5f).u32(0);
  want.u32(1).box(box).f(3).f(0).f(-4).f(12000.0f).text("i_testunit:tank").u32(0);
  EXPECT_EQ(packed.bytes(), want.b);
  // In numbers: 4 for the count, 36 for the sphere and 131 for the shape, 171 bytes in all.
  EXPECT_EQ(packed.size(), 4u + (4 + 32) + (4 + 88 + 12 + 4 + (4 + 15) + 4));
  // The log is emptied: the next pack writes nothing.
  EXPECT_EQ(w.Pack().size(), 0u);
  // A shape request without a unit names none.
  w.flora->affect_shape(&box, &v, 1.0f, nullptr, 3);
  t_bytes none;
  none.u32(1).u32(1).box(box).f(3).f(0).f(-4).f(1.0f).text("").u32(3);
  EXPECT_EQ(w.Pack().bytes(), none.b);
}

// A unit's bounds are cleared (every shape request inside them answered 0 unasked) only when every
// kind clears them and no request would be logged.
TEST(FloraManagerTest, BoundsAreClearedOnlyWhenEveryKindClearsThemAndNothingIsLogged) {
  // With no kinds there is nothing to object, so the bounds count as cleared. Recording turns the
  // result to 1 even if all kinds clear, because a request skipped by the caller would be lost
  // from the log.
  struct t_case {
    const char* name;
    std::vector<int32_t> kinds;  // what each kind's shape_clear answers
    uint32_t mode;
    int32_t result;
  };
  const t_case cases[] = {
      {"no kinds", {}, 0, 0},
      {"one clear kind", {0}, 0, 0},
      {"clear kinds, following", {0, 0}, 1, 0},
      {"one kind that cannot tell", {0, 1}, 0, 1},
      {"clear kinds, recording", {0, 0}, 2, 1},
      {"clear kinds, recording too", {0}, 3, 1},
  };
  for (const t_case& c : cases) {
    SCOPED_TRACE(c.name);
    t_flora_world w;
    std::vector<t_fake_kind*> kinds;
    for (size_t i = 0; i < c.kinds.size(); ++i) {
      kinds.push_back(w.Kind("k" + std::to_string(i)));
      kinds.back()->clear = c.kinds[i];
    }
    w.Link();
    w.Mode(c.mode);
    const t_vec3 lo(-2, 0, -3), hi(4, 2, 5);
    // 7 is a value neither the manager nor a kind writes, so finding it afterwards proves a
    // refused query left the answer alone.
    int32_t answer = 7;
    EXPECT_EQ(w.flora->shape_clear(&lo, &hi, 2.5f, &answer), c.result);
    // The manager answers every shape request 0, so cleared bounds stand for that answer.
    EXPECT_EQ(answer, c.result == 0 ? 0 : 7);
    // A missing corner is refused in every case, including those that were just cleared.
    EXPECT_EQ(w.flora->shape_clear(nullptr, &hi, 2.5f, &answer), 1);
    // Asking about bounds must not reach the kinds as an actual shape request.
    for (t_fake_kind* k : kinds) EXPECT_TRUE(k->shapes.empty());
  }
}

TEST(FloraManagerTest, OtherModesForwardWithoutLogging) {
  for (uint32_t mode : {0u, 1u, 4u}) {
    t_flora_world w;
    t_fake_kind* k = w.Kind("main");
    w.Link();
    w.Mode(mode);
    const t_sphere s{{1, 2, 3}, 2.0f};
    w.flora->affect_sphere(&s, 0.1f, 1.0f, 0, 0);
    EXPECT_EQ(k->spheres.size(), 1u) << mode;
    w.Mode(2);  // a log would be packed now
    EXPECT_EQ(w.Pack().size(), 0u) << mode;
  }
}

TEST(FloraManagerTest, ReplayRepeatsBothRequestsOnTheKinds) {
  t_flora_world sender;
  sender.Unit("i_testunit:tank");
  h_unit* tank = sender.Unit("i_testunit:tank");
  // The sender has no kinds, so the log is shown to depend on the requests and the mode, not on
  // who receives them.
  sender.Link();
  sender.Mode(3);
  const t_sphere s{{1, 2, 3}, 2.0f};
  const t_node_box box = Box(5);
  const t_vec3 v(3, 0, -4);
  sender.flora->affect_sphere(&s, 0.1f, 1.0f, 0.5f, 6);
  sender.flora->affect_shape(&box, &v, 12000.0f, tank, 8);
  t_state_buffer packed = sender.Pack();

  t_flora_world receiver;
  t_fake_kind* k = receiver.Kind("main");
  h_unit* their_tank = receiver.Unit("i_testunit:tank");
  receiver.Link();
  t_state_buffer in(packed.bytes());
  receiver.Unpack(in);
  ASSERT_EQ(k->spheres.size(), 1u);
  EXPECT_EQ(k->spheres[0].sphere.centre, s.centre);
  EXPECT_EQ(k->spheres[0].a, 0.1f);
  EXPECT_EQ(k->spheres[0].c, 0.5f);
  EXPECT_EQ(k->spheres[0].d, 6u);
  ASSERT_EQ(k->shapes.size(), 1u);
  EXPECT_EQ(std::memcmp(&k->shapes[0].box, &box, sizeof box), 0);
  EXPECT_EQ(k->shapes[0].mass, 12000.0f);
  // The unit is found by its name in the receiving world, so the kind gets the receiver's own
  // object and not the sender's pointer.
  EXPECT_EQ(k->shapes[0].object, their_tank);
  EXPECT_EQ(k->shapes[0].c, 8u);
  EXPECT_EQ(in.remaining(), 0u);
  // Replayed requests are not logged again, and a recording world ignores a replay.
  receiver.Mode(2);
  EXPECT_EQ(receiver.Pack().size(), 0u);
  t_state_buffer again(packed.bytes());
  receiver.Unpack(again);
  EXPECT_EQ(k->spheres.size(), 1u);
  // Position 0 means the recording world did not read the buffer at all, not even the count.
  EXPECT_EQ(again.position(), 0u);
}

TEST(FloraManagerTest, EmptyLogRoundTrip) {
  t_flora_world w;
  t_fake_kind* k = w.Kind("main");
  w.Link();
  w.Mode(2);
  t_state_buffer packed = w.Pack();
  EXPECT_EQ(packed.size(), 0u);
  w.Mode(0);
  w.Unpack(packed);  // an empty buffer reads a count of 0
  EXPECT_TRUE(k->spheres.empty());
  // A zero count from another packer reads the same.
  t_bytes zero;
  zero.u32(0);
  t_state_buffer z(zero.b);
  w.Unpack(z);
  EXPECT_TRUE(k->spheres.empty());
  EXPECT_EQ(z.remaining(), 0u);
}

// The three names fail in different ways: an empty one, one of an existing object that is a flora
// kind and not a unit, and one that no object has. Dropping a record must not end the replay, or
// the records after it would be lost.
TEST(FloraManagerTest, ReplayDropsShapeRequestsThatNameNoUnit) {
  t_flora_world w;
  t_fake_kind* k = w.Kind("main");
  w.Link();
  const t_node_box box = Box(1);
  t_bytes b;
  b.u32(3);
  for (const char* name : {"", "i_floraeff:main", "i_testunit:gone"})
    b.u32(1).box(box).f(0).f(0).f(0).f(1.0f).text(name).u32(0);
  t_state_buffer in(b.b);
  w.Unpack(in);
  EXPECT_TRUE(k->shapes.empty());
  EXPECT_EQ(in.remaining(), 0u);  // each was read whole
}

TEST(FloraManagerTest, ReplayStopsAtTheFirstRecordThatIsNotWhole) {
  const t_node_box box = Box(1);
  // One sphere record is 36 bytes: the type word, seven floats and the last word. The shape record
  // below is 131 bytes.
  t_bytes whole;
  whole.u32(0).f(1).f(2).f(3).f(4).f(0.1f).f(1).f(0).u32(0);
  t_bytes shape;
  shape.u32(1).box(box).f(0).f(0).f(0).f(1.0f).text("i_testunit:tank").u32(0);
  struct t_case {
    const char* what;
    std::vector<uint8_t> bytes;
    // How many requests the kind should have received: those read whole before the replay stopped.
    size_t spheres, shapes;
  };
  // Appends b without its last cut bytes. The first list is taken by value, so calls can be nested
  // to build a log from pieces.
  auto cat = [](std::vector<uint8_t> a, const std::vector<uint8_t>& b, size_t cut = 0) {
    a.insert(a.end(), b.begin(), b.end() - long(cut));
    return a;
  };
  // The count is only an upper limit on what is read. Even 0xFFFFFFFF must give just the one
  // record that is there.
  const std::vector<uint8_t> count3 = t_bytes().u32(3).b, huge = t_bytes().u32(0xFFFFFFFFu).b;
  // Cutting 10 bytes from the shape takes its last word and 6 characters, leaving 9 of the 15 the
  // name's length promises. The first 108 bytes of a shape (4 + 88 + 12 + 4) end just before that
  // length, so the next case can put a huge one in its place. An unknown type has no known size,
  // so the whole sphere after it cannot be reached.
  const t_case cases[] = {
      {"all three whole", cat(cat(cat(count3, whole.b), shape.b), whole.b), 2, 1},
      {"a count beyond the records", cat(huge, whole.b), 1, 0},
      {"the last sphere cut", cat(cat(cat(count3, whole.b), shape.b), whole.b, 1), 1, 1},
      {"the shape's last word cut", cat(cat(count3, whole.b), shape.b, 2), 1, 0},
      {"the shape's name cut", cat(cat(count3, whole.b), shape.b, 10), 1, 0},
      {"a type word cut", cat(cat(count3, whole.b), t_bytes().u32(1).b, 2), 1, 0},
      {"an unknown type", cat(cat(count3, t_bytes().u32(2).b), whole.b), 0, 0},
      {"a name longer than the bytes",
       cat(cat(count3, std::vector<uint8_t>(shape.b.begin(), shape.b.begin() + 108)),
           t_bytes().u32(0x7FFFFFFFu).u32(0).b),
       0, 0},
      {"only a count", count3, 0, 0},
      {"a cut count", {1, 0}, 0, 0},
  };
  std::vector<std::string> lines;
  core::SetLogSink([&](std::string_view line) { lines.emplace_back(line); });
  for (const t_case& c : cases) {
    // A fresh world for each case keeps the counts from adding up. The unit must exist, or a whole
    // shape record would be dropped for its name and not counted.
    t_flora_world w;
    t_fake_kind* k = w.Kind("main");
    w.Unit("i_testunit:tank");
    w.Link();
    t_state_buffer in(c.bytes);
    w.Unpack(in);
    EXPECT_EQ(k->spheres.size(), c.spheres) << c.what;
    EXPECT_EQ(k->shapes.size(), c.shapes) << c.what;
  }
  // In the cut sphere case the records are numbered from 0: sphere 0, shape 1, sphere 2. After the
  // type word of the last one, 31 of its remaining 32 bytes are left, which is what the expected
  // line reports.
  core::SetLogSink({});
  // The reader says why it stopped: the record and the bytes that were left.
  EXPECT_NE(
      std::find(lines.begin(), lines.end(),
                "i_floraman:floraman: flora: the sphere request 2 of a replayed log is cut short (31 bytes left)"),
      lines.end());
}

TEST(FloraManagerTest, ParameterSavesLoadsAndDefaults) {
  t_flora_world w;
  EXPECT_EQ(w.flora->GetName(), "i_floraman:floraman");
  // FindObject answers 0 when the object is in the group. A manager made without a stream is in
  // the land group, while one loaded from bytes, further down, is not.
  EXPECT_EQ(w.man.FindObject("i_floraman:floraman, land", nullptr), 0);
  auto saved = [](h_object* o) {
    // Starting from -1 makes sure the 0 checked below was really set by the save.
    int32_t result = -1;
    std::string bytes = SavedBytes(o, &result);
    EXPECT_EQ(result, 0);
    return bytes;
  };
  auto data = [](const std::string& group) {
    std::stringstream s(std::ios::in | std::ios::out | std::ios::binary);
    WriteDword(s, 0);
    WriteString(s, group);
    return s.str();
  };
  EXPECT_EQ(saved(w.flora), data("flora"));
  const std::string bytes = data("shrubs");
  h_object* loaded = w.Create("i_floraman", "loaded", &bytes);
  EXPECT_EQ(w.man.FindObject("i_floraman:loaded, land", nullptr), 1);
  EXPECT_EQ(saved(loaded), bytes);
  // The defaults must replace the loaded group name, not just fill in a missing one.
  EXPECT_EQ(loaded->Message(MSG_DEFAULTS, nullptr), 0);
  EXPECT_EQ(saved(loaded), data("flora"));
}

}  // namespace
