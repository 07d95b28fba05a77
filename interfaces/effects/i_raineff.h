// The rain service "i_raineff:raineff" (an outside service): what falls on the sight glasses.
#pragma once

#include <cstdint>

#include "h_object.h"

// Kinds of what falls on the glass.
enum : int32_t {
  RAIN_DROPS = 0,
  RAIN_SPLASH = 1,
};

class i_raineff : public h_object {
 public:
  using h_object::h_object;

  // The current kind (RAIN_DROPS or RAIN_SPLASH) and amount per second; 0.
  virtual int32_t get_rain(int32_t* kind, float* amount) = 0;
  // Sets them (the level's weather; tests).
  virtual void set_rain(int32_t kind, float amount) = 0;
};
