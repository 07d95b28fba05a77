// The stand-ins of the outside services that vehicles call: sights, sight effects, headlights,
// trails, track marks, messages, rain, model effects and the tactics plan's pit reports.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <utility>
#include <vector>

#include "i_headlighteff.h"
#include "i_meshtech.h"
#include "i_message.h"
#include "i_modelseff.h"
#include "i_pileff.h"
#include "i_raineff.h"
#include "i_sighteff.h"
#include "i_sights.h"
#include "i_tactics.h"
#include "i_trackeff.h"
#include "quiet_audioman.h"
#include "world_fixture.h"

namespace {

// A sight is looked up by a pointer to its name. A known name gives its data, and an unknown or
// null one gives null. The zoom figures of each sight listed here must satisfy 0 < zoom_min <=
// zoom_base <= zoom_max.
TEST(UnitServicesTest, SightsAreFoundByName) {
  h_objman man("", MakeWorldBin());
  CreateWith(man, "i_sights:sights");
  auto* sights = Find<i_sights>(man, "i_sights:sights");
  ASSERT_NE(sights, nullptr);
  for (const char* name : {"none", "human", "driver", "1g46", "1k13", "pzu", "pt34", "tkn3", "shturm"}) {
    const std::string n = name;
    const t_sight_data* s = sights->load(&n);
    ASSERT_NE(s, nullptr) << name;
    EXPECT_EQ(s->name, n);
    EXPECT_LE(s->zoom_min, s->zoom_max) << name;
    EXPECT_GE(s->zoom_base, s->zoom_min) << name;
    EXPECT_LE(s->zoom_base, s->zoom_max) << name;
    EXPECT_GT(s->zoom_min, 0.0f) << name;
  }
  const std::string unknown = "Tkn3";  // names are whole and case-sensitive
  EXPECT_EQ(sights->load(&unknown), nullptr);
  EXPECT_EQ(sights->load(nullptr), nullptr);
}

// One call per recorder is well formed, and most are paired with one it must refuse. The sizes
// checked afterwards show that a refused call leaves no entry behind.
TEST(UnitServicesTest, RecordersKeepWhatTheyAreGiven) {
  h_objman man("", MakeWorldBin());
  // The assertion ends the test at the first service that cannot be made, because the lookups
  // below use their results without a null check.
  for (const char* spec :
       {"i_sighteff:sighteff", "i_headlighteff:headlighteff", "i_pileff:pileff", "i_trackeff:trackeff",
        "i_message:message", "i_modelseff:modelseff", "i_meshtech:meshtech", "i_tactics:tactics"})
    ASSERT_NE(CreateWith(man, spec), nullptr) << spec;
  auto* mesh = Find<i_meshtech>(man, "i_meshtech:meshtech");

  auto* sighteff = Find<i_sighteff>(man, "i_sighteff:sighteff");
  const std::string tkn = "tkn3";
  // setup answers 1 when it takes the effect and 0 when it refuses, the reverse of set_matrix,
  // update_trail, add_mark and send below, where 0 is success. Without a first mesh nothing is
  // recorded, so one effect remains after two calls.
  EXPECT_EQ(sighteff->setup(mesh, mesh, 3, 4, &tkn), 1);
  EXPECT_EQ(sighteff->setup(nullptr, mesh, 3, 4, &tkn), 0);
  ASSERT_EQ(sighteff->effects().size(), 1u);
  EXPECT_EQ(sighteff->effects()[0].node, 4u);

  auto* lights = Find<i_headlighteff>(man, "i_headlighteff:headlighteff");
  const std::string light = "v1_0";
  // The first light gets handle 1 and is found at lights()[0], so a handle is not an index into
  // the list.
  const int32_t handle = lights->create(&light, 0xFF202015u, 3.0f, 25.0f, nullptr, nullptr);
  EXPECT_EQ(handle, 1);
  t_matrix at;
  matrix_translation(&at, 1, 2, 3);
  EXPECT_EQ(lights->set_matrix(handle, &at), 0);
  // Switching with 5 must be stored as plain 1, as the check of the on field below shows. Handle 2
  // was never given out, so switching it answers 1.
  EXPECT_EQ(lights->switch_light(handle, 5), 0);
  EXPECT_EQ(lights->switch_light(2, 1), 1);
  ASSERT_EQ(lights->lights().size(), 1u);
  EXPECT_EQ(lights->lights()[0].on, 1u);
  // _42 holds the y part of the translation (1, 2, 3), hence 2.
  EXPECT_EQ(lights->lights()[0].matrix._42, 2.0f);

  auto* pileff = Find<i_pileff>(man, "i_pileff:pileff");
  const std::string left = "v1_left", right = "v1_right";
  const t_trail_style style{0.5f, 0.8f, 1, 0.1f};
  // The trails are listed in the order they are made: left is trails()[0] and right is
  // trails()[1].
  const uintptr_t l = pileff->create_trail(&left, &style), r = pileff->create_trail(&right, &style);
  EXPECT_NE(l, r);
  const t_vec3 p(1, 0, 2);
  t_track_segment belt[3];
  belt[0].point = p;
  belt[1].point = p + t_vec3(0, 0, 1);
  belt[2].point = p;
  EXPECT_EQ(pileff->update_trail(r, belt, 3, &at, 0.5f), 0);
  // 0 is no trail's handle. The call fails and counts as an update of neither trail, so after both
  // calls right has one update and left none.
  EXPECT_EQ(pileff->update_trail(0, belt, 3, &at, 0.5f), 1);
  EXPECT_EQ(pileff->trails()[1].updates, 1u);
  EXPECT_EQ(pileff->trails()[0].updates, 0u);
  // The belt is kept in world coordinates: moved by the hull's matrix.
  ASSERT_EQ(pileff->trails()[1].belt.size(), 3u);
  // belt[1] was given as (1, 0, 2) + (0, 0, 1) = (1, 0, 3); the matrix moves it by (1, 2, 3) to
  // (2, 2, 6).
  EXPECT_EQ(pileff->trails()[1].belt[1].point, t_vec3(2, 2, 6));

  auto* marks = Find<i_trackeff>(man, "i_trackeff:trackeff");
  const t_vec3 half(0.4f, 0, 0.3f);
  EXPECT_EQ(marks->add_mark(&p, &half, &at), 0);
  // A mark without its half size is refused, so the list still holds one.
  EXPECT_EQ(marks->add_mark(&p, nullptr, &at), 1);
  EXPECT_EQ(marks->marks().size(), 1u);

  auto* message = Find<i_message>(man, "i_message:message");
  const t_message_req req{2, 37};
  EXPECT_EQ(message->send(&req, 1), 0);
  ASSERT_EQ(message->sent().size(), 1u);
  EXPECT_EQ(message->sent()[0].id, 37u);

  auto* models = Find<i_modelseff>(man, "i_modelseff:modelseff");
  t_model_record record;
  record.instance = 9;
  const std::string name = "i_t34:a";
  EXPECT_EQ(models->add(&name, &record), 0);
  EXPECT_EQ(models->add(nullptr, &record), 1);
  ASSERT_EQ(models->added().size(), 1u);
  // An entry pairs the name with the record, so the instance is read through second.
  EXPECT_EQ(models->added()[0].second.instance, 9u);

  auto* tactics = Find<i_tactics>(man, "i_tactics:tactics");
  EXPECT_EQ(tactics->report_pit(&p, &p, 0, 0), 0);
  ASSERT_EQ(tactics->pits().size(), 1u);
  EXPECT_EQ(tactics->pits()[0].to.z, 2.0f);
}

// An audio manager that keeps the crew speech it is asked for, and refuses it when told to.
class t_speech_recorder final : public test_support::t_quiet_audioman {
 public:
  using t_quiet_audioman::t_quiet_audioman;
  // The request is noted before the answer is chosen, so a refused phrase still shows in spoken. A
  // non-zero result means refusal.
  int32_t play_speech(int32_t phrase, int32_t variant) override {
    spoken.push_back({phrase, variant});
    return refuse ? 1 : 0;
  }
  std::vector<std::pair<int32_t, int32_t>> spoken;
  bool refuse = false;
};

// The phrase spoken is often the message id itself, but not in every case: 34 gives 88, 35 gives
// 89 and 37 gives 7. The kind counts too, since id 19 is spoken for kind 2 and not for kind 1.
TEST(UnitServicesTest, TheCrewSaysAPhraseForEachMessageItKnows) {
  h_objman man("", MakeWorldBin());
  auto* message = dynamic_cast<i_message*>(CreateWith(man, "i_message:message"));
  ASSERT_NE(message, nullptr);
  // Without an audio manager the message is still taken and kept.
  const t_message_req kill{2, 19};
  EXPECT_EQ(message->send(&kill, 1), 0);
  EXPECT_EQ(message->sent().size(), 1u);

  // The message object was made before any audio manager existed, and the cases below expect
  // speech, so it has to find one that joins the world later.
  auto* audio = new t_speech_recorder(&man);
  ASSERT_EQ(man.AddToGroup(audio, nullptr), 0);
  struct t_case {
    t_message_req message;
    int32_t phrase;  // the audio manager's speech phrase, -1: nothing said
  };
  const t_case cases[] = {
      {{2, 19}, 19},                 // a kill: "Got you!"
      {{2, 20}, 20},                 // a hit: "Target hit!"
      {{2, 24}, 24},                 // the crew's vehicle hit: "Blast them!"
      {{2, 25}, 25},                 // "Curse it!"
      {{2, 26}, 26},                 // the armour held: "Damn!"
      {{2, 34}, 88},                 // hatches open
      {{2, 35}, 89},                 // hatches closed
      {{2, 37}, 7},                  // too fast: "Slow down!"
      {{2, 21}, -1},                 // an id the crew has no phrase for
      {{2, 0}, -1},  {{1, 19}, -1},  // another kind of message
  };
  for (const t_case& c : cases) {
    SCOPED_TRACE(c.message.id);
    // The comparison below is with the whole list, so phrases of the case before must be gone.
    audio->spoken.clear();
    EXPECT_EQ(message->send(&c.message, 1), 0);
    if (c.phrase < 0) {
      EXPECT_TRUE(audio->spoken.empty());
    } else {
      // The demo's spoken files carry the variant character '1'.
      EXPECT_EQ(audio->spoken, (std::vector<std::pair<int32_t, int32_t>>{{c.phrase, '1'}}));
    }
  }
  // Messages with no phrase are kept as well: one sent before the audio manager came and eleven
  // cases make twelve.
  EXPECT_EQ(message->sent().size(), 1u + std::size(cases));
  // A phrase the audio manager refuses leaves the message sent.
  audio->refuse = true;
  EXPECT_EQ(message->send(&kill, 1), 0);
  EXPECT_EQ(message->sent().back().id, 19u);
  EXPECT_EQ(message->send(nullptr, 1), 1);
}

TEST(UnitServicesTest, RainTakesItsKindAndAmountFromTheRecord) {
  h_objman man("", MakeWorldBin());
  CreateWith(man, "i_raineff:wet", t_stream_builder().Dword(1).Float(0.25f));
  // Kind 7 is no known kind and the amount is negative; the object must fall back to RAIN_DROPS
  // and 0.
  CreateWith(man, "i_raineff:odd", t_stream_builder().Dword(7).Float(-3.0f));
  CreateWith(man, "i_raineff:raineff");
  const struct {
    const char* name;
    int32_t kind;
    float amount;
  } cases[] = {{"i_raineff:wet", RAIN_SPLASH, 0.25f}, {"i_raineff:odd", RAIN_DROPS, 0.0f}, {"i_raineff:raineff", 0, 0}};
  for (const auto& c : cases) {
    auto* rain = Find<i_raineff>(man, c.name);
    ASSERT_NE(rain, nullptr) << c.name;
    // Both start at -1, a value no case expects, so get_rain has to write both of them to pass.
    int32_t kind = -1;
    float amount = -1;
    EXPECT_EQ(rain->get_rain(&kind, &amount), 0);
    EXPECT_EQ(kind, c.kind) << c.name;
    EXPECT_EQ(amount, c.amount) << c.name;
  }
  auto* rain = Find<i_raineff>(man, "i_raineff:raineff");
  // An amount above 1 set by call must come back unchanged.
  rain->set_rain(RAIN_SPLASH, 2.0f);
  int32_t kind = 0;
  float amount = 0;
  rain->get_rain(&kind, &amount);
  EXPECT_EQ(kind, RAIN_SPLASH);
  EXPECT_EQ(amount, 2.0f);
}

// As the checks read it, the record holds two leading words, the point count, then a position and
// a next point of three floats each per defence point. After that come the script's count and, per
// entry, a result word and a point. Point 0 stands at (0, 0, 30) with its next at (0, 0, 40), and
// point 1 at (5, 0, 0).
TEST(UnitServicesTest, TacticsLendsPointsAnswersHullDownAndRoutes) {
  h_objman man("", MakeWorldBin());
  // Two defence points, the far one first; a script of a failure and a hit.
  ASSERT_NE(CreateWith(man, "i_tactics:tactics",
                       t_stream_builder()
                           .Dword(1)
                           .Dword(0xff000000u)
                           .Dword(2)
                           .Float(0)
                           .Float(0)
                           .Float(30)
                           .Float(0)
                           .Float(0)
                           .Float(40)
                           .Float(5)
                           .Float(0)
                           .Float(0)
                           .Float(5)
                           .Float(0)
                           .Float(10)
                           .Dword(2)
                           .Dword(1)
                           .Float(0)
                           .Float(0)
                           .Float(0)
                           .Dword(0)
                           .Float(7)
                           .Float(0)
                           .Float(8)),
            nullptr);
  auto* tactics = Find<i_tactics>(man, "i_tactics:tactics");

  // From the origin the points are 30 m and 5 m away. A radius of 50 reaches both and the nearer,
  // index 1, wins; a radius of 4 reaches neither, which gives -1.
  const t_point_request near{t_vec3(0, 0, 0), 50.0f}, tight{t_vec3(0, 0, 0), 4.0f};
  EXPECT_EQ(tactics->request(&near, 1), 1);
  EXPECT_EQ(tactics->request(&tight, 1), -1);
  // get_unit lends the service's own point, not a copy: the mark written here makes the next
  // request pass over point 1 and answer 0.
  tactics->get_unit(1)->taken = 1;
  EXPECT_EQ(tactics->request(&near, 1), 0);  // the nearest free one
  EXPECT_EQ(tactics->get_unit(2), nullptr);
  EXPECT_EQ(tactics->get_unit(-1), nullptr);
  EXPECT_EQ(tactics->get_unit(0)->next.z, 40.0f);

  const t_hull_down_request hd{t_vec3(0, 0, 0), 20.0f, t_vec3(1, 0, 0), 0};
  t_vec3 out(-1, -1, -1);
  // Each call uses up one script entry in order: the first is the failure (1), the second the hit
  // (0) with its point (7, 0, 8).
  EXPECT_EQ(tactics->find_hull_down(&hd, &out), 1);
  EXPECT_EQ(tactics->find_hull_down(&hd, &out), 0);
  EXPECT_EQ(out.x, 7.0f);
  EXPECT_EQ(tactics->find_hull_down(&hd, &out), 1);  // the script has run out

  // 50 m: points at 20 and 40 m, listed from the end, the destination first.
  std::vector<t_route_point> route(9);
  // The route starts with nine entries and must end with three, so find_route replaces what the
  // list held.
  const t_vec3 from(0, 0, 0), to(0, 0, 50);
  t_route_request extra;
  ASSERT_EQ(tactics->find_route(&route, &from, &to, &extra, nullptr, ROUTE_TRACE), 0);
  ASSERT_EQ(route.size(), 3u);
  EXPECT_EQ(route[0].position.z, 50.0f);
  EXPECT_EQ(route[1].position.z, 40.0f);
  EXPECT_EQ(route[2].position.z, 20.0f);

  t_formation_request f;
  f.direction = t_vec3(0, 0, 1);
  // A non-zero value goes in so that the reset to 0 by report can be seen; the answer's z equals
  // that of the direction given.
  f.steered = 7;
  EXPECT_EQ(tactics->report(&f), 0);
  EXPECT_EQ(f.answer.z, 1.0f);
  EXPECT_EQ(f.steered, 0u);
}

// A count is believed only as far as the record has bytes for it. In all three cases the service
// is still made, but has no points and no script.
TEST(UnitServicesTest, TacticsTakesNoCountPastTheRecord) {
  h_objman man("", MakeWorldBin());
  // 1000 points of six floats would need 24000 bytes, and one float follows.
  CreateWith(man, "i_tactics:a", t_stream_builder().Dword(1).Dword(0).Dword(1000).Float(0));
  // No points, then a script of 99 entries, of which only a single word is there.
  CreateWith(man, "i_tactics:b", t_stream_builder().Dword(1).Dword(0).Dword(0).Dword(99).Dword(0));
  CreateWith(man, "i_tactics:c", t_stream_builder().Dword(1).Dword(0));  // a record from before the points
  for (const char* name : {"i_tactics:a", "i_tactics:b", "i_tactics:c"}) {
    auto* tactics = Find<i_tactics>(man, name);
    ASSERT_NE(tactics, nullptr) << name;
    EXPECT_EQ(tactics->get_unit(0), nullptr) << name;
    const t_hull_down_request hd{};
    t_vec3 out;
    // With no script entry to play, the answer is 1, the same as when a script has run out.
    EXPECT_EQ(tactics->find_hull_down(&hd, &out), 1) << name;
  }
}

}  // namespace
