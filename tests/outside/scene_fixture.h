// A world that draws: the renderer, the camera, the terrain, model, tracer and trail effects
// made through this program's own factory, over a terrain and colour map of the test's own, and
// frames drawn one at a time.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fakes.h"
#include "gfx.h"
#include "h_objman.h"
#include "i_camera.h"
#include "i_landman.h"
#include "i_renderman.h"
#include "temp_dir.h"
#include "world_fixture.h"
#include "world_objects.h"

// A terrain of heights the test sets (metres, a grid of `size` per side, point (i, j) at world
// (i - size / 2, j - size / 2)); it answers only the height queries.
class t_grid_landman final : public i_landman {
 public:
  t_grid_landman(i_objman* man, uint32_t size, const std::function<float(float, float)>& height)
      : i_landman(man, "i_landman:landman", OF_CACHED), m_size(size), m_heights(size_t(size) * size) {
    for (uint32_t j = 0; j < size; ++j)
      for (uint32_t i = 0; i < size; ++i) {
        const float h = height(float(i) - float(size / 2), float(j) - float(size / 2));
        m_heights[size_t(j) * size + i] = uint16_t(std::lround(std::clamp(h / SCALE, 0.0f, 65535.0f)));
      }
  }
  static constexpr float SCALE = 0.01f;

  uint16_t* get_height_map(int32_t* size) override {
    if (size) *size = int32_t(m_size);
    return m_heights.data();
  }
  uint16_t* get_variance_map(int32_t* size) override {
    if (size) *size = 0;
    return nullptr;
  }
  float get_height_scale() override { return SCALE; }
  int32_t get_heights(t_vec3*, int32_t) override { return 1; }
  int32_t trace_ray(t_vec3*, const t_vec3*, float) override { return 1; }
  int32_t dig_crater(const t_vec3*, float) override { return 1; }
  int32_t update_variance(const t_vec3*, float) override { return 1; }
  float get_max_height(float* out) override {
    if (out) *out = SCALE * 65535.0f;
    return SCALE;
  }
  int32_t get_slopes(t_vec3*, int32_t) override { return 1; }
  int32_t get_normals(const t_vec3*, t_vec3*, int32_t, int32_t) override { return 1; }
  float get_box_placement(const t_land_box*, t_vec3*) override { return 0; }
  int32_t get_type() override { return 3; }
  int32_t set_heights(const t_vec3*, float, int32_t) override { return 1; }
  int32_t build_normals() override { return 1; }
  uint32_t* get_normal_map(int32_t* size) override {
    if (size) *size = 0;
    return nullptr;
  }
  int32_t update_region(const t_vec3*, float) override { return 1; }
  int32_t trace_ray_fine(t_vec3*, const t_vec3*, float) override { return 1; }

 private:
  uint32_t m_size;
  std::vector<uint16_t> m_heights;
};

// The view matrix of an eye looking at a point (left-handed, y up unless the view is vertical).
inline t_matrix LookAt(const t_vec3& eye, const t_vec3& at) {
  t_vec3 z = at - eye;
  z.normalize();
  const t_vec3 up = std::fabs(z.y) > 0.99f ? t_vec3(0, 0, 1) : t_vec3(0, 1, 0);
  t_vec3 x = vec3_cross(up, z);
  x.normalize();
  const t_vec3 y = vec3_cross(z, x);
  t_matrix v;
  matrix_identity(&v);
  v._11 = x.x, v._12 = y.x, v._13 = z.x;
  v._21 = x.y, v._22 = y.y, v._23 = z.y;
  v._31 = x.z, v._32 = y.z, v._33 = z.z;
  v._41 = -vec3_dot(x, eye), v._42 = -vec3_dot(y, eye), v._43 = -vec3_dot(z, eye);
  return v;
}

class SceneTest : public ::testing::Test {
 protected:
  static constexpr uint32_t WIDTH = 160, HEIGHT = 120;

  void SetUp() override {
    plat::reset_adapter();
    folder = test_support::make_temp_dir("scene");
    man = std::make_unique<h_objman>("", test_support::make_temp_dir("bin"));
    renderer = dynamic_cast<i_renderman*>(
        test_support::create_here(*man, "i_renderman", "renderman", RendererStream(WIDTH, HEIGHT).Bytes()));
    camera = dynamic_cast<i_camera*>(test_support::create_here(*man, "i_camera", "camera"));
    ASSERT_NE(renderer, nullptr);
    ASSERT_NE(camera, nullptr);
  }
  void TearDown() override {
    man.reset();
    plat::reset_adapter();
  }

  // The terrain (and a colour map of one colour over it, when given).
  void Terrain(uint32_t size, const std::function<float(float, float)>& height, uint32_t colour = 0) {
    land = new t_grid_landman(man.get(), size, height);
    man->AddToGroup(land, nullptr);
    if (colour) {
      auto* mat = new t_fake_matman(man.get());
      mat->field.assign(size_t(size) * size, 0);
      mat->field_size = int32_t(size);
      mat->colors.assign(size_t(size) * size, colour);
      man->AddToGroup(mat, nullptr);
    }
  }

  // A model file of the test's own in the scene folder, and the model service reading it.
  void Models(const std::string& mesh, const std::string& text) {
    std::ofstream(folder + "/" + mesh + ".mdl") << text;
    t_stream_builder b;
    b.String(folder);
    ASSERT_NE(test_support::create_here(*man, "i_meshtech", "meshtech", b.Bytes()), nullptr);
  }

  // An object of this program's factory; one made after the world was linked is linked too.
  h_object* Make(const std::string& iface, const std::string& instance) {
    h_object* o = test_support::create_here(*man, iface, instance);
    if (o && linked) o->Message(MSG_LINK, nullptr);
    return o;
  }

  void Look(const t_vec3& eye, const t_vec3& at) { camera->set_placement(LookAt(eye, at), eye); }

  // Links the world (once) and draws one frame.
  const plat::t_image& Frame() {
    if (!linked) man->Broadcast(MSG_LINK, nullptr, nullptr);
    linked = true;
    renderer->Message(MSG_FRAME, nullptr);
    return *renderer->get_frame();
  }

  std::string folder;
  std::unique_ptr<h_objman> man;
  i_renderman* renderer = nullptr;
  i_camera* camera = nullptr;
  t_grid_landman* land = nullptr;
  bool linked = false;
};
