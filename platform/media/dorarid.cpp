// The sound library's module: its only export makes the root, mixing by the steady clock into
// the sink the settings store names.
#include <cstdint>

#include "sound_library.h"

extern "C" __attribute__((visibility("default"))) plat::t_sound_root* MakeObject(const uintptr_t* caller) {
  (void)caller;  // the library keeps no reference to its caller
  return plat::make_sound_library(plat::steady_sound_clock(), plat::sound_sink_setting());
}
