// The vehicle base on the test chassis: construction and links, the base column of the unit
// interface, the model binding of its twelve-node model, the node lists, zones and seats of
// the first update, detached parts, and the state messages.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>

#include "h_except.h"
#include "h_objman.h"
#include "i_audioman.h"
#include "i_generprior.h"
#include "i_meshtech.h"
#include "i_message.h"
#include "i_modelseff.h"
#include "i_partphys.h"
#include "i_raineff.h"
#include "i_random.h"
#include "i_tactics.h"
#include "i_trackeff.h"
#include "saved_bytes.h"
#include "streams.h"
#include "t_bin_writer.h"
#include "t_state_buffer.h"
#include "temp_dir.h"
#include "test_vehicle.h"
#include "world_objects.h"

namespace {

using physic_fakes::t_test_vehicle;

// An object that only answers to its name: a service the base links but these tests never call.
using test_support::t_named;

// A particle service that keeps what it is given.
class t_fake_partphys final : public i_partphys {
 public:
  explicit t_fake_partphys(i_objman* man) : i_partphys(man, "i_partphys:partphys", OF_CACHED) {}
  int32_t add_particle(const t_particle* p) override {
    // The particle is copied, so tests can read it after the caller's own record is gone.
    particles.push_back(*p);
    return 0;
  }
  std::vector<t_particle> particles;
};

// A unit that hears crew notifications.
class t_listener final : public t_test_vehicle {
 public:
  explicit t_listener(t_create_ctx* ctx) : t_test_vehicle(ctx) {}
  // Replaces the base's handling, so a listener only records the flags and opens no hatches of its
  // own.
  int32_t notify_crew(uint32_t flags) override {
    heard.push_back(flags);
    return 0;
  }
  std::vector<uint32_t> heard;
};

// The 28 default link targets, in link order.
const char* const DEFAULT_LINKS[28] = {"i_landman:landman",
                                       "i_meshtech:meshtech",
                                       "i_camera:camera",
                                       "i_physprior:physprior",
                                       "i_matman:matman",
                                       "i_modelseff:modelseff",
                                       "i_shellphys:shellphys",
                                       "i_weapons:weapons",
                                       "i_explgen:explgen",
                                       "i_random:random",
                                       "i_pileff:pileff",
                                       "i_coldet:coldet",
                                       "i_crossman:crossman",
                                       "i_texman:texman",
                                       "i_env:env",
                                       "i_audioman:audioman",
                                       "i_buildingseff:buildingseff",
                                       "i_partphys:partphys",
                                       "i_sighteff:sighteff",
                                       "i_sights:sights",
                                       "i_raineff:raineff",
                                       "i_headlighteff:headlighteff",
                                       "i_trackeff:trackeff",
                                       "i_tactics:tactics",
                                       "i_cpeff:cpeff",
                                       "i_statistic:statistic",
                                       "i_message:message",
                                       "i_generprior:generprior"};

// The targets that must resolve.
const char* const CRITICAL[] = {"i_landman:landman",
                                "i_camera:camera",
                                "i_physprior:physprior",
                                "i_matman:matman",
                                "i_shellphys:shellphys",
                                "i_weapons:weapons",
                                "i_explgen:explgen",
                                "i_pileff:pileff",
                                "i_coldet:coldet",
                                "i_crossman:crossman",
                                "i_env:env",
                                "i_buildingseff:buildingseff",
                                "i_sighteff:sighteff",
                                "i_sights:sights",
                                "i_headlighteff:headlighteff"};

// Builds a saved vehicle record in reading order: the number of links, the link names, then the
// hull mass. The list may be shorter than 28; the vehicle keeps its defaults for the rest.
std::string Bytes(const std::vector<std::string>& links, float hull_mass) {
  std::ostringstream out;
  WriteDword(out, static_cast<uint32_t>(links.size()));
  for (const std::string& l : links) WriteString(out, l);
  WriteFloat(out, hull_mass);
  return out.str();
}

struct t_vehicle_world {
  // The object manager is declared first because the constructor registers every service with it.
  // The pointers below are shortcuts to those services for the tests, null until the constructor
  // body has run.
  h_objman man{"", test_support::make_temp_dir("bin")};
  i_meshtech* mesh = nullptr;
  i_modelseff* models = nullptr;
  i_random* random = nullptr;
  i_generprior* generprior = nullptr;
  t_fake_partphys* partphys = nullptr;

  // Every critical target but the ones left out; the model, texture, random, generation and
  // model-effect services are the outside stand-ins.
  explicit t_vehicle_world(const std::vector<std::string>& leave_out = {}) {
    // The effect generator and the camera are the stand-ins: the vehicle links them by their
    // interfaces.
    for (const char* name : CRITICAL)
      if (std::find(leave_out.begin(), leave_out.end(), name) == leave_out.end() &&
          std::string_view(name) != "i_explgen:explgen" && std::string_view(name) != "i_camera:camera")
        man.AddToGroup(new t_named(&man, name), nullptr);
    // The mesh service gets its model folder from its creation record, a zero word followed by the
    // path, and so loads the test models.
    std::ostringstream folder;
    WriteDword(folder, 0);
    WriteString(folder, std::string(CORE_TEST_DATA_DIR) + "/models");
    mesh = dynamic_cast<i_meshtech*>(Create("i_meshtech", "meshtech", folder.str()));
    models = dynamic_cast<i_modelseff*>(Create("i_modelseff", "modelseff"));
    random = dynamic_cast<i_random*>(Create("i_random", "random"));
    generprior = dynamic_cast<i_generprior*>(Create("i_generprior", "generprior"));
    Create("i_texman", "texman");
    // These two are made by the factory and not as bare named objects, so the leave-out list has
    // to be applied to them a second time.
    for (const char* stand_in : {"explgen", "camera"})
      if (std::find(leave_out.begin(), leave_out.end(), std::string("i_") + stand_in + ":" + stand_in) ==
          leave_out.end())
        Create(std::string("i_") + stand_in, stand_in);
    // The vehicle can link without a particle service, but the detached-part test reads the
    // particles kept here.
    partphys = new t_fake_partphys(&man);
    man.AddToGroup(partphys, nullptr);
  }

  // Creates an object through its interface and instance names. Callers that need the concrete
  // interface cast the result themselves.
  h_object* Create(const std::string& iface, const std::string& instance, const std::string& bytes = "") {
    return test_support::create_here(man, iface, instance, bytes);
  }

  template <class T = t_test_vehicle>
  T* Vehicle(const std::string& instance = "v1", const std::string* bytes = nullptr) {
    // Without bytes the context gets no reader at all, not an empty one, and that is what makes
    // the vehicle a new one that runs setup. With bytes, the reader and context live only until
    // this function returns, so all reading has to happen in the constructor.
    t_bin_reader reader(bytes ? std::string_view(*bytes) : std::string_view());
    t_create_ctx ctx(instance, &man, nullptr, bytes ? &reader : nullptr);
    auto* v = new T(&ctx);
    // Registering the vehicle lets others find it by name, as the damage events do with their
    // attackers.
    man.AddToGroup(v, nullptr);
    return v;
  }

  // A vehicle linked and enabled: its model loaded and bound.
  template <class T = t_test_vehicle>
  T* Bound(const std::string& instance = "v1") {
    T* v = Vehicle<T>(instance);
    // Linking has to come first, since loading and binding the model on enable uses the mesh
    // service that linking finds. The queued generation step need not run for this.
    v->Message(MSG_LINK, nullptr);
    v->Message(MSG_ENABLE, nullptr);
    return v;
  }

  bool InGroup(const std::string& group, h_object* o) {
    // Membership is judged by name, so two objects of the same name would not be told apart.
    t_strings names;
    man.ListObjects(names, group.c_str());
    return std::find(names.begin(), names.end(), o->GetName()) != names.end();
  }

  std::string Save(h_object* o) { return SavedBytes(o); }

  // Looks in the vehicle's own model instance, which is 0 until the model has been loaded, so a
  // test must bind the vehicle before using this.
  uint32_t Node(h_vehicle* v, const std::string& name) { return mesh->find_node(v->model_instance(), &name); }
};

// ---- construction and links ----

TEST(VehicleBaseTest, CreatedNewJoinsTechAndSavesTheDefaultTargetsThenItsParameter) {
  t_vehicle_world w;
  t_test_vehicle* v = w.Vehicle();
  EXPECT_TRUE(w.InGroup("tech", v));
  EXPECT_EQ(v->GetName(), "i_testveh:v1");
  for (int i = 0; i < 28; ++i) EXPECT_EQ(v->link_name(i), DEFAULT_LINKS[i]) << i;
  // setup ran: a new vehicle takes the type's values.
  EXPECT_EQ(v->hull_mass, 30000.0f);
  // Setup also builds the running gear, exactly once for a new vehicle.
  EXPECT_EQ(v->running_gear_builds, 1);

  const std::string saved = w.Save(v);
  // The link block is 4 bytes for the count, 28 x 4 for the name lengths and 504 characters: 4 +
  // 112 + 504 = 620. The hull mass adds a 4-byte float. Renaming or adding a default link changes
  // this sum.
  ASSERT_EQ(saved.size(), 620u + 4u);  // the link block, then "Hull mass"
  t_bin_reader in(saved);
  uint32_t count = 0;
  ASSERT_TRUE(in.read_u32(count));
  ASSERT_EQ(count, 28u);
  for (int i = 0; i < 28; ++i) {
    std::string name;
    ASSERT_TRUE(in.read_string(name));
    EXPECT_EQ(name, DEFAULT_LINKS[i]) << i;
  }
  float mass = 0;
  ASSERT_TRUE(in.read_float(mass));
  EXPECT_EQ(mass, 30000.0f);
}

TEST(VehicleBaseTest, AStreamNamingThreeLinksReplacesOnlyThoseAndSkipsSetup) {
  t_vehicle_world w;
  // Names in a record replace the defaults by position, so three names touch links 0 to 2 only.
  const std::string bytes = Bytes({"i_landman:other", "i_meshtech:other", "i_camera:other"}, 1234.0f);
  t_bin_reader reader(bytes);
  t_create_ctx ctx("v2", &w.man, nullptr, &reader);
  t_test_vehicle v(&ctx);
  // Joining the tech group belongs to creating a new vehicle; one read from a stream does not join
  // it here.
  EXPECT_FALSE(w.InGroup("tech", &v));
  EXPECT_EQ(v.link_name(0), "i_landman:other");
  EXPECT_EQ(v.link_name(1), "i_meshtech:other");
  EXPECT_EQ(v.link_name(2), "i_camera:other");
  for (int i = 3; i < 28; ++i) EXPECT_EQ(v.link_name(i), DEFAULT_LINKS[i]) << i;
  EXPECT_EQ(v.hull_mass, 1234.0f);
  // The whole record was read, and nothing past it.
  EXPECT_TRUE(reader.ok());
  // Reading must end exactly at the end of the record, or whatever is stored after it would be
  // read from the wrong place.
  EXPECT_EQ(reader.position(), bytes.size());
}

TEST(VehicleBaseTest, ARecordShortOfItsParameterFailsItsReader) {
  t_vehicle_world w;
  std::string bytes = Bytes({"i_landman:other"}, 1.0f);
  // Cuts the 4-byte hull mass in half, leaving the links whole, so the failure can only come from
  // the parameter.
  bytes.resize(bytes.size() - 2);
  t_bin_reader reader(bytes);
  t_create_ctx ctx("v3", &w.man, nullptr, &reader);
  t_test_vehicle v(&ctx);
  // 1000 is the value from construction, while setup would have given 30000. A failed read
  // therefore leaves the field alone and does not turn the vehicle into a new one.
  EXPECT_EQ(v.hull_mass, 1000.0f);  // neither read nor set by setup
  EXPECT_FALSE(reader.ok());
}

TEST(VehicleBaseTest, AnswersPriority950) {
  t_vehicle_world w;
  t_test_vehicle* v = w.Vehicle();
  t_msg_data ask = t_msg_data::One(0);
  EXPECT_EQ(v->Message(MSG_GET_PRIORITY, &ask), 0);
  // The answer comes back in the message's first word, while the return value 0 only says that the
  // message was handled.
  EXPECT_EQ(ask.word[0], 950u);
}

TEST(VehicleBaseTest, LinkFailsWithoutTheSightsBeforeAnyClassHandler) {
  t_vehicle_world w({"i_sights:sights"});
  t_test_vehicle* v = w.Vehicle();
  try {
    v->Message(MSG_LINK, nullptr);
    FAIL() << "MSG_LINK succeeded without i_sights:sights";
  } catch (const errors::h_except& e) {
    EXPECT_EQ(e.GetCode(), errors::ERR_LINK);
  }
  // A successful link queues one generation step. None is pending here, so the failure came before
  // any handler could act on a half-linked vehicle.
  EXPECT_EQ(w.generprior->pending(), 0u);  // the base's own handler did not run
}

TEST(VehicleBaseTest, OptionalTargetsMayBeMissing) {
  t_vehicle_world w;
  t_test_vehicle* v = w.Vehicle();
  ASSERT_NO_THROW(v->Message(MSG_LINK, nullptr));
  // The world creates none of these services, so their pointers stay null after a successful link.
  // Code using them has to check first.
  const h_object* optional[] = {v->m_audioman, v->m_raineff, v->m_trackeff, v->m_cpeff, v->m_statistic, v->m_message};
  for (const h_object* o : optional) EXPECT_EQ(o, nullptr);
  EXPECT_EQ(v->m_tactics, nullptr);
  EXPECT_NE(v->m_generprior, nullptr);
  EXPECT_NE(v->m_meshtech, nullptr);
}

TEST(VehicleBaseTest, GenerationStepLoadsTheModel) {
  t_vehicle_world w;
  t_test_vehicle* v = w.Vehicle();
  v->Message(MSG_LINK, nullptr);
  // Linking only queues the model's loading. The instance stays 0 until the generation service
  // runs the step.
  EXPECT_EQ(w.generprior->pending(), 1u);
  EXPECT_EQ(v->model_instance(), 0u);
  EXPECT_EQ(w.generprior->generate(), 1);
  EXPECT_NE(v->model_instance(), 0u);
  const auto added = w.models->added();
  ASSERT_EQ(added.size(), 1u);
  EXPECT_EQ(added[0].first, "i_testveh:v1");
  // The vehicle's own model entry names it as owner, unlike the entries for broken-off parts,
  // which have none.
  EXPECT_EQ(added[0].second.owner, v);
  EXPECT_EQ(added[0].second.mesh, "testveh");
  // The model's box: x -1.5..1.5 (the hull), y -0.6..1.6 (s_point2 below, the turret on top),
  // z -3.1..3.1 (xs_gun at the back, s_gun in front).
  EXPECT_NEAR(v->box_half_extents().x, 1.5f, 1e-5f);
  // From the y range -0.6 to 1.6 the centre is (1.6 - 0.6) / 2 = 0.5 and the half height (1.6 +
  // 0.6) / 2 = 1.1.
  EXPECT_NEAR(v->box_centre().y, 0.5f, 1e-5f);
  EXPECT_NEAR(v->box_half_extents().y, 1.1f, 1e-5f);
  EXPECT_NEAR(v->box_half_extents().z, 3.1f, 1e-5f);
}

// ---- the base column of the unit interface ----

TEST(VehicleBaseTest, GetterSettersReturnTheirRules) {
  t_vehicle_world w;
  t_test_vehicle* v = w.Vehicle();
  // A -1 asks without changing anything. The two setters answer differently: side() returns the
  // value before the call, state_word() the one after it.
  EXPECT_EQ(v->side(-1), 1);
  EXPECT_EQ(v->side(2), 1);  // the old word
  EXPECT_EQ(v->side(-1), 2);
  EXPECT_EQ(v->state_word(5), 5);  // the word after the call
  EXPECT_EQ(v->state_word(-1), 5);
  EXPECT_EQ(v->life_state(-1), 0);
  h_object* c = v->controller(1, v);  // keep: nothing changes
  EXPECT_EQ(c, nullptr);
  // A first argument of 0 stores the new controller and returns the old one, here still null. The
  // next call, with 1, only reads, so its null argument does not erase the stored vehicle.
  EXPECT_EQ(v->controller(0, v), nullptr);
  EXPECT_EQ(v->controller(1, nullptr), v);
}

TEST(VehicleBaseTest, SwitchesShareBitFourAndOtherIndexesTestAnyBit) {
  struct t_case {
    int32_t set;    // index switched on (-1: none)
    int32_t index;  // index asked
    bool expected;
  } cases[] = {{2, 3, true}, {3, 2, true}, {0, 1, false}, {1, 9, true}, {-1, 9, false}, {0, 0, true}, {7, 9, false}};
  // Switches 2 and 3 read the same bit, so setting either shows in both, while 0 and 1 stay apart.
  // Asking index 9 answers whether any switch is on. Setting index 7 changes nothing, so index 9
  // still reads false afterwards.
  for (const t_case& c : cases) {
    t_vehicle_world w;
    t_test_vehicle* v = w.Vehicle();
    if (c.set >= 0) v->set_switch(c.set, 1);
    EXPECT_EQ(v->get_switch(c.index), c.expected) << c.set << " " << c.index;
  }
}

TEST(VehicleBaseTest, PickHitZoneWalksTheWeights) {
  t_vehicle_world w;
  t_test_vehicle* v = w.Vehicle();
  EXPECT_EQ(v->pick_hit_zone(0.5f), 0);  // no zones
  v->m_zones = {{1, 1.0f}, {2, 3.0f}};
  // The total is kept beside the weights and not summed on each pick, so whoever changes the zones
  // must update it too.
  v->m_zone_total = 4.0f;
  // The draw is scaled by the total and compared with the running weights: 0.2 x 4 = 0.8 falls
  // within the first weight of 1, while 0.26 x 4 = 1.04 goes past it into zone 1. Draws of 1,
  // below zero or not a number give zone 0.
  const std::pair<float, int32_t> cases[] = {{0.2f, 0},  {0.5f, 1}, {0.0f, 0}, {1.0f, 0},
                                             {-3.0f, 0}, {NAN, 0},  {0.26f, 1}};
  for (auto [r, zone] : cases) EXPECT_EQ(v->pick_hit_zone(r), zone) << r;
}

TEST(VehicleBaseTest, NotifyCrewOpensHatchesAndReachesMatchingSeats) {
  t_vehicle_world w;
  t_test_vehicle* v = w.Vehicle();
  t_listener* rider = w.Vehicle<t_listener>("rider");
  v->m_seats.resize(1);
  // A seat hears the flags only when they contain all bits of its mask. With mask 9, the flags 8
  // share one bit but lack the other, so they fail; 9 and 13 contain both 8 and 1.
  v->m_seats[0].mask = 9;
  v->m_seats[0].occupant = rider;
  v->m_hatches_open = 0;
  v->notify_crew(8);  // no seat matches 8, the hatches open all the same
  EXPECT_EQ(v->hatches_open(), 1);
  EXPECT_TRUE(rider->heard.empty());
  v->notify_crew(9);
  v->notify_crew(13);
  EXPECT_EQ(rider->heard, (std::vector<uint32_t>{9, 13}));

  // A dead crew opens nothing.
  v->m_hatches_open = 0;
  // With no live crew the hatches stay shut, even for flags that opened them before.
  v->m_live_crew = 0;
  v->notify_crew(8);
  EXPECT_EQ(v->hatches_open(), 0);

  // While not ready, the flags wait.
  v->m_notify_ready = 0;
  v->notify_crew(13);
  EXPECT_EQ(v->pending_notification(), 13u);
  // The seat that matched 13 before hears nothing now; the flags are only stored.
  EXPECT_EQ(rider->heard.size(), 2u);
}

TEST(VehicleBaseTest, TablesAnswerNullOutsideTheirRanges) {
  t_vehicle_world w;
  t_test_vehicle* v = w.Bound();
  EXPECT_EQ(v->get_equipment(-1), nullptr);
  // There are eight stations, so 7 is the last valid index and 8 the first to give null.
  EXPECT_EQ(v->get_equipment(8), nullptr);
  ASSERT_NE(v->get_equipment(7), nullptr);
  // A station without a weapon still answers with a usable record: nothing chambered, shown by -1,
  // and a neutral accuracy factor of 1.
  EXPECT_EQ(v->get_equipment(0)->chambered_kind, -1);
  EXPECT_EQ(v->get_equipment(0)->accuracy_factor, 1.0f);
  // Kinds count from one, so 0 is out of range just like 5. The third call has a valid kind but an
  // index past its only sight.
  EXPECT_EQ(v->get_named_node(0, 0), nullptr);
  EXPECT_EQ(v->get_named_node(5, 0), nullptr);
  EXPECT_EQ(v->get_named_node(2, 1), nullptr);
  // The gunner's sight is bound to the turret node; handing it out clears its restore word.
  v->m_sights_of[1][0].restore = 1;
  t_sight_record* sight = v->select_node(2, 0);
  ASSERT_NE(sight, nullptr);
  EXPECT_EQ(sight->node, w.Node(v, "turret"));
  EXPECT_EQ(sight->restore, 0u);
}

TEST(VehicleBaseTest, AnUnansweredQueryLeavesTheRecord) {
  t_vehicle_world w;
  t_test_vehicle* v = w.Vehicle();
  t_unit_value value;
  // A known value goes in first, so that a query which clears or retypes the record without
  // answering would be noticed.
  value.set_int(77);
  EXPECT_EQ(v->query(12345, &value, 0), 0);
  EXPECT_EQ(value.as_int(), 77);
  EXPECT_EQ(value.type, static_cast<uint32_t>(UV_INT));
}

TEST(VehicleBaseTest, StubsAnswerTheirFixedCodes) {
  t_vehicle_world w;
  // Callers depend on these codes, and they are not uniform: some stubs answer 0, others 1, and
  // init_params() answers 3. Null arguments must be tolerated here, since the base versions answer
  // without needing them.
  t_test_vehicle* v = w.Vehicle();
  t_hit hit;
  EXPECT_EQ(v->hit(&hit), 0);
  t_segment seg;
  t_colhit out;
  EXPECT_EQ(v->test_shot(&seg, &out, nullptr, nullptr), 1);
  EXPECT_EQ(v->order(nullptr), 1);
  EXPECT_EQ(v->board(nullptr, nullptr, 0), 1);
  EXPECT_EQ(v->init_params(nullptr), 3);
  EXPECT_EQ(v->get_status(nullptr), 1);
  EXPECT_EQ(v->accept_contact(nullptr), 1);
  EXPECT_FALSE(v->kill_by_hit(&hit));
  EXPECT_FALSE(v->is_infantry());
  EXPECT_EQ(v->is_alive(), 1);
  EXPECT_EQ(v->get_strength(), 1.0f);
}

TEST(VehicleBaseTest, KeptContactRecordsNameTheVehiclesHandler) {
  t_vehicle_world w;
  t_test_vehicle* v = w.Vehicle();
  t_colhit record;
  record.kind = COLHIT_VEHICLE;
  record.point = t_vec3(1, 2, 3);
  // The caller's handler returns 7, a value by which it can be recognised after the vehicle has
  // taken its copy of the record.
  record.on_contact = [](h_unit*, h_object*, t_colhit*) -> int32_t { return 7; };
  EXPECT_EQ(v->set_collision_record(&record), 0);
  EXPECT_EQ(v->m_collision_pending, 1);
  EXPECT_EQ(v->m_collision_record.point.y, 2.0f);
  // The copy gets the vehicle's own handler in place of the caller's, so a later contact goes
  // through h_vehicle::on_contact whoever filled in the record.
  EXPECT_EQ(v->m_collision_record.on_contact, &h_vehicle::on_contact);
  EXPECT_EQ(record.on_contact(nullptr, nullptr, nullptr), 7);  // the caller's record is left alone
  EXPECT_EQ(v->set_collision_record(nullptr), 0);

  EXPECT_EQ(v->contact_unit(v, 3), 0);
  EXPECT_EQ(v->m_contact_unit, v);
  EXPECT_EQ(v->m_contact_flags, 3u);
  // Besides the unit and its flags, a contact starts a timer at 0.3.
  EXPECT_EQ(v->m_contact_timer, 0.3f);
}

// ---- mended faults ----

TEST(VehicleBaseTest, FireActivityIgnoresABadModulation) {
  const float cases[] = {0.0f, -1.0f, NAN, INFINITY};
  for (float modulation : cases) {
    t_vehicle_world w;
    t_test_vehicle* v = w.Vehicle();
    v->m_fire_modulation = 2.0f;
    // Activity grows by the amount divided by the modulation: 3 / 2 = 1.5. This gives the loop a
    // nonzero value to protect.
    EXPECT_EQ(v->add_fire_activity(3.0f), 1.5f);
    v->m_fire_modulation = modulation;
    // Adding 0 matters for the zero modulation: 0 / 0 is not a number, and once added it would
    // stay in the sum for good. A modulation of -1 would instead lower the activity by 3 in the
    // next line.
    EXPECT_EQ(v->add_fire_activity(0.0f), 1.5f) << modulation;
    EXPECT_EQ(v->add_fire_activity(3.0f), 1.5f) << modulation;
  }
}

TEST(VehicleBaseTest, PartNodeInfoPastTheCollisionNodesWritesNothing) {
  t_vehicle_world w;
  t_test_vehicle* v = w.Bound();
  // Binding does not fill the collision list, so it must be collected before any index into it is
  // valid.
  v->collect_collision_nodes();
  ASSERT_EQ(v->collision_nodes().size(), 3u);
  t_node_box box;
  box.position = t_vec3(7, 7, 7);
  // With three nodes, 3 is the first index past the end. The box is filled with sevens beforehand,
  // so any write on a refused index would show.
  for (int32_t index : {3, 4, -1, 1000}) {
    EXPECT_EQ(v->get_part_node_info(index, &box), 1) << index;
    EXPECT_EQ(box.position.x, 7.0f);
  }
  EXPECT_EQ(v->get_part_node_info(2, &box), 0);  // mgun: 0.4 right of the turret, 1 up, 1 ahead
  EXPECT_NEAR(box.position.x, 0.4f, 1e-5f);
  EXPECT_NEAR(box.position.y, 1.2f, 1e-5f);
}

TEST(VehicleBaseTest, ASecondEnableRebindsTheSameInstance) {
  t_vehicle_world w;
  t_test_vehicle* v = w.Bound();
  const uint32_t instance = v->model_instance();
  // Enabling again must not load a second model: the instance stays the same and the model-effect
  // service still holds a single entry.
  v->Message(MSG_ENABLE, nullptr);
  EXPECT_EQ(v->model_instance(), instance);
  EXPECT_EQ(w.models->added().size(), 1u);
  EXPECT_EQ(v->part_node(1), w.Node(v, "turret"));
}

TEST(VehicleBaseTest, StationRecordsCarryNoPointer) {
  t_vehicle_world w;
  t_test_vehicle* v = w.Vehicle();
  // The slot points at a local record. Its address would mean nothing to a later reader, so it
  // must not reach the saved bytes.
  t_ammo_data entry;
  v->m_stations[0].weapon_name = "d25t";
  v->m_stations[0].slots[1] = {1, &entry, 30};
  v->m_stations[7].weapon_name = "pkt";
  t_bin_writer out;
  v->write_stations(out);
  std::string bytes(out.view());
  // Eight names and 8 x 60 slot bytes; the entry word of every slot is 0.
  ASSERT_EQ(bytes.size(), 8u * 4 + 4 + 3 + 480);
  // Station 0 begins with a 4-byte length, the 4 letters of its name and the 12 bytes of slot 0,
  // so slot 1 starts at byte 20. A slot is kind, entry word and count at 4 bytes each, which puts
  // slot 1's entry word at byte 24.
  const size_t slot1 = 4 + 4 + 12;  // station 0: name "d25t", then slot 0
  // Starts at 1 so that the zero checked below can only have come from the record.
  uint32_t word = 1;
  std::memcpy(&word, bytes.data() + slot1 + 4, 4);
  EXPECT_EQ(word, 0u);
  // A record with a pointer in the entry word: read, and never followed.
  const uint32_t stored = 0xDEADBEEF;
  std::memcpy(bytes.data() + slot1 + 4, &stored, 4);
  t_test_vehicle* other = w.Vehicle("v2");
  t_bin_reader in(bytes);
  other->read_stations(in);
  EXPECT_TRUE(in.ok());
  // The reader must use up the record exactly, which shows that the altered entry word was
  // consumed as plain data and the fields after it still line up.
  EXPECT_EQ(in.remaining(), 0u);
  EXPECT_EQ(other->m_stations[0].weapon_name, "d25t");
  EXPECT_EQ(other->m_stations[0].slots[1].kind, 1);
  EXPECT_EQ(other->m_stations[0].slots[1].count, 30);
  EXPECT_EQ(other->m_stations[0].slots[1].entry, nullptr);
  EXPECT_EQ(other->m_stations[7].weapon_name, "pkt");
  // A record cut short stops with its reason.
  t_bin_reader cut(std::string_view(bytes).substr(0, 40));
  // Station 0 takes 8 bytes of name and 60 of slots, so 40 bytes end in the middle of its slots.
  other->read_stations(cut);
  EXPECT_FALSE(cut.ok());
}

// ---- binding ----

TEST(VehicleBindingTest, PointNodesAreNamedSPointOrSGun) {
  t_vehicle_world w;
  t_test_vehicle* v = w.Bound();
  // The name test looks at the start of the name: s_gun_l qualifies because it begins with s_gun,
  // but xs_gun does not although it contains it.
  const std::vector<uint32_t> expected = {w.Node(v, "s_gun"), w.Node(v, "s_gun_l"), w.Node(v, "s_point2")};
  EXPECT_EQ(v->point_nodes(), expected);
  // Makes sure that the model really has xs_gun; otherwise its absence from the list would prove
  // nothing.
  EXPECT_NE(w.Node(v, "xs_gun"), 0u);
  EXPECT_EQ(v->all_nodes().size(), 12u);
}

TEST(VehicleBindingTest, OneNodeFillsEveryRoleOfItsName) {
  t_vehicle_world w;
  t_test_vehicle* v = w.Bound();
  const uint32_t mgun = w.Node(v, "mgun");
  // A lookup that found nothing would give 0, the same value as an unfilled role, and the
  // comparisons below could then pass without a node.
  ASSERT_NE(mgun, 0u);
  EXPECT_EQ(v->part_node(5), mgun);
  EXPECT_EQ(v->part_node(7), mgun);
  EXPECT_EQ(v->part_node(3), w.Node(v, "s_gun"));
  EXPECT_EQ(v->part_node(2), 0u);  // "-": the model has no such node
  // Indexes outside the role table answer 0 like an unfilled role, so callers cannot tell the two
  // apart.
  EXPECT_EQ(v->part_node(-1), 0u);
  EXPECT_EQ(v->part_node(102), 0u);
}

TEST(VehicleBindingTest, ModulesAndCrewPlacesBindAndTheAutoloaderLeavesNoLoaderPlace) {
  for (uint8_t autoloader : {0, 1}) {
    SCOPED_TRACE(int(autoloader));
    t_vehicle_world w;
    t_test_vehicle* v = w.Vehicle();
    // The flag has to be set before linking and enabling, because binding decides from it whether
    // the loader gets a place.
    v->m_autoloader = autoloader;
    v->Message(MSG_LINK, nullptr);
    v->Message(MSG_ENABLE, nullptr);
    const uint32_t loader = w.Node(v, "p_loader");
    const std::vector<std::pair<int32_t, uint32_t>> expected = {
        {0, w.Node(v, "hull")}, {36, loader}, {33, w.Node(v, "p_driver")}};
    EXPECT_EQ(v->module_nodes_set, expected);
    // The loader's module stays bound in both passes. An autoloader takes away only crew place 3,
    // so the part can still be looked up by its module number.
    EXPECT_TRUE(v->has_module(36));
    EXPECT_FALSE(v->has_module(34));
    EXPECT_FALSE(v->has_module(37));
    EXPECT_EQ(v->crew_place_node(0), w.Node(v, "p_driver"));
    EXPECT_EQ(v->crew_place_node(3), autoloader ? 0u : loader);
    t_vec3 at;
    // A bound module answers 0 and fills in the position; one the model lacks answers 1.
    EXPECT_EQ(v->get_module_position(33, &at), 0);
    EXPECT_NEAR(at.z, 2.0f, 1e-5f);
    EXPECT_EQ(v->get_module_position(34, &at), 1);
  }
}

TEST(VehicleBindingTest, TheFirstUpdateListsReplaceThePointNodes) {
  t_vehicle_world w;
  t_test_vehicle* v = w.Bound();
  v->build_damage_zones();
  v->collect_chassis_nodes();
  v->collect_collision_nodes();
  v->collect_point_nodes();
  // Binding found three point nodes by name. The first-update list replaces them with two in its
  // own order and leaves s_gun_l out.
  EXPECT_EQ(v->point_nodes(), (std::vector<uint32_t>{w.Node(v, "s_point2"), w.Node(v, "s_gun")}));
  EXPECT_EQ(v->collision_nodes(), (std::vector<uint32_t>{w.Node(v, "hull"), w.Node(v, "turret"), w.Node(v, "mgun")}));
  EXPECT_EQ(v->chassis_nodes(), (std::vector<uint32_t>{w.Node(v, "hull")}));
  // A later MSG_ENABLE appends the name-matched nodes again.
  v->Message(MSG_ENABLE, nullptr);
  // Enabling appends and does not replace: the two listed nodes plus the three matched by name
  // make 5, so s_gun and s_point2 are now held twice.
  EXPECT_EQ(v->point_nodes().size(), 5u);
}

TEST(VehicleBindingTest, ZonesTheModelLacksAreLeftOut) {
  t_vehicle_world w;
  t_test_vehicle* v = w.Bound();
  v->build_damage_zones();
  ASSERT_EQ(v->damage_zones().size(), 2u);
  EXPECT_EQ(v->zone_weight_total(), 4.0f);
  // The draw is scaled by the total of 4: 0.2 gives 0.8, inside the first zone, and 0.5 gives 2,
  // which lies in the second.
  EXPECT_EQ(v->pick_hit_zone(0.2f), 0);
  EXPECT_EQ(v->pick_hit_zone(0.5f), 1);
  // The zone's position is its node's translation; an index out of range gives the vehicle's.
  v->m_position = t_vec3(5, 6, 7);
  t_vec3 at;
  v->hit_zone_position(&at, 0);
  EXPECT_NEAR(at.y, 1.0f, 1e-5f);
  // Two zones make index 2 the first one out of range, so the result is the vehicle's position set
  // above and not a leftover from the previous call.
  v->hit_zone_position(&at, 2);
  EXPECT_EQ(at.x, 5.0f);
}

TEST(VehicleBindingTest, SeatsAreTheFourCrewPlacesThenTheSeatNodes) {
  t_vehicle_world w;
  t_test_vehicle* v = w.Bound();
  v->build_seats();
  EXPECT_TRUE(v->seats_ready());
  int32_t count = 0;
  t_seat* seats = v->get_seats(&count);
  ASSERT_EQ(count, 7);
  ASSERT_NE(seats, nullptr);
  // The crew places always fill seats 0 to 3, even where the model has no node for them, so a
  // seat's index keeps its meaning. Their mask 13 | 8 is simply 13, as 13 already contains 8. The
  // seat nodes follow with masks 2, 4 and 1.
  const struct {
    std::string node;
    uint32_t mask;
  } expected[] = {{"p_driver", 13 | 8}, {"", 13 | 8},  {"", 13 | 8}, {"p_loader", 13 | 8},
                  {"seat_a", 2},        {"seat_b", 4}, {"seat_c", 1}};
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    const uint32_t node = expected[i].node.empty() ? 0u : w.Node(v, expected[i].node);
    EXPECT_EQ(seats[i].node, node);
    EXPECT_EQ(seats[i].mask, expected[i].mask);
    EXPECT_EQ(seats[i].instance, v->model_instance());
    EXPECT_EQ(seats[i].occupant, nullptr);
    // A place without a node stays in the table, but get_seat() refuses it, since there is no
    // matrix to place anyone by.
    if (node == 0) {
      EXPECT_EQ(v->get_seat(i), nullptr);
    }
  }
  // get_seat refreshes the seat's matrix from the node.
  t_seat* seat = v->get_seat(4);
  ASSERT_NE(seat, nullptr);
  EXPECT_NEAR(seat->matrix._41, 1.0f, 1e-5f);
  EXPECT_NEAR(seat->matrix._43, -2.0f, 1e-5f);
  // Seven seats make 6 the last valid index.
  EXPECT_EQ(v->get_seat(7), nullptr);
  EXPECT_EQ(v->get_seat(-1), nullptr);
}

TEST(VehicleBindingTest, DetachedPartsFlyFromWhereTheyWereAndLeaveTheLists) {
  t_vehicle_world w;
  t_test_vehicle* v = w.Bound();
  // Each detached part takes three draws from the vehicle's own stream, so the first three belong
  // to the mgun and the rest to s_gun_l.
  const float draws[] = {0.25f, 0.5f, 0.0f, 0.75f, 0.0f, 0.0f};
  w.random->script("i_testveh:v1", draws, 6);
  // The hull stands at (10, 0, 20), turned a quarter about y.
  t_matrix root, turn, at;
  matrix_rotation_y(&turn, MATH_HALF_PI);
  matrix_translation(&at, 10, 0, 20);
  // The rotation comes first and the move second. The other order would swing the offset (10, 0,
  // 20) around the origin as well.
  root = turn * at;
  w.mesh->set_node_matrix(v->model_instance(), w.Node(v, "hull"), &root, v, 1);
  v->collect_collision_nodes();
  // The ids are taken before detaching, because afterwards the vehicle's own tables no longer give
  // them.
  const uint32_t mgun = w.Node(v, "mgun"), gun_l = w.Node(v, "s_gun_l");
  t_matrix node_matrix;
  // Keeps the mgun's matrix from before the detachment, as the reference for where the loose part
  // has to appear.
  w.mesh->get_node_matrix(v->model_instance(), mgun, &node_matrix, 0);

  v->detach_node(mgun);
  v->detach_node(gun_l);
  EXPECT_EQ(v->broken_parts(), 2u);
  const auto added = w.models->added();
  // The vehicle's own entry comes first and each broken part adds one. Part names append br and a
  // running number from 1, which keeps them unique within the vehicle.
  ASSERT_EQ(added.size(), 3u);
  EXPECT_EQ(added[1].first, "i_testveh:v1br1");
  EXPECT_EQ(added[2].first, "i_testveh:v1br2");
  EXPECT_EQ(added[1].second.node, mgun);
  EXPECT_EQ(added[1].second.owner, nullptr);
  EXPECT_EQ(added[2].second.owner, nullptr);

  ASSERT_EQ(w.partphys->particles.size(), 2u);
  const t_particle& p = w.partphys->particles[0];
  // The part keeps using the vehicle's mesh instance and is told apart by its node alone; no
  // separate model is loaded for it.
  EXPECT_EQ(p.instance, v->model_instance());
  EXPECT_EQ(p.node, mgun);
  EXPECT_EQ(p.moving, 1u);
  EXPECT_NEAR(p.spin_step.x, 1.0f, 1e-5f);
  EXPECT_NEAR(p.spin_step.y, 0.25f, 1e-6f);
  EXPECT_NEAR(p.spin_step.z, 0.0f, 1e-5f);
  EXPECT_NEAR(p.velocity.x, 0.0f, 1e-5f);  // u2 = 0.5: half a turn
  // Half a turn is pi, so a speed of 5 gives 5 x sin(pi) = 0 along x and 5 x cos(pi) = -5 along z.
  EXPECT_NEAR(p.velocity.z, -5.0f, 1e-5f);
  EXPECT_EQ(p.velocity.y, 10.0f);
  EXPECT_NEAR(p.spin.z, 5.0f, 1e-5f);
  // Position: the node's translation row; orientation: the node matrix without it. The service
  // places the part at orientation x translation(position): where the node was.
  EXPECT_NEAR(p.position.x, node_matrix._41, 1e-5f);
  EXPECT_NEAR(p.position.z, node_matrix._43, 1e-5f);
  EXPECT_EQ(p.orientation._41, 0.0f);
  EXPECT_EQ(p.orientation._43, 0.0f);
  t_matrix placed_at;
  matrix_translation(&placed_at, p.position.x, p.position.y, p.position.z);
  // Rebuilds the placement from the two stored halves. If the translation had also been left in
  // the orientation, it would count twice and the part would jump away from the vehicle.
  const t_matrix placed = p.orientation * placed_at;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(placed.m[r][c], node_matrix.m[r][c], 1e-5f) << r << c;

  // The rebuilt lists no longer hold the detached nodes.
  EXPECT_EQ(v->collision_nodes(), (std::vector<uint32_t>{w.Node(v, "hull"), w.Node(v, "turret")}));
  EXPECT_EQ(v->part_node(5), 0u);
  // Two of the model's twelve nodes are gone, so neither will be handled as part of the vehicle
  // any more.
  EXPECT_EQ(v->all_nodes().size(), 10u);
}

// ---- state messages ----

TEST(VehicleBaseTest, StateMessagesReachTheClass) {
  t_vehicle_world w;
  t_test_vehicle* v = w.Vehicle();
  v->hull.position = t_vec3(1, 2, 3);
  t_msg_data source = t_msg_data::One(2);
  v->Message(MSG_SET_MODE, &source);
  t_state_buffer buffer;
  // The buffer travels as an address in the message's first word, so it has to outlive the call.
  t_msg_data pack = t_msg_data::One(reinterpret_cast<uintptr_t>(&buffer));
  EXPECT_EQ(v->Message(MSG_PACK_STATE, &pack), 0);
  ASSERT_EQ(buffer.size(), 144u);  // the base's record, without events

  t_test_vehicle* other = w.Vehicle("v2");
  // The bytes are copied into a fresh buffer, so the second vehicle gets nothing from the first
  // but the packed record itself.
  t_state_buffer received(std::vector<uint8_t>(buffer.bytes().begin(), buffer.bytes().end()));
  t_msg_data unpack = t_msg_data::One(reinterpret_cast<uintptr_t>(&received));
  EXPECT_EQ(other->Message(MSG_UNPACK_STATE, &unpack), 0);
  // The position set on the first vehicle arrives in the second, which shows that both messages
  // reached the class's own state code.
  EXPECT_EQ(other->hull.position.z, 3.0f);
  // A message without a buffer reaches nothing.
  EXPECT_EQ(other->Message(MSG_UNPACK_STATE, nullptr), 0);
}

}  // namespace
