// Plain routines shared by the missions editor and the buildings editor: the start-up reset of
// their common state (the file-picker record, an identity matrix, the mouse), the system mouse read
// on a window timer, the map view's line drawing and point projection, the unit category of an
// object name, the reverb presets of the sound preview and the listing of a data folder.
//
// The state lives in module variables: one editor runs per process, and both editors see the
// same mouse and file-picker record.
#pragma once

#include <cstdint>
#include <string>

#include "sound_root.h"
#include "t_math.h"
#include "ui_dialogs.h"
#include "ui_mouse.h"

class i_meshman;
namespace plat {
class t_device;
class t_vertex_buffer;
}  // namespace plat

// Unit categories, the column of a technic's symbol on the map.
enum : int32_t { UC_TANK = 0, UC_CARRIER = 1, UC_TRUCK = 2, UC_GUN = 3, UC_HELICOPTER = 4, UC_INFANTRY = 5 };

// A reverb preset as the sound library takes it.
using t_eax_preset = plat::t_eax_preset;

inline constexpr size_t FOLDER_ENTRY_NAME = 32;  // bytes of a listed name, the terminator included

// One file of a data folder, in a list the caller owns (free it with free_folder_list).
struct t_folder_entry {
  uint32_t index = 0;  // 0 for the first file found, then 1, 2, ...
  char name[FOLDER_ENTRY_NAME] = {};
  float half_width = 0.0f;  // along x, 0 unless measured
  float half_depth = 0.0f;  // along z, 0 unless measured
  t_folder_entry* next = nullptr;
};

// The identity matrix that the editors copy as the start of their world, view and text matrices.
inline constexpr t_matrix EDITOR_IDENTITY{};

// The shared state.
extern plat::t_open_file_name editor_file_dialog;
extern plat::t_input* editor_dinput;
extern plat::t_mouse* editor_mouse;
extern plat::t_mouse_state editor_mouse_state;

// The timer that reads the mouse: its id and period.
inline constexpr uintptr_t EDITOR_MOUSE_TIMER = 0;
inline constexpr uint32_t EDITOR_MOUSE_PERIOD_MS = 100;

// Resets the file-picker record (explorer style, overwrite prompt) and forgets the mouse (without
// releasing it).
void editor_tools_init();

// Creates the system mouse for the window (extended format, foreground, non-exclusive) and starts
// the window's mouse timer. 0 on success, 1 at the first failure (what was made stays).
int32_t editor_mouse_create(plat::t_window window);
// 1 when editor_mouse_state holds a fresh reading; 0 otherwise (no device: the state untouched;
// a failed reading: the state zeroed, the device acquired again while that answers "input lost").
int32_t editor_mouse_read();
// Acquires the mouse when the flag is non-zero and the mouse exists.
void editor_mouse_acquire(int32_t active);
// Releases the mouse and the input object; safe to call again.
void editor_mouse_release();

// A vertex buffer of the managed pool (it survives device resets) holding the vertices; null when
// it cannot be made or filled.
plat::t_vertex_buffer* editor_vertex_buffer(plat::t_device* device, uint32_t fvf, const void* vertices, uint32_t bytes);
template <class V, size_t N>
plat::t_vertex_buffer* editor_vertex_buffer(plat::t_device* device, uint32_t fvf, const V (&vertices)[N]) {
  return editor_vertex_buffer(device, fvf, vertices, static_cast<uint32_t>(sizeof vertices));
}

// Draws one grid line of the map from the bound grid buffer (vertices 0-1 along x, 2-3 along z):
// world = translation (x, 0, z) x base.
void editor_draw_grid_line(plat::t_device* device, float x, float z, const t_matrix& base, int32_t along_z);
// Draws the ground segment (x1, z1)-(x2, z2) from the bound unit segment (origin to (1, 0, 0)):
// base x rotation about z by the segment's direction x scaling by its length, with the
// translation's x and y set to the start point plus the pan.
void editor_draw_segment(plat::t_device* device, float x1, float z1, float x2, float z2, const t_matrix& base,
                         float pan_x, float pan_z);
// The world matrix editor_draw_segment sets.
t_matrix editor_segment_matrix(float x1, float z1, float x2, float z2, const t_matrix& base, float pan_x, float pan_z);
// Projects the map point (x, y, 0) through world x view-projection to window pixels. False when
// the projected point lies outside the clip cube (out then holds the projected point).
bool editor_project_point(const t_matrix& world, const t_matrix& view_projection, float x, float y, float width,
                          float height, t_vec3* out);

// The unit category of an object name by its interface prefix (colon included).
int32_t unit_category(const char* name);

// The reverb preset of the sound preview's environment choice ("none", "cave", ... "underwater");
// 0 and unknown choices give the plain preset. Returns out.
t_eax_preset* sound_environment_preset(t_eax_preset* out, int32_t choice);

// Lists the files of the folder that match the pattern, in name order; with a mesh manager each
// entry is measured too. Null when nothing matches.
t_folder_entry* folder_file_list(const std::string& pattern, const std::string& folder, i_meshman* meshes);
// The mesh named after a listed file: the name without its first character and its last two
// ("shouse.x" gives "house"); empty for a name shorter than three characters.
std::string folder_entry_mesh_name(const char* name);
// Measures an entry by the mesh named after its file (the name without its first character and
// its last two): half the sums of the absolute box bounds along x and z.
void folder_entry_measure(const std::string& program_folder, const std::string& data_folder, t_folder_entry* entry,
                          i_meshman* meshes);
void free_folder_list(t_folder_entry* first);
