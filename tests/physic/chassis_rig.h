// The harness every chassis's tests run on: the terrain and material fakes on a fake ground, the
// chassis wired to them and placed, and the stepping loop. Each step starts with the fakes' query
// counts cleared, runs as the owner runs it and ends with the chassis's own checks (its NaNs and
// its query budget, which differ per chassis); a run ends at the first failure.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "fake_landman.h"
#include "fake_matman.h"

namespace physic_test {

template <class t_chassis_type>
struct t_chassis_rig {
  physic_fakes::t_fake_landman land;
  physic_fakes::t_fake_matman mat;
  t_chassis_type c;

  // The chassis (made with the extra arguments after the fakes, such as its spec) placed at
  // (x, z) with the heading on the ground.
  template <class... t_chassis_args>
  explicit t_chassis_rig(const physic_fakes::t_ground& ground, float x, float z, float heading,
                         const t_chassis_args&... chassis_args)
      : land(ground), c(&land, &mat, chassis_args...) {
    c.place(x, z, heading);
  }

  // Steps of dt for the given time (one at least); after step i, check(i) runs the chassis's own
  // checks.
  template <class t_check>
  void run_checked(float seconds, float dt, float recover_after, int32_t recover, const t_check& check) {
    const int n = std::max(1, static_cast<int>(std::lround(seconds / dt)));
    for (int i = 0; i < n; ++i) {
      land.calls.clear();
      mat.calls.clear();
      c.step(dt, recover_after, recover);
      check(i);
      if (testing::Test::HasFailure()) return;
    }
  }
};

}  // namespace physic_test
