// The tank "i_leo": its camera names, profile, part table, sheet row and chassis values; two
// smoke dischargers.
#include "h_factory.h"
#include "h_tracked_type.h"

namespace {

// The four crew places' cameras: driver, gunner, commander, fourth place.
const char* const CAMERAS[4] = {"s_camera_driver0", "s_camera_gunner0", "s_camera_commander0", "s_camera_aamg"};

const t_type_profile PROFILE = t_type_profile::make(16, 59, 2109, 0, 2.0f, 22, 55, 28, 1.6f, 0, 1);

const t_name_at NODES[] = {
    {0, "db_hull_0"},    {1, "db_head_0"},    {2, "db_gun_0"},        {4, "s_gun"},          {5, "s_gun_k"},
    {6, "s_gun_k"},      {7, "d_wheel_6"},    {9, "d_wheel_4"},       {10, "d_wheel_3"},     {11, "d_wheel_2"},
    {12, "d_wheel_1"},   {13, "d_wheel_0"},   {14, "d_wheel_back_0"}, {15, "d_wheel_17"},    {16, "d_wheel_16"},
    {17, "d_wheel_7"},   {18, "d_wheel_14"},  {19, "d_wheel_13"},     {21, "d_wheel_11"},    {22, "d_wheel_10"},
    {23, "d_wheel_9"},   {24, "d_wheel_8"},   {25, "d_wheel_back_1"}, {27, "d_wheel_18"},    {28, "d_wheel_15"},
    {37, "d_mgun_1"},    {38, "d_mgun_0"},    {41, "s_mgun"},         {43, "d_periscope_0"}, {49, "d_-"},
    {53, "s_gun_smk_0"}, {54, "s_gun_smk_1"}, {57, "s_smoke"},        {68, "d_light_0"},     {69, "d_light_1"},
    {70, "d_-"},         {71, "d_-"},
};

const t_name_at MODULES[] = {
    {32, "p_gunback"},
};

const t_name_at SOUNDS[] = {
    {0, "move_tank1"},
    {1, "move_tank1"},
};

const t_zone_at ZONES[] = {
    {"db_head_0", 1.0f},   {"db_hull_0", 1.0f}, {"p_engine", 1.0f},   {"p_lcat", 0.5f},    {"p_rcat", 0.5f},
    {"p_rothead", 0.8f},   {"p_ammo", 0.5f},    {"p_ballist", 1.0f},  {"p_driver", 1.0f},  {"p_gunner", 1.0f},
    {"p_commander", 1.0f}, {"p_rotgun", 1.0f},  {"p_headstab", 1.0f}, {"p_gunstab", 1.0f},
};

void TypeValues(h_vehicle& vehicle) {
  h_tracked& v = static_cast<h_tracked&>(vehicle);
  set_wheel_counts(v, 22, 14);
  v.trail_style = 4;
  v.left_track.sprocket_index = v.right_track.sprocket_index = 7;
  v.hull.clutch_brake_steering = 0;
  v.adhesion = 1.2f;
  set_armour_values(v, {0.13f, 0.15f, 0.25f}, 0.05f);
  v.m_fire_control = 0;
  for (size_t s : {4u, 5u}) {
    v.m_stations[s].weapon_name = "SPZ";
    v.m_stations[s].slots[4].count = 10;
  }
}

const t_part_table PARTS{
    .node_count = 84,
    .nodes = NODES,
    .modules = MODULES,
    .sounds = SOUNDS,
    .zones = ZONES,
    .report_mask = ~(1u << 9),
    .sight_nodes = {CAMERAS[0], CAMERAS[1], CAMERAS[2], CAMERAS[3]},
    .profile = &PROFILE,
    .type_values = &TypeValues,
};

const t_sheet_station STATIONS[] = {
    {0, "L7A3", {100, 100, 100, 0, SHEET_KEEP}},
    {1, "PKT", {10000, SHEET_KEEP, SHEET_KEEP, SHEET_KEEP, SHEET_KEEP}},
    {2, "NSVT", {10000, SHEET_KEEP, SHEET_KEEP, SHEET_KEEP, SHEET_KEEP}},
};
const t_type_sheet SHEET{
    .class_name = "i_leo",
    .sights = {"driver", "1g46", "1k13", "pzu"},
    .stations = STATIONS,
    .armour_max = {0.13f, 0.06f, 0.25f},
    .inner_armour = 0.05f,
    .fire_modulation = 0.07f,
    .fire_decay = 0.1f,
    .fire_fighting = 3,
    .gun_stabilizer = {1, 1},
    .movement_sound = "Track01",
};
[[maybe_unused]] const bool SHEET_REGISTERED = register_type_sheet(SHEET);

const t_tracked_values VALUES{
    .engine_power = 640000.0f,
    .engine_moment = 210.0f,
    .min_rotation = 900.0f,
    .max_rotation = 5000.0f,
    .current_rotation = 900.0f,
    .hull_mass = 42000.0f,
    .hull_inertia = {80000.0f, 80000.0f, 40000.0f},
    .hull_position = {100.0f, 0.0f, 50.0f},
    .spring_stiffness = 300000.0f,
    .wheel_inertia = 100.0f,
    .up_damping = 30000.0f,
    .down_damping = 3000.0f,
    .suspension_min = -0.5f,
    .suspension_max = 0.3f,
    .caterpillar_width = 0.55f,
    .caterpillar_height = 0.05f,
    .adhesion = 1.2f,
};

}  // namespace

const t_tracked_type TRACKED_LEO{"i_leo", "leo1", &PARTS, &SHEET, &VALUES};

REGISTER_CLASS("i_leo", &h_tracked_type::Create<TRACKED_LEO>);
