// A collision service that finds nothing: no trace meets anything, every place is free, no
// explosion, pit or smoke cloud leaves a trace. The base of the tests' collision fakes, which
// override what they script or record.
#pragma once

#include <list>
#include <string>

#include "i_coldet.h"

namespace test_support {

class t_quiet_coldet : public i_coldet {
 public:
  explicit t_quiet_coldet(i_objman* man = nullptr, const std::string& name = "i_coldet:coldet")
      : i_coldet(man, name, OF_CACHED) {}

  int32_t is_place_free(t_colhit*, h_unit*, int32_t) override { return 1; }
  int32_t set_object_group(const std::string*) override { return 0; }
  int32_t trace_shot(const t_segment*, t_colhit*, h_unit*, const t_weapon_data*) override { return 1; }
  int32_t trace_segment(const t_segment*, t_colhit*, h_unit*, int32_t, int32_t) override { return 1; }
  int32_t apply_explosion(const t_sphere*, float, uint32_t, const float*, h_unit*, const t_ammo_data*,
                          const t_weapon_data*) override {
    return 1;
  }
  int32_t collect_visible(t_object_weights*, const t_view_sector*, h_unit*) override { return 0; }
  int32_t find_in_radius(const t_vec3*, float, t_object_weights*) override { return 0; }
  int32_t add_trigger_zone(const t_trigger_zone*) override { return 0; }
  int32_t test_contacts(t_colhit*) override { return 1; }
  float dig_pit(const t_pit_spec*) override { return 0; }
  int32_t any_in_radius(const t_vec3*, float, h_unit*) override { return 0; }
  void add_smoke_cloud(const t_smoke_cloud&) override {}
  const std::list<t_smoke_cloud>& smoke_clouds() override { return m_clouds; }

 private:
  std::list<t_smoke_cloud> m_clouds;
};

}  // namespace test_support
