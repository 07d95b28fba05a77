// The records that cross the unit interface and the effect services: field order, the words of
// fresh and built records, the channel value's typed access and the checked views.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "h_unit.h"
#include "t_effect_req.h"

namespace {

// A fresh record's words and the field order are checked where the records are declared.
TEST(UnitRecordsTest, BuiltCollisionRecordTakesItsFieldsInBuilderOrder) {
  static const uint32_t parts[2] = {7, 9};
  auto handler = [](h_unit*, h_object*, t_colhit*) -> int32_t { return 5; };
  t_colhit built(4, 12, {1, 2, 3}, {4, 5, 6}, 900.0f, handler, nullptr, 0, nullptr, nullptr, 33, parts, 2, 1.1f);
  EXPECT_EQ(built.kind, COLHIT_VEHICLE);
  EXPECT_EQ(built.material, 12);
  EXPECT_EQ(built.position, t_vec3(1, 2, 3));  // the builder takes the position first
  EXPECT_EQ(built.velocity, t_vec3(4, 5, 6));
  EXPECT_EQ(built.mass, 900.0f);
  EXPECT_EQ(built.on_contact(nullptr, nullptr, &built), 5);
  EXPECT_EQ(built.instance, 33u);
  EXPECT_EQ(built.parts[1], 9u);
  EXPECT_EQ(built.part_count, 2u);
  EXPECT_EQ(built.vector1, t_vec3());
  EXPECT_EQ(built.vector2, t_vec3());
  EXPECT_EQ(built.static_only + built.user, 0u);
}

TEST(UnitRecordsTest, HitRecordTakesItsFieldsInOrder) {
  const t_hit none;
  const t_ammo_data* ammo = reinterpret_cast<const t_ammo_data*>(&none);  // only passed through
  t_hit h(HIT_CONTACT, {1, 0, 0}, {2, 0, 0}, {0, 0, 300}, 12.5f, ammo, nullptr, nullptr);
  EXPECT_EQ(h.kind, 4u);
  EXPECT_EQ(h.end - h.start, t_vec3(1, 0, 0));
  EXPECT_EQ(h.velocity, t_vec3(0, 0, 300));
  EXPECT_EQ(h.energy, 12.5f);
  EXPECT_EQ(h.ammo, ammo);
  EXPECT_EQ(h.extra, 0.0f);
}

TEST(UnitRecordsTest, ChannelValueReadsAndWritesItsWords) {
  t_unit_value v;
  v.set_float(2.5f);
  EXPECT_EQ(v.type, UV_FLOAT);
  EXPECT_EQ(v.as_float(), 2.5f);
  EXPECT_EQ(v.value[0], 0x40200000u);

  // A bool is the low byte of the first word.
  v.value[0] = 0x100;
  EXPECT_FALSE(v.as_bool());
  v.value[0] = 0x201;
  EXPECT_TRUE(v.as_bool());
  v.set_bool(true);
  EXPECT_EQ(v.value[0], 1u);
  EXPECT_EQ(v.type, UV_BOOL);

  // A vector sits in words 1 to 3; word 0 keeps the caller's argument.
  v.set_int(-3);
  v.set_vector({1, 2, 3});
  EXPECT_EQ(v.type, UV_VECTOR);
  EXPECT_EQ(v.as_vector(), t_vec3(1, 2, 3));
  EXPECT_EQ(v.as_int(), -3);
}

TEST(UnitRecordsTest, RecordValueNumbersItsSixteenWordsInMemoryOrder) {
  // The record channels read words by number; word i must be the i-th 4-byte word in memory,
  // with the head's type word at word 4, because callers hand the record as raw bytes.
  t_unit_record r;
  for (int i = 0; i < 16; ++i) r.set_word(i, 100u + static_cast<uint32_t>(i));
  uint32_t raw[16];
  std::memcpy(raw, &r, sizeof raw);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(raw[i], 100u + static_cast<uint32_t>(i)) << i;
  EXPECT_EQ(r.type, 104u);
  EXPECT_EQ(r.value[3], 103u);

  r.set_vector_at(6, {1, -2, 3.5f});
  EXPECT_EQ(r.vector_at(6), t_vec3(1, -2, 3.5f));
  r.set_float_word(15, 0.25f);
  EXPECT_EQ(r.float_word(15), 0.25f);
  // It passes through the channel operations as their value record.
  t_unit_value* head = &r;
  EXPECT_EQ(head->value[0], 100u);
}

TEST(UnitRecordsTest, PlacementRecordIsACheckedMessageRecord) {
  t_unit_placement p(0.5f, 1, 2, 3);
  EXPECT_EQ(p.size, sizeof(t_unit_placement));
  EXPECT_EQ(AsRecord<t_unit_placement>(&p), &p);
  t_msg head;
  EXPECT_EQ(AsRecord<t_unit_placement>(&head), nullptr);
  // Heading, then x, y, z.
  const char* base = reinterpret_cast<const char*>(&p.heading);
  EXPECT_EQ(reinterpret_cast<const char*>(&p.x) - base, 4);
  EXPECT_EQ(reinterpret_cast<const char*>(&p.z) - base, 12);
}

TEST(UnitRecordsTest, EffectRequestsCarryTheirSizeTypeAndFieldsInOrder) {
  t_effect_puff puff({1, 2, 3}, {0, -3, 0}, 14, 6.0f, 2.0f, 1, 0.9f, 1);
  EXPECT_EQ(puff.head.size, 56u);
  EXPECT_EQ(puff.head.type, 10u);
  // The field offsets are checked where the records are declared.
  t_effect_gun_smoke smoke({}, {0, 1, 0}, 1.0f, 18, 18);
  t_effect_dust dust({}, {}, 1, 1.0f);
  EXPECT_EQ(smoke.head.size, 44u);
  EXPECT_EQ(smoke.head.type, 11u);
  EXPECT_EQ(dust.head.size, 40u);
  EXPECT_EQ(dust.head.type, 12u);

  // Records with pointers are as large as this machine's pointers make them; the size word says so.
  t_effect_explosion burst(nullptr, nullptr, {0, 1, 0}, {0, 0, 1}, 300.0f, 3, {0, 1, 0});
  t_effect_muzzle muzzle({}, {0, 0, 800}, nullptr, {});
  EXPECT_EQ(burst.head.size, sizeof(t_effect_explosion));
  EXPECT_EQ(burst.head.type, 0u);
  EXPECT_EQ(muzzle.head.size, sizeof(t_effect_muzzle));
  EXPECT_EQ(muzzle.head.type, 1u);
  EXPECT_LT(offsetof(t_effect_explosion, weapon), offsetof(t_effect_explosion, ammo));
  EXPECT_LT(offsetof(t_effect_explosion, material), offsetof(t_effect_explosion, normal));

  // A receiver's view checks both the type and the size word.
  const t_effect_req* req = &puff.head;
  EXPECT_EQ(AsEffect<t_effect_puff>(req), &puff);
  EXPECT_EQ(AsEffect<t_effect_dust>(req), nullptr);
  puff.head.size = 60;
  EXPECT_EQ(AsEffect<t_effect_puff>(req), nullptr);
  EXPECT_EQ(AsEffect<t_effect_puff>(nullptr), nullptr);
}

}  // namespace
