// The armoured car "i_brdm": two axles, both driven, the front one steered, a turret with a
// heavy machine gun. Its profile, part table, sheet row and chassis values. Its part table also
// writes the suspension and engine figures over the creation record's.
#include "h_factory.h"
#include "h_wheeled_type.h"

namespace {

const char* const CAMERAS[4] = {"s_camera_driver0", "s_camera_gunner0", "s_camera_commander0", "s_camera_aamg"};

const t_type_profile PROFILE = t_type_profile::make(2, 54, 1549, 4, 2.0f, 25, 50, 25, 0.3f, 0, 1);

// "d_wheel_1" stands at roles 9 and 17: both receive its node.
const t_name_at NODES[] = {
    {1, "db_head"},
    {2, "db_gun"},
    {4, "d_"},
    {8, "d_wheel_4"},
    {9, "d_wheel_1"},
    {10, "d_wheel_2"},
    {11, "d_wheel_6"},
    {12, "d_wheel_7"},
    {13, "d_wheel_8"},
    {14, "d_wheel_9"},
    {15, "d_wheel_10"},
    {16, "d_wheel_11"},
    {17, "d_wheel_1"},
    {18, "d_wheel_13"},
    {19, "d_wheel_14"},
    {20, "d_wheel_15"},
    {21, "d_wheel_16"},
    {22, "d_wheel_17"},
    {23, "d_wheel_18"},
    {24, "d_wheel_19"},
    {25, "d_wheel_20"},
    {26, "d_wheel_21"},
    {27, "d_wheel_22"},
    {28, "d_wheel_12"},
    {31, "d_bridge0"},
    {32, "d_bridge1"},
    {33, "d_bridge_1"},
    {34, "d_suspension_9"},
    {35, "d_suspension_10"},
    {36, "d_suspension_11"},
    {37, "d-"},
    {38, "d-"},
    {42, "d-"},
};

const t_name_at SOUNDS[] = {{0, "Track01"}, {1, "Track01"}, {6, "Careng01"}, {11, "CrashTechGroan06"}};

constexpr t_vehicle_zones ZONES = vehicle_zones("db_head", 0.5f);

void TypeValues(h_vehicle& vehicle) {
  h_wheeled& v = static_cast<h_wheeled&>(vehicle);
  set_axles(v, 2, 1, 0, 2);
  set_float_sections(v, {2.0f, -1.0f, 4.0f}, {2.3f, 1.3f, 5.0f});
  set_armour_values(v, {0.01f, 0.01f, 0.01f}, 0.03f);
  v.m_integrity_loss = 0.7f;
  v.m_fire_control = 1;
  v.m_gun_mounts[0].pitch_min = -1.4f;
  set_truck_load_factors(v);
  v.spring_stiffness = 200000.0f;
  v.wheel_inertia = 100.0f;
  v.up_damping = 15000.0f;
  v.down_damping = 1500.0f;
  v.engine_moment = 50.0f;
  v.engine_power = 70000.0f;
  set_carrier_factors(v);
}

const t_part_table PARTS{
    .node_count = 84,
    .nodes = NODES,
    .sounds = SOUNDS,
    .zones = ZONES.span(),
    .report_mask = ~((1u << 7) | (1u << 9) | (1u << 10)),
    .destruction_class = "DET_VEH",
    .sight_nodes = {CAMERAS[0], CAMERAS[1], CAMERAS[2], CAMERAS[3]},
    .profile = &PROFILE,
    .type_values = &TypeValues,
};

const t_sheet_station STATIONS[] = {
    {0, "NSVT", {1000, SHEET_KEEP, SHEET_KEEP, SHEET_KEEP, SHEET_KEEP}},
};
const t_type_sheet SHEET{
    .class_name = "i_brdm",
    .sights = {"none", "none", "none", "none"},
    .stations = STATIONS,
    .armour_max = {0.01f, 0.01f, 0.01f},
    .inner_armour = 0.03f,
    .fire_modulation = 0.15f,
    .fire_decay = 0.04f,
    .fire_fighting = 0,
    .movement_sound = "Track01",
};
[[maybe_unused]] const bool SHEET_REGISTERED = register_type_sheet(SHEET);

const t_wheeled_values VALUES{
    .engine_power = 70000.0f,
    .engine_moment = 50.0f,
    .hull_mass = 15000.0f,
    .hull_inertia = {20000.0f, 20000.0f, 7000.0f},
    .hull_position = {0.0f, 0.0f, 150.0f},
    .wheel_mass = 200.0f,
    .spring_stiffness = 200000.0f,
    .up_damping = 15000.0f,
    .down_damping = 1500.0f,
    .suspension_min = -0.4f,
    .suspension_max = 0.3f,
    .adhesion = 1.0f,
    .clears_stabilizer = true,
};

}  // namespace

const t_wheeled_type WHEELED_BRDM{"i_brdm", "brdm", &PARTS, &SHEET, &VALUES};

REGISTER_CLASS("i_brdm", &h_wheeled_type::Create<WHEELED_BRDM>);
