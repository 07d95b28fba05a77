// The zone generator "i_zonegen:zonegen" of a mission: the zones' points, kept for the missions
// editor (see edit_points_object.h).
#include "edit_points_object.h"
#include "h_factory.h"
#include "t_map_records.h"

namespace {

h_object* CreateZonegen(t_create_ctx* ctx) { return new outside::h_edit_points_object<t_zone_point>(ctx, "i_zonegen"); }

}  // namespace

REGISTER_CLASS("i_zonegen", CreateZonegen);
