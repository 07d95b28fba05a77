// The vehicle base's per-tick steps at their places in the tracked tick.
#include "h_tracked.h"

// Each step listed ends at the same break, so a call changes no state, whatever the step or dt.
// With no default case, compilers that check enum switches can point out a step left unlisted.
void h_tracked::base_step(t_base_step step, float dt) {
  (void)dt;
  switch (step) {
    case BASE_BIND_STATIONS:
    case BASE_BIND_MOUNTS_AND_HATCHES:
    case BASE_BIND_SIGHTS:
    case BASE_FIRE_CONTROL:
    case BASE_ANIMATORS_1_3:
    case BASE_STATIONS:
    case BASE_HATCHES:
    case BASE_SIGHTS:
    case BASE_LIGHTS:
    case BASE_POWER_LOST:
    case BASE_DUST:
    case BASE_SMOKE:
    case BASE_AIR_AND_SOUNDS:
    case BASE_ANIMATOR_2_AND_CREW:
    case BASE_CREW_COUNT:
    case BASE_MODE1_REPLAY:
    case BASE_REPORT_HATCHES:
      break;
  }
}

uint32_t h_tracked::base_sound_flags() const { return 0; }
