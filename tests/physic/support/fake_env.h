// An environment object for the physics tests and benchmarks: its grid cache is always empty
// (every grid is generated), its settings carry the map size, the height range and the water
// level, and its clock and its answers about the user's unit are the test's to set.
#pragma once

#include <string>

#include "i_env.h"

namespace physic_fakes {

class t_fake_env final : public i_env {
 public:
  explicit t_fake_env(i_objman* owner, uint32_t map_size = 0, float max_height = 0.0f)
      : i_env(owner, "i_env:env", OF_CACHED) {
    params.map_size = map_size;
    params.max_height = max_height;
  }
  t_env_params* get_params() override { return &params; }
  t_env_world* get_world() override { return &world; }
  int32_t SaveData(t_archive_entry*) override { return 0; }
  int32_t LoadData(t_archive_entry*) override { return 1; }
  int32_t IsPresent(t_archive_entry*) override { return 2; }
  float get_time() override { return time; }
  int32_t test_user_unit(h_unit* unit) override { return user && unit == user ? 0 : user_answer; }
  int32_t check_unit(h_unit* unit) override { return user && unit == user ? 0 : check_answer; }
  h_pdfile* get_level_params(int32_t) override { return nullptr; }
  uint32_t get_color(uint32_t) override { return 0xffffffff; }
  int32_t lookup(const std::string*, int32_t*) override { return 1; }

  t_env_params params;
  t_env_world world;
  float time = 0.0f;         // what get_time answers, seconds of level time
  h_unit* user = nullptr;    // the user's unit, when the test names one: both checks answer 0 for it
  int32_t user_answer = 1;   // what test_user_unit answers for any other unit (0: the user's unit)
  int32_t check_answer = 1;  // what check_unit answers for any other unit (0: heard and told as the user's)
};

}  // namespace physic_fakes
