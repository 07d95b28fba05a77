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
#include "shot_bounds.h"

class h_unit;
class i_buildingseff;
class i_clipman;
class i_crossman;
class i_env;
class i_landman;
class i_matman;
class t_probe_grid;

// A participant of the collision service: the unit and the name it was listed under, and where
// the unit keeps its shot bounds when it hands that over (see of()). A segment test then reads
// them there instead of asking the unit. Whether the unit has a model at all is a link, and it
// is kept: while no object has resolved its links since (i_objman::LinkCount), a unit without
// one is passed over without a look at it.
struct t_coldet_member {
  // What the member's model link held when the service last looked.
  enum t_kept : uint8_t {
    KEPT_NOTHING,  // not kept: read the source (or ask the unit) on every test
    KEPT_NO_MODEL,
    KEPT_MODEL,
  };
  std::string name;
  h_unit* unit = nullptr;
  t_kept kept = KEPT_NOTHING;
  const t_vec3* centre_hint = nullptr;  // where the centre was when kept: only fetched ahead
  t_shot_bounds_source bounds{};
  bool sourced = false;  // bounds was handed over

  // The member of a unit, with the source of its shot bounds when the unit has one.
  static t_coldet_member of(std::string name, h_unit* unit);
  // Keeps what the source's model link holds now (nothing without a source).
  void keep_bounds();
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
  // Every participant's kept model link is as its source holds it (no links resolved since),
  // and looked_at lists, in list order, the indices of those a segment without a shooter may
  // meet: every participant but those kept without a model.
  bool bounds_kept = false;
  const std::vector<uint32_t>* looked_at = nullptr;
  // With the model links kept, the buckets that tell which of those a segment may meet, and the
  // list the participants near a segment are gathered into.
  const t_probe_grid* grid = nullptr;
  std::vector<uint32_t>* near = nullptr;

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
