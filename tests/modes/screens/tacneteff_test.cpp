// The tactical overlay: zones fetched once, outlines never below the water level, labels fading
// from 75 m and gone at 100 m, their text, the 20 nearest of many, the empty list, and nothing
// shown while the world's display bit is clear.
#include <gtest/gtest.h>

#include <memory>

#include "../outside/world_fixture.h"
#include "audio_fixture.h"
#include "fakes.h"
#include "h_objman.h"
#include "overlay_fixture.h"
#include "temp_dir.h"
#include "world_objects.h"

namespace {

class TacneteffTest : public ::testing::Test {
 protected:
  void SetUp() override {
    man = std::make_unique<h_objman>("", test_support::built_bin({"outside.so"}));
    env = Add(new t_fake_env(man.get(), &store));
    env->params.water_level = -100.0f;
    env->world.display_bits = ENV_DISPLAY_ZONES;  // the zones shown (the free camera's N)
    renderer = Add(new t_overlay_renderer(man.get(), 1024, 768));
    camera = Add(new t_overlay_camera(man.get()));
    font = Add(new t_overlay_font(man.get()));
    ground = Add(new t_fake_ground(man.get()));
    ground->height = 0.0f;
    tactics = Add(new t_overlay_tactics(man.get()));
    for (const char* spec : {"i_effprior:effprior", "i_generprior:generprior", "i_text:text"})
      ASSERT_NE(CreateWith(*man, spec), nullptr) << spec;
    ASSERT_NE(CreateWith(*man, "i_effman:effman", t_stream_builder({"i_renderman:renderman"}).String("tacnet")),
              nullptr);
  }
  void TearDown() override { man.reset(); }

  template <class T>
  T* Add(T* object) {
    man->AddToGroup(object, nullptr);
    return object;
  }

  h_object* Overlay() {
    man->Broadcast(MSG_LINK, nullptr, nullptr);
    h_object* o = test_support::create_here(*man, "i_tacneteff", "tacneteff");
    EXPECT_NE(o, nullptr);
    if (!o) return nullptr;
    EXPECT_EQ(o->Message(MSG_LINK, nullptr), 0);
    renderer->add_group(nullptr, nullptr);
    o->Message(MSG_DEVICE_RESET, nullptr);
    o->Message(MSG_ENABLE, nullptr);
    return o;
  }

  // The zone number the k-th label drawn begins with.
  int Number(int k) const { return std::stoi(font->texts[static_cast<size_t>(k)].text); }

  std::unique_ptr<h_objman> man;
  t_grid_store store;
  t_fake_env* env = nullptr;
  t_overlay_renderer* renderer = nullptr;
  t_overlay_camera* camera = nullptr;
  t_overlay_font* font = nullptr;
  t_fake_ground* ground = nullptr;
  t_overlay_tactics* tactics = nullptr;
};

TEST_F(TacneteffTest, LabelsFadeFrom75MetresAndAreGoneAt100) {
  tactics->zones = {Zone(0, 75.0f, 1, 0xff112233), Zone(0, 87.5f, 2, 0x80445566), Zone(0, 100.0f, 3)};
  h_object* o = Overlay();
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->Message(MSG_FRAME, nullptr), 0);
  EXPECT_EQ(renderer->draws.size(), 3u);  // every outline, labelled or not
  ASSERT_EQ(font->texts.size(), 2u);
  EXPECT_EQ(font->texts[0].color, 0xff112233u);
  EXPECT_EQ(font->texts[1].color, 0x7f445566u);
  // Fetched once: a second frame neither fetches nor loses them.
  o->Message(MSG_FRAME, nullptr);
  EXPECT_EQ(tactics->fetches, 1);
  EXPECT_EQ(renderer->draws.size(), 6u);
  // Out of view: no label.
  camera->outside = 1;
  font->texts.clear();
  o->Message(MSG_FRAME, nullptr);
  EXPECT_TRUE(font->texts.empty());
}

TEST_F(TacneteffTest, TheLabelReadsTheNumbersAndIsCentredOnTheZone) {
  t_tac_zone zone = Zone(0, 50.0f, 7);
  zone.p = 1, zone.h = 2, zone.w = 3;
  tactics->zones = {zone};
  h_object* o = Overlay();
  ASSERT_NE(o, nullptr);
  o->Message(MSG_FRAME, nullptr);
  ASSERT_EQ(font->texts.size(), 1u);
  EXPECT_EQ(font->texts[0].text, "7 P:1 H:2 W:3");
  // The centre (0, 0, 50) lifted one metre: clip (0, 1) is the top of the screen's middle;
  // the text (13 characters, 104 x 16) is centred on it.
  EXPECT_EQ(font->texts[0].x, 512 - 52);
  EXPECT_EQ(font->texts[0].y, 0 - 8);
}

TEST_F(TacneteffTest, OfManyLabelsTheTwentyNearestAreDrawnElseAllInZoneOrder) {
  // 25 zones from 96 m down to 72 m: the 20 nearest are numbers 6 to 25, nearest first.
  for (int i = 1; i <= 25; ++i) tactics->zones.push_back(Zone(0, 97.0f - static_cast<float>(i), i));
  h_object* o = Overlay();
  ASSERT_NE(o, nullptr);
  o->Message(MSG_FRAME, nullptr);
  ASSERT_EQ(font->texts.size(), 20u);
  for (int k = 0; k < 20; ++k) EXPECT_EQ(Number(k), 25 - k) << k;

  // 20 zones: all, in zone order.
  TearDown();
  SetUp();
  for (int i = 1; i <= 20; ++i) tactics->zones.push_back(Zone(0, 97.0f - static_cast<float>(i), i));
  o = Overlay();
  ASSERT_NE(o, nullptr);
  o->Message(MSG_FRAME, nullptr);
  ASSERT_EQ(font->texts.size(), 20u);
  for (int k = 0; k < 20; ++k) EXPECT_EQ(Number(k), k + 1) << k;
}

TEST_F(TacneteffTest, CornersBelowTheWaterAreDrawnAtTheWaterLevelPlusOne) {
  env->params.water_level = 4.0f;
  ground->height = 2.0f;
  tactics->zones = {Zone(10, 20, 1, 0xff0000ff)};
  h_object* o = Overlay();
  ASSERT_NE(o, nullptr);
  o->Message(MSG_FRAME, nullptr);
  ASSERT_EQ(renderer->draws.size(), 1u);
  const auto& d = renderer->draws[0];
  EXPECT_EQ(d.type, uint32_t(plat::PT_LINE_STRIP));
  EXPECT_EQ(d.count, 4u);
  EXPECT_EQ(d.stride, 16u);
  const float corners[5][2] = {{9, 19}, {11, 19}, {11, 21}, {9, 21}, {9, 19}};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(d.floats[static_cast<size_t>(4 * i)], corners[i][0]);
    EXPECT_EQ(d.floats[static_cast<size_t>(4 * i + 1)], 5.0f);
    EXPECT_EQ(d.floats[static_cast<size_t>(4 * i + 2)], corners[i][1]);
    EXPECT_EQ(d.words[static_cast<size_t>(4 * i + 3)], 0xff0000ffu);
  }
}

TEST_F(TacneteffTest, ZonesShowOnlyWhileTheWorldsDisplayBitIsSet) {
  tactics->zones = {Zone(0, 50.0f, 1)};
  env->world.display_bits = 0;
  h_object* o = Overlay();
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->Message(MSG_FRAME, nullptr), 0);
  EXPECT_EQ(tactics->fetches, 1);  // fetched all the same, on the first drawing frame
  EXPECT_TRUE(renderer->draws.empty());
  EXPECT_TRUE(font->texts.empty());
  env->world.display_bits = ENV_DISPLAY_ZONES;
  o->Message(MSG_FRAME, nullptr);
  EXPECT_EQ(renderer->draws.size(), 1u);
  EXPECT_EQ(font->texts.size(), 1u);
  EXPECT_EQ(tactics->fetches, 1);
}

TEST_F(TacneteffTest, AnEmptyListOpensAndClosesTheFontOnceAndThereIsNoPriority) {
  h_object* o = Overlay();
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->Message(MSG_FRAME, nullptr), 0);
  EXPECT_TRUE(renderer->draws.empty());
  EXPECT_EQ(font->begins, 1);
  EXPECT_EQ(font->ends, 1);
  t_msg_data priority = t_msg_data::One(0);
  priority.word[0] = 42;
  EXPECT_EQ(o->Message(MSG_GET_PRIORITY, &priority), 3);
  EXPECT_EQ(priority.word[0], 42u);
  o->Message(MSG_DEVICE_LOST, nullptr);
  EXPECT_EQ(o->Message(MSG_FRAME, nullptr), 1);
}

}  // namespace
