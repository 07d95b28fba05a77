// The services the overlays and the viewer world stand on: the timer's fixed frame time, the
// camera handing itself to the object attached to it, the tactical service's zones, the map
// effect's points and the video capture's frame counts.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "h_objman.h"
#include "i_camera.h"
#include "i_mapeff.h"
#include "i_tactics.h"
#include "i_timer.h"
#include "i_videoeff.h"
#include "saved_bytes.h"
#include "t_map_records.h"
#include "t_msg.h"
#include "temp_dir.h"
#include "world_fixture.h"
#include "world_objects.h"

namespace {

// Records the seconds of its ticks and the camera it is told to drive.
class t_recorder final : public h_object {
 public:
  explicit t_recorder(i_objman* man) : h_object(man, "i_recorder:recorder", 0) {
    static const t_handler_entry table[] = {
        {MSG_TICK, Handler(&t_recorder::OnTick), 0},
        {MSG_SET_TARGET, Handler(&t_recorder::OnSetTarget), 0},
    };
    AddHandlers(table, std::size(table));
  }
  int32_t OnTick(t_msg* msg) {
    ticks.push_back(static_cast<t_msg_data*>(msg)->GetFloat());
    return 0;
  }
  int32_t OnSetTarget(t_msg* msg) {
    const auto* data = static_cast<t_msg_data*>(msg);
    targets.push_back(data->word[0] ? data->Ptr<h_object>(1) : nullptr);
    return 0;
  }
  std::vector<float> ticks;
  std::vector<h_object*> targets;
};

class ViewerServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    man = std::make_unique<h_objman>("", test_support::built_bin({"outside.so"}));
    recorder = new t_recorder(man.get());
    man->AddToGroup(recorder, nullptr);
  }
  std::unique_ptr<h_objman> man;
  t_recorder* recorder = nullptr;
};

TEST_F(ViewerServicesTest, AFixedFrameTimeReplacesTheWindowsStepUntilItIsZero) {
  auto* timer = dynamic_cast<i_timer*>(CreateWith(*man, "i_timer:timer"));
  ASSERT_NE(timer, nullptr);
  const std::string group = "recorded";
  timer->add_group(nullptr, &group);
  man->AddToGroup(recorder, group.c_str());
  timer->tick(0.05f);
  EXPECT_EQ(timer->set_frame_time(0.025f), 0.0f);
  timer->tick(0.05f);
  timer->tick(0.2f);
  EXPECT_EQ(timer->set_frame_time(-1.0f), 0.025f);  // not positive: back to the window's step
  timer->tick(0.05f);
  EXPECT_EQ(recorder->ticks, (std::vector<float>{0.05f, 0.025f, 0.025f, 0.05f}));
}

TEST_F(ViewerServicesTest, TheAttachedObjectIsHandedTheCameraUntilItIsDetached) {
  auto* camera = dynamic_cast<i_camera*>(CreateWith(*man, "i_camera:camera"));
  ASSERT_NE(camera, nullptr);
  camera->attach(recorder);
  camera->attach(recorder);  // again: handed once more, not told to stop
  camera->detach(1);
  camera->detach(1);  // nothing attached: nothing sent
  EXPECT_EQ(recorder->targets, (std::vector<h_object*>{camera, camera, nullptr}));
  // An attached object that left the world is not called.
  camera->attach(recorder);
  man->RemoveObject(recorder, nullptr);
  EXPECT_EQ(camera->get_attached(), nullptr);
  camera->detach(1);
}

// The tactics service's links: the ground, the environment, the buildings and the collision service.
const std::vector<std::string> TACTICS_LINKS = {"i_landman:landman", "i_env:env", "i_buildingseff:buildingseff",
                                                "i_coldet:coldet"};

TEST_F(ViewerServicesTest, TacticalZonesComeFromTheStreamAndAreSavedAgain) {
  t_stream_builder b(TACTICS_LINKS);
  b.Dword(1).Dword(0xff808080).Dword(0).Dword(0).Dword(2);
  for (int i = 0; i < 2; ++i) {
    b.Float(1.0f + i).Float(2.0f).Float(3.0f).Float(4.0f);
    for (int k = 0; k < 4; ++k) b.Dword(0xff000000u + static_cast<uint32_t>(k));
    b.Dword(9).Dword(10 + i).Dword(20).Dword(30).Dword(7 + i);
  }
  const std::string bytes = b.Bytes();
  auto* tactics = dynamic_cast<i_tactics*>(CreateWith(*man, "i_tactics:tactics", &bytes));
  ASSERT_NE(tactics, nullptr);
  std::vector<t_tac_zone> zones;
  EXPECT_EQ(tactics->get_zones(&zones), 0);
  ASSERT_EQ(zones.size(), 2u);
  EXPECT_EQ(zones[1].x0, 2.0f);
  EXPECT_EQ(zones[1].corner_colours[3], 0xff000003u);
  EXPECT_EQ(zones[1].p, 11);
  EXPECT_EQ(zones[1].w, 20);
  EXPECT_EQ(zones[1].h, 30);
  EXPECT_EQ(zones[1].number, 8);
  EXPECT_EQ(SavedBytes(tactics), bytes);
  EXPECT_EQ(tactics->get_zones(nullptr), 1);
  // A plan without zones saves none (a record of before them stays as it was), and a count
  // beyond the record reads none.
  const std::string plain = t_stream_builder(TACTICS_LINKS).Dword(1).Dword(0xff808080).Dword(0).Dword(0).Bytes();
  h_object* without = CreateWith(*man, "i_tactics:plain", &plain);
  ASSERT_NE(without, nullptr);
  EXPECT_EQ(SavedBytes(without), plain);
  const std::string bad = t_stream_builder().Dword(1).Dword(0).Dword(0).Dword(0).Dword(1000).Bytes();
  auto* refused = dynamic_cast<i_tactics*>(CreateWith(*man, "i_tactics:bad", &bad));
  if (refused) {
    EXPECT_EQ(refused->get_zones(&zones), 0);
    EXPECT_TRUE(zones.empty());
  }
}

TEST_F(ViewerServicesTest, MapPointsAreTheMapsLabelsAndAddedPointsBecomeLabels) {
  t_map_label label{};
  std::strcpy(label.Text, "ford");
  label.Color = 0xff0000ff;
  label.PosX = 12.0f;
  label.PosZ = 34.0f;
  std::string bytes = t_stream_builder().String("map.bmp").Dword(1).Bytes();
  bytes.append(reinterpret_cast<const char*>(&label), sizeof label);
  auto* mapeff = dynamic_cast<i_mapeff*>(CreateWith(*man, "i_mapeff:mapeff", &bytes));
  ASSERT_NE(mapeff, nullptr);
  t_map_point point;
  ASSERT_EQ(mapeff->get_point(&point, 0), 1);
  EXPECT_EQ(point.name, "ford");
  EXPECT_EQ(point.position.x, 12.0f);
  EXPECT_EQ(point.position.z, 34.0f);
  EXPECT_EQ(point.colour, 0xff0000ffu);
  const t_map_point added{t_vec3(1, 2, 3), std::string(100, 'x'), 0xff00ff00};
  EXPECT_EQ(mapeff->add_point(&added), 0);
  EXPECT_EQ(mapeff->add_point(nullptr), 1);
  ASSERT_EQ(mapeff->get_point(&point, 1), 2);
  EXPECT_EQ(point.name, std::string(63, 'x'));  // the label's text field
  EXPECT_EQ(point.position.z, 3.0f);
}

TEST_F(ViewerServicesTest, EachRecordingCountsItsFrames) {
  auto* video = dynamic_cast<i_videoeff*>(CreateWith(*man, "i_videoeff:videoeff"));
  ASSERT_NE(video, nullptr);
  EXPECT_EQ(video->take_frame(), 1);
  EXPECT_EQ(video->stop(), 1);
  EXPECT_EQ(video->start(0, 25), 0);
  EXPECT_EQ(video->start(0, 25), 1);
  for (int i = 0; i < 3; ++i) video->take_frame();
  EXPECT_EQ(video->stop(), 0);
  video->start(0, 30);
  video->take_frame();
  EXPECT_EQ(video->recordings(), (std::vector<uint32_t>{3, 1}));
}

}  // namespace
