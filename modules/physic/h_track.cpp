/*
 * Turns the suspension axis with the hull's current rotation; hull starts null and must be set
 * first.
 */
#include "h_track.h"

#include "h_tracked_hull.h"

t_vec3 h_track::world_axis() const { return vec3_transform_coord(susp_axis, hull->rotation); }
