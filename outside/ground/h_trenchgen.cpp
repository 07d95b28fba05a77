// The trench generator "i_trenchgen:trenchgen" of a mission: the trenchs' points, kept for the missions
// editor (see edit_points_object.h).
#include "edit_points_object.h"
#include "h_factory.h"
#include "t_map_records.h"

namespace {

h_object* CreateTrenchgen(t_create_ctx* ctx) {
  return new outside::h_edit_points_object<t_trench_point>(ctx, "i_trenchgen");
}

}  // namespace

REGISTER_CLASS("i_trenchgen", CreateTrenchgen);
