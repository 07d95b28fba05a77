// The static camera: its placement kept above the ground, and what it hands the camera object
// while it is enabled.
#include <gtest/gtest.h>

#include "audio_fixture.h"
#include "fakes.h"
#include "i_statcamera.h"
#include "net_fixture.h"
#include "world_objects.h"

namespace {

// Links one static camera to fakes held as members. The ground fake supplies the height that
// limits a placement, the camera fake records the calls and the position a frame hands over, and
// the manager logs the enable and disable messages.
class StatCameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ground.height = 12.0f;
    for (h_object* o : std::initializer_list<h_object*>{&ground, &camera, &env, &renderer}) man.Add(o);
    object = test_support::create_here(man, "i_statcamera", "statcamera");
    statcamera = dynamic_cast<i_statcamera*>(object);
    ASSERT_NE(statcamera, nullptr);
    ASSERT_EQ(object->Message(MSG_LINK, nullptr), 0);
  }
  // Runs even after an ASSERT in SetUp has failed, so object may still be null. The camera is
  // deleted here, before the fakes it was linked to are destroyed as members.
  void TearDown() override {
    if (object) object->Message(MSG_DELETE, nullptr);
  }
  // The height the camera object is placed at by one frame.
  float Placed() {
    // Cleared first so that the list holds the calls of this one frame. The camera must be
    // enabled, or the frame answers 1 and the check below fails.
    camera.calls.clear();
    EXPECT_EQ(object->Message(MSG_FRAME, nullptr), 0);
    return camera.set_at.y;
  }
  static t_matrix At(float y) {
    t_matrix m;
    m._41 = 3.0f;
    m._42 = y;
    m._43 = -4.0f;
    return m;
  }

  // Declared first because the fakes below are built with its address; it is therefore also
  // destroyed after them.
  t_log_objman man;
  t_grid_store store;
  t_fake_ground ground{&man};
  t_fake_camera camera{&man};
  t_fake_env env{&man, &store};
  test_support::t_named renderer{&man, "i_renderman:renderman"};
  h_object* object = nullptr;
  i_statcamera* statcamera = nullptr;
};

TEST_F(StatCameraTest, APlacementIsKeptAtLeastTheClearanceAboveTheGround) {
  object->Message(MSG_ENABLE, nullptr);
  struct t_case {
    float y, placed;
  };
  // Ground at 12 plus a clearance of 1.5 gives a floor of 13.5: 12.5 and -3 are raised to it, 13.5
  // lies exactly on it, and 22 is left alone.
  for (const t_case& c : {t_case{12.5f, 13.5f}, t_case{22.0f, 22.0f}, t_case{13.5f, 13.5f}, t_case{-3.0f, 13.5f}}) {
    SCOPED_TRACE(c.y);
    const t_matrix m = At(c.y);
    EXPECT_EQ(statcamera->set_transform(&m), 0);
    EXPECT_EQ(Placed(), c.placed);
  }
  // Null keeps the placement and applies the rule again: over higher ground it rises.
  const t_matrix low = At(20.0f);
  statcamera->set_transform(&low);
  ground.height = 19.0f;
  // The floor is now 19 + 1.5 = 20.5, so the kept height of 20 is raised by half a metre.
  statcamera->set_transform(nullptr);
  EXPECT_EQ(Placed(), 20.5f);
  EXPECT_EQ(camera.calls,
            (std::vector<std::string>{"set_projection", "set_zoom", "set_position", "set_target", "apply"}));
}

TEST_F(StatCameraTest, OnlyAnEnabledCameraHandsOverItsPlacementAndDisablingDoesNotCount) {
  EXPECT_EQ(object->Message(MSG_FRAME, nullptr), 1);  // disabled when made
  object->Message(MSG_ENABLE, nullptr);
  object->Message(MSG_ENABLE, nullptr);
  t_msg_data tick = t_msg_data::Float(0.025f);
  EXPECT_EQ(object->Message(MSG_TICK, &tick), 0);
  // One disable ends two enables. If they were counted, the camera would still be on and the next
  // frame would answer 0.
  object->Message(MSG_DISABLE, nullptr);
  camera.calls.clear();
  EXPECT_EQ(object->Message(MSG_FRAME, nullptr), 1);
  EXPECT_EQ(object->Message(MSG_TICK, &tick), 1);
  EXPECT_TRUE(camera.calls.empty());
  EXPECT_TRUE(man.Has("enable"));
  EXPECT_TRUE(man.Has("disable"));
}

}  // namespace
