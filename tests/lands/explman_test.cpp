// The explosion manager: the entry a shell's ammunition makes, the tick that applies it once
// and retires it, the order of explosions of one frame, the explosion and fire effects, its
// parameter, and a burst in a world of the real lands objects.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "blast_world.h"
#include "i_weapons.h"
#include "prop_fixture.h"
#include "quiet_coldet.h"
#include "saved_bytes.h"
#include "streams.h"
#include "t_bin_reader.h"

namespace {

// A collision service that records its explosions, in the journal it shares with the flora kind.
class t_recording_coldet final : public test_support::t_quiet_coldet {
 public:
  t_recording_coldet(i_objman* man, std::vector<std::string>* journal) : t_quiet_coldet(man), m_journal(journal) {}

  struct t_call {
    t_sphere sphere;
    float speed;
    float powers[3];
    h_unit* shooter;
    const t_ammo_data* ammo;
    const t_weapon_data* weapon;
  };
  std::vector<t_call> explosions;

  // The sphere and the three powers are copied, so that a test can read them after the tick has
  // ended. Shooter, ammunition and weapon stay plain pointers, which the tests compare by address.
  // The caller must pass at least three powers; the unnamed argument is not recorded.
  int32_t apply_explosion(const t_sphere* sphere, float speed, uint32_t, const float* powers, h_unit* shooter,
                          const t_ammo_data* ammo, const t_weapon_data* weapon) override {
    m_journal->push_back("apply_explosion");
    explosions.push_back({*sphere, speed, {powers[0], powers[1], powers[2]}, shooter, ammo, weapon});
    return 0;
  }

 private:
  // Not owned: it points to the fixture's journal, which must outlive this service.
  std::vector<std::string>* m_journal;
};

// The shell of the examples: radius (1.0 x 0.5 + 0.5) x 6 / 2 = 3, growth 800 x 0.12 = 96,
// powers 0.1, 0.04, 0.1, 0.
t_ammo_data Shell() {
  t_ammo_data a;
  a.kind = AMMO_HE;
  a.charge_coef = 0.5f;
  a.fragment_coef = 0.2f;
  a.blast_coef = 1.0f;
  a.shaped_charge_coef = 0.0f;
  a.mass = 6.0f;
  a.muzzle_speed = 800.0f;
  return a;
}

int32_t TickOf(h_object* o, float dt) {
  t_msg_data m = t_msg_data::Float(dt);
  return o->Message(MSG_TICK, &m);
}

// A test adds bursts through the explosion manager and ticks it by hand; the recording service and
// the flora kind then show what the tick passed on. Both write to one journal, because two
// separate lists could not show which of them was called first.
class ExplmanTest : public ::testing::Test {
 protected:
  // The ground of this world lies at height 20, so a burst with y 20 is on the ground. The factory
  // passed to the world keeps a typed pointer to the service it makes, through which the tests
  // read the recorded calls.
  explicit ExplmanTest(bool fires = true)
      : w(20.0f, fires, [this](i_objman* man) { return coldet = new t_recording_coldet(man, &journal); }) {
    w.kind->journal = &journal;
    weapon.calibre = 0.085f;
  }

  // The request points to the fixture's own ammunition and weapon, so a test can change the
  // calibre right up to the call of Add. The velocity (3, 0, 4) has length 5 and the direction is
  // the same vector divided by 5.
  t_explosion_req Burst(const t_vec3& at) {
    t_explosion_req r;
    r.position = at;
    r.normal = t_vec3(0, 1, 0);
    r.ammo = &ammo;
    r.weapon = &weapon;
    r.material = 0x305;  // only the low byte is the material
    r.velocity = t_vec3(3, 0, 4);
    r.direction = t_vec3(0.6f, 0, 0.8f);
    r.shooter = shooter;
    return r;
  }
  // The request is a local that dies on return, while the explosion is applied only in a later
  // tick. The manager therefore has to take what it needs during this call, and only the
  // ammunition and weapon behind the pointers live on.
  int32_t Add(const t_vec3& at) {
    const t_explosion_req r = Burst(at);
    return w.explman->add_explosion(&r);
  }

  // The journal and the service pointer must stay declared before the world. Members are built in
  // this order, and the world's factory writes the pointer; declared after the world, its nullptr
  // initialiser would wipe that value.
  std::vector<std::string> journal;
  t_recording_coldet* coldet = nullptr;
  t_blast_world w;
  t_ammo_data ammo = Shell();
  t_weapon_data weapon;
  h_unit* shooter = reinterpret_cast<h_unit*>(0x5150);  // only passed on
};

TEST_F(ExplmanTest, TheNextTickAppliesTheEntryOnceToUnitsAndFlora) {
  EXPECT_EQ(Add(t_vec3(5, 20, 7)), 0);
  EXPECT_TRUE(journal.empty());  // nothing before the tick
  EXPECT_EQ(TickOf(w.explman, 0.02f), 0);
  EXPECT_EQ(journal, (std::vector<std::string>{"apply_explosion", "affect_sphere"}));
  ASSERT_EQ(coldet->explosions.size(), 1u);
  const auto& e = coldet->explosions[0];
  EXPECT_EQ(e.sphere.centre, t_vec3(5, 20, 7));
  EXPECT_FLOAT_EQ(e.sphere.radius, 3.0f);
  EXPECT_FLOAT_EQ(e.speed, 96.0f);
  EXPECT_FLOAT_EQ(e.powers[0], 0.4f);   // 4 x 0.1
  EXPECT_FLOAT_EQ(e.powers[1], 0.16f);  // 4 x 0.04
  EXPECT_FLOAT_EQ(e.powers[2], 0.8f);   // 8 x 0.1
  EXPECT_EQ(e.shooter, shooter);
  EXPECT_EQ(e.ammo, &ammo);
  EXPECT_EQ(e.weapon, &weapon);
  ASSERT_EQ(w.kind->spheres.size(), 1u);
  const auto& f = w.kind->spheres[0];
  EXPECT_EQ(f.sphere.centre, t_vec3(5, 20, 7));
  EXPECT_FLOAT_EQ(f.sphere.radius, 3.0f);
  EXPECT_FLOAT_EQ(f.a, 96.0f);
  EXPECT_FLOAT_EQ(f.b, 0.0225f);  // (0.1 x 0.5 + 0.1) x 0.15
  EXPECT_EQ(f.c, 0.0f);
  EXPECT_EQ(f.d, 0u);

  // A second tick with no new burst must leave both counts at one, which shows that the entry is
  // gone and not merely marked for this frame.
  TickOf(w.explman, 0.02f);
  EXPECT_EQ(coldet->explosions.size(), 1u);
  EXPECT_EQ(w.kind->spheres.size(), 1u);
}

// A tick of no time still retires what it applied: an explosion acts once.
TEST_F(ExplmanTest, ATickOfNoTimeRetiresWhatItApplied) {
  // The first tick applies the entry although no time passes, and the second must find nothing
  // left. Retirement can therefore not depend on elapsed time being above zero.
  Add(t_vec3(0, 20, 0));
  TickOf(w.explman, 0.0f);
  TickOf(w.explman, 0.0f);
  TickOf(w.explman, 0.02f);
  EXPECT_EQ(coldet->explosions.size(), 1u);
  // A retired entry's node serves the next burst, which again acts once.
  Add(t_vec3(1, 20, 1));
  TickOf(w.explman, 0.02f);
  TickOf(w.explman, 0.02f);
  // Two ticks followed the second burst, so a reused node that failed to retire would give a count
  // of 3. The centre and radius show that it was filled afresh.
  ASSERT_EQ(coldet->explosions.size(), 2u);
  EXPECT_EQ(coldet->explosions[1].sphere.centre, t_vec3(1, 20, 1));
  EXPECT_FLOAT_EQ(coldet->explosions[1].sphere.radius, 3.0f);
}

TEST_F(ExplmanTest, ExplosionsOfOneFrameApplyInOrderInTheNextTick) {
  Add(t_vec3(1, 20, 0));
  Add(t_vec3(2, 20, 0));
  Add(t_vec3(3, 20, 0));
  TickOf(w.explman, 0.02f);
  ASSERT_EQ(coldet->explosions.size(), 3u);
  // The x coordinate serves as the serial number of each burst, 1 to 3 in the order of adding.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(coldet->explosions[i].sphere.centre.x, float(i + 1));
  // Each explosion is finished, units first and flora second, before the next one begins; the
  // calls are not grouped by receiver.
  EXPECT_EQ(journal, (std::vector<std::string>{"apply_explosion", "affect_sphere", "apply_explosion", "affect_sphere",
                                               "apply_explosion", "affect_sphere"}));
}

TEST_F(ExplmanTest, ABurstWithoutAmmunitionIsRefused) {
  t_explosion_req r = Burst(t_vec3());
  r.ammo = nullptr;
  // An accepted burst answers 0, a refused one 1. The tick afterwards shows that no entry was
  // queued, and the empty effect list that the refusal came before anything was spawned.
  EXPECT_EQ(w.explman->add_explosion(&r), 1);
  EXPECT_EQ(w.explman->add_explosion(nullptr), 1);
  TickOf(w.explman, 0.02f);
  EXPECT_TRUE(coldet->explosions.empty());
  EXPECT_TRUE(w.explgen->spawned().empty());
}

TEST_F(ExplmanTest, EveryBurstSpawnsItsExplosionEffect) {
  Add(t_vec3(5, 20, 7));
  // No tick has run here: the visible effect starts inside add_explosion, while the damage waits
  // for the next tick.
  ASSERT_EQ(w.explgen->spawned().size(), 1u);
  EXPECT_EQ(w.explgen->refused(), 0u);
  const auto& bytes = w.explgen->spawned()[0];
  // The generator keeps the raw bytes of a request, so their number must match the structure
  // before they are read as one.
  ASSERT_EQ(bytes.size(), sizeof(t_effect_explosion));
  const auto* e = AsEffect<t_effect_explosion>(reinterpret_cast<const t_effect_req*>(bytes.data()));
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->weapon, &weapon);
  EXPECT_EQ(e->ammo, &ammo);
  EXPECT_EQ(e->position, t_vec3(5, 20, 7));
  EXPECT_EQ(e->direction, t_vec3(0.6f, 0, 0.8f));
  // Length of the burst's velocity: the square root of 3 x 3 + 4 x 4.
  EXPECT_FLOAT_EQ(e->speed, 5.0f);
  // The low byte of 0x305.
  EXPECT_EQ(e->material, 5u);
  EXPECT_EQ(e->normal, t_vec3(0, 1, 0));
}

// Fires start only for a burst less than a metre above ground that burns (burny above 0.05),
// from a shell with a fire share above 0.05.
struct t_fire_case {
  const char* name;
  float above;  // metres above the ground
  float burny;  // of the ground's material (grass)
  // In metres. Two fire shares follow from it: a1 is the calibre times 1.5 and a2 the calibre
  // divided by 1.2. A calibre of 0.085 gives 0.1275 and 0.0708, both above 0.05; 0.01 gives 0.015
  // and 0.0083, both below.
  float calibre;
  bool fires;
};

class FireTest : public ExplmanTest, public ::testing::WithParamInterface<t_fire_case> {};

TEST_P(FireTest, FiresStartOnlyCloseToBurningGround) {
  const t_fire_case& c = GetParam();
  // The material and the calibre must be set before Add, because the choice whether to burn falls
  // inside that call; this test never ticks.
  w.mat->get_material(MAT_GRASS)->burny = c.burny;
  weapon.calibre = c.calibre;
  Add(t_vec3(4, 20 + c.above, -3));
  EXPECT_EQ(w.explgen->spawned().size(), 1u);  // the explosion itself, whatever the fire
  if (!c.fires) {
    EXPECT_TRUE(w.flamegen->started().empty());
    return;
  }
  ASSERT_EQ(w.flamegen->started().size(), 1u);
  ASSERT_EQ(w.flamegen->started()[0].size(), 2u);
}

// The pairs around each limit show that both comparisons are strict: 0.99 m burns and 1.0 m does
// not, and a burny of 0.06 burns where 0.05 does not. The case NoWeapon still passes a weapon, but
// one of calibre 0, so both shares are 0.
INSTANTIATE_TEST_SUITE_P(Bursts, FireTest,
                         ::testing::Values(t_fire_case{"AtGroundOverGrass", 0.0f, 1.1f, 0.085f, true},
                                           t_fire_case{"BelowOneMetre", 0.99f, 1.1f, 0.085f, true},
                                           t_fire_case{"OneAndAHalfMetresUp", 1.5f, 1.1f, 0.085f, false},
                                           t_fire_case{"OneMetreUp", 1.0f, 1.1f, 0.085f, false},
                                           t_fire_case{"GroundThatHardlyBurns", 0.0f, 0.05f, 0.085f, false},
                                           t_fire_case{"GroundThatJustBurns", 0.0f, 0.06f, 0.085f, true},
                                           t_fire_case{"SmallCalibre", 0.0f, 1.1f, 0.01f,
                                                       false},  // a1 0.015, a2 0.0083
                                           t_fire_case{"NoWeapon", 0.0f, 1.1f, 0.0f, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Both fire entries of a 0.085 m shell over grass (burny 1.1), in one start call.
TEST_F(ExplmanTest, TheTwoFireEntries) {
  Add(t_vec3(4, 20, -3));
  ASSERT_EQ(w.flamegen->started().size(), 1u);
  const auto& list = w.flamegen->started()[0];
  ASSERT_EQ(list.size(), 2u);
  const float a1 = 0.1275f, a2 = 0.0708333f, burn = 1.1f;
  // With these numbers s = 0.19833 x 1.1 x 0.5 = 0.10908, so L is about 0.218 and M about 1.091.
  // The first entry is the low one, 0.35 x 1.091 = 0.382 high, and the second reaches the full
  // 1.091 on the same base.
  const float s = (a1 + a2) * burn * 0.5f, L = 2 * s, M = 10 * s;
  struct t_expect {
    t_vec3 vector;
    uint32_t e;
    float f, g;
    uint32_t h;
    float i, length;
  } expect[2] = {{t_vec3(L, 0.35f * M, L), 2, 3.5f * a1, a1 * burn * 0.4f, 0, 0.3f, 3.0f},
                 {t_vec3(L, M, L), 0, 25 * a2, 15 * a2 * burn, 1, 0.8f, 2.25f}};
  for (int k = 0; k < 2; ++k) {
    const t_flame_entry& f = list[k];
    EXPECT_EQ(f.puff.head.size, 56u);
    EXPECT_EQ(f.puff.head.type, 10u);
    EXPECT_EQ(f.puff.position, t_vec3(4, 20, -3)) << k;  // on the ground under the burst
    EXPECT_NEAR(f.puff.vector.x, expect[k].vector.x, 1e-5) << k;
    EXPECT_NEAR(f.puff.vector.y, expect[k].vector.y, 1e-5) << k;
    EXPECT_NEAR(f.puff.vector.z, expect[k].vector.z, 1e-5) << k;
    EXPECT_EQ(f.puff.e, expect[k].e) << k;
    EXPECT_NEAR(f.puff.f, expect[k].f, 1e-5) << k;
    EXPECT_NEAR(f.puff.g, expect[k].g, 1e-5) << k;
    EXPECT_EQ(f.puff.h, expect[k].h) << k;
    EXPECT_FLOAT_EQ(f.puff.i, expect[k].i) << k;
    EXPECT_EQ(f.puff.j, 1u) << k;
    EXPECT_NEAR(f.duration, 60 * s * burn, 1e-4) << k;
    // The check above repeats the formula; this one ties it to a plain number, 60 x 0.10908 x 1.1
    // = 7.1995, within 0.001 of 7.2.
    EXPECT_NEAR(f.duration, 7.2f, 1e-3) << k;
    EXPECT_EQ(f.w1, 0u);
    EXPECT_EQ(f.w2, 3u);
    EXPECT_FLOAT_EQ(f.length, expect[k].length) << k;
    EXPECT_EQ(f.w4, 0u);
    EXPECT_EQ(f.w5, 0u);
  }
}

// Without a fire generator only the fires are missing.
class NoFireTest : public ExplmanTest {
 protected:
  NoFireTest() : ExplmanTest(false) {}
};

TEST_F(NoFireTest, WithoutAFireGeneratorTheExplosionStillActs) {
  // The same burst as in TheTwoFireEntries, on burning ground and with a calibre of 0.085, so that
  // a fire would be due if there were a generator.
  EXPECT_EQ(Add(t_vec3(4, 20, -3)), 0);
  EXPECT_EQ(w.explgen->spawned().size(), 1u);
  TickOf(w.explman, 0.02f);
  EXPECT_EQ(coldet->explosions.size(), 1u);
}

// ---- parameter, save and load -----------------------------------------------------------------

TEST(Explman, SavesItsThirteenLinksAndPriorityAndLoadsThemBack) {
  t_land_world world;
  h_object* a = world.Create("i_explman", "explman");
  ASSERT_NE(a, nullptr);
  const std::string saved = SavedBytes(a);
  t_bin_reader in(saved);
  uint32_t count = 0;
  in.read_u32(count);
  // This must stop the test on a mismatch, since the count sizes the list of names and decides how
  // many strings are read next.
  ASSERT_EQ(count, 13u);
  std::vector<std::string> names(count);
  for (std::string& n : names) in.read_string(n);
  EXPECT_EQ(names, (std::vector<std::string>{"i_weapons:weapons", "i_env:env", "i_camera:camera", "i_landman:landman",
                                             "i_clipman:clipman", "i_matman:matman", "i_crossman:crossman",
                                             "i_physprior:physprior", "i_floraman:floraman", "i_explgen:explgen",
                                             "i_audioman:audioman", "i_coldet:coldet", "i_flamegen:flamegen"}));
  uint32_t priority = 0;
  in.read_u32(priority);
  EXPECT_EQ(priority, 500u);
  // Together these two checks show that the record is neither shorter nor longer than the count,
  // the names and one priority.
  EXPECT_TRUE(in.ok());
  EXPECT_EQ(in.remaining(), 0u);

  // A record with another priority loads it; the object joins no group of its own.
  std::string other = saved.substr(0, saved.size() - 4);
  std::stringstream tail(std::ios::in | std::ios::out | std::ios::binary);
  // The priority fills the last 4 bytes of the record, so cutting those and appending 250 leaves
  // the thirteen links as they were.
  WriteDword(tail, 250);
  other += tail.str();
  h_object* b = world.Create("i_explman", "second", &other);
  ASSERT_NE(b, nullptr);
  t_msg_data ask = t_msg_data::One(0);
  EXPECT_EQ(b->Message(MSG_GET_PRIORITY, &ask), 0);
  EXPECT_EQ(ask.word[0], 250u);
  // The two objects have different instance names, yet the bytes match the given record, so an
  // object's own name is no part of what it saves.
  EXPECT_EQ(SavedBytes(b), other);
  EXPECT_EQ(b->Message(MSG_DEFAULTS, nullptr), 0);
  // The message still holds 250 from the earlier question, so 500 can only come from a fresh
  // answer.
  EXPECT_EQ(b->Message(MSG_GET_PRIORITY, &ask), 0);
  EXPECT_EQ(ask.word[0], 500u);
  t_strings land;
  world.man.ListObjects(land, "land");
  EXPECT_TRUE(land.empty());
}

class ExplmanEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    using namespace plat;
    reset_ui();
    register_class("explman_app", &AppProc);
    app = create_window("explman_app", "App", WS_POPUP | WS_VISIBLE, 0, 0, 600, 400, nullptr, 0);
    set_active_window(app);
    explman = world.Create("i_explman", "explman");
  }
  void TearDown() override { plat::reset_ui(); }
  // The window is looked up anew on each use, because it exists only while the edit message is
  // being handled. The helpers are static so that the steps, which capture nothing, can call them.
  static plat::t_window Dialog() { return plat::find_window(plat::UI_CLASS_DIALOG, "Properties"); }
  static plat::t_window List() { return plat::get_dlg_item(Dialog(), PROP_LIST_ID); }

  t_land_world world;
  t_prop_resman res;
  plat::t_window app = nullptr;
  h_object* explman = nullptr;
};

TEST_F(ExplmanEditTest, ThePhysicPriorityRowChangesOnOk) {
  using namespace plat;
  set_user_steps({
      [] {
        ASSERT_TRUE(Dialog());
        EXPECT_EQ(send_message(List(), LVM_GETITEMCOUNT, 0, 0), 1);
        EXPECT_EQ(h_dialog::GetListViewText(List(), 0, 1), "Physic priority");
        EXPECT_EQ(h_dialog::GetListViewText(List(), 0, 2), "500");
      },
      [] {
        // Clicking the value cell opens it for typing, and Return ends the entry; the object
        // itself takes the new value only with OK in the next step.
        user_click_list_cell(List(), 0, 2);
        user_type("640");
        user_key(VK_RETURN);
      },
      [] { user_click(get_dlg_item(Dialog(), PROP_OK_ID)); },
  });
  // The cast to i_resman comes first because the pointer travels as a bare integer. The receiver
  // can only turn it back into the right type if the integer was made from a pointer to that base.
  t_msg_data msg(reinterpret_cast<uintptr_t>(static_cast<i_resman*>(&res)), reinterpret_cast<uintptr_t>(app));
  EXPECT_EQ(explman->Message(MSG_EDIT, &msg), 0);
  t_msg_data ask = t_msg_data::One(0);
  explman->Message(MSG_GET_PRIORITY, &ask);
  EXPECT_EQ(ask.word[0], 640u);
}

// ---- a burst among the real lands objects -----------------------------------------------------

TEST(ExplmanWorld, ABurstPushesAndHitsAUnitDamagesBuildingsAndFellsFlora) {
  // No factory is given here, so the world uses its own collision service and the burst goes all
  // the way to the unit, the buildings and the flora.
  t_blast_world w(20.0f);
  i_test_unit* u = w.Unit("tank", t_vec3(3, 21, 0));
  t_ammo_data ammo = Shell();
  t_weapon_data weapon;
  weapon.calibre = 0.085f;
  t_explosion_req r;
  r.position = t_vec3(0, 21, 0);
  r.ammo = &ammo;
  r.weapon = &weapon;
  w.explman->add_explosion(&r);
  EXPECT_TRUE(u->calls_of("hit").empty());
  w.Script({0, 0, 0, 0.5f});
  TickOf(w.explman, 0.02f);
  const auto hits = u->calls_of("hit");
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_NEAR(hits[0].hit.energy, 0.2994f, 1e-4);
  // The unit stands 3 m from the burst straight along x, so the whole growth speed, 800 x 0.12 =
  // 96, shows in that one component. The second hit carries a tenth of the first one's energy.
  EXPECT_NEAR(hits[0].hit.velocity.x, 96.0f, 1e-3);
  EXPECT_NEAR(hits[1].hit.energy, 0.02994f, 1e-5);
  EXPECT_EQ(u->calls_of("apply_impulse").size(), 1u);
  ASSERT_EQ(w.buildings->blasts.size(), 1u);
  EXPECT_FLOAT_EQ(w.buildings->blasts[0].radius, 3.0f);
  ASSERT_EQ(w.kind->spheres.size(), 1u);
  EXPECT_FLOAT_EQ(w.kind->spheres[0].b, 0.0225f);
  // 1 m above the ground (20 m): no fire.
  EXPECT_TRUE(w.flamegen->started().empty());
  TickOf(w.explman, 0.02f);
  // Still the two hits of the first tick: the burst does not strike again.
  EXPECT_EQ(u->calls_of("hit").size(), 2u);
}

TEST(ExplmanWorld, ASmokeShellLeavesItsCloudInTheCollisionService) {
  t_blast_world w(20.0f);
  t_ammo_data smoke = Shell();
  // Only the kind differs from the ordinary shell, and no weapon is set, so the burst must be
  // accepted without one.
  smoke.kind = AMMO_SMOKE;
  t_explosion_req r;
  r.position = t_vec3(-4, 20, 6);
  r.ammo = &smoke;
  w.explman->add_explosion(&r);
  TickOf(w.explman, 0.02f);
  // The test has to stop here if the list is empty, since front must not be called on an empty
  // container.
  ASSERT_EQ(w.coldet->smoke_clouds().size(), 1u);
  EXPECT_EQ(w.coldet->smoke_clouds().front().centre, t_vec3(-4, 20, 6));
  EXPECT_FLOAT_EQ(w.coldet->smoke_clouds().front().size, 6000.0f);
}

}  // namespace
