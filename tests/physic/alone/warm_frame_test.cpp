// A warm frame of a battle allocates nothing: tanks with their crews and soldiers on the demo
// ground among its flora and buildings, every unit's tick, the collision service's tick and each
// tank's chase-camera probe through it, counted by the global operator new that this program
// alone replaces. A frame that allocates pays the allocator's locks and scatters the units' state
// over the heap; a vector that grows with the battle shows here as the frame that grew it.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>

#include "battle_world.h"
#include "i_pileff.h"
#include "temp_dir.h"

namespace {

std::atomic<int64_t> g_allocations{0};

}  // namespace

// Every plain form of new and delete is replaced, so that none of them pairs with the address
// sanitiser's own; kept out of line, so the optimiser pairs no new-expression with the free inside.
namespace {

void* Counted(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}

}  // namespace

__attribute__((noinline)) void* operator new(std::size_t size) { return Counted(size); }
__attribute__((noinline)) void* operator new[](std::size_t size) { return Counted(size); }
__attribute__((noinline)) void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size ? size : 1);
}
__attribute__((noinline)) void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}
__attribute__((noinline)) void operator delete(void* p) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete(void* p, std::size_t) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete[](void* p) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using physic_fakes::t_battle_world;

constexpr int WARM_UP = 60;  // the tanks under way, the soldiers past their reaction delay
constexpr int FRAMES = 30;

// One frame: every unit's tick, the collision service's tick, then each tank's chase-camera probe.
void Frame(t_battle_world& w) {
  w.Tick();
  for (h_tracked* t : w.tanks) {
    const t_vec3 camera = t->hull.position + t_vec3(0, 10, 10);
    const t_segment line{camera + t_vec3(0, 100, 10), camera - t_vec3(0, 10, 1)};
    t_colhit out;
    w.coldet->trace_segment(&line, &out, nullptr, 0, 0);
  }
}

TEST(WarmFrame, ABattlesFrameAllocatesNothingOnceWarm) {
  const std::vector<physic_fakes::t_battle_building> buildings = {
      {20.0f, 10.0f, t_vec3(6, 5, 4), 0.3f},
      {-25.0f, -15.0f, t_vec3(4, 8, 4), 1.1f},
  };
  t_battle_world w(test_support::make_temp_dir("bin"), test_support::make_temp_dir("level"), true, buildings);
  ASSERT_EQ(w.error, "");
  // Two columns heading at each other 10 m apart, so that pairs come within reach and touch, and
  // soldiers walking through them.
  for (int i = 0; i < 12; ++i) {
    const bool north = i % 2 == 0;
    const float x = north ? -4.0f : 4.0f;
    const float z = (north ? -60.0f : 0.0f) + 10.0f * static_cast<float>(i / 2);
    ASSERT_NE(w.Tank("t" + std::to_string(i), x, z, north ? 0.0f : 3.14159f), nullptr);
  }
  for (int i = 0; i < 16; ++i) {
    const float z = -40.0f + 5.0f * static_cast<float>(i);
    ASSERT_NE(w.Soldier("s" + std::to_string(i), -30.0f, z, 40.0f, z), nullptr);
  }
  w.Join();
  for (int k = 0; k < WARM_UP; ++k) Frame(w);
  for (int k = 0; k < FRAMES; ++k) {
    const int64_t before = g_allocations.load();
    Frame(w);
    ASSERT_EQ(g_allocations.load() - before, 0) << "frame " << k << " after the warm-up allocated";
  }
}

// Columns that drive apart spread the collision service's grids cell by cell at every tick: the
// grids keep room for their largest extent, so that no frame of the spreading allocates.
TEST(WarmFrame, ColumnsDrivingApartAllocateNothing) {
  t_battle_world w(test_support::make_temp_dir("bin"), test_support::make_temp_dir("level"), false, {});
  ASSERT_EQ(w.error, "");
  // Two columns side by side 30 m apart, one heading north and one south.
  for (int i = 0; i < 10; ++i) {
    const bool north = i % 2 == 0;
    const float z = 12.0f * static_cast<float>(i / 2);
    ASSERT_NE(w.Tank("t" + std::to_string(i), north ? -15.0f : 15.0f, z, north ? 0.0f : 3.14159f), nullptr);
  }
  w.Join();
  for (int k = 0; k < WARM_UP; ++k) Frame(w);
  const t_vec3 start = w.tanks[0]->hull.position;
  for (int k = 0; k < 8 * FRAMES; ++k) {
    const int64_t before = g_allocations.load();
    Frame(w);
    ASSERT_EQ(g_allocations.load() - before, 0) << "frame " << k << " of the spreading allocated";
  }
  // The columns did drive apart.
  EXPECT_GT((w.tanks[0]->hull.position - start).length(), 10.0f);
}

// A running belt's point count moves by a few points as the road wheels ride up and down (an
// arc gains a point as its turn crosses a step, an inside corner comes and goes), at any tick of
// a long battle: neither the track's polyline nor the trail's copy of it grows then. The wheels
// are set by hand to heights a rough ground gives, after the belt's first updates.
TEST(WarmFrame, ABeltThatGainsPointsAllocatesNothing) {
  t_battle_world w(test_support::make_temp_dir("bin"), test_support::make_temp_dir("level"), false, {});
  ASSERT_EQ(w.error, "");
  h_tracked* t = w.Tank("t", 0, 0, 0);
  ASSERT_NE(t, nullptr);
  w.Join();
  for (int k = 0; k < 5; ++k) w.Tick();
  auto* trails = w.Find<i_pileff>("i_pileff:pileff");
  ASSERT_NE(trails, nullptr);
  h_track& track = t->left_track;
  const t_matrix world = t->hull.world_matrix();
  int32_t first = 0;
  float offset = 0;
  ASSERT_NE(track.build_contour(0, &world, &first, &offset), nullptr);
  // Every other wheel dropped (a positive travel) or raised by these many metres, within its
  // travel: the belt of 29 points comes to 34, past the room a list grown point by point keeps.
  const float heights[] = {0.05f, -0.1f, 0.2f, -0.2f, 0.3f, -0.3f, -0.4f, -0.5f};
  int32_t most = first;
  for (float h : heights) {
    for (size_t i = 0; i < track.wheels.size(); ++i) track.wheels[i].wheel->travel = i % 2 ? h : 0.0f;
    const int64_t before = g_allocations.load();
    int32_t count = 0;
    const t_track_segment* contour = track.build_contour(0, &world, &count, &offset);
    ASSERT_NE(contour, nullptr);
    ASSERT_EQ(trails->update_trail(t->left_trail, contour, count, &world, offset), 0);
    EXPECT_EQ(g_allocations.load() - before, 0) << "a belt of " << count << " points after one of " << first;
    most = std::max(most, count);
  }
  // The heights did make the belt longer than its first polyline.
  EXPECT_GT(most, first + 2);
}

}  // namespace
