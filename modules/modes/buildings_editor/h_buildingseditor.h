// The buildings editor: one object, created from the editor's own program cache and driven like a
// game world by the outside window and per-frame objects. It assembles one building at a time from
// the blocks of the buildings mesh.
//
// Files of the editor and their jobs:
//   h_buildingseditor.cpp          the object: links, saved fields, handlers, window dispatch
//   buildings_editor_settings.cpp  the settings store's values and the three start modes
//   buildings_editor_state.cpp     the editing state record the object owns and its selection
//                                  (buildings_editor_state.h)
//   building_view.cpp              the start-up on the first ready frame and the drawing
//   building_view_text.cpp         the text overlay
//   building_file_commands.cpp     load, save, export, import and check
//   building_keys.cpp              keys (buildings_editor_input.h)
//   building_commands.cpp          the other menu commands and the shared block operations
//   building_mouse.cpp             the input timer, picking and the wheel
//   building_dialogs.h             the move step, link, block position and block type dialogs, one
//                                  source each (move_step_dialog.cpp, link_dialog.cpp,
//                                  block_position_dialog.cpp, block_type_dialog.cpp) on the shared
//                                  runner and number reader of building_dialog_support.cpp
#pragma once

#include <cstdint>
#include <string>

#include "building_model.h"
#include "buildings_editor/buildings_editor_state.h"
#include "h_object.h"
#include "t_buildings_editor_commands.h"
#include "t_math.h"
#include "ui_types.h"

class i_renderman;
class i_timer;
class i_sysfont;
class i_texman;
class i_meshman;
class i_text;
class i_camera;
class i_window;
class i_effman;
class i_crossman;
class i_resman;
class i_effprior;
class i_env;
class i_program;
namespace plat {
class t_vertex_buffer;
}

// The view's static vertex buffers (managed: they survive device resets): the axes, the ground,
// a texture cell and the unit-square outline.
struct t_building_view_buffers {
  plat::t_vertex_buffer* axes = nullptr;
  plat::t_vertex_buffer* ground = nullptr;
  plat::t_vertex_buffer* cell = nullptr;
  plat::t_vertex_buffer* outline = nullptr;
};

// How the view fills the blocks (fill_mode): solid with its edges over it, or one of the device's
// fill modes, which the last three are.
enum : int32_t {
  FILL_MODE_MIXED = 0,
  FILL_MODE_POINT = 1,
  FILL_MODE_WIREFRAME = 2,
  FILL_MODE_SOLID = 3,
};

// The editor object's view values and the handles its start-up loads.
struct t_building_view_state {
  int32_t fill_mode = FILL_MODE_SOLID;
  float scale = 1.0f;  // the view's zoom
  // The zoom the settings held when a preview framed its building at another: what is stored
  // again on closing, so that framing one building does not change the editor's own zoom.
  float stored_scale = 1.0f;
  t_vec3 view_angles;      // the whole building's rotation in the view (radians)
  t_matrix view_base;      // the last factor of the building's world matrix
  t_matrix projection;     // the frame's projection, kept for picking
  t_vec3 camera_position;  // fetched at the start of every window message, for the camera moves
  int32_t block_textures[BUILDING_TEXTURES] = {};
  int32_t detail_texture = 0;
  int32_t object_texture = 0;  // the mesh viewer's "mapobjs_0"
  uint32_t effect = 0;         // the block shader "buildings"
  uint32_t technique = 0;      // its technique "simple"
  int32_t mesh = 0;            // the buildings mesh
  int32_t object_mesh = 0;     // the mesh viewer's mesh and instance
  void* object_instance = nullptr;
  t_building_view_buffers buffers;
};

class h_buildingseditor final : public h_object {
 public:
  explicit h_buildingseditor(t_create_ctx* ctx);
  ~h_buildingseditor() override;

  static constexpr int32_t DEFAULT_PRIORITY = 500;
  static constexpr uint32_t DEFAULT_BLOCK_MATERIALS = 5;
  static constexpr uint32_t LINK_COUNT = 15;
  static constexpr uint32_t MENU_ID = BUILDINGS_EDITOR_MENU_ID;
  // The groups the per-frame programs drive.
  static constexpr const char* RENDER_PROGRAM_GROUP = "r_builded";
  static constexpr const char* PHYSICS_PROGRAM_GROUP = "p_builded";

  // The parameters.
  const std::string& MeshFile() const { return m_mesh_file; }
  const std::string& TextureFile() const { return m_texture_file; }
  const std::string& DetailTextureFile() const { return m_detail_texture_file; }
  uint32_t BlockMaterials() const { return m_block_materials; }
  int32_t Priority() const { return m_priority; }

  bool DeviceReady() const { return m_device_ready != 0; }
  bool StartPending() const { return m_start_pending != 0; }
  void EndStartPending() { m_start_pending = 0; }
  t_building_view_state& View() { return m_view; }
  // The editing state: the building, the templates, the selection and the switches.
  t_buildings_editor_state& State() { return m_state; }
  plat::t_menu Menu() const { return m_menu; }
  // The game window's handle (null before the window exists).
  plat::t_window WindowHandle() const;

  // The linked outside objects.
  i_renderman* Renderer() const { return m_renderman; }
  i_sysfont* Font() const { return m_sysfont; }
  i_texman* Textures() const { return m_texman; }
  i_meshman* Meshes() const { return m_meshman; }
  i_camera* Camera() const { return m_camera; }
  i_window* Window() const { return m_window; }
  i_effman* Effects() const { return m_effman; }
  i_crossman* Crossing() const { return m_crossman; }
  i_resman* Resources() const { return m_resman; }
  i_env* Environment() const { return m_env; }

 protected:
  void DescribeFields(t_field_list& fields) override;

 private:
  void SetDefaults();
  int32_t OnSave(t_msg* msg);
  int32_t OnEdit(t_msg* msg);
  int32_t OnDefaults(t_msg* msg);
  int32_t OnLink(t_msg* msg);
  int32_t OnDeviceLost(t_msg* msg);
  int32_t OnDeviceReset(t_msg* msg);
  int32_t OnTick(t_msg* msg);
  int32_t OnFrame(t_msg* msg);
  int32_t OnWindow(t_msg* msg);
  int32_t OnGetPriority(t_msg* msg);
  // The window set-up message: the menu, and the physics program on its group.
  void SetUpWindow(plat::t_window window);
  void OnClose(plat::t_window window);

  std::string m_render_group;
  std::string m_render_group2;
  std::string m_window_group;

  std::string m_renderman_name = "i_renderman:renderman";
  std::string m_timer_name = "i_timer:timer";
  std::string m_sysfont_name = "i_sysfont:sysfont";
  std::string m_texman_name = "i_texman:texman";
  std::string m_meshman_name = "i_meshman:meshman";
  std::string m_text_name = "i_text:text";
  std::string m_camera_name = "i_camera:camera";
  std::string m_window_name = "i_window:window";
  std::string m_effman_name = "i_effman:effman";
  std::string m_crossman_name = "i_crossman:crossman";
  std::string m_resman_name = "i_resman:resman";
  std::string m_effprior_name = "i_effprior:effprior";
  std::string m_env_name = "i_env:env";
  std::string m_render_program_name = "i_program:render";
  std::string m_physic_program_name = "i_program:physic";
  i_renderman* m_renderman = nullptr;
  i_timer* m_timer = nullptr;
  i_sysfont* m_sysfont = nullptr;
  i_texman* m_texman = nullptr;
  i_meshman* m_meshman = nullptr;
  i_text* m_text = nullptr;
  i_camera* m_camera = nullptr;
  i_window* m_window = nullptr;
  i_effman* m_effman = nullptr;
  i_crossman* m_crossman = nullptr;
  i_resman* m_resman = nullptr;
  i_effprior* m_effprior = nullptr;
  i_env* m_env = nullptr;
  i_program* m_render_program = nullptr;
  i_program* m_physic_program = nullptr;

  std::string m_mesh_file;                               // "Buildings mesh file"
  std::string m_texture_file;                            // "Buildings texture file"
  std::string m_detail_texture_file;                     // "Detail texture file"
  uint32_t m_block_materials = DEFAULT_BLOCK_MATERIALS;  // 0..5 block textures loaded
  int32_t m_priority = DEFAULT_PRIORITY;
  int32_t m_start_pending = 1;
  int32_t m_first_tick = 1;
  int32_t m_device_ready = 0;
  plat::t_menu m_menu = nullptr;
  t_building_view_state m_view;
  t_buildings_editor_state m_state;
};
