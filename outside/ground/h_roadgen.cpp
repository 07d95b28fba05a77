// The road generator "i_roadgen:roadgen" of a mission: the roads' points, kept for the missions
// editor (see edit_points_object.h).
#include "edit_points_object.h"
#include "h_factory.h"
#include "t_map_records.h"

namespace {

h_object* CreateRoadgen(t_create_ctx* ctx) { return new outside::h_edit_points_object<t_road_point>(ctx, "i_roadgen"); }

}  // namespace

REGISTER_CLASS("i_roadgen", CreateRoadgen);
