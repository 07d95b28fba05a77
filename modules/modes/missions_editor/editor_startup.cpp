/*
 * Brings the missions editor up and takes its map data down. missions_editor_startup empties the
 * lists and editing pointers, reads the view settings, builds the matrices, lists and measures the
 * files to place, reopens the last mission, then sets up the mouse, sound preview and title. The
 * steps depend on each other: the matrices need the settings, and measuring needs the building
 * catalogue. Clearing is layered: FreeLists empties the lists, free_whole_map adds the AI scripts,
 * and clear_whole_map also writes the view settings.
 */
#include "missions_editor/editor_startup.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "building_model.h"
#include "editors/editor_tools.h"
#include "gfx.h"
#include "i_meshman.h"
#include "i_texman.h"
#include "i_window.h"
#include "missions_editor/ai/ai_lists.h"
#include "missions_editor/editor_settings.h"
#include "missions_editor/files/mission_cache.h"
#include "missions_editor/h_missionseditor.h"
#include "missions_editor/input/editor_input.h"
#include "missions_editor/map_objects.h"
#include "missions_editor/sound_preview.h"
#include "missions_editor/view/map_view.h"
#include "settings.h"
#include "t_block_services.h"
#include "ui_window.h"

namespace {

// The integer settings as the store names them, in the order they are written.
struct t_int_setting {
  const char* name;
  int32_t t_view_settings::*member;
  bool one_character;  // read only when it is one character long
};
// Both reading and writing walk this table, so one row is enough to store another integer setting.
const t_int_setting INTS[] = {
    {"Show ai", &t_view_settings::show_ai, true},
    {"Show buildings", &t_view_settings::show_buildings, true},
    {"Show grid", &t_view_settings::show_grid, true},
    {"Show zones", &t_view_settings::show_zones, true},
    {"Show trenches", &t_view_settings::show_trenches, true},
    {"Show plant zones", &t_view_settings::show_plant_zones, true},
    {"Show roads", &t_view_settings::show_roads, true},
    {"Show objects", &t_view_settings::show_objects, true},
    {"Show points", &t_view_settings::show_points, true},
    {"Show coords", &t_view_settings::show_coords, true},
    {"Stepped move", &t_view_settings::stepped_move, true},
    {"Map grid mode", &t_view_settings::grid_mode, false},
    {"Shift coordinates", &t_view_settings::shift_coords, false},
};
struct t_float_setting {
  const char* name;
  float t_view_settings::*member;
};
// Only writing walks this table. read_view_settings names the four values itself because their
// fallbacks differ, so a new row needs a matching read there.
const t_float_setting FLOATS[] = {
    {"Map scale", &t_view_settings::map_scale},
    {"Map grid", &t_view_settings::map_grid},
    {"Pos X", &t_view_settings::pan_x},
    {"Pos Y", &t_view_settings::pan_z},
};

bool Get(const char* name, std::string& out) { return plat::settings_get_string(MISSIONS_EDITOR_KEY, name, out); }

float Float(const std::string& text) { return static_cast<float>(std::atof(text.c_str())); }

// A stored scale or grid step that is no positive number counts as none.
float Positive(float value) { return std::isfinite(value) && value > 0.0f ? value : 0.0f; }

void ResetEditingState(h_missionseditor* editor) {
  t_missions_editor_state& state = editor->State();
  editor->SetAddMode(ADD_NONE);
  state.selected_kind = SK_NONE;
  state.selected_x = state.selected_z = 0.0f;
  state.dialog_open = 0;
  // These pointers do not own their records. Start-up clears them after FreeLists, as they would
  // otherwise be left pointing at freed records.
  state.current_label = nullptr;
  state.current_building = nullptr;
  state.current_technic = nullptr;
  state.current_map_object = nullptr;
  state.current_ai_object = nullptr;
  state.current_sound = nullptr;
  state.current_order = nullptr;
  state.current_road = nullptr;
  state.current_road_point = nullptr;
  state.current_trench = nullptr;
  state.current_trench_point = nullptr;
  state.current_zone = nullptr;
  state.current_zone_point = nullptr;
  state.ai_scripts_changed = 0;
  state.ai_scripts = t_ai_scripts{};
  editor_input_reset(editor);
}

// with_catalogues reaches only the three kinds that are placed from files: buildings, map objects
// and sounds.
void FreeLists(t_missions_editor_state& state, bool with_catalogues) {
  free_labels(state);
  free_buildings(state, with_catalogues);
  free_technics(state);
  free_map_objects(state, with_catalogues);
  free_ai_objects(state);
  free_roads(state);
  free_trenches(state);
  free_zones(state);
  free_sounds(state, with_catalogues);
  free_ai_orders(state);
}

// Where the start-up lists the buildings, the mesh objects and the sounds.
constexpr const char* STARTUP_BUILDINGS_FOLDER = "data/buildings";
constexpr const char* STARTUP_MAPOBJECTS_FOLDER = "data/meshes/mapobjs";
constexpr const char* STARTUP_SOUNDS_FOLDER = "data/sounds";

void EmptyBuildingsEditorValues() {
  if (!plat::settings_create_key(BUILDINGS_EDITOR_KEY)) return;
  plat::settings_set_string(BUILDINGS_EDITOR_KEY, "Building", "");
  plat::settings_set_string(BUILDINGS_EDITOR_KEY, "Object", "");
}

}  // namespace

void read_view_settings(t_missions_editor_state& state) {
  // Starting from the defaults means that a missing key or value gives the default and not
  // whatever was set before the call.
  state.view_settings = t_view_settings{};
  if (!plat::settings_key_exists(MISSIONS_EDITOR_KEY)) return;
  std::string text;
  for (const t_int_setting& s : INTS) {
    // A one_character entry holding "10" is skipped and keeps its default, while an empty one
    // passes the test and atoi makes it 0.
    if (!Get(s.name, text) || (s.one_character && text.size() > 1)) continue;
    state.view_settings.*s.member = std::atoi(text.c_str());
  }
  if (Get("Map scale", text)) {
    const float scale = Positive(Float(text));
    // A missing scale keeps the struct's 250, but one that is stored and unusable, such as "abc"
    // or "-5", gives 1900.
    state.view_settings.map_scale = scale == 0.0f ? 1900.0f : scale;
  }
  if (Get("Map grid", text)) {
    const float grid = Positive(Float(text));
    state.view_settings.map_grid = grid == 0.0f ? 50.0f : grid;
  }
  if (Get("Pos X", text)) state.view_settings.pan_x = Float(text);
  // The store's "Pos Y" is the pan along z, so the two names must stay paired here and in FLOATS.
  if (Get("Pos Y", text)) state.view_settings.pan_z = Float(text);
}

// One change of the store: the seventeen view values and the buildings editor's emptied ones.
void write_view_settings(t_missions_editor_state& state) {
  std::vector<plat::t_setting_string> values;
  values.reserve(std::size(INTS) + std::size(FLOATS) + 2);
  for (const t_int_setting& s : INTS)
    values.push_back({MISSIONS_EDITOR_KEY, s.name, std::to_string(state.view_settings.*s.member)});
  for (const t_float_setting& s : FLOATS) {
    // The largest float has 39 digits before the point; with sign, point and two decimals that is
    // 43 characters, which fit. Values are rounded to hundredths, so 250 is stored as "250.00".
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(state.view_settings.*s.member));
    values.push_back({MISSIONS_EDITOR_KEY, s.name, text});
  }
  values.push_back({BUILDINGS_EDITOR_KEY, "Building", ""});
  values.push_back({BUILDINGS_EDITOR_KEY, "Object", ""});
  plat::settings_set_strings(values);
}

void release_map_image(h_missionseditor* editor) {
  // The reference makes the null below land in the view state itself, so a second call finds no
  // image to release.
  plat::t_texture*& image = editor->MapView().image;
  if (image) image->release();
  image = nullptr;
}

// The block model, bound to the buildings mesh, loads the folder the catalogue lists: both list
// the same files in name order, so entry i is building i. Only the measurements stay.
void measure_building_catalogue(t_folder_entry* catalogue, const std::string& folder, i_meshman* meshes, int32_t mesh) {
  t_buildings_services services;
  services.blocks = block_services(meshes, mesh);
  buildings_init(services);
  if (buildings_load_folder(folder)) {
    const std::vector<t_building*>& loaded = buildings_loaded();
    size_t i = 0;
    // Entry and index advance together even when a building is skipped; otherwise later entries
    // would get their neighbour's size. The shorter of the two lists ends the walk.
    for (t_folder_entry* entry = catalogue; entry && i < loaded.size(); entry = entry->next, ++i) {
      const t_building* b = loaded[i];
      // A building without blocks keeps the model's empty bounds (+-66666): it is left unmeasured.
      if (b->block_count == 0) continue;
      // For bounds on both sides of the origin this is half the extent: -4 to 6 gives (4 + 6) / 2
      // = 5.
      entry->half_width = (std::fabs(b->bounds_min.x) + std::fabs(b->bounds_max.x)) / 2.0f;
      entry->half_depth = (std::fabs(b->bounds_min.z) + std::fabs(b->bounds_max.z)) / 2.0f;
    }
  }
  // Runs after a failed load too. The sizes were copied into the entries as numbers, so the
  // catalogue no longer needs the model.
  buildings_free();
}

int32_t missions_editor_startup(h_missionseditor* editor, plat::t_device* device) {
  t_missions_editor_state& state = editor->State();
  i_window* window = editor->Window();
  if (window) window->set_title("loading...");
  editor->Log("log started:\n*******\n");
  editor_tools_init();
  t_map_view_state& view = editor->MapView();
  matrix_identity(&view.matrices.world);

  FreeLists(state, true);
  clear_selection(state);
  ResetEditingState(editor);
  release_map_image(editor);

  // The settings start the view; the whole-map toggle's local view starts at its defaults.
  read_view_settings(state);
  view.local_scale = 250.0f;
  view.local_grid = 25.0f;
  std::string image;
  if (plat::settings_get_string(MISSIONS_EDITOR_KEY, "Last map image", image) && !image.empty()) {
    state.editor_path = image;
    // Without a device, or when loading fails, the image stays null and start-up goes on.
    if (device && plat::create_texture_from_file(device, image, &view.image) != plat::GFX_OK) view.image = nullptr;
  }
  EmptyBuildingsEditorValues();
  // Must follow read_view_settings, or the menu marks would show the values from before the read.
  check_view_menu(state, state.editor_menu);

  // map_scale is the distance to the map. At 250, the 60 degree field of view set on the next line
  // shows about 2 * 250 * tan 30 = 289 units of height and, at 4:3, 385 of width.
  matrix_translation(&view.matrices.view, 0.0f, 0.0f, state.view_settings.map_scale);
  matrix_perspective_fov_lh(&view.matrices.projection, 1.0471976f, 1.3333334f, 1.0f, 10000.0f);

  editor->LoadStartupResources();
  map_view_create_buffers(editor->ViewBuffers(), device);

  state.building_catalogue = folder_file_list("*.bld", STARTUP_BUILDINGS_FOLDER, nullptr);
  measure_building_catalogue(state.building_catalogue, STARTUP_BUILDINGS_FOLDER, editor->Meshes(),
                             editor->BuildingsMesh());
  state.mapobject_catalogue = folder_file_list("*.x", STARTUP_MAPOBJECTS_FOLDER, editor->Meshes());
  state.sound_catalogue = folder_file_list("*.wav", STARTUP_SOUNDS_FOLDER, nullptr);

  // The last mission is reopened unless Shift is held.
  std::string last;
  // The 0x8000 bit says that the key is down at this moment. The catalogues above are already
  // listed when the mission loads.
  if (!(plat::get_async_key_state(plat::VK_SHIFT) & 0x8000) &&
      plat::settings_get_string(MISSIONS_EDITOR_KEY, LAST_CACHE_SETTING, last) && !last.empty()) {
    state.editor_path = last;
    load_mission_cache(editor, true, false);
  }

  plat::t_window main_window = window ? window->add_group(nullptr, nullptr) : nullptr;
  editor_mouse_create(main_window);
  editor->SoundPreview().load(main_window, editor);

  if (window) window->set_title("Missions Editor");
  // The title is read back after set_title, so the cache name is added to the final title and not
  // to "loading...".
  if (!state.current_cache_name.empty() && main_window)
    plat::set_window_text(main_window, plat::get_window_text(main_window) + " - " + state.current_cache_name);
  // No failure above changes the result: start-up returns 0 even without the map image, the
  // building sizes or the last mission.
  return 0;
}

t_missions_editor_state::~t_missions_editor_state() {
  // true drops the catalogues along with the records. Unlike clear_whole_map, this path writes
  // nothing to the settings store.
  free_whole_map(*this, true);
  clear_selection(*this);
}

void free_whole_map(t_missions_editor_state& state, bool file_lists) {
  FreeLists(state, file_lists);
  // The count is zeroed before sync_ai_scripts, so that call sees no scripts. The changed flag is
  // lowered last and ends at 0 whatever the call does to it.
  state.ai_scripts.count = 0;
  sync_ai_scripts(state);
  state.ai_scripts_changed = 0;
}

void clear_whole_map(t_missions_editor_state& state, bool file_lists) {
  free_whole_map(state, file_lists);
  write_view_settings(state);
}

// The selection holds copies: it is emptied record by record.
void clear_selection(t_missions_editor_state& state) {
  while (state.selection.labels.first) remove_label(state, state.selection.labels.first, false);
  while (state.selection.buildings.first) remove_building(state, state.selection.buildings.first, false);
  while (state.selection.technics.first) remove_technic(state, state.selection.technics.first, false);
  while (state.selection.mapobjects.first) remove_map_object(state, state.selection.mapobjects.first, false);
  while (state.selection.ai_objects.first) remove_ai_object(state, state.selection.ai_objects.first, false);
  while (state.selection.roads.first) remove_road(state, state.selection.roads.first, false);
  while (state.selection.trenches.first) remove_trench(state, state.selection.trenches.first, false);
  while (state.selection.zones.first) remove_zone(state, state.selection.zones.first, false);
  while (state.selection.sounds.first) remove_sound(state, state.selection.sounds.first, false);
}
