// The tracked armoured carrier "i_mtlb": its camera names, profile, part table, sheet row and
// chassis values. Its road wheels and track modules carry names of their own.
#include "h_factory.h"
#include "h_tracked_type.h"

namespace {

// The four crew places' cameras: driver, gunner, commander, fourth place.
const char* const CAMERAS[4] = {"s_camera_driver", "s_camera_gunner", "s_camera_commander", "s_camera_aamg"};

const t_type_profile PROFILE = t_type_profile::make(2, 2, 541, 5, 2.0f, 25, 90, 28, 0.4f, 0, 1);

const t_name_at NODES[] = {
    {1, "d_head_0"},
    {2, "d_mgun"},
    {3, "s_mgun"},
    {5, "s_gun_mg"},
    {6, "s_gun_mg"},
    {7, "d_wheel_l_1"},
    {8, "d_wheel_l_2"},
    {9, "d_wheel_l_3"},
    {10, "d_wheel_l_4"},
    {11, "d_wheel_l_5"},
    {12, "d_wheel_l_6"},
    {13, "d_wheel_l_7"},
    {14, "d_wheel_l_0"},
    {15, "d_wheel_r_1"},
    {16, "d_wheel_r_2"},
    {17, "d_wheel_r_3"},
    {18, "d_wheel_r_4"},
    {19, "d_wheel_r_5"},
    {20, "d_wheel_r_6"},
    {21, "d_wheel_r_7"},
    {22, "d_wheel_r_0"},
    {43, "s_sight_horiz_commander"},
    {44, "s_camera_commander"},
    {55, "s_raketa0"},
    {56, "s_raketa1"},
    {68, "s_light_0"},
    {69, "s_light_1"},
    {70, "s_light_2"},
    {71, "s_light_3"},
};

const t_name_at MODULES[] = {
    {1, "p_lwheels"},
    {2, "p_rwheels"},
};

const t_name_at SOUNDS[] = {
    {0, "Track01"}, {1, "Track01"}, {6, "Dis02"}, {11, "CrashTechGroan06"}, {15, "Carbeep01"},
};

const t_zone_at ZONES[] = {
    {"d_head_0", 0.3f},  {"db_hull", 1.0f},     {"p_engine", 1.0f}, {"p_lwheels", 0.5f},
    {"p_rwheels", 0.5f}, {"p_rothead", 0.8f},   {"p_ammo", 0.5f},   {"p_driver", 1.0f},
    {"p_gunner", 1.0f},  {"p_commander", 1.0f}, {"p_rotgun", 1.0f},
};

void TypeValues(h_vehicle& vehicle) {
  h_tracked& v = static_cast<h_tracked&>(vehicle);
  set_wheel_counts(v, 16, 12);
  v.trail_style = 6;
  v.left_track.open_chain = v.right_track.open_chain = 1;
  v.left_track.sprocket_index = v.right_track.sprocket_index = 7;
  v.spring_stiffness = 50000.0f;
  v.up_damping = 5000.0f;
  v.down_damping = 1000.0f;
  v.engine_power = 300000.0f;
  set_armour_values(v, {0.015f, 0.015f, 0.015f}, 0.03f);
  v.m_integrity_loss = 0.6f;
  v.m_fire_control = 0;
  set_carrier_factors(v);
}

const t_part_table PARTS{
    .node_count = 84,
    .nodes = NODES,
    .modules = MODULES,
    .sounds = SOUNDS,
    .zones = ZONES,
    .report_mask = ~((1u << 7) | (1u << 9) | (1u << 10)),
    .destruction_class = "DET_VEH",
    .sight_nodes = {CAMERAS[0], CAMERAS[1], CAMERAS[2], CAMERAS[3]},
    .profile = &PROFILE,
    .type_values = &TypeValues,
};

const t_sheet_station STATIONS[] = {
    {0, "PKT", {1000, SHEET_KEEP, SHEET_KEEP, SHEET_KEEP, SHEET_KEEP}},
};
const t_type_sheet SHEET{
    .class_name = "i_mtlb",
    .sights = {"none", "none", "none", "none"},
    .stations = STATIONS,
    .armour_max = {0.015f, 0.015f, 0.015f},
    .inner_armour = 0.03f,
    .fire_modulation = 0.09f,
    .fire_decay = 0.1f,
    .fire_fighting = 0,
    .gun_stabilizer = {0, 0},
    .movement_sound = "Track01",
};
[[maybe_unused]] const bool SHEET_REGISTERED = register_type_sheet(SHEET);

const t_tracked_values VALUES{
    .engine_power = 300000.0f,
    .engine_moment = 60.0f,
    .min_rotation = 600.0f,
    .max_rotation = 5500.0f,
    .current_rotation = 600.0f,
    .hull_mass = 12000.0f,
    .hull_inertia = {20000.0f, 20000.0f, 12000.0f},
    .hull_position = {20.0f, 0.0f, 50.0f},
    .spring_stiffness = 50000.0f,
    .wheel_inertia = 100.0f,
    .up_damping = 5000.0f,
    .down_damping = 1000.0f,
    .suspension_min = -0.6f,
    .suspension_max = 0.3f,
    .caterpillar_width = 0.5f,
    .caterpillar_height = 0.05f,
    .adhesion = 1.1f,
};

}  // namespace

const t_tracked_type TRACKED_MTLB{"i_mtlb", "mtlb", &PARTS, &SHEET, &VALUES};

REGISTER_CLASS("i_mtlb", &h_tracked_type::Create<TRACKED_MTLB>);
