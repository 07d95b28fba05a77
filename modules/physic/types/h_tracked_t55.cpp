// The tank "i_t55": its camera names, profile, part table, sheet row and chassis values; a
// six-gear box.
#include "h_factory.h"
#include "h_tracked_type.h"

namespace {

// The four crew places' cameras: driver, gunner, commander, fourth place.
const char* const CAMERAS[4] = {"s_camera_driver0", "s_camera_gunner0", "s_camera_commander0", "s_camera_aamg"};

const t_type_profile PROFILE = t_type_profile::make(16, 59, 6205, 0, 2.0f, 20, 50, 29, 1.5f, 0, 1);

// Index 40 repeats the fourth camera and 83 the driver's, so those names must follow CAMERAS. The
// highest index is 84, which fits the node count of 86 in PARTS.
const t_name_at NODES[] = {
    {0, "db_hull_0"},      {1, "db_head_0"},   {5, "s_mgun1"},     {13, "d_wheel_1"},        {14, "d_wheel_2"},
    {15, "d_wheel_4"},     {16, "d_wheel_6"},  {17, "d_wheel_8"},  {18, "d_wheel_10"},       {19, "d_wheel_12"},
    {20, "d_wheel_0"},     {21, "d_wheel_14"}, {22, "d_wheel_15"}, {38, "d_mgun_1"},         {39, "s_sight_horiz_aamg"},
    {40, "s_camera_aamg"}, {41, "s_mgun"},     {42, "s_-"},        {43, "s_hatch_rotation"}, {49, "s_-"},
    {68, "s_light_0"},     {69, "s_light_1"},  {70, "s_light_2"},  {71, "s_light_3"},        {83, "s_camera_driver0"},
    {84, "s_move_head"},
};

// Entries 14, 15, 17 and 19 repeat CAMERAS in order. Entry 31 names the same node as index 5 of
// NODES, so a rename touches both tables.
const t_name_at MODULES[] = {
    {13, "-"},
    {14, "s_camera_driver0"},
    {15, "s_camera_gunner0"},
    {17, "s_camera_commander0"},
    {19, "s_camera_aamg"},
    {29, "db_gun_0"},
    {31, "s_mgun1"},
    {32, "p_gunback"},
};

const t_name_at SOUNDS[] = {
    {0, "Track01"},       {1, "Track01"},      {6, "Dis02"},       {7, "EngStart02"}, {8, "EngFinish01"},
    {12, "Rot02_b"},      {13, "Rot02_a"},     {14, "Rot02_c"},    {15, "Carbeep03"}, {16, "GPO01"},
    {17, "Antifire01"},   {19, "Transm01"},    {20, "Transm02"},   {21, "Transm03"},  {22, "Transm04"},
    {23, "Eng_Louder01"}, {24, "Eng_Cough01"}, {25, "EngThrot01"},
};

const t_zone_at ZONES[] = {
    {"db_head_0", 1.0f}, {"db_hull_0", 1.0f},   {"d_gun_mask", 0.5f}, {"p_engine", 1.0f},   {"p_lcat", 0.5f},
    {"p_rcat", 0.5f},    {"p_rothead", 0.8f},   {"p_ammo", 0.5f},     {"p_ballist", 1.0f},  {"p_driver", 1.0f},
    {"p_gunner", 1.0f},  {"p_commander", 1.0f}, {"p_rotgun", 1.0f},   {"p_headstab", 1.0f}, {"p_gunstab", 1.0f},
};

// Mass, inertia, springs, damping, engine moment and adhesion are repeated in VALUES and have to
// be edited in pairs. Suspension travel, engine power and the track dimensions are left to VALUES;
// linear damping, steering and gears are set just here.
void TypeValues(h_vehicle& vehicle) {
  h_tracked& v = static_cast<h_tracked&>(vehicle);
  set_wheel_counts(v, 14, 10);
  v.trail_style = 2;
  v.left_track.open_chain = v.right_track.open_chain = 1;
  // Fourteen wheels make seven a side, so index 5 counted from 0 is the sixth wheel of each track.
  v.left_track.sprocket_index = v.right_track.sprocket_index = 5;
  v.hull.clutch_brake_steering = 0;
  v.spring_stiffness = 550000.0f;
  v.wheel_inertia = 300.0f;
  v.up_damping = 40000.0f;
  v.down_damping = 4000.0f;
  v.linear_damping = 2.0f;
  v.hull_mass = 36000.0f;
  v.hull_inertia = {55000.0f, 70000.0f, 28000.0f};
  v.engine_moment = 350.0f;
  v.m_engine.moment = 350.0f;
  v.adhesion = 1.4f;
  v.m_engine.top_gear = 6;
  // Index 0 is reverse, 1 neutral and 2 to 6 the forward gears, so the last ratio sits on
  // top_gear. From the lowest forward gear to the highest the ratio falls from 3.0 to 0.1, a
  // spread of 30 to 1.
  set_gear_entries(v.m_engine.gear_ratio, 0, {-2.0f, 0.0f, 3.0f, 1.2f, 0.6f, 0.3f, 0.1f});
  // Begins at index 3, not 2, and its four values fill 3 to 6. The first forward gear, index 2,
  // therefore keeps the coupling it already had.
  set_gear_entries(v.m_engine.gear_coupling, 3, {0.45f, 0.4f, 0.3f, 0.2f});
  set_armour_values(v, {0.18f, 0.08f, 0.5f}, 0.1f);
  v.m_integrity_loss = 0.4f;
  v.m_fire_control = 0;
}

// Just bit 9 is cleared in the mask, giving 0xFFFFFDFF.
const t_part_table PARTS{
    .node_count = 86,
    .nodes = NODES,
    .modules = MODULES,
    .sounds = SOUNDS,
    .zones = ZONES,
    .report_mask = ~(1u << 9),
    .sight_nodes = {CAMERAS[0], CAMERAS[1], CAMERAS[2], CAMERAS[3]},
    .profile = &PROFILE,
    .type_values = &TypeValues,
};

// The 0 in the fourth slot of station 0 is a real count and empties that slot, while SHEET_KEEP in
// the fifth leaves it alone. The two must not be swapped for each other.
const t_sheet_station STATIONS[] = {
    {0, "D-10TG", {100, 100, 100, 0, SHEET_KEEP}},
    {1, "PKT", {10000, SHEET_KEEP, SHEET_KEEP, SHEET_KEEP, SHEET_KEEP}},
    {2, "NSVT", {10000, SHEET_KEEP, SHEET_KEEP, SHEET_KEEP, SHEET_KEEP}},
};
// Members not named here take the default of t_type_sheet. The designators have to follow the
// order in which the struct declares its members, or the file does not compile. The second armour
// figure is 0.15, against 0.08 in TypeValues.
const t_type_sheet SHEET{
    .class_name = "i_t55",
    .sights = {"driver", "1g46", "tkn3", "pzu"},
    .stations = STATIONS,
    .armour_max = {0.18f, 0.15f, 0.5f},
    .inner_armour = 0.1f,
    .fire_modulation = 0.03f,
    .fire_decay = 0.1f,
    .fire_fighting = 2,
    .gun_stabilizer = {1, 0},
    .alive = 1,
    .ai = 1,
    .movement_sound = "Track01",
};
[[maybe_unused]] const bool SHEET_REGISTERED = register_type_sheet(SHEET);

// The engine starts at rest: current_rotation is 0, below min_rotation at 700, so a new vehicle
// does not begin at its lowest running speed.
const t_tracked_values VALUES{
    .engine_power = 464000.0f,
    .engine_moment = 350.0f,
    .min_rotation = 700.0f,
    .max_rotation = 4500.0f,
    .current_rotation = 0.0f,
    .hull_mass = 36000.0f,
    .hull_inertia = {55000.0f, 70000.0f, 28000.0f},
    .hull_position = {50.0f, 0.0f, -50.0f},
    .spring_stiffness = 550000.0f,
    .wheel_inertia = 300.0f,
    .up_damping = 40000.0f,
    .down_damping = 4000.0f,
    .suspension_min = -0.5f,
    .suspension_max = 0.3f,
    .caterpillar_width = 0.6f,
    .caterpillar_height = 0.06f,
    .adhesion = 1.4f,
};

}  // namespace

const t_tracked_type TRACKED_T55{"i_t55", "t55", &PARTS, &SHEET, &VALUES};

// Create is instantiated for this one type, so the factory needs just a name and a plain function
// pointer, with no further data to carry.
REGISTER_CLASS("i_t55", &h_tracked_type::Create<TRACKED_T55>);
