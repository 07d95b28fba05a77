/*
 * Reads world directions from the body's up and forward vectors, not from down_axis or front_axis.
 */
#include "h_tracked_hull.h"

t_vec3 h_tracked_hull::down_axis_world() const { return -up; }

t_vec3 h_tracked_hull::forward_world() const { return forward; }
