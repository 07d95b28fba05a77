// The light car "i_def": two axles, both driven, the front one steered. Its profile, part table,
// sheet row and chassis values.
#include "h_factory.h"
#include "h_wheeled_type.h"

namespace {

const char* const CAMERAS[4] = {"s_camera_driver0", "s_camera_gunner0", "s_camera_commander0", "s_camera_aamg"};

const t_type_profile PROFILE = t_type_profile::make(2, 0, 1, 2, 5.0f, 25, 50, 25, 0.1f, 3, 16);

const t_name_at NODES[] = {
    {1, "db_-"},
    {2, "d_"},
    {3, "s_"},
    {4, "s_"},
    {7, "d_front_wheel_l"},
    {8, "d_front_wheel_r"},
    {9, "d_rear_wheel_l"},
    {10, "d_rear_wheel_r"},
    {11, "d_wheel_6"},
    {12, "d_wheel_3"},
    {28, ""},
    {31, "d_front_axle"},
    {32, "d_rear_axle"},
    {60, "d_-"},
    {61, "d_-"},
    {62, "d_-"},
    {63, "d_-"},
    {64, "d_-"},
    {65, "d_-"},
    {66, "d_-"},
    {67, "d_-"},
};

const t_name_at SOUNDS[] = {{6, "Careng01"}, {11, "CrashTechGroan06"}, {15, "Carbeep01"}};

constexpr t_vehicle_zones ZONES = vehicle_zones("db_roof", 2.0f);

void TypeValues(h_vehicle& vehicle) {
  h_wheeled& v = static_cast<h_wheeled&>(vehicle);
  set_axles(v, 2, 1, 0, 2);
  set_float_sections(v, {0.9f, -0.5f, 0.9f}, {0.4f, 0.2f, 0.4f});
  set_armour_values(v, {0.001f, 0.001f, 0.001f}, 0.01f);
  v.m_integrity_loss = 0.7f;
  set_truck_load_factors(v);
}

const t_part_table PARTS{
    .node_count = 84,
    .nodes = NODES,
    .sounds = SOUNDS,
    .zones = ZONES.span(),
    .report_mask = 0x5815u,
    .destruction_class = "-",
    .sight_nodes = {CAMERAS[0], CAMERAS[1], CAMERAS[2], CAMERAS[3]},
    .profile = &PROFILE,
    .type_values = &TypeValues,
};

const t_type_sheet SHEET{
    .class_name = "i_def",
    .sights = {"none", "none", "none", "none"},
    .armour_max = {0.001f, 0.001f, 0.001f},
    .inner_armour = 0.01f,
    .fire_modulation = 1.5f,
    .fire_decay = 1.0f,
    .fire_fighting = 0,
    .movement_sound = "move_tank2",
};
[[maybe_unused]] const bool SHEET_REGISTERED = register_type_sheet(SHEET);

const t_wheeled_values VALUES{
    .engine_power = 30000.0f,
    .engine_moment = 20.0f,
    .hull_mass = 1900.0f,
    .hull_inertia = {2000.0f, 2000.0f, 1300.0f},
    .hull_position = {270.0f, 0.0f, 0.0f},
    .wheel_mass = 100.0f,
    .spring_stiffness = 70000.0f,
    .up_damping = 10000.0f,
    .down_damping = 1000.0f,
    .suspension_min = -0.3f,
    .suspension_max = 0.3f,
    .adhesion = 1.0f,
    .clears_stabilizer = false,
};

}  // namespace

const t_wheeled_type WHEELED_DEF{"i_def", "def", &PARTS, &SHEET, &VALUES};

REGISTER_CLASS("i_def", &h_wheeled_type::Create<WHEELED_DEF>);
