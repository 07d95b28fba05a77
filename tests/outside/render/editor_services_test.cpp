// The outside objects the editors call: mesh parts from model files, the camera's projection and
// placement, the box overlap test, the per-frame programs, the system font and the effects.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "gfx.h"
#include "i_camera.h"
#include "i_crossman.h"
#include "i_effman.h"
#include "i_meshman.h"
#include "i_program.h"
#include "i_sysfont.h"
#include "i_window.h"
#include "ui_user.h"
#include "world_fixture.h"

namespace {

// Exercises the services the editors call on real modules: a test makes an object manager on a
// folder prepared for it, creates objects by their link names and casts them to the interface it
// calls. The tests share no objects, only the fixture's way of preparing that folder. Status calls
// answer 0 when done and 1 when refused, and the overlap test uses the same pair for "meet" and
// "apart"; mesh numbers and effect handles differ, as there 0 stands for none. The physics
// program's test also needs the window, whose run loop delivers the ticks that a recorder object
// in the groups collects.
class EditorServicesTest : public ::testing::Test {
 protected:
  void SetUp() override { bin = MakeWorldBin(); }
  std::string bin;
};

TEST_F(EditorServicesTest, MeshPartsAreTheModelNodesInTheMeshFrame) {
  const std::string models = test_support::make_temp_dir("models");
  // A root box, and a child moved by (10, 0, 0) and turned a quarter about y under it.
  test_support::write_file(models + "/house.mdl",
                           "body - 0 -3 0 -1 5 4 2 0 0 0 0 0 0\n"
                           "porch body 0 0 0 0 2 1 1 10 0 0 1.5707964 0 0\n");
  h_objman man("", bin);
  auto* meshes = dynamic_cast<i_meshman*>(CreateWith(man, "i_meshman:meshman", t_stream_builder().String(models)));
  ASSERT_NE(meshes, nullptr);
  // Number 0 is the answer for no name, so real meshes count from 1, and loading a name again
  // gives back its first number instead of a second mesh.
  EXPECT_EQ(meshes->load_mesh(nullptr), 0);
  const std::string house = "house", soldier = "soldier";
  const int32_t mesh = meshes->load_mesh(&house);
  EXPECT_EQ(mesh, 1);
  EXPECT_EQ(meshes->load_mesh(&house), 1);
  const int32_t bare = meshes->load_mesh(&soldier);  // no file: still a mesh, without parts
  EXPECT_EQ(bare, 2);

  const std::string porch_name = "porch";
  // The part comes back as an opaque handle that goes with its mesh number in the calls below; a
  // name the mesh lacks gives null, as "soldier" shows further on.
  void* porch = meshes->find_part(mesh, &porch_name, 0);
  ASSERT_NE(porch, nullptr);
  float box[6];
  ASSERT_EQ(meshes->get_part(mesh, porch, box), 0);
  // x 0..2, z 0..1 turned a quarter about y: x' = z, z' = -x; then moved by 10 along x.
  const float expected[6] = {10, 0, -2, 11, 1, 0};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(box[i], expected[i], 1e-5) << i;
  std::string name;
  ASSERT_EQ(meshes->get_part_name(mesh, porch, &name), 0);
  EXPECT_EQ(name, "porch");
  EXPECT_EQ(meshes->load_part(mesh, porch), porch);
  EXPECT_EQ(meshes->find_part(mesh, &soldier, 0), nullptr);

  // An instance handle is accepted where a part handle is, and stands for the whole model. Its box
  // is the union of both nodes: body spans (-3, 0, -1) to (5, 4, 2) and the turned porch (10, 0,
  // -2) to (11, 1, 0), so x ends at 11 and z starts at -2 because of the porch, while the rest
  // comes from the body.
  void* instance = meshes->create_instance(mesh);
  ASSERT_EQ(meshes->get_part(mesh, instance, box), 0);
  const float all[6] = {-3, 0, -2, 11, 4, 2};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(box[i], all[i], 1e-5) << i;
  // A mesh without parts can still be instanced; its box must be written as six zeros, since the
  // array holds the previous answer until then.
  void* bare_instance = meshes->create_instance(bare);
  ASSERT_EQ(meshes->get_part(bare, bare_instance, box), 0);
  for (float v : box) EXPECT_EQ(v, 0.0f);
  // A handle of another mesh, or none, is refused.
  EXPECT_EQ(meshes->get_part(bare, porch, box), 1);
  EXPECT_EQ(meshes->get_part(mesh, bare_instance, box), 1);
  // A handle has to match exactly: an address one byte past a valid one is refused, and so is a
  // mesh number that was never given out.
  EXPECT_EQ(meshes->get_part(mesh, reinterpret_cast<char*>(porch) + 1, box), 1);
  EXPECT_EQ(meshes->get_part(7, instance, box), 1);

  plat::t_mesh* geometry = meshes->get_part_mesh(mesh, porch);
  ASSERT_NE(geometry, nullptr);
  // A box shares its 8 corners between faces, and its 6 sides of two triangles make 12 faces.
  EXPECT_EQ(geometry->get_num_vertices(), 8u);
  EXPECT_EQ(geometry->get_num_faces(), 12u);
  EXPECT_EQ(geometry->get_fvf(), plat::MESH_FVF);
  EXPECT_EQ(meshes->get_part_mesh(mesh, porch), geometry);
  void* data = nullptr;
  ASSERT_EQ(geometry->lock_vertex_buffer(0, &data), plat::GFX_OK);
  // The bounds start inverted, so that the first vertex replaces both.
  float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
  for (int v = 0; v < 8; ++v)
    for (int k = 0; k < 3; ++k) {
      // A vertex is 9 floats long with its position in the first three. The positions already lie
      // in the mesh's frame: x runs from 10 to 11, not over the porch's own 0 to 2.
      const float c = static_cast<const float*>(data)[v * 9 + k];
      lo[k] = std::min(lo[k], c);
      hi[k] = std::max(hi[k], c);
    }
  geometry->unlock_vertex_buffer();
  EXPECT_NEAR(lo[0], 10, 1e-5);
  EXPECT_NEAR(hi[0], 11, 1e-5);
  EXPECT_NEAR(lo[2], -2, 1e-5);
  t_matrix m;
  EXPECT_EQ(meshes->draw_part(mesh, instance, &m), 0);
  EXPECT_EQ(meshes->draw_part(mesh, porch, &m), 0);
  EXPECT_EQ(meshes->draw_part(bare, porch, &m), 1);
  // Only the two accepted draws count; the one refused for a handle of another mesh leaves the
  // counter alone.
  EXPECT_EQ(meshes->draw_count(), 2u);
}

TEST_F(EditorServicesTest, CameraKeepsItsProjectionAndPlacement) {
  h_objman man("", bin);
  auto* camera = dynamic_cast<i_camera*>(CreateWith(man, "i_camera:camera"));
  ASSERT_NE(camera, nullptr);
  ASSERT_EQ(camera->set_projection(1.0471976f, 1.3333334f, 1.0f, 10000.0f, 0), 0);
  t_matrix projection, expected;
  ASSERT_EQ(camera->get_matrix(&projection, 1), 0);
  matrix_perspective_fov_lh(&expected, 1.0471976f, 1.3333334f, 1.0f, 10000.0f);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(projection.m[r][c], expected.m[r][c]);
  // Selector 1 reads the projection; 2 is refused.
  EXPECT_EQ(camera->get_matrix(&projection, 2), 1);
  // These coordinates are exact in binary floating point, so the position can be compared for
  // equality when read back.
  const t_vec3 at(1.5f, -20.25f, 300.125f);
  ASSERT_EQ(camera->set_position(&at), 0);
  t_vec3 back;
  camera->get_position(&back, 0);
  EXPECT_EQ(back.x, at.x);
  EXPECT_EQ(back.y, at.y);
  EXPECT_EQ(back.z, at.z);
  // The view follows: the camera's own position maps to the origin.
  t_matrix view;
  camera->get_view(&view);
  t_vec3 eye = vec3_transform_coord(at, view);
  EXPECT_NEAR(eye.x, 0, 1e-3);
  EXPECT_NEAR(eye.z, 0, 1e-3);
  const t_vec3 angles(0.5f, 0.25f, 0.0f);
  // Turning must happen about the camera's own place: the position stays, and the rebuilt view
  // still takes that place to x = 0. A view that kept its old translation under the new rotation
  // would fail here.
  ASSERT_EQ(camera->set_angles(&angles), 0);
  camera->get_position(&back, 0);
  EXPECT_EQ(back.z, at.z);
  camera->get_view(&view);
  eye = vec3_transform_coord(at, view);
  EXPECT_NEAR(eye.x, 0, 1e-3);
}

TEST_F(EditorServicesTest, OrientedBoxesOverlapOrTouch) {
  h_objman man("", bin);
  auto* cross = dynamic_cast<i_crossman*>(CreateWith(man, "i_crossman:crossman"));
  ASSERT_NE(cross, nullptr);
  t_box a, b;
  a.set_corners(t_vec3(0, 0, 0), t_vec3(2, 2, 2));
  b.set_corners(t_vec3(2, 0, 0), t_vec3(4, 2, 2));  // touching faces
  // Here 0 means the boxes meet, and a shared face at x = 2 is enough; a gap of 0.01 already gives
  // 1.
  EXPECT_EQ(cross->boxes_overlap(&a, &b), 0);
  b.set_corners(t_vec3(2.01f, 0, 0), t_vec3(4, 2, 2));
  EXPECT_EQ(cross->boxes_overlap(&a, &b), 1);
  // Turned by 45 degrees about y, its corner reaches 1.414 from its centre: it meets a at 3.4.
  matrix_rotation_y(&b.orientation, 0.7853982f);
  b.centre = t_vec3(3.4f, 1, 1);
  b.half_extents = t_vec3(1, 1, 1);
  // Box a ends at x = 2. The corner of b reaches 3.4 - 1.414 = 1.986, inside a, while from 3.5 it
  // reaches only 2.086 and the boxes are apart.
  EXPECT_EQ(cross->boxes_overlap(&a, &b), 0);
  b.centre = t_vec3(3.5f, 1, 1);
  EXPECT_EQ(cross->boxes_overlap(&a, &b), 1);
  // A missing box gets the same answer as boxes that are apart.
  EXPECT_EQ(cross->boxes_overlap(&a, nullptr), 1);
}

// Records the ticks it receives.
class t_tick_recorder final : public h_object {
 public:
  explicit t_tick_recorder(i_objman* man) : h_object(man, "i_recorder:ticks", 0) {
    static const t_handler_entry table[] = {{MSG_TICK, Handler(&t_tick_recorder::OnTick), 0}};
    AddHandlers(table, std::size(table));
  }
  int32_t OnTick(t_msg* msg) {
    t_msg_data* d = AsData(msg, 1);
    // A tick without its data word is kept as -1, so it spoils the comparison of the list instead
    // of going unnoticed.
    ticks.push_back(d ? d->GetFloat() : -1.0f);
    return 0;
  }
  std::vector<float> ticks;
};

TEST_F(EditorServicesTest, PhysicsProgramTicksItsGroupEveryFrameOnceEnabled) {
  plat::reset_ui();
  h_objman man("", bin);
  // The window is set to a step of 0.02 s and 3 frames, so one MSG_RUN yields the three ticks
  // expected at the end.
  auto* window = dynamic_cast<i_window*>(CreateWith(man, "i_window:window", WindowStream(0.02f, 3, 0)));
  auto* physic = dynamic_cast<i_program*>(CreateWith(man, "i_program:physic"));
  auto* render = dynamic_cast<i_program*>(CreateWith(man, "i_program:render"));
  ASSERT_TRUE(window && physic && render);
  auto* recorder = new t_tick_recorder(&man);
  man.AddToGroup(recorder, nullptr);
  // The recorder joins both programs' groups, so a tick sent by the render program would show up
  // as an extra entry in the list.
  man.AddToGroup(recorder, "p_test");
  man.AddToGroup(recorder, "r_test");
  // Linking comes after the window and both programs are created, so they can find one another by
  // name.
  man.Broadcast(MSG_LINK, nullptr, nullptr);
  window->Message(MSG_RUN, nullptr);
  EXPECT_TRUE(recorder->ticks.empty());  // no group named, not enabled

  const std::string p = "p_test", r = "r_test";
  ASSERT_EQ(physic->set_group(&p, 0), 0);
  EXPECT_EQ(physic->get_group(), "p_test");
  window->Message(MSG_RUN, nullptr);
  EXPECT_TRUE(recorder->ticks.empty());  // not enabled yet
  // Naming the group was not enough in the run before; the program ticks only when it has both a
  // group and MSG_ENABLE.
  physic->Message(MSG_ENABLE, nullptr);
  render->set_group(&r, 0);
  render->Message(MSG_ENABLE, nullptr);
  window->Message(MSG_RUN, nullptr);
  EXPECT_EQ(recorder->ticks, (std::vector<float>{0.02f, 0.02f, 0.02f}));  // the render program drives nothing
  EXPECT_EQ(physic->set_group(nullptr, 0), 1);
  plat::reset_ui();
}

TEST_F(EditorServicesTest, FontKeepsWhatItDrawsAndEffectsHaveTechniques) {
  h_objman man("", bin);
  auto* font = dynamic_cast<i_sysfont*>(CreateWith(man, "i_sysfont:sysfont"));
  auto* effects = dynamic_cast<i_effman*>(CreateWith(man, "i_effman:effman"));
  ASSERT_TRUE(font && effects);
  EXPECT_NE(CreateWith(man, "i_text:text"), nullptr);
  EXPECT_NE(CreateWith(man, "i_effprior:effprior"), nullptr);
  EXPECT_NE(CreateWith(man, "i_treegen:treegen"), nullptr);

  EXPECT_EQ(font->begin(), 0);
  font->set_color(0xFF00FF00u);
  font->draw_text("tank", 10, 20);
  font->end();
  // The drawn list outlives end(), and an entry carries the colour that was set before its
  // draw_text.
  ASSERT_EQ(font->drawn().size(), 1u);
  EXPECT_EQ(font->drawn()[0].text, "tank");
  EXPECT_EQ(font->drawn()[0].x, 10);
  EXPECT_EQ(font->drawn()[0].y, 20);
  EXPECT_EQ(font->drawn()[0].color, 0xFF00FF00u);
  // The answer of begin() can be preset, which lets a test play a font that refuses to start.
  font->set_begin_answer(1);
  EXPECT_EQ(font->begin(), 1);

  // The editors' effect "map" is known, with the techniques every effect has.
  const uint32_t effect = effects->get_effect("map");
  ASSERT_NE(effect, 0u);
  EXPECT_EQ(effects->get_effect("map"), effect);
  const uint32_t textured = effects->get_handle(effect, EFFECT_TECHNIQUE, "dx9_0", 0, 0);
  const uint32_t lines = effects->get_handle(effect, EFFECT_TECHNIQUE, "hits", 0, 0);
  EXPECT_NE(textured, 0u);
  EXPECT_NE(lines, textured);
  EXPECT_EQ(effects->set_technique(effect, lines), 0);
  // Effect 0 is no effect, so even a technique name known to "map" gives no handle on it.
  EXPECT_EQ(effects->get_handle(0, EFFECT_TECHNIQUE, "hits", 0, 0), 0u);
}

}  // namespace
