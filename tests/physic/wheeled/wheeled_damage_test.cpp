// The wheeled chassis's module damage on an armoured car, module by module; the ammunition going
// up once; and the fires of the fire modules, which send the same flame and smoke records from
// every chassis (a tank on fire as well).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "damage_world.h"
#include "vehicle/t_part_table.h"
#include "wheeled/h_wheeled.h"

namespace wheeled_damage_test {

using damage_test::t_damage_world;
using damage_test::t_rider;

// An armoured car on the carrier's model: its engine, ammunition, fuel tank and crew places are
// the model's, the main gun's muzzle is role 3 and the machine-gun point role 5, station 0 holds
// a gun; the destruction class is the vehicles' one.
const t_type_profile PROFILE = t_type_profile::make(2, 2, 541, 5, 2.0f, 25, 90, 28, 0.4f, 0, 1);
const t_name_at NODES[] = {{3, "s_mgun"}, {5, "s_gun_mg"}};
const t_zone_at ZONES[] = {{"db_hull", 1.0f}, {"p_engine", 1.0f}, {"p_ammo", 0.5f}};

// Builds its part table in the constructor, so a case can pick the destruction class. The engine,
// chassis and gun values come from setup() unless params_read() has supplied them.
class t_armoured_car final : public h_wheeled {
 public:
  t_armoured_car(t_create_ctx* ctx, const char* destruction) : h_wheeled(ctx, "i_testcar") {
    m_parts.destruction_class = destruction;
    define_parts(m_parts);
    // The virtual call made from this constructor's body reaches the override below; from the base
    // class's constructor it would not.
    if (!params_read()) setup();
  }
  // Plain values first, build_running_gear() last, so that the axle counts, wheel radius and mass
  // are in place when it runs.
  void setup() override {
    m_mesh_name = "mtlb";
    axle_count = 2;
    steered_axle_count = 1;
    driven_axle_count = 2;
    wheel_radius = 0.6f;
    hull_mass = 7000.0f;
    engine_power = 70000.0f;
    engine_moment = 50.0f;
    min_rotation = 600.0f;
    max_rotation = 3000.0f;
    engine_extra[0] = 0.6f;
    engine_extra[1] = 4000.0f;
    // Gear 7 is the index that the case with the 7.9 draw expects to lose.
    m_engine.top_gear = 7;
    // Gives station 0 a gun to lose: the module test requires its weapon to be non-null before the
    // hit, and the wrecked main gun case expects null after it.
    m_stations[0].weapon_name = "D-81TM";
    build_running_gear();
  }

 private:
  // destruction_class is left out here because the constructor fills it in before define_parts()
  // runs. The profile is held by address, so it must outlive the car; at namespace scope it does.
  t_part_table m_parts{.node_count = 84, .nodes = NODES, .zones = ZONES, .profile = &PROFILE};
};

// The damage world with an armoured car beside its tank: linked, enabled and set up, four riders
// in its crew places.
struct t_car_world : t_damage_world {
  t_armoured_car* car = nullptr;
  std::vector<t_rider*> riders;

  // Passing "-" gives a car that is destroyed without an explosion. The order is fixed: create,
  // link, enable, one tick, and only then the crew.
  explicit t_car_world(const char* destruction = "DET_VEH") {
    t_create_ctx ctx("car", &man, nullptr, nullptr);
    car = Add(new t_armoured_car(&ctx, destruction));
    car->Message(MSG_LINK, nullptr);
    car->Message(MSG_ENABLE, nullptr);
    car->tick(0.025f);
    // A car with fewer than four seats would get fewer riders, so the module test asserts four
    // before it relies on riders[1].
    for (size_t i = 0; i < 4 && i < car->m_seats.size(); ++i) {
      riders.push_back(Rider("rider" + std::to_string(i)));
      // The seat is filled by hand, without a boarding walk; occupant and inside are set together
      // so that the place counts as taken.
      car->m_seats[i].occupant = riders.back();
      car->m_seats[i].inside = 1;
    }
    // Comes after the loop because the seats were written directly, and the crew count has to take
    // in the four riders.
    car->count_crew();
  }
  // Scripts the stream that carries the car's own name. The values must stand in the order in
  // which the code under test draws them.
  void ScriptCar(const std::vector<float>& values) {
    random->script(car->GetName(), values.data(), static_cast<uint32_t>(values.size()));
  }
};

// 1 is an intact module and 0 a destroyed one. The index goes straight into the records, so it
// must lie between 0 and MODULE_COUNT - 1.
float Health(const h_vehicle* v, int32_t i) { return v->module_records()[static_cast<size_t>(i)].health; }

// What a case compares with: the engine and the mounts before the hit.
struct t_before {
  // Held by value: a reference would follow the damage, and the comparisons would then compare the
  // engine with itself.
  t_engine engine;
  h_turret_mount turret;
  h_gun_mount gun;
};

// One hit on one module. The test makes the checks common to the cases, then calls check for what
// this module alone should change.
struct t_module_case {
  const char* name;
  // May be MODULE_COUNT, one past the last module, to show that such an index is ignored.
  int32_t index;
  float amount;
  std::vector<float> draws;  // what the car's random stream returns
  std::function<void(t_car_world&, const t_armoured_car&, const t_before&)> check;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// t_module_case; without it a failure would print the raw bytes of the case.
void PrintTo(const t_module_case& c, std::ostream* os) { *os << c.name; }

class WheeledModuleTest : public ::testing::TestWithParam<t_module_case> {};

// Every case gets a new world, takes a single hit and is compared with the copies made just before
// it, so no case depends on another.
TEST_P(WheeledModuleTest, DamageActsOnTheVehicle) {
  const t_module_case& c = GetParam();
  t_car_world w;
  ASSERT_NE(w.car, nullptr);
  ASSERT_EQ(w.riders.size(), 4u);
  t_armoured_car& car = *w.car;
  // Both are switched on so that the wrecked turret body has something to clear and the
  // half-damaged one something to keep.
  car.stabilizer_fitted = car.stabilizer_aux = 1;
  const t_before before{car.m_engine, car.m_turret_mounts[0], car.m_gun_mounts[0]};
  const uint32_t main_muzzle = car.part_node(ROLE_MAIN_MUZZLE), coax = car.part_node(ROLE_COAX_MUZZLE);
  // A wrecked gun is recognised by its node becoming 0, so the nodes must start non-zero or those
  // cases would pass without any damage.
  ASSERT_NE(main_muzzle, 0u);
  ASSERT_NE(coax, 0u);
  ASSERT_NE(car.m_stations[0].weapon, nullptr);
  w.ScriptCar(c.draws);
  // Cleared after the set-up, so the exact comparisons in the cases see only the bits raised by
  // this one hit.
  car.m_damaged_state = 0;
  car.damage_module(c.index, c.amount, w.shooter);

  // What every case leaves alone unless it is its own.
  if (c.index != MODULE_ENGINE) {
    // Exact equality, not a tolerance: a value that nobody writes keeps its very bits.
    EXPECT_EQ(car.m_engine.torque_scale, before.engine.torque_scale);
  }
  if (c.index != MODULE_TRANSMISSION) {
    for (size_t g = 0; g < t_engine::GEAR_COUNT; ++g)
      EXPECT_EQ(car.m_engine.gear_ratio[g], before.engine.gear_ratio[g]);
  }
  if (c.index != MODULE_TRAVERSE_DRIVE) {
    EXPECT_EQ(car.m_turret_mounts[0].powered_rate, before.turret.powered_rate);
  }
  if (c.index != MODULE_ELEVATION_DRIVE) {
    EXPECT_EQ(car.m_gun_mounts[0].powered_rate, before.gun.powered_rate);
  }
  if (c.index != MODULE_MAIN_GUN) {
    EXPECT_EQ(car.part_node(ROLE_MAIN_MUZZLE), main_muzzle);
  }
  if (c.index != MODULE_COAX) {
    EXPECT_EQ(car.part_node(ROLE_COAX_MUZZLE), coax);
  }
  if (c.index != MODULE_TURRET_BODY) {
    EXPECT_EQ(car.stabilizer_fitted, 1u);
  }
  // Both gunner cases are exempt here, so the light one has to repeat this check for itself.
  if (c.index != MODULE_CREW_GUNNER) {
    for (const t_rider* r : w.riders) EXPECT_TRUE(r->hits.empty());
  }
  // Holds for every case in the table: none of these hits destroys the car, not even 0.95 on the
  // main gun. The ammunition has its own test for that reason.
  EXPECT_EQ(car.m_alive, 1u);
  c.check(w, car, before);
}

// The names become part of the test names, so they must be unique and made of letters and digits
// only.
const t_module_case MODULE_CASES[] = {
    {"Engine",
     MODULE_ENGINE,
     0.5f,
     {},
     [](t_car_world&, const t_armoured_car& car, const t_before& before) {
       const t_engine& fresh = before.engine;
       // Torque is divided by one plus the damage, 1 / 1.5 = 0.6666667, while both friction terms
       // are multiplied by the same 1.5.
       EXPECT_FLOAT_EQ(car.m_engine.torque_scale, 0.6666667f);
       EXPECT_FLOAT_EQ(car.m_engine.friction_linear, fresh.friction_linear * 1.5f);
       EXPECT_FLOAT_EQ(car.m_engine.friction_quartic, fresh.friction_quartic * 1.5f);
       EXPECT_FLOAT_EQ(Health(&car, MODULE_ENGINE), 0.5f);
       // The engine's lost half leaves 36.5 in the sum: 37.5 / 37 = 1.0135135, and half of that is
       // 0.5067568. The next line holds the same result as a literal, so a slip in the formula
       // would show.
       EXPECT_NEAR(car.m_max_strength, (1.0f + 36.5f) / 37.0f * 0.5f, 1e-6f);
       EXPECT_NEAR(car.m_max_strength, 0.5067568f, 1e-6f);
       EXPECT_EQ(car.m_damaged_state, 0x10u);
     }},
    {"Transmission",
     MODULE_TRANSMISSION,
     0.2f,
     {4.0f},  // trunc(8 x 0.5)
     [](t_car_world&, const t_armoured_car& car, const t_before&) {
       EXPECT_EQ(car.m_engine.gear_ratio[4], 0.0f);
       // The neighbouring gear must survive: the hit takes out the one gear drawn, not those below
       // it.
       EXPECT_NE(car.m_engine.gear_ratio[3], 0.0f);
       EXPECT_EQ(car.m_damaged_state, 0x800u);
     }},
    {"TransmissionPastTheTopGear",
     MODULE_TRANSMISSION,
     0.2f,
     {7.9f},
     [](t_car_world&, const t_armoured_car& car, const t_before&) { EXPECT_EQ(car.m_engine.gear_ratio[7], 0.0f); }},
    {"TraverseDrive",
     MODULE_TRAVERSE_DRIVE,
     0.5f,
     {},
     [](t_car_world&, const t_armoured_car& car, const t_before& before) {
       const h_turret_mount& fresh = before.turret;
       // The damage is kept per drive, traverse in slot 0 and elevation in slot 1, and slows
       // powered and manual movement alike: 0.5 divides both rates by 1.5.
       EXPECT_FLOAT_EQ(car.m_mount_damage[0], 0.5f);
       EXPECT_FLOAT_EQ(car.m_turret_mounts[0].powered_rate, fresh.powered_rate / 1.5f);
       EXPECT_FLOAT_EQ(car.m_turret_mounts[0].manual_rate, fresh.manual_rate / 1.5f);
       EXPECT_EQ(car.m_damaged_state, 0x2000u);
     }},
    {"ElevationDrive",
     MODULE_ELEVATION_DRIVE,
     0.25f,
     {},
     [](t_car_world&, const t_armoured_car& car, const t_before& before) {
       const h_gun_mount& fresh = before.gun;
       EXPECT_FLOAT_EQ(car.m_mount_damage[1], 0.25f);
       EXPECT_FLOAT_EQ(car.m_gun_mounts[0].powered_rate, fresh.powered_rate / 1.25f);
       EXPECT_FLOAT_EQ(car.m_gun_mounts[0].manual_rate, fresh.manual_rate / 1.25f);
       EXPECT_EQ(car.m_damaged_state, 0x2000u);
     }},
    {"FuelTank",
     MODULE_FUEL_TANK,
     0.3f,
     {},
     [](t_car_world&, const t_armoured_car& car, const t_before&) {
       // The leak is 100 times the condition lost, 0.3 x 100 = 30. The next case shows the limit:
       // a hit of 3.0 can take no more than the whole 1.0, so it gives 100 and not 300.
       EXPECT_NEAR(car.m_fuel_leak, 30.0f, 1e-4f);
       EXPECT_EQ(car.m_damaged_state, 0x1000u);
     }},
    {"FuelTankPastItsCondition",
     MODULE_FUEL_TANK,
     3.0f,
     {},
     [](t_car_world&, const t_armoured_car& car, const t_before&) { EXPECT_FLOAT_EQ(car.m_fuel_leak, 100.0f); }},
    {"Cooler",
     MODULE_COOLER,
     0.25f,
     {},
     [](t_car_world&, const t_armoured_car& car, const t_before&) { EXPECT_FLOAT_EQ(car.m_engine.cooling, 0.75f); }},
    {"BallisticComputer",
     MODULE_BALLISTIC_COMPUTER,
     0.5f,
     {0.9f},
     [](t_car_world&, const t_armoured_car& car, const t_before&) {
       EXPECT_FLOAT_EQ(car.m_aims[0].time_factor, 1.2f);
     }},
    {"TurretBodyWrecked",
     MODULE_TURRET_BODY,
     0.95f,
     {},
     [](t_car_world&, const t_armoured_car& car, const t_before&) {
       // Together with the next case this brackets the limit: 0.95 clears both stabilizer fields,
       // 0.5 leaves them on.
       EXPECT_EQ(car.stabilizer_fitted, 0u);
       EXPECT_EQ(car.stabilizer_aux, 0u);
     }},
    {"TurretBodyHalf",
     MODULE_TURRET_BODY,
     0.5f,
     {},
     [](t_car_world&, const t_armoured_car& car, const t_before&) {
       EXPECT_EQ(car.stabilizer_fitted, 1u);
       EXPECT_EQ(car.stabilizer_aux, 1u);
     }},
    {"MainGunWrecked",
     MODULE_MAIN_GUN,
     0.95f,
     {},
     [](t_car_world&, const t_armoured_car& car, const t_before&) {
       EXPECT_EQ(car.part_node(ROLE_MAIN_MUZZLE), 0u);
       EXPECT_EQ(car.m_stations[0].weapon, nullptr);
       EXPECT_EQ(car.m_damaged_state, 0x40u);
     }},
    {"MachineGunPointWrecked",
     MODULE_COAX,
     0.75f,
     {},
     [](t_car_world&, const t_armoured_car& car, const t_before&) {
       // The machine gun is lost at 0.75 but not at 0.5, and it raises the same 0x40 bit as the
       // main gun.
       EXPECT_EQ(car.part_node(ROLE_COAX_MUZZLE), 0u);
       EXPECT_EQ(car.m_damaged_state, 0x40u);
     }},
    {"MachineGunPointHalf",
     MODULE_COAX,
     0.5f,
     {},
     [](t_car_world&, const t_armoured_car& car, const t_before&) { EXPECT_NE(car.part_node(ROLE_COAX_MUZZLE), 0u); }},
    {"GunnerPlaceLightly",
     MODULE_CREW_GUNNER,
     0.3f,
     {},
     [](t_car_world& w, const t_armoured_car&, const t_before&) {
       // Exactly 0.3 does not reach the gunner, while 0.31 in the next case does: the limit itself
       // is still harmless.
       for (const t_rider* r : w.riders) EXPECT_TRUE(r->hits.empty());
     }},
    {"GunnerPlace",
     MODULE_CREW_GUNNER,
     0.31f,
     {},
     [](t_car_world& w, const t_armoured_car&, const t_before&) {
       // The gunner's place is seat 1, filled by riders[1]. The energy is 3.0 for a damage of
       // 0.31, and the shooter is passed on to the rider.
       ASSERT_EQ(w.riders[1]->hits.size(), 1u);
       const t_hit& h = w.riders[1]->hits[0];
       EXPECT_EQ(h.kind, 0u);
       EXPECT_FLOAT_EQ(h.energy, 3.0f);
       EXPECT_EQ(h.shooter, w.shooter);
       for (size_t i : {0u, 2u, 3u}) EXPECT_TRUE(w.riders[i]->hits.empty());
     }},
    {"PastTheTable",
     MODULE_COUNT,
     1.0f,
     {},
     [](t_car_world&, const t_armoured_car& car, const t_before&) {
       // A full 1.0 was dealt, so any module reached by mistake would show here.
       for (int32_t i = 0; i < MODULE_COUNT; ++i) EXPECT_EQ(Health(&car, i), 1.0f);
       EXPECT_EQ(car.m_damaged_state, 0u);
     }},
};

INSTANTIATE_TEST_SUITE_P(Modules, WheeledModuleTest, ::testing::ValuesIn(MODULE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WheeledAmmunitionTest, TheAmmunitionGoesUpOnce) {
  t_car_world w;
  t_armoured_car& car = *w.car;
  // The hit below names no shooter, so the kill recorded at the end is credited through this
  // field. The test without a destruction class leaves it alone and expects no kill.
  car.m_last_shooter = w.shooter;
  // Brake and gear flag start at the opposite of what the destruction sets, so the checks prove a
  // change.
  car.hull.brake = 0;
  car.hull.gear_flag = 1;
  // A hundredth is enough: any damage to intact ammunition here destroys the whole car, whatever
  // the amount.
  car.damage_module(MODULE_AMMUNITION, 0.01f, nullptr);

  EXPECT_EQ(car.m_alive, 0u);
  EXPECT_EQ(car.m_max_strength, 0.0f);
  EXPECT_EQ(car.m_engine.destroyed, 1);
  EXPECT_EQ(car.hull.brake, 1.0f);
  EXPECT_EQ(car.hull.gear_flag, 0);
  EXPECT_EQ(car.external_hold, 1);
  // Masked, unlike in the module cases: these bits must be set, and others may be as well.
  EXPECT_EQ(car.m_damaged_state & 0xA060u, 0xA060u);
  for (int32_t i = 0; i < MODULE_COUNT; ++i) EXPECT_EQ(Health(&car, i), 0.0f) << i;
  // Every crew place took its 1.0: each occupant was hit once.
  for (const t_rider* r : w.riders) EXPECT_EQ(r->hits.size(), 1u);
  // A reference, not a copy, so the size check after the second hit looks at the same list again.
  const std::vector<t_hole_decal>& decals = *w.mesh->decals(car.model_instance());
  ASSERT_EQ(decals.size(), 1u);
  EXPECT_EQ(decals[0].direction, t_vec3(0, -1, 0));
  EXPECT_EQ(decals[0].size_one, 3.0f);
  EXPECT_EQ(decals[0].size_two, 0.5f);
  EXPECT_EQ(decals[0].colour, 0xff000000u);
  ASSERT_EQ(w.explgen->spawned().size(), 1u);
  t_effect_explosion effect(nullptr, nullptr, t_vec3(), t_vec3(), 0, 0, t_vec3());
  // Must stop the test before the copy below, which reads sizeof effect bytes from the record.
  ASSERT_EQ(w.explgen->spawned()[0].size(), sizeof effect);
  std::memcpy(static_cast<void*>(&effect), w.explgen->spawned()[0].data(), sizeof effect);
  EXPECT_EQ(effect.head.type, EFFECT_EXPLOSION);
  EXPECT_EQ(effect.speed, 1000.0f);
  EXPECT_EQ(effect.material, 11u);
  EXPECT_EQ(effect.direction, t_vec3(0, 1, 0));
  EXPECT_EQ(effect.normal, t_vec3(0, 1, 0));
  // The pointers come out of copied bytes, so they are only tested for null and not followed.
  EXPECT_NE(effect.weapon, nullptr);
  EXPECT_NE(effect.ammo, nullptr);
  EXPECT_EQ(w.statistic->recorded(STAT_KILLERS), 1u);

  // Nothing left to go up: only the clamp.
  car.damage_module(MODULE_AMMUNITION, 0.5f, nullptr);
  EXPECT_EQ(Health(&car, MODULE_AMMUNITION), 0.0f);
  EXPECT_EQ(w.explgen->spawned().size(), 1u);
  EXPECT_EQ(decals.size(), 1u);
  EXPECT_EQ(w.statistic->recorded(STAT_KILLERS), 1u);
  for (const t_rider* r : w.riders) EXPECT_EQ(r->hits.size(), 1u);
}

TEST(WheeledAmmunitionTest, WithoutADestructionClassInTheTableNothingExplodesButTheCarIsDestroyed) {
  t_car_world w("-");
  t_armoured_car& car = *w.car;
  car.damage_module(MODULE_AMMUNITION, 0.01f, nullptr);
  EXPECT_EQ(car.m_alive, 0u);
  EXPECT_EQ(car.m_engine.destroyed, 1);
  EXPECT_TRUE(w.explgen->spawned().empty());
  // Nobody to credit.
  EXPECT_EQ(w.statistic->recorded(STAT_KILLERS), 0u);
}

// ---- fires ----

struct t_puff {
  // The zero arguments are placeholders that let Puffs declare a record and then copy the spawned
  // bytes over it.
  t_effect_puff puff{t_vec3(), t_vec3(), 0, 0, 0, 0, 0, 0};
};

// Picks the puffs out of everything spawned so far and keeps their order, on which
// ExpectFireRecords relies. Nothing is cleared, so later calls return the earlier puffs too.
std::vector<t_effect_puff> Puffs(i_explgen* explgen) {
  std::vector<t_effect_puff> out;
  for (const auto& bytes : explgen->spawned()) {
    t_puff p;
    // The size is tested before the copy so that it cannot read past a shorter record; the type
    // test after it drops other effects that happen to be as long.
    if (bytes.size() != sizeof p.puff) continue;
    std::memcpy(static_cast<void*>(&p.puff), bytes.data(), sizeof p.puff);
    if (p.puff.head.type == EFFECT_PUFF) out.push_back(p.puff);
  }
  return out;
}

void ExpectFireRecords(const std::vector<t_effect_puff>& puffs, float angle, const t_vec3& at) {
  // Exactly one flame followed by one smoke, so this fits only after a single burn_modules() call.
  // A failed assertion leaves this helper, not the calling test.
  ASSERT_EQ(puffs.size(), 2u);
  const t_effect_puff& flame = puffs[0];
  const t_effect_puff& smoke = puffs[1];
  EXPECT_EQ(flame.head.size, 56u);
  EXPECT_EQ(flame.position, at);
  // The angle is a heading on the ground: sine on x and cosine on z, a length of 1. Flame and
  // smoke share it and differ in the upward part, 10 against 5.
  EXPECT_FLOAT_EQ(flame.vector.x, std::sin(angle));
  EXPECT_FLOAT_EQ(flame.vector.y, 10.0f);
  EXPECT_FLOAT_EQ(flame.vector.z, std::cos(angle));
  EXPECT_EQ(flame.e, 0u);
  EXPECT_FLOAT_EQ(flame.f, 10.0f);
  EXPECT_FLOAT_EQ(flame.g, 1.5f);
  EXPECT_EQ(flame.h, 1u);
  EXPECT_FLOAT_EQ(flame.i, 0.6f);
  EXPECT_EQ(flame.j, 1u);
  EXPECT_EQ(smoke.position, at);
  EXPECT_FLOAT_EQ(smoke.vector.x, std::sin(angle));
  EXPECT_FLOAT_EQ(smoke.vector.y, 5.0f);
  EXPECT_FLOAT_EQ(smoke.vector.z, std::cos(angle));
  EXPECT_EQ(smoke.e, 2u);
  EXPECT_FLOAT_EQ(smoke.f, 0.5f);
  EXPECT_FLOAT_EQ(smoke.g, 0.2f);
  EXPECT_EQ(smoke.h, 0u);
  EXPECT_FLOAT_EQ(smoke.i, 0.8f);
  EXPECT_EQ(smoke.j, 1u);
}

TEST(BurningTest, IntactFireModulesBurnNothing) {
  t_car_world w;
  // 80 x 0.025 s is two seconds, long enough for the once-a-second damage to have shown.
  for (int i = 0; i < 80; ++i) w.car->burn_modules(0.025f);
  EXPECT_TRUE(w.explgen->spawned().empty());
  for (int32_t m = 0; m < MODULE_COUNT; ++m) EXPECT_EQ(Health(w.car, m), 1.0f);
}

// A fire of 0.5: the engine (drawn as module 0) takes dt x 0.5 once a second and the crew is
// told; each tick puts flame and smoke on it.
TEST(BurningTest, AFireDamagesAModuleOnceASecondAndPutsFlameAndSmokeOnIt) {
  t_car_world w;
  t_armoured_car& car = *w.car;
  car.damage_module(22, 0.5f, nullptr);
  t_vec3 engine;
  // Taken before the fire burns, as the place where both puffs must appear; 0 is the success
  // result.
  ASSERT_EQ(car.get_module_position(MODULE_ENGINE, &engine), 0);
  const float angle = 1.0f;
  // One pair for each of the two burn_modules() calls: 0.0 picks the engine, then comes the
  // heading of the puffs.
  w.ScriptCar({0.0f, angle, 0.0f, angle});
  car.m_notify_ready = 0;  // the notification waits, so that it shows
  car.burn_modules(0.1f);
  // The first call already does damage, without waiting for a second to pass: 1 - 0.1 x 0.5 =
  // 0.95.
  EXPECT_FLOAT_EQ(Health(&car, MODULE_ENGINE), 0.95f);
  EXPECT_EQ(car.pending_notification(), 0xffffffffu);
  ExpectFireRecords(Puffs(w.explgen), angle, engine);
  // Within the second: flame and smoke again, no more damage.
  car.burn_modules(0.1f);
  EXPECT_FLOAT_EQ(Health(&car, MODULE_ENGINE), 0.95f);
  // Two from each call, since the spawned records add up.
  EXPECT_EQ(Puffs(w.explgen).size(), 4u);
}

TEST(BurningTest, ATankOnFireSendsTheSameRecords) {
  t_damage_world w;
  h_tracked* tank = w.tank;
  tank->damage_module(22, 0.5f, nullptr);
  t_vec3 engine;
  ASSERT_EQ(tank->get_module_position(MODULE_ENGINE, &engine), 0);
  const size_t before = w.explgen->spawned().size();
  // Lighting the fire spawns nothing by itself, so the records checked below come from
  // burn_modules() alone.
  ASSERT_EQ(before, 0u);
  const float angle = 2.5f;
  // The tank needs one value more than the car, between the module and the heading. Without the
  // 1.0 the engine's damage would use up the angle and the puffs would head elsewhere.
  w.Script({0.0f, 1.0f, angle});  // the engine's damage draws its charge
  tank->burn_modules(0.1f);
  ExpectFireRecords(Puffs(w.explgen), angle, engine);
}

}  // namespace wheeled_damage_test
