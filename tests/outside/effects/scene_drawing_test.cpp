// The world drawn through the device: the terrain in its colours, models as boxes hidden by
// hills where the depth test says so, tracers as lines through their ends' projections, and
// nothing of a model whose owner has left the world. Pictures are checked by their pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "i_landeff.h"
#include "i_meshtech.h"
#include "i_modelseff.h"
#include "i_texman.h"
#include "i_tracerseff.h"
#include "render/t_scene_view.h"
#include "scene_fixture.h"

namespace {

constexpr uint32_t GREEN = 0xFF30A030u;
constexpr const char* BOX_MODEL = "# one box\nbody - 1  -2 0 -3  2 2 3  0 0 0  0 0 0\n";

class SceneDrawingTest : public SceneTest {
 protected:
  // A box model placed with its base at the point, registered as the named owner's.
  void Box(const t_vec3& at) {
    Models("box", BOX_MODEL);
    Place("box", at, "i_tank:owner");
  }

  // A model of the model service placed with its root at the point, registered as the owner's
  // (an object of that name made here).
  void Place(const std::string& mesh, const t_vec3& at, const std::string& owner_name) {
    meshtech = Find<i_meshtech>(*man, "i_meshtech:meshtech");
    ASSERT_NE(meshtech, nullptr);
    auto* models = Find<i_modelseff>(*man, "i_modelseff:modelseff");
    if (!models) models = dynamic_cast<i_modelseff*>(Make("i_modelseff", "modelseff"));
    ASSERT_NE(models, nullptr);
    instance = meshtech->create_instance(&mesh, 4, 3);
    ASSERT_NE(instance, 0u) << mesh;
    t_matrix place;
    matrix_translation(&place, at.x, at.y, at.z);
    ASSERT_EQ(meshtech->set_node_matrix(instance, meshtech->get_root_node(instance), &place, nullptr, 1), 0);
    owner = new test_support::t_named(man.get(), owner_name);
    man->AddToGroup(owner, nullptr);
    t_model_record record;
    record.instance = instance;
    record.mesh = mesh;
    record.owner = owner;
    ASSERT_EQ(models->add(&owner_name, &record), 0);
  }

  outside::t_scene_view View() {
    outside::t_scene_view view;
    t_matrix v;
    t_vec3 eye;
    camera->get_view(&v);
    camera->get_position(&eye, 0);
    view.set(v, eye, WIDTH, HEIGHT);
    return view;
  }

  i_meshtech* meshtech = nullptr;
  uint32_t instance = 0;
  h_object* owner = nullptr;
};

size_t CountOf(const plat::t_image& image, uint32_t colour) {
  return size_t(std::count(image.pixels.begin(), image.pixels.end(), colour));
}

TEST_F(SceneDrawingTest, AFlatTerrainFromAboveFillsTheFrameWithItsColourAndABoxCoversItsCorners) {
  Terrain(
      256, [](float, float) { return 10.0f; }, GREEN);
  ASSERT_NE(Make("i_landeff", "landeff"), nullptr);
  Look(t_vec3(0.3f, 30.0f, 0.7f), t_vec3(0.3f, 0.0f, 0.7f));
  const plat::t_image& bare = Frame();
  EXPECT_EQ(CountOf(bare, GREEN), size_t(WIDTH) * HEIGHT);
  EXPECT_EQ(Find<i_landeff>(*man, "i_landeff:landeff")->last_frame().frames, 1u);

  // The box stands under the eye, so what is seen of it is its top face: the hull of its
  // projected corners.
  Box(t_vec3(0.3f, 10.0f, 0.7f));
  const plat::t_image& frame = Frame();
  const outside::t_scene_view view = View();
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  for (int i = 0; i < 8; ++i) {
    const t_vec3 corner(0.3f + (i & 1 ? 2.0f : -2.0f), 10.0f + (i & 2 ? 2.0f : 0.0f), 0.7f + (i & 4 ? 3.0f : -3.0f));
    float x, y;
    ASSERT_TRUE(view.project(corner, &x, &y));
    x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
  }
  size_t wrong = 0;
  for (uint32_t y = 0; y < HEIGHT; ++y)
    for (uint32_t x = 0; x < WIDTH; ++x) {
      const float cx = float(x) + 0.5f, cy = float(y) + 0.5f;
      const bool inside = cx > x0 + 1 && cx < x1 - 1 && cy > y0 + 1 && cy < y1 - 1;
      const bool outside = cx < x0 - 1 || cx > x1 + 1 || cy < y0 - 1 || cy > y1 + 1;
      const bool green = frame.pixels[size_t(y) * WIDTH + x] == GREEN;
      if ((inside && green) || (outside && !green)) ++wrong;
    }
  EXPECT_EQ(wrong, 0u) << "box projected to (" << x0 << ", " << y0 << ") - (" << x1 << ", " << y1 << ")";
  EXPECT_GT(x1 - x0, 10.0f);
}

// The ground takes its colours from the material object's colour texture, laid once over the
// map, texel by texel: a texture twice as fine as the map shows a single painted texel as a
// patch of half a cell, where it lies, however the colour map under it is coloured.
TEST_F(SceneDrawingTest, TheGroundShowsTheColourTextureAtItsOwnResolution) {
  constexpr uint32_t BROWN = 0xFF806040u, RED = 0xFFE02010u, SIDE = 64;
  Terrain(
      32, [](float, float) { return 0.0f; }, GREEN);
  t_stream_builder fields;
  fields.String(folder).Dword(SIDE);
  auto* texman = dynamic_cast<i_texman*>(test_support::create_here(*man, "i_texman", "texman", fields.Bytes()));
  ASSERT_NE(texman, nullptr);
  const int32_t texture = texman->create_texture("i_matman:matman_errcolor", 101, 0, -1);
  ASSERT_NE(texture, 0);
  std::vector<uint32_t> texels(size_t(SIDE) * SIDE, BROWN);
  const t_tex_rect all{0, 0, int32_t(SIDE), int32_t(SIDE)};
  ASSERT_EQ(texman->update(texture, &all, texels.data(), TF_X8R8G8B8, SIDE * 4, 0, nullptr, 0, -1), 0);
  Find<t_fake_matman>(*man, "i_matman:matman")->color_texture = texture;
  ASSERT_NE(Make("i_landeff", "landeff"), nullptr);
  Look(t_vec3(0.25f, 6.0f, 0.25f), t_vec3(0.25f, 0.0f, 0.25f));
  const plat::t_image bare = Frame();
  EXPECT_EQ(CountOf(bare, BROWN), size_t(WIDTH) * HEIGHT);

  // Texel (32, 32) covers the world from (0, 0) to (0.5, 0.5): the map's 32 cells span 64 texels.
  const uint32_t red = RED;
  const t_tex_rect one{0, 0, 1, 1}, at{32, 32, 33, 33};
  ASSERT_EQ(texman->update(texture, &one, &red, TF_X8R8G8B8, 4, 0, &at, 0, -1), 0);
  ASSERT_EQ(texman->commit(texture, 0, -1), 0);
  const plat::t_image& painted = Frame();
  const outside::t_scene_view view = View();
  float x0, y0, x1, y1;
  ASSERT_TRUE(view.project(t_vec3(0, 0, 0), &x0, &y0));
  ASSERT_TRUE(view.project(t_vec3(0.5f, 0, 0.5f), &x1, &y1));
  if (x0 > x1) std::swap(x0, x1);
  if (y0 > y1) std::swap(y0, y1);
  size_t inside = 0, wrong = 0;
  for (uint32_t y = 0; y < HEIGHT; ++y)
    for (uint32_t x = 0; x < WIDTH; ++x) {
      const float cx = float(x) + 0.5f, cy = float(y) + 0.5f;
      const uint32_t p = painted.pixels[size_t(y) * WIDTH + x];
      if (p == BROWN) continue;
      if (p == RED && cx > x0 - 1 && cx < x1 + 1 && cy > y0 - 1 && cy < y1 + 1) {
        ++inside;
      } else {
        ++wrong;
      }
    }
  EXPECT_EQ(wrong, 0u);
  // The patch is about half a metre on a side, some 8 pixels from this height.
  EXPECT_GE(inside, size_t((x1 - x0 - 2) * (y1 - y0 - 2)));
  EXPECT_LT(inside, size_t((x1 - x0 + 2) * (y1 - y0 + 2)));
  EXPECT_GT(x1 - x0, 6.0f);
}

TEST_F(SceneDrawingTest, AHillHidesAModelBehindItUntilTheCameraRisesAboveIt) {
  // A ridge 12 m high across the view at z = 20; the box stands on flat ground behind it.
  Terrain(
      256, [](float, float z) { return 12.0f * std::exp(-(z - 20.0f) * (z - 20.0f) / 40.0f); }, GREEN);
  ASSERT_NE(Make("i_landeff", "landeff"), nullptr);
  Box(t_vec3(0.0f, 0.0f, 45.0f));
  const t_vec3 low(0.0f, 2.0f, -10.0f), high(0.0f, 40.0f, 44.0f);

  Look(low, t_vec3(0.0f, 2.0f, 45.0f));
  const plat::t_image hidden = Frame();
  Look(high, t_vec3(0.0f, 0.0f, 45.0f));
  const plat::t_image seen = Frame();

  // The same views with the owner gone: the model is not drawn at all.
  man->RemoveObject(owner, nullptr);
  Look(low, t_vec3(0.0f, 2.0f, 45.0f));
  const plat::t_image hidden_without = Frame();
  Look(high, t_vec3(0.0f, 0.0f, 45.0f));
  const plat::t_image seen_without = Frame();

  EXPECT_EQ(hidden.pixels, hidden_without.pixels);
  size_t differ = 0;
  for (size_t i = 0; i < seen.pixels.size(); ++i) differ += seen.pixels[i] != seen_without.pixels[i];
  EXPECT_GT(differ, 100u);
  // From the low eye the ridge fills the middle of the frame; the sky is above it.
  EXPECT_EQ(hidden.pixels[size_t(HEIGHT / 2) * WIDTH + WIDTH / 2], GREEN);
  EXPECT_NE(hidden.pixels[WIDTH / 2], GREEN);
}

TEST_F(SceneDrawingTest, TheCamerasZoomNarrowsTheFieldOfViewOfThePicture) {
  // A box 60 m under the eye on green ground: a sight's zoom of 8 shows it 8 times as wide and as
  // high as the zoom of 1 (64 times the pixels), still whole and in the middle of the frame.
  Terrain(
      256, [](float, float) { return 0.0f; }, GREEN);
  ASSERT_NE(Make("i_landeff", "landeff"), nullptr);
  Box(t_vec3(0.0f, 0.0f, 0.0f));
  Look(t_vec3(0.1f, 62.0f, 0.1f), t_vec3(0.1f, 0.0f, 0.1f));
  struct t_seen {
    float zoom;
    size_t box = 0;       // pixels not of the ground
    bool centre = false;  // the middle of the frame shows the box
  };
  t_seen seen[] = {{1.0f}, {8.0f}};
  for (t_seen& s : seen) {
    ASSERT_EQ(camera->set_zoom(s.zoom), 0);
    const plat::t_image& frame = Frame();
    s.box = frame.pixels.size() - CountOf(frame, GREEN);
    s.centre = frame.pixels[size_t(HEIGHT / 2) * WIDTH + WIDTH / 2] != GREEN;
    EXPECT_GT(CountOf(frame, GREEN), 0u) << s.zoom;  // the box does not fill the frame
  }
  EXPECT_TRUE(seen[0].centre && seen[1].centre);
  ASSERT_GT(seen[0].box, 20u);
  const float ratio = float(seen[1].box) / float(seen[0].box);
  EXPECT_GT(ratio, 40.0f) << seen[0].box << " pixels at x1, " << seen[1].box << " at x8";
  EXPECT_LT(ratio, 90.0f) << seen[0].box << " pixels at x1, " << seen[1].box << " at x8";
}

TEST_F(SceneDrawingTest, NothingNearerTheEyeThanTheCamerasNearPlaneIsDrawn) {
  // A seat's view sets its near plane past its own vehicle: a box 8 to 10 m under the eye, over
  // ground 30 m under it, is drawn with the world's near plane and not at all with a near plane
  // of 15 m, which leaves the ground as it is without the box.
  Terrain(
      256, [](float, float) { return 0.0f; }, GREEN);
  ASSERT_NE(Make("i_landeff", "landeff"), nullptr);
  Box(t_vec3(0.0f, 20.0f, 0.0f));
  Look(t_vec3(0.1f, 30.0f, 0.1f), t_vec3(0.1f, 0.0f, 0.1f));
  const plat::t_image near_eye = Frame();
  ASSERT_EQ(camera->set_projection(outside::VIEW_FIELD, 0.0f, 15.0f, 1000.0f, nullptr), 0);
  const plat::t_image far_plane = Frame();
  man->RemoveObject(owner, nullptr);
  const plat::t_image without = Frame();
  EXPECT_GT(near_eye.pixels.size() - CountOf(near_eye, GREEN), 1000u);
  EXPECT_EQ(far_plane.pixels, without.pixels);
  EXPECT_EQ(CountOf(far_plane, GREEN), far_plane.pixels.size());
}

TEST_F(SceneDrawingTest, ATracerDrawsALineThroughItsEndsProjections) {
  Terrain(
      256, [](float, float) { return 0.0f; }, GREEN);
  ASSERT_NE(Make("i_landeff", "landeff"), nullptr);
  auto* tracers = dynamic_cast<i_tracerseff*>(Make("i_tracerseff", "tracerseff"));
  ASSERT_NE(tracers, nullptr);
  Look(t_vec3(0.0f, 40.0f, 0.0f), t_vec3(0.0f, 0.0f, 0.0f));
  t_tracer_req req;
  req.tail = t_vec3(-12.0f, 5.0f, -8.0f);
  req.head = t_vec3(10.0f, 3.0f, 9.0f);
  req.colour_a = req.colour_b = 0xFFFFEE40u;
  uint32_t handle = 0;
  ASSERT_NE(tracers->add_tracer(&handle, &req), nullptr);
  const plat::t_image& frame = Frame();
  const outside::t_scene_view view = View();
  float ax, ay, bx, by;
  ASSERT_TRUE(view.project(req.tail, &ax, &ay));
  ASSERT_TRUE(view.project(req.head, &bx, &by));
  for (float t = 0.05f; t < 0.96f; t += 0.05f) {
    const int32_t px = int32_t(ax + (bx - ax) * t), py = int32_t(ay + (by - ay) * t);
    bool near = false;
    for (int32_t dy = -1; dy <= 1; ++dy)
      for (int32_t dx = -1; dx <= 1; ++dx) near = near || frame.at(px + dx, py + dy) == 0xFFFFEE40u;
    EXPECT_TRUE(near) << "no tracer pixel near (" << px << ", " << py << ") at " << t;
  }
  EXPECT_GT(CountOf(frame, 0xFFFFEE40u), 20u);

  // A removed tracer is drawn no more.
  ASSERT_EQ(tracers->remove_tracer(handle), 0);
  EXPECT_EQ(CountOf(Frame(), 0xFFFFEE40u), 0u);
}

// Every vehicle type's model ships in the game folder's models/: each of the sixteen, placed on
// the ground under a camera looking down, covers the ground around where it stands.
TEST_F(SceneDrawingTest, EveryShippedVehicleModelIsDrawnWhereItStands) {
  const char* meshes[] = {"ze9", "t55",  "t34",   "mtlb", "leo1", "shera", "shturm", "su100",
                          "btm", "brdm", "iveco", "kraz", "def",  "2a45m", "b11",    "mi8"};
  Terrain(
      256, [](float, float) { return 0.0f; }, GREEN);
  ASSERT_NE(Make("i_landeff", "landeff"), nullptr);
  t_stream_builder shipped;
  shipped.String(CORE_SOURCE_DIR "/data/demo/models");
  ASSERT_NE(test_support::create_here(*man, "i_meshtech", "meshtech", shipped.Bytes()), nullptr);
  // A grid of 4 x 4 places 24 m apart, seen from 80 m above its middle.
  std::vector<t_vec3> places;
  for (size_t i = 0; i < std::size(meshes); ++i) {
    places.emplace_back(-36.0f + 24.0f * float(i % 4), 0.0f, -36.0f + 24.0f * float(i / 4));
    Place(meshes[i], places.back(), std::string("i_tank:") + meshes[i]);
  }
  Look(t_vec3(0.0f, 80.0f, 0.1f), t_vec3(0.0f, 0.0f, 0.0f));
  const plat::t_image& frame = Frame();
  const outside::t_scene_view view = View();
  for (size_t i = 0; i < places.size(); ++i) {
    float x, y;
    ASSERT_TRUE(view.project(places[i], &x, &y)) << meshes[i];
    size_t covered = 0;
    for (int32_t dy = -4; dy <= 4; ++dy)
      for (int32_t dx = -4; dx <= 4; ++dx) covered += frame.at(int32_t(x) + dx, int32_t(y) + dy) != GREEN;
    EXPECT_GT(covered, 4u) << meshes[i] << " at (" << x << ", " << y << ")";
  }
}

}  // namespace
