// The eye of the player's seat: where the camera stands and looks while the player crews a
// vehicle. The driver looks ahead over the hull's front, the gunner along his sight's line (the
// aim line the vehicle keeps for the sight in use), the commander and the anti-aircraft gunner
// from the commander's sight; the chase camera follows the vehicle from behind and above.
#pragma once

#include <cstdint>

#include "h_unit.h"
#include "t_math.h"

namespace outside {

// The chase camera's place behind and above the vehicle, in metres.
inline constexpr float CHASE_AHEAD = -12.0f;
inline constexpr float CHASE_HEIGHT = 6.0f;

// The eye's world matrix: rows x, y, z the eye's right, up and viewing directions, row 4 the eye
// point. The direction need not be of unit length; a zero one looks along z.
t_matrix EyeMatrix(const t_vec3& eye, const t_vec3& direction);

// The eye of the seat (t_player_bindings' seat numbers), or of the chase camera. False when the
// unit gives no placement for it.
bool SeatEye(h_unit& unit, uint32_t seat, bool chase, t_matrix* eye);

}  // namespace outside
