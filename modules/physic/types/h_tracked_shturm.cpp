// The tracked anti-tank missile carrier "i_shturm": its camera names, profile, part table, sheet
// row and chassis values. An automatic loader instead of a loader's place; its part animator 0
// opens the launcher's hatches while the launcher loads.
#include "h_factory.h"
#include "h_tracked_type.h"

namespace {

// The four crew places' cameras: driver, gunner, commander, fourth place.
const char* const CAMERAS[4] = {"s_camera_driver", "s_camera_gunner", "s_camera_commander", "s_camera_aamg"};

const t_type_profile PROFILE = t_type_profile::make(2, 43, 525, 5, 2.0f, 25, 90, 28, 0.9f, 0, 1);

// Each entry carries its own index, so the table may leave gaps. The left wheels hold 7 to 14 and
// the right ones 15 to 22, eight a side, which agrees with the 16 wheels TypeValues sets. Indices
// 86 to 89 are the nodes that MOVABLE_PARTS turns, so moving one of them here means changing its
// number there as well.
const t_name_at NODES[] = {
    {2, "db_gun"},
    {3, "s_gun_0"},
    {4, "db_gun_"},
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
    {86, "d_hatch_shturm_0"},
    {87, "s_head_0"},
    {88, "d_hatch_support"},
    {89, "d_hatch_shturm_1"},
    {90, "d_"},
};

// Both names appear again in ZONES, so a renamed wheel part has to be changed in both tables.
const t_name_at MODULES[] = {
    {1, "p_lwheels"},
    {2, "p_rwheels"},
};

const t_name_at SOUNDS[] = {
    {6, "Dis02"},
    {11, "CrashTechGroan06"},
};

const t_zone_at ZONES[] = {
    {"d_head", 1.0f},    {"db_hull", 1.0f},   {"db_gun", 0.5f},      {"p_engine", 1.0f},
    {"p_lwheels", 0.5f}, {"p_rwheels", 0.5f}, {"p_rothead", 0.8f},   {"p_ammo", 0.5f},
    {"p_driver", 1.0f},  {"p_gunner", 1.0f},  {"p_commander", 1.0f}, {"p_rotgun", 1.0f},
};

// Animator 0, the launcher: two hatches, the launcher head and the hatch support turn in roll at
// a quarter turn per two seconds.
constexpr float HALF_PI = 1.5707964f;
constexpr float RATE = 0.7853982f;
const t_movable_part_def MOVABLE_PARTS[] = {
    {0, 86, {}, {0, 0, HALF_PI}, {0, 0, RATE}, {}, {}, {}},
    {0, 87, {}, {0, 0, HALF_PI}, {0, 0, RATE}, {}, {}, {}},
    {0, 88, {}, {0, 0, 1.2f * HALF_PI}, {0, 0, RATE}, {}, {}, {}},
    {0, 89, {}, {0, 0, -0.65f * HALF_PI}, {0, 0, RATE}, {}, {}, {}},
};

// The cast is unchecked. It holds because PARTS, which carries this function, is used by
// TRACKED_SHTURM alone, and its vehicles derive from h_tracked. Engine power, stiffness and
// damping are repeated in VALUES and the armour in SHEET, so change them in both places.
void TypeValues(h_vehicle& vehicle) {
  h_tracked& v = static_cast<h_tracked&>(vehicle);
  set_wheel_counts(v, 16, 12);
  v.trail_style = 6;
  v.left_track.open_chain = v.right_track.open_chain = 1;
  // With eight wheels a side, index 7 counted from 0 is the last wheel of the track.
  v.left_track.sprocket_index = v.right_track.sprocket_index = 7;
  v.spring_stiffness = 50000.0f;
  v.up_damping = 5000.0f;
  v.down_damping = 1000.0f;
  v.engine_power = 300000.0f;
  set_armour_values(v, {0.015f, 0.015f, 0.015f}, 0.05f);
  v.m_integrity_loss = 0.6f;
  v.m_fire_control = 0;
  v.m_turret_mounts[0].manual_rate = 1.3f;
  v.m_turret_mounts[0].powered_rate = 1.3f;
  v.m_gun_mounts[0].pitch_min = -1.4f;
  v.m_gun_mounts[0].pitch_max = 0.4f;
  v.m_gun_mounts[0].hold_elevation = 0.0f;
  v.m_autoloader = 1;
  v.m_launcher_switch = 1;
  v.m_launcher_lock = 1;
  v.m_autoloader_threshold = 3.0f;
  set_carrier_factors(v);
}

// The mask has each bit set except bit 3, that is 0xFFFFFFF7. The node count of 99 must stay above
// the highest index in use, which is 90 in NODES.
const t_part_table PARTS{
    .node_count = 99,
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

// SHEET_KEEP marks a slot the sheet leaves as it is, so of the five slots just the fourth gets a
// count, 100.
const t_sheet_station STATIONS[] = {
    {0, "9M114", {SHEET_KEEP, SHEET_KEEP, SHEET_KEEP, 100, SHEET_KEEP}},
};
const t_type_sheet SHEET{
    .class_name = "i_shturm",
    .sights = {"none", "none", "shturm", "none"},
    .stations = STATIONS,
    .armour_max = {0.015f, 0.015f, 0.015f},
    .inner_armour = 0.05f,
    .fire_modulation = 0.09f,
    .fire_decay = 0.1f,
    .fire_fighting = 0,
    .gun_stabilizer = {1, 1},
    .movement_sound = "move_tank2",
};
[[maybe_unused]] const bool SHEET_REGISTERED = register_type_sheet(SHEET);

// The engine starts at its lowest speed, since current_rotation equals min_rotation.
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

// Each vehicle of the type keeps a reference to this object instead of a copy, so it has to live
// as long as the program does.
const t_tracked_type TRACKED_SHTURM{"i_shturm", "shturm", &PARTS, &SHEET, &VALUES};

REGISTER_CLASS("i_shturm", &h_tracked_type::Create<TRACKED_SHTURM>);
