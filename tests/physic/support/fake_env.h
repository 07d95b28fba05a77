// An environment object for worlds of real terrain and material objects in the physics tests and
// benchmarks: its grid cache is always empty (every grid is generated), and its settings carry
// the map size, the height range and the water level.
#pragma once

#include <string>

#include "i_env.h"

namespace physic_fakes {

class t_fake_env final : public i_env {
 public:
  t_fake_env(i_objman* owner, uint32_t map_size, float max_height) : i_env(owner, "i_env:env", OF_CACHED) {
    params.map_size = map_size;
    params.max_height = max_height;
  }
  t_env_params* get_params() override { return &params; }
  t_env_world* get_world() override { return &world; }
  int32_t SaveData(t_archive_entry*) override { return 0; }
  int32_t LoadData(t_archive_entry*) override { return 1; }
  int32_t IsPresent(t_archive_entry*) override { return 2; }
  float get_time() override { return 0; }
  int32_t test_user_unit(h_unit*) override { return user_answer; }
  int32_t check_unit(h_unit*) override { return check_answer; }
  h_pdfile* get_level_params(int32_t) override { return nullptr; }
  uint32_t get_color(uint32_t) override { return 0xffffffff; }
  int32_t lookup(const std::string*, int32_t*) override { return 1; }

  t_env_params params;
  t_env_world world;
  int32_t user_answer = 1;   // what test_user_unit answers (0: the user's unit)
  int32_t check_answer = 1;  // what check_unit answers (0: heard and told as the user's)
};

}  // namespace physic_fakes
