// The player's tank "i_ze9": its camera names, profile, part table and setup. The richest of the
// types: a full 102-role node table, an automatic loader instead of a loader's place, a trench
// digger and a gun-smoke hatch moved by part animators, and two smoke dischargers.
#include "h_factory.h"
#include "h_tracked_type.h"

namespace {

// The four crew places' cameras: driver, gunner, commander, fourth place.
const char* const CAMERAS[4] = {"s_camera_driver0", "s_camera_gunner0", "s_camera_commander0", "s_camera_zenith"};

const t_type_profile PROFILE = t_type_profile::make(16, 59, 6333, 0, 2.0f, 35, 70, 30, 2.0f, 0, 1);

// The highest index, 101, is the last one the node count of 102 allows. Indices 92 and 99 are the
// two bucket nodes of animator 1 and index 100 the hatch of animator 2, so MOVABLE_PARTS has to
// change with them.
const t_name_at NODES[] = {
    {0, "db_hull_0"},     {1, "db_head_0"},     {5, "s_mgun_2"},          {7, "d_wheel_2"},    {8, "d_wheel_4"},
    {38, "d_mgun_1"},     {41, "s_mgun"},       {43, "d_hattch_2"},       {49, "d_-"},         {51, "s_sight_horiz"},
    {52, "s_sight_vert"}, {53, "s_gun_smoke1"}, {54, "s_gun_smoke2"},     {68, "s_light_0"},   {69, "s_light_1"},
    {70, "s_light_2"},    {71, "d_-"},          {83, "s_camera_driver0"}, {84, "s_move_head"}, {92, "d_bucket"},
    {98, "s_"},           {99, "s_bucket"},     {100, "d_hattch_3"},      {101, "s_shell"},
};

// Entries 14, 15, 17 and 19 repeat CAMERAS in order as separate literals. The driver's camera is
// also node 83.
const t_name_at MODULES[] = {
    {8, "p_loader"},
    {13, "-"},
    {14, "s_camera_driver0"},
    {15, "s_camera_gunner0"},
    {17, "s_camera_commander0"},
    {19, "s_camera_zenith"},
    {29, "db_gun_0"},
    {31, "s_mgun1"},
    {32, "p_gunback"},
    {36, "p_-"},
};

const t_name_at SOUNDS[] = {
    {0, "move_tank1"},    {1, "move_tank1"},   {6, "Dis02"},       {7, "EngStart02"}, {8, "EngFinish01"},
    {12, "Rot01_b"},      {13, "Rot01_a"},     {14, "Rot01_c"},    {15, "Carbeep03"}, {16, "GPO01"},
    {17, "Antifire02"},   {19, "Transm01"},    {20, "Transm02"},   {21, "Transm03"},  {22, "Transm04"},
    {23, "Eng_Louder01"}, {24, "Eng_Cough01"}, {25, "EngThrot01"},
};

const t_zone_at ZONES[] = {
    {"db_head_0", 1.0f}, {"db_hull_0", 1.0f},   {"d_gun_mask", 0.5f}, {"p_engine", 1.0f},   {"p_lcat", 0.5f},
    {"p_rcat", 0.5f},    {"p_rothead", 0.8f},   {"p_ammo", 0.5f},     {"p_ballist", 1.0f},  {"p_driver", 1.0f},
    {"p_gunner", 1.0f},  {"p_commander", 1.0f}, {"p_rotgun", 1.0f},   {"p_headstab", 1.0f}, {"p_gunstab", 1.0f},
};

// Animator 1: the trench digger's bucket, two seconds between its poses. Animator 2: the
// gun-smoke hatch, a quarter turn in roll in half a second.
const t_movable_part_def MOVABLE_PARTS[] = {
    {1, 92, {0, 1.570796f, 0}, {0, 0, 0}, {0, 0.7853982f, 0}, {}, {}, {}},
    {1, 99, {0, -1.570796f, 0}, {0, 0, 0}, {0, 0.7853982f, 0}, {}, {}, {}},
    {2, 100, {0, 0, 0}, {0, 0, 1.570796f}, {0, 0, 3.141593f}, {}, {}, {}},
};

// Hull mass, inertia, engine moment and adhesion repeat VALUES, and the armour repeats SHEET, so
// each needs editing in two places. Springs and damping are not written here and come from VALUES.
// The switches for loader, digger and gun smoke, the gun limits and stations 4 and 5 are set for
// this type just here.
void TypeValues(h_vehicle& vehicle) {
  h_tracked& v = static_cast<h_tracked&>(vehicle);
  set_wheel_counts(v, 16, 12);
  v.trail_style = 2;
  v.left_track.sprocket_index = 6;
  v.right_track.sprocket_index = 6;
  v.hull.clutch_brake_steering = 0;
  v.hull_mass = 44000.0f;
  v.hull_inertia = {55000.0f, 63000.0f, 28000.0f};
  v.engine_moment = 400.0f;
  v.m_engine.moment = 400.0f;
  // This function writes no gear ratios, so the engine must already hold entries up to index 7.
  // Raising the number further needs matching ratios and couplings.
  v.m_engine.top_gear = 7;
  v.adhesion = 1.4f;
  v.m_armour_max[0] = 0.3f;
  v.m_armour_max[1] = 0.3f;
  v.m_armour_max[2] = 1.0f;
  v.m_inner_armour = 0.1f;
  v.m_autoloader = 1;
  v.m_fire_control = 0;
  v.m_digger_switch = 1;
  v.m_gun_smoke_switch = 1;
  // The upper pitch limit is the same for mounts 0 and 1 and their lower limits are left alone.
  // Changing one mount without the other would let their ranges differ.
  v.m_gun_mounts[0].pitch_max = 0.08f;
  v.m_gun_mounts[1].pitch_max = 0.08f;
  // Stations 4 and 5 are the two smoke dischargers. STATIONS stops at 2, so their weapon name and
  // load are given here. The load goes into slot 4, the last of the five slots a sheet row
  // describes, and slots 0 to 3 are not touched.
  for (int s : {4, 5}) {
    t_weapon_station& station = v.m_stations[static_cast<size_t>(s)];
    station.weapon_name = "SPZ";
    station.slots[4].count = 100;
  }
}

// The mask leaves out bit 3 and sets the others, 0xFFFFFFF7. The movable parts have to be handed
// over here together with the digger and gun-smoke switches that TypeValues turns on, because
// those two features are what the parts animate.
const t_part_table PARTS{
    .node_count = 102,
    .nodes = NODES,
    .modules = MODULES,
    .sounds = SOUNDS,
    .zones = ZONES,
    .report_mask = ~(1u << 3),
    .sight_nodes = {CAMERAS[0], CAMERAS[1], CAMERAS[2], CAMERAS[3]},
    .profile = &PROFILE,
    .type_values = &TypeValues,
    .movable_parts = MOVABLE_PARTS,
};

// The main gun gets 100 in four slots and keeps the fifth. Stations 1 and 2 get 10000 in their
// first slot, with the rest kept.
const t_sheet_station STATIONS[] = {
    {0, "D-81TM", {100, 100, 100, 100, SHEET_KEEP}},
    {1, "PKT", {10000, SHEET_KEEP, SHEET_KEEP, SHEET_KEEP, SHEET_KEEP}},
    {2, "NSVT", {10000, SHEET_KEEP, SHEET_KEEP, SHEET_KEEP, SHEET_KEEP}},
};

// This is the one tracked type here that sets sight_stabilizers; the others leave it at the
// struct's default.
const t_type_sheet SHEET{
    .class_name = "i_ze9",
    .sights = {"driver", "1g46", "tkn3", "pzu"},
    .stations = STATIONS,
    .armour_max = {0.3f, 0.3f, 1.0f},
    .inner_armour = 0.1f,
    .fire_modulation = 0.01f,
    .fire_decay = 1.0f,
    .fire_fighting = 3,
    .gun_stabilizer = {1, 1},
    .sight_stabilizers = 1,
    .movement_sound = "Track01",
};
// Nothing reads this constant, hence the attribute; the call that fills it is what matters. It
// runs at program start, after SHEET above has been initialised.
[[maybe_unused]] const bool SHEET_REGISTERED = register_type_sheet(SHEET);

// The engine starts at 0, below its lowest speed of 800. With up_damping at 30000 and down_damping
// at 3000, the springs are damped ten times as strongly in one direction as in the other.
const t_tracked_values VALUES{
    .engine_power = 620000.0f,
    .engine_moment = 400.0f,
    .min_rotation = 800.0f,
    .max_rotation = 5000.0f,
    .current_rotation = 0.0f,
    .hull_mass = 44000.0f,
    .hull_inertia = {55000.0f, 63000.0f, 28000.0f},
    .hull_position = {100.0f, 0.0f, -50.0f},
    .spring_stiffness = 250000.0f,
    .wheel_inertia = 100.0f,
    .up_damping = 30000.0f,
    .down_damping = 3000.0f,
    .suspension_min = -0.5f,
    .suspension_max = 0.3f,
    .caterpillar_width = 0.6f,
    .caterpillar_height = 0.06f,
    .adhesion = 1.4f,
};

}  // namespace

// The class name is written separately here, in SHEET and in the registration. The three must
// match for the name to lead to the same type everywhere.
const t_tracked_type TRACKED_ZE9{"i_ze9", "ze9", &PARTS, &SHEET, &VALUES};

REGISTER_CLASS("i_ze9", &h_tracked_type::Create<TRACKED_ZE9>);
