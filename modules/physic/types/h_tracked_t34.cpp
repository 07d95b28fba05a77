// The tank "i_t34": its camera names, profile, part table, sheet row and chassis values; a
// six-gear box and one model node for the driver's camera and its sight module.
#include "h_factory.h"
#include "h_tracked_type.h"

namespace {

// The four crew places' cameras: driver, gunner, commander, fourth place.
const char* const CAMERAS[4] = {"s_camera_driver0", "s_camera_gunner0", "s_camera_commander", "s_camera_gunner3"};

const t_type_profile PROFILE = t_type_profile::make(16, 59, 2061, 0, 2.0f, 15, 50, 28, 1.0f, 0, 1);

// Index 83 is the driver's camera, the same model node that MODULES lists at 14 and CAMERAS has
// first. Index 44 likewise repeats the commander's camera. A renamed node in the model therefore
// has to be followed through these tables.
const t_name_at NODES[] = {
    {0, "db_hull_1"},
    {1, "db_head_1"},
    {4, "db_gun_1"},
    {5, "s_mgun_2"},
    {13, "d_wheel_1"},
    {14, "d_wheel_2"},
    {15, "d_wheel_4"},
    {16, "d_wheel_6"},
    {17, "d_wheel_8"},
    {18, "d_wheel_10"},
    {19, "d_wheel_12"},
    {20, "d_wheel_0"},
    {37, "d_richag_0"},
    {38, "d_mgun_1"},
    {41, "s_mgun_0"},
    {42, "s_-"},
    {43, "s_sight_horiz_commander"},
    {44, "s_camera_commander"},
    {45, "s_mgun_horiz"},
    {46, "d_mgun_0"},
    {49, "s_mgun_1"},
    {60, "d_hatch_driver"},
    {69, "d_-"},
    {70, "d_-"},
    {71, "d_-"},
    {83, "s_camera_driver0"},
    {84, "s_move_head"},
};

// Entries 14, 15, 17 and 19 are the four names of CAMERAS in the same order, written out again as
// literals. Changing a camera in one table leaves the other on the old node.
const t_name_at MODULES[] = {
    {6, "-"},
    {7, "-"},
    {12, "-"},
    {13, "-"},
    {14, "s_camera_driver0"},
    {15, "s_camera_gunner0"},
    {17, "s_camera_commander"},
    {19, "s_camera_gunner3"},
    {32, "p_gunback"},
};

const t_name_at SOUNDS[] = {
    {0, "Track01"},       {1, "Track01"},      {7, "EngStart02"},  {8, "EngFinish01"}, {15, "Carbeep03"},
    {16, "GPO01"},        {19, "Transm01"},    {20, "Transm02"},   {21, "Transm03"},   {22, "Transm04"},
    {23, "Eng_Louder01"}, {24, "Eng_Cough01"}, {25, "EngThrot01"},
};

const t_zone_at ZONES[] = {
    {"db_head_1", 1.0f}, {"db_hull_1", 1.0f}, {"d_gun_mask", 0.5f},  {"p_engine", 1.0f},
    {"p_lcat", 0.5f},    {"p_rcat", 0.5f},    {"p_rothead", 0.8f},   {"p_ammo", 0.5f},
    {"p_driver", 1.0f},  {"p_gunner", 1.0f},  {"p_commander", 1.0f}, {"p_rotgun", 1.0f},
};

// Mass, inertia, springs, suspension travel, engine moment and adhesion equal the figures in
// VALUES and must be kept equal by hand. Linear damping, the gearbox, the mount limits and the
// hatch angle have no counterpart there, so this function is their one source in the type's
// tables.
void TypeValues(h_vehicle& vehicle) {
  h_tracked& v = static_cast<h_tracked&>(vehicle);
  set_wheel_counts(v, 14, 10);
  v.left_track.open_chain = v.right_track.open_chain = 1;
  v.left_track.sprocket_index = v.right_track.sprocket_index = 5;
  v.spring_stiffness = 500000.0f;
  v.wheel_inertia = 300.0f;
  v.up_damping = 30000.0f;
  v.down_damping = 3000.0f;
  v.linear_damping = 3.0f;
  v.suspension_min = -0.2f;
  v.suspension_max = 0.2f;
  v.hull_mass = 32000.0f;
  v.hull_inertia = {44000.0f, 60000.0f, 27000.0f};
  v.engine_moment = 300.0f;
  // The moment is held twice, in the vehicle's parameter and in the engine itself, and both are
  // written so that they agree.
  v.m_engine.moment = 300.0f;
  v.adhesion = 1.3f;
  v.m_engine.top_gear = 6;
  // The seven ratios fill indices 0 to 6, so the last lands on top_gear. Index 0 is reverse with
  // its negative ratio, index 1 is neutral with 0, and 2 to 6 are the five forward gears from 3.0
  // down to 0.1. A longer box needs top_gear and both lists extended together.
  set_gear_entries(v.m_engine.gear_ratio, 0, {-2.0f, 0.0f, 3.0f, 1.2f, 0.6f, 0.3f, 0.1f});
  // Starts at index 2, the first forward gear, and its five values end at 6 as well. Reverse and
  // neutral keep the coupling they had.
  set_gear_entries(v.m_engine.gear_coupling, 2, {0.4f, 0.4f, 0.4f, 0.3f, 0.2f});
  set_armour_values(v, {0.09f, 0.06f, 0.25f}, 0.07f);
  v.m_fire_control = 1;
  v.m_turret_mounts[5].limits_on[0] = v.m_turret_mounts[5].limits_on[1] = 1;
  v.m_gun_mounts[2].pitch_min = -0.15f;
  v.m_gun_mounts[2].pitch_max = 0.05f;
  // Changes the lower limit alone; the upper limit of mount 3 stays as it was, unlike mount 2
  // above, which gets both.
  v.m_gun_mounts[3].pitch_min = -1.0f;
  v.m_hatches[0].max_angle = 0.9f;
}

const t_part_table PARTS{
    .node_count = 86,
    .nodes = NODES,
    .modules = MODULES,
    .sounds = SOUNDS,
    .zones = ZONES,
    .report_mask = ~((1u << 9) | (1u << 10)),
    .sight_nodes = {CAMERAS[0], CAMERAS[1], CAMERAS[2], CAMERAS[3]},
    .profile = &PROFILE,
    .type_values = &TypeValues,
};

// Station 0 fills four slots with 100 and keeps the fifth. The three stations after it set just
// their first slot, to 10000. Stations 1 and 3 carry the same weapon name but are separate entries
// with their own counts.
const t_sheet_station STATIONS[] = {
    {0, "ZIS-S-53", {100, 100, 100, 100, SHEET_KEEP}},
    {1, "PKT", {10000, SHEET_KEEP, SHEET_KEEP, SHEET_KEEP, SHEET_KEEP}},
    {2, "NSVT", {10000, SHEET_KEEP, SHEET_KEEP, SHEET_KEEP, SHEET_KEEP}},
    {3, "PKT", {10000, SHEET_KEEP, SHEET_KEEP, SHEET_KEEP, SHEET_KEEP}},
};
// The second armour figure, 0.09, differs from the 0.06 in TypeValues. Setup applies this sheet
// after the part table, so on a new vehicle the sheet's figure is the later one.
const t_type_sheet SHEET{
    .class_name = "i_t34",
    .sights = {"driver", "pt34", "tkn3", "pzu"},
    .stations = STATIONS,
    .armour_max = {0.09f, 0.09f, 0.25f},
    .inner_armour = 0.07f,
    .fire_modulation = 0.09f,
    .fire_decay = 0.1f,
    .fire_fighting = 0,
    .gun_stabilizer = {0, 0},
    .alive = 1,
    .movement_sound = "Track01",
};
[[maybe_unused]] const bool SHEET_REGISTERED = register_type_sheet(SHEET);

// Suspension travel is symmetric here, 0.2 either way, and the same pair stands in TypeValues.
const t_tracked_values VALUES{
    .engine_power = 400000.0f,
    .engine_moment = 300.0f,
    .min_rotation = 600.0f,
    .max_rotation = 4500.0f,
    .current_rotation = 600.0f,
    .hull_mass = 32000.0f,
    .hull_inertia = {44000.0f, 60000.0f, 27000.0f},
    .hull_position = {0.0f, 0.0f, -50.0f},
    .spring_stiffness = 500000.0f,
    .wheel_inertia = 300.0f,
    .up_damping = 30000.0f,
    .down_damping = 3000.0f,
    .suspension_min = -0.2f,
    .suspension_max = 0.2f,
    .caterpillar_width = 0.5f,
    .caterpillar_height = 0.05f,
    .adhesion = 1.3f,
};

}  // namespace

// Create takes this object as a template argument by reference, which requires static storage; it
// cannot become a local or a temporary.
const t_tracked_type TRACKED_T34{"i_t34", "t34", &PARTS, &SHEET, &VALUES};

REGISTER_CLASS("i_t34", &h_tracked_type::Create<TRACKED_T34>);
