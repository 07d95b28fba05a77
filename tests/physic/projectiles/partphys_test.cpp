// The particle service: its links, saved record and skip tick, the flight of a part under
// gravity and drag, its spin, its landing on the terrain and retirement, steps of no length, and
// its tick from the timer's group.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

#include "dialog_fixture.h"
#include "fake_landman.h"
#include "h_except.h"
#include "h_factory.h"
#include "h_objman.h"
#include "h_prop_dialog.h"
#include "i_meshtech.h"
#include "i_partphys.h"
#include "i_timer.h"
#include "physic_test_util.h"
#include "saved_bytes.h"
#include "t_bin_reader.h"
#include "t_bin_writer.h"
#include "temp_dir.h"
#include "world_objects.h"

namespace {

using physic_fakes::t_fake_landman;
using physic_fakes::t_ground;

// An object that only answers to its name: a service the particle service links but never calls.
using test_support::t_named;

const std::vector<std::string> LINKS = {"i_landman:landman",   "i_matman:matman",    "i_camera:camera",
                                        "i_timer:timer",       "i_weapons:weapons",  "i_explgen:explgen",
                                        "i_audioman:audioman", "i_coldet:coldet",    "i_buildingseff:buildingseff",
                                        "i_meshman:meshman",   "i_meshtech:meshtech"};

// A loose node of no loaded model: the model-instance stand-in keeps its matrices all the same.
constexpr uint32_t INSTANCE = 900;
constexpr uint32_t NODE = 3;

// A world with every service the particle service links: the ground fake, the model-instance
// and timer stand-ins, named objects for the rest (but the ones left out).
struct t_part_world {
  h_objman man{"", test_support::make_temp_dir("bin")};
  t_fake_landman* land = nullptr;
  i_meshtech* mesh = nullptr;
  i_timer* timer = nullptr;
  h_object* parts = nullptr;

  explicit t_part_world(const t_ground& ground = t_ground::flat(), const std::vector<std::string>& leave_out = {}) {
    land = new t_fake_landman(ground, &man);
    man.AddToGroup(land, nullptr);
    mesh = dynamic_cast<i_meshtech*>(Create("i_meshtech", "meshtech"));
    timer = dynamic_cast<i_timer*>(Create("i_timer", "timer"));
    for (const std::string& name : LINKS) {
      if (name == "i_landman:landman" || name == "i_meshtech:meshtech" || name == "i_timer:timer") continue;
      if (std::find(leave_out.begin(), leave_out.end(), name) != leave_out.end()) continue;
      man.AddToGroup(new t_named(&man, name), nullptr);
    }
    parts = Create("i_partphys", "partphys");
  }

  h_object* Create(const std::string& iface, const std::string& instance, t_bin_reader* reader = nullptr) {
    t_create_ctx ctx(instance, &man, nullptr, reader);
    h_object* o = GetFactory()->Create(iface, &ctx);
    if (o) man.AddToGroup(o, nullptr);
    return o;
  }

  i_partphys* Service() { return dynamic_cast<i_partphys*>(parts); }

  int32_t Tick(float dt) {
    t_msg_data m = t_msg_data::Float(dt);
    return parts->Message(MSG_TICK, &m);
  }

  // Linked, its first (skipped) tick behind it.
  void Ready() {
    ASSERT_EQ(parts->Message(MSG_LINK, nullptr), 0);
    ASSERT_EQ(Tick(0.1f), 1);
  }

  // The node's world matrix as last placed; false when it was never placed.
  bool Placed(t_matrix* out, uint32_t node = NODE) { return mesh->get_node_matrix(INSTANCE, node, out, 0) == 0; }

  t_vec3 PlacedAt(uint32_t node = NODE) {
    t_matrix m;
    EXPECT_TRUE(Placed(&m, node));
    return {m._41, m._42, m._43};
  }
};

// Whether MSG_LINK resolved every critical link (an unresolved one throws).
bool Linked(h_object* o) {
  try {
    return o->Message(MSG_LINK, nullptr) == 0;
  } catch (const errors::h_except&) {
    return false;
  }
}

t_particle Part(const t_vec3& position, const t_vec3& velocity, uint32_t node = NODE) {
  t_particle p;
  p.instance = INSTANCE;
  p.node = node;
  p.position = position;
  p.prev_position = position;
  p.velocity = velocity;
  p.moving = 1;
  return p;
}

bool MatrixNear(const t_matrix& a, const t_matrix& b, float tol = 1e-5f) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if (std::fabs(a.m[r][c] - b.m[r][c]) > tol) return false;
  return true;
}

// ---- links, record and the skip tick ----

TEST(PartphysTest, SavesItsElevenLinkNamesAndLoadsThemBack) {
  t_part_world w;
  int32_t result = -1;
  const std::string saved = SavedBytes(w.parts, &result);
  EXPECT_EQ(result, 0);
  t_bin_reader in(saved);
  uint32_t count = 0;
  ASSERT_TRUE(in.read_u32(count));
  ASSERT_EQ(count, 11u);
  std::vector<std::string> names(count);
  for (std::string& n : names) ASSERT_TRUE(in.read_string(n));
  EXPECT_EQ(names, LINKS);
  EXPECT_EQ(in.remaining(), 0u);

  // A record naming another timer loads it: with no such object, the critical link fails.
  t_bin_writer out;
  out.write_u32(11);
  for (const std::string& n : LINKS) out.write_string(n == "i_timer:timer" ? "i_timer:other" : n);
  t_bin_reader load(out.view());
  h_object* b = w.Create("i_partphys", "second", &load);
  ASSERT_NE(b, nullptr);
  EXPECT_FALSE(Linked(b));
  EXPECT_TRUE(Linked(w.parts));
}

TEST(PartphysTest, EveryLinkButTheSoundIsCritical) {
  for (const std::string& name : LINKS) {
    if (name == "i_landman:landman" || name == "i_meshtech:meshtech" || name == "i_timer:timer") continue;
    t_part_world w(t_ground::flat(), {name});
    const bool critical = name != "i_audioman:audioman";
    EXPECT_EQ(Linked(w.parts), !critical) << name;
  }
}

TEST(PartphysTest, TheFirstTickAfterCreationDefaultsOrEditOnlyClearsTheSkip) {
  t_part_world w;
  ASSERT_EQ(w.parts->Message(MSG_LINK, nullptr), 0);
  t_particle p = Part(t_vec3(0, 100, 0), t_vec3(10, 0, 0));
  ASSERT_EQ(w.Service()->add_particle(&p), 0);
  for (int32_t before : {0, int32_t(MSG_DEFAULTS), int32_t(MSG_EDIT)}) {
    if (before) w.parts->Message(before, nullptr);  // the edit without a dialog to show
    const uint64_t placed = w.mesh->set_matrix_calls();
    const int traces = w.land->calls.traces;
    EXPECT_EQ(w.Tick(0.1f), 1) << before;
    EXPECT_EQ(w.mesh->set_matrix_calls(), placed) << before;
    EXPECT_EQ(w.land->calls.traces, traces) << before;
    EXPECT_EQ(w.Tick(0.1f), 0) << before;
    EXPECT_EQ(w.mesh->set_matrix_calls(), placed + 1) << before;
  }
}

TEST(PartphysTest, TheEditDialogShowsAliveAndTheNextTickIsSkipped) {
  using namespace plat;
  reset_ui();
  register_class("partphys_app", &plat::def_window_proc);
  t_window app = create_window("partphys_app", "App", WS_POPUP | WS_VISIBLE, 0, 0, 600, 400, nullptr, 0);
  set_active_window(app);
  t_part_world w;
  w.Ready();
  dialog_test::t_test_resman res;
  set_user_steps({[] {
    t_window dialog = find_window(UI_CLASS_DIALOG, "Properties");
    ASSERT_TRUE(dialog);
    t_window list = get_dlg_item(dialog, PROP_LIST_ID);
    ASSERT_EQ(send_message(list, LVM_GETITEMCOUNT, 0, 0), 1);
    EXPECT_EQ(h_dialog::GetListViewText(list, 0, 1), "Alive");
    EXPECT_EQ(h_dialog::GetListViewText(list, 0, 2), "false");
    user_click(get_dlg_item(dialog, PROP_OK_ID));
  }});
  t_msg_data edit(reinterpret_cast<uintptr_t>(static_cast<i_resman*>(&res)), reinterpret_cast<uintptr_t>(app));
  EXPECT_EQ(w.parts->Message(MSG_EDIT, &edit), 0);
  EXPECT_EQ(w.Tick(0.1f), 1);
  EXPECT_EQ(w.Tick(0.1f), 0);
  reset_ui();
}

// ---- flight ----

TEST(PartphysTest, APartFliesUnderGravityAndADragThatSlowsIt) {
  t_part_world w;
  w.Ready();
  t_particle p = Part(t_vec3(0, 100, 0), t_vec3(10, 0, 0));
  w.Service()->add_particle(&p);
  p.velocity = t_vec3(100, 0, 0);  // the service keeps its own copy
  EXPECT_EQ(w.Tick(0.1f), 0);
  EXPECT_TRUE(VecNear(w.PlacedAt(), {1, 100, 0}));
  EXPECT_EQ(w.Tick(0.1f), 0);
  // 10 x 0.99 = 9.9 m/s on, having fallen 0.98 m/s: a growing term would have made it 2.01.
  EXPECT_TRUE(VecNear(w.PlacedAt(), {1.99f, 99.902f, 0}, 1e-4f));
  EXPECT_EQ(w.land->calls.traces, 2);

  // Very fast parts slow down but never turn back.
  t_particle fast = Part(t_vec3(0, 500, 0), t_vec3(0, 0, 5000), NODE + 1);
  w.Service()->add_particle(&fast);
  w.Tick(0.1f);
  w.Tick(0.1f);
  EXPECT_NEAR(w.PlacedAt(NODE + 1).z, 500.0f, 1e-3f);  // the first step's 500 m, then none
}

TEST(PartphysTest, SpinTurnsThePartRollThenPitchThenYawAfterItsOrientation) {
  t_part_world w;
  w.Ready();
  t_particle p = Part(t_vec3(0, 100, 0), t_vec3());
  matrix_rotation_x(&p.orientation, 0.7f);  // the part's orientation when it broke off
  p.spin = t_vec3(0.2f, 0.5f, -0.3f);       // pitch, yaw, roll per second
  w.Service()->add_particle(&p);
  w.Tick(0.5f);
  t_matrix roll, pitch, yaw, expected;
  matrix_rotation_z(&roll, -0.15f);
  matrix_rotation_x(&pitch, 0.1f);
  matrix_rotation_y(&yaw, 0.25f);
  expected = p.orientation * roll * pitch * yaw;
  expected.translate(0, 100, 0);
  t_matrix placed;
  ASSERT_TRUE(w.Placed(&placed));
  EXPECT_TRUE(MatrixNear(placed, expected));
  EXPECT_EQ(w.land->calls.traces, 0);  // it has not moved yet: nothing to trace
}

// ---- landing ----

TEST(PartphysTest, APartLandsWhereTheTraceMeetsTheGroundAndThenLeavesTheList) {
  // Ground rising 1 m per metre along x: a part flying level at 0.5 m meets it at x = 0.5.
  t_part_world w(t_ground::sloped(1.0f));
  w.Ready();
  t_particle p = Part(t_vec3(0, 0.5f, 0), t_vec3(10, 0, 0));
  p.spin = t_vec3(1, 1, 1);
  w.Service()->add_particle(&p);
  EXPECT_EQ(w.Tick(0.1f), 0);
  t_matrix rested;
  ASSERT_TRUE(w.Placed(&rested));
  EXPECT_TRUE(VecNear(t_vec3(rested._41, rested._42, rested._43), {0.5f, 0.5f, 0}, 1e-4f));
  // The landing step does not spin it: it lies as it was.
  t_matrix level;
  level.translate(0.5f, 0.5f, 0);
  EXPECT_TRUE(MatrixNear(rested, level, 1e-4f));

  // Retired: later ticks neither trace nor place it, and the model keeps its matrix.
  const uint64_t placed = w.mesh->set_matrix_calls();
  const int traces = w.land->calls.traces;
  for (int i = 0; i < 5; ++i) EXPECT_EQ(w.Tick(0.1f), 0);
  EXPECT_EQ(w.mesh->set_matrix_calls(), placed);
  EXPECT_EQ(w.land->calls.traces, traces);
  t_matrix kept;
  ASSERT_TRUE(w.Placed(&kept));
  EXPECT_TRUE(MatrixNear(kept, rested, 0));

  // A part handed over already at rest is placed once where it is, and retired.
  t_particle still = Part(t_vec3(7, 3, 1), t_vec3(5, 5, 5), NODE + 1);
  still.moving = 0;
  w.Service()->add_particle(&still);
  w.Tick(0.1f);
  w.Tick(0.1f);
  EXPECT_TRUE(VecNear(w.PlacedAt(NODE + 1), {7, 3, 1}));
  EXPECT_EQ(w.mesh->set_matrix_calls(), placed + 1);
  EXPECT_EQ(w.land->calls.traces, traces);
}

TEST(PartphysTest, StepsOfNoLengthMoveAndTraceNothing) {
  t_part_world w;
  w.Ready();
  t_particle p = Part(t_vec3(0, 10, 0), t_vec3(3, 0, 0));
  w.Service()->add_particle(&p);
  for (float dt : {0.0f, -0.1f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    EXPECT_EQ(w.Tick(dt), 0) << dt;
    EXPECT_EQ(w.land->calls.traces, 0) << dt;
    EXPECT_EQ(w.mesh->set_matrix_calls(), 0u) << dt;
  }
  // The part is where it was and flies on from there.
  w.Tick(0.1f);
  EXPECT_TRUE(VecNear(w.PlacedAt(), {0.3f, 10, 0}));

  // A part at the top of its arc, without speed, does not move in its step: no trace.
  t_particle top = Part(t_vec3(0, 10, 0), t_vec3(), NODE + 1);
  w.Service()->add_particle(&top);
  const int traces = w.land->calls.traces;
  w.Tick(0.1f);
  EXPECT_EQ(w.land->calls.traces, traces + 1);  // the other part's trace only
  EXPECT_TRUE(VecNear(w.PlacedAt(NODE + 1), {0, 10, 0}));
}

// ---- in a world ----

TEST(PartphysTest, TheTimerTicksItThroughItsGroupUntilThePartsRest) {
  t_part_world w(t_ground::flat(2.0f));
  ASSERT_EQ(w.parts->Message(MSG_LINK, nullptr), 0);
  t_particle p = Part(t_vec3(0, 20, 0), t_vec3(4, 6, -2));
  w.Service()->add_particle(&p);
  w.timer->tick(0.05f);  // the skipped tick
  EXPECT_EQ(w.mesh->set_matrix_calls(), 0u);
  for (int i = 0; i < 200; ++i) w.timer->tick(0.05f);
  const t_vec3 rest = w.PlacedAt();
  EXPECT_NEAR(rest.y, 2.0f, 1e-4f);
  EXPECT_GT(rest.x, 4.0f);
  EXPECT_LT(rest.z, -1.0f);
  EXPECT_LT(w.mesh->set_matrix_calls(), 200u);  // it stopped being placed once it came to rest
}

}  // namespace
