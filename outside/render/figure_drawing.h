// How a person on foot is drawn: a figure of boxes (head, trunk, upper and lower legs, arms)
// posed by what its animation shows. The pose comes from the animation's bits (standing,
// walking, running, firing, crouching, prone, dead, seated) and the time it has played: legs and
// arms swing with the stride while walking or running, spread and draw in while crawling, and a
// dying figure falls over on its back within the animation's length.
//
// The figure frame is the mesh frame of the person's models: y up, the face toward -z, the feet
// on y = 0; its height is about 1.8 m.
#pragma once

#include <cstdint>
#include <vector>

#include "render/t_scene_view.h"

namespace outside {

// The animation bits the figure looks at (the animation store's bit numbers as masks).
inline constexpr uint32_t FIGURE_STILL = 0x1u;
inline constexpr uint32_t FIGURE_WALK = 0x2u;
inline constexpr uint32_t FIGURE_RUN = 0x4u;
inline constexpr uint32_t FIGURE_FIRE = 0x8u;
inline constexpr uint32_t FIGURE_CROUCH = 0x40u;
inline constexpr uint32_t FIGURE_PRONE = 0x80u;
inline constexpr uint32_t FIGURE_DEAD = 0x100u;
inline constexpr uint32_t FIGURE_SEATED = 0x800u;

// The angles of a figure's joints (radians). A limb's swing turns it forward (toward -z) about
// the x axis, its spread away from the body about the z axis; a knee's bend folds the lower leg
// back. The pitch tips the whole figure over: negative face down forward, positive on its back.
struct t_figure_pose {
  float pitch = 0;
  float leg_swing[2] = {0, 0};
  float knee_bend[2] = {0, 0};
  float leg_spread[2] = {0, 0};
  float arm_swing[2] = {0, 0};
  float arm_spread[2] = {0, 0};
};

// The pose shown by an animation with the bits after it has played for `time` seconds of
// `length` (a death animation falls over within its length; strides repeat all along).
t_figure_pose FigurePose(uint32_t bits, float time, float length);

// Appends the figure in the pose placed by the world matrix (figure frame to the world), each
// face of its boxes shaded by the sun.
void AddFigure(std::vector<t_scene_vertex>& out, const t_figure_pose& pose, const t_matrix& world,
               const t_vec3& to_sun);

}  // namespace outside
