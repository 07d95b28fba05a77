// Every seat of every vehicle type stands upright: the player takes each seat the bindings offer
// (driver, gunner, commander, anti-aircraft gunner) and the chase view of each type of the game
// on level ground, and the seat's view, drawn by the renderer, has the sky above and the ground
// below, its eye above the ground and its up direction pointing up.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "fire_world.h"
#include "gfx.h"
#include "i_camera.h"
#include "i_landman.h"
#include "i_meshtech.h"
#include "i_renderman.h"
#include "shipped_sounds.h"
#include "tank_port.h"
#include "ui/t_player_bindings.h"
#include "ui/t_player_view.h"
#include "vehicle/chassis/h_chassis.h"

namespace seat_views_upright_test {
namespace {

constexpr float DT = 0.025f;
constexpr int32_t WIDTH = 160, HEIGHT = 120;
// Where the vehicle stands: away from the world's origin, where an eye left at the origin would be.
constexpr float AT = 30.0f;

const char* const TYPES[] = {"i_ze9", "i_t34",   "i_t55", "i_leo",  "i_shera", "i_su100", "i_shturm", "i_mtlb",
                             "i_btm", "i_2a45m", "i_b11", "i_brdm", "i_benz",  "i_def",   "i_iveco",  "i_mi8"};

struct t_view_case {
  const char* what;
  uint32_t seat;
  bool chase;
};
const t_view_case VIEWS[] = {
    {"driver", outside::PLAYER_DRIVER, false},       {"gunner", outside::PLAYER_GUNNER, false},
    {"commander", outside::PLAYER_COMMANDER, false}, {"anti-aircraft gunner", outside::PLAYER_AAMG, false},
    {"chase view", outside::PLAYER_DRIVER, true},
};

// A crewed vehicle of the type on level ground with the renderer, the terrain's drawing and the
// camera of the world.
struct t_seated_world {
  fire_world::t_fire_world w{physic_test::SHIPPED_MODELS};
  h_chassis* v = nullptr;
  outside::t_player_bindings bindings;
  std::unique_ptr<physic_test::t_tank_port> port;
  i_renderman* renderer = nullptr;
  i_camera* camera = nullptr;
  i_meshtech* mesh = nullptr;
  i_landman* land = nullptr;

  explicit t_seated_world(const char* type) {
    plat::reset_adapter();
    v = w.Vehicle<h_chassis>("v", AT, AT, type);
    if (!v) return;
    w.Board(v);
    w.Start();
    port = std::make_unique<physic_test::t_tank_port>(*v);
    std::ostringstream stream;
    WriteDword(stream, 1);
    WriteString(stream, "i_window:window");
    for (int32_t word : {WIDTH, HEIGHT, 0}) WriteDword(stream, static_cast<uint32_t>(word));
    WriteString(stream, "");
    WriteString(stream, "");
    WriteDword(stream, 0);
    renderer = dynamic_cast<i_renderman*>(w.Create("i_renderman", "renderman", stream.str()));
    h_object* ground = w.Create("i_landeff", "landeff");
    camera = w.Find<i_camera>("i_camera:camera");
    mesh = w.Find<i_meshtech>("i_meshtech:meshtech");
    land = w.Find<i_landman>("i_landman:landman");
    for (h_object* o : {static_cast<h_object*>(renderer), ground, w.Find<h_object>("i_modelseff:modelseff")})
      if (o) o->Message(MSG_LINK, nullptr);
    Run(1.0f);
  }
  ~t_seated_world() { plat::reset_adapter(); }
  bool ready() const { return v && renderer && camera && mesh && land; }

  void Run(float seconds) {
    for (int i = 0; i < static_cast<int>(seconds / DT + 0.5f); ++i) {
      bindings.tick(DT, *port);
      v->tick(DT);
      w.TickServices(DT);
    }
  }
};

// The share of a band of rows (from row `from` to row `to`) whose pixels have the sky's colour.
double SkyShare(const plat::t_image& frame, uint32_t sky, int32_t from, int32_t to) {
  size_t count = 0, total = 0;
  for (int32_t y = from; y < to && y < frame.height; ++y)
    for (int32_t x = 0; x < frame.width; ++x, ++total)
      count += (frame.pixels[size_t(y) * size_t(frame.width) + size_t(x)] & 0xFFFFFFu) == sky;
  return total ? double(count) / double(total) : 0.0;
}

TEST(SeatViewsUprightTest, EverySeatOfEveryTypeHasTheSkyAboveAndTheGroundBelow) {
  for (const char* type : TYPES) {
    SCOPED_TRACE(type);
    t_seated_world s(type);
    ASSERT_TRUE(s.ready());
    // The sky's colour: the top of a level view from 10 m above the vehicle.
    uint32_t sky = 0;
    {
      t_matrix eye = outside::EyeMatrix(t_vec3(AT, 10.0f, AT), t_vec3(0.0f, 0.0f, 1.0f)), view;
      ASSERT_TRUE(matrix_inverse(&view, nullptr, &eye));
      s.camera->set_placement(view, t_vec3(eye._41, eye._42, eye._43));
      s.renderer->Message(MSG_FRAME, nullptr);
      const plat::t_image& frame = *s.renderer->get_frame();
      sky = frame.pixels[size_t(frame.width) / 2] & 0xFFFFFFu;
      ASSERT_GT(SkyShare(frame, sky, 0, frame.height / 4), 0.9);
      ASSERT_LT(SkyShare(frame, sky, frame.height * 3 / 4, frame.height), 0.1) << "the ground is not drawn";
    }
    for (const t_view_case& c : VIEWS) {
      SCOPED_TRACE(c.what);
      s.bindings.take_seat(c.seat, *s.port);
      s.Run(1.0f);
      ASSERT_TRUE(outside::PlaceSeatCamera(*s.camera, *s.v, s.mesh, c.seat, c.chase, 1.0f));
      t_matrix view, eye;
      ASSERT_EQ(s.camera->get_view(&view), 0);
      ASSERT_TRUE(matrix_inverse(&eye, nullptr, &view));
      // The eye's up direction has a part along the world's up, and the eye is above the ground.
      EXPECT_GT(eye._22, 0.5f) << "the view's up is (" << eye._21 << ", " << eye._22 << ", " << eye._23 << ")";
      t_vec3 ground(eye._41, 0.0f, eye._43);
      s.land->get_heights(&ground, 1);
      EXPECT_GT(eye._42, ground.y) << "the eye is under the ground";
      s.renderer->Message(MSG_FRAME, nullptr);
      const plat::t_image frame = *s.renderer->get_frame();
      std::filesystem::create_directories(CORE_PICTURES_DIR);
      s.renderer->save_frame(std::string(CORE_PICTURES_DIR) + "/seat_view_" + std::string(type).substr(2) + "_" +
                             c.what + ".bmp");
      // Upright: above the picture's lowest eighth (whose ground a near plane that clears the
      // vehicle's own parts may cut off), no row of sky lies below a row of ground, and the
      // bottom quarter is mostly ground.
      int32_t lowest_sky = -1, highest_ground = HEIGHT;
      for (int32_t y = 0; y < HEIGHT * 7 / 8; ++y) {
        const double share = SkyShare(frame, sky, y, y + 1);
        if (share > 0.9) lowest_sky = y;
        if (share < 0.1) highest_ground = std::min(highest_ground, y);
      }
      EXPECT_LT(lowest_sky, highest_ground) << "sky in row " << lowest_sky << ", ground in row " << highest_ground;
      const double bottom = SkyShare(frame, sky, HEIGHT * 3 / 4, HEIGHT);
      EXPECT_LT(bottom, 0.5) << "the bottom quarter is sky";
    }
  }
}

}  // namespace
}  // namespace seat_views_upright_test
