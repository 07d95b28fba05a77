// The missions editor's first frame and its settings: the view settings restored from the user's
// settings store and written back whenever the whole map is cleared, the catalogues of the data
// folders, the mouse and the window title; and the clearing of the map-object sets.
#pragma once

#include <cstdint>
#include <string>

#include "t_math.h"

class h_missionseditor;
class i_meshman;
struct t_folder_entry;
struct t_missions_editor_state;
namespace plat {
class t_device;
class t_texture;
}  // namespace plat

// The settings store's keys of the two editors.
inline constexpr const char* MISSIONS_EDITOR_KEY = "SOFTWARE\\Ferrum\\MissionsEditor";
inline constexpr const char* BUILDINGS_EDITOR_KEY = "SOFTWARE\\Ferrum\\BuildingsEditor";

// The defaults, then what the settings store holds.
void read_view_settings(t_missions_editor_state& state);
// Writes the seventeen view settings, then empties the buildings editor's hand-over values.
void write_view_settings(t_missions_editor_state& state);
// The first frame drawn with a ready device: settings, matrices, the buildings mesh and the
// editor texture, the catalogues, the mouse, the sound preview library and the title. 0.
int32_t missions_editor_startup(h_missionseditor* editor, plat::t_device* device);
// Measures each building of the catalogue (listed from the folder) by the bounds of the block
// model's load of that folder: half-width (|min x| + |max x|) / 2, half-depth the same along z.
// The model is bound to the mesh manager and the buildings mesh, and freed afterwards.
void measure_building_catalogue(t_folder_entry* catalogue, const std::string& folder, i_meshman* meshes, int32_t mesh);
// Frees the editor's map image.
void release_map_image(h_missionseditor* editor);
