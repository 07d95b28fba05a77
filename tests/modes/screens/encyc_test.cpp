// The statistics and encyclopedia screen: its unit list, the camera that orbits the current unit,
// the statistics page's columns, the hits page's lines and labels, the info mode and the
// commands, in a world of the outside stand-ins with test units, a flat ground and a statistics
// service that answers a given record.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "fake_ground.h"
#include "fakes.h"
#include "i_camera.h"
#include "i_controller.h"
#include "i_encyceff.h"
#include "i_endmenueff.h"
#include "i_statistic.h"
#include "input_recorder.h"
#include "quiet_audioman.h"
#include "quiet_coldet.h"
#include "screens/h_encyceff.h"
#include "screens_fixture.h"
#include "t_colhit.h"
#include "t_input_event.h"
#include "temp_dir.h"
#include "testunit.h"

namespace {

// The ground is the plane y = 0: a segment that crosses it hits it there.
class t_flat_coldet final : public test_support::t_quiet_coldet {
 public:
  using t_quiet_coldet::t_quiet_coldet;
  int32_t trace_segment(const t_segment* s, t_colhit* hit, h_unit*, int32_t, int32_t) override {
    if ((s->from.y > 0.0f) == (s->to.y > 0.0f)) return 1;
    const float t = s->from.y / (s->from.y - s->to.y);
    hit->point = s->from + (s->to - s->from) * t;
    hit->object_a = target;
    return 0;
  }
  h_unit* target = nullptr;  // named as the unit hit by every trace
};

// A statistics service that answers one record for every unit.
class t_fixed_statistic final : public i_statistic {
 public:
  explicit t_fixed_statistic(i_objman* man) : i_statistic(man, "i_statistic:statistic", OF_CACHED) {}
  int32_t add(const t_hit_report*) override { return 0; }
  int32_t add_shot(h_unit*, const t_ammo_data*, const t_weapon_data*) override { return 0; }
  int32_t add_killer(h_unit*, h_unit*, int32_t) override { return 0; }
  int32_t count_kill(h_unit*) override { return 0; }
  int32_t get(h_unit* unit, t_hits_info* out) override {
    if (!unit || !out) return 1;
    *out = record;
    return 0;
  }
  t_hits_info record;
};

class t_fixed_controller final : public i_controller {
 public:
  t_fixed_controller(i_objman* man, float experience_)
      : i_controller(man, "i_aiexecutor:crew", OF_CACHED), m_experience(experience_) {}
  int32_t event(int32_t, const t_unit_value*, const std::string*) override { return 0; }
  float experience() override { return m_experience; }
  void commander_name(std::string& out) override { out = "i_aicommander:red"; }

 private:
  float m_experience;
};

// A font that keeps every text it draws, alone or in a rectangle; a character measures 8 x 16
// pixels at scale 1.
class t_text_font final : public i_fastfont {
 public:
  explicit t_text_font(i_objman* man) : i_fastfont(man, "i_fastfont:fastfont", OF_CACHED) {}
  int32_t set_color(uint32_t) override { return 0; }
  int32_t begin() override { return 0; }
  int32_t end() override { return 0; }
  int32_t draw_text(int32_t, int32_t, const std::string* text, const float*, int32_t, int32_t, int32_t) override {
    texts.push_back(*text);
    return 0;
  }
  int32_t measure(int32_t* rect, const std::string* text, const float* scale, int32_t, int32_t) override {
    rect[0] = rect[1] = 0;
    rect[2] = static_cast<int32_t>(8.0f * (scale ? scale[0] : 1.0f) * static_cast<float>(text->size()));
    rect[3] = static_cast<int32_t>(16.0f * (scale ? scale[1] : 1.0f));
    return 0;
  }
  int32_t draw_in_rect(const int32_t*, const std::string* text, const float*, uint32_t) override {
    texts.push_back(*text);
    return 0;
  }
  // Whether a text drawn holds the part.
  bool Drew(const std::string& part) const {
    for (const std::string& t : texts)
      if (t.find(part) != std::string::npos) return true;
    return false;
  }
  std::vector<std::string> texts;
};

// The demo's layout of the screen, its class list naming the test units' class as well.
std::string DemoLayoutWithTestUnits() {
  std::string layout = test_support::read_file(CORE_SOURCE_DIR "/data/demo/data/stat.pd");
  const size_t stat = layout.find("{stat;");
  if (stat != std::string::npos) layout.insert(stat + 6, "\n    i_testunit;");
  return layout;
}

class EncycTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data = test_support::make_temp_dir("data");
    std::string bin = test_support::built_bin({"outside.so"});
    test_support::copy_file(std::string(CORE_TEST_BIN_DIR) + "/testunit.so", bin + "/testunit.so");
    man = std::make_unique<h_objman>("", bin);
    renderer = dynamic_cast<i_renderman*>(CreateWith(*man, "i_renderman:renderman", RendererStream(320, 240)));
    CreateWith(*man, "i_texman:texman", t_stream_builder().String(data).Dword(0));
    CreateWith(*man, "i_effman:effman", t_stream_builder({"i_renderman:renderman"}).String("statmenu"));
    CreateWith(*man, "i_fastfont:fastfont", t_stream_builder({"i_renderman:renderman"}));
    man->Broadcast(MSG_LINK, nullptr, nullptr);
    for (const char* spec : {"i_window:window", "i_text:text", "i_resman:resman", "i_camera:camera",
                             "i_effprior:effprior", "i_physprior:physprior", "i_meshtech:meshtech", "i_program:render"})
      ASSERT_NE(CreateWith(*man, spec), nullptr) << spec;
    env = new t_fake_env(man.get(), &store);
    env->params.data_folder = data;
    env->params.view_range = 1000.0f;
    man->AddToGroup(env, nullptr);
    coldet = new t_flat_coldet(man.get());
    man->AddToGroup(coldet, nullptr);
    statistic = new t_fixed_statistic(man.get());
    man->AddToGroup(statistic, nullptr);
    music = new test_support::t_music_recorder(man.get());
    man->AddToGroup(music, nullptr);
    ASSERT_NE(test_support::create_here(*man, "i_endmenueff", "endmenueff"), nullptr);
    test_support::write_file(data + "/stat.pd",
                             "{i_encyceff:encyceff;\n{menu_statistic;\n3, next, 0x4E;\n"
                             "3, prev, 0x50;\n3, info_obj, 0x49;\n}\n{stat;\ni_testunit;\n}\n}\n");
  }
  void TearDown() override { man.reset(); }

  // The screen in a mode, linked, its device ready.
  h_encyceff* Screen(uint32_t mode) {
    auto* s = dynamic_cast<h_encyceff*>(test_support::create_here(*man, "i_encyceff", "encyceff"));
    EXPECT_NE(s, nullptr);
    if (!s) return nullptr;
    s->set_mode(mode);
    EXPECT_EQ(s->Message(MSG_LINK, nullptr), 0);
    s->Message(MSG_DEVICE_RESET, nullptr);
    s->Message(MSG_ENABLE, nullptr);
    return s;
  }
  i_test_unit* Unit(const std::string& name, const t_vec3& at, bool hit_by_user) {
    auto* u = dynamic_cast<i_test_unit*>(CreateWith(*man, "i_testunit:" + name));
    EXPECT_NE(u, nullptr);
    u->set_body(at, t_vec3(1.5f, 1.0f, 3.0f), 1000.0f);
    if (hit_by_user) u->set_hit_by_user();
    man->AddToGroup(u, "tech");
    return u;
  }
  void Input(h_object* screen, uint32_t flag) {
    t_msg_input_on on(flag, &holder);
    screen->Message(MSG_INPUT_ON, &on);
  }
  static int32_t Tick(h_object* screen, float dt) {
    t_msg_data tick = t_msg_data::Float(dt);
    return screen->Message(MSG_TICK, &tick);
  }
  static void Key(h_object* screen, uint32_t code, uint32_t flags = 0) {
    const t_input_event e{code, flags, 1.0f, 0};
    t_msg_input_data data(&e, 1, nullptr);
    screen->Message(MSG_INPUT_DATA, &data);
  }
  static t_vec3 Shown(h_encyceff* s) {
    const t_matrix& m = s->camera_matrix();
    return t_vec3(m._41, m._42, m._43);
  }

  std::string data;
  std::unique_ptr<h_objman> man;
  test_support::t_named holder{nullptr, "i_keybinp:holder"};  // hands the screen the input
  i_renderman* renderer = nullptr;
  t_grid_store store;
  t_fake_env* env = nullptr;
  t_flat_coldet* coldet = nullptr;
  t_fixed_statistic* statistic = nullptr;
  test_support::t_music_recorder* music = nullptr;
};

TEST_F(EncycTest, TheListHoldsHitUnitsInStatisticModeAndEveryUnitInTheEncyclopedia) {
  i_test_unit* a = Unit("a", t_vec3(0, 2, 0), true);
  Unit("b", t_vec3(10, 2, 0), false);
  i_test_unit* c = Unit("c", t_vec3(20, 2, 0), true);
  env->world.player_unit = c;
  h_encyceff* s = Screen(ENCYC_STATISTIC);
  Input(s, 1);
  ASSERT_EQ(s->units().size(), 2u);
  EXPECT_EQ(s->units()[0], a);
  EXPECT_EQ(s->current(), 1u);  // capture selects the player's unit
  s->next_unit();
  EXPECT_EQ(s->current(), 0u);  // wraps
  s->prev_unit();
  EXPECT_EQ(s->current(), 1u);
  Input(s, 0);
  EXPECT_EQ(s->set_mode(ENCYC_ENCYCLOPEDIA), ENCYC_STATISTIC);
  EXPECT_EQ(s->set_mode(3), ENCYC_ENCYCLOPEDIA);  // not a mode: unchanged
  Input(s, 1);
  EXPECT_EQ(s->units().size(), 3u);
  EXPECT_EQ(s->current(), 2u);
}

// The hot keys are those of the current mode's page: 'N' runs "next" on the statistics page, and
// the encyclopedia page of the test layout has none.
TEST_F(EncycTest, HotKeysAreThoseOfTheModesPage) {
  Unit("a", t_vec3(0, 2, 0), true);
  Unit("b", t_vec3(10, 2, 0), true);
  h_encyceff* s = Screen(ENCYC_STATISTIC);
  Input(s, 1);
  Tick(s, 0.5f);
  ASSERT_EQ(s->current(), 0u);
  Key(s, 0x4E);
  Tick(s, 0.0f);
  EXPECT_EQ(s->current(), 1u);
  s->set_mode(ENCYC_ENCYCLOPEDIA);
  Key(s, 0x4E);
  Tick(s, 0.0f);
  EXPECT_EQ(s->current(), 1u);
}

TEST_F(EncycTest, NextAndPrevOnAnEmptyListStayAtZero) {
  h_encyceff* s = Screen(ENCYC_STATISTIC);
  Input(s, 1);
  ASSERT_TRUE(s->units().empty());
  s->next_unit();
  EXPECT_EQ(s->current(), 0u);
  s->prev_unit();
  EXPECT_EQ(s->current(), 0u);
  // Without units there is nothing to show, but the frame is drawn.
  EXPECT_EQ(s->Message(MSG_FRAME, nullptr), 0);
}

TEST_F(EncycTest, AUnitThatLeavesTheWorldIsDroppedAndTheCurrentOneKept) {
  Unit("a", t_vec3(0, 2, 0), true);
  i_test_unit* b = Unit("b", t_vec3(10, 2, 0), true);
  i_test_unit* c = Unit("c", t_vec3(20, 2, 0), true);
  env->world.player_unit = c;
  h_encyceff* s = Screen(ENCYC_STATISTIC);
  Input(s, 1);
  ASSERT_EQ(s->current(), 2u);
  man->RemoveObject(b, nullptr);
  EXPECT_EQ(s->Message(MSG_FRAME, nullptr), 0);
  ASSERT_EQ(s->units().size(), 2u);
  EXPECT_EQ(s->units()[1], c);
  EXPECT_EQ(s->current(), 1u);
}

// The tick views the current unit between frames: a unit removed after the last frame is never
// read (the list is checked before the camera's step), whether it was the current unit or the one
// the info mode follows; the camera then views what is left.
TEST_F(EncycTest, ATickAfterAUnitLeftTheWorldViewsOnlyUnitsStillThere) {
  for (const bool info : {false, true}) {
    SCOPED_TRACE(info);
    i_test_unit* kept = Unit(info ? "k1" : "k0", t_vec3(0, 2, 0), true);
    i_test_unit* gone = Unit(info ? "g1" : "g0", t_vec3(300, 2, 0), true);
    env->world.player_unit = info ? static_cast<h_unit*>(kept) : static_cast<h_unit*>(gone);
    h_encyceff* s = Screen(ENCYC_STATISTIC);
    Input(s, 1);
    EXPECT_EQ(s->Message(MSG_FRAME, nullptr), 0);
    if (info) {
      t_encyc_info follow;
      follow.object = gone;
      ASSERT_EQ(s->set_info(&follow), 0);
      Tick(s, 8.0f);  // past the player's view: the info record's unit is viewed
      t_matrix m;
      h_unit* viewed = nullptr;
      s->get_view_target(&m, &viewed);
      ASSERT_EQ(viewed, gone);
    } else {
      ASSERT_EQ(s->units()[s->current()], gone);
    }
    man->RemoveObject(gone, nullptr);
    EXPECT_EQ(Tick(s, 0.025f), 0);
    t_matrix m;
    h_unit* viewed = nullptr;
    s->get_view_target(&m, &viewed);
    EXPECT_EQ(viewed, kept);
    ASSERT_EQ(s->units().size(), 1u);
    EXPECT_EQ(s->units()[0], kept);
    Input(s, 0);
    man->RemoveObject(s, nullptr);
    man->RemoveObject(kept, nullptr);
  }
}

TEST_F(EncycTest, TheFirstStepPlacesTheCameraBehindTheTargetLookingAtIt) {
  for (uint32_t flag : {0u, 1u}) {
    SCOPED_TRACE(flag);
    i_test_unit* u = Unit(flag ? "f" : "g", t_vec3(0, 2, 0), true);
    u->set_placement_flag(flag);
    env->world.player_unit = u;
    h_encyceff* s = Screen(ENCYC_STATISTIC);
    Input(s, 1);
    Tick(s, 0.025f);
    const t_vec3 at = Shown(s);
    EXPECT_NEAR(at.x, 0.0f, 1e-4f);
    EXPECT_NEAR(at.y, 7.0f, 1e-4f);
    EXPECT_NEAR(at.z, flag ? -20.0f : 20.0f, 1e-4f);
    // Looking back at the target: yaw pi (or 0) and pitch atan2(5, 30) down.
    t_matrix expected;
    matrix_rotation_yaw_pitch_roll(&expected, flag ? 0.0f : MATH_PI, -std::atan2(-5.0f, 30.0f), 0.0f);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) EXPECT_NEAR(s->camera_matrix().m[i][j], expected.m[i][j], 1e-5f) << i << j;
    Input(s, 0);
    man->RemoveObject(s, nullptr);
    man->RemoveObject(u, nullptr);
  }
}

TEST_F(EncycTest, ViewKeysMoveTheCameraWithinItsLimits) {
  env->world.player_unit = Unit("a", t_vec3(0, 2, 0), true);
  h_encyceff* s = Screen(ENCYC_STATISTIC);
  Input(s, 1);
  Tick(s, 0.5f);  // the keys' delay after the capture
  ASSERT_EQ(s->distance(), 20.0f);
  Key(s, 0x69);  // keypad 9 held for a second
  Tick(s, 0.0f);
  Tick(s, 1.0f);
  EXPECT_NEAR(s->distance(), 26.5f, 1e-3f);
  Key(s, 0x69, IE_RELEASED);
  Key(s, 0x67);  // keypad 7: nearer, down to 2
  Tick(s, 0.0f);
  Tick(s, 10.0f);
  EXPECT_EQ(s->distance(), ENCYC_DISTANCE_MIN);
  Key(s, 0x62);  // keypad 2: lower, down to -2
  Tick(s, 0.0f);
  Tick(s, 10.0f);
  EXPECT_EQ(s->height(), ENCYC_HEIGHT_MIN);
  Key(s, 0x65);  // keypad 5: the view of the mode again
  Tick(s, 0.0f);
  EXPECT_EQ(s->distance(), 20.0f);
  EXPECT_EQ(s->height(), 5.0f);
}

TEST_F(EncycTest, ACameraFarFromItsGoalIsPulledToTheLimitAndKeptAboveTheGround) {
  i_test_unit* u = Unit("a", t_vec3(0, 2, 0), true);
  env->world.player_unit = u;
  h_encyceff* s = Screen(ENCYC_STATISTIC);
  Input(s, 1);
  Tick(s, 0.025f);
  u->set_body(t_vec3(0, 2, 2500), t_vec3(1.5f, 1.0f, 3.0f), 1000.0f);
  Tick(s, 0.025f);
  EXPECT_NEAR((Shown(s) - t_vec3(0, 7, 2520)).length(), 2000.0f, 1e-2f);

  // Height -2 over the ground at 0: the camera shows 1.3 above the hit along its up direction.
  u->set_body(t_vec3(0, 0, 0), t_vec3(1.5f, 1.0f, 3.0f), 1000.0f);
  Input(s, 0);
  Input(s, 1);
  Tick(s, 0.5f);
  Key(s, 0x62);
  Tick(s, 0.0f);
  Tick(s, 2.0f);
  Key(s, 0x62, IE_RELEASED);
  Tick(s, 30.0f);  // the springs settle on the goal
  ASSERT_EQ(s->height(), -2.0f);
  const t_vec3 at = Shown(s);
  EXPECT_NEAR(at.x, 0.0f, 1e-3f);
  EXPECT_NEAR(at.y, 1.2935f, 1e-3f);
  EXPECT_NEAR(at.z, 20.3294f, 1e-3f);
}

TEST_F(EncycTest, StatisticsColumnsCountShotsKillsSidesLevelsAndDamage) {
  i_test_unit* u = Unit("a", t_vec3(0, 2, 0), true);
  env->world.player_unit = u;
  h_encyceff* s = Screen(ENCYC_STATISTIC);
  Input(s, 1);
  statistic->record.w1 = 10;
  statistic->record.w2 = 12;
  statistic->record.w5 = 3;
  std::string c[4];
  ASSERT_TRUE(s->statistics_columns(c));
  EXPECT_NE(c[0].find("#20512\n"), std::string::npos);
  EXPECT_NE(c[1].find("\n25%\n0.0\n"), std::string::npos) << c[1];
  EXPECT_EQ(c[2].find("#20532"), std::string::npos);  // no destroyed units: no breakdown
  EXPECT_EQ(c[2].find("#20531"), std::string::npos);
  // A unit without a controller: an empty controller line and level 0.
  EXPECT_EQ(c[1].substr(0, 1), "\n");
  EXPECT_NE(c[0].find("#20527\n"), std::string::npos);

  // Five destroyed units of the other side.
  i_test_unit* enemy = Unit("e", t_vec3(50, 2, 0), false);
  enemy->side(0);
  statistic->record.destroyed.assign(5, enemy);
  ASSERT_TRUE(s->statistics_columns(c));
  EXPECT_NE(c[1].find("\n25%\n2.4\n"), std::string::npos) << c[1];
  EXPECT_NE(c[2].find("#20532\ni_testunit:e\n"), std::string::npos) << c[2];
  EXPECT_NE(c[3].find("\n5\n\n5\n"), std::string::npos) << c[3];

  struct t_level {
    float experience;
    const char* text;
  };
  for (const t_level& l : {t_level{0.5f, "#20528"}, t_level{-0.5f, "#20529"}, t_level{1.0f, "#20529"}}) {
    auto* crew = new t_fixed_controller(man.get(), l.experience);
    u->controller(0, crew);
    ASSERT_TRUE(s->statistics_columns(c));
    EXPECT_NE(c[0].find(std::string(l.text) + "\n"), std::string::npos) << l.experience;
    EXPECT_EQ(c[1].substr(0, c[1].find('\n')), "i_aiexecutor:crew - i_aicommander:red [1]");
    u->controller(0, nullptr);
    delete crew;
  }

  struct t_side {
    int32_t side;
    const char* text;
  };
  for (const t_side& side : {t_side{0, "#20525\n"}, t_side{1, "#20524\n"}, t_side{7, "#20526\n"}}) {
    u->side(side.side);
    ASSERT_TRUE(s->statistics_columns(c));
    EXPECT_EQ(c[3].substr(0, c[3].find('\n') + 1), side.text);
  }

  // Three bits of the first damage table: c0, c1, c0, then c1 gets an empty line.
  statistic->record.destroyed.clear();
  u->set_damaged_modules(0x1 | 0x2 | 0x8);
  ASSERT_TRUE(s->statistics_columns(c));
  EXPECT_NE(c[0].find("\n#20539\n#20535\n#20538\n"), std::string::npos) << c[0];
  EXPECT_TRUE(c[1].size() >= 10 && c[1].substr(c[1].size() - 10) == "\n\n#20536\n\n") << c[1];
}

// The encyclopedia as the player meets it, with the demo's layout: the static camera the screen
// enables on its first frame hands the camera stand-in a place that orbits the current unit 7.0
// away in the ground plane and 2.3 above it, looking at it, on every frame; N (the demo's "next")
// shows the other unit the same way once the camera has flown over to it.
TEST_F(EncycTest, TheEncyclopediaShowsTheCurrentUnitFromItsDistanceAndHeight) {
  test_support::write_file(data + "/stat.pd", DemoLayoutWithTestUnits());
  auto* ground = new t_fake_ground(man.get());
  ground->height = 0.0f;
  man->AddToGroup(ground, nullptr);
  h_object* statcamera = test_support::create_here(*man, "i_statcamera", "statcamera");
  ASSERT_NE(statcamera, nullptr);
  ASSERT_EQ(statcamera->Message(MSG_LINK, nullptr), 0);
  h_object* found = nullptr;
  ASSERT_EQ(man->FindObject("i_camera:camera", &found), 0);
  auto* camera = dynamic_cast<i_camera*>(found);
  ASSERT_NE(camera, nullptr);

  i_test_unit* a = Unit("a", t_vec3(3, 2, 4), false);
  a->set_heading(0.7f);
  i_test_unit* b = Unit("b", t_vec3(60, 3, -45), false);
  b->set_heading(-2.1f);
  env->world.player_unit = a;
  h_encyceff* s = Screen(ENCYC_ENCYCLOPEDIA);
  Input(s, 1);
  ASSERT_EQ(s->units().size(), 2u);  // units nobody hit are listed in the encyclopedia
  ASSERT_EQ(s->units()[s->current()], a);

  struct t_seen {
    float ground_distance, height, off_axis;  // off_axis: the unit's sideways place in the view
  };
  auto frame = [&](h_unit* unit) {
    Tick(s, 0.025f);
    s->Message(MSG_FRAME, nullptr);
    statcamera->Message(MSG_FRAME, nullptr);
    t_vec3 eye, at;
    camera->get_position(&eye, 0);
    unit->get_position(&at);
    t_matrix view;
    camera->get_view(&view);
    const t_vec3 in_view = vec3_transform_coord(at, view);
    const float dx = eye.x - at.x, dz = eye.z - at.z;
    return t_seen{std::sqrt(dx * dx + dz * dz), eye.y - at.y,
                  in_view.z > 0.0f ? std::fabs(in_view.x / in_view.z) : 1.0e9f};
  };
  for (int i = 0; i < 80; ++i) {
    const t_seen seen = frame(a);
    ASSERT_NEAR(seen.ground_distance, 7.0f, 1e-3f) << "frame " << i;
    ASSERT_NEAR(seen.height, 2.3f, 1e-3f) << "frame " << i;
    ASSERT_LT(seen.off_axis, 1e-3f) << "frame " << i;
  }

  Key(s, 0x4E);  // N: the demo's "next"
  frame(b);
  ASSERT_EQ(s->units()[s->current()], b);
  // The camera flies over on its springs: within a minute of game time it stands at the new
  // unit's distance and height, and stays there.
  int settled_at = -1;
  for (int i = 0; i < 2400 && settled_at < 0; ++i) {
    const t_seen seen = frame(b);
    if (std::fabs(seen.ground_distance - 7.0f) < 0.05f && std::fabs(seen.height - 2.3f) < 0.05f &&
        seen.off_axis < 0.01f)
      settled_at = i;
  }
  ASSERT_GE(settled_at, 0) << "the camera never reached the next unit";
  for (int i = 0; i < 80; ++i) {
    const t_seen seen = frame(b);
    EXPECT_NEAR(seen.ground_distance, 7.0f, 0.05f) << "frame " << i;
    EXPECT_NEAR(seen.height, 2.3f, 0.05f) << "frame " << i;
    EXPECT_LT(seen.off_axis, 0.01f) << "frame " << i;
  }
  Input(s, 0);
}

// The statistics page as the player reaches it in the demo, with the demo's layouts and texts:
// Esc hands the pause page the input, a click on its "Statistics" hands it to the statistics
// screen, whose I (the demo's "Info") shows the page of the current unit, the enemy's tank of
// side 2. While the screen holds the input no caption of the pause page is drawn under it; the
// page names the tank by its shown name and its side as the texts name side 2; Esc goes back
// to the pause page, drawn again.
TEST_F(EncycTest, TheStatisticsPageFromThePauseMenuShowsTheUnitAloneByNameAndSide) {
  const std::string demo = CORE_SOURCE_DIR "/data/demo/data/";
  test_support::write_file(data + "/endmenu.pd", test_support::read_file(demo + "endmenu.pd"));
  test_support::write_file(data + "/stat.pd", DemoLayoutWithTestUnits());
  // The demo's texts, which name the T-34 class; the test unit is named as one of its tanks.
  test_support::write_file(data + "/texts.txt",
                           test_support::read_file(demo + "texts.txt") + "\ni_testunit:target\t#1000\n");
  h_object* found = nullptr;
  ASSERT_EQ(man->FindObject("i_text:text", &found), 0);
  found->Message(MSG_LINK, nullptr);
  ASSERT_EQ(man->FindObject("i_fastfont:fastfont", &found), 0);
  man->RemoveObject(found, nullptr);
  auto* font = new t_text_font(man.get());
  man->AddToGroup(font, nullptr);
  auto* input = new t_input_recorder(man.get());
  man->AddToGroup(input, nullptr);
  ASSERT_NE(CreateWith(*man, "i_timer:timer"), nullptr);  // the pause page's clock
  // The effects of both screens.
  ASSERT_EQ(man->FindObject("i_effman:effman", &found), 0);
  man->RemoveObject(found, nullptr);
  h_object* effects =
      CreateWith(*man, "i_effman:effman", t_stream_builder({"i_renderman:renderman"}).String("endmenu,statmenu"));
  ASSERT_NE(effects, nullptr);
  effects->Message(MSG_LINK, nullptr);

  i_test_unit* player = Unit("player", t_vec3(0, 2, 0), false);
  player->side(1);
  i_test_unit* target = Unit("target", t_vec3(20, 2, 30), true);
  target->side(2);
  env->world.player_unit = player;
  env->world.stat_word = 1;
  h_encyceff* s = Screen(ENCYC_STATISTIC);
  ASSERT_EQ(man->FindObject("i_endmenueff:endmenueff", &found), 0);
  h_object* pause = found;
  ASSERT_EQ(pause->Message(MSG_LINK, nullptr), 0);
  pause->Message(MSG_DEVICE_RESET, nullptr);
  pause->Message(MSG_ENABLE, nullptr);
  dynamic_cast<i_endmenueff*>(pause)->set_mode(ENDMENU_PAUSE);

  auto frames = [&](int count) {
    for (int i = 0; i < count; ++i) {
      Tick(pause, 0.025f);
      Tick(s, 0.025f);
      pause->Message(MSG_FRAME, nullptr);
      s->Message(MSG_FRAME, nullptr);
    }
  };
  auto send = [&](const t_input_event& e) {
    t_msg_input_data message(&e, 1, input);
    input->holder->Message(MSG_INPUT_DATA, &message);
  };
  const char* const pause_captions[] = {"Paused", "Resume", "Restart", "Menu", "Statistics", "Quit"};
  auto drew_a_pause_caption = [&]() -> std::string {
    for (const char* caption : pause_captions)
      for (const std::string& t : font->texts)
        if (t == caption) return caption;
    return {};
  };

  input->hand_input(pause);  // Esc, which the input object binds to the pause page
  frames(30);
  ASSERT_EQ(drew_a_pause_caption(), "Paused");
  // The cursor onto "Statistics" (centred at half the width, 0.7 of the height) and a click.
  send(t_input_event{IE_CODE_AXIS_X, IE_AXIS, 160.0f, 0});
  send(t_input_event{IE_CODE_AXIS_Y, IE_AXIS, 168.0f, 0});
  frames(2);
  send(t_input_event{IE_CODE_BUTTON_LEFT, 0, 1.0f, 0});
  frames(2);
  ASSERT_EQ(input->holder, s) << "the click on Statistics did not open the statistics screen";
  send(t_input_event{IE_CODE_BUTTON_LEFT, IE_RELEASED, 0.0f, 0});
  frames(30);
  Key(s, 73);  // I: "Info", the page of the current unit
  frames(1);
  font->texts.clear();
  frames(10);
  EXPECT_EQ(drew_a_pause_caption(), "") << "a caption of the pause page was drawn under the statistics page";
  EXPECT_TRUE(font->Drew("T-34")) << "the page does not name the tank by its shown name";
  EXPECT_FALSE(font->Drew("i_testunit:target")) << "the page shows the unit's internal name";
  EXPECT_TRUE(font->Drew("Side two"));
  EXPECT_FALSE(font->Drew("Neutral"));

  Key(s, 0x1B);  // Esc: back to the pause page
  frames(2);
  EXPECT_EQ(input->holder, pause);
  font->texts.clear();
  frames(2);
  EXPECT_EQ(drew_a_pause_caption(), "Paused");
  input->holder = nullptr;
}

TEST(EncycPiecesTest, BlendColourMixesEachByte) {
  EXPECT_EQ(blend_color(0xFF0000FF, 0x00FF0000, 0.5f), 0x7F7F007Fu);
  EXPECT_EQ(blend_color(0x12345678, 0x9ABCDEF0, 0.0f), 0x9ABCDEF0u);
  EXPECT_EQ(blend_color(0x12345678, 0x9ABCDEF0, 1.0f), 0x12345678u);
}

TEST(EncycPiecesTest, LabelsFadeWithDistanceAndTellTheTime) {
  EXPECT_EQ(encyc_label_alpha(7.0f), 255);
  EXPECT_EQ(encyc_label_alpha(11.0f), 127);
  EXPECT_EQ(encyc_label_alpha(15.0f), 0);
  EXPECT_EQ(encyc_label_alpha(15.5f), -1);
  EXPECT_EQ(encyc_hit_time(125.4f), "2:05");
  EXPECT_EQ(encyc_hit_time(59.6f), "1:00");
  EXPECT_EQ(encyc_line_alpha(1.0f), 127u);
  EXPECT_EQ(encyc_line_alpha(0.1f), 63u);
  EXPECT_EQ(encyc_line_alpha(3.0f), 255u);
  // The info message fades over its last second.
  EXPECT_EQ(encyc_message_color(0xFF123456, 0.5f), 0x7F123456u);
  EXPECT_EQ(encyc_message_color(0xFF123456, 1.5f), 0xFF123456u);
}

TEST(EncycPiecesTest, AHitIsALineAlongTheShotAndAClosedRing) {
  t_hit_entry e;
  e.point = t_vec3(1, 2, 3);
  e.direction = t_vec3(0, 0, 10);
  t_hit_vertex v[2 * (1 + ENCYC_RING_LINES)];
  bool long_line = false;
  encyc_hit_lines(e, 1, 2, 3, v, &long_line);
  EXPECT_TRUE(long_line);
  // Drawn with length 5: from the point less half of it to the point plus all of it.
  EXPECT_NEAR(v[0].z, 3.0f - 2.5f, 1e-5f);
  EXPECT_NEAR(v[1].z, 3.0f + 5.0f, 1e-5f);
  EXPECT_EQ(v[0].color, 1u);
  EXPECT_EQ(v[1].color, 2u);
  // 16 lines of radius 0.15 round the point, each starting where the last ended, closing.
  for (uint32_t i = 0; i < ENCYC_RING_LINES; ++i) {
    const t_hit_vertex& a = v[2 + 2 * i];
    EXPECT_EQ(a.color, 3u);
    EXPECT_NEAR((t_vec3(a.x, a.y, a.z) - e.point).length(), 0.15f, 1e-5f);
    const t_hit_vertex& next = v[2 + 2 * ((i + 1) % ENCYC_RING_LINES)];
    const t_hit_vertex& end = v[3 + 2 * i];
    EXPECT_NEAR(end.x, next.x, 1e-5f);
    EXPECT_NEAR(end.y, next.y, 1e-5f);
    EXPECT_NEAR(end.z, next.z, 1e-5f);
  }
  e.direction = t_vec3(0.1f, 0, 0);
  encyc_hit_lines(e, 1, 2, 3, v, &long_line);
  EXPECT_FALSE(long_line);
  EXPECT_NEAR(v[1].x - v[0].x, 0.375f, 1e-5f);  // 1.5 x the length 0.25
}

TEST_F(EncycTest, TheHitsPageDrawsSeventeenLinesPerHit) {
  i_test_unit* u = Unit("a", t_vec3(0, 2, 0), true);
  env->world.player_unit = u;
  h_encyceff* s = Screen(ENCYC_STATISTIC);
  Input(s, 1);
  t_hit_entry hit;
  hit.direction = t_vec3(0, 0, 1);
  hit.strength = 1.0f;
  statistic->record.hits.assign(2, hit);
  const uint64_t before = renderer->get_draw_count();
  s->draw_hits();
  EXPECT_EQ(renderer->get_draw_count() - before, 2u);
  const std::vector<std::string> log = renderer->get_device_log();
  size_t lines = 0;
  for (const std::string& line : log) lines += line.rfind("draw_primitive_up(2, 17,", 0) == 0;
  EXPECT_EQ(lines, 2u);
}

TEST_F(EncycTest, TheInfoModeViewsItsTargetAndEndsBySpaceAfterTheDelayOrByTime) {
  i_test_unit* player = Unit("p", t_vec3(5, 2, 5), true);
  i_test_unit* other = Unit("o", t_vec3(50, 2, 50), true);
  env->world.player_unit = player;
  h_encyceff* s = Screen(ENCYC_STATISTIC);
  Input(s, 1);
  s->next_unit();
  t_encyc_info info;
  info.follow = 1;
  info.object = nullptr;
  info.kind = 1;
  ASSERT_EQ(s->set_info(&info), 0);
  EXPECT_TRUE(s->info_mode());
  t_matrix m;
  h_unit* viewed = nullptr;
  s->get_view_target(&m, &viewed);
  EXPECT_EQ(viewed, player);
  EXPECT_EQ(s->distance(), 5.0f);

  // "next" is logged but changes nothing while the info mode is on.
  const uint32_t current = s->current();
  Key(s, 0x4E);
  Tick(s, 0.5f);
  EXPECT_EQ(s->current(), current);

  // Space within the key delay is ignored; after it, it ends the mode.
  Key(s, 0x20);
  Tick(s, 1.0f);
  EXPECT_TRUE(s->info_mode());
  Tick(s, 1.0f);
  Key(s, 0x20);
  Tick(s, 0.0f);
  EXPECT_FALSE(s->info_mode());

  // A point to look at: no unit, the point as the target.
  info.follow = 0;
  info.point = t_vec3(7, 8, 9);
  s->set_info(&info);
  Tick(s, 8.0f);  // past the player's view
  EXPECT_FALSE(s->get_view_target(&m, &viewed));
  EXPECT_EQ(viewed, nullptr);
  EXPECT_EQ(m._41, 7.0f);
  EXPECT_EQ(m._43, 9.0f);
  // The mode ends by itself after 250 s.
  for (int i = 0; i < 26; ++i) Tick(s, 10.0f);
  EXPECT_FALSE(s->info_mode());
  (void)other;
}

// The info mode's music: a capture during a message of kind 1 plays state 3 (kind 0 and kinds
// above 2: 4), leaving the mode plays the mission's music again (0), and so does giving the input
// up.
TEST_F(EncycTest, TheInfoModesMusicFollowsItsKind) {
  env->world.player_unit = Unit("p", t_vec3(5, 2, 5), true);
  h_encyceff* s = Screen(ENCYC_STATISTIC);
  for (uint32_t kind : {1u, 0u, 7u}) {
    SCOPED_TRACE(kind);
    t_encyc_info info;
    info.kind = kind;
    s->set_info(&info);
    music->states.clear();
    Input(s, 1);
    Tick(s, 2.5f);
    Key(s, 0x1B);  // Esc after the key delay ends the mode
    Tick(s, 0.0f);
    EXPECT_FALSE(s->info_mode());
    Input(s, 0);
    EXPECT_EQ(music->states, (std::vector<uint32_t>{kind == 1 ? MUS_WIN : MUS_FAILED, MUS_MISSION, MUS_MISSION}));
  }
}

}  // namespace
