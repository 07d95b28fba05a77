// A person's figure takes the pose its animation shows: its height, its length along the ground
// and the reach of its feet and hands follow the stance, the stride and the fall.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "render/figure_drawing.h"

namespace figure_drawing {

using namespace outside;

// The box round the figure's vertices in the figure frame.
struct t_extent {
  t_vec3 lo, hi;
};

t_extent Extent(uint32_t bits, float time, float length = 1.0f) {
  std::vector<t_scene_vertex> v;
  t_matrix unit;
  matrix_identity(&unit);
  AddFigure(v, FigurePose(bits, time, length), unit, t_vec3(0, 1, 0));
  t_extent e{t_vec3(1e9f, 1e9f, 1e9f), t_vec3(-1e9f, -1e9f, -1e9f)};
  for (const t_scene_vertex& p : v) {
    e.lo = t_vec3(std::min(e.lo.x, p.x), std::min(e.lo.y, p.y), std::min(e.lo.z, p.z));
    e.hi = t_vec3(std::max(e.hi.x, p.x), std::max(e.hi.y, p.y), std::max(e.hi.z, p.z));
  }
  return e;
}

struct t_pose_case {
  const char* name;
  uint32_t bits;
  float time;
  float top_min, top_max;  // the figure's highest point (metres)
  float long_min;          // its length along the z axis at least (metres)
};

const t_pose_case POSES[] = {
    {"standing", FIGURE_STILL, 0.0f, 1.7f, 1.85f, 0.0f},
    {"walking mid-stride", FIGURE_WALK, 0.275f, 1.6f, 1.85f, 0.6f},
    {"running mid-stride", FIGURE_RUN, 0.175f, 1.5f, 1.85f, 0.9f},
    {"crouching", FIGURE_STILL | FIGURE_CROUCH, 0.0f, 1.0f, 1.4f, 0.3f},
    {"seated", FIGURE_SEATED, 0.0f, 1.2f, 1.5f, 0.4f},
    {"prone", FIGURE_STILL | FIGURE_PRONE, 0.0f, 0.1f, 0.45f, 2.0f},
    {"crawling", FIGURE_WALK | FIGURE_PRONE, 0.4f, 0.1f, 0.45f, 1.9f},
    {"dying, just hit", FIGURE_DEAD, 0.0f, 1.7f, 1.85f, 0.0f},
    {"dead, fallen", FIGURE_DEAD, 1.0f, 0.1f, 0.45f, 1.6f},
    {"dead, long after", FIGURE_DEAD, 30.0f, 0.1f, 0.45f, 1.6f},
};

class FigurePoseTest : public ::testing::TestWithParam<t_pose_case> {};

TEST_P(FigurePoseTest, StandsAsHighAndLiesAsLongAsItsStanceAndRestsOnTheGround) {
  const t_pose_case& c = GetParam();
  const t_extent e = Extent(c.bits, c.time);
  EXPECT_NEAR(e.lo.y, 0.0f, 1e-4f);
  EXPECT_GE(e.hi.y, c.top_min);
  EXPECT_LE(e.hi.y, c.top_max);
  EXPECT_GE(e.hi.z - e.lo.z, c.long_min);
}

INSTANTIATE_TEST_SUITE_P(Poses, FigurePoseTest, ::testing::ValuesIn(POSES),
                         [](const ::testing::TestParamInfo<t_pose_case>& info) {
                           std::string name;
                           for (const char ch : std::string(info.param.name))
                             if (std::isalnum(static_cast<unsigned char>(ch))) name += ch;
                           return name;
                         });

TEST(FigurePose, AStrideSwingsTheLegsOneWayThenTheOtherAndComesBack) {
  const t_figure_pose a = FigurePose(FIGURE_WALK, 0.275f, 1.0f), b = FigurePose(FIGURE_WALK, 0.825f, 1.0f),
                      again = FigurePose(FIGURE_WALK, 0.275f + 1.1f, 1.0f);
  EXPECT_GT(a.leg_swing[0], 0.3f);
  EXPECT_LT(a.leg_swing[1], -0.3f);
  EXPECT_NEAR(b.leg_swing[0], a.leg_swing[1], 1e-4f);
  EXPECT_NEAR(again.leg_swing[0], a.leg_swing[0], 1e-4f);
  // The arms swing against the legs.
  EXPECT_LT(a.arm_swing[0], 0.0f);
}

TEST(FigurePose, AFallGoesOnlyDownward) {
  // The feet roll on their heels as the figure tips: a centimetre of rise is allowed.
  float last = 2.0f;
  for (float t = 0.0f; t <= 1.0f; t += 0.1f) {
    const float top = Extent(FIGURE_DEAD, t).hi.y;
    EXPECT_LE(top, last + 0.01f) << "at " << t;
    last = top;
  }
}

TEST(FigurePose, TheWorldMatrixPlacesTheFigure) {
  std::vector<t_scene_vertex> v;
  t_matrix at;
  matrix_translation(&at, 10.0f, 5.0f, -3.0f);
  AddFigure(v, FigurePose(FIGURE_STILL, 0, 1), at, t_vec3(0, 1, 0));
  ASSERT_FALSE(v.empty());
  float low = 1e9f;
  for (const t_scene_vertex& p : v) {
    low = std::min(low, p.y);
    EXPECT_NEAR(p.x, 10.0f, 0.5f);
    EXPECT_NEAR(p.z, -3.0f, 0.5f);
  }
  EXPECT_NEAR(low, 5.0f, 1e-4f);
}

}  // namespace figure_drawing
