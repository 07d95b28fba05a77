// The sound library's root through which the editor previews the files of its sound sources;
// null while no library is loaded (the preview is then off). The start-up sets it, tests may
// set a root of their own; whoever sets it keeps it alive while it is set.
#pragma once

#include <string>

#include "sound_root.h"
#include "ui_types.h"

class h_object;

extern plat::t_sound_root* sound_preview;

// The library file the start-up loads; empty for the audio manager's default, the lib/ folder
// beside the module that holds the editor.
extern std::string sound_preview_library;

// Loads the sound library and makes its root, initialised for the window (22050 Hz, 16 bits per
// sample) with the sounds folder "data/sounds/", and sets sound_preview to it. A root that cannot
// be initialised is destroyed and the library unloaded again (no preview); a folder it refuses
// keeps the root. The library's error texts go to the editor's log. A missing library or export
// leaves the preview off. A library loaded before is let go first.
void sound_preview_load(plat::t_window window, h_object* editor);

// Destroys the root the editor's load made, unloads the library and clears sound_preview when it
// is that root (a root a test set stays). Nothing when the editor loaded none.
void sound_preview_unload(const h_object* editor);
