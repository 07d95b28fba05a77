#include "figure_drawing.h"

#include <algorithm>
#include <cmath>

#include "render/t_particles.h"

namespace outside {

namespace {

// The figure's measures (metres) and colours.
constexpr float HIP_HEIGHT = 0.9f, HIP_APART = 0.1f;
constexpr float THIGH = 0.45f, SHIN = 0.45f, LEG_HALF = 0.075f;
constexpr float SHOULDER_HEIGHT = 1.45f, SHOULDER_APART = 0.26f;
constexpr float ARM = 0.62f, ARM_HALF = 0.06f;
const t_vec3 TRUNK_CENTRE(0.0f, 1.18f, 0.0f), TRUNK_HALF(0.2f, 0.29f, 0.12f);
const t_vec3 HEAD_CENTRE(0.0f, 1.63f, 0.0f), HEAD_HALF(0.11f, 0.12f, 0.11f);
constexpr uint32_t TUNIC = 0xFF5E6B3Eu, TROUSERS = 0xFF4A5232u, SKIN = 0xFFC89878u;

// Seconds of one stride (two steps) walking, running and crawling.
constexpr float WALK_STRIDE = 1.1f, RUN_STRIDE = 0.7f, CRAWL_STRIDE = 1.6f;

// A box of the figure frame: a centre and three half axes at right angles.
struct t_box {
  t_vec3 centre;
  t_vec3 axes[3];
  uint32_t colour;
};

// The direction "down" turned by the swing (toward -z) and then the spread (outward, to the
// side given by its sign).
t_vec3 LimbDirection(float swing, float spread) {
  const t_vec3 hung(0.0f, -std::cos(swing), -std::sin(swing));
  return t_vec3(std::sin(spread), hung.y * std::cos(spread), hung.z * std::cos(spread));
}

// A limb of the length from the joint along the direction, `half` thick.
t_box Limb(const t_vec3& joint, const t_vec3& direction, float length, float half, uint32_t colour) {
  t_vec3 side = vec3_cross(direction, t_vec3(0, 0, 1));
  if (side.length_sq() < 1e-6f) side = vec3_cross(direction, t_vec3(1, 0, 0));
  side.normalize();
  const t_vec3 depth = vec3_cross(side, direction);
  return t_box{joint + direction * (0.5f * length), {direction * (0.5f * length), side * half, depth * half}, colour};
}

float Stride(float time, float seconds) { return std::sin(2.0f * MATH_PI * time / seconds); }

}  // namespace

t_figure_pose FigurePose(uint32_t bits, float time, float length) {
  t_figure_pose p;
  if (!std::isfinite(time)) time = 0;
  if (bits & FIGURE_DEAD) {
    // Falls on its back over the animation's length, the arms thrown out.
    const float done = length > 0 ? std::clamp(time / length, 0.0f, 1.0f) : 1.0f;
    p.pitch = 0.5f * MATH_PI * done * done;
    p.arm_spread[0] = p.arm_spread[1] = 1.2f * done;
    p.leg_spread[0] = p.leg_spread[1] = 0.15f * done;
    return p;
  }
  if (bits & FIGURE_PRONE) {
    // Face down, the arms stretched ahead; crawling moves the limbs out and in by turns.
    p.pitch = -0.5f * MATH_PI;
    const float crawl = (bits & (FIGURE_WALK | FIGURE_RUN)) ? Stride(time, CRAWL_STRIDE) : 0.0f;
    for (int s = 0; s < 2; ++s) {
      const float turn = s == 0 ? crawl : -crawl;
      p.arm_swing[s] = MATH_PI;
      p.arm_spread[s] = 0.25f + 0.25f * turn;
      p.leg_spread[s] = 0.12f + 0.2f * turn;
      p.knee_bend[s] = 0.4f * std::max(0.0f, turn);
    }
    return p;
  }
  if (bits & FIGURE_SEATED) {
    p.leg_swing[0] = p.leg_swing[1] = 0.5f * MATH_PI;
    p.knee_bend[0] = p.knee_bend[1] = 0.5f * MATH_PI;
    p.arm_swing[0] = p.arm_swing[1] = 0.6f;
    return p;
  }
  if (bits & FIGURE_CROUCH) {
    // On the heels, knees forward.
    p.leg_swing[0] = p.leg_swing[1] = 1.3f;
    p.knee_bend[0] = p.knee_bend[1] = 2.3f;
    p.arm_swing[0] = p.arm_swing[1] = 0.5f;
  } else if (bits & (FIGURE_WALK | FIGURE_RUN)) {
    const bool run = (bits & FIGURE_RUN) != 0;
    const float step = Stride(time, run ? RUN_STRIDE : WALK_STRIDE);
    const float reach = run ? 0.7f : 0.45f;
    for (int s = 0; s < 2; ++s) {
      const float turn = s == 0 ? step : -step;
      p.leg_swing[s] = reach * turn;
      // The leg swinging back bends at the knee.
      p.knee_bend[s] = reach * 1.2f * std::max(0.0f, -turn) + (run ? 0.3f : 0.05f);
      p.arm_swing[s] = -0.8f * reach * turn + (run ? 0.3f : 0.0f);
    }
  }
  if (bits & FIGURE_FIRE) p.arm_swing[0] = p.arm_swing[1] = 0.5f * MATH_PI;
  return p;
}

void AddFigure(std::vector<t_scene_vertex>& out, const t_figure_pose& pose, const t_matrix& world,
               const t_vec3& to_sun) {
  t_box boxes[8];
  size_t n = 0;
  boxes[n++] =
      t_box{TRUNK_CENTRE, {t_vec3(TRUNK_HALF.x, 0, 0), t_vec3(0, TRUNK_HALF.y, 0), t_vec3(0, 0, TRUNK_HALF.z)}, TUNIC};
  boxes[n++] =
      t_box{HEAD_CENTRE, {t_vec3(HEAD_HALF.x, 0, 0), t_vec3(0, HEAD_HALF.y, 0), t_vec3(0, 0, HEAD_HALF.z)}, SKIN};
  for (int s = 0; s < 2; ++s) {
    const float side = s == 0 ? -1.0f : 1.0f;
    const t_vec3 hip(side * HIP_APART, HIP_HEIGHT, 0.0f);
    const t_vec3 thigh = LimbDirection(pose.leg_swing[s], side * pose.leg_spread[s]);
    const t_vec3 knee = hip + thigh * THIGH;
    const t_vec3 shin = LimbDirection(pose.leg_swing[s] - pose.knee_bend[s], side * pose.leg_spread[s]);
    boxes[n++] = Limb(hip, thigh, THIGH, LEG_HALF, TROUSERS);
    boxes[n++] = Limb(knee, shin, SHIN, LEG_HALF * 0.85f, TROUSERS);
    const t_vec3 shoulder(side * SHOULDER_APART, SHOULDER_HEIGHT, 0.0f);
    boxes[n++] = Limb(shoulder, LimbDirection(pose.arm_swing[s], side * pose.arm_spread[s]), ARM, ARM_HALF, TUNIC);
  }
  // The whole figure tipped over about its hips, then set down so that its lowest corner rests
  // on the ground of the figure frame.
  t_matrix tip;
  matrix_rotation_x(&tip, pose.pitch);
  float lowest = 1e9f;
  for (size_t i = 0; i < n; ++i) {
    t_box& b = boxes[i];
    b.centre = vec3_transform_coord(b.centre - t_vec3(0, HIP_HEIGHT, 0), tip) + t_vec3(0, HIP_HEIGHT, 0);
    for (t_vec3& a : b.axes) a = vec3_transform_normal(a, tip);
    for (int corner = 0; corner < 8; ++corner) {
      const float y = b.centre.y + (corner & 1 ? b.axes[0].y : -b.axes[0].y) +
                      (corner & 2 ? b.axes[1].y : -b.axes[1].y) + (corner & 4 ? b.axes[2].y : -b.axes[2].y);
      lowest = std::min(lowest, y);
    }
  }
  for (size_t i = 0; i < n; ++i) {
    const t_box& b = boxes[i];
    const t_vec3 centre = vec3_transform_coord(b.centre - t_vec3(0, lowest, 0), world);
    const t_vec3 axes[3] = {vec3_transform_normal(b.axes[0], world), vec3_transform_normal(b.axes[1], world),
                            vec3_transform_normal(b.axes[2], world)};
    AddShadedBox(out, centre, axes, b.colour, to_sun);
  }
}

}  // namespace outside
