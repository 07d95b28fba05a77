// The recoilless gun "i_b11": a gun on a one-axle carriage without a driven axle. Its profile,
// part table, sheet row and chassis values.
#include "h_factory.h"
#include "h_wheeled_type.h"

namespace {

// These four names are handed on in PARTS as the sight nodes, in this order, so the position in
// the array decides which place gets which camera.
const char* const CAMERAS[4] = {"s_camera_driver0", "s_camera_gunner0", "s_camera_commander0", "s_camera_aamg"};

const t_type_profile PROFILE = t_type_profile::make(2, 27, 4, 3, 1.0f, 0, 0, 0, 0.5f, 1, 4);

const t_name_at NODES[] = {
    {1, "s_head"}, {2, "db_gun"},     {4, "-"},          {7, "d_wheel_0"}, {8, "d_wheel_1"}, {31, "d_axe_2"},
    {37, "d-"},    {49, "d_-"},       {51, "d-"},        {52, "d-"},       {57, "d_-"},      {58, "d_-"},
    {59, "d_-"},   {68, "d_light_0"}, {69, "d_light_1"}, {70, "d_-"},      {71, "d_-"},
};

// The names go by position, in the order gun layer, commander, loader that the helper expects,
// although the names themselves do not show it.
constexpr auto MODULES = towed_gun_modules("hg_0", "hg_1", "hg_2");

const t_name_at SOUNDS[] = {{6, "-"}, {15, "-"}};

const t_zone_at ZONES[] = {{"db_hull", 1.0f}, {"db_gun", 1.0f}, {"p_ammo", 2.0f}};

// Sets one axle, the float sections, the armour and the gun's pitch range. It writes no round
// counts, so the type's load comes from STATIONS alone, and a vehicle whose setup is skipped does
// not get it from here. The armour figures equal those in SHEET.
void TypeValues(h_vehicle& vehicle) {
  h_wheeled& v = static_cast<h_wheeled&>(vehicle);
  set_axles(v, 1, 0, 0, 0);
  set_float_sections(v, {0.3f, -0.3f, 0.1f}, {0.3f, 0.3f, 0.1f});
  set_armour_values(v, {0.01f, 0.01f, 0.01f}, 0.03f);
  v.m_gun_mounts[0].pitch_min = -0.4f;
  v.m_gun_mounts[0].pitch_max = 0.4f;
}

// The node count of 84 leaves room above the highest index in NODES, 71. The mask sets bits 5, 6,
// 13 and 15 and no others.
const t_part_table PARTS{
    .node_count = 84,
    .nodes = NODES,
    .modules = MODULES,
    .sounds = SOUNDS,
    .zones = ZONES,
    .report_mask = 0xA060u,
    .destruction_class = "-",
    .sight_nodes = {CAMERAS[0], CAMERAS[1], CAMERAS[2], CAMERAS[3]},
    .profile = &PROFILE,
    .type_values = &TypeValues,
};

// Four slots get 100 each, and SHEET_KEEP leaves the fifth as it was.
const t_sheet_station STATIONS[] = {
    {0, "B11", {100, 100, 100, 100, SHEET_KEEP}},
};
const t_type_sheet SHEET{
    .class_name = "i_b11",
    .sights = {"none", "none", "human", "none"},
    .stations = STATIONS,
    .armour_max = {0.01f, 0.01f, 0.01f},
    .inner_armour = 0.03f,
    .fire_modulation = 2.0f,
    .fire_decay = 1.0f,
    .fire_fighting = 0,
    .movement_sound = "move_tank2",
};
// Registers the row as a side effect of initialising the constant, so removing this seemingly
// unused line would drop the type's sheet from the register.
[[maybe_unused]] const bool SHEET_REGISTERED = register_type_sheet(SHEET);

// The hull weighs 1000 and a wheel 200, so the wheels are a large share of the whole. Upward
// damping is ten times the downward figure, 40000 to 4000.
const t_wheeled_values VALUES{
    .engine_power = 100000.0f,
    .engine_moment = 5000.0f,
    .hull_mass = 1000.0f,
    .hull_inertia = {500.0f, 500.0f, 500.0f},
    .hull_position = {200.0f, 0.0f, 0.0f},
    .wheel_mass = 200.0f,
    .spring_stiffness = 100000.0f,
    .up_damping = 40000.0f,
    .down_damping = 4000.0f,
    .suspension_min = -0.2f,
    .suspension_max = 0.2f,
    .adhesion = 2.0f,
    .clears_stabilizer = true,
};

}  // namespace

const t_wheeled_type WHEELED_B11{"i_b11", "b11", &PARTS, &SHEET, &VALUES};

// The string is the name the factory knows the class by; it has to equal the class name in
// WHEELED_B11 and in SHEET.
REGISTER_CLASS("i_b11", &h_wheeled_type::Create<WHEELED_B11>);
