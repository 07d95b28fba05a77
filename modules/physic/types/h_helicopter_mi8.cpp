// The helicopter "i_mi8": its part table, sheet row and chassis values. Three landing-gear
// wheels, a main rotor of five blades and a tail rotor of three, two rocket pods (stations 6
// and 7) and the crew places of pilot, gunner, commander and loader.
#include "h_factory.h"
#include "helicopter/h_helicopter.h"
#include "vehicle/t_part_table.h"
#include "vehicle/t_type_sheet.h"

namespace {

const t_type_profile PROFILE = t_type_profile::make(4, 9, 3, 11, 5.0f, 25, 70, 25, 0.5f, 3, 1);

const t_name_at NODES[] = {
    {2, "d_gun"},
    {4, "-"},
    {5, "s_mgun_2"},
    {6, "s_gun_mg"},
    {7, "d_shassi_l"},
    {8, "d_shassi_r"},
    {9, "d_shassi_center01"},
    {55, "s_raketa0"},
    {56, "s_raketa1"},
    {72, "d_rotor"},
    {73, "d_rotor_hvost"},
    {74, "d_lopast_01"},
    {75, "d_lopast_02"},
    {76, "d_lopast_03"},
    {77, "d_lopast_04"},
    {78, "d_lopast_05"},
    {79, "d_vint_hvost_01"},
    {80, "d_vint_hvost_02"},
    {81, "d_vint_hvost_03"},
};

const t_name_at MODULES[] = {
    {1, "-"},    {2, "-"},  {3, "-"},  {4, "-"},  {5, "-"},        {6, "p_-"}, {7, "p_-"}, {11, "-"},
    {12, "p_-"}, {13, "-"}, {20, "-"}, {25, "-"}, {28, "p_trail"}, {29, "-"},  {30, "-"},  {31, "-"},
};

const t_name_at SOUNDS[] = {{0, "Chopper01"}, {1, "Chopper01"}, {6, "Turbine01"}, {15, "-"}};

const t_zone_at ZONES[] = {
    {"d_head", 0.3f},   {"db_hull", 1.0f},  {"p_engine", 1.0f},    {"p_ammo", 2.0f},
    {"p_driver", 1.0f}, {"p_gunner", 1.0f}, {"p_commander", 1.0f},
};

constexpr int32_t ROCKETS = 10000;  // per pod, after a load
constexpr size_t HOLLOW_CHARGE = 2;

void TypeValues(h_vehicle& vehicle) {
  h_helicopter& v = static_cast<h_helicopter&>(vehicle);
  v.gear_wheel_count = 3;
  v.blade_count = 8;
  v.main_blade_count = 5;
  v.spring_stiffness = 300000.0f;
  v.up_damping = 50000.0f;
  v.down_damping = 5000.0f;
  v.suspension_min = -0.3f;
  v.suspension_max = 0.1f;
  v.dust_scale = 15.0f;
  v.mark_spacing = 1.5f;
  v.stabilizer_fitted = 0;
  v.stabilizer_aux = 0;
  v.stations_bound_early = 1;
  for (size_t i = 0; i < 3; ++i) v.m_armour_max[i] = 0.01f;
  v.m_inner_armour = 0.01f;
  v.m_integrity_loss = 0.6f;
  for (size_t b : {6u, 7u}) {
    v.m_stations[b].weapon_name = "VRL57";
    v.m_stations[b].slots[HOLLOW_CHARGE].count = ROCKETS;
  }
}

const t_part_table PARTS{
    .node_count = 84,
    .nodes = NODES,
    .modules = MODULES,
    .sounds = SOUNDS,
    .zones = ZONES,
    .report_mask = ~((1u << 3) | (1u << 7) | (1u << 9)),
    .destruction_class = "DET_HELIC",
    .sight_nodes = {"s_camera_driver0", "s_camera_gunner0", "s_camera_commander0", "s_camera_commander0"},
    .profile = &PROFILE,
    .type_values = &TypeValues,
};

const t_sheet_station STATIONS[] = {
    {6, "VRL57", {SHEET_KEEP, SHEET_KEEP, 1000, SHEET_KEEP, SHEET_KEEP}},
    {7, "VRL57", {SHEET_KEEP, SHEET_KEEP, 1000, SHEET_KEEP, SHEET_KEEP}},
};
const t_type_sheet SHEET{
    .class_name = "i_mi8",
    .sights = {"human", "1g46", "human", "pzu"},
    .stations = STATIONS,
    .armour_max = {0.01f, 0.01f, 0.01f},
    .inner_armour = 0.01f,
    .fire_modulation = 0.1f,
    .fire_decay = 0.1f,
    .fire_fighting = 0,
    .movement_sound = "Track01",
};
[[maybe_unused]] const bool SHEET_REGISTERED = register_type_sheet(SHEET);

class h_helicopter_mi8 final : public h_helicopter {
 public:
  explicit h_helicopter_mi8(t_create_ctx* ctx) : h_helicopter(ctx, "i_mi8") {
    define_parts(PARTS);
    if (!params_read()) setup();
  }

  void setup() override {
    apply_type_sheet(*this, SHEET);
    m_mesh_name = "mi8";
    engine_power = 100000.0f;
    engine_moment = 5000.0f;
    min_rotation = 1000.0f;
    max_rotation = 6000.0f;
    current_rotation = 0;
    engine_extra[0] = 0.6f;
    engine_extra[1] = 4000.0f;
    hull_mass = 15000.0f;
    hull_inertia = {20000.0f, 20000.0f, 10000.0f};
    hull_position = {50.0f, 0.0f, 150.0f};
    initial_angles = {};
    wheel_radius = 0.6f;
    wheel_mass = 200.0f;
    spring_stiffness = 300000.0f;
    wheel_inertia = 100.0f;
    up_damping = 50000.0f;
    down_damping = 5000.0f;
    suspension_min = -0.3f;
    suspension_max = 0.1f;
    damper_max_force = 100000.0f;
    wheel_max_time = 0.01f;
    stabilizer_fitted = 0;
    stabilizer_aux = 0;
    build_running_gear();
  }

  static h_object* Create(t_create_ctx* ctx) { return new (std::nothrow) h_helicopter_mi8(ctx); }
};

}  // namespace

REGISTER_CLASS("i_mi8", &h_helicopter_mi8::Create);
