// The checkpoint overlay: its points (the reserved ones, the map effect's, added, overwritten,
// translated and hidden), the size of its marks with distance, the distance texts, the arrows of
// points outside the view, followed units, and nothing drawn while a screen holds the input.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <ostream>

#include "../outside/world_fixture.h"
#include "audio_fixture.h"
#include "fakes.h"
#include "h_objman.h"
#include "i_cpeff.h"
#include "i_mapeff.h"
#include "overlay_fixture.h"
#include "t_map_records.h"
#include "temp_dir.h"
#include "world_objects.h"

namespace {

constexpr uint32_t MAP_COLOUR = 0xff11aa22;    // the environment's colour 12
constexpr uint32_t ARROW_COLOUR = 0x80334455;  // and 13

class CpeffTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string bin = test_support::built_bin({"outside.so"});
    test_support::copy_file(std::string(CORE_TEST_BIN_DIR) + "/testunit.so", bin + "/testunit.so");
    man = std::make_unique<h_objman>("", bin);
    data = test_support::make_temp_dir("data");
    test_support::write_file(data + "/texts.txt", "700\tBridge\n");
    env = Add(new t_fake_env(man.get(), &store));
    env->params.data_folder = data;
    env->params.show_map_points = 1;
    env->params.show_object_points = 1;
    env->colors[12] = MAP_COLOUR;
    env->colors[13] = ARROW_COLOUR;
    renderer = Add(new t_overlay_renderer(man.get(), 1024, 768));
    camera = Add(new t_overlay_camera(man.get()));
    font = Add(new t_overlay_font(man.get()));
    ground = Add(new t_fake_ground(man.get()));
    ground->height = -1.0f;  // a map point then sits at height 0, on the camera's plane
    for (const char* spec : {"i_effprior:effprior", "i_generprior:generprior", "i_text:text"})
      ASSERT_NE(CreateWith(*man, spec), nullptr) << spec;
    ASSERT_NE(CreateWith(*man, "i_effman:effman", t_stream_builder({"i_renderman:renderman"}).String("checkpt")),
              nullptr);
  }
  void TearDown() override { man.reset(); }

  template <class T>
  T* Add(T* object) {
    man->AddToGroup(object, nullptr);
    return object;
  }

  // The map effect with one label.
  void AddMapeff() {
    t_stream_builder b;
    b.String("map.bmp").Dword(1);
    std::string label(sizeof(t_map_label), '\0');
    t_map_label l{};
    std::snprintf(l.Text, sizeof l.Text, "ford");
    l.Color = 0xff0000ff;
    l.PosX = 0.5f;
    l.PosZ = 300.0f;
    std::memcpy(label.data(), &l, sizeof l);
    std::string bytes = b.Bytes() + label;
    mapeff = dynamic_cast<i_mapeff*>(CreateWith(*man, "i_mapeff:mapeff", &bytes));
    ASSERT_NE(mapeff, nullptr);
  }

  // The overlay, linked, its device ready and enabled.
  i_cpeff* Overlay() {
    man->Broadcast(MSG_LINK, nullptr, nullptr);
    auto* o = dynamic_cast<i_cpeff*>(test_support::create_here(*man, "i_cpeff", "cpeff"));
    EXPECT_NE(o, nullptr);
    if (!o) return nullptr;
    EXPECT_EQ(o->Message(MSG_LINK, nullptr), 0);
    renderer->add_group(nullptr, nullptr);
    o->Message(MSG_DEVICE_RESET, nullptr);
    o->Message(MSG_ENABLE, nullptr);
    return o;
  }

  static t_cp MapPoint(const std::string& name, float x, float z, uint32_t state = 1) {
    t_cp cp;
    cp.type = CP_MAP;
    cp.state = state;
    cp.name = name;
    cp.position = t_vec3(x, 0.0f, z);
    cp.colour = 0xff123456;
    return cp;
  }

  std::unique_ptr<h_objman> man;
  std::string data;
  t_grid_store store;
  t_fake_env* env = nullptr;
  t_overlay_renderer* renderer = nullptr;
  t_overlay_camera* camera = nullptr;
  t_overlay_font* font = nullptr;
  t_fake_ground* ground = nullptr;
  i_mapeff* mapeff = nullptr;
};

TEST_F(CpeffTest, PointsAreReservedAddedOverwrittenTranslatedAndHidden) {
  i_cpeff* o = Overlay();
  ASSERT_NE(o, nullptr);
  // Without the map effect: the two reserved points, hidden.
  ASSERT_EQ(o->get_cp(nullptr, 0), 2u);
  for (uint32_t i = 0; i < 2; ++i) {
    t_cp cp;
    o->get_cp(&cp, i);
    EXPECT_EQ(cp.name, "dummy" + std::to_string(i));
    EXPECT_EQ(cp.type, uint32_t(CP_OBJECT));
    EXPECT_EQ(cp.state, 0u);
    EXPECT_EQ(cp.text, "dummy");
  }
  t_cp untouched;
  untouched.name = "kept";
  EXPECT_EQ(o->get_cp(&untouched, 2), 2u);  // an index past the end copies nothing
  EXPECT_EQ(untouched.name, "kept");

  // A map point takes the environment's colour; one of the same name overwrites it in place.
  t_cp a = MapPoint("hill", 1, 2);
  o->add_cp(&a, 0);
  t_cp b = MapPoint("wood", 3, 4);
  o->add_cp(&b, 0);
  t_cp again = MapPoint("hill", 9, 9);
  again.state = 7;
  o->add_cp(&again, 1);
  ASSERT_EQ(o->get_cp(nullptr, 0), 4u);
  t_cp got;
  o->get_cp(&got, 2);
  EXPECT_EQ(got.name, "hill");
  EXPECT_EQ(got.position.x, 9.0f);
  EXPECT_EQ(got.colour, MAP_COLOUR);
  std::string name = "wood";
  EXPECT_EQ(o->find_cp(&name), 3);
  name = "WOOD";
  EXPECT_EQ(o->find_cp(&name), -1);

  // An object point's name is translated on set_cp; a map point's is kept.
  t_cp object;
  object.type = CP_OBJECT;
  object.name = "#700";
  o->set_cp(&object, 3);
  o->get_cp(&got, 3);
  EXPECT_EQ(got.name, "Bridge");
  t_cp map = MapPoint("#700", 0, 0);
  o->set_cp(&map, 2);
  o->get_cp(&got, 2);
  EXPECT_EQ(got.name, "#700");
  o->set_cp(&map, 99);  // past the end: nothing
  EXPECT_EQ(o->get_cp(nullptr, 0), 4u);

  // reset_cps hides every point but the reserved ones.
  for (uint32_t i = 0; i < 4; ++i) o->set_cp_state(i, 1);
  o->set_cp_state(10, 1);
  o->reset_cps();
  for (uint32_t i = 0; i < 4; ++i) {
    o->get_cp(&got, i);
    EXPECT_EQ(got.state, i < 2 ? 1u : 0u) << i;
  }
}

TEST_F(CpeffTest, MapPointsComeFromTheMapEffectAndNewOnesAreHandedToIt) {
  AddMapeff();
  i_cpeff* o = Overlay();
  ASSERT_NE(o, nullptr);
  ASSERT_EQ(o->get_cp(nullptr, 0), 3u);
  t_cp got;
  o->get_cp(&got, 2);
  EXPECT_EQ(got.name, "ford");
  EXPECT_EQ(got.type, uint32_t(CP_MAP));
  EXPECT_EQ(got.state, 0u);
  EXPECT_EQ(got.colour, MAP_COLOUR);
  EXPECT_EQ(got.position.z, 300.0f);
  ASSERT_EQ(mapeff->get_point(nullptr, 0), 1);

  // A new map point with notify goes to the map effect once, in colour 12; an overwrite does not,
  // nor does a point added without notify or an object point.
  t_cp added = MapPoint("camp", 5, 6);
  o->add_cp(&added, 1);
  o->add_cp(&added, 1);
  t_cp quiet = MapPoint("quiet", 1, 1);
  o->add_cp(&quiet, 0);
  t_cp object;
  object.type = CP_OBJECT;
  object.name = "unit";
  o->add_cp(&object, 1);
  ASSERT_EQ(mapeff->get_point(nullptr, 0), 2);
  t_map_point point;
  mapeff->get_point(&point, 1);
  EXPECT_EQ(point.name, "camp");
  EXPECT_EQ(point.colour, MAP_COLOUR);
  EXPECT_EQ(point.position.x, 5.0f);
}

TEST_F(CpeffTest, TheMarkShrinksWithDistanceToAQuarterAndIsDrawnInThePointsColour) {
  i_cpeff* o = Overlay();
  ASSERT_NE(o, nullptr);
  // A point straight ahead sits at the screen's centre (512, 384): its name's line starts at y -
  // half side. At W = 1024 the half side is 16 at 500 m and 8 from 750 m on.
  for (const auto& [distance, half] : {std::pair<float, float>{500.0f, 16.0f}, {800.0f, 8.0f}, {5000.0f, 8.0f}}) {
    SCOPED_TRACE(distance);
    const std::string name = "p" + std::to_string(static_cast<int>(distance));
    t_cp cp = MapPoint(name, 0, distance);
    o->add_cp(&cp, 0);
    std::string key = name;
    const int32_t index = o->find_cp(&key);
    renderer->draws.clear();
    font->texts.clear();
    o->Message(MSG_FRAME, nullptr);
    ASSERT_EQ(renderer->draws.size(), 1u);
    const auto& d = renderer->draws[0];
    EXPECT_EQ(d.type, uint32_t(plat::PT_LINE_STRIP));
    EXPECT_EQ(d.count, 4u);
    EXPECT_EQ(d.stride, 12u);
    EXPECT_EQ(d.floats[0], 512.0f - half);
    EXPECT_EQ(d.floats[1], 384.0f - half);
    EXPECT_FLOAT_EQ(d.floats[2], 1.1f);
    EXPECT_EQ(d.floats[3], 512.0f + half);
    EXPECT_EQ(d.floats[12], 512.0f - half);  // closed: the fifth vertex is the first
    EXPECT_EQ(d.texture_factor, (MAP_COLOUR & 0x00FFFFFF) | 0xff000000u);
    ASSERT_EQ(font->texts.size(), 2u);
    EXPECT_EQ(font->texts[0].text, "P" + name.substr(1));  // upper-cased
    EXPECT_EQ(font->texts[0].y, static_cast<int32_t>(384.0f - half));
    // Right half: the name ends 1.3 half sides left of the mark.
    EXPECT_EQ(font->texts[0].x, static_cast<int32_t>(std::lround(512.0f - 1.3f * half - 8.0f * name.size())));
    EXPECT_EQ(font->texts[1].y, static_cast<int32_t>(384.0f - half) + 16);
    o->set_cp_state(static_cast<uint32_t>(index), 0);
  }
}

TEST_F(CpeffTest, DistancesReadInMetresThenKilometresUpToTheLimit) {
  i_cpeff* o = Overlay();
  ASSERT_NE(o, nullptr);
  const std::pair<float, std::string> cases[] = {
      {0.0f, "0.0 \xEC"},          {999.0f, "999.0 \xEC"}, {1000.0f, "1.000 \xEA\xEC"}, {10000.0f, "10.000 \xEA\xEC"},
      {12000.0f, "10  \xEA\xEC+"},
  };
  for (const auto& [distance, text] : cases) {
    SCOPED_TRACE(distance);
    t_cp cp = MapPoint("d" + std::to_string(static_cast<int>(distance)), 0, distance);
    o->add_cp(&cp, 0);
    font->texts.clear();
    o->Message(MSG_FRAME, nullptr);
    ASSERT_EQ(font->texts.size(), 2u);
    EXPECT_EQ(font->texts[1].text, text);
    o->set_cp_state(o->get_cp(nullptr, 0) - 1, 0);
  }
}

TEST_F(CpeffTest, PointsOffTheRightEdgeGetArrowsSteppingDownTheScreen) {
  i_cpeff* o = Overlay();
  ASSERT_NE(o, nullptr);
  for (int i = 0; i < 3; ++i) {
    t_cp cp = MapPoint("r" + std::to_string(i), 3.0f, 500.0f);
    o->add_cp(&cp, 0);
  }
  o->Message(MSG_FRAME, nullptr);
  ASSERT_EQ(renderer->draws.size(), 3u);
  ASSERT_EQ(font->texts.size(), 6u);
  const float ys[3] = {0.0f, 76.8f, 153.6f};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const auto& d = renderer->draws[static_cast<size_t>(i)];
    EXPECT_EQ(d.type, uint32_t(plat::PT_TRIANGLE_LIST));
    EXPECT_EQ(d.count, 1u);
    // The apex on the right edge at the arrow's height; the colour is the environment's 13.
    EXPECT_NEAR(d.floats[0], 1024.0f, 1e-3f);
    EXPECT_NEAR(d.floats[1], ys[i], 1e-3f);
    EXPECT_EQ(d.texture_factor, (ARROW_COLOUR & 0x00FFFFFF) | 0xff000000u);
    // The label's first line starts at the arrow's height (y + h - h).
    EXPECT_EQ(font->texts[static_cast<size_t>(2 * i)].y, static_cast<int32_t>(std::lround(ys[i])));
  }
  // A point behind the camera: its arrow goes to the other side.
  camera->outside = 1;
  renderer->draws.clear();
  o->reset_cps();
  t_cp behind = MapPoint("behind", 0.5f, 500.0f);
  o->add_cp(&behind, 0);
  o->Message(MSG_FRAME, nullptr);
  ASSERT_EQ(renderer->draws.size(), 1u);
  EXPECT_NEAR(renderer->draws[0].floats[0], 0.0f, 1e-3f);
}

// A box of pixels: left, top, right, bottom (right and bottom outside it).
struct t_box {
  float x0, y0, x1, y1;
  bool Meets(const t_box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};

std::ostream& operator<<(std::ostream& out, const t_box& b) {
  return out << "(" << b.x0 << ", " << b.y0 << ")..(" << b.x1 << ", " << b.y1 << ")";
}

TEST_F(CpeffTest, ArrowsAndLabelsAtTheTopNeverMeetTheNotesTipLine) {
  ASSERT_NE(CreateWith(*man, "i_random:random"), nullptr);
  i_cpeff* o = Overlay();
  ASSERT_NE(o, nullptr);
  h_object* notes = test_support::create_here(*man, "i_noteseff", "notes");
  ASSERT_NE(notes, nullptr);
  ASSERT_EQ(notes->Message(MSG_LINK, nullptr), 0);
  notes->Message(MSG_DEVICE_RESET, nullptr);
  // The camera's clip space is the world: a point 3 high is off the top of the view, and its x
  // places the arrow along the top edge (-1 the left end); one far to the left gets the first
  // arrow of the left edge, which also stands at the top.
  ground->height = 2.0f;
  struct t_case {
    const char* name;
    float x, z;
  };
  const t_case cases[] = {
      {"near, top edge, left part", -0.8f, 0.0f},        // the largest arrow
      {"far, top edge, left part", -0.6f, 900.0f},       // a quarter's arrow
      {"near, top edge, right of centre", 0.15f, 0.0f},  // its label runs to the left, over the note
      {"near, top-left corner", -3.0f, 0.0f},            // the left edge's first arrow
  };
  for (const t_case& c : cases) {
    SCOPED_TRACE(c.name);
    renderer->draws.clear();
    font->texts.clear();
    font->rects.clear();
    o->reset_cps();
    t_cp cp = MapPoint(c.name, c.x, c.z);
    o->add_cp(&cp, 0);
    o->Message(MSG_FRAME, nullptr);
    notes->Message(MSG_FRAME, nullptr);
    ASSERT_EQ(renderer->draws.size(), 1u);
    ASSERT_EQ(font->texts.size(), 2u);
    ASSERT_EQ(font->rects.size(), 1u);
    const auto& d = renderer->draws[0];
    ASSERT_EQ(d.type, uint32_t(plat::PT_TRIANGLE_LIST));
    t_box arrow{1e9f, 1e9f, -1e9f, -1e9f};
    for (size_t v = 0; v + 2 < d.floats.size(); v += 3) {
      arrow.x0 = std::min(arrow.x0, d.floats[v]), arrow.x1 = std::max(arrow.x1, d.floats[v]);
      arrow.y0 = std::min(arrow.y0, d.floats[v + 1]), arrow.y1 = std::max(arrow.y1, d.floats[v + 1]);
    }
    // The arrow reaches the top edge, in the note's part of the screen (its left 60 %).
    EXPECT_LE(arrow.y0, 1e-3f);
    EXPECT_LT(arrow.x0, 0.6f * 1024.0f);
    const auto& r = font->rects[0];
    const t_box note{float(r[0]), float(r[1]), float(r[2]), float(r[3])};
    EXPECT_FALSE(arrow.Meets(note)) << "arrow " << arrow << ", note " << note;
    for (const auto& t : font->texts) {
      const t_box label{float(t.x), float(t.y), float(t.x + 8 * int32_t(t.text.size())), float(t.y + 16)};
      EXPECT_LT(label.x0, note.x1) << t.text;  // the label lies over the note's columns...
      EXPECT_FALSE(label.Meets(note)) << t.text << " " << label << ", note " << note;  // ...but above it
    }
  }
  // The note moved only as far as the band needs: from its 3 % of the height (23 pixels) to the
  // two label lines' 32; its left is its own.
  EXPECT_EQ(font->rects[0][1], 32);
  EXPECT_EQ(font->rects[0][0], 10);
}

TEST_F(CpeffTest, NothingIsDrawnWhileAScreenHoldsTheInputOrBeforeTheDeviceAndEnable) {
  i_cpeff* o = Overlay();
  ASSERT_NE(o, nullptr);
  t_cp cp = MapPoint("hill", 0, 100);
  o->add_cp(&cp, 0);
  // The statistics screen, then the pause or end-of-mission menu, over the world.
  for (uint32_t t_env_world::*word : {&t_env_world::screen_active, &t_env_world::menu_active}) {
    env->world.*word = 1;
    EXPECT_EQ(o->Message(MSG_FRAME, nullptr), 0);
    EXPECT_TRUE(renderer->draws.empty());
    EXPECT_EQ(font->begins, 0);
    env->world.*word = 0;
  }
  EXPECT_EQ(o->Message(MSG_FRAME, nullptr), 0);
  EXPECT_EQ(renderer->draws.size(), 1u);
  EXPECT_EQ(font->texts.size(), 2u);
  // Both switches off: no marks, and the font's begin and end with nothing between.
  env->params.show_map_points = env->params.show_object_points = 0;
  o->Message(MSG_FRAME, nullptr);
  EXPECT_EQ(renderer->draws.size(), 1u);
  EXPECT_EQ(font->texts.size(), 2u);
  EXPECT_EQ(font->begins, 2);
  EXPECT_EQ(font->ends, 2);
  o->Message(MSG_DEVICE_LOST, nullptr);
  EXPECT_EQ(o->Message(MSG_FRAME, nullptr), 1);
  h_object* fresh = test_support::create_here(*man, "i_cpeff", "fresh");
  ASSERT_NE(fresh, nullptr);
  fresh->Message(MSG_LINK, nullptr);
  fresh->Message(MSG_DEVICE_RESET, nullptr);
  EXPECT_EQ(fresh->Message(MSG_FRAME, nullptr), 1);  // not enabled yet
  t_msg_data priority = t_msg_data::One(0);
  EXPECT_EQ(fresh->Message(MSG_GET_PRIORITY, &priority), 0);
  EXPECT_EQ(static_cast<int32_t>(priority.word[0]), -6);
}

TEST_F(CpeffTest, ObjectPointsFollowUnitsAndSkipWhatIsNotAUnitOfTheWorld) {
  h_object* unit = CreateWith(
      *man, "i_testunit:scout",
      t_stream_builder().Float(0.2f).Float(0.0f).Float(400.0f).Float(1).Float(1).Float(1).Float(1000).Dword(0).Dword(
          1));
  ASSERT_NE(unit, nullptr);
  i_cpeff* o = Overlay();
  ASSERT_NE(o, nullptr);
  for (const char* text : {"i_testunit:scout", "i_env:env", "i_nothing:here"}) {
    t_cp cp;
    cp.type = CP_OBJECT;
    cp.state = 1;
    cp.name = text;
    cp.text = text;
    cp.colour = 0xff00ff00;
    o->add_cp(&cp, 0);
  }
  o->Message(MSG_FRAME, nullptr);
  ASSERT_EQ(renderer->draws.size(), 1u);  // only the unit
  EXPECT_EQ(font->texts[0].text, "I_TESTUNIT:SCOUT");
  // At 0.6 of the width, 400 m away: half side 0.6 * 1024 / 32.
  EXPECT_NEAR(renderer->draws[0].floats[0], 614.4f - 19.2f, 1e-2f);
  // The unit leaves the world: it is not called again, and its point is skipped.
  man->RemoveObject(unit, nullptr);
  renderer->draws.clear();
  o->Message(MSG_FRAME, nullptr);
  EXPECT_TRUE(renderer->draws.empty());
}

}  // namespace

namespace {

// The mission's plan (an outside stand-in) hands its points to the overlay when the generation
// enables it: a map point of the map effect is shown, an object point is added shown.
TEST_F(CpeffTest, TheMissionsPlanHandsItsPointsShown) {
  AddMapeff();
  i_cpeff* o = Overlay();
  ASSERT_NE(o, nullptr);
  t_stream_builder plan({"i_cpeff:cpeff", "i_generprior:generprior"});
  plan.Dword(static_cast<uint32_t>(-1)).Dword(2);
  plan.Dword(CP_OBJECT).Dword(1).String("scout").String("i_testunit:scout").Float(0).Float(0);
  plan.Dword(CP_MAP).Dword(1).String("ford").String("dummy").Float(0.5f).Float(300.0f);
  h_object* p = CreateWith(*man, "i_cpplan:cpplan", plan);
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->Message(MSG_LINK, nullptr), 0);
  p->Message(MSG_ENABLE, nullptr);
  ASSERT_EQ(o->get_cp(nullptr, 0), 4u);
  t_cp got;
  o->get_cp(&got, 2);
  EXPECT_EQ(got.name, "ford");
  EXPECT_EQ(got.state, 1u);
  o->get_cp(&got, 3);
  EXPECT_EQ(got.name, "scout");
  EXPECT_EQ(got.state, 1u);
  EXPECT_EQ(got.text, "i_testunit:scout");
  EXPECT_EQ(mapeff->get_point(nullptr, 0), 1);  // the ford was there: not added again
}

}  // namespace
