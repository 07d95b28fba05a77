// The towed anti-tank gun "i_2a45m": a gun on a one-axle carriage without a driven axle (it
// answers the drive channels and rolls only when pushed). Its profile, part table, sheet row and
// chassis values.
#include "h_factory.h"
#include "h_wheeled_type.h"

namespace {

const t_type_profile PROFILE = t_type_profile::make(2, 27, 28, 3, 1.0f, 0, 0, 0, 1.0f, 1, 4);

const t_name_at NODES[] = {
    {0, "d_hull"}, {2, "d_damper"}, {3, "s_brake"}, {4, "db_gun"}, {7, "d_wheel_0"},  {8, "d_wheel_1"},  {9, "d_"},
    {10, "d_"},    {11, "d_"},      {12, "d_"},     {13, "d_"},    {14, "d_"},        {15, "d_"},        {16, "d_"},
    {17, "d_"},    {18, "d_"},      {19, "d_"},     {20, "d_"},    {21, "d_"},        {22, "d_"},        {23, "d_"},
    {24, "d_"},    {25, "d_"},      {26, "d_"},     {27, "d_"},    {30, "d_"},        {31, "d_axle"},    {32, "d_"},
    {33, "d_"},    {34, "d_"},      {35, "d_"},     {36, "d_"},    {37, "d-"},        {49, "d_-"},       {51, "d-"},
    {52, "d-"},    {57, "d_-"},     {58, "d_-"},    {59, "d_-"},   {68, "d_light_0"}, {69, "d_light_1"}, {70, "d_-"},
    {71, "d_-"},
};

// The helper builds the module table from three crew names given by position: gun layer,
// commander, loader. Swapping two arguments still compiles but gives the places the wrong parts.
// It is constexpr, so the table is built without work at start-up.
constexpr auto MODULES = towed_gun_modules("p_gun_layer", "p_gun_commander", "p_gun_loader");

const t_name_at SOUNDS[] = {{6, "-"}, {15, "-"}};

const t_zone_at ZONES[] = {{"db_shield", 3.0f}, {"db_gun", 1.0f}, {"p_ammo", 2.0f}};

// Casts to the wheeled base without a check, so this function may be used just in the part table
// of a wheeled type. Armour and the round counts are repeated in the sheet.
void TypeValues(h_vehicle& vehicle) {
  h_wheeled& v = static_cast<h_wheeled&>(vehicle);
  set_axles(v, 1, 0, 0, 0);
  set_float_sections(v, {0.3f, -0.5f, 0.1f}, {0.3f, 0.2f, 0.1f});
  set_armour_values(v, {0.01f, 0.01f, 0.01f}, 0.03f);
  // The gun may pitch by the same amount both ways, 0.4 up or down from zero.
  v.m_gun_mounts[0].pitch_min = -0.4f;
  v.m_gun_mounts[0].pitch_max = 0.4f;
  // Fills slots 0 to 3 and leaves slot 4 alone, the same result as the row in STATIONS with its
  // four counts of 100 and SHEET_KEEP at the end. A changed load belongs in both.
  for (size_t k = 0; k < 4; ++k) v.m_stations[0].slots[k].count = 100;
}

// The mask 0xA060 sets just bits 5, 6, 13 and 15, where the tracked types start from a full mask
// and clear bits. A new report therefore has to be added here explicitly.
const t_part_table PARTS{
    .node_count = 86,
    .nodes = NODES,
    .modules = MODULES,
    .sounds = SOUNDS,
    .zones = ZONES,
    .report_mask = 0xA060u,
    .destruction_class = "-",
    .sight_nodes = {"s_camera_driver0", "s_camera_gunner_0", "s_camera_commander0", "s_camera_aamg"},
    .profile = &PROFILE,
    .type_values = &TypeValues,
};

const t_sheet_station STATIONS[] = {
    {0, "D-81TMS", {100, 100, 100, 100, SHEET_KEEP}},
};
// No stabiliser is named, so gun_stabilizer keeps the struct's default, and VALUES asks for the
// stabiliser to be cleared as well.
const t_type_sheet SHEET{
    .class_name = "i_2a45m",
    .sights = {"none", "none", "human", "none"},
    .stations = STATIONS,
    .armour_max = {0.01f, 0.01f, 0.01f},
    .inner_armour = 0.03f,
    .fire_modulation = 2.0f,
    .fire_decay = 1.0f,
    .fire_fighting = 0,
    .movement_sound = "move_tank2",
};
[[maybe_unused]] const bool SHEET_REGISTERED = register_type_sheet(SHEET);

// Engine figures are present although no axle is driven. The suspension may move 0.1 either way,
// half the travel of the "i_b11" carriage.
const t_wheeled_values VALUES{
    .engine_power = 100000.0f,
    .engine_moment = 5000.0f,
    .hull_mass = 7500.0f,
    .hull_inertia = {3500.0f, 3500.0f, 3500.0f},
    .hull_position = {255.0f, 0.0f, 0.0f},
    .wheel_mass = 50.0f,
    .spring_stiffness = 100000.0f,
    .up_damping = 10000.0f,
    .down_damping = 1000.0f,
    .suspension_min = -0.1f,
    .suspension_max = 0.1f,
    .adhesion = 1.0f,
    .clears_stabilizer = true,
};

}  // namespace

// Used as a template argument by reference below, so it needs static storage and must be defined
// before the registration.
const t_wheeled_type WHEELED_2A45M{"i_2a45m", "2a45m", &PARTS, &SHEET, &VALUES};

REGISTER_CLASS("i_2a45m", &h_wheeled_type::Create<WHEELED_2A45M>);
