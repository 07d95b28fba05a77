// The sound library's root through which the editor previews the files of its sound sources;
// null while no library is loaded (the preview is then off). The start-up sets it, tests may
// set a root of their own; whoever sets it keeps it alive while it is set.
#pragma once

#include "sound_root.h"

extern plat::t_sound_root* sound_preview;
