// The shell service: launch (dispersion, tracers, muzzle effect), the flight of ballistic,
// rocket and guided shells, hits on units, buildings and the ground, impact sounds, and the
// replication of the sounds between a recording and a replaying world.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "dialog_fixture.h"
#include "fake_env.h"
#include "h_dialog.h"
#include "h_factory.h"
#include "h_objman.h"
#include "h_prop_dialog.h"
#include "i_explgen.h"
#include "i_matman.h"
#include "i_physprior.h"
#include "i_random.h"
#include "i_shellphys.h"
#include "i_tracerseff.h"
#include "i_weapons.h"
#include "saved_bytes.h"
#include "shell_fakes.h"
#include "t_bin_reader.h"
#include "t_bin_writer.h"
#include "t_state_buffer.h"
#include "temp_dir.h"
#include "testunit.h"
#include "world_objects.h"

namespace {

using namespace shell_fakes;

// An object that only answers to its name: the links the service resolves and never calls.
using test_support::t_named;

// A complete world around one shell service. The fakes script what its traces meet and record what
// it asks of others, while the random, effect, tracer and scheduling services are created through
// the factory like the shell service itself. A test normally calls Start, launches, scripts a hit,
// ticks and then reads the fakes. The pointers are plain and the struct deletes none of them.
struct ShellWorld {
  h_objman man{"", test_support::unit_bin()};
  physic_fakes::t_fake_env* env = nullptr;
  t_scripted_coldet* coldet = nullptr;
  t_recording_explman* explman = nullptr;
  t_recording_buildings* buildings = nullptr;
  t_logging_audioman* audio = nullptr;
  i_random* random = nullptr;
  i_explgen* explgen = nullptr;
  i_tracerseff* tracers = nullptr;
  i_shellphys* shells = nullptr;

  // With with_audio false no object answers to the audio link and the audio pointer stays null, so
  // such a test must not read w.audio.
  explicit ShellWorld(bool with_audio = true) {
    env = Add(new physic_fakes::t_fake_env(&man, 64, 10.0f));
    // Shells end beyond twice this range, so the default lets them fly 10 km and no test meets the
    // limit by accident. The range test sets its own value.
    env->params.view_range = 5000.0f;
    coldet = Add(new t_scripted_coldet(&man));
    explman = Add(new t_recording_explman(&man));
    buildings = Add(new t_recording_buildings(&man));
    if (with_audio) audio = Add(new t_logging_audioman(&man));
    for (const char* name : {"i_landman:landman", "i_matman:matman", "i_meshman:meshman", "i_camera:camera",
                             "i_timer:timer", "i_weapons:weapons", "i_meshtech:meshtech"})
      Add(new t_named(&man, name));
    random = dynamic_cast<i_random*>(Create("i_random", "random"));
    explgen = dynamic_cast<i_explgen*>(Create("i_explgen", "explgen"));
    tracers = dynamic_cast<i_tracerseff*>(Create("i_tracerseff", "tracerseff"));
    Create("i_physprior", "physprior");
    shells = dynamic_cast<i_shellphys*>(Create("i_shellphys", "shellphys"));
    // Linking comes last because the service looks up its partners by name here, so each of them
    // has to be in the manager already.
    shells->Message(MSG_LINK, nullptr);
  }

  template <class T>
  T* Add(T* o) {
    man.AddToGroup(o, nullptr);
    return o;
  }
  h_object* Create(const std::string& iface, const std::string& instance) {
    return test_support::create_here(man, iface, instance);
  }
  i_test_unit* Unit(const std::string& instance, const t_vec3& at) {
    t_msg_create c("i_testunit:" + instance, nullptr, nullptr, 1);
    // The manager hands the new unit back through the message itself, in c.created.
    man.Message(MSG_CREATE, &c);
    auto* u = dynamic_cast<i_test_unit*>(c.created);
    u->set_body(at, t_vec3(1.5f, 1, 3), 1000.0f);
    return u;
  }

  // Sends one time step and returns the service's answer: 1 for a tick that only opens the random
  // stream, 0 for an ordinary one.
  int32_t Tick(float dt) {
    t_msg_data m = t_msg_data::Float(dt);
    return shells->Message(MSG_TICK, &m);
  }
  // The first tick opens the random stream and flies nothing.
  void Start() { EXPECT_EQ(Tick(0.01f), 1); }
  // Fixes the next draws of the stream that carries the shell service's own name. The tests call
  // it after Start, once that stream is open.
  void Script(const std::vector<float>& values) {
    random->script(shells->GetName(), values.data(), static_cast<uint32_t>(values.size()));
  }
  void SetMode(uint32_t mode) {
    t_msg_data m = t_msg_data::One(mode);
    shells->Message(MSG_SET_MODE, &m);
  }

  // The requests of one effect type the generator took, as records of that type.
  template <class T>
  std::vector<T> Effects() {
    std::vector<T> out;
    // The generator keeps each request as raw bytes. They are read first through the common
    // header, and AsEffect gives null when the record is of another type. Matches are copied out
    // in the order they were spawned, so back() is the latest.
    for (const auto& bytes : explgen->spawned()) {
      const auto* head = reinterpret_cast<const t_effect_req*>(bytes.data());
      if (AsEffect<T>(head)) out.push_back(*AsEffect<T>(head));
    }
    return out;
  }
  // The one live tracer.
  t_tracer_req Tracer() {
    // ASSERT_EQ cannot be used in a function that returns a value, so a missing tracer is reported
    // here and an empty record is returned in place of dereferencing begin() of an empty
    // container.
    EXPECT_EQ(tracers->live().size(), 1u);
    return tracers->live().empty() ? t_tracer_req{} : tracers->live().begin()->second;
  }
};

// An armour-piercing tracer shot along +z from 100 m up. At 500 m/s it covers 5 m in the usual
// 0.01 s tick, the figure behind many of the expected positions. The launch points at this
// object's own weapon and ammo, so a copied Shot would still refer to the original, and hits and
// explosions report these same addresses.
struct Shot {
  t_ammo_data ammo;
  t_weapon_data weapon;
  t_shell_launch launch;

  Shot() {
    ammo.kind = AMMO_AP;
    ammo.muzzle_speed = 500.0f;
    ammo.mass = 10.0f;
    ammo.flags = AMMO_TRACER;
    for (uint32_t i = 0; i < AMMO_SOUND_COUNT; ++i) ammo.sounds[i] = "sound" + std::to_string(i);
    weapon.calibre = 0.1f;
    launch.weapon = &weapon;
    launch.ammo = &ammo;
    launch.origin = t_vec3(0, 100, 0);
    launch.direction = t_vec3(0, 0, 1);
    launch.quality = 1.0f;
  }
};

// Builds the answer for a scripted trace. The second object and the building word are left at
// their defaults, and a test that needs them sets them on the result.
t_colhit HitRecord(uint8_t kind, const t_vec3& at, h_unit* a = nullptr, uint8_t material = MAT_GRASS) {
  t_colhit r;
  r.kind = kind;
  r.material = material;
  r.point = at;
  r.object_a = a;
  return r;
}

// ---- saved record, priority, scheduling --------------------------------------------------------

std::string Saved(h_object* o) {
  // Starting from -1 makes the check below fail if the call never stores a result.
  int32_t result = -1;
  std::string bytes = SavedBytes(o, &result);
  EXPECT_EQ(result, 0);
  return bytes;
}

// The expected layout of a saved service: a 32-bit count, then that many strings. The same bytes
// serve both as the value to compare with and as input for loading.
std::string LinkRecord(const std::vector<std::string>& names) {
  t_bin_writer out;
  out.write_u32(static_cast<uint32_t>(names.size()));
  for (const std::string& n : names) out.write_string(n);
  return std::string(out.bytes().begin(), out.bytes().end());
}

// Saves a linked service and compares the bytes, then builds a second one from a changed record.
// Saving that one again must give the record back, which shows that the names were taken from the
// reader and not from built-in defaults.
TEST(ShellService, SavesOnlyItsSixteenLinksAndLoadsThemBack) {
  ShellWorld w;
  std::vector<std::string> names = {
      "i_landman:landman",   "i_matman:matman",   "i_meshman:meshman",       "i_camera:camera",
      "i_timer:timer",       "i_weapons:weapons", "i_explgen:explgen",       "i_audioman:audioman",
      "i_meshtech:meshtech", "i_coldet:coldet",   "i_physprior:physprior",   "i_buildingseff:buildingseff",
      "i_explman:explman",   "i_env:env",         "i_tracerseff:tracerseff", "i_random:random"};
  EXPECT_EQ(Saved(w.shells), LinkRecord(names));
  // Another sound service by name: it need not resolve.
  names[7] = "i_audioman:elsewhere";
  const std::string record = LinkRecord(names);
  t_bin_reader reader(record);
  t_create_ctx ctx("second", &w.man, nullptr, &reader);
  h_object* b = GetFactory()->Create("i_shellphys", &ctx);
  ASSERT_NE(b, nullptr);
  w.man.AddToGroup(b, nullptr);
  EXPECT_EQ(Saved(b), record);
  // Linking still reports 0 although no object is called i_audioman:elsewhere, so the sound link
  // is optional.
  EXPECT_EQ(b->Message(MSG_LINK, nullptr), 0);
}

TEST(ShellService, PriorityZeroAndTheSchedulersGroup) {
  ShellWorld w;
  // The word starts at 77 so that reading 0 afterwards proves the service wrote the priority.
  t_msg_data ask = t_msg_data::One(77);
  EXPECT_EQ(w.shells->Message(MSG_GET_PRIORITY, &ask), 0);
  EXPECT_EQ(ask.word[0], 0u);
  h_object* found = nullptr;
  w.man.FindObject("i_physprior:physprior", &found);
  auto* physprior = dynamic_cast<i_physprior*>(found);
  ASSERT_NE(physprior, nullptr);
  EXPECT_TRUE(physprior->has_group(""));
}

// ---- launch ----------------------------------------------------------------------------------

// The angle between the firing direction and the shell's direction at launch, read from the
// shell velocity of the muzzle effect.
float Deviation(ShellWorld& w, const t_vec3& direction) {
  const auto muzzles = w.Effects<t_effect_muzzle>();
  EXPECT_FALSE(muzzles.empty());
  // An angle from atan2 is never negative here, because its first argument is a length, so -1
  // cannot pass for a real deviation.
  if (muzzles.empty()) return -1;
  const t_vec3 v = muzzles.back().shell_velocity;
  const t_vec3 d = direction * (1.0f / direction.length());
  const float along = vec3_dot(v, d);
  // Takes the angle from the sideways and forward parts of the velocity. An arc cosine would be
  // useless at this scale: for 0.0004 rad the cosine differs from 1 by about 8e-8, which is near
  // the resolution of a float.
  return std::atan2((v - d * along).length(), along);
}

TEST(ShellLaunch, DispersionFollowsQualityKindAndDraw) {
  struct Case {
    uint32_t dispersion, kind;
    float quality, r1;
    float deviation;
  } cases[] = {
      {1, AMMO_HC, 1.0f, 1.0f, 0.000396f},  // (1.033 - 1) x 0.4 x 1 x 0.03
      {1, AMMO_AP, 0.9f, 0.5f, 0.133f * 0.2f * 0.5f * 0.03f},
      {1, AMMO_SMOKE, 1.033f, 1.0f, 0.0f},
      {0, AMMO_HC, 0.5f, 1.0f, 0.0f},  // switched off: only normalised
      {1, 5, 0.5f, 1.0f, 0.0f},        // a kind beyond the table does not disperse
  };
  for (const Case& c : cases) {
    ShellWorld w;
    w.env->params.dispersion = c.dispersion;
    w.Start();
    // Two draws are scripted, but only the first enters the expected angle. The second, 0.7, must
    // not change its size.
    w.Script({c.r1, 0.7f});
    Shot s;
    s.ammo.kind = c.kind;
    s.launch.quality = c.quality;
    // A direction of length 7 checks the normalising: unless it is scaled to 1, the speed below
    // would come out as 3500 and not 500. No tick is needed, since the dispersion is applied at
    // launch.
    s.launch.direction = t_vec3(0, 0, 7);
    EXPECT_EQ(w.shells->add_shell(&s.launch), 0);
    EXPECT_NEAR(Deviation(w, s.launch.direction), c.deviation, 2e-6f) << c.kind << " " << c.quality;
    const float speed = w.Effects<t_effect_muzzle>().back().shell_velocity.length();
    EXPECT_NEAR(speed, 500.0f, 1e-3f);
  }
}

// A tracer appears if the ammunition always has one, if it has one on request and the launch asks,
// or if all_tracers is on and the kind is not smoke. The weapon flag overrides all three. A
// request alone does nothing for ammunition without a tracer flag.
TEST(ShellLaunch, TracerRules) {
  struct Case {
    uint32_t ammo_flags, tracer_shell, all_tracers, kind, weapon_flags;
    bool tracer;
  } cases[] = {
      {AMMO_TRACER, 0, 0, AMMO_AP, 0, true},
      {AMMO_TRACER_ON_REQUEST, 1, 0, AMMO_AP, 0, true},
      {AMMO_TRACER_ON_REQUEST, 0, 0, AMMO_AP, 0, false},
      {0, 1, 0, AMMO_AP, 0, false},
      {0, 0, 1, AMMO_HE, 0, true},
      {0, 0, 1, AMMO_SMOKE, 0, false},
      {AMMO_TRACER, 0, 0, AMMO_SMOKE, 0, true},
      {AMMO_TRACER, 1, 1, AMMO_AP, WEAPON_NO_TRACER, false},  // never with weapon flag 0x10
  };
  for (const Case& c : cases) {
    ShellWorld w;
    w.env->params.all_tracers = c.all_tracers;
    w.Start();
    Shot s;
    s.ammo.flags = c.ammo_flags;
    s.ammo.kind = c.kind;
    s.weapon.flags = c.weapon_flags;
    s.launch.tracer_shell = c.tracer_shell;
    w.shells->add_shell(&s.launch);
    EXPECT_EQ(w.tracers->live().size(), c.tracer ? 1u : 0u) << c.ammo_flags << " " << c.kind;
    // The muzzle effect goes with the weapon flag alone.
    EXPECT_EQ(w.Effects<t_effect_muzzle>().size(), c.weapon_flags & WEAPON_NO_TRACER ? 0u : 1u);
    if (c.tracer) {
      const t_tracer_req t = w.Tracer();
      // Before the first step there is no path to draw, so the tail is set 1 m behind the muzzle
      // against the firing direction and colour_a is zero. The first flight step replaces both.
      EXPECT_EQ(t.head, t_vec3(0, 100, 0));
      EXPECT_EQ(t.tail, t_vec3(0, 100, -1));
      EXPECT_EQ(t.colour_a, 0u);
      EXPECT_FLOAT_EQ(t.width, 1.2f);
    }
  }
}

// The shooter moves sideways at 4 m/s, yet the shell velocity stays (0, 0, 500): the shooter's
// motion is reported in its own field and not added to the shell.
TEST(ShellLaunch, MuzzleEffectCarriesTheLauncherVelocity) {
  ShellWorld w;
  w.Start();
  i_test_unit* shooter = w.Unit("shooter", t_vec3(0, 100, -3));
  shooter->set_motion(t_vec3(4, 0, 0), t_vec3());
  Shot s;
  s.launch.shooter = shooter;
  w.shells->add_shell(&s.launch);
  const auto m = w.Effects<t_effect_muzzle>();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].position, t_vec3(0, 100, 0));
  EXPECT_EQ(m[0].shell_velocity, t_vec3(0, 0, 500));
  EXPECT_EQ(m[0].weapon, &s.weapon);
  EXPECT_EQ(m[0].launcher_velocity, t_vec3(4, 0, 0));
}

// ---- flight ----------------------------------------------------------------------------------

TEST(ShellFlight, FirstTickOpensTheStreamAndFliesNothing) {
  // Start is left out on purpose: the launch comes before the stream is open and must be kept
  // until the second tick, which makes the first trace.
  ShellWorld w;
  Shot s;
  w.shells->add_shell(&s.launch);
  EXPECT_EQ(w.Tick(0.01f), 1);
  EXPECT_TRUE(w.coldet->traced.empty());
  EXPECT_EQ(w.Tick(0.01f), 0);
  EXPECT_EQ(w.coldet->traced.size(), 1u);
  // MSG_DEFAULTS makes the next tick a reopening one again.
  w.shells->Message(MSG_DEFAULTS, nullptr);
  EXPECT_EQ(w.Tick(0.01f), 1);
  EXPECT_EQ(w.coldet->traced.size(), 1u);
}

// Without drag the shell would be at 500 m after 0.5 s, so the drag costs about 41.5 m. The drop
// is the plain 0.5 x 9.8 x 0.5 x 0.5 = 1.225 m, not reduced by the drag.
TEST(ShellFlight, BallisticPathFollowsTheDragLaw) {
  ShellWorld w;
  w.Start();
  Shot s;
  s.ammo.muzzle_speed = 1000.0f;
  s.ammo.drag_a = 0.9f;
  s.ammo.drag_b = 0.2f;
  s.ammo.drag_c = 0.1f;
  s.launch.quality = 0.9f;
  w.shells->add_shell(&s.launch);
  EXPECT_EQ(w.Tick(0.5f), 0);
  const t_tracer_req t = w.Tracer();
  EXPECT_NEAR(t.head.z, 458.46f, 0.01f);
  EXPECT_NEAR(100.0f - t.head.y, 1.225f, 1e-4f);
  // After a step the tail is where that step began, here the muzzle, so the tracer spans the path
  // just flown.
  EXPECT_EQ(t.tail, t_vec3(0, 100, 0));
  EXPECT_EQ(t.colour_a, 0xC0FFD080u);
  EXPECT_EQ(t.colour_b, 0x00FFA080u);
  EXPECT_FLOAT_EQ(t.width, 1.2f);
  // The path is a closed form of the time: two steps of 0.25 s end where one of 0.5 s did.
  ShellWorld w2;
  w2.Start();
  w2.shells->add_shell(&s.launch);
  w2.Tick(0.25f);
  w2.Tick(0.25f);
  // Only the heads are compared. The tails differ, since the second world's last step began at
  // 0.25 s. A flight summed up step by step would drift with the step length and fail here.
  EXPECT_NEAR(w2.Tracer().head.z, t.head.z, 1e-3f);
  EXPECT_NEAR(w2.Tracer().head.y, t.head.y, 1e-4f);
}

TEST(ShellFlight, RocketLeavesPuffsAlongItsStep) {
  ShellWorld w;
  w.Start();
  Shot s;
  // Assigning the flags drops the tracer flag that Shot sets, so the end of the step is read from
  // the recorded trace and not from a tracer.
  s.ammo.flags = AMMO_ROCKET;
  s.ammo.muzzle_speed = 100.0f;
  s.launch.quality = 0.5f;  // a rocket ignores the quality
  w.shells->add_shell(&s.launch);
  w.Tick(0.05f);  // 5 m along the direction, and 1.2 cm of drop
  const auto puffs = w.Effects<t_effect_puff>();
  ASSERT_EQ(puffs.size(), 3u);  // at 0, 2 and 4 m: spacing 20 x 0.1
  // Puffs start at the beginning of the step and follow every 2 m while they fit in its 5 m; the
  // next would lie at 6 m.
  const float z[] = {0.0f, 2.0f, 4.0f};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(puffs[i].position.z, z[i], 1e-3f);
    // The vector points back against the flight, with length 3.
    EXPECT_NEAR(puffs[i].vector.z, -3.0f, 1e-3f);
    EXPECT_EQ(puffs[i].e, 14u);
    EXPECT_FLOAT_EQ(puffs[i].f, 9.0f);
    EXPECT_FLOAT_EQ(puffs[i].g, 1.5f);
    EXPECT_EQ(puffs[i].h, 1u);
    EXPECT_FLOAT_EQ(puffs[i].i, 0.9f);
    EXPECT_EQ(puffs[i].j, 1u);
  }
  ASSERT_EQ(w.coldet->traced.size(), 1u);
  // The full 5 m shows that neither drag nor the quality of 0.5 slows a rocket, while the next
  // line shows that gravity still acts: 4.9 x 0.05 x 0.05 = 0.01225 m.
  EXPECT_NEAR(w.coldet->traced[0].to.z, 5.0f, 1e-4f);
  EXPECT_NEAR(w.coldet->traced[0].to.y, 100.0f - 4.9f * 0.0025f, 1e-4f);
}

// The guided shell is drawn back to the shooter's line of sight, here the z axis through the
// origin. The three cases share the 5 m side offset and change one condition at a time: the
// distance from the eye, then the course. For (1, 0, 1) the cosine with the sight is 0.707, below
// 0.9.
TEST(ShellFlight, GuidedShellSteersOnlyFarFromTheEyeAndWithinTheCone) {
  struct Case {
    t_vec3 origin, direction;
    bool steers;
  } cases[] = {
      {t_vec3(5, 0, 150), t_vec3(0, 0, 1), true},
      {t_vec3(5, 0, 50), t_vec3(0, 0, 1), false},   // within 100 m of the eye
      {t_vec3(5, 0, 150), t_vec3(1, 0, 1), false},  // outside the 0.9 cone
  };
  for (const Case& c : cases) {
    ShellWorld w;
    w.Start();
    i_test_unit* shooter = w.Unit("shooter", t_vec3(0, 0, 0));  // its sight runs along +z
    Shot s;
    s.ammo.kind = AMMO_GUIDED;
    s.ammo.muzzle_speed = 200.0f;
    s.launch.origin = c.origin;
    s.launch.direction = c.direction;
    s.launch.shooter = shooter;
    w.shells->add_shell(&s.launch);
    w.Tick(0.1f);
    // The velocity is recovered from the distance covered: 0.1 s of flight, so times 10.
    const t_vec3 v = (w.Tracer().head - c.origin) * 10.0f;
    // Steering turns the course but keeps the speed, so this holds in all three cases.
    EXPECT_NEAR(v.length(), 200.0f, 1e-3f);
    t_vec3 course = c.direction;
    course.normalize();
    if (c.steers) {
      // The nearest point of the sight line to (5, 0, 150) is (0, 0, 150), and 100 m ahead of it
      // is (0, 0, 250), which gives (-5, 0, 100) from the shell.
      t_vec3 to(-5, 0, 100);  // toward 100 m ahead of the line's nearest point
      to.normalize();
      // The new course blends the old one, weighted 100, with the wanted one, weighted by the 20 m
      // of this step. That gives about (-1.0, 0, 119.98), so x is about -0.0083 of the speed, a
      // gentle turn of 1.7 m/s toward the line.
      t_vec3 expect = course * 100.0f + to * 20.0f;
      expect.normalize();
      EXPECT_NEAR(v.x / 200.0f, expect.x, 1e-5f);
      EXPECT_LT(v.x, 0.0f);
    } else {
      EXPECT_NEAR(vec3_dot(v, course), 200.0f, 1e-3f);  // no gravity either
    }
  }
}

TEST(ShellFlight, GuidedShellWithoutShooterKeepsItsCourse) {
  ShellWorld w;
  w.Start();
  Shot s;
  s.ammo.kind = AMMO_GUIDED;
  s.launch.direction = t_vec3(0, 0, 2);
  w.shells->add_shell(&s.launch);
  w.Tick(0.1f);
  // 500 m/s for 0.1 s is 50 m. A launch direction of length 2 used as it stands would give 100 m,
  // and a shell under gravity would have sunk below 100.
  EXPECT_EQ(w.Tracer().head, t_vec3(0, 100, 50));
}

// A step that is zero, negative, NaN or infinite is skipped as a whole: the tick still returns 0,
// but nothing is traced and the tracer stays at the muzzle.
TEST(ShellFlight, TimeThatIsNotPositiveOrNotANumberMovesNothing) {
  ShellWorld w;
  w.Start();
  Shot s;
  w.shells->add_shell(&s.launch);
  for (float dt : {0.0f, -0.1f, std::nanf(""), INFINITY}) {
    EXPECT_EQ(w.Tick(dt), 0);
    EXPECT_TRUE(w.coldet->traced.empty());
    EXPECT_EQ(w.Tracer().head, t_vec3(0, 100, 0));
  }
  w.Tick(0.01f);
  // The next good step gives exactly its own 5 m, so none of the bad times was added to the
  // shell's flight time. A single NaN kept there would spoil every later position.
  EXPECT_NEAR(w.Tracer().head.z, 5.0f, 1e-4f);
}

TEST(ShellFlight, EndsBeyondTwiceTheViewRangeAndReusesItsRecord) {
  ShellWorld w;
  // The limit becomes 201 m, between the 200 m after 40 steps and the 205 m after 41. A limit of
  // exactly 200 would leave the result to float rounding.
  w.env->params.view_range = 100.5f;
  w.Start();
  Shot s;
  w.shells->add_shell(&s.launch);
  for (int i = 0; i < 40; ++i) w.Tick(0.01f);  // 200 m: not yet beyond 201 m
  EXPECT_EQ(w.tracers->live().size(), 1u);
  w.Tick(0.01f);
  // A shell that flies out of range disappears together with its tracer and without an explosion,
  // as the empty request list below confirms.
  EXPECT_TRUE(w.tracers->live().empty());
  const size_t traced = w.coldet->traced.size();
  w.Tick(0.01f);
  EXPECT_EQ(w.coldet->traced.size(), traced);  // nothing flies
  EXPECT_TRUE(w.explman->requests.empty());
  // A new shell flies from the finished record.
  w.shells->add_shell(&s.launch);
  w.Tick(0.01f);
  EXPECT_EQ(w.coldet->traced.size(), traced + 1);
  // The new shell starts its time from zero. Flight time left over from the finished one would put
  // the end of this trace past 200 m.
  EXPECT_NEAR(w.coldet->traced.back().to.z, 5.0f, 1e-4f);
}

// The shell goes off before any trace is made, so the explosion lies at the muzzle and not at the
// 5 m end of the step. With no surface to report, it uses black dirt, an upward normal and the
// terrain sound. The scripted hit and the kinetic coefficient are there so that a wrongly traced
// shell would show up as a hit on the unit.
TEST(ShellFlight, BurstAtLaunchExplodesAtTheMuzzleOnTheFirstStep) {
  ShellWorld w;
  w.Start();
  i_test_unit* unit = w.Unit("target", t_vec3(0, 100, 3));
  Shot s;
  s.ammo.flags = AMMO_BURST_AT_LAUNCH | AMMO_TRACER;
  s.ammo.kinetic_coef = 1.0f;
  w.coldet->Hit(HitRecord(COLHIT_VEHICLE, t_vec3(0, 100, 3), unit));  // never asked
  w.shells->add_shell(&s.launch);
  w.Tick(0.01f);
  EXPECT_TRUE(w.coldet->traced.empty());
  ASSERT_EQ(w.explman->requests.size(), 1u);
  const t_explosion_req& e = w.explman->requests[0];
  EXPECT_EQ(e.position, t_vec3(0, 100, 0));
  EXPECT_EQ(e.material, uint32_t(MAT_BLACKDIRT));
  EXPECT_EQ(e.normal, t_vec3(0, 1, 0));
  EXPECT_EQ(e.ammo, &s.ammo);
  EXPECT_EQ(e.weapon, &s.weapon);
  EXPECT_EQ(e.direction, t_vec3(0, 0, 1));
  ASSERT_EQ(w.audio->plays.size(), 1u);
  EXPECT_EQ(w.audio->plays[0].name, "sound0");
  EXPECT_TRUE(unit->calls_of("hit").empty());
  EXPECT_TRUE(w.buildings->damaged.empty());
  EXPECT_TRUE(w.tracers->live().empty());
}

// ---- hits ------------------------------------------------------------------------------------

TEST(ShellHit, UnitTakesTheImpulseThenKineticShapedChargeAndBlast) {
  ShellWorld w;
  w.Start();
  i_test_unit* shooter = w.Unit("shooter", t_vec3(0, 100, -3));
  i_test_unit* unit = w.Unit("target", t_vec3(0, 100, 20));
  Shot s;
  s.ammo.flags = AMMO_ROCKET;  // exactly 500 m/s along z, whatever the drop
  s.ammo.kinetic_coef = 1.0f;
  s.ammo.shaped_charge_coef = 2.0f;
  s.ammo.blast_coef = 3.0f;
  s.launch.shooter = shooter;
  w.shells->add_shell(&s.launch);
  w.coldet->Hit(HitRecord(COLHIT_VEHICLE, t_vec3(0, 100, 4), unit));
  // Calls recorded before the shot are dropped, so the list below holds only what the hit itself
  // caused.
  unit->clear_calls();
  w.Tick(0.01f);
  EXPECT_EQ(w.coldet->shooters[0], shooter);
  std::vector<std::string> ops;
  for (const t_unit_call& c : unit->calls()) ops.push_back(c.op);
  EXPECT_EQ(ops, (std::vector<std::string>{"apply_impulse", "hit", "hit", "hit"}));
  const auto impulse = unit->calls_of("apply_impulse")[0].values;
  // The recorded values are the point in 0 to 2 and then the impulse in 3 to 5, so index 1 is the
  // height of the point and index 5 the push along z.
  EXPECT_EQ(impulse[1], 100.0);          // at the hit point
  EXPECT_NEAR(impulse[5], 5000.0, 0.1);  // 10 kg x 500 m/s
  const auto hits = unit->calls_of("hit");
  const uint32_t kinds[] = {HIT_PIERCING, HIT_CONTACT, HIT_CUMULATIVE};
  // The kinetic energy is 10 kg x 1 x 500 m/s x 0.001 = 5. The shaped-charge value matches mass
  // times coefficient, 10 x 2 = 20, and does not carry the factor 0.001.
  const float energies[] = {5.0f, 20.0f, 18.0f};
  // The piercing and blast hits carry the distance from the start of the step to the hit point,
  // the contact hit carries 0. The line itself runs on to the end of the step at z = 5, not to the
  // hit point.
  const float distances[] = {4.0f, 0.0f, 4.0f};
  for (size_t i = 0; i < 3; ++i) {
    const t_hit& h = hits[i].hit;
    EXPECT_EQ(h.kind, kinds[i]);
    EXPECT_NEAR(h.energy, energies[i], 1e-3f);
    EXPECT_FLOAT_EQ(h.extra, distances[i]);
    EXPECT_EQ(h.start, t_vec3(0, 100, 0));
    EXPECT_NEAR(h.end.z, 5.0f, 1e-5f);
    EXPECT_EQ(h.ammo, &s.ammo);
    EXPECT_EQ(h.weapon, &s.weapon);
    EXPECT_EQ(h.shooter, shooter);
  }
  ASSERT_EQ(w.explman->requests.size(), 1u);
  EXPECT_EQ(w.explman->requests[0].position, t_vec3(0, 100, 4));
  EXPECT_EQ(w.explman->requests[0].shooter, shooter);
  ASSERT_EQ(w.audio->plays.size(), 1u);
  EXPECT_EQ(w.audio->plays[0].name, "sound1");  // the kind-4 unit sound
}

TEST(ShellHit, SlowShellTakesAShareOfTheKineticEnergyAndSecondObjectIsPushed) {
  ShellWorld w;
  w.Start();
  i_test_unit* a = w.Unit("a", t_vec3(0, 100, 20));
  i_test_unit* b = w.Unit("b", t_vec3(2, 100, 20));
  Shot s;
  s.ammo.kind = AMMO_GUIDED;  // exactly its muzzle speed
  s.ammo.muzzle_speed = 0.5f;
  s.ammo.kinetic_coef = 1.0f;
  w.shells->add_shell(&s.launch);
  t_colhit r = HitRecord(COLHIT_INFANTRY, t_vec3(0, 100, 0), a);
  r.object_b = b;
  w.coldet->Hit(r);
  w.Tick(0.01f);
  // The speed is measured against at least 1 m/s: 10 x 1 x 0.5 x 0.5 x 0.001.
  ASSERT_EQ(a->calls_of("hit").size(), 1u);
  // The last 0.5 is the speed divided by the larger of itself and 1. At 500 m/s that share is 1,
  // which gives the 5 of the test above. Without the lower bound a slow shell would get 0.005,
  // twice as much.
  EXPECT_NEAR(a->calls_of("hit")[0].hit.energy, 0.0025f, 1e-7f);
  // The second object of a contact gets only the impulse; damage goes to the first alone.
  EXPECT_EQ(b->calls_of("apply_impulse").size(), 1u);
  EXPECT_TRUE(b->calls_of("hit").empty());
  EXPECT_EQ(w.audio->plays[0].name, "sound4");  // the kind-2 unit sound
}

TEST(ShellHit, ClassOneWeaponDeflectsTheBlast) {
  ShellWorld w;
  w.Start();
  i_test_unit* unit = w.Unit("target", t_vec3(0, 100, 20));
  Shot s;
  s.ammo.flags = AMMO_ROCKET;
  s.ammo.blast_coef = 1.0f;
  s.ammo.spread_range = 100.0f;
  s.weapon.weapon_class = 1;
  w.shells->add_shell(&s.launch);
  const t_vec3 at(0, 100, 4);
  w.coldet->Hit(HitRecord(COLHIT_VEHICLE, at, unit));
  // The draws are scripted after the launch, so the launch cannot use them up and the deflection
  // gets exactly these two.
  w.Script({1.0f, 0.5f});
  w.Tick(0.01f);
  ASSERT_EQ(unit->calls_of("hit").size(), 1u);
  const t_hit h = unit->calls_of("hit")[0].hit;
  EXPECT_EQ(h.kind, uint32_t(HIT_CUMULATIVE));
  t_vec3 e = h.end - h.start;
  // The deflected line starts 0.3 m before the hit point and runs 1 m past it. Going 0.3 m along
  // it from the start must therefore lead back to the hit point, which the last check does.
  EXPECT_NEAR(e.length(), 1.3f, 1e-5f);
  e.normalize();
  // A cosine under 0.99 means a turn of more than about 8 degrees.
  EXPECT_LT(e.z, 0.99f);  // turned off the flight line
  const t_vec3 back = h.start + e * 0.3f;
  EXPECT_NEAR((back - at).length(), 0.0f, 1e-5f);
}

TEST(ShellHit, ClassOneBlastWithoutSpreadRangeStaysFinite) {
  ShellWorld w;
  w.Start();
  i_test_unit* unit = w.Unit("target", t_vec3(0, 100, 20));
  Shot s;
  s.ammo.flags = AMMO_ROCKET;
  s.ammo.blast_coef = 1.0f;
  s.ammo.spread_range = 0.0f;  // g would divide by it
  s.weapon.weapon_class = 1;
  w.shells->add_shell(&s.launch);
  w.coldet->Hit(HitRecord(COLHIT_VEHICLE, t_vec3(0, 100, 4), unit));
  w.Script({0.25f, 0.5f});
  w.Tick(0.01f);
  ASSERT_EQ(unit->calls_of("hit").size(), 1u);
  const t_hit h = unit->calls_of("hit")[0].hit;
  // A NaN is within no tolerance of 1.3, so this check also fails if the division by a zero range
  // reaches the direction.
  EXPECT_NEAR((h.end - h.start).length(), 1.3f, 1e-5f);
}

TEST(ShellLaunch, LaunchWithoutAmmunitionStartsNothing) {
  ShellWorld w;
  w.Start();
  Shot s;
  s.launch.ammo = nullptr;
  // A successful launch returns 0 as well, so the result cannot tell a caller that nothing was
  // started. Only the absence of effects and traces shows it.
  EXPECT_EQ(w.shells->add_shell(&s.launch), 0);
  EXPECT_EQ(w.shells->add_shell(nullptr), 0);
  w.Tick(0.01f);
  EXPECT_TRUE(w.explgen->spawned().empty());
  EXPECT_TRUE(w.coldet->traced.empty());
}

TEST(ShellHit, BuildingIsDamagedOnlyAboveMomentum500) {
  // At 500 m/s the masses give momenta of 500 and 501, one on the limit and one just above it. The
  // limit itself does no damage.
  for (float mass : {1.0f, 1.002f}) {
    ShellWorld w;
    w.Start();
    Shot s;
    s.ammo.kind = AMMO_GUIDED;  // no gravity: |p| = m x 500 exactly
    s.ammo.mass = mass;
    w.shells->add_shell(&s.launch);
    t_colhit r = HitRecord(COLHIT_BUILDING, t_vec3(0, 100, 2));
    // For a building the hit record names its target by this number and not by an object pointer.
    r.word = 77;
    w.coldet->Hit(r);
    w.Tick(0.01f);
    if (mass == 1.0f) {
      EXPECT_TRUE(w.buildings->damaged.empty());
    } else {
      ASSERT_EQ(w.buildings->damaged.size(), 1u);
      EXPECT_EQ(w.buildings->damaged[0].building, 77u);
      EXPECT_EQ(w.buildings->damaged[0].amount, 1.0f);
    }
    // The explosion and the building sound do not depend on the momentum limit.
    EXPECT_EQ(w.explman->requests.size(), 1u);
    EXPECT_EQ(w.audio->plays[0].name, "sound2");
  }
}

// The object hit chooses the sound: buildings, infantry and vehicles have their own, and anything
// else takes the terrain sound, or the water sound if the material is water. A building hit with
// water material keeps its own sound. The calibre sets the load kind: below 0.02 gives 6, while
// 0.02 itself gives 1.
TEST(ShellHit, SoundNameKindAndCache) {
  struct Case {
    uint8_t kind, material;
    float calibre;
    const char* name;
    int32_t sound_kind;
  } cases[] = {
      {COLHIT_TERRAIN, MAT_GRASS, 0.1f, "sound0", 1},  {COLHIT_TERRAIN, MAT_WATER, 0.1f, "sound3", 1},
      {COLHIT_NONE, MAT_WATER, 0.1f, "sound3", 1},     {COLHIT_FLORA, MAT_GRASS, 0.01f, "sound0", 6},
      {COLHIT_BUILDING, MAT_WATER, 0.1f, "sound2", 1}, {COLHIT_INFANTRY, MAT_GRASS, 0.0199f, "sound4", 6},
      {COLHIT_VEHICLE, MAT_GRASS, 0.02f, "sound1", 1},
  };
  for (const Case& c : cases) {
    ShellWorld w;
    w.Start();
    Shot s;
    s.weapon.calibre = c.calibre;
    for (int i = 0; i < 2; ++i) {
      w.shells->add_shell(&s.launch);
      w.coldet->Hit(HitRecord(c.kind, t_vec3(1, 2, 3), nullptr, c.material));
      w.Tick(0.01f);
    }
    ASSERT_EQ(w.audio->loads.size(), 1u) << c.name;  // loaded once, then from the cache
    EXPECT_EQ(w.audio->loads[0].name, c.name);
    EXPECT_EQ(w.audio->loads[0].flags, 4u);
    EXPECT_EQ(w.audio->loads[0].kind, c.sound_kind);
    ASSERT_EQ(w.audio->plays.size(), 2u);
    EXPECT_EQ(w.audio->plays[1].position, t_vec3(1, 2, 3));
    EXPECT_FALSE(w.audio->plays[1].velocity);
    EXPECT_EQ(w.audio->plays[1].flags, 6u);
    EXPECT_EQ(w.audio->plays[1].volume, 1.0f);
  }
}

TEST(ShellHit, SoundThatFailsToLoadIsAskedOnceAndNeverPlayed) {
  ShellWorld w;
  w.Start();
  Shot s;
  // The sound fake refuses this name. The failure must be remembered like a loaded sound;
  // otherwise each further hit would try the load again.
  s.ammo.sounds[AMMO_SOUND_TERRAIN] = "-";
  for (int i = 0; i < 2; ++i) {
    w.shells->add_shell(&s.launch);
    w.coldet->Hit(HitRecord(COLHIT_TERRAIN, t_vec3(1, 2, 3)));
    w.Tick(0.01f);
  }
  EXPECT_EQ(w.audio->loads.size(), 1u);
  EXPECT_TRUE(w.audio->plays.empty());
  // A missing sound does not hold back the explosions.
  EXPECT_EQ(w.explman->requests.size(), 2u);
}

// ---- state -----------------------------------------------------------------------------------

t_state_buffer Pack(ShellWorld& w) {
  t_state_buffer b;
  // The address of the buffer travels as an integer in the message word, and the service writes
  // into it before Message returns. Packing also empties the log, so a second call gives a
  // different result.
  t_msg_data m = t_msg_data::One(reinterpret_cast<uintptr_t>(&b));
  EXPECT_EQ(w.shells->Message(MSG_PACK_STATE, &m), 0);
  return b;
}
void Unpack(ShellWorld& w, t_state_buffer& b) {
  // Reading moves the buffer's own position, so a buffer must be rewound before it can be unpacked
  // again. The sounds are only queued here and play on the next tick.
  t_msg_data m = t_msg_data::One(reinterpret_cast<uintptr_t>(&b));
  EXPECT_EQ(w.shells->Message(MSG_UNPACK_STATE, &m), 0);
}

// A hit on the ground at the point, in a world whose sounds are recorded.
void HitGround(ShellWorld& w, Shot& s, const t_vec3& at) {
  w.shells->add_shell(&s.launch);
  // The trace is scripted, so the point need not lie on the shell's path. The hit has to be set
  // before the tick that makes the trace.
  w.coldet->Hit(HitRecord(COLHIT_TERRAIN, at));
  w.Tick(0.01f);
}

// In these tests modes 2 and 3 record, mode 1 replays and mode 0 does neither. A recording world
// writes its count even when it is zero, while mode 0 writes no bytes at all.
TEST(ShellState, EmptyLogPacksAZeroCountWhenRecordingAndNothingOtherwise) {
  ShellWorld w;
  w.SetMode(2);
  EXPECT_EQ(Pack(w).bytes(), (std::vector<uint8_t>{0, 0, 0, 0}));
  w.SetMode(0);
  EXPECT_TRUE(Pack(w).bytes().empty());
  // Both read back as an empty log.
  for (uint32_t mode : {2u, 0u}) {
    ShellWorld rec, rep;
    rec.SetMode(mode);
    rep.SetMode(1);
    rep.Start();
    t_state_buffer b = Pack(rec);
    Unpack(rep, b);
    rep.Tick(0.01f);
    EXPECT_TRUE(rep.audio->plays.empty());
    // The buffer from mode 0 holds no count, so reading it falls short once and the result must be
    // treated as a count of zero.
    EXPECT_EQ(b.underruns(), mode == 2 ? 0 : 1);
  }
}

TEST(ShellState, RecordedSoundsPlayOnTheReplayingWorldsNextTick) {
  ShellWorld rec, rep;
  rec.SetMode(2);
  rec.Start();
  Shot s;
  HitGround(rec, s, t_vec3(1, 2, 3));
  s.weapon.calibre = 0.0127f;
  HitGround(rec, s, t_vec3(4, 5, 6));
  // Mode 0 logs nothing.
  rec.SetMode(0);
  HitGround(rec, s, t_vec3(7, 8, 9));
  // Mode 3 packs what was logged under mode 2, so the log survives the changes of mode in between.
  rec.SetMode(3);
  t_state_buffer b = Pack(rec);
  // A count of 4 bytes, then for each sound the name length, the 6 letters of its name, 12 bytes
  // of position and a flag: 4 + 2 x 26 = 56.
  EXPECT_EQ(b.size(), 4u + 2 * (4 + 6 + 12 + 4));
  EXPECT_EQ(Pack(rec).bytes(), (std::vector<uint8_t>{0, 0, 0, 0}));  // the log was emptied

  rep.SetMode(1);
  rep.Start();
  Unpack(rep, b);
  EXPECT_TRUE(rep.audio->plays.empty());
  rep.Tick(0.01f);
  ASSERT_EQ(rep.audio->plays.size(), 2u);
  EXPECT_EQ(rep.audio->plays[0].name, "sound0");
  EXPECT_EQ(rep.audio->plays[0].position, t_vec3(1, 2, 3));
  EXPECT_EQ(rep.audio->plays[1].position, t_vec3(4, 5, 6));
  EXPECT_EQ(rep.audio->plays[1].flags, 6u);
  ASSERT_EQ(rep.audio->loads.size(), 1u);  // one name: loaded once, with the kind of the first
  EXPECT_EQ(rep.audio->loads[0].kind, 1);
  rep.Tick(0.01f);
  EXPECT_EQ(rep.audio->plays.size(), 2u);  // played once

  // A recording world takes nothing from a peer.
  t_state_buffer again = b;
  // The copy was made after the first unpacking and stands at its end. It is rewound so that a
  // position of 0 below proves the recording world read nothing.
  again.rewind();
  rec.SetMode(2);
  Unpack(rec, again);
  EXPECT_EQ(again.position(), 0u);
}

TEST(ShellState, WithoutSoundServiceNothingIsPlayedOrLogged) {
  ShellWorld w(false);
  w.SetMode(2);
  w.Start();
  Shot s;
  // The hit must run through to its explosion without touching the missing sound service, and the
  // log stays empty as well.
  HitGround(w, s, t_vec3(1, 2, 3));
  EXPECT_EQ(w.explman->requests.size(), 1u);
  EXPECT_EQ(Pack(w).bytes(), (std::vector<uint8_t>{0, 0, 0, 0}));
}

// A peer's log: a count, then records of name, position and flag.
struct PeerLog {
  t_state_buffer b;
  explicit PeerLog(uint32_t count) { b.write_dword(count); }
  PeerLog& Record(const std::string& name, float x = 1) {
    b.write_string(name);
    b.write_vec3(t_vec3(x, 0, 0));
    b.write_dword(0);
    return *this;
  }
};

// Feeds a log to a fresh replaying world and returns the names it played, in order. A new world
// each time keeps queued or cached sounds of one log out of the next.
std::vector<std::string> Replayed(t_state_buffer& b) {
  ShellWorld w;
  w.SetMode(1);
  w.Start();
  Unpack(w, b);
  w.Tick(0.01f);
  std::vector<std::string> names;
  for (const auto& p : w.audio->plays) names.push_back(p.name);
  return names;
}

// A name is accepted if it has 1 to 255 characters, none of them a slash, backslash, colon,
// control character or 0x7f; a dot inside is fine. A refused record is still read to its end, or
// the two good names after the bad ones would be misread.
TEST(ShellState, PeerSoundNamesMustBePlainFileNames) {
  const std::string longest(255, 'a');
  PeerLog log(11);
  log.Record("good").Record("").Record("../secret").Record("a/b").Record("a\\b").Record("c:x");
  log.Record(std::string("bell\x07", 5)).Record(std::string("del\x7f", 4)).Record(std::string(256, 'a'));
  log.Record(longest).Record("ok.2");
  EXPECT_EQ(Replayed(log.b), (std::vector<std::string>{"good", longest, "ok.2"}));
}

TEST(ShellState, PeerCountIsHeldToTheBytesAndACutRecordIsDropped) {
  // A count far beyond the bytes: only the records present are read.
  PeerLog many(0xffffffffu);
  many.Record("one").Record("two");
  EXPECT_EQ(Replayed(many.b), (std::vector<std::string>{"one", "two"}));
  // A record cut short is dropped, with the ones before it kept.
  PeerLog cut(2);
  cut.Record("one").Record("two");
  std::vector<uint8_t> bytes = cut.b.bytes();
  // Two bytes are missing from the flag at the very end of the second record. Its name and
  // position are complete, and it is dropped all the same.
  bytes.resize(bytes.size() - 2);
  t_state_buffer shortened(bytes);
  EXPECT_EQ(Replayed(shortened), (std::vector<std::string>{"one"}));
  // A name length beyond the bytes.
  t_state_buffer bad;
  bad.write_dword(1);
  // The name claims 1000 bytes but only 64 follow, so the length has to be checked against what is
  // left before the name is read.
  bad.write_dword(1000);
  for (int i = 0; i < 16; ++i) bad.write_dword(0x41414141);
  EXPECT_TRUE(Replayed(bad).empty());
}

// ---- parameters ------------------------------------------------------------------------------

TEST(ShellEdit, OneAliveRowAndTheNextTickReopensTheStream) {
  using namespace plat;
  reset_ui();
  register_class("shell_app", &plat::def_window_proc);
  t_window app = create_window("shell_app", "App", WS_POPUP | WS_VISIBLE, 0, 0, 600, 400, nullptr, 0);
  set_active_window(app);
  ShellWorld w;
  w.Start();
  auto dialog = [] { return find_window(UI_CLASS_DIALOG, "Properties"); };
  // The steps are queued before MSG_EDIT because that call returns only when the dialog has
  // closed. Each step looks the dialog up again, since it does not exist yet at this point.
  set_user_steps({
      [&] {
        const t_window list = get_dlg_item(dialog(), PROP_LIST_ID);
        ASSERT_TRUE(list);
        EXPECT_EQ(send_message(list, LVM_GETITEMCOUNT, 0, 0), 1);
        EXPECT_EQ(h_dialog::GetListViewText(list, 0, 1), "Alive");
        EXPECT_EQ(h_dialog::GetListViewText(list, 0, 2), "false");
      },
      [&] { user_click(get_dlg_item(dialog(), PROP_OK_ID)); },
  });
  dialog_test::t_test_resman res;
  // The cast to i_resman* comes before the one to an integer, because the base part of an object
  // can have another address than the object itself.
  t_msg_data msg(reinterpret_cast<uintptr_t>(static_cast<i_resman*>(&res)), reinterpret_cast<uintptr_t>(app));
  EXPECT_EQ(w.shells->Message(MSG_EDIT, &msg), 0);
  // Accepting the dialog acts like MSG_DEFAULTS: the next tick only reopens the stream, and the
  // one after is ordinary again.
  EXPECT_EQ(w.Tick(0.01f), 1);
  EXPECT_EQ(w.Tick(0.01f), 0);
  // Windows and steps are global, so they are cleared here as at the start, to keep them out of
  // other tests.
  reset_ui();
}

}  // namespace
