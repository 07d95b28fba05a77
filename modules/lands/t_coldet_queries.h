// The segment and area queries of the collision service: what a segment meets first (ground,
// water, units, buildings, flora, smoke) and which participants lie near a point or inside a
// field of view. The service builds one of these over its links and lists for each query; it
// holds nothing of its own.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "i_coldet.h"

class h_unit;
class i_buildingseff;
class i_clipman;
class i_crossman;
class i_env;
class i_landman;
class i_matman;

// A participant of the collision service: the unit and the name it was listed under.
struct t_coldet_member {
  std::string name;
  h_unit* unit = nullptr;
};

struct t_coldet_queries {
  i_landman* landman = nullptr;
  i_matman* matman = nullptr;
  i_crossman* crossman = nullptr;
  i_clipman* clipman = nullptr;
  i_buildingseff* buildings = nullptr;
  i_env* env = nullptr;
  const std::vector<t_coldet_member>* participants = nullptr;
  const std::list<t_smoke_cloud>* clouds = nullptr;
  int32_t skip_ticks = 0;  // the service's remaining idle ticks
  // The service's shooter and weapon record: set by trace_shot, cleared by trace_segment, handed
  // to every unit's test_shot.
  h_unit** shooter = nullptr;
  const t_weapon_data** weapon = nullptr;

  int32_t trace_shot(const t_segment* segment, t_colhit* out, h_unit* shooter_unit, const t_weapon_data* weapon_data);
  int32_t trace_segment(const t_segment* segment, t_colhit* out, h_unit* excluded, int32_t fine, int32_t objects);
  int32_t collect_visible(t_object_weights* list, const t_view_sector* sector, h_unit* excluded);
  int32_t find_in_radius(const t_vec3* centre, float radius, t_object_weights* list);
  int32_t any_in_radius(const t_vec3* centre, float radius, h_unit* excluded);

 private:
  // The state of a segment test after its terrain step: the working segment (ending at the
  // ground when the ground lies on the segment), the nearest distance so far and the result.
  struct t_start {
    t_segment w;
    float best = 1e20f;
    int32_t result = 1;
  };
  t_start Start(const t_segment& segment, bool fine, t_colhit* out);
  bool NearestUnit(const t_segment& w, h_unit* excluded, bool fine, t_colhit* found, float* distance);
  bool Buildings(const t_segment& w, t_colhit* found, float* distance);
  bool Flora(const t_segment& w, uint32_t mode, float threshold, t_colhit* found, float* distance);
  bool InSector(const t_view_sector& sector, const t_node_box& box, h_unit* unit, h_unit* excluded);
  bool FloraOff();
};
