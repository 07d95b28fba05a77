// The eye of the player's seat: where the camera stands and looks while the player crews a
// vehicle. The driver looks ahead over the hull's front, the gunner along his sight's line (the
// aim line the vehicle keeps for the sight in use), the commander and the anti-aircraft gunner
// from the commander's sight; the chase camera follows the vehicle from behind and above.
#pragma once

#include <cstdint>

#include "h_unit.h"
#include "t_math.h"

class i_camera;
class i_meshtech;

namespace outside {

// The chase camera's place behind and above the vehicle, in metres.
inline constexpr float CHASE_AHEAD = -12.0f;
inline constexpr float CHASE_HEIGHT = 6.0f;

// The eye's world matrix: rows x, y, z the eye's right, up and viewing directions, row 4 the eye
// point. The direction need not be of unit length; a zero one looks along z.
t_matrix EyeMatrix(const t_vec3& eye, const t_vec3& direction);

// The eye of the seat (t_player_bindings' seat numbers), or of the chase camera. The driver and
// the commander look from their sight's node (the vehicle's named node of their kind) along the
// sight's direction when the model service and the node are there. False when the unit gives no
// placement for it.
bool SeatEye(h_unit& unit, i_meshtech* mesh, uint32_t seat, bool chase, t_matrix* eye);

// The near plane of a seat's view from the eye: just past every drawn part of the unit's own
// model ahead of the eye (the shapeless nodes, such as the box about the whole model, the sights
// and the crew places, are not drawn), so that the view shows the world and not the inside of its
// own vehicle; SEAT_NEAR_MIN without the model, never more than SEAT_NEAR_MAX.
inline constexpr float SEAT_NEAR_MIN = 0.5f;
inline constexpr float SEAT_NEAR_MAX = 12.0f;
float SeatNear(h_unit& unit, i_meshtech* mesh, const t_matrix& eye);

// How near the ground below the eye comes to the eye along the view in the picture's lower half,
// but for its lowest rows, in a view of that vertical field (radians); SEAT_NEAR_MAX when those
// rows look above the horizon or the world has no ground.
// A near plane beyond it would cut the near ground out of the picture and show the sky's colour
// below the far ground, as if the view were upside down.
float GroundNear(h_unit& unit, const t_matrix& eye, float field);

// The seat's view on the camera: placed at the seat's eye (SeatEye), with the world camera's field
// of view and far plane, the seat's near plane (SeatNear, but no farther than GroundNear of the
// zoomed field; SEAT_NEAR_MIN for the chase camera) and the zoom.
// False, with the camera left as it was, when the unit gives no eye.
bool PlaceSeatCamera(i_camera& camera, h_unit& unit, i_meshtech* mesh, uint32_t seat, bool chase, float zoom);

}  // namespace outside
