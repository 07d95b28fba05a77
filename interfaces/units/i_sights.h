// The sight table "i_sights:sights" (an outside service): the optical data of every sight a
// vehicle or a soldier looks through, by the sight's name.
#pragma once

#include <cstdint>
#include <string>

#include "h_object.h"

// One sight's data. Zoom values are fields of view in radians: the current zoom of a sight
// record is base + step x its zoom index, kept between min and max.
struct t_sight_data {
  std::string name;
  float zoom_base = 0;
  float zoom_step = 0;
  float zoom_min = 0;
  float zoom_max = 0;
  float reticle_factor = 0;  // scale of the reticle node per tan(reticle angle); 0: no reticle
};

class i_sights : public h_object {
 public:
  using h_object::h_object;

  // The data of the named sight, or null for an unknown name or a null pointer. The table owns
  // the record; it stays valid while the table lives.
  virtual const t_sight_data* load(const std::string* name) = 0;
};
