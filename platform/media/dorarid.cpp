// The sound library's module: its only export makes the root, mixing by the media clock (the
// steady clock, or an unpaced game window's game time) into the sink the settings store names.
#include <cstdint>

#include "media_clock.h"
#include "sound_library.h"

extern "C" __attribute__((visibility("default"))) plat::t_sound_root* MakeObject(const uintptr_t* caller) {
  (void)caller;  // the library keeps no reference to its caller
  return plat::make_sound_library(plat::media_clock, plat::sound_sink_setting());
}
