// The stand-ins the in-game screens draw and read input through: the font's metrics, the effect
// manager's parameters and states, the input object's records and hand-over, and a program that
// holds the physics under the menu.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "gfx.h"
#include "i_camera.h"
#include "i_effman.h"
#include "i_endmenueff.h"
#include "i_fastfont.h"
#include "i_intereff.h"
#include "i_keybinp.h"
#include "i_physprior.h"
#include "i_program.h"
#include "i_renderman.h"
#include "i_scrshoteff.h"
#include "i_window.h"
#include "t_input_event.h"
#include "t_math.h"
#include "temp_dir.h"
#include "ui/font_glyphs.h"
#include "ui_screen.h"
#include "world_fixture.h"

namespace {

class UiStandinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::reset_adapter();
    man = std::make_unique<h_objman>("", MakeWorldBin());
    CreateServices(*man);
  }
  void TearDown() override { man.reset(); }

  i_renderman* Renderer() {
    return dynamic_cast<i_renderman*>(CreateWith(*man, "i_renderman:renderman", RendererStream(64, 48)));
  }

  std::unique_ptr<h_objman> man;
};

TEST_F(UiStandinTest, FontMeasuresTheLongestLineOfCellsAndOneLinesHeight) {
  auto* font =
      dynamic_cast<i_fastfont*>(CreateWith(*man, "i_fastfont:fastfont", t_stream_builder({"i_renderman:renderman"})));
  ASSERT_NE(font, nullptr);
  struct t_case {
    const char* text;
    float sx, sy;
    bool null_scale;
    int32_t right, bottom;
  };
  const t_case cases[] = {
      {"Quit", 0, 0, true, 32, 16},
      {"Quit", 1.0f, 1024.0f / 768.0f, false, 32, 21},
      {"ab\nlonger", 2.0f, 2.0f, false, 96, 32},
      {"", 0, 0, true, 0, 16},
      {"xyz", 0.5f, 0.5f, false, 12, 8},
      {"x", 0.3f, 0.3f, false, 2, 4},  // truncated
  };
  for (const t_case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string text = c.text;
    const float scale[3] = {c.sx, c.sy, 1.0f};
    int32_t rect[4] = {9, 9, 9, 9};
    EXPECT_EQ(font->measure(rect, &text, c.null_scale ? nullptr : scale, 0, 0), 0);
    EXPECT_EQ(rect[0], 0);
    EXPECT_EQ(rect[1], 0);
    EXPECT_EQ(rect[2], c.right);
    EXPECT_EQ(rect[3], c.bottom);
  }
  // Without a device the font does not begin.
  EXPECT_EQ(font->begin(), 1);
}

// The font reads a text's bytes in code page 1251: ASCII and the Cyrillic letters have glyphs,
// the other characters take their cell and draw nothing.
TEST(FontGlyphsTest, TextBytesFindTheirGlyphsInCodePage1251) {
  struct t_case {
    uint8_t byte;
    int32_t glyph;
  };
  const t_case cases[] = {
      {' ', 0},    {'A', 33},   {'~', 94},  {0xA8, 95}, {0xB8, 96}, {0xC0, 97}, {0xDF, 128},
      {0xE0, 129}, {0xFF, 160}, {0x1F, -1}, {0x7F, -1}, {0x80, -1}, {0xB9, -1}, {0x98, -1},
  };
  for (const t_case& c : cases) EXPECT_EQ(outside::font_glyph_index(c.byte), c.glyph) << int(c.byte);
  EXPECT_EQ(outside::font_glyph_rows(outside::FONT_ALL_GLYPHS), nullptr);
  // Every Cyrillic letter draws something; "А" has the shape of the Latin "A", "Я" another.
  for (uint32_t g = outside::FONT_GLYPH_COUNT; g < outside::FONT_ALL_GLYPHS; ++g) {
    const uint8_t* rows = outside::font_glyph_rows(g);
    ASSERT_NE(rows, nullptr);
    bool lit = false;
    for (int r = 0; r < 16; ++r) lit |= rows[r] != 0;
    EXPECT_TRUE(lit) << "glyph " << g;
  }
  EXPECT_EQ(std::memcmp(outside::font_glyph_rows(outside::font_glyph_index(0xC0)),
                        outside::font_glyph_rows(outside::font_glyph_index('A')), 16),
            0);
  EXPECT_NE(std::memcmp(outside::font_glyph_rows(outside::font_glyph_index(0xDF)),
                        outside::font_glyph_rows(outside::font_glyph_index(0xC0)), 16),
            0);
}

TEST_F(UiStandinTest, EffectParametersSetTheDeviceMatricesBetweenBeginAndEnd) {
  i_renderman* renderer = Renderer();
  auto* effman = dynamic_cast<i_effman*>(
      CreateWith(*man, "i_effman:effman", t_stream_builder({"i_renderman:renderman"}).String("endmenu")));
  ASSERT_NE(effman, nullptr);
  man->Broadcast(MSG_LINK, nullptr, nullptr);
  plat::t_device* device = renderer->add_group(nullptr, nullptr);
  ASSERT_NE(device, nullptr);
  const uint32_t effect = effman->get_effect("endmenu");
  ASSERT_NE(effect, 0u);
  EXPECT_EQ(effman->get_effect("other"), 0u);
  EXPECT_NE(effman->begin(0, 0, 0), 0);       // an unknown effect does not begin
  EXPECT_NE(effman->begin(effect, 0, 0), 0);  // nor one without a technique
  const uint32_t technique = effman->get_handle(effect, EFFECT_TECHNIQUE, "dx9_0", 0, 0);
  EXPECT_EQ(effman->validate(effect, technique), 0);
  EXPECT_EQ(effman->get_handle(effect, EFFECT_TECHNIQUE, "none", 0, 0), 0u);
  EXPECT_EQ(effman->next_valid(effect, 0), technique);
  ASSERT_EQ(effman->set_technique(effect, technique), 0);

  t_matrix m;
  for (int i = 0; i < 16; ++i) m.m[i / 4][i % 4] = static_cast<float>(i + 1);
  const t_matrix identity;
  struct t_case {
    const char* parameter;
    uint32_t state;       // the device matrix it sets
    bool texture;         // the translation moves to the third row
    bool identity_world;  // the world becomes identity
  };
  const t_case cases[] = {
      {"m_view_proj", plat::TS_PROJECTION, false, false},
      {"m_world_view_proj", plat::TS_PROJECTION, false, true},
      {"m_world", plat::TS_WORLD, false, false},
      {"m_texture_0", plat::TS_TEXTURE0, true, false},
  };
  for (const t_case& c : cases) {
    SCOPED_TRACE(c.parameter);
    const uint32_t parameter = effman->get_handle(effect, EFFECT_PARAMETER, c.parameter, 0, 0);
    ASSERT_NE(parameter, 0u);
    float before[16];
    device->get_transform(c.state, before);
    ASSERT_EQ(effman->begin(effect, 0, 0), 0);
    EXPECT_EQ(effman->set_value(effect, parameter, &m, 0), 0);
    float got[16];
    device->get_transform(c.state, got);
    t_matrix expected = m;
    if (c.texture)
      for (int col = 0; col < 4; ++col) expected.m[2][col] = m.m[3][col], expected.m[3][col] = 0.0f;
    EXPECT_EQ(std::memcmp(got, &expected, sizeof got), 0);
    if (c.identity_world) {
      device->get_transform(plat::TS_WORLD, got);
      EXPECT_EQ(std::memcmp(got, &identity, sizeof got), 0);
    }
    // The technique's states while it runs: texture times factor, blended, no depth.
    uint32_t value = 0;
    device->get_texture_stage_state(0, plat::TSS_COLOR_ARG2, &value);
    EXPECT_EQ(value, plat::TA_TFACTOR);
    device->get_render_state(plat::RS_ALPHA_BLEND, &value);
    EXPECT_EQ(value, 1u);
    EXPECT_EQ(effman->end(effect), 0);
    // End puts back what begin and the parameters changed.
    device->get_transform(c.state, got);
    EXPECT_EQ(std::memcmp(got, before, sizeof got), 0);
    device->get_render_state(plat::RS_ALPHA_BLEND, &value);
    EXPECT_EQ(value, 0u);
  }
  EXPECT_EQ(effman->set_value(effect, 99, &m, 0), 1);
}

// Records the input messages an object is sent.
class t_input_probe : public i_endmenueff {
 public:
  t_input_probe(i_objman* man, const std::string& name) : i_endmenueff(man, name, OF_CACHED) {
    static const t_handler_entry table[] = {
        {MSG_INPUT_ON, Handler(&t_input_probe::OnInputOn), 0},
        {MSG_INPUT_DATA, Handler(&t_input_probe::OnInputData), 0},
    };
    AddHandlers(table, std::size(table));
  }
  uint32_t set_mode(uint32_t page) override {
    modes.push_back(page);
    return 0;
  }
  std::vector<std::string> log;
  std::vector<t_input_event> events;
  std::vector<uint32_t> modes;

 private:
  int32_t OnInputOn(t_msg* msg) {
    log.push_back("on " + std::to_string(static_cast<t_msg_input_on*>(msg)->flag));
    return 0;
  }
  int32_t OnInputData(t_msg* msg) {
    const t_input_event* e = nullptr;
    const uint32_t n = TakeInputEvents(msg, &e);
    events.insert(events.end(), e, e + n);
    return 0;
  }
};

TEST_F(UiStandinTest, TheInputObjectTurnsWindowMessagesIntoRecordsForTheHolder) {
  auto* input =
      dynamic_cast<i_keybinp*>(CreateWith(*man, "i_keybinp:keybinp", t_stream_builder({"i_window:none"}).Dword(0)));
  ASSERT_NE(input, nullptr);
  auto* holder = new t_input_probe(man.get(), "i_probe:holder");
  man->AddToGroup(holder, nullptr);
  input->hand_input(holder);
  EXPECT_EQ(holder->log, std::vector<std::string>{"on 1"});
  struct t_case {
    uint32_t message;
    uintptr_t wparam;
    intptr_t lparam;
    std::vector<t_input_event> expected;
  };
  const t_case cases[] = {
      {plat::WM_MOUSEMOVE, 0, (20 << 16) | 10, {{1, IE_AXIS, 10.0f, 0}, {2, IE_AXIS, 20.0f, 0}}},
      {plat::WM_LBUTTONDOWN, 1, 0, {{1, 0, 1.0f, 0}}},
      {plat::WM_LBUTTONUP, 0, 0, {{1, IE_RELEASED, 0.0f, 0}}},
      {plat::WM_RBUTTONDOWN, 2, 0, {{2, 0, 1.0f, 0}}},
      {plat::WM_RBUTTONUP, 0, 0, {{2, IE_RELEASED, 0.0f, 0}}},
      {plat::WM_MOUSEWHEEL, static_cast<uintptr_t>(static_cast<uint16_t>(-240)) << 16, 0, {{3, IE_AXIS, -2.0f, 0}}},
      {plat::WM_KEYDOWN, 0x1B, 1, {{0x1B, 0, 1.0f, 0}}},
      {plat::WM_KEYUP, 0x41, 1, {{0x41, IE_RELEASED, 0.0f, 0}}},
      {plat::WM_CHAR, 'a', 1, {}},
  };
  for (const t_case& c : cases) {
    SCOPED_TRACE(c.message);
    holder->events.clear();
    t_msg_window w(nullptr, c.message, c.wparam, c.lparam);
    input->Message(MSG_WINDOW, &w);
    ASSERT_EQ(holder->events.size(), c.expected.size());
    for (size_t i = 0; i < c.expected.size(); ++i) {
      EXPECT_EQ(holder->events[i].code, c.expected[i].code);
      EXPECT_EQ(holder->events[i].flags, c.expected[i].flags);
      EXPECT_EQ(holder->events[i].value, c.expected[i].value);
    }
  }
  // In motion mode the cursor axes carry the motion since the last report.
  input->set_cursor_mode(INPUT_CURSOR_MOTION);
  for (intptr_t at : {(20 << 16) | 10, (25 << 16) | 13}) {
    t_msg_window w(nullptr, plat::WM_MOUSEMOVE, 0, at);
    input->Message(MSG_WINDOW, &w);
  }
  ASSERT_GE(holder->events.size(), 2u);
  EXPECT_EQ(holder->events[holder->events.size() - 2].value, 3.0f);
  EXPECT_EQ(holder->events.back().value, 5.0f);
  // Motion mode holds the desktop's pointer in the window; its position then runs on without
  // bounds and wraps at 16 bits, and the motion across the wrap stays the small step it was.
  EXPECT_TRUE(plat::relative_mouse());
  for (intptr_t at : {intptr_t(32766), intptr_t(0x8002)}) {
    t_msg_window w(nullptr, plat::WM_MOUSEMOVE, 0, at);
    input->Message(MSG_WINDOW, &w);
  }
  EXPECT_EQ(holder->events[holder->events.size() - 2].value, 4.0f);
  input->set_cursor_mode(INPUT_CURSOR_POSITION);
  EXPECT_FALSE(plat::relative_mouse());
}

TEST_F(UiStandinTest, TheInputGoesBackToThePreviousHolderOrByTheHandOverTable) {
  auto* input = dynamic_cast<i_keybinp*>(
      CreateWith(*man, "i_keybinp:keybinp",
                 t_stream_builder({"i_window:none"}).Dword(1).Dword(0x1B).String("i_probe:menu").Dword(1).Dword(0)));
  ASSERT_NE(input, nullptr);
  auto* menu = new t_input_probe(man.get(), "i_probe:menu");
  auto* other = new t_input_probe(man.get(), "i_probe:other");
  man->AddToGroup(menu, nullptr);
  man->AddToGroup(other, nullptr);
  auto key = [&](uint32_t code) {
    t_msg_window w(nullptr, plat::WM_KEYDOWN, code, 1);
    input->Message(MSG_WINDOW, &w);
  };
  key('A');  // nobody holds the input and the table has no such key
  EXPECT_EQ(input->get_holder(), nullptr);
  key(0x1B);
  EXPECT_EQ(input->get_holder(), menu);
  EXPECT_EQ(menu->modes, std::vector<uint32_t>{1});
  EXPECT_TRUE(menu->events.empty());  // the key that handed it over is not sent
  input->hand_input(other);
  EXPECT_EQ(menu->log, (std::vector<std::string>{"on 1", "on 0"}));
  input->return_input(1);
  EXPECT_EQ(input->get_holder(), menu);
  input->return_input(1);
  EXPECT_EQ(input->get_holder(), nullptr);
  EXPECT_EQ(menu->modes, (std::vector<uint32_t>{1, 0}));  // back to the row's return page
  EXPECT_EQ(other->log, (std::vector<std::string>{"on 1", "on 0"}));
  // A holder that has left the world is nobody.
  input->hand_input(other);
  man->RemoveObject(other, nullptr);
  EXPECT_EQ(input->get_holder(), nullptr);
  key('A');
}

TEST_F(UiStandinTest, APhysicsProgramUnderTheMenuGroupHoldsThePhysics) {
  auto* physprior = Find<i_physprior>(*man, "i_physprior:physprior");
  ASSERT_NE(physprior, nullptr);
  struct t_case {
    const char* name;
    uint32_t start;
    bool holds;
  };
  const t_case cases[] = {
      {"i_program:physic", 1, true}, {"i_program:render", 1, false}, {"i_program:physic", 0, false}};
  for (const t_case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.start));
    h_object* made =
        CreateWith(*man, c.name,
                   t_stream_builder({"i_physprior:physprior", "i_timer:timer", "i_renderman:none", "i_window:none"})
                       .Dword(c.start)
                       .String(std::string(c.name) == "i_program:physic" ? "p_main" : "r_main"));
    auto* program = dynamic_cast<i_program*>(made);
    ASSERT_NE(program, nullptr);
    program->Message(MSG_LINK, nullptr);
    const std::string menu = std::string(c.name) == "i_program:physic" ? PROGRAM_PHYSIC_MENU : PROGRAM_RENDER_MENU;
    ASSERT_EQ(program->set_group(&menu, 0), 0);
    std::string group;
    program->get_group(&group);
    EXPECT_EQ(group, menu);
    EXPECT_EQ(physprior->advance(0.1f), c.holds ? 0 : 4);
    EXPECT_EQ(program->back(), 0);
    EXPECT_EQ(physprior->advance(0.1f), 4);
    EXPECT_EQ(program->back(), 1);  // nothing left to go back to
    man->RemoveObject(made, nullptr);
  }
}

}  // namespace

namespace {

// The camera placed by what a camera hands it: the view, the projection, what is in view.
TEST_F(UiStandinTest, TheCameraAppliesThePlacementItIsHandedAndKnowsWhatIsInView) {
  auto* camera = dynamic_cast<i_camera*>(CreateWith(*man, "i_camera:camera"));
  ASSERT_NE(camera, nullptr);
  // At (0, 2, 0) looking along +z (identity orientation), 90 degrees of view, square.
  const t_vec3 at(0.0f, 2.0f, 0.0f);
  const t_matrix orientation;
  camera->set_projection(1.5707964f, 1.0f, 0.5f, 100.0f, nullptr);
  camera->set_zoom(1.0f);
  camera->set_position(&at, nullptr);
  camera->set_target(&orientation, nullptr);
  ASSERT_EQ(camera->apply(), 0);
  t_vec3 position;
  camera->get_position(&position, 0);
  EXPECT_EQ(position.y, 2.0f);
  t_matrix view, projection;
  ASSERT_EQ(camera->get_matrix(&view, 0), 0);
  EXPECT_FLOAT_EQ(view._42, -2.0f);
  ASSERT_EQ(camera->get_matrix(&projection, 1), 0);
  EXPECT_NEAR(projection._11, 1.0f, 1e-5);  // cot(45 degrees)
  struct t_case {
    t_vec3 centre;
    float radius;
    int32_t visible;  // 0: in view
  };
  const t_case cases[] = {
      {{0, 2, 10}, 0.1f, 0},    // ahead
      {{0, 2, -10}, 0.1f, 1},   // behind
      {{30, 2, 10}, 0.1f, 1},   // beyond the right edge
      {{30, 2, 10}, 20.0f, 0},  // but a large sphere crosses it
      {{0, 2, 200}, 1.0f, 1},   // beyond the far plane
      {{0, 2, 0.2f}, 0.1f, 1},  // before the near plane
  };
  for (const t_case& c : cases) {
    SCOPED_TRACE(std::to_string(c.centre.x) + ", " + std::to_string(c.centre.z));
    EXPECT_EQ(camera->is_visible(&c.centre, c.radius), c.visible);
  }
  const t_vec3 p(3.0f, 6.0f, 0.0f);
  EXPECT_FLOAT_EQ(camera->distance_to(&p), 5.0f);
  h_object* driver = CreateWith(*man, "i_physprior:other");
  camera->attach(driver);
  EXPECT_EQ(camera->get_attached(), driver);
  camera->detach(1);
  EXPECT_EQ(camera->get_attached(), nullptr);
}

}  // namespace

namespace {

// Screenshots are numbered from 0 and never overwrite one already there; there is none before the
// renderer has drawn a frame.
TEST_F(UiStandinTest, ScreenshotsTakeTheNextFreeNumber) {
  i_renderman* renderer = Renderer();
  ASSERT_NE(renderer, nullptr);
  // Named from the current folder, the game folder of the world.
  const std::string folder = test_support::make_relative_temp_dir("shots") + "/screenshots";
  auto* shots = dynamic_cast<i_scrshoteff*>(
      CreateWith(*man, "i_scrshoteff:scrshoteff", t_stream_builder({"i_renderman:renderman"}).String(folder)));
  ASSERT_NE(shots, nullptr);
  ASSERT_EQ(shots->Message(MSG_LINK, nullptr), 0);
  EXPECT_EQ(shots->take(0), 1);
  renderer->Message(MSG_FRAME, nullptr);
  test_support::write_file(folder + "/shot_0001.bmp", "taken before");
  EXPECT_EQ(shots->take(0), 0);
  EXPECT_EQ(shots->last_path(), folder + "/shot_0000.bmp");
  EXPECT_EQ(shots->take(0), 0);
  EXPECT_EQ(shots->last_path(), folder + "/shot_0002.bmp");
  EXPECT_EQ(test_support::read_file(folder + "/shot_0001.bmp"), "taken before");
}

// The folder comes from the program cache: an absolute one or one that climbs out of the game
// folder gets no screenshot; an empty one is the game folder itself.
TEST_F(UiStandinTest, ScreenshotsStayInsideTheGameFolder) {
  i_renderman* renderer = Renderer();
  ASSERT_NE(renderer, nullptr);
  renderer->Message(MSG_FRAME, nullptr);
  const std::string inside = test_support::make_relative_temp_dir("inside");
  const std::string outside = test_support::make_temp_dir("outside");
  struct {
    std::string folder, written;  // written: the screenshot's path, empty when refused
  } cases[] = {
      {outside, ""},
      {outside + "/", ""},
      {inside + "/../" + std::filesystem::path(outside).filename().string(), ""},
      {"", "shot_0000.bmp"},
      {inside + "/", inside + "/shot_0000.bmp"},
  };
  int made = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    auto* shots = dynamic_cast<i_scrshoteff*>(CreateWith(*man, "i_scrshoteff:shots" + std::to_string(++made),
                                                         t_stream_builder({"i_renderman:renderman"}).String(c.folder)));
    ASSERT_NE(shots, nullptr);
    ASSERT_EQ(shots->Message(MSG_LINK, nullptr), 0);
    EXPECT_EQ(shots->take(0), c.written.empty() ? 1 : 0);
    EXPECT_EQ(shots->last_path(), c.written);
    if (!c.written.empty()) {
      EXPECT_TRUE(std::filesystem::is_regular_file(c.written));
    }
  }
  EXPECT_TRUE(std::filesystem::is_empty(outside));
}

TEST_F(UiStandinTest, TheInterfaceOverlayKeepsItsWords) {
  auto* overlay = dynamic_cast<i_intereff*>(CreateWith(*man, "i_intereff:intereff"));
  ASSERT_NE(overlay, nullptr);
  uint32_t aux = 9;
  EXPECT_EQ(overlay->get_state(&aux), 0u);
  EXPECT_EQ(aux, 0u);
  overlay->set_state(3, 7);
  EXPECT_EQ(overlay->get_state(&aux), 3u);
  EXPECT_EQ(aux, 7u);
}

}  // namespace
