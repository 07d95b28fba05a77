// The vehicle types whose chassis or data are not in this module yet: each registers its class
// name with its camera names, mesh and profile, and its creator answers null, so a creation
// request for it reports the class as not created. The tracked types are types/h_tracked_<type>.cpp.
#include "h_factory.h"
#include "t_part_table.h"
#include "t_type_sheet.h"

namespace {

struct t_pending_type {
  const char* class_name;
  const char* mesh;
  const char* cameras[4];  // driver, gunner, commander, fourth place
  t_type_profile profile;
};

#define CAMERAS_0 {"s_camera_driver0", "s_camera_gunner0", "s_camera_commander0", "s_camera_aamg"}

const t_pending_type kPending[] = {
    {"i_2a45m", "2a45m", {"s_camera_driver0", "s_camera_gunner_0", "s_camera_commander0", "s_camera_aamg"},
     t_type_profile::make(2, 27, 28, 3, 1.0f, 0, 0, 0, 1.0f, 1, 4)},
    {"i_b11", "b11", CAMERAS_0, t_type_profile::make(2, 27, 4, 3, 1.0f, 0, 0, 0, 0.5f, 1, 4)},
    {"i_benz", "kraz", CAMERAS_0, t_type_profile::make(2, 0, 1, 2, 5.0f, 25, 50, 25, 0.1f, 2, 16)},
    {"i_brdm", "brdm", CAMERAS_0, t_type_profile::make(2, 54, 1549, 4, 2.0f, 25, 50, 25, 0.3f, 0, 1)},
    {"i_def", "def", CAMERAS_0, t_type_profile::make(2, 0, 1, 2, 5.0f, 25, 50, 25, 0.1f, 3, 16)},
    {"i_iveco", "iveco", CAMERAS_0, t_type_profile::make(2, 0, 1, 2, 5.0f, 25, 50, 25, 0.1f, 3, 16)},
};

#undef CAMERAS_0

// The sheet rows of the types above: what their setups will write into the vehicle base.
const t_sheet_station kStations2a45m[] = {
    {0, "D-81TMS", {100, 100, 100, 100, SHEET_KEEP}},
};
const t_type_sheet kSheet2a45m{
    .class_name = "i_2a45m",
    .sights = {"none", "none", "human", "none"},
    .stations = kStations2a45m,
    .armour_max = {0.01f, 0.01f, 0.01f},
    .inner_armour = 0.03f,
    .fire_modulation = 2.0f,
    .fire_decay = 1.0f,
    .fire_fighting = 0,
    .movement_sound = "move_tank2",
};
[[maybe_unused]] const bool kSheet2a45mRegistered = register_type_sheet(kSheet2a45m);

const t_sheet_station kStationsB11[] = {
    {0, "B11", {100, 100, 100, 100, SHEET_KEEP}},
};
const t_type_sheet kSheetB11{
    .class_name = "i_b11",
    .sights = {"none", "none", "human", "none"},
    .stations = kStationsB11,
    .armour_max = {0.01f, 0.01f, 0.01f},
    .inner_armour = 0.03f,
    .fire_modulation = 2.0f,
    .fire_decay = 1.0f,
    .fire_fighting = 0,
    .movement_sound = "move_tank2",
};
[[maybe_unused]] const bool kSheetB11Registered = register_type_sheet(kSheetB11);

const t_type_sheet kSheetBenz{
    .class_name = "i_benz",
    .sights = {"none", "none", "none", "none"},
    .armour_max = {0.001f, 0.001f, 0.001f},
    .inner_armour = 0.01f,
    .fire_modulation = 1.5f,
    .fire_decay = 1.0f,
    .fire_fighting = 0,
    .movement_sound = "move_tank2",
};
[[maybe_unused]] const bool kSheetBenzRegistered = register_type_sheet(kSheetBenz);

const t_sheet_station kStationsBrdm[] = {
    {0, "NSVT", {1000, SHEET_KEEP, SHEET_KEEP, SHEET_KEEP, SHEET_KEEP}},
};
const t_type_sheet kSheetBrdm{
    .class_name = "i_brdm",
    .sights = {"none", "none", "none", "none"},
    .stations = kStationsBrdm,
    .armour_max = {0.01f, 0.01f, 0.01f},
    .inner_armour = 0.03f,
    .fire_modulation = 0.15f,
    .fire_decay = 0.04f,
    .fire_fighting = 0,
    .movement_sound = "Track01",
};
[[maybe_unused]] const bool kSheetBrdmRegistered = register_type_sheet(kSheetBrdm);

const t_type_sheet kSheetDef{
    .class_name = "i_def",
    .sights = {"none", "none", "none", "none"},
    .armour_max = {0.001f, 0.001f, 0.001f},
    .inner_armour = 0.01f,
    .fire_modulation = 1.5f,
    .fire_decay = 1.0f,
    .fire_fighting = 0,
    .movement_sound = "move_tank2",
};
[[maybe_unused]] const bool kSheetDefRegistered = register_type_sheet(kSheetDef);

const t_type_sheet kSheetIveco{
    .class_name = "i_iveco",
    .sights = {"none", "none", "none", "none"},
    .armour_max = {0.003f, 0.003f, 0.003f},
    .inner_armour = 0.03f,
    .fire_modulation = 1.5f,
    .fire_decay = 1.0f,
    .fire_fighting = 0,
    .movement_sound = "move_tank2",
};
[[maybe_unused]] const bool kSheetIvecoRegistered = register_type_sheet(kSheetIveco);

// Not creatable until its chassis and part table are in the module.
h_object* CreatePending(t_create_ctx*) { return nullptr; }

int32_t RegisterPending() {
  for (const t_pending_type& type : kPending) GetFactory()->Register(type.class_name, &CreatePending);
  return 0;
}

// The last static of the file: the registrations follow the types' data.
[[maybe_unused]] const int32_t kRegistered = RegisterPending();

}  // namespace
