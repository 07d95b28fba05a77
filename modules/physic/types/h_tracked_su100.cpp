// The tank destroyer "i_su100": its camera names, profile, part table, sheet row and chassis
// values; its gun traverses within limits.
#include "h_factory.h"
#include "h_tracked_type.h"

namespace {

// The four crew places' cameras: driver, gunner, commander, fourth place.
const char* const CAMERAS[4] = {"s_camera_driver0", "s_camera_gunner0", "s_camera_commander0", "s_camera_aamg"};

const t_type_profile PROFILE = t_type_profile::make(16, 10, 2057, 1, 2.0f, 15, 50, 28, 1.3f, 0, 1);

const t_name_at NODES[] = {
    {0, "db_hull_1"},  {1, "s_head"},     {5, "s_gun_mg"},   {6, "s_gun_mg"},    {13, "d_wheel_1"},  {14, "d_wheel_2"},
    {15, "d_wheel_4"}, {16, "d_wheel_6"}, {17, "d_wheel_8"}, {18, "d_wheel_10"}, {19, "d_wheel_12"}, {20, "d_wheel_0"},
    {55, "s_raketa0"}, {56, "s_raketa1"}, {68, "s_light_0"}, {69, "s_light_1"},  {70, "s_light_2"},  {71, "s_light_3"},
};

const t_name_at MODULES[] = {
    {35, "p_radist"},
};

const t_name_at SOUNDS[] = {
    {0, "Track01"},
    {1, "Track01"},
    {15, "Carbeep03"},
};

const t_zone_at ZONES[] = {
    {"db_hull_1", 1.0f}, {"d_gun_mask", 0.5f},  {"p_engine", 1.0f}, {"p_lcat", 0.5f},
    {"p_rcat", 0.5f},    {"p_rothead", 0.8f},   {"p_ammo", 0.5f},   {"p_driver", 1.0f},
    {"p_gunner", 1.0f},  {"p_commander", 1.0f}, {"p_rotgun", 1.0f},
};

// Armour and adhesion are stated here and again in SHEET and VALUES. The second armour figure is
// 0.05 here and 0.1 in the sheet, so editing one table does not change the other.
void TypeValues(h_vehicle& vehicle) {
  h_tracked& v = static_cast<h_tracked&>(vehicle);
  set_wheel_counts(v, 14, 10);
  v.left_track.open_chain = v.right_track.open_chain = 1;
  v.left_track.sprocket_index = v.right_track.sprocket_index = 5;
  v.adhesion = 1.2f;
  set_armour_values(v, {0.1f, 0.05f, 0.25f}, 0.07f);
  v.m_fire_control = 1;
  // Switches on both traverse limits of mount 0. The limit angles themselves are not set here, so
  // they come from what the vehicle already holds.
  v.m_turret_mounts[0].limits_on[0] = v.m_turret_mounts[0].limits_on[1] = 1;
}

// Clears bits 9 and 10 of the mask and leaves the others set: 0xFFFFF9FF. There is no
// movable_parts entry, so that member keeps its default and this type brings no animated parts of
// its own.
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

// Stations 1 and 2 give no weapon name, just a count of 10000 for their first slot. At station 0
// the first three slots get 100 and the last two are left alone.
const t_sheet_station STATIONS[] = {
    {0, "D-10S", {100, 100, 100, SHEET_KEEP, SHEET_KEEP}},
    {1, nullptr, {10000, SHEET_KEEP, SHEET_KEEP, SHEET_KEEP, SHEET_KEEP}},
    {2, nullptr, {10000, SHEET_KEEP, SHEET_KEEP, SHEET_KEEP, SHEET_KEEP}},
};
const t_type_sheet SHEET{
    .class_name = "i_su100",
    .sights = {"driver", "pt34", "tkn3", "pzu"},
    .stations = STATIONS,
    .armour_max = {0.1f, 0.1f, 0.25f},
    .inner_armour = 0.07f,
    .fire_modulation = 0.07f,
    .fire_decay = 0.1f,
    .fire_fighting = 0,
    .gun_stabilizer = {0, 0},
    .movement_sound = "Track01",
};
// The constant exists for the call in its initialiser, which registers the sheet during static
// initialisation. Objects in one source file are initialised in the order they are defined, so
// this line has to stay below SHEET.
[[maybe_unused]] const bool SHEET_REGISTERED = register_type_sheet(SHEET);

// Setup writes these after the part table has been defined, so for a new vehicle they are the
// final chassis figures. The fields TypeValues does not mention, such as mass, springs and
// suspension travel, are given for this type here alone.
const t_tracked_values VALUES{
    .engine_power = 400000.0f,
    .engine_moment = 300.0f,
    .min_rotation = 600.0f,
    .max_rotation = 4500.0f,
    .current_rotation = 600.0f,
    .hull_mass = 31000.0f,
    .hull_inertia = {72000.0f, 72000.0f, 36000.0f},
    .hull_position = {50.0f, 0.0f, 50.0f},
    .spring_stiffness = 250000.0f,
    .wheel_inertia = 100.0f,
    .up_damping = 30000.0f,
    .down_damping = 3000.0f,
    .suspension_min = -0.5f,
    .suspension_max = 0.3f,
    .caterpillar_width = 0.5f,
    .caterpillar_height = 0.05f,
    .adhesion = 1.2f,
};

}  // namespace

// Ties the tables together. The class name must equal the one in SHEET and in the registration
// below, because they are separate strings that the compiler does not compare.
const t_tracked_type TRACKED_SU100{"i_su100", "su100", &PARTS, &SHEET, &VALUES};

REGISTER_CLASS("i_su100", &h_tracked_type::Create<TRACKED_SU100>);
