// The vehicle types whose chassis or data are not in this module yet: each registers its class
// name with its camera names, mesh and profile, and its creator answers null, so a creation
// request for it reports the class as not created. The player's tank is h_tracked_ze9.cpp.
#include "h_factory.h"
#include "t_part_table.h"

namespace {

struct t_pending_type {
  const char* class_name;
  const char* mesh;
  const char* cameras[4];  // driver, gunner, commander, fourth place
  t_type_profile profile;
};

#define CAMERAS_0 {"s_camera_driver0", "s_camera_gunner0", "s_camera_commander0", "s_camera_aamg"}
#define CAMERAS_PLAIN {"s_camera_driver", "s_camera_gunner", "s_camera_commander", "s_camera_aamg"}

const t_pending_type kPending[] = {
    {"i_2a45m", "2a45m", {"s_camera_driver0", "s_camera_gunner_0", "s_camera_commander0", "s_camera_aamg"},
     t_type_profile::make(2, 27, 28, 3, 1.0f, 0, 0, 0, 1.0f, 1, 4)},
    {"i_b11", "b11", CAMERAS_0, t_type_profile::make(2, 27, 4, 3, 1.0f, 0, 0, 0, 0.5f, 1, 4)},
    {"i_benz", "kraz", CAMERAS_0, t_type_profile::make(2, 0, 1, 2, 5.0f, 25, 50, 25, 0.1f, 2, 16)},
    {"i_brdm", "brdm", CAMERAS_0, t_type_profile::make(2, 54, 1549, 4, 2.0f, 25, 50, 25, 0.3f, 0, 1)},
    {"i_def", "def", CAMERAS_0, t_type_profile::make(2, 0, 1, 2, 5.0f, 25, 50, 25, 0.1f, 3, 16)},
    {"i_iveco", "iveco", CAMERAS_0, t_type_profile::make(2, 0, 1, 2, 5.0f, 25, 50, 25, 0.1f, 3, 16)},
    {"i_btm", "btm", CAMERAS_PLAIN, t_type_profile::make(2, 2, 29, 2, 2.0f, 25, 90, 28, 0.1f, 0, 1)},
    {"i_leo", "leo1", CAMERAS_0, t_type_profile::make(16, 59, 2109, 0, 2.0f, 22, 55, 28, 1.6f, 0, 1)},
    {"i_mtlb", "mtlb", CAMERAS_PLAIN, t_type_profile::make(2, 2, 541, 5, 2.0f, 25, 90, 28, 0.4f, 0, 1)},
    {"i_shera", "shera", CAMERAS_0, t_type_profile::make(16, 59, 2061, 0, 2.0f, 15, 45, 28, 1.2f, 0, 1)},
    {"i_shturm", "shturm", CAMERAS_PLAIN, t_type_profile::make(2, 43, 525, 5, 2.0f, 25, 90, 28, 0.9f, 0, 1)},
    {"i_su100", "su100", CAMERAS_0, t_type_profile::make(16, 10, 2057, 1, 2.0f, 15, 50, 28, 1.3f, 0, 1)},
    {"i_t34", "t34", {"s_camera_driver0", "s_camera_gunner0", "s_camera_commander", "s_camera_gunner3"},
     t_type_profile::make(16, 59, 2061, 0, 2.0f, 15, 50, 28, 1.0f, 0, 1)},
    {"i_t55", "t55", CAMERAS_0, t_type_profile::make(16, 59, 6205, 0, 2.0f, 20, 50, 29, 1.5f, 0, 1)},
    {"i_mi8", "mi8", {"s_camera_driver0", "s_camera_gunner0", "s_camera_commander0", "s_camera_commander0"},
     t_type_profile::make(4, 9, 3, 11, 5.0f, 25, 70, 25, 0.5f, 3, 1)},
};

#undef CAMERAS_0
#undef CAMERAS_PLAIN

// Not creatable until its chassis and part table are in the module.
h_object* CreatePending(t_create_ctx*) { return nullptr; }

int32_t RegisterPending() {
  for (const t_pending_type& type : kPending) GetFactory()->Register(type.class_name, &CreatePending);
  return 0;
}

// The last static of the file: the registrations follow the types' data.
[[maybe_unused]] const int32_t kRegistered = RegisterPending();

}  // namespace
