// The player in the gunner's seat of the player's tank, through his bindings as the input object
// hands them keys and mouse motion: the main gun reloads while he holds the fire button, as
// often as its reload time allows, a quick mouse motion turns the sight by all of it, and the
// seats' views, drawn by the renderer, show the world ahead rather than the tank's own parts, the
// sight's zoom narrowing its field of view.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <vector>

#include "fire_world.h"
#include "gfx.h"
#include "i_camera.h"
#include "i_meshtech.h"
#include "i_renderman.h"
#include "tank_port.h"
#include "ui/t_player_bindings.h"
#include "ui/t_player_view.h"
#include "vehicle/chassis/h_chassis.h"

namespace player_gunner_test {
namespace {

using fire_world::t_fire_world;

constexpr float DT = 0.025f;
constexpr uint32_t LEFT_BUTTON = 0x01;  // VK_LBUTTON
constexpr uint32_t KEY_1 = '1';
constexpr uint32_t MOUSE_X = 1, MOUSE_Y = 2;
constexpr float SENSITIVITY = 0.002f;  // radians a pixel, the default profile's

using physic_test::t_tank_port;

t_key_binding Bind(const char* name, uint32_t kind, uint32_t key) {
  t_key_binding b;
  b.name = name;
  b.kind = kind;
  b.key = key;
  b.sensitivity = SENSITIVITY;
  return b;
}

// A crewed ze9 on open ground whose crew has had its first second; the player then takes the
// gunner's seat with the default profile's gunner keys.
struct t_gunner {
  t_fire_world w;
  h_tracked* tank = nullptr;
  outside::t_player_bindings bindings;
  std::unique_ptr<t_tank_port> port;
  std::vector<float> shot_times;
  float clock = 0.0f;

  t_gunner() {
    tank = w.Tank("tank", 0, 0);
    if (!tank) return;
    w.Board(tank);
    w.Start();
    t_controls c;
    c.seats[SEAT_GUNNER].push_back(t_key_group{Bind("fire_1", BIND_KEY, LEFT_BUTTON)});
    c.seats[SEAT_GUNNER].push_back(t_key_group{Bind("ammo_ap_1", BIND_KEY, KEY_1)});
    c.seats[SEAT_GUNNER].push_back(t_key_group{Bind("aim_x_1", BIND_ANALOG, MOUSE_X)});
    c.seats[SEAT_GUNNER].push_back(t_key_group{Bind("aim_y_1", BIND_ANALOG, MOUSE_Y)});
    bindings.set_controls(c);
    port = std::make_unique<t_tank_port>(*tank);
    Run(1.2f);  // the crew's first recount: the computer gunner holds the gun
  }
  void Run(float seconds) {
    for (int i = 0; i < static_cast<int>(seconds / DT + 0.5f); ++i) Frame();
  }
  void Frame() {
    const int32_t before = tank->m_stations[0].shots_fired;
    bindings.tick(DT, *port);
    tank->tick(DT);
    w.TickServices(DT);
    clock += DT;
    if (tank->m_stations[0].shots_fired != before) shot_times.push_back(clock);
  }
  void TakeGunnersSeat() { bindings.take_seat(outside::PLAYER_GUNNER, *port); }
  // The yaw of the gunner's sight line, as the player's sight shows it, and its pitch (up).
  float SightYaw() {
    const t_vec3* line = tank->get_aim_vector();
    const t_vec3 d = line[1] - line[0];
    return std::atan2(d.x, d.z);
  }
  float SightPitch() {
    const t_vec3* line = tank->get_aim_vector();
    const t_vec3 d = line[1] - line[0];
    return std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z));
  }
  // The player lays the sight on the point with the mouse, as a person does: a move, a look at
  // where the sight came to, a smaller move.
  void LayOn(const t_vec3& point) {
    for (int look = 0; look < 4; ++look) {
      const t_vec3 d = point - tank->get_aim_vector()[0];
      const float yaw = angle_diff(std::atan2(d.x, d.z), SightYaw());
      const float pitch = std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z)) - SightPitch();
      // The mouse across turns to the right, up (a negative y) raises the sight.
      bindings.axis(MOUSE_X, std::round(yaw / SENSITIVITY), *port);
      bindings.axis(MOUSE_Y, std::round(-pitch / SENSITIVITY), *port);
      Run(2.0f);
    }
  }
};

TEST(PlayerGunnerTest, TheMainGunReloadsWhileThePlayerHoldsTheFireButton) {
  struct t_case {
    const char* what;
    bool armour_piercing_first;  // key 1 before the button
  };
  for (const t_case& c : {t_case{"the button alone", false}, t_case{"armour-piercing chosen first", true}}) {
    t_gunner g;
    ASSERT_NE(g.tank, nullptr);
    const t_weapon_data* gun = g.tank->m_stations[0].weapon;
    ASSERT_NE(gun, nullptr);
    g.TakeGunnersSeat();
    if (c.armour_piercing_first) g.bindings.key(KEY_1, true, *g.port);
    g.bindings.key(LEFT_BUTTON, true, *g.port);
    g.shot_times.clear();
    const float held_from = g.clock;
    g.Run(30.0f);
    g.bindings.key(LEFT_BUTTON, false, *g.port);
    // The autoloader's tank reloads in its weapon's cycle time and the time the gun takes to its
    // loading angle and back: every shot comes at least a reload time after the one before and
    // not much later, so that 30 s of the button give every round the reload time allows.
    const float reload = gun->cycle_time;
    ASSERT_GE(g.shot_times.size(), 2u) << c.what;
    for (size_t i = 1; i < g.shot_times.size(); ++i) {
      const float gap = g.shot_times[i] - g.shot_times[i - 1];
      EXPECT_GE(gap, reload - DT) << c.what << ", shot " << i;
      EXPECT_LE(gap, reload + 3.0f) << c.what << ", shot " << i;
    }
    const float first = g.shot_times.front() - held_from;
    EXPECT_LE(first, reload + 3.0f) << c.what;
    EXPECT_GE(g.shot_times.size(), static_cast<size_t>((30.0f - first) / (reload + 3.0f)) + 1) << c.what;
    // Let go, the gun stays loaded for the next press.
    g.Run(reload + 3.0f);
    EXPECT_GE(g.tank->m_stations[0].chambered_kind, 0) << c.what;
    const size_t shots = g.shot_times.size();
    g.bindings.key(LEFT_BUTTON, true, *g.port);
    g.Frame();
    g.bindings.key(LEFT_BUTTON, false, *g.port);
    g.Frame();
    EXPECT_EQ(g.shot_times.size(), shots + 1) << c.what;
  }
}

TEST(PlayerGunnerTest, AQuickMouseMotionTurnsTheSightByAllOfIt) {
  // 200 pixels across, moved in one frame, in four frames of 50 or in 200 frames of one: the
  // sight ends 0.4 rad round each time, once the mount has come round at its own rate.
  struct t_case {
    int frames;
    float pixels;
  };
  for (const t_case& c : {t_case{1, 200.0f}, t_case{4, 50.0f}, t_case{200, 1.0f}}) {
    t_gunner g;
    ASSERT_NE(g.tank, nullptr);
    g.TakeGunnersSeat();
    g.Run(0.5f);
    const float before = g.SightYaw();
    for (int i = 0; i < c.frames; ++i) {
      g.bindings.axis(MOUSE_X, c.pixels, *g.port);
      g.Frame();
    }
    g.Run(5.0f);
    const float turned = angle_diff(g.SightYaw(), before);
    EXPECT_NEAR(std::fabs(turned), 200.0f * SENSITIVITY, 0.01f) << c.frames << " frames of " << c.pixels;
  }
}

// The renderer, the terrain's drawing and the camera over the gunner's world, and frames of the
// seats' views drawn from it.
struct t_seat_views {
  static constexpr uint32_t WIDTH = 320, HEIGHT = 240;
  t_gunner g;
  h_chassis* gun = nullptr;  // the towed gun ahead
  i_renderman* renderer = nullptr;
  i_camera* camera = nullptr;
  i_meshtech* mesh = nullptr;

  t_seat_views() {
    plat::reset_adapter();
    if (!g.tank) return;
    gun = g.w.Vehicle<h_chassis>("gun", 0.0f, 31.0f, "i_2a45m");
    // The renderer's record: its window link, the size, the picture format, no snapshot and no
    // frame pictures.
    std::ostringstream stream;
    WriteDword(stream, 1);
    WriteString(stream, "i_window:window");
    for (uint32_t word : {WIDTH, HEIGHT, 0u}) WriteDword(stream, word);
    WriteString(stream, "");
    WriteString(stream, "");
    WriteDword(stream, 0);
    renderer = dynamic_cast<i_renderman*>(g.w.Create("i_renderman", "renderman", stream.str()));
    h_object* land = g.w.Create("i_landeff", "landeff");
    camera = g.w.Find<i_camera>("i_camera:camera");
    mesh = g.w.Find<i_meshtech>("i_meshtech:meshtech");
    for (h_object* o : {static_cast<h_object*>(renderer), land, g.w.Find<h_object>("i_modelseff:modelseff")})
      if (o) o->Message(MSG_LINK, nullptr);
  }
  ~t_seat_views() { plat::reset_adapter(); }
  bool ready() const { return g.tank && gun && renderer && camera && mesh; }

  // The seat's view at the zoom, drawn.
  plat::t_image View(uint32_t seat, float zoom) {
    EXPECT_TRUE(outside::PlaceSeatCamera(*camera, *g.tank, mesh, seat, false, zoom));
    renderer->Message(MSG_FRAME, nullptr);
    return *renderer->get_frame();
  }
  // The same frame with the vehicle's model far away: the pixels that differ are the vehicle's.
  size_t PixelsOf(h_unit* unit, const plat::t_image& with) {
    t_mesh_ids ids;
    unit->get_mesh_id(&ids);
    const uint32_t root = mesh->get_root_node(ids.instance);
    t_node_box was;
    mesh->get_node_world(ids.instance, root, &was, 0);
    t_matrix away;
    matrix_translation(&away, 5000.0f, -500.0f, 5000.0f);
    mesh->set_node_matrix(ids.instance, root, &away, nullptr, 1);
    renderer->Message(MSG_FRAME, nullptr);
    const plat::t_image without = *renderer->get_frame();
    mesh->set_node_matrix(ids.instance, root, &was.matrix, nullptr, 1);
    size_t differ = 0;
    for (size_t i = 0; i < with.pixels.size() && i < without.pixels.size(); ++i)
      differ += with.pixels[i] != without.pixels[i];
    return differ;
  }
  // The last frame drawn, to the build's pictures folder.
  void Save(const std::string& name) {
    std::filesystem::create_directories(CORE_PICTURES_DIR);
    renderer->save_frame(std::string(CORE_PICTURES_DIR) + "/" + name);
  }
};

TEST(PlayerGunnerTest, TheGunnersSightShowsTheGunAheadAndItsZoomNarrowsTheView) {
  t_seat_views v;
  ASSERT_TRUE(v.ready());
  v.g.TakeGunnersSeat();
  v.g.Run(1.0f);
  t_vec3 target;
  v.gun->get_position(&target);
  v.g.LayOn(target + t_vec3(0.0f, 1.0f, 0.0f));
  constexpr size_t FRAME = size_t(t_seat_views::WIDTH) * t_seat_views::HEIGHT;
  struct t_seen {
    float zoom;
    size_t tank = 0, gun = 0;
  };
  t_seen seen[] = {{1.0f}, {8.0f}};
  for (t_seen& s : seen) {
    const plat::t_image frame = v.View(outside::PLAYER_GUNNER, s.zoom);
    v.Save(s.zoom == 1.0f ? "player_sight_x1.bmp" : "player_sight_x8.bmp");
    s.tank = v.PixelsOf(v.g.tank, frame);
    s.gun = v.PixelsOf(v.gun, frame);
    // The sight looks past its own tank: none of its parts covers the picture.
    EXPECT_LT(s.tank, FRAME / 50) << "zoom " << s.zoom;
  }
  // The towed gun 31 m ahead is in sight, eight times as wide and high at x8.
  EXPECT_GT(seen[0].gun, 20u);
  EXPECT_GT(seen[1].gun, seen[0].gun * 20) << seen[0].gun << " pixels of the gun at x1, " << seen[1].gun << " at x8";
}

TEST(PlayerGunnerTest, TheDriversViewLooksOutOverTheHull) {
  t_seat_views v;
  ASSERT_TRUE(v.ready());
  v.g.bindings.take_seat(outside::PLAYER_DRIVER, *v.g.port);
  v.g.Run(1.0f);
  const plat::t_image frame = v.View(outside::PLAYER_DRIVER, 1.0f);
  v.Save("player_driver_view.bmp");
  EXPECT_LT(v.PixelsOf(v.g.tank, frame), size_t(t_seat_views::WIDTH) * t_seat_views::HEIGHT / 50);
  EXPECT_GT(v.PixelsOf(v.gun, frame), 20u);
}

}  // namespace
}  // namespace player_gunner_test
