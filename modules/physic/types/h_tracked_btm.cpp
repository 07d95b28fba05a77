// The tracked trench digger "i_btm": its camera names, profile, part table, sheet row and chassis
// values. Its part animator 1 is the trench digger: winch, lift and two frames that take ten
// seconds between their poses.
#include "h_factory.h"
#include "h_tracked_type.h"

namespace {

// The four crew places' cameras: driver, gunner, commander, fourth place.
const char* const CAMERAS[4] = {"s_camera_driver", "s_camera_gunner", "s_camera_commander", "s_camera_aamg"};

const t_type_profile PROFILE = t_type_profile::make(2, 2, 29, 2, 2.0f, 25, 90, 28, 0.1f, 0, 1);

const t_name_at NODES[] = {
    {0, "db_hull_0"},
    {1, "db_head"},
    {2, "d_mgun"},
    {3, "s_mgun"},
    {5, "s_gun_mg"},
    {6, "s_gun_mg"},
    {13, "d_wheel_1"},
    {14, "d_wheel_2"},
    {15, "d_wheel_4"},
    {16, "d_wheel_6"},
    {17, "d_wheel_8"},
    {18, "d_wheel_10"},
    {19, "d_wheel_12"},
    {20, "d_wheel_0"},
    {21, "d_wheel_14"},
    {22, "d_wheel_15"},
    {43, "s_sight_horiz_commander"},
    {44, "s_camera_commander"},
    {55, "s_raketa0"},
    {56, "s_raketa1"},
    {68, "s_light_0"},
    {69, "s_light_1"},
    {70, "s_light_2"},
    {71, "s_light_3"},
    {92, "d_winch"},
    {93, "d_lift"},
    {94, "d_frame_1"},
    {95, "d_frame_0"},
    {98, "d_rotor"},
};

const t_zone_at ZONES[] = {
    {"db_hull_0", 1.0f},   {"db_head", 1.0f},  {"p_engine", 1.0f},   {"p_lcat", 0.5f},    {"p_rcat", 0.5f},
    {"p_rothead", 0.8f},   {"p_ammo", 2.0f},   {"p_ballist", 1.0f},  {"p_driver", 1.0f},  {"p_gunner", 1.0f},
    {"p_commander", 1.0f}, {"p_rotgun", 1.0f}, {"p_headstab", 1.0f}, {"p_gunstab", 1.0f},
};

// Animator 1, the trench digger: winch, lift and the two frames start at their open pose (the
// digger lowered) and take ten seconds to their closed pose.
constexpr float HALF_PI = 1.5707964f;
constexpr float WINCH = 1.33f * HALF_PI, FRAME0 = 1.3f * HALF_PI;
const t_movable_part_def MOVABLE_PARTS[] = {
    {1, 92, {}, {0, WINCH, 0}, {0, WINCH * 0.1f, 0}, {}, {}, {}},
    {1, 93, {}, {0, HALF_PI, 0}, {0, HALF_PI * 0.1f, 0}, {}, {}, {}},
    {1, 94, {}, {0, -HALF_PI, 0}, {0, HALF_PI * 0.1f, 0}, {}, {}, {}},
    {1, 95, {}, {0, FRAME0, 0}, {0, FRAME0 * 0.1f, 0}, {}, {}, {}},
};

void TypeValues(h_vehicle& vehicle) {
  h_tracked& v = static_cast<h_tracked&>(vehicle);
  set_wheel_counts(v, 14, 10);
  v.left_track.open_chain = v.right_track.open_chain = 1;
  v.left_track.sprocket_index = v.right_track.sprocket_index = 5;
  v.hull.clutch_brake_steering = 0;
  v.hull.float_box_low = {2.3f, -0.5f, 2.1f};
  v.hull.float_box_high = {2.3f, 0.2f, 2.1f};
  v.m_engine.top_gear = 6;
  set_gear_entries(v.m_engine.gear_ratio, 0, {-2.0f, 0.0f, 5.0f, 3.0f, 1.2f, 0.7f, 0.3f});
  set_armour_values(v, {0.015f, 0.015f, 0.015f}, 0.05f);
  v.m_fire_control = 0;
  v.m_digger_switch = 1;
}

const t_part_table PARTS{
    .node_count = 99,
    .nodes = NODES,
    .zones = ZONES,
    .report_mask = 0x5815u,
    .sight_nodes = {CAMERAS[0], CAMERAS[1], CAMERAS[2], CAMERAS[3]},
    .profile = &PROFILE,
    .type_values = &TypeValues,
    .movable_parts = MOVABLE_PARTS,
};

const t_sheet_station STATIONS[] = {
    {0, "PKT", {1000, SHEET_KEEP, SHEET_KEEP, SHEET_KEEP, SHEET_KEEP}},
};
const t_type_sheet SHEET{
    .class_name = "i_btm",
    .sights = {"none", "none", "none", "none"},
    .stations = STATIONS,
    .armour_max = {0.015f, 0.015f, 0.015f},
    .inner_armour = 0.05f,
    .fire_modulation = 0.09f,
    .fire_decay = 0.1f,
    .fire_fighting = 0,
    .gun_stabilizer = {0, 0},
    .movement_sound = "move_tank2",
};
[[maybe_unused]] const bool SHEET_REGISTERED = register_type_sheet(SHEET);

const t_tracked_values VALUES{
    .engine_power = 200000.0f,
    .engine_moment = 60.0f,
    .min_rotation = 600.0f,
    .max_rotation = 5500.0f,
    .current_rotation = 600.0f,
    .hull_mass = 12000.0f,
    .hull_inertia = {20000.0f, 20000.0f, 12000.0f},
    .hull_position = {20.0f, 0.0f, 50.0f},
    .spring_stiffness = 100000.0f,
    .wheel_inertia = 100.0f,
    .up_damping = 20000.0f,
    .down_damping = 3000.0f,
    .suspension_min = -0.6f,
    .suspension_max = 0.3f,
    .caterpillar_width = 0.5f,
    .caterpillar_height = 0.05f,
    .adhesion = 1.1f,
};

}  // namespace

const t_tracked_type TRACKED_BTM{"i_btm", "btm", &PARTS, &SHEET, &VALUES};

REGISTER_CLASS("i_btm", &h_tracked_type::Create<TRACKED_BTM>);
