// The tank "i_shera": its camera names, profile, part table, sheet row and chassis values; its
// bogies are animated and its suspension arms carry names of their own.
#include "h_factory.h"
#include "h_tracked_type.h"

namespace {

// The four crew places' cameras: driver, gunner, commander, fourth place.
const char* const CAMERAS[4] = {"s_camera_driver0", "s_camera_gunner0", "s_camera_commander0", "s_camera_aamg"};

const t_type_profile PROFILE = t_type_profile::make(16, 59, 2061, 0, 2.0f, 15, 45, 28, 1.2f, 0, 1);

const t_name_at NODES[] = {
    {1, "db_head"},         {4, "db_gun"},          {5, "s_mgun_2"},         {6, "s_gun_mg"},
    {7, "d_wheel_2"},       {8, "d_wheel_3"},       {9, "d_wheel_4"},        {10, "d_wheel_5"},
    {11, "d_wheel_6"},      {12, "d_wheel_7"},      {13, "d_wheel_8"},       {14, "d_wheel_9"},
    {15, "d_wheel_10"},     {16, "d_wheel_11"},     {17, "d_wheel_1"},       {18, "d_wheel_13"},
    {19, "d_wheel_14"},     {20, "d_wheel_15"},     {21, "d_wheel_16"},      {22, "d_wheel_17"},
    {23, "d_wheel_18"},     {24, "d_wheel_19"},     {25, "d_wheel_20"},      {26, "d_wheel_21"},
    {27, "d_wheel_22"},     {28, "d_wheel_12"},     {31, "d_suspension_6"},  {32, "d_suspension_7"},
    {33, "d_suspension_8"}, {34, "d_suspension_9"}, {35, "d_suspension_10"}, {36, "d_suspension_11"},
    {55, "s_raketa0"},      {56, "s_raketa1"},
};

const t_name_at MODULES[] = {
    {32, "p_gunback"},
};

const t_name_at SOUNDS[] = {
    {0, "Track01"},
    {1, "Track01"},
    {6, "Careng02"},
};

const t_zone_at ZONES[] = {
    {"db_head", 1.0f},  {"db_hull", 1.0f},  {"d_gun_mask", 0.5f},  {"p_engine", 1.0f},
    {"p_lcat", 0.5f},   {"p_rcat", 0.5f},   {"p_rothead", 0.8f},   {"p_ammo", 0.5f},
    {"p_driver", 1.0f}, {"p_gunner", 1.0f}, {"p_commander", 1.0f}, {"p_rotgun", 1.0f},
};

void TypeValues(h_vehicle& vehicle) {
  h_tracked& v = static_cast<h_tracked&>(vehicle);
  set_wheel_counts(v, 22, 12);
  v.trail_style = 4;
  v.bogie_animation = 1;
  v.left_track.sprocket_index = v.right_track.sprocket_index = 10;
  v.left_track.susp_axis = v.right_track.susp_axis = {0.0f, -1.0f, 0.0f};
  v.adhesion = 1.3f;
  set_armour_values(v, {0.051f, 0.04f, 0.25f}, 0.07f);
  v.m_fire_control = 1;
}

const t_part_table PARTS{
    .node_count = 84,
    .nodes = NODES,
    .modules = MODULES,
    .sounds = SOUNDS,
    .zones = ZONES,
    .report_mask = ~((1u << 9) | (1u << 10)),
    .sight_nodes = {CAMERAS[0], CAMERAS[1], CAMERAS[2], CAMERAS[3]},
    .profile = &PROFILE,
    .type_values = &TypeValues,
};

const t_sheet_station STATIONS[] = {
    {0, "ZIS-S-53", {100, 100, 100, SHEET_KEEP, SHEET_KEEP}},
    {1, "PKT", {10000, SHEET_KEEP, SHEET_KEEP, SHEET_KEEP, SHEET_KEEP}},
    {2, "MG3", {10000, SHEET_KEEP, SHEET_KEEP, SHEET_KEEP, SHEET_KEEP}},
};
const t_type_sheet SHEET{
    .class_name = "i_shera",
    .sights = {"none", "1g46", "human", "pzu"},
    .stations = STATIONS,
    .armour_max = {0.051f, 0.04f, 0.25f},
    .inner_armour = 0.07f,
    .fire_modulation = 0.1f,
    .fire_decay = 0.1f,
    .fire_fighting = 0,
    .gun_stabilizer = {0, 0},
    .movement_sound = "Track01",
};
[[maybe_unused]] const bool SHEET_REGISTERED = register_type_sheet(SHEET);

const t_tracked_values VALUES{
    .engine_power = 400000.0f,
    .engine_moment = 100.0f,
    .min_rotation = 600.0f,
    .max_rotation = 5500.0f,
    .current_rotation = 0.0f,
    .hull_mass = 35000.0f,
    .hull_inertia = {72000.0f, 72000.0f, 36000.0f},
    .hull_position = {0.0f, 0.0f, 50.0f},
    .spring_stiffness = 250000.0f,
    .wheel_inertia = 100.0f,
    .up_damping = 30000.0f,
    .down_damping = 3000.0f,
    .suspension_min = -0.5f,
    .suspension_max = 0.3f,
    .caterpillar_width = 0.37f,
    .caterpillar_height = 0.04f,
    .adhesion = 1.3f,
};

}  // namespace

const t_tracked_type TRACKED_SHERA{"i_shera", "shera", &PARTS, &SHEET, &VALUES};

REGISTER_CLASS("i_shera", &h_tracked_type::Create<TRACKED_SHERA>);
