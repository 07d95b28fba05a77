#include "missions_editor/sound_preview.h"

plat::t_sound_root* sound_preview = nullptr;
