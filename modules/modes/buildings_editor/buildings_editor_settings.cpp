/*
 * Keeps the editor's view settings in the platform's settings store and picks the start mode from
 * them. At start, an object name leads to the mesh viewer, otherwise a building name leads to the
 * preview, and with neither the editor starts normally. The stored scale, angles, camera position
 * and box flag are then applied in each case, and a previewed building is fitted to the picture
 * last, since the fit depends on them. Writing stores the same view values again, with the scale
 * from before the fit.
 */
#include "buildings_editor/buildings_editor_settings.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "buildings_editor/building_file_commands.h"
#include "buildings_editor/building_view.h"
#include "buildings_editor/buildings_editor_state.h"
#include "buildings_editor/h_buildingseditor.h"
#include "i_camera.h"
#include "i_meshman.h"
#include "i_texman.h"
#include "script/script_template.h"
#include "settings.h"
#include "ui_dialogs.h"
#include "ui_menu.h"
#include "ui_window.h"

namespace {

// Reading and writing share this key, and the value names must match between the two functions as
// well.
constexpr const char* KEY = "SOFTWARE\\Ferrum\\BuildingsEditor";
// The read buffers of the values: a value that does not fit with its terminator is not read.
constexpr size_t TEXT_BUFFER = 260;
// Room for one character and the terminator: "1" is read, "10" is refused and the flag keeps its
// value.
constexpr size_t FLAG_BUFFER = 2;

// The value when it exists and fits the buffer.
bool Get(const char* name, std::string& out, size_t buffer = TEXT_BUFFER) {
  // Read into a local first, so out is untouched when the value is missing or too long. With the
  // default buffer 259 characters pass and 260 do not.
  std::string value;
  if (!plat::settings_get_string(KEY, name, value) || value.size() + 1 > buffer) return false;
  out = value;
  return true;
}

// Leaves out as it was when the value cannot be read; callers set their default beforehand and
// mostly ignore the result.
bool GetFloat(const char* name, float& out) {
  std::string text;
  if (!Get(name, text)) return false;
  out = static_cast<float>(script_number(text));
  return true;
}

// Two decimals are all that survives a save and a load: an angle of 0.7854 radians comes back as
// 0.79.
std::string Fixed2(float value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", static_cast<double>(value));
  return text;
}

// "Object" names a map object's mesh (without ".x"): shown alone when its mesh, an instance and
// the map-object texture exist.
void StartMeshViewer(h_buildingseditor* editor, const std::string& object) {
  t_buildings_editor_state& state = editor->State();
  t_building_view_state& view = editor->View();
  if (editor->Textures()) view.object_texture = editor->Textures()->load_texture("mapobjs_0", 0, 1);
  if (i_meshman* meshes = editor->Meshes()) {
    view.object_mesh = meshes->load_mesh(&object);
    view.object_instance = meshes->create_instance(view.object_mesh);
  }
  plat::t_window window = editor->WindowHandle();
  // One check covers a missing manager as well as a failed load. Leaving here keeps both mode
  // flags unset, and the caller still goes on to read the view settings.
  if (!view.object_mesh || !view.object_instance || !view.object_texture) {
    plat::message_box(nullptr, "Unable to view this object!", "Error", plat::MB_OK | plat::MB_ICONERROR);
    if (window) plat::send_message(window, plat::WM_CLOSE, 0, 0);
    return;
  }
  // The viewer also counts as a preview, which makes the settings writer keep the stored scale;
  // code meant for building previews alone must test mesh_viewer_mode too.
  state.mesh_viewer_mode = state.preview_mode = true;
  if (window) {
    plat::set_window_text(window, "Mesh Viewer - s" + object + ".x [preview from Missions Editor]");
    plat::set_menu(window, nullptr);
  }
  // Angles in degrees; a missing or negative one counts 0.
  float angles[3] = {};
  const char* names[3] = {"Rotation angle X", "Rotation angle Y", "Rotation angle Z"};
  for (int i = 0; i < 3; ++i) {
    float degrees = 0.0f;
    // 90 becomes about 1.5708 radians, and -30 becomes 0.
    if (GetFloat(names[i], degrees)) angles[i] = std::max(degrees, 0.0f) * MATH_PI / 180.0f;
  }
  // The function takes yaw, pitch, roll, hence the order Y, X, Z of the indices.
  matrix_rotation_yaw_pitch_roll(&state.object_rotation, angles[1], angles[0], angles[2]);
}

// "Building" names a .bld file the missions editor hands over: shown, not edited.
void StartPreview(h_buildingseditor* editor, const std::string& building) {
  t_buildings_editor_state& state = editor->State();
  // Saving and exporting are greyed out before the building is loaded.
  if (plat::t_menu menu = editor->Menu()) {
    plat::enable_menu_item(menu, CMD_SAVE_BUILDING, plat::MF_GRAYED);
    plat::enable_menu_item(menu, CMD_EXPORT_BUILDING, plat::MF_GRAYED);
  }
  state.preview_mode = true;
  load_building_file(editor, building);
  if (plat::t_window window = editor->WindowHandle())
    plat::set_window_text(window, plat::get_window_text(window) + " [preview from Missions Editor]");
  float angle = 0.0f;
  // The value is handed on as read, without the clamp at 0 that the mesh viewer applies.
  if (GetFloat("Rotation angle Y", angle)) {
    rotate_building(&state.edited_building, angle);
    // The bounds must follow the turn, because the fitting scale at the end of the start-up is
    // worked out from them.
    update_bounds(&state.edited_building);
    state.destroyed = false;
  }
}

}  // namespace

// Writes nothing when the key cannot be created. Of the camera's position only x and y are stored.
void buildings_editor_write_settings(h_buildingseditor* editor) {
  t_buildings_editor_state& state = editor->State();
  if (!plat::settings_create_key(KEY)) return;
  const t_building_view_state& view = editor->View();
  t_vec3 camera;
  if (editor->Camera()) editor->Camera()->get_position(&camera, 0);
  // In a preview view.scale may have been reduced to fit the building, so stored_scale is written
  // instead: a scale of 1.50 fitted down to 0.40 is saved as 1.50, and the preview does not change
  // the user's setting.
  const std::pair<const char*, std::string> values[] = {
      {"Building", ""},
      {"Object", ""},
      {"Show bounding boxes", state.show_bounding_boxes ? "1" : "0"},
      {"Scale", Fixed2(state.preview_mode ? view.stored_scale : view.scale)},
      {"Camera angle X", Fixed2(view.view_angles.x)},
      {"Camera angle Y", Fixed2(view.view_angles.y)},
      {"Camera angle Z", Fixed2(view.view_angles.z)},
      {"Camera pos X", Fixed2(camera.x)},
      {"Camera pos Y", Fixed2(camera.y)},
  };
  for (const auto& [name, value] : values) plat::settings_set_string(KEY, name, value);
}

// Without the settings key the editor keeps its defaults and no special mode starts.
void buildings_editor_start_mode(h_buildingseditor* editor) {
  t_buildings_editor_state& state = editor->State();
  if (!plat::settings_key_exists(KEY)) return;
  std::string object, building;
  // "Object" of one character at least (two bytes with the terminator) starts the mesh viewer.
  if (Get("Object", object) && !object.empty())
    StartMeshViewer(editor, object);
  else if (Get("Building", building) && !building.empty())
    StartPreview(editor, building);

  t_building_view_state& view = editor->View();
  GetFloat("Scale", view.scale);
  // Taken before the fit below changes view.scale, as this is the value written back after a
  // preview.
  view.stored_scale = view.scale;
  GetFloat("Camera angle X", view.view_angles.x);
  GetFloat("Camera angle Y", view.view_angles.y);
  GetFloat("Camera angle Z", view.view_angles.z);
  if (i_camera* camera = editor->Camera()) {
    t_vec3 position;
    // Starting from the present position keeps z, and keeps x or y where no value is stored.
    camera->get_position(&position, 0);
    GetFloat("Camera pos X", position.x);
    GetFloat("Camera pos Y", position.y);
    camera->set_position(&position);
  }
  std::string flag;
  if (Get("Show bounding boxes", flag, FLAG_BUFFER)) state.show_bounding_boxes = std::atoi(flag.c_str()) != 0;
  // A building handed over for preview is framed whole from where the camera stands.
  if (state.preview_mode && !state.mesh_viewer_mode)
    if (i_camera* camera = editor->Camera()) {
      // The fit uses the angles, scale and camera position set above, so it has to stay after
      // them.
      t_matrix camera_view;
      t_matrix world;
      matrix_rotation_yaw_pitch_roll(&world, view.view_angles.y, view.view_angles.x, view.view_angles.z);
      // When the camera gives no view, the scale stays as read.
      if (camera->get_view(&camera_view) == 0)
        view.scale =
            building_view_fitting_scale(state.edited_building, world * view.view_base, camera_view, view.scale);
    }
}
