// The free camera: its speeds and turns, the limits of pitch and zoom, the height over the
// ground, held keys across a loss of the input, the wireframe and follow switches and the End key,
// over a flat ground with the outside renderer's device.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "../outside/world_fixture.h"
#include "audio_fixture.h"
#include "fakes.h"
#include "gfx.h"
#include "h_objman.h"
#include "i_keybinp.h"
#include "i_renderman.h"
#include "t_input_event.h"
#include "world_objects.h"

namespace {

constexpr float DT = 0.025f;

// An input object that records what the free camera asks of it.
class t_freecam_input final : public i_keybinp {
 public:
  explicit t_freecam_input(i_objman* man) : i_keybinp(man, "i_keybinp:keybinp", 0) {}
  int32_t hand_input(h_object*) override { return 0; }
  int32_t return_input(int32_t request) override {
    returned.push_back(request);
    return 0;
  }
  int32_t set_cursor_mode(uint32_t mode) override {
    cursor_mode = mode;
    return 0;
  }
  h_object* get_holder() override { return nullptr; }
  std::vector<int32_t> returned;
  uint32_t cursor_mode = 99;
};

class FreeCameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    man = std::make_unique<h_objman>("", test_support::built_bin({"outside.so"}));
    renderer = dynamic_cast<i_renderman*>(CreateWith(*man, "i_renderman:renderman", RendererStream(64, 48)));
    ASSERT_NE(renderer, nullptr);
    ground = new t_fake_ground(man.get());
    ground->height = 0.0f;
    camera = new t_fake_camera(man.get());
    env = new t_fake_env(man.get(), &store);
    input = new t_freecam_input(man.get());
    for (h_object* o : std::initializer_list<h_object*>{ground, camera, env, input}) man->AddToGroup(o, nullptr);
    object = test_support::create_here(*man, "i_freecamera", "freecamera");
    ASSERT_NE(object, nullptr);
    ASSERT_EQ(object->Message(MSG_LINK, nullptr), 0);
    t_msg_data target(1, reinterpret_cast<uintptr_t>(static_cast<h_object*>(camera)));
    ASSERT_EQ(object->Message(MSG_SET_TARGET, &target), 0);
    Input(1);
  }
  void TearDown() override { man.reset(); }

  void Input(uint32_t flag) {
    t_msg_input_on on(flag, input);
    object->Message(MSG_INPUT_ON, &on);
  }
  void Send(uint32_t code, uint32_t flags = 0, float value = 1.0f) {
    const t_input_event e{code, flags, value, 0};
    t_msg_input_data data(&e, 1, nullptr);
    object->Message(MSG_INPUT_DATA, &data);
  }
  void Press(uint32_t code) { Send(code); }
  void Release(uint32_t code) { Send(code, IE_RELEASED); }
  void Axis(uint32_t code, float value) { Send(code, IE_AXIS, value); }
  void Tick(float dt = DT) {
    t_msg_data tick = t_msg_data::Float(dt);
    ASSERT_EQ(object->Message(MSG_TICK, &tick), 0);
  }
  // One frame; the positions handed for the applied and the current placement.
  std::pair<t_vec3, t_vec3> Frame() {
    camera->calls.clear();
    camera->placed.clear();
    EXPECT_EQ(object->Message(MSG_FRAME, nullptr), 0);
    if (camera->placed.size() != 2) return {};
    return {camera->placed[0], camera->placed[1]};
  }
  t_vec3 Where() { return Frame().second; }
  // The fill mode a frame leaves, from a device set to `before`.
  uint32_t FillAfterFrame(uint32_t before) {
    plat::t_device* device = renderer->add_group(nullptr, nullptr);
    device->set_render_state(plat::RS_FILL_MODE, before);
    Frame();
    uint32_t value = 0;
    device->get_render_state(plat::RS_FILL_MODE, &value);
    return value;
  }

  std::unique_ptr<h_objman> man;
  t_grid_store store;
  i_renderman* renderer = nullptr;
  t_fake_ground* ground = nullptr;
  t_fake_camera* camera = nullptr;
  t_fake_env* env = nullptr;
  t_freecam_input* input = nullptr;
  h_object* object = nullptr;
};

TEST_F(FreeCameraTest, SpeedSwitchesScaleMovementAndTurning) {
  // Ctrl + Shift: 1.3 x 100 x 25 = 3250 units per second, forward along +z at yaw 0.
  Press(17);
  Press(16);
  Press('W');
  Tick();
  t_vec3 at = Where();
  EXPECT_NEAR(at.z, 3250.0f * DT, 1e-3f);
  EXPECT_NEAR(at.x, 0.0f, 1e-4f);
  EXPECT_FLOAT_EQ(at.y, 1.7f);  // the starting height over the ground

  // Space alone: 0.325 units per second, and 11.25 degrees per unit of motion: eight units turn
  // the camera by a quarter, so W then moves along +x.
  Release(17);
  Release(16);
  Press(32);
  Press('W');  // the velocity is taken when the key is pressed
  Axis(IE_CODE_AXIS_X, 8.0f);
  Tick();
  const t_vec3 next = Where();
  EXPECT_NEAR(next.x - at.x, 0.325f * DT, 1e-5f);
  EXPECT_NEAR(next.z - at.z, 0.0f, 1e-3f);
}

TEST_F(FreeCameraTest, YawTurnsTheWalkAndFullPitchStopsIt) {
  Axis(IE_CODE_AXIS_X, 2.0f);  // two units at 45 degrees: pi/2
  Press('W');
  Tick();
  t_vec3 a = Where();
  Tick();
  t_vec3 b = Where();
  EXPECT_NEAR(b.x - a.x, 1.3f * DT, 1e-5f);
  EXPECT_NEAR(b.z - a.z, 0.0f, 1e-5f);

  // Pitch far past a quarter stops at it: forward and back then do not move the camera.
  Axis(IE_CODE_AXIS_Y, 10.0f);
  Tick();
  a = Where();
  const t_matrix m = camera->targets.back();
  EXPECT_NEAR(std::fabs(m._32), 1.0f, 1e-6f);  // looking straight up or down, not past it
  for (uint32_t key : {uint32_t('W'), uint32_t('S')}) {
    Press(key);
    Tick();
    b = Where();
    EXPECT_NEAR(b.x - a.x, 0.0f, 1e-6f) << key;
    EXPECT_NEAR(b.z - a.z, 0.0f, 1e-6f) << key;
    a = b;
  }
  Axis(IE_CODE_AXIS_Y, -30.0f);
  Tick();
  Frame();
  EXPECT_NEAR(camera->targets.back()._32, -m._32, 1e-6f);  // the other stop
}

TEST_F(FreeCameraTest, ZoomStaysWithinItsRange) {
  struct t_case {
    float notches, zoom;
  };
  for (const t_case& c : {t_case{2.0f, 1.4f}, t_case{100.0f, 12.0f}, t_case{-5.0f, 11.0f}, t_case{-500.0f, 1.0f}}) {
    Axis(IE_CODE_WHEEL, c.notches);
    Tick();
    Frame();
    ASSERT_EQ(camera->zooms.size() % 2, 0u);
    EXPECT_NEAR(camera->zooms.back(), c.zoom, 1e-5f) << c.notches;
  }
}

TEST_F(FreeCameraTest, HeightFollowsTheGroundAndMayGoBelowIt) {
  ground->height = 5.0f;
  Tick();
  EXPECT_FLOAT_EQ(Where().y, 6.7f);
  Press('M');
  Tick(2.0f);  // 1.7 - 2.6
  EXPECT_NEAR(Where().y, 5.0f - 0.9f, 1e-5f);
  Release('M');
  Press('K');
  Tick(1.0f);
  EXPECT_NEAR(Where().y, 5.0f + 0.4f, 1e-5f);
}

TEST_F(FreeCameraTest, ReleasingAKeyStopsItsAxisAndHeldKeysOutliveALossOfInput) {
  Press('W');
  Press('S');
  Release('W');  // the forward velocity is 0 though S is held
  Tick();
  const t_vec3 still = Where();
  EXPECT_NEAR(still.z, 0.0f, 1e-6f);

  Press('W');
  Tick(0.0f);  // W's velocity is taken
  Input(0);
  Tick(1.0f);  // without the input the camera does not move
  EXPECT_NEAR(Where().z, 0.0f, 1e-6f);
  Send('S');  // ignored while the input is away
  Input(1);
  Tick(1.0f);  // and moves on with W's velocity when it returns
  EXPECT_NEAR(Where().z, 1.3f, 1e-5f);
}

TEST_F(FreeCameraTest, WireframeIsSetEveryFrameAndClearingItRestoresSolidOnce) {
  EXPECT_EQ(FillAfterFrame(plat::FILL_POINT), plat::FILL_POINT);  // not touched by default
  Press('1');
  Tick();
  EXPECT_EQ(FillAfterFrame(plat::FILL_SOLID), plat::FILL_WIREFRAME);
  EXPECT_EQ(FillAfterFrame(plat::FILL_SOLID), plat::FILL_WIREFRAME);
  Press('1');
  Tick();
  EXPECT_EQ(FillAfterFrame(plat::FILL_WIREFRAME), plat::FILL_SOLID);
  EXPECT_EQ(FillAfterFrame(plat::FILL_POINT), plat::FILL_POINT);
  // A new capture clears the flag too.
  Press('1');
  Tick();
  Input(1);
  EXPECT_EQ(FillAfterFrame(plat::FILL_WIREFRAME), plat::FILL_SOLID);
}

TEST_F(FreeCameraTest, WithFollowOffTheAppliedPlacementStaysWhileTheCurrentOneMoves) {
  Press('W');
  Tick(1.0f);
  Press('2');
  Tick(1.0f);
  auto [applied, current] = Frame();
  EXPECT_NEAR(applied.z, 1.3f, 1e-5f);
  EXPECT_NEAR(current.z, 2.6f, 1e-5f);
  EXPECT_EQ(camera->calls, (std::vector<std::string>{"set_projection", "set_zoom", "set_position", "set_target",
                                                     "apply", "set_zoom", "set_position", "set_target"}));
  Press('2');
  Tick(1.0f);
  std::tie(applied, current) = Frame();
  EXPECT_NEAR(applied.z, 3.9f, 1e-5f);
  EXPECT_NEAR(current.z, 3.9f, 1e-5f);
}

TEST_F(FreeCameraTest, GainingTheInputAttachesAndEndHandsItBack) {
  EXPECT_EQ(input->cursor_mode, INPUT_CURSOR_MOTION);
  EXPECT_EQ(std::count(camera->calls.begin(), camera->calls.end(), "attach"), 1);
  env->world.display_bits = 7;
  env->world.display_toggle = 1;
  Input(1);
  EXPECT_EQ(env->world.display_bits, 5u);
  EXPECT_EQ(env->world.display_toggle, 0u);
  Press('N');
  Tick();
  EXPECT_EQ(env->world.display_bits, 7u);
  EXPECT_EQ(env->world.display_toggle, 1u);
  Press('N');
  Tick();
  EXPECT_EQ(env->world.display_bits, 5u);

  Press(35);
  Release(35);
  Tick();
  EXPECT_EQ(camera->detached, std::vector<int32_t>{1});
  EXPECT_EQ(input->returned, std::vector<int32_t>{1});

  // Without a camera object frames do nothing.
  t_msg_data clear(0, reinterpret_cast<uintptr_t>(static_cast<h_object*>(camera)));
  object->Message(MSG_SET_TARGET, &clear);
  camera->calls.clear();
  EXPECT_EQ(object->Message(MSG_FRAME, nullptr), 0);
  EXPECT_TRUE(camera->calls.empty());
}

}  // namespace
