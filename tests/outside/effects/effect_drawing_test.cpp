// Each effect the world's services are asked for is drawn where it happens and nowhere else: one
// table of cases, each drawn alone over a flat terrain and compared, pixel by pixel, with the
// frame without it. Something changes inside the screen box of the place the effect may reach,
// nothing outside it. A second check follows the effects in time: an explosion's flash is gone
// within a second while its smoke stays, and everything has faded when its life is over.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "box_buildings.h"

#include "effects/effect_particles.h"
#include "i_animeff.h"
#include "i_animstore.h"
#include "i_buildingseff.h"
#include "i_clipman.h"
#include "i_explgen.h"
#include "i_flamegen.h"
#include "i_headlighteff.h"
#include "i_meshman.h"
#include "i_meshtech.h"
#include "i_modelseff.h"
#include "i_pileff.h"
#include "i_timer.h"
#include "i_tracerseff.h"
#include "i_trackeff.h"
#include "i_weapons.h"
#include "render/t_scene_view.h"
#include "scene_fixture.h"

namespace effect_drawing {

constexpr uint32_t GREEN = 0xFF30A030u;
const t_vec3 SPOT(0.0f, 0.0f, 0.0f);

// The services an effect may be asked of.
struct t_services {
  i_explgen* explgen = nullptr;
  i_flamegen* flamegen = nullptr;
  i_tracerseff* tracers = nullptr;
  i_trackeff* tracks = nullptr;
  i_headlighteff* lights = nullptr;
  i_pileff* belts = nullptr;
  h_objman* man = nullptr;
  std::string folder;
};

// A building of one 8 x 6 x 5 m block standing on the spot, made through the buildings service
// as a level holds it, and linked into the drawn world.
i_buildingseff* Building(const t_services& s) {
  const std::string models = s.folder + "/models", files = s.folder + "/buildings";
  std::filesystem::create_directories(models);
  std::filesystem::create_directories(files);
  const std::vector<t_building_entry> entries =
      test_support::WriteBoxBuildings(models, files, {{0.0f, 0.0f, 0.0f, t_vec3(4, 3, 2.5f), 0.3f}});
  h_object* meshman =
      test_support::create_here(*s.man, "i_meshman", "blocks", t_stream_builder().String(models).Bytes());
  t_stream_builder stream({"i_crossman:crossman", "i_meshman:blocks", "i_landman:landman", "i_env:env"});
  stream.Float(0.5f).String(files).String("blocks").Dword(uint32_t(entries.size()));
  std::string bytes = stream.Bytes();
  for (const t_building_entry& e : entries) bytes.append(reinterpret_cast<const char*>(&e), sizeof e);
  h_object* building = test_support::create_here(*s.man, "i_buildingseff", "buildingseff", bytes);
  EXPECT_TRUE(meshman && building);
  if (!meshman || !building) return nullptr;
  meshman->Message(MSG_LINK, nullptr);
  building->Message(MSG_LINK, nullptr);
  return dynamic_cast<i_buildingseff*>(building);
}

// A soldier on foot standing on the spot, facing +z, through the services a soldier unit uses:
// its mesh instance placed by the mesh service, its animation player playing the store's
// animation of the name for `played` seconds.
void Soldier(const t_services& s, const char* animation, float played) {
  auto* meshman = dynamic_cast<i_meshman*>(test_support::create_here(*s.man, "i_meshman", "meshman"));
  auto* store = dynamic_cast<i_animstore*>(test_support::create_here(*s.man, "i_animstore", "animstore"));
  auto* players = dynamic_cast<i_animeff*>(test_support::create_here(*s.man, "i_animeff", "animeff"));
  ASSERT_TRUE(meshman && store && players);
  players->Message(MSG_LINK, nullptr);
  const std::string mesh = "tankman", owner = "i_tankman:soldier", full = mesh + "_" + animation;
  const int32_t id = meshman->load_mesh(&mesh);
  void* instance = meshman->create_instance(id);
  t_matrix unit, turned;
  matrix_identity(&unit);
  matrix_rotation_y(&turned, 3.14159265f);
  void* player = players->create(&owner, instance, &mesh, &unit);
  ASSERT_NE(player, nullptr);
  ASSERT_EQ(meshman->get_bone_matrix(id, instance, &turned), 0);
  const int32_t animation_id = store->find(&full);
  ASSERT_GE(animation_id, 0) << full;
  ASSERT_EQ(players->play(player, animation_id, 1), 0);
  for (float t = 0; t < played; t += 0.025f) players->update(player, 0.025f);
}

// A hull of 4 x 1.5 x 6 m standing on the spot with a hatch of 1 x 0.3 x 1 m on its roof, its
// model registered for drawing as a vehicle's is. Its instance, or 0.
uint32_t Hull(const t_services& s) {
  std::ofstream(s.folder + "/hull.mdl") << "hull - 1  -2 0 -3  2 1.5 3  0 0 0  0 0 0\n"
                                           "hatch hull 1  -0.5 0 -0.5  0.5 0.3 0.5  0 1.5 0  0 0 0\n";
  h_object* found = nullptr;
  if (s.man->FindObject("i_meshtech:meshtech", &found) != 0)
    found = test_support::create_here(*s.man, "i_meshtech", "meshtech", t_stream_builder().String(s.folder).Bytes());
  auto* meshtech = dynamic_cast<i_meshtech*>(found);
  auto* models = dynamic_cast<i_modelseff*>(test_support::create_here(*s.man, "i_modelseff", "modelseff"));
  EXPECT_TRUE(meshtech && models);
  if (!meshtech || !models) return 0;
  const std::string mesh = "hull", name = "i_t55:hull";
  const uint32_t instance = meshtech->create_instance(&mesh, 4, 3);
  t_model_record record;
  record.instance = instance;
  record.mesh = mesh;
  EXPECT_EQ(models->add(&name, &record), 0);
  return instance;
}

i_meshtech* Meshtech(const t_services& s) {
  h_object* found = nullptr;
  return s.man->FindObject("i_meshtech:meshtech", &found) == 0 ? dynamic_cast<i_meshtech*>(found) : nullptr;
}

// The hull with its hatch shot off: taken out of the model and registered on its own, as a
// vehicle does when it loses a part.
void HullWithoutHatch(const t_services& s) {
  const uint32_t instance = Hull(s);
  i_meshtech* meshtech = Meshtech(s);
  ASSERT_TRUE(instance && meshtech);
  ASSERT_EQ(meshtech->set_node_flags(instance, 2, NODE_REMOVE), 0);
  h_object* found = nullptr;
  ASSERT_EQ(s.man->FindObject("i_modelseff:modelseff", &found), 0);
  t_model_record record;
  record.instance = instance;
  record.node = 2;
  record.mesh = "hull";
  const std::string name = "i_t55:hull";
  ASSERT_EQ(dynamic_cast<i_modelseff*>(found)->add(&name, &record), 0);
}

struct t_effect_case {
  const char* name;
  // Asks for the effect at the spot.
  std::function<void(const t_services&)> ask;
  float age;                    // seconds of world time between the request and the frame
  t_vec3 reach_min, reach_max;  // the box the effect may cover (metres)
  size_t least;                 // pixels at least that change
  // What the world holds before, in the frame without the effect too (nothing when empty).
  std::function<void(const t_services&)> before = {};
};

t_weapon_data Cannon() {
  t_weapon_data w;
  w.calibre = 0.1f;
  return w;
}
t_ammo_data HighExplosive() {
  t_ammo_data a;
  a.charge_coef = 0.1f;
  a.mass = 15.0f;
  return a;
}
const t_weapon_data CANNON = Cannon();
const t_ammo_data HE = HighExplosive();

// A belt 0.6 m wide on a trail of its own: the points (x = 0, the belt across x) in the frame of
// a hull standing at the origin, with the texture offset.
void Belt(const t_services& s, const std::vector<t_vec3>& points, float offset) {
  const std::string name = "i_t55:t55_left";
  const t_trail_style style{0.6f, 0.06f, 2, 0.1f};
  const uintptr_t trail = s.belts->create_trail(&name, &style);
  ASSERT_NE(trail, 0u);
  std::vector<t_track_segment> belt(points.size());
  for (size_t i = 0; i < points.size(); ++i) {
    belt[i].point = points[i];
    belt[i].direction = t_vec3(0, points[i].y > 0.3f ? 1.0f : -1.0f, 0);
  }
  t_matrix world;
  matrix_identity(&world);
  ASSERT_EQ(s.belts->update_trail(trail, belt.data(), int32_t(belt.size()), &world, offset), 0);
}

// The loop of an intact belt 5 m long and 0.6 m high about the spot, closed on its first point.
std::vector<t_vec3> BeltLoop() {
  std::vector<t_vec3> points;
  for (int i = 0; i <= 40; ++i) {
    const float a = float(i) / 40.0f * 6.2831853f;
    points.emplace_back(0.0f, 0.35f + 0.3f * std::sin(a), 2.5f * std::cos(a));
  }
  points.back() = points.front();
  return points;
}

void Spawn(const t_services& s, const t_effect_req& head) { ASSERT_EQ(s.explgen->spawn(&head), 0); }

// A clip map of 2 m cells that marks whatever it is asked to.
class t_open_clipman final : public i_clipman {
 public:
  explicit t_open_clipman(i_objman* man) : i_clipman(man, "i_clipman:clipman", OF_CACHED) {}
  uint8_t* get_clip_map(int32_t* size) override {
    if (size) *size = 0;
    return nullptr;
  }
  int32_t get_cells(const t_vec3*, uint8_t*, int32_t) override { return 0; }
  int32_t any_set_in_rects(const t_clip_rect*, int32_t) override { return 0; }
  int32_t fill_rect(const t_clip_rect*, int32_t) override { return 0; }
  int32_t snap_to_cells(t_vec3*, int32_t) override { return 2; }
  int32_t enum_cells(const t_clip_rect*, t_clip_callback, void*, int32_t, int32_t) override { return 1; }
  int32_t stamp_cells(const t_vec3*, int32_t, int32_t count) override { return count; }
  int32_t trace_segment(t_flora_query*) override { return 1; }
};

// A flora kind of `count` plants `height` tall scattered over the terrain (32 m across), placed
// on its generation step as a level's kinds are.
void Plants(const t_services& s, uint32_t count, float height) {
  h_object* found = nullptr;
  if (s.man->FindObject("i_clipman:clipman", &found) != 0) s.man->AddToGroup(new t_open_clipman(s.man), nullptr);
  if (s.man->FindObject("i_generprior:generprior", &found) != 0) {
    ASSERT_NE(test_support::create_here(*s.man, "i_generprior", "generprior"), nullptr);
  }
  t_stream_builder b({"i_landman:landman", "i_clipman:clipman", "i_generprior:generprior"});
  b.String("flora").Dword(0x51).Dword(count).Float(0.3f).Float(height).Float(1.0f).Dword(1).Dword(3600);
  h_object* kind = test_support::create_here(*s.man, "i_floraeff", "kind" + std::to_string(count), b.Bytes());
  ASSERT_NE(kind, nullptr);
  kind->Message(MSG_LINK, nullptr);
  kind->Message(MSG_ENABLE, nullptr);
}

const t_effect_case CASES[] = {
    {"hole decal on a hull's front",
     [](const t_services& s) {
       // A shell's hole in the hull's front (z = -3), shot from ahead.
       t_hole_decal hole;
       hole.point = t_vec3(-1.0f, 0.8f, -3.0f);
       hole.direction = t_vec3(0, 0, 1);
       hole.size_one = 0.4f;
       hole.size_two = 0.1f;
       ASSERT_EQ(Meshtech(s)->add_decal(1, 0, &hole), 0);
     },
     0.0f, t_vec3(-1.45f, 0.35f, -3.1f), t_vec3(-0.55f, 1.25f, -2.9f), 4, [](const t_services& s) { Hull(s); }},
    {"loose part flying off a hull",
     [](const t_services& s) {
       // The particle service puts the hatch 3 m up and 5 m to the left, tumbled.
       t_matrix turn, at, world;
       matrix_rotation_yaw_pitch_roll(&turn, 0.5f, 0.8f, 0.3f);
       matrix_translation(&at, -5.0f, 3.0f, 0.0f);
       world = turn * at;
       ASSERT_EQ(Meshtech(s)->set_node_matrix(1, 2, &world, nullptr, 1), 0);
     },
     0.0f, t_vec3(-6.0f, 2.0f, -1.0f), t_vec3(-4.0f, 4.0f, 1.0f), 10, HullWithoutHatch},
    {"soldier standing", [](const t_services& s) { Soldier(s, "stand", 0.0f); }, 0.0f, t_vec3(-0.5f, -0.1f, -0.4f),
     t_vec3(0.5f, 1.9f, 0.4f), 8},
    {"soldier walking", [](const t_services& s) { Soldier(s, "walk", 0.3f); }, 0.0f, t_vec3(-0.5f, -0.1f, -0.8f),
     t_vec3(0.5f, 1.9f, 0.8f), 8},
    {"soldier crouching", [](const t_services& s) { Soldier(s, "duck", 0.0f); }, 0.0f, t_vec3(-0.5f, -0.1f, -0.9f),
     t_vec3(0.5f, 1.45f, 0.6f), 5},
    {"soldier prone", [](const t_services& s) { Soldier(s, "prone", 0.0f); }, 0.0f, t_vec3(-0.6f, -0.1f, -1.5f),
     t_vec3(0.6f, 0.45f, 1.6f), 4},
    {"soldier crawling", [](const t_services& s) { Soldier(s, "crawl", 0.4f); }, 0.0f, t_vec3(-0.9f, -0.1f, -1.6f),
     t_vec3(0.9f, 0.45f, 1.6f), 3},
    {"soldier fallen dead", [](const t_services& s) { Soldier(s, "dead", 2.0f); }, 0.0f, t_vec3(-1.0f, -0.1f, -1.6f),
     t_vec3(1.0f, 0.45f, 1.5f), 4},
    {"trees", [](const t_services& s) { Plants(s, 6, 8.0f); }, 0.0f, t_vec3(-20, -1, -20), t_vec3(20, 11, 20), 300},
    {"bushes", [](const t_services& s) { Plants(s, 12, 1.5f); }, 0.0f, t_vec3(-18, -1, -18), t_vec3(18, 2, 18), 50},
    {"building", [](const t_services& s) { ASSERT_NE(Building(s), nullptr); }, 0.0f, t_vec3(-5, -0.5f, -5),
     t_vec3(5, 6.5f, 5), 500},
    {"heap of a destroyed building",
     [](const t_services& s) {
       i_buildingseff* building = Building(s);
       ASSERT_NE(building, nullptr);
       std::vector<t_node_box> standing;
       ASSERT_EQ(building->list_blocks(&standing), 0);
       ASSERT_EQ(standing.size(), 1u);
       const t_vec3 centre(0, 3, 0);
       ASSERT_EQ(building->explode(&centre, 20.0f, 1.0f), 0);
       ASSERT_EQ(building->list_blocks(&standing), 0);
       ASSERT_TRUE(standing.empty());
     },
     0.0f, t_vec3(-5, -0.5f, -5), t_vec3(5, 2.0f, 5), 150},
    {"explosion's flash and fireball",
     [](const t_services& s) {
       Spawn(s, t_effect_explosion(&CANNON, &HE, SPOT, t_vec3(0, 0, 1), 300.0f, 1, t_vec3(0, 1, 0)).head);
     },
     0.1f, t_vec3(-10, -1, -10), t_vec3(10, 14, 10), 800},
    {"explosion's smoke column",
     [](const t_services& s) {
       Spawn(s, t_effect_explosion(&CANNON, &HE, SPOT, t_vec3(0, 0, 1), 300.0f, 1, t_vec3(0, 1, 0)).head);
     },
     2.0f, t_vec3(-12, -1, -12), t_vec3(12, 26, 12), 1000},
    {"muzzle flash",
     [](const t_services& s) { Spawn(s, t_effect_muzzle(t_vec3(0, 2, 0), t_vec3(800, 0, 0), &CANNON, t_vec3()).head); },
     0.02f, t_vec3(-2, 0, -2), t_vec3(5, 4, 2), 20},
    {"gun smoke",
     [](const t_services& s) { Spawn(s, t_effect_gun_smoke(t_vec3(0, 2, 0), t_vec3(1, 0, 0), 1.0f, 0, 0).head); }, 0.5f,
     t_vec3(-6, -3, -6), t_vec3(8, 8, 6), 60},
    {"rocket's smoke trail",
     [](const t_services& s) {
       for (int i = 0; i < 5; ++i)
         Spawn(s, t_effect_puff(t_vec3(float(i) - 2.0f, 3, 0), t_vec3(-3, 0, 0), 14, 6.0f, 0.6f, 1, 0.9f, 1).head);
     },
     0.5f, t_vec3(-8, 0, -4), t_vec3(6, 8, 4), 30},
    {"dust behind a vehicle",
     [](const t_services& s) { Spawn(s, t_effect_dust(t_vec3(0, 0.5f, 0), t_vec3(0, 1, 0), 1, 1.0f).head); }, 0.5f,
     t_vec3(-8, -3, -8), t_vec3(8, 8, 8), 80},
    {"dust off a wheel",
     [](const t_services& s) { Spawn(s, t_effect_wheel_dust(t_vec3(0, 0.3f, 0), t_vec3(0, 2, 0), 0, 1).head); }, 0.5f,
     t_vec3(-6, -3, -6), t_vec3(6, 8, 6), 60},
    {"wheel mark on the ground", [](const t_services& s) { Spawn(s, t_effect_mark(SPOT, 0xC0302010u, 0.8f).head); },
     0.5f, t_vec3(-1, -0.5f, -1), t_vec3(1, 0.5f, 1), 8},
    {"earth thrown off a track",
     [](const t_services& s) { Spawn(s, t_effect_debris(t_vec3(0, 0.5f, 0), t_vec3(0, 0, 1), 3, 1.0f).head); }, 0.2f,
     t_vec3(-2, -1, -1), t_vec3(2, 4, 5), 1},
    {"burning ground",
     [](const t_services& s) {
       const t_flame_entry fire{
           t_effect_puff(SPOT, t_vec3(1.5f, 4.0f, 1.5f), 0, 10.0f, 3.0f, 1, 0.8f, 1), 30.0f, 0, 3, 4.0f, 0, 0};
       ASSERT_NE(s.flamegen->start(&fire, 1), nullptr);
     },
     3.0f, t_vec3(-12, -1, -12), t_vec3(12, 24, 12), 600},
    {"tracer with its glow",
     [](const t_services& s) {
       t_tracer_req t;
       t.tail = t_vec3(-8, 3, 0);
       t.head = t_vec3(8, 3, 0);
       t.colour_a = 0xFFFFE080u;
       t.colour_b = 0xFFFF8020u;
       t.width = 1.2f;
       uint32_t handle = 0;
       ASSERT_NE(s.tracers->add_tracer(&handle, &t), nullptr);
     },
     0.0f, t_vec3(-9, 2, -1), t_vec3(9, 4, 1), 150},
    {"headlight's lamp and beam",
     [](const t_services& s) {
       t_matrix lamp;
       matrix_translation(&lamp, 0, 1.5f, 0);
       const std::string name = "i_t55:t55";
       const int32_t light = s.lights->create(&name, 0xFF202015u, 3.0f, 25.0f, &lamp, &lamp);
       ASSERT_GT(light, 0);
       ASSERT_EQ(s.lights->switch_light(light, 1), 0);
     },
     0.0f, t_vec3(-9, 0, -1), t_vec3(9, 3, 26), 50},
    {"track belt", [](const t_services& s) { Belt(s, BeltLoop(), 0.0f); }, 0.0f, t_vec3(-0.5f, -0.2f, -3),
     t_vec3(0.5f, 0.9f, 3), 12},
    {"broken belt lying on the ground",
     [](const t_services& s) {
       std::vector<t_vec3> points;
       for (int i = 0; i <= 12; ++i) points.emplace_back(0.0f, 0.04f, float(i) * 0.5f - 3.0f);
       Belt(s, points, 0.0f);
     },
     0.0f, t_vec3(-0.5f, -0.2f, -3.5f), t_vec3(0.5f, 0.3f, 3.5f), 12},
    {"track mark",
     [](const t_services& s) {
       t_matrix turn;
       matrix_rotation_y(&turn, 0.4f);
       const t_vec3 half(0.4f, 0.05f, 1.0f);
       ASSERT_EQ(s.tracks->add_mark(&SPOT, &half, &turn), 0);
     },
     0.0f, t_vec3(-1.5f, -0.5f, -1.5f), t_vec3(1.5f, 0.5f, 1.5f), 10},
};

class EffectDrawingTest : public SceneTest, public ::testing::WithParamInterface<t_effect_case> {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    // Ground 32 m across about the spot: plants are scattered over all of it.
    Terrain(
        32, [](float, float) { return 0.0f; }, GREEN);
    ASSERT_NE(Make("i_landeff", "landeff"), nullptr);
    timer = dynamic_cast<i_timer*>(Make("i_timer", "timer"));
    services.explgen = dynamic_cast<i_explgen*>(Make("i_explgen", "explgen"));
    services.flamegen = dynamic_cast<i_flamegen*>(Make("i_flamegen", "flamegen"));
    services.tracers = dynamic_cast<i_tracerseff*>(Make("i_tracerseff", "tracerseff"));
    services.tracks = dynamic_cast<i_trackeff*>(Make("i_trackeff", "trackeff"));
    services.lights = dynamic_cast<i_headlighteff*>(Make("i_headlighteff", "headlighteff"));
    services.belts = dynamic_cast<i_pileff*>(Make("i_pileff", "pileff"));
    ASSERT_TRUE(timer && services.explgen && services.flamegen && services.tracers && services.tracks &&
                services.lights && services.belts);
    services.man = man.get();
    services.folder = folder;
    Look(t_vec3(0.0f, 9.0f, -24.0f), t_vec3(0.0f, 3.0f, 0.0f));
  }

  // The screen box of the world box, a pixel wider each way.
  void ScreenBox(const t_vec3& lo, const t_vec3& hi, float box[4]) {
    t_matrix v;
    t_vec3 eye;
    camera->get_view(&v);
    camera->get_position(&eye, 0);
    outside::t_scene_view view;
    view.set(v, eye, WIDTH, HEIGHT);
    box[0] = box[1] = 1e9f, box[2] = box[3] = -1e9f;
    for (int i = 0; i < 8; ++i) {
      float x, y;
      ASSERT_TRUE(view.project(t_vec3(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z), &x, &y));
      box[0] = std::min(box[0], x - 1), box[1] = std::min(box[1], y - 1);
      box[2] = std::max(box[2], x + 1), box[3] = std::max(box[3], y + 1);
    }
  }

  i_timer* timer = nullptr;
  t_services services;
};

TEST_P(EffectDrawingTest, IsDrawnWhereItHappensAndNowhereElse) {
  const t_effect_case& c = GetParam();
  if (c.before) c.before(services);
  const plat::t_image bare = Frame();
  c.ask(services);
  if (c.age > 0) timer->tick(c.age);
  const plat::t_image& drawn = Frame();
  float box[4];
  ScreenBox(c.reach_min, c.reach_max, box);
  size_t inside = 0, outside = 0;
  for (uint32_t y = 0; y < HEIGHT; ++y)
    for (uint32_t x = 0; x < WIDTH; ++x) {
      if (drawn.pixels[size_t(y) * WIDTH + x] == bare.pixels[size_t(y) * WIDTH + x]) continue;
      const float cx = float(x) + 0.5f, cy = float(y) + 0.5f;
      (cx >= box[0] && cx <= box[2] && cy >= box[1] && cy <= box[3] ? inside : outside)++;
    }
  EXPECT_GE(inside, c.least) << "screen box " << box[0] << ", " << box[1] << " - " << box[2] << ", " << box[3];
  EXPECT_EQ(outside, 0u);
}

INSTANTIATE_TEST_SUITE_P(Effects, EffectDrawingTest, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<t_effect_case>& info) {
                           std::string name;
                           for (const char ch : std::string(info.param.name))
                             if (std::isalnum(static_cast<unsigned char>(ch))) name += ch;
                           return name;
                         });

// The links of a belt move with its texture offset: half a link's length further on, the belt's
// pixels change shade; the rest of the frame stays.
class BeltDrawingTest : public EffectDrawingTest {};

TEST_F(BeltDrawingTest, ItsLinksMoveWithItsOffset) {
  Look(t_vec3(0.0f, 2.5f, -5.0f), t_vec3(0.0f, 0.35f, 0.0f));  // close, along the belt
  Belt(services, BeltLoop(), 0.0f);
  const plat::t_image still = Frame();
  const std::vector<t_trail> trails = services.belts->trails();
  ASSERT_EQ(trails.size(), 1u);
  std::vector<t_track_segment> belt = trails[0].belt;
  t_matrix world;
  matrix_identity(&world);
  ASSERT_EQ(services.belts->update_trail(1, belt.data(), int32_t(belt.size()), &world, 0.0625f), 0);
  const plat::t_image& moved = Frame();
  size_t changed = 0;
  for (size_t i = 0; i < moved.pixels.size(); ++i) changed += moved.pixels[i] != still.pixels[i];
  EXPECT_GE(changed, 100u);
  // A bad handle, a missing world or a missing polyline leaves the belt as it was.
  EXPECT_EQ(services.belts->update_trail(2, belt.data(), int32_t(belt.size()), &world, 0), 1);
  EXPECT_EQ(services.belts->update_trail(1, belt.data(), int32_t(belt.size()), nullptr, 0), 1);
  EXPECT_EQ(services.belts->update_trail(1, nullptr, 3, &world, 0), 1);
  EXPECT_EQ(services.belts->trails()[0].belt.size(), belt.size());
  EXPECT_EQ(services.belts->trails()[0].offset, 0.0625f);
}

// A belt's points as a peer's record may make them: the drawing of a frame stays within the
// belt's bound (4096 links of 6 vertices) and ends, whatever the points.
TEST_F(BeltDrawingTest, AnyBeltDrawsABoundedRibbon) {
  constexpr size_t MOST_VERTICES = 6 * 4096;
  const auto scaled = [](float k) {
    t_matrix m;
    matrix_identity(&m);
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) m.m[r][c] *= k;
    return m;
  };
  // Runs of 50 m, 5 km of belt in all.
  std::vector<t_vec3> long_runs;
  for (int i = 0; i < 100; ++i) long_runs.emplace_back(0.0f, 0.3f, 50.0f * float(i));
  // 100,000 points a centimetre apart.
  std::vector<t_vec3> many_points;
  for (int i = 0; i < 100000; ++i) many_points.emplace_back(0.0f, 0.3f, 0.01f * float(i));
  const struct {
    const char* name;
    std::vector<t_vec3> points;
    t_matrix world;
    bool drawn;
  } cases[] = {
      {"a belt on a hull whose matrix is scaled by 10^6", BeltLoop(), scaled(1e6f), false},
      {"a belt on a hull whose matrix is scaled by 10", BeltLoop(), scaled(10.0f), true},
      {"5 km of belt in 50 m runs", long_runs, scaled(1.0f), true},
      {"100,000 points", many_points, scaled(1.0f), true},
  };
  Look(t_vec3(0.0f, 2.5f, -5.0f), t_vec3(0.0f, 0.35f, 0.0f));
  const std::string name = "i_t55:t55_left";
  const t_trail_style style{0.6f, 0.06f, 2, 0.1f};
  const uintptr_t trail = services.belts->create_trail(&name, &style);
  ASSERT_NE(trail, 0u);
  for (const auto& c : cases) {
    std::vector<t_track_segment> belt(c.points.size());
    for (size_t i = 0; i < c.points.size(); ++i) {
      belt[i].point = c.points[i];
      belt[i].direction = t_vec3(0, 1, 0);
      belt[i].lateral = t_vec3(1, 0, 0);
    }
    ASSERT_EQ(services.belts->update_trail(trail, belt.data(), int32_t(belt.size()), &c.world, 3.0f), 0) << c.name;
    EXPECT_LE(services.belts->trails()[0].belt.size(), 4096u) << c.name;
    Frame();
    EXPECT_LE(services.belts->drawn_vertices(), MOST_VERTICES) << c.name;
    EXPECT_EQ(services.belts->drawn_vertices() > 0, c.drawn) << c.name;
  }
}

TEST_F(SceneTest, AnExplosionsFlashGoesFirstItsSmokeStaysAndAllOfItFades) {
  Terrain(
      256, [](float, float) { return 0.0f; }, GREEN);
  ASSERT_NE(Make("i_landeff", "landeff"), nullptr);
  auto* timer = dynamic_cast<i_timer*>(Make("i_timer", "timer"));
  auto* explgen = dynamic_cast<i_explgen*>(Make("i_explgen", "explgen"));
  ASSERT_TRUE(timer && explgen);
  Look(t_vec3(0.0f, 9.0f, -24.0f), t_vec3(0.0f, 3.0f, 0.0f));
  const plat::t_image bare = Frame();
  const t_effect_explosion burst(&CANNON, &HE, SPOT, t_vec3(0, 0, 1), 300.0f, 1, t_vec3(0, 1, 0));
  ASSERT_EQ(explgen->spawn(&burst.head), 0);
  // The brightest pixel of a frame: the flash outshines everything after it.
  auto brightest = [](const plat::t_image& image) {
    uint32_t most = 0;
    for (const uint32_t p : image.pixels) most = std::max(most, ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF));
    return most;
  };
  auto changed = [&](const plat::t_image& image) {
    size_t n = 0;
    for (size_t i = 0; i < image.pixels.size(); ++i) n += image.pixels[i] != bare.pixels[i];
    return n;
  };
  timer->tick(0.02f);
  const plat::t_image flash = Frame();
  timer->tick(2.0f);
  const plat::t_image smoke = Frame();
  timer->tick(30.0f);
  const plat::t_image after = Frame();
  EXPECT_GE(brightest(flash), 700u);
  EXPECT_LT(brightest(smoke), brightest(flash));
  EXPECT_GT(changed(smoke), 1000u);
  EXPECT_EQ(changed(after), 0u);
  // A bigger shell makes a bigger burst.
  t_weapon_data rifle;
  rifle.calibre = 0.0076f;
  t_weapon_data howitzer;
  howitzer.calibre = 0.152f;
  EXPECT_LT(outside::ExplosionRadius(t_effect_explosion(&rifle, nullptr, SPOT, SPOT, 0, 0, SPOT)),
            outside::ExplosionRadius(burst));
  EXPECT_LT(outside::ExplosionRadius(burst),
            outside::ExplosionRadius(t_effect_explosion(&howitzer, &HE, SPOT, SPOT, 0, 0, SPOT)));
}

}  // namespace effect_drawing
